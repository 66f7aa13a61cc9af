#pragma once
/// @file The compression chooser each writer asks at its first frame.

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "run/MediaBackend.h"

class QListWidget;

namespace tessavo {

class CodecDialog : public QDialog {
    Q_OBJECT
public:
    /// Lists `codecs` with the uncompressed one ("raw") first and selected,
    /// for the file at `outputPath`.
    CodecDialog(const std::vector<CodecInfo>& codecs, const std::string& outputPath,
                QWidget* parent = nullptr);

    /// The name of the codec selected; nullopt when none is.
    std::optional<std::string> selectedCodec() const;

private:
    std::vector<CodecInfo> codecs_;
    QListWidget* list_ = nullptr;
};

/// Shows the chooser modally; the chosen codec's name, or nullopt on Cancel.
std::optional<std::string> ChooseCodec(QWidget* parent, const std::vector<CodecInfo>& codecs,
                                       const std::string& outputPath);

}  // namespace tessavo
