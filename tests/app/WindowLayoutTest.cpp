// The window as designed: every component's kind, place, size, text, font and
// initial state, the tab order, the stacking of grown views, the frame and
// the accelerators.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/Placeholders.h"
#include "app/QtRussian.h"
#include "app/TForm1.h"

namespace tessavo {
namespace {

QList<QRgb> GreyColourTableForTest()
{
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(qRgb(i, i, i));
    return table;
}

struct ComponentRow {
    const char* name;
    const char* kind;
    int left, top, width, height;
    QString text;
    int fontPixels;
    bool bold;
    QRgb colour;
};

constexpr QRgb kBlue = 0xff0000ffu;
constexpr QRgb kRed = 0xffff0000u;

QString DefaultStem()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\tessavo");
#else
    return QDir::homePath() + QStringLiteral("/tessavo");
#endif
}

std::vector<ComponentRow> DesignTable()
{
    const char* image = "tessavo::ImageControl";
    return {
        {"Image1", image, 16, 16, 640, 480, {}, 11, true, kBlue},
        {"Image2", image, 672, 16, 240, 180, {}, 11, true, kBlue},
        {"Label1", "QLabel", 112, 504, 85, 13, "Ширина кропа", 11, true, kBlue},
        {"Label2", "QLabel", 112, 544, 84, 13, "Высота кропа", 11, true, kBlue},
        {"Label3", "QLabel", 200, 504, 61, 13, "К.яркости", 11, true, kBlue},
        {"Label4", "QLabel", 416, 504, 157, 13, "Имя результирующего avi", 11, true, kBlue},
        {"Label5", "QLabel", 416, 552, 11, 20, "0", 16, true, kBlue},
        {"Label6", "QLabel", 200, 544, 80, 13, "Кадров в сек", 11, true, kBlue},
        {"Label7", "QLabel", 288, 504, 55, 13, "К.поиска", 11, true, kBlue},
        {"Label8", "QLabel", 288, 544, 91, 13, "К.падения ярк.", 11, true, kBlue},
        {"Image3", image, 672, 208, 153, 139, {}, 11, true, kBlue},
        {"Image4", image, 672, 400, 105, 105, {}, 11, true, kBlue},
        {"Label9", "QLabel", 232, 592, 155, 13, "К.падения ярк. для дропа", 11, true, kBlue},
        {"Label10", "QLabel", 512, 592, 36, 13, "Дроп:", 11, true, kBlue},
        {"Label11", "QLabel", 368, 504, 41, 13, "Jpg\\Png", 11, false, kBlue},
        {"Edit1", "QLineEdit", 112, 520, 57, 21, "40", 11, true, kBlue},
        {"Edit2", "QLineEdit", 112, 560, 57, 21, "40", 11, true, kBlue},
        {"Edit3", "QLineEdit", 200, 520, 33, 21, "0,5", 11, true, kBlue},
        {"BitBtn1", "QPushButton", 16, 504, 73, 25, "&Старт", 11, true, kBlue},
        {"Edit4", "QLineEdit", 416, 520, 241, 21, DefaultStem(), 11, true, kBlue},
        {"Edit5", "QLineEdit", 200, 560, 81, 21, "30", 11, true, kBlue},
        {"Edit6", "QLineEdit", 288, 520, 81, 21, "1,5", 11, true, kBlue},
        {"Edit7", "QLineEdit", 288, 560, 81, 21, "0,6", 11, true, kBlue},
        {"CheckBox1", "QCheckBox", 16, 536, 97, 17, "Поканально", 11, true, kBlue},
        {"BitBtn2", "QPushButton", 16, 560, 73, 25, "С&топ", 11, true, kBlue},
        {"Edit8", "QLineEdit", 240, 520, 41, 21, "", 11, true, kRed},
        {"CheckBox2", "QCheckBox", 16, 592, 201, 17, "Дроп при выходе за границы", 11, true, kBlue},
        {"Edit9", "QLineEdit", 416, 592, 81, 21, "0,6", 11, true, kBlue},
        {"CheckBox3", "QCheckBox", 392, 592, 17, 17, "", 11, true, kBlue},
        {"CheckBox4", "QCheckBox", 416, 573, 241, 17, "Полн.кадр с дропом по сумм.ярк-и", 11, true, kBlue},
        {"CheckBox5", "QCheckBox", 376, 520, 25, 17, "", 11, true, kBlue},
        {"CheckBox6", "QCheckBox", 672, 520, 145, 17, "Дебайер", 11, true, kBlue},
    };
}

QString TextOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    return {};
}

