// The report's dialog: the picture scaled to the dialog, and saving it.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/ReportDialog.h"
#include "app/WindowReportWords.h"
#include "TextFiles.h"

namespace tessavo {
namespace {

// Twenty frame records, with the centre x cycling through 100, 101, 102, y fixed at 80, and the
// window sum rising by 10 from 5000.
report::ReportFacts SmallRun()
{
    report::ReportFacts facts;
    facts.words = ReportWordsOfWindow();
    facts.input.name = "/снимки/юпитер.ser";
    for (uint32_t i = 0; i < 20; ++i) {
        FrameRecord record;
        record.frameIndex = i;
        record.centerX = 100 + static_cast<int32_t>(i % 3);
        record.centerY = 80;
        record.windowSum = 5000 + 10 * i;
        facts.outcome.frames.push_back(record);
    }
    return facts;
}

TEST(ReportDialog, ThePictureScalesWithTheDialogAndSavesInEachFormat)
{
    ReportDialog dialog(SmallRun());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The report picture is 1280 wide, whatever the dialog's size.
    EXPECT_EQ(dialog.picture().width(), 1280);
    EXPECT_EQ(dialog.saveButton()->text(), QStringLiteral("Сохранить…"));
    auto* view = dialog.findChild<QLabel*>();
    ASSERT_NE(view, nullptr);
    // At each size, once events are processed, the shown pixmap fills the label's width or its
    // height and keeps the picture's aspect within 0.02.
    for (const QSize size : {QSize(500, 400), QSize(900, 800)}) {
        dialog.resize(size);
        QApplication::processEvents();
        const QSize shown = view->pixmap().size();
        EXPECT_TRUE(shown.width() == view->width() || shown.height() == view->height()) << size.width();
        EXPECT_NEAR(double(shown.width()) / shown.height(),
                    double(dialog.picture().width()) / dialog.picture().height(), 0.02);
    }

    QTemporaryDir dir;
    // An empty string from Save means success; the PDF is checked by its first four bytes.
    for (const char* name : {"r.png", "r.svg", "r.pdf"})
        EXPECT_TRUE(dialog.Save(dir.filePath(QString::fromLatin1(name))).isEmpty()) << name;
    EXPECT_EQ(test::ReadText(dir.filePath(QStringLiteral("r.pdf")).toStdString()).substr(0, 4), "%PDF");
    // An unknown extension names the accepted formats, and a missing folder gives an error
    // starting "Не удалось".
    EXPECT_TRUE(dialog.Save(dir.filePath(QStringLiteral("r.txt"))).contains(QStringLiteral("PNG, SVG или PDF")));
    EXPECT_TRUE(dialog.Save(dir.filePath(QStringLiteral("нет/r.png"))).startsWith(QStringLiteral("Не удалось")));
}

}  // namespace
}  // namespace tessavo
