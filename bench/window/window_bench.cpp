// window-bench: one run through the real window (offscreen unless another
// platform is asked for), its dialogs answered as a user would: the input,
// uncompressed output, yes to every question. Prints the seconds from Start
// to the end of the run and the longest the window's thread kept a 10 ms
// timer waiting meanwhile. Used by bench/window.sh; a measurement, not a test.
//
//   window-bench INPUT STEM CROP [--per-channel]      (a folder INPUT is read as images)
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/TForm1.h"
#include "video/Media.h"

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Start remembers the window's settings: in a profile of this program's
    // own, never the user's.
    const QTemporaryDir profile;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, profile.path());
    if (argc < 4) {
        std::fprintf(stderr, "usage: window-bench INPUT STEM CROP [--per-channel]\n");
        return 2;
    }
    const std::string input = argv[1];
    const QString crop = QString::fromLatin1(argv[3]);
    tessavo::TForm1 form(tessavo::MakeMediaBackend());
    form.Edit1->setText(crop);
    form.Edit2->setText(crop);
    form.Edit4->setText(QString::fromLocal8Bit(argv[2]));
    form.CheckBox1->setChecked(argc > 4 && std::strcmp(argv[4], "--per-channel") == 0);
    form.CheckBox5->setChecked(QFileInfo(QString::fromStdString(input)).isDir());

    tessavo::DialogHooks hooks;
    hooks.chooseVideoFile = [input] { return std::optional<std::string>(input); };
    hooks.chooseImageFolder = [input](const std::string&) { return std::optional<std::string>(input); };
    hooks.chooseCodec = [](const std::string&, int32_t) { return std::optional<std::string>("raw"); };
    hooks.ask = [](const std::string&) { return true; };
    std::string message;
    hooks.showMessage = [&message](const std::string& text) { message = text; };
    form.setDialogHooks(hooks);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    // How late the window's thread serves a 10 ms timer during the run.
    QElapsedTimer sinceTick;
    qint64 longestWait = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestWait = std::max(longestWait, sinceTick.restart() - 10); });

    QSignalSpy ended(&form, &tessavo::TForm1::runEnded);
    QElapsedTimer run;
    run.start();
    sinceTick.start();
    ticker.start();
    form.BitBtn1->click();
    if (!ended.wait(3600 * 1000))
        return 1;
    const double seconds = static_cast<double>(run.nsecsElapsed()) / 1e9;
    ticker.stop();
    const auto& outcome = form.lastOutcome();
    std::printf("%.3f %lld %u %s\n", seconds, static_cast<long long>(longestWait),
                outcome ? outcome->framesProcessed : 0u, message.substr(0, message.find('\n')).c_str());
    return outcome && outcome->result == tessavo::RunResult::OutputWritten ? 0 : 1;
}
