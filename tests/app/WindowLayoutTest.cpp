// The window as its user meets it: every setting's control, captioned where
// the user looks for it and starting at the command line's default; every
// control inside the window, apart from the others, its caption whole; Tab
// reaching each control; the frame, the views and the accelerators.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/Placeholders.h"
#include "app/Language.h"
#include "app/RememberedSettings.h"
#include "app/TForm1.h"
#include "app/WindowFields.h"
#include "run/SettingsTable.h"

namespace tessavo {
namespace {

QList<QRgb> GreyColourTableForTest()
{
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(qRgb(i, i, i));
    return table;
}

QString DefaultStem()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\tessavo");
#else
    return QDir::homePath() + QStringLiteral("/tessavo");
#endif
}

QString FromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

/// The window's own labels whose text is `caption`.
std::vector<QLabel*> LabelsSaying(TForm1& form, const QString& caption)
{
    std::vector<QLabel*> found;
    for (QLabel* label : form.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (label->text() == caption)
            found.push_back(label);
    return found;
}

/// Whether `caption` reads as the caption of `control`: right above it, over
/// the same columns, or just left of it on the same row.
bool Captions(const QWidget* caption, const QWidget* control)
{
    const QRect c = caption->geometry(), w = control->geometry();
    const bool sameColumns = c.left() < w.right() && w.left() < c.right();
    const bool above = sameColumns && c.bottom() < w.top() && w.top() - c.bottom() <= 8;
    const bool sameRow = c.top() < w.bottom() && w.top() < c.bottom();
    const bool left = sameRow && c.right() < w.left() && w.left() - c.right() <= 32;
    return above || left;
}

/// What the window shows a setting's user: its box, captioned where they
/// look for the caption, at the same defaults as the command line.
TEST(Window, EverySettingHasItsCaptionedControlAtItsDefault)
{
    TForm1 form(nullptr);
    for (const FieldDefault& input : InputFields()) {
        const QString caption = CaptionOf(input.field);
        SCOPED_TRACE(caption.toStdString());
        QLineEdit* edit = EditOf(form, input.field);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->parentWidget(), &form);
        EXPECT_TRUE(edit->isEnabled());
        EXPECT_FALSE(edit->isReadOnly());
        // The output stem starts in the user's own folder; every other field
        // as a command line without that option.
        EXPECT_EQ(edit->text(), input.field == Field::OutputStem ? DefaultStem() : FromView(input.defaultText));
        const std::vector<QLabel*> labels = LabelsSaying(form, caption);
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return Captions(l, edit); }))
            << "no label \"" << caption.toStdString() << "\" right above or left of its box";
    }
    // The threshold is the run's to write: it starts empty, in red.
    EXPECT_TRUE(EditOf(form, Field::Threshold)->text().isEmpty());
    EXPECT_EQ(EditOf(form, Field::Threshold)->palette().color(QPalette::Text), QColor(Qt::red));

    for (const Switch option : Switches()) {
        const QString caption = CaptionOf(option);
        SCOPED_TRACE(caption.toStdString());
        QCheckBox* box = CheckBoxOf(form, option);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), &form);
        EXPECT_TRUE(box->isEnabled());
        EXPECT_FALSE(box->isChecked()) << "every switch starts off, as on the command line";
        const std::vector<QLabel*> labels = LabelsSaying(form, caption);
        EXPECT_TRUE(box->text() == caption ||
                    std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return Captions(l, box); }))
            << "the box says \"" << box->text().toStdString() << "\", and no label beside it says \""
            << caption.toStdString() << "\"";
    }

    EXPECT_EQ(form.BitBtn1->text(), QStringLiteral("&Старт"));
    EXPECT_EQ(form.BitBtn2->text(), QStringLiteral("С&топ"));
    EXPECT_FALSE(form.BitBtn1->icon().isNull());
    EXPECT_FALSE(form.BitBtn2->icon().isNull());
    ASSERT_NE(form.OpenDialog1, nullptr);
    EXPECT_EQ(form.OpenDialog1->windowTitle(), QStringLiteral("Исходный avi"));
    EXPECT_EQ(form.OpenDialog1->nameFilters(),
              (QStringList{QStringLiteral("Видео и снимки (*.avi *.ser *.mp4 *.mov *.mkv *.png *.jpg *.jpeg *.fit "
                                          "*.fits)"),
                           QStringLiteral("Все файлы (*)")}));
    EXPECT_EQ(form.OpenDialog1->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_GE(form.OpenDialog1->width(), 800) << "room for the name, size, type and date columns";
    EXPECT_TRUE(form.OpenDialog1->defaultSuffix().isEmpty());

    // The placeholders, the frame view at a capture's usual size, and the
    // empty plane views.
    EXPECT_EQ(form.Image1->size(), QSize(640, 480));
    EXPECT_EQ(form.Image1->picture().size(), QSize(640, 480));
    EXPECT_FALSE(form.Image2->picture().isNull());
    EXPECT_TRUE(form.Image3->picture().isNull());
    EXPECT_TRUE(form.Image4->picture().isNull());
}

/// What a control draws: a check box its box and caption, which may end
/// before its place does; anything else its whole place.
QRect Drawn(QWidget* control)
{
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return QRect(box->pos(), QSize(std::min(box->sizeHint().width(), box->width()), box->height()));
    return control->geometry();
}