QRgb TextColourOf(QWidget* w)
{
    const QPalette::ColorRole role = qobject_cast<QLineEdit*>(w)     ? QPalette::Text
                                     : qobject_cast<QPushButton*>(w) ? QPalette::ButtonText
                                                                     : QPalette::WindowText;
    return w->palette().color(role).rgba();
}

TEST(Window, ComponentsMatchTheDesign)
{
    TForm1 form(nullptr);
    int widgetsFound = 0;
    for (const ComponentRow& row : DesignTable()) {
        SCOPED_TRACE(row.name);
        auto* w = form.findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(w, nullptr);
        ++widgetsFound;
        EXPECT_EQ(w->parentWidget(), &form);
        EXPECT_STREQ(w->metaObject()->className(), row.kind);
        EXPECT_EQ(w->geometry(), QRect(row.left, row.top, row.width, row.height));
        EXPECT_EQ(TextOf(w), row.text);
        EXPECT_EQ(w->font().pixelSize(), row.fontPixels);
        EXPECT_EQ(w->font().bold(), row.bold);
        EXPECT_EQ(TextColourOf(w), row.colour);
        EXPECT_TRUE(w->isEnabled());
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            EXPECT_FALSE(box->isChecked());
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            EXPECT_FALSE(edit->isReadOnly());
        }
    }
    EXPECT_EQ(widgetsFound, 32);
    // Nothing else sits on the window.
    EXPECT_EQ(form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 32);

    ASSERT_NE(form.OpenDialog1, nullptr);
    EXPECT_EQ(form.OpenDialog1->windowTitle(), QStringLiteral("Исходный avi"));
    EXPECT_TRUE(form.OpenDialog1->nameFilters().isEmpty() ||
                form.OpenDialog1->nameFilters() == QStringList{QStringLiteral("All Files (*)")});
    EXPECT_TRUE(form.OpenDialog1->defaultSuffix().isEmpty());

    // The placeholders and the empty plane views.
    EXPECT_EQ(form.Image1->picture().size(), QSize(640, 480));
    EXPECT_EQ(form.Image2->picture().size(), QSize(240, 180));
    EXPECT_TRUE(form.Image3->picture().isNull());
    EXPECT_TRUE(form.Image4->picture().isNull());
    EXPECT_LE(form.Image1->picture().colorCount(), 16);
    EXPECT_EQ(form.BitBtn1->iconSize(), QSize(16, 16));
    EXPECT_FALSE(form.BitBtn1->icon().isNull());
    EXPECT_FALSE(form.BitBtn2->icon().isNull());
}

TEST(Window, TabWalksTheDesignedOrderAndWrapsAround)
{
    TForm1 form(nullptr);
    const std::vector<QWidget*> expected = {form.Edit2,     form.Edit3,     form.BitBtn1,   form.Edit4,
                                            form.Edit5,     form.Edit6,     form.Edit7,     form.CheckBox1,
                                            form.BitBtn2,   form.Edit8,     form.CheckBox2, form.Edit9,
                                            form.CheckBox3, form.CheckBox4, form.CheckBox5, form.CheckBox6,
                                            form.Edit1};
    QWidget* w = form.Edit1;
    for (QWidget* next : expected) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        EXPECT_EQ(w->objectName(), next->objectName());
    }
}

