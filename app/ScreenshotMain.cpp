// tessavo-screenshot: opens the window, runs it on a capture with the dialogs
// answered from the command line, and saves a picture of the window as the
// run ends (the last frame with its crop window, the crop, the counters).
// Used by scripts/screenshot; not installed.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QCommandLineParser>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "app/TForm1.h"
#include "video/Media.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Start remembers the window's settings: in a profile of this program's
    // own, never the user's.
    const QTemporaryDir profile;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, profile.path());
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the Tessavo window on a capture and saves a screenshot."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("input"), QStringLiteral("The AVI capture."), QStringLiteral("file")},
        {QStringLiteral("output"), QStringLiteral("Output stem of the run."), QStringLiteral("stem")},
        {QStringLiteral("png"), QStringLiteral("Where the screenshot goes."), QStringLiteral("file")},
        {QStringLiteral("crop"), QStringLiteral("Crop width and height."), QStringLiteral("pixels"),
         QStringLiteral("160")},
        {QStringLiteral("drop-on-fall"), QStringLiteral("Tick the fall-drop box.")},
    });
    parser.process(app);
    if (!parser.isSet(QStringLiteral("input")) || !parser.isSet(QStringLiteral("output")) ||
        !parser.isSet(QStringLiteral("png")))
        parser.showHelp(2);

    tessavo::TForm1 form(tessavo::MakeMediaBackend());
    form.Edit1->setText(parser.value(QStringLiteral("crop")));
    form.Edit2->setText(parser.value(QStringLiteral("crop")));
    form.Edit4->setText(parser.value(QStringLiteral("output")));
    form.CheckBox3->setChecked(parser.isSet(QStringLiteral("drop-on-fall")));

    const std::string input = parser.value(QStringLiteral("input")).toStdString();
    const QString png = parser.value(QStringLiteral("png"));
    int exitCode = 1;
    tessavo::DialogHooks hooks;
    hooks.chooseVideoFile = [input] { return std::optional<std::string>(input); };
    hooks.chooseCodec = [](const std::string&, int32_t) { return std::optional<std::string>("raw"); };
    hooks.ask = [](const std::string&) { return true; };  // replace the output of an earlier screenshot
    hooks.showMessage = [&](const std::string& text) {
        std::printf("%s\n", text.c_str());
        // The summary and the last frame are on screen: take the picture now.
        QApplication::processEvents();
        const QPixmap shot = form.screen()->grabWindow(form.winId());
        exitCode = shot.save(png) ? 0 : 1;
    };
    form.setDialogHooks(hooks);
    QObject::connect(&form, &tessavo::TForm1::runEnded, &app, [&] { QApplication::exit(exitCode); });

    form.show();
    QTimer::singleShot(300, &form, [&] { form.BitBtn1->click(); });
    return QApplication::exec();
}