/// Every control can be seen whole and read: none outside the window, none
/// drawn over another, no caption cut off.
TEST(Window, ControlsAreInsideTheWindowApartAndTheirCaptionsFit)
{
    TForm1 form(nullptr);
    const QRect client(0, 0, TForm1::kClientWidth, TForm1::kClientHeight);
    const QList<QWidget*> controls = form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(client.contains(control->geometry()));
        for (QWidget* other : controls)
            if (other != control) {
                EXPECT_FALSE(Drawn(control).intersects(Drawn(other))) << other->objectName().toStdString();
            }
        if (auto* label = qobject_cast<QLabel*>(control)) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << "cut off";
        }
    }
}

TEST(Window, TabReachesEveryControlOnceAndWrapsAround)
{
    TForm1 form(nullptr);
    std::vector<QWidget*> typed;
    for (const FieldDefault& input : InputFields())
        typed.push_back(EditOf(form, input.field));
    typed.push_back(EditOf(form, Field::Threshold));
    for (const Switch option : Switches())
        typed.push_back(CheckBoxOf(form, option));
    typed.push_back(form.BitBtn1);
    typed.push_back(form.BitBtn2);
    typed.push_back(form.ReportButton);
    typed.push_back(form.BitBtn3);

    std::vector<QWidget*> visited;
    QWidget* w = form.Edit1;
    for (size_t step = 0; step < typed.size(); ++step) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        visited.push_back(w);
    }
    EXPECT_EQ(visited.back(), form.Edit1) << "Tab comes back to where it started";
    std::sort(visited.begin(), visited.end());
    std::sort(typed.begin(), typed.end());
    EXPECT_EQ(visited, typed) << "each control once";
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

    // A larger window gives the views room: large pictures are shown larger,
    // every control stays inside, none over another, and the views keep
    // clear of the controls. Back at the design's size every control is
    // where it was; the window cannot be made so small that one of them is
    // out of reach.
    std::vector<QRect> places;
    const QList<QWidget*> controls = form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls)
        places.push_back(control->geometry());
    form.resize(1200, 900);
    QApplication::processEvents();
    const QImage frame(1920, 1080, QImage::Format_RGB32);
    QImage crop(400, 400, QImage::Format_Indexed8);
    crop.setColorTable(GreyColourTableForTest());
    form.Image1->setPicture(frame);
    for (ImageControl* view : {form.Image2, form.Image3, form.Image4})
        view->setPicture(crop);
    EXPECT_GT(form.Image1->width(), 640);
    EXPECT_GT(form.Image2->height(), 184);
    EXPECT_GT(form.Image4->height(), 112);
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(form.rect().contains(control->geometry()));
        for (QWidget* other : controls) {
            if (other != control && !other->isHidden() && !control->isHidden()) {
                EXPECT_FALSE(Drawn(control).intersects(Drawn(other))) << other->objectName().toStdString();
            }
        }
    }
    form.resize(TForm1::kClientWidth, TForm1::kClientHeight);
    QApplication::processEvents();
    for (qsizetype i = 0; i < controls.size(); ++i) {
        if (!qobject_cast<ImageControl*>(controls[i])) {
            EXPECT_EQ(controls[i]->geometry(), places[size_t(i)]) << controls[i]->objectName().toStdString();
        } else {
            EXPECT_EQ(controls[i]->pos(), places[size_t(i)].topLeft()) << controls[i]->objectName().toStdString();
        }
    }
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
    ASSERT_TRUE(InstallLanguage(*QCoreApplication::instance(), Language::Russian))
        << "qt6-translations-l10n is not installed";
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

namespace tessavo {
namespace {

// The last run's settings come back at the next start of the program; a
// fresh profile gives the defaults exactly, and the threshold, which each
// run finds for itself, is never kept.
TEST(Window, TheLastRunsSettingsAreRemembered)
{
    // The tests' own profile (AppTestMain), emptied: a first start.
    QSettings(QStringLiteral("Tessavo"), QStringLiteral("tessavo")).clear();
    const auto state = [](TForm1& form) {
        std::vector<QString> values;
        for (const FieldDefault& input : InputFields())
            values.push_back(EditOf(form, input.field)->text());
        values.push_back(EditOf(form, Field::Threshold)->text());
        for (const Switch option : Switches())
            values.push_back(CheckBoxOf(form, option)->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
        return values;
    };
    TForm1 defaults(nullptr);
    TForm1 first(nullptr);
    RestoreSettings(first);
    EXPECT_EQ(state(first), state(defaults));

    for (const FieldDefault& input : InputFields())
        EditOf(first, input.field)->setText(QStringLiteral("7"));
    EditOf(first, Field::Threshold)->setText(QStringLiteral("99"));
    for (const Switch option : Switches())
        CheckBoxOf(first, option)->setChecked(!CheckBoxOf(first, option)->isChecked());
    RememberSettings(first);
    TForm1 next(nullptr);
    RestoreSettings(next);
    EditOf(first, Field::Threshold)->setText(QString());
    EXPECT_EQ(state(next), state(first));
}

}  // namespace
}  // namespace tessavo