TEST(Window, FrameTitleAndPlacement)
{
    TForm1 form(nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tessavo ver.2.2"));
    EXPECT_EQ(form.size(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));
    EXPECT_FALSE(form.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_NE(form.minimumSize(), form.maximumSize());
    // Centred by its outer size on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(form.pos().x(), screen.x() + (screen.width() - TForm1::kOuterWidth) / 2);
    EXPECT_EQ(form.pos().y(), screen.y() + (screen.height() - TForm1::kOuterHeight) / 2);

    // Controls keep their places when the window is resized, and it cannot
    // be made so small that one of them is out of reach.
    form.resize(1200, 900);
    QApplication::processEvents();
    EXPECT_EQ(form.Edit9->geometry(), QRect(416, 592, 81, 21));
    EXPECT_EQ(form.Image2->geometry(), QRect(672, 16, 240, 180));
    form.resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));
    for (QWidget* control : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(form.rect().contains(control->geometry())) << control->objectName().toStdString();
}

TEST(Window, AltAcceleratorsPressStartAndStop)
{
    TForm1 form(nullptr);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QSignalSpy start(form.BitBtn1, &QPushButton::clicked);
    QSignalSpy stop(form.BitBtn2, &QPushButton::clicked);
    // A shortcut clicks its button after a short animation, hence the waits.
    QTest::sendKeyEvent(QTest::Click, &form, Qt::Key(0x0421), QStringLiteral("С"), Qt::AltModifier);
    EXPECT_TRUE(start.wait(2000));
    EXPECT_EQ(stop.count(), 0);
    QTest::sendKeyEvent(QTest::Click, &form, Qt::Key(0x0422), QStringLiteral("т"), Qt::AltModifier);
    EXPECT_TRUE(stop.wait(2000));
    EXPECT_EQ(start.count(), 1);
    // Without a media backend Start starts nothing; Stop with no run does nothing.
    EXPECT_FALSE(form.runActive());
}

// A picture larger than a view's place is scaled down to fit it: the frame
// view never reaches the controls, the crop views never one another.
TEST(Window, LargePicturesFitTheirViewsPlaces)
{
    TForm1 form(nullptr);
    form.Image1->setPicture(QImage(900, 700, QImage::Format_RGB32));
    EXPECT_EQ(form.Image1->geometry(), QRect(16, 16, 617, 480));
    form.Image1->setPicture(QImage(320, 240, QImage::Format_RGB32));
    EXPECT_EQ(form.Image1->geometry(), QRect(16, 16, 320, 240)) << "a smaller frame is shown 1:1";

    QImage tall(200, 260, QImage::Format_Indexed8);
    tall.setColorTable(GreyColourTableForTest());
    const std::pair<ImageControl*, QSize> planes[] = {{form.Image2, QSize(141, 184)},
                                                      {form.Image3, QSize(141, 184)},
                                                      {form.Image4, QSize(86, 112)}};
    for (const auto& [view, fitted] : planes) {
        view->setPicture(tall);
        EXPECT_EQ(view->size(), fitted) << view->objectName().toStdString();
    }
    EXPECT_LT(form.Image2->geometry().bottom(), form.Image3->y());
    EXPECT_LT(form.Image3->geometry().bottom(), form.Image4->y());
    EXPECT_LT(form.Image4->geometry().bottom(), form.CheckBox6->y());
    form.Image1->setPicture(QImage(1920, 1080, QImage::Format_RGB32));
    for (QWidget* control : std::initializer_list<QWidget*>{form.Edit1, form.BitBtn2, form.CheckBox4, form.Label9,
                                                            form.CheckBox6, form.Image2, form.Image4})
        EXPECT_EQ(form.childAt(control->geometry().center()), control) << control->objectName().toStdString();
}

// Qt's own words in the dialogs (the file dialog, message box buttons) come
// from its Russian translations.
TEST(Window, QtsOwnWordsAreRussian)
{
    ASSERT_TRUE(InstallQtRussian(*QCoreApplication::instance())) << "qt6-translations-l10n is not installed";
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// "Open with": a file is the next Start's input without a dialog; a folder
// also ticks the image-folder box.
TEST(Window, AStartInputIsTakenOnceAndAFolderTicksTheFolderBox)
{
    TForm1 form(nullptr);
    form.setStartInput(QDir::tempPath());
    EXPECT_TRUE(form.CheckBox5->isChecked());
    form.setStartInput(QStringLiteral("/captures/jupiter.avi"));
    EXPECT_FALSE(form.CheckBox5->isChecked());
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral("jupiter.avi")));
    EXPECT_EQ(form.takeStartInput(), std::optional<QString>(QStringLiteral("/captures/jupiter.avi")));
    EXPECT_EQ(form.takeStartInput(), std::nullopt);
}

TEST(Window, CaptionsFitTheirLabelFromTheLeft)
{
    TForm1 form(nullptr);
    TForm1::SetCaption(form.Label10, QStringLiteral("Дроп: 12345 кадров"));
    EXPECT_EQ(form.Label10->pos(), QPoint(512, 592));
    EXPECT_EQ(form.Label10->height(), 13);
    EXPECT_GE(form.Label10->width(), QFontMetrics(form.Label10->font()).horizontalAdvance(form.Label10->text()));
}

}  // namespace
}  // namespace tessavo
