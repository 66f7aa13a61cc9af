// The compression chooser: what the choice is for, one row per codec with
// its short name and whether it keeps every pixel, the uncompressed codec
// first and selected, wide enough for its rows; the chosen codec's name on
// OK, nothing on Cancel.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/CodecDialog.h"
#include "app/WindowReport.h"

namespace tessavo {
namespace {

// Four codecs in an order unlike the one the dialog shows; the third member is the lossless flag,
// and only libx264 is lossy, so the second column takes both of its words.
const std::vector<CodecInfo> kCodecs = {{"ffv1", "FFV1 (lossless)", true},
                                        {"raw", "Uncompressed", true},
                                        {"libx264rgb",
                                         "libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10 RGB (lossless)", true},
                                        {"libx264", "libx264 H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10 (lossy)",
                                         false}};

TEST(CodecDialog, RowsShowNameAndLosslessnessAndTheLineSaysWhatFor)
{
    // The line shows the file name without its folder, followed by a word for the plane.
    CodecDialog dialog(kCodecs, CodecPurpose("/out/tessavor.avi", Plane::Red));
    auto* line = dialog.findChild<QLabel*>(QStringLiteral("purpose"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Сжатие для tessavor.avi — красный канал"));

    auto* list = dialog.findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 4);
    // Each row holds the short name, the lossless word and a description of the dialog's own, not
    // the long name passed in. Raw moves from second place to the top, and the others keep their
    // relative order.
    const char* const rows[][3] = {
        {"raw", "без потерь", "Без сжатия (полные кадры)"},
        {"ffv1", "без потерь", "FFV1, видеокодек FFmpeg № 1"},
        {"libx264rgb", "без потерь", "H.264 (libx264) в RGB"},
        {"libx264", "с потерями", "H.264 (libx264)"},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(list->topLevelItem(r)->text(c), QString::fromUtf8(rows[r][c])) << r << "," << c;
    // The widths are checked only after show(), once the dialog has laid out its list.
    dialog.show();
    // The header length is the sum of the column widths, so a viewport at least that wide shows
    // every column whole.
    EXPECT_GE(list->viewport()->width(), list->header()->length()) << "a row is cut";

    // Raw starts selected even though it is not first in the input.
    EXPECT_EQ(dialog.selectedCodec(), std::optional<std::string>("raw"));
    list->setCurrentItem(list->topLevelItem(3));
    EXPECT_EQ(dialog.selectedCodec(), std::optional<std::string>("libx264"));
    // With no plane, the line ends at the file name and has no channel part.
    EXPECT_EQ(CodecPurpose("/out/tessavo.avi", std::nullopt), QStringLiteral("Сжатие для tessavo.avi"));
}

TEST(CodecDialog, PictureFoldersThenSerThenUncompressedOnTopWhichStaysChosen)
{
    // In the backend's order, with the AVI entries among them.
    const std::vector<CodecInfo> codecs = {{"ffv1", "FFV1 (lossless)", true},
                                           {kTiffCodecName, "TIFF pictures (lossless)", true},
                                           {"raw", "Uncompressed", true},
                                           {kSerCodecName, "SER (lossless)", true},
                                           {kFitsCodecName, "FITS pictures (lossless)", true},
                                           {kPngCodecName, "PNG pictures (lossless)", true}};
    CodecDialog dialog(codecs, QStringLiteral("Сжатие для out.avi"));
    auto* list = dialog.findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 6);
    // Picture folders come first, then SER, then raw, then the rest; this is the input's relative
    // order within each group.
    const char* const order[] = {"tiff", "fits", "png", "ser", "raw", "ffv1"};
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(list->topLevelItem(r)->text(0), QString::fromUtf8(order[r])) << r;
    // Raw stays the default even though four rows now stand above it.
    EXPECT_EQ(dialog.selectedCodec(), std::optional<std::string>("raw"));
}

// SER writes another file than the AVI codecs: the line names the file the
// selected codec writes.
TEST(CodecDialog, TheLineNamesTheFileTheSelectedCodecWrites)
{
    // A copy, so kCodecs keeps its four rows for the other tests.
    std::vector<CodecInfo> codecs = kCodecs;
    codecs.push_back({"ser", "SER", true});
    // The fourth argument is the line to show while the SER codec is selected, and the second is
    // the line for every other codec.
    CodecDialog dialog(codecs, CodecPurpose("/out/x.avi", std::nullopt), nullptr,
                       CodecPurpose("/out/x.ser", std::nullopt));
    auto* line = dialog.findChild<QLabel*>(QStringLiteral("purpose"));
    auto* list = dialog.findChild<QTreeWidget*>();
    ASSERT_TRUE(line && list);
    EXPECT_EQ(line->text(), QStringLiteral("Сжатие для x.avi"));
    list->setCurrentItem(list->topLevelItem(0));  // SER comes first
    ASSERT_EQ(dialog.selectedCodec(), std::optional<std::string>("ser"));
    EXPECT_EQ(line->text(), QStringLiteral("Сжатие для x.ser"));
    // Row 1 is raw now, so the line switches back to the AVI file.
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_EQ(line->text(), QStringLiteral("Сжатие для x.avi"));
}

TEST(CodecDialog, OkChoosesCancelRefuses)
{
    const auto answer = [](bool ok) {
        // The zero-delay timer fires only once ChooseCodec's modal loop is running, so it finds
        // the open dialog and answers it; a failed ASSERT here leaves only this lambda.
        QTimer::singleShot(0, [ok] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ok ? dialog->accept() : dialog->reject();
        });
        return ChooseCodec(nullptr, kCodecs, QStringLiteral("Сжатие для out.avi"));
    };
    // Accepting without touching the list returns the default, raw.
    EXPECT_EQ(answer(true), std::optional<std::string>("raw"));
    EXPECT_EQ(answer(false), std::nullopt);
}

}  // namespace
}  // namespace tessavo
