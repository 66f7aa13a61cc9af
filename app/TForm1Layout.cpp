// The window's components: kinds, places, sizes, texts, fonts, stacking and
// tab order.
#include <QDir>
#include <QFontMetrics>
#include <QPalette>

#include "app/Placeholders.h"
#include "app/TForm1.h"
#include "app/Words.h"
#include "run/SettingsTable.h"

namespace tessavo {
namespace {

/// The initial text of a field, as the settings table declares it for the
/// window and the command line alike.
QString DefaultText(Field field)
{
    const std::string_view text = DefaultOf(field).defaultText;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// The window's own font: the platform's sans-serif in place of MS Sans Serif,
/// at the same pixel height (11, i.e. 8 pt at 96 dpi). MS Sans Serif is a
/// narrow face; where the stand-in runs wider, a narrower cut of it keeps the
/// captions inside the widths the window was designed with.
QFont WindowFont(int pixelHeight, bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setFamilies(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Sans Serif")});
    font.setPixelSize(pixelHeight);
    font.setBold(bold);

    static const int stretch = [] {
        QFont probe(QStringLiteral("MS Sans Serif"));
        probe.setStyleHint(QFont::SansSerif);
        probe.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                           QStringLiteral("Sans Serif")});
        probe.setPixelSize(11);
        probe.setBold(true);
        // The widest caption for its place: Label4 is 157 pixels wide.
        const QString caption = Words::tr("Имя результирующего avi");
        for (const int s : {int(QFont::Unstretched), int(QFont::SemiCondensed), int(QFont::Condensed)}) {
            probe.setStretch(s);
            if (QFontMetrics(probe).horizontalAdvance(caption) <= 157)
                return s;
        }
        return int(QFont::Condensed);
    }();
    font.setStretch(stretch);
    return font;
}

void SetTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, colour);
    widget->setPalette(palette);
}

QLabel* MakeLabel(QWidget* form, const char* name, int left, int top, int width, int height,
                  const QString& caption)
{
    auto* label = new QLabel(form);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(caption);
    label->setGeometry(left, top, width, height);
    return label;
}

ImageControl* MakeImage(QWidget* form, const char* name, int left, int top, int width, int height)
{
    auto* image = new ImageControl(form);
    image->setObjectName(QString::fromLatin1(name));
    image->setGeometry(left, top, width, height);
    return image;
}

QLineEdit* MakeEdit(QWidget* form, const char* name, int left, int top, int width, int height, const QString& text)
{
    auto* edit = new QLineEdit(form);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(left, top, width, height);
    edit->setText(text);
    edit->setCursorPosition(0);
    return edit;
}

QCheckBox* MakeCheckBox(QWidget* form, const char* name, int left, int top, int width, int height,
                        const QString& caption)
{
    auto* box = new QCheckBox(caption, form);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(left, top, width, height);
    return box;
}

QPushButton* MakeButton(QWidget* form, const char* name, int left, int top, int width, int height,
                        const QString& caption, const QIcon& glyph)
{
    auto* button = new QPushButton(glyph, caption, form);
    button->setObjectName(QString::fromLatin1(name));
    button->setIconSize(QSize(16, 16));
    button->setAutoDefault(false);
    button->setGeometry(left, top, width, height);
    return button;
}

/// Where the output stem starts: a folder in the user's home on Linux, the
/// root of drive C on Windows.
QString InitialOutputStem()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\tessavo");
#else
    return QDir::homePath() + QStringLiteral("/tessavo");
#endif
}

}  // namespace

