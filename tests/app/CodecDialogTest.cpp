// The compression chooser: the uncompressed codec first and selected; the
// chosen codec's name on OK, nothing on Cancel.
#include <QApplication>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/CodecDialog.h"

namespace tessavo {
namespace {

const std::vector<CodecInfo> kCodecs = {
    {"ffv1", "FFV1 (lossless)", true}, {"raw", "Uncompressed", true}, {"mjpeg", "Motion JPEG", false}};

TEST(CodecDialog, ListsUncompressedFirstAndReturnsTheChoice)
{
    CodecDialog dialog(kCodecs, "/tmp/out.avi");
    auto* list = dialog.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Uncompressed"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("FFV1 (lossless)"));
    EXPECT_EQ(dialog.selectedCodec(), std::optional<std::string>("raw"));
    list->setCurrentRow(2);
    EXPECT_EQ(dialog.selectedCodec(), std::optional<std::string>("mjpeg"));
}

TEST(CodecDialog, OkChoosesCancelRefuses)
{
    const auto answer = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ok ? dialog->accept() : dialog->reject();
        });
        return ChooseCodec(nullptr, kCodecs, "/tmp/out.avi");
    };
    EXPECT_EQ(answer(true), std::optional<std::string>("raw"));
    EXPECT_EQ(answer(false), std::nullopt);
}

}  // namespace
}  // namespace tessavo
