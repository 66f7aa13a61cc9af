// The program entry: the main window and the message loop.
#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <memory>

#include "app/TForm1.h"
#include "video/FfmpegMedia.h"

namespace {

void ShowStartupError(const QString& message)
{
    QMessageBox::critical(nullptr, QApplication::applicationName(), message);
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessavo"));
    try {
        tessavo::TForm1 Form1(tessavo::MakeFfmpegMediaBackend());
        Form1.show();
        QApplication::exec();
    } catch (const std::exception& e) {
        ShowStartupError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowStartupError(QString());
    }
    return 0;
}
