// GoogleTest entry for the window's tests: one QApplication for the whole
// binary, on the offscreen platform unless another one is asked for.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Tests close windows; that must not end anything but the window.
    QApplication::setQuitOnLastWindowClosed(false);
    // The settings the window remembers go to a profile of the tests' own,
    // never the user's.
    const QTemporaryDir profile;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, profile.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