void TForm1::CreateComponents()
{
    setFont(WindowFont(11, true));
    SetTextColour(this, QColor(0, 0, 255));

    // Images and labels first, in design order, so that a later one is drawn
    // over an earlier one when a grown view covers its neighbour; the edits,
    // check boxes and buttons are created after them and stay on top of all.
    Image1 = MakeImage(this, "Image1", 16, 16, 640, 480);
    Image2 = MakeImage(this, "Image2", 672, 16, 240, 180);
    Label1 = MakeLabel(this, "Label1", 112, 504, 85, 13, Words::tr("Ширина кропа"));
    Label2 = MakeLabel(this, "Label2", 112, 544, 84, 13, Words::tr("Высота кропа"));
    Label3 = MakeLabel(this, "Label3", 200, 504, 61, 13, Words::tr("К.яркости"));
    Label4 = MakeLabel(this, "Label4", 416, 504, 157, 13, Words::tr("Имя результирующего avi"));
    Label5 = MakeLabel(this, "Label5", 416, 552, 11, 20, QStringLiteral("0"));
    Label6 = MakeLabel(this, "Label6", 200, 544, 80, 13, Words::tr("Кадров в сек"));
    Label7 = MakeLabel(this, "Label7", 288, 504, 55, 13, Words::tr("К.поиска"));
    Label8 = MakeLabel(this, "Label8", 288, 544, 91, 13, Words::tr("К.падения ярк."));
    Image3 = MakeImage(this, "Image3", 672, 208, 153, 139);
    Image4 = MakeImage(this, "Image4", 672, 400, 105, 105);
    Label9 = MakeLabel(this, "Label9", 232, 592, 155, 13, Words::tr("К.падения ярк. для дропа"));
    Label10 = MakeLabel(this, "Label10", 512, 592, 36, 13, Words::tr("Дроп:"));
    Label11 = MakeLabel(this, "Label11", 368, 504, 41, 13, QStringLiteral("Jpg\\Png"));
    Label12 = MakeLabel(this, "Label12", 672, 544, 81, 13, Words::tr("Лучшие, %"));

    Edit1 = MakeEdit(this, "Edit1", 112, 520, 57, 21, DefaultText(Field::CropWidth));
    Edit2 = MakeEdit(this, "Edit2", 112, 560, 57, 21, DefaultText(Field::CropHeight));
    Edit3 = MakeEdit(this, "Edit3", 200, 520, 33, 21, DefaultText(Field::BrightnessFactor));
    BitBtn1 = MakeButton(this, "BitBtn1", 16, 504, 73, 25, Words::tr("&Старт"), StartGlyph());
    Edit4 = MakeEdit(this, "Edit4", 416, 520, 241, 21, InitialOutputStem());
    Edit5 = MakeEdit(this, "Edit5", 200, 560, 81, 21, DefaultText(Field::FramesPerSecond));
    Edit6 = MakeEdit(this, "Edit6", 288, 520, 81, 21, DefaultText(Field::SearchFactor));
    Edit7 = MakeEdit(this, "Edit7", 288, 560, 81, 21, DefaultText(Field::FallFactor));
    CheckBox1 = MakeCheckBox(this, "CheckBox1", 16, 536, 97, 17, Words::tr("Поканально"));
    BitBtn2 = MakeButton(this, "BitBtn2", 16, 560, 73, 25, Words::tr("С&топ"), StopGlyph());
    Edit8 = MakeEdit(this, "Edit8", 240, 520, 41, 21, QString());
    CheckBox2 = MakeCheckBox(this, "CheckBox2", 16, 592, 201, 17, Words::tr("Дроп при выходе за границы"));
    Edit9 = MakeEdit(this, "Edit9", 416, 592, 81, 21, DefaultText(Field::DropFallFactor));
    CheckBox3 = MakeCheckBox(this, "CheckBox3", 392, 592, 17, 17, QString());
    CheckBox4 = MakeCheckBox(this, "CheckBox4", 416, 573, 241, 17, Words::tr("Полн.кадр с дропом по сумм.ярк-и"));
    CheckBox5 = MakeCheckBox(this, "CheckBox5", 376, 520, 25, 17, QString());
    CheckBox6 = MakeCheckBox(this, "CheckBox6", 672, 520, 145, 17, Words::tr("Дебайер"));
    Edit10 = MakeEdit(this, "Edit10", 672, 560, 57, 21, DefaultText(Field::BestFrames));
    ReportButton = MakeButton(this, "ReportButton", 744, 557, 81, 25, Words::tr("&Отчёт"), QIcon());
    ReportButton->setEnabled(false);
    BitBtn3 = MakeButton(this, "BitBtn3", 658, 520, 13, 21, QStringLiteral("…"), QIcon());
    BitBtn3->setToolTip(Words::tr("Папка и имя результата"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(672, 592, 240, 13);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    Label13 = MakeLabel(this, "Label13", 672, 608, 0, 13, QString());
    Label14 = MakeLabel(this, "Label14", 916, 16, 12, 13, QStringLiteral("R"));
    Label15 = MakeLabel(this, "Label15", 916, 208, 12, 13, QStringLiteral("G"));
    Label16 = MakeLabel(this, "Label16", 916, 400, 12, 13, QStringLiteral("B"));

    // No parent: a parented dialog would join the window's focus chain.
    OpenDialog1 = new QFileDialog(nullptr, Words::tr("Исходный avi"));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // Several captures may be chosen at once: each makes a run of its own.
    OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog1->setNameFilters(
        {Words::tr("Видео и снимки (*.avi *.ser *.mp4 *.mov *.mkv *.png *.jpg *.jpeg *.fit *.fits)"),
         Words::tr("Все файлы (*)")});
    // Wide enough for the name, size, type and date columns.
    OpenDialog1->resize(860, 520);

    Label5->setFont(WindowFont(16, true));
    Label11->setFont(WindowFont(11, false));
    SetTextColour(Edit8, QColor(255, 0, 0));

    // The views keep inside their own places: the frame view above the
    // controls, the three crop views one under another in the right column,
    // the last one above the debayer box.
    Image1->setBox(QSize(640, 480));
    Image2->setBox(QSize(240, 184));
    Image3->setBox(QSize(240, 184));
    Image4->setBox(QSize(240, 112));

    Image1->setPicture(FrameViewPlaceholder());
    Image2->setPicture(CropViewPlaceholder());

    QWidget* const tabOrder[] = {Edit1,     Edit2,     Edit3,     BitBtn1,   Edit4,  BitBtn3,     Edit5,
                                 Edit6,     Edit7,     CheckBox1, BitBtn2,   Edit8,  CheckBox2,   Edit9,
                                 CheckBox3, CheckBox4, CheckBox5, CheckBox6, Edit10, ReportButton};
    for (size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(ReportButton, &QPushButton::clicked, this, &TForm1::ReportButtonClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);

    // The plane letters name the crop views only while they show planes.
    for (QLabel* letter : {Label14, Label15, Label16}) {
        letter->setVisible(CheckBox1->isChecked());
        connect(CheckBox1, &QCheckBox::toggled, letter, &QLabel::setVisible);
    }

    for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        places_.emplace_back(control, control->pos());
}

}  // namespace tessavo
