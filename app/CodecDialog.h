#pragma once
/// @file The compression chooser each writer asks at its first frame.

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "run/MediaBackend.h"

class QTreeWidget;

namespace tessavo {

class CodecDialog : public QDialog {
    Q_OBJECT
public:
    /// Lists `codecs` with SER first (where it is offered), then the
    /// uncompressed one ("raw"), which is selected, then the rest, one row
    /// each: the codec's short name, whether it keeps every pixel, its
    /// description. `purpose` says what the choice is for (the file, and the
    /// channel of a grey one). Wide enough for its rows. `serPurpose`, when
    /// given, is the line while SER is selected: SER writes another file.
    CodecDialog(const std::vector<CodecInfo>& codecs, const QString& purpose, QWidget* parent = nullptr,
                const QString& serPurpose = QString());

    /// The name of the codec selected; nullopt when none is.
    std::optional<std::string> selectedCodec() const;

private:
    std::vector<CodecInfo> codecs_;
    QTreeWidget* list_ = nullptr;
};

/// Shows the chooser modally; the chosen codec's name, or nullopt on Cancel.
std::optional<std::string> ChooseCodec(QWidget* parent, const std::vector<CodecInfo>& codecs,
                                       const QString& purpose, const QString& serPurpose = QString());

}  // namespace tessavo
