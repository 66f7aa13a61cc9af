// The program entry: the main window and the message loop. An argument is
// the input to start with, as a file manager's "Open with" passes it.
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include <exception>
#include <memory>

#include "app/Language.h"
#include "app/RememberedSettings.h"
#include "app/TForm1.h"
#include "video/Media.h"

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
    QApplication::setApplicationVersion(QStringLiteral(TESSAVO_VERSION));
    tessavo::InstallLanguage(app, tessavo::LanguageOfEnvironment());
    // --help and --version answer on the terminal, as the manual page lists
    // them; anything else is the input a file manager passes.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("Words", "Центровка планеты в каждом кадре видео."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("INPUT"),
                                 QCoreApplication::translate("Words", "Видео, картинка или папка картинок."),
                                 QStringLiteral("[INPUT]"));
    parser.process(app);
    try {
        tessavo::TForm1 Form1(tessavo::MakeMediaBackend());
        tessavo::RestoreSettings(Form1);
        const QStringList arguments = parser.positionalArguments();
        if (!arguments.isEmpty())
            Form1.setStartInput(arguments.at(0));
        Form1.show();
        QApplication::exec();
    } catch (const std::exception& e) {
        ShowStartupError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowStartupError(QString());
    }
    return 0;
}
