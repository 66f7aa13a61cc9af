/*
 * Stands between the window and a run's worker. At Start, TakeSettings copies the field texts and
 * check boxes into texts_ and the atomic checks_, so the worker reads settings without touching
 * widgets; only the two drop boxes keep following the window. The worker's changes to fields, the
 * drop summary and the title are posted through mailbox_, while its questions go through
 * mailbox_.Call, whose results are read as soon as it returns. Several chosen inputs are queued:
 * the first choose call asks and fills the queue, and each later call takes the next input.
 */
#include "app/WindowControls.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/CodecDialog.h"
#include "app/TForm1.h"
#include "app/WindowFields.h"
#include "app/WindowReport.h"
#include "run/OutputPaths.h"

namespace tessavo {
namespace {

// The fields copied at Start; text() returns an empty string for any field not listed here.
constexpr Field kFields[] = {Field::CropWidth,  Field::CropHeight,      Field::BrightnessFactor,
                             Field::OutputStem, Field::FramesPerSecond, Field::SearchFactor,
                             Field::FallFactor, Field::Threshold,       Field::DropFallFactor,
                             Field::BestFrames};
constexpr Switch kSwitches[] = {Switch::PerChannel, Switch::DropOutOfBounds,  Switch::DropOnFall,
                                Switch::FullFrame,  Switch::ImageFolderInput, Switch::Debayer};

// Uses the enum's value directly as the index into checks_.
size_t IndexOf(Switch option) { return static_cast<size_t>(option); }

/// Qt's own folder chooser, which lets several folders be chosen at once
/// (the platform's may not); empty on Cancel.
QStringList ChooseFolders(QWidget* parent, const QString& title, const QString& start)
{
    // The non-native dialog is needed because its item views can then be found by object name and
    // switched to extended selection.
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>(QStringLiteral("listView")))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>(QStringLiteral("treeView")))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dialog.resize(760, 480);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

}  // namespace

WindowControls::WindowControls(TForm1& form) : form_(form)
{
    // The two drop boxes the frame step reads at every frame follow the
    // window during a run; the others count as they stood at Start.
    for (const Switch live : {Switch::DropOutOfBounds, Switch::DropOnFall}) {
        // The form is the connection's context, so the connection ends with the window. Storing
        // into the atomic lets a box toggled mid-run reach the worker at its next frame.
        QObject::connect(CheckBoxOf(form_, live), &QCheckBox::toggled, &form_,
                         [this, live](bool on) { checks_[IndexOf(live)].store(on); });
    }
}

// Must run before the Start's first choose call: it also clears the queue, the shared folder, the
// kept codec choices and the refused file left by the previous Start.
void WindowControls::TakeSettings()
{
    for (const Field field : kFields)
        texts_[field] = FieldText(form_, field);
    for (const Switch option : kSwitches)
        checks_[IndexOf(option)].store(CheckBoxOf(form_, option)->isChecked());
    queued_.clear();
    several_ = false;
    outputFolder_.clear();
    codecs_.clear();
    input_.clear();
    keptExisting_.reset();
}

std::string WindowControls::text(Field field) const
{
    const auto found = texts_.find(field);
    return found == texts_.end() ? std::string() : found->second;
}

void WindowControls::setText(Field fieldName, const std::string& text)
{
    texts_[fieldName] = text;
    // texts_ is updated at once so the worker's next text() sees the new value; the widget follows
    // when the window thread delivers the post, and cursor 0 shows the start of a long text.
    mailbox_.Post([form = &form_, fieldName, value = QString::fromStdString(text)] {
        QLineEdit* field = EditOf(*form, fieldName);
        field->setText(value);
        field->setCursorPosition(0);
    });
}

// Delivers the mailbox's pending posts now instead of waiting for the event loop.
void WindowControls::DeliverPosted() { QCoreApplication::sendPostedEvents(&mailbox_, QEvent::MetaCall); }

bool WindowControls::checked(Switch option) const { return checks_[IndexOf(option)].load(); }

void WindowControls::showDropCount(int32_t dropped)
{
    mailbox_.Post([form = &form_, dropped] { TForm1::SetCaption(form->Label10, DropSummary(dropped)); });
}

// An empty choice, from Cancel or a hook that chose nothing, gives nullopt, which the caller takes
// as no input.
std::optional<std::string> WindowControls::Begin(std::vector<std::string> chosen)
{
    if (chosen.empty())
        return std::nullopt;
    several_ = chosen.size() > 1;
    if (several_) {
        // The outputs go into the folder the output field names, as the
        // command line's go into the folder -o names.
        const QString stem = QString::fromStdString(text(Field::OutputStem));
        // For a stem "/out/run" the folder is "/out". An empty stem is replaced by "x", so
        // absolutePath yields the current directory.
        outputFolder_ = QFileInfo(stem.isEmpty() ? QStringLiteral("x") : stem).absolutePath().toStdString();
    }
    queued_.assign(chosen.begin(), chosen.end());
    return TakeQueued();
}

// Precondition: the queue is not empty. With several inputs each one's stem is rebuilt from the
// input and the shared folder, replacing the one taken at Start.
std::string WindowControls::TakeQueued()
{
    input_ = queued_.front();
    queued_.pop_front();
    if (several_)
        texts_[Field::OutputStem] = StemInFolder(input_, outputFolder_);
    ShowInput(input_);
    return input_;
}

void WindowControls::ShowInput(const std::string& input)
{
    mailbox_.Post([form = &form_, name = QString::fromStdString(input)] { form->ShowInputInTitle(name); });
}

std::vector<std::string> WindowControls::AskVideoFiles()
{
    std::vector<std::string> chosen;
    mailbox_.Call([&] {
        // The start input wins once; then a multi-file hook, a single-file hook, and last the open
        // dialog, in that order.
        if (std::optional<QString> given = form_.takeStartInput()) {
            chosen.push_back(given->toStdString());
            return;
        }
        const DialogHooks& hooks = form_.dialogHooks();
        if (hooks.chooseVideoFiles) {
            chosen = hooks.chooseVideoFiles();
            return;
        }
        if (hooks.chooseVideoFile) {
            if (std::optional<std::string> file = hooks.chooseVideoFile())
                chosen.push_back(*file);
            return;
        }
        QFileDialog& dialog = *form_.OpenDialog1;
        if (dialog.exec() == QDialog::Accepted)
            for (const QString& file : dialog.selectedFiles())
                chosen.push_back(file.toStdString());
    });
    return chosen;
}

std::optional<std::string> WindowControls::chooseVideoFile()
{
    // Only the first call of a Start asks; later calls take the queued inputs until none are left,
    // and then ask again.
    if (!queued_.empty())
        return TakeQueued();
    return Begin(AskVideoFiles());
}

std::vector<std::string> WindowControls::AskImageFolders(const std::string& startFolder)
{
    std::vector<std::string> chosen;
    mailbox_.Call([&] {
        if (std::optional<QString> given = form_.takeStartInput()) {
            chosen.push_back(given->toStdString());
            return;
        }
        const DialogHooks& hooks = form_.dialogHooks();
        if (hooks.chooseImageFolders) {
            chosen = hooks.chooseImageFolders(startFolder);
            return;
        }
        if (hooks.chooseImageFolder) {
            if (std::optional<std::string> folder = hooks.chooseImageFolder(startFolder))
                chosen.push_back(*folder);
            return;
        }
        const QString start = QString::fromStdString(startFolder);
        // A start folder that no longer exists falls back to the current directory.
        for (const QString& folder :
             ChooseFolders(&form_, ImageFolderDialogTitle(), QDir(start).exists() ? start : QDir::currentPath()))
            chosen.push_back(folder.toStdString());
    });
    return chosen;
}

std::optional<std::string> WindowControls::chooseImageFolder(const std::string& startFolder)
{
    if (!queued_.empty())
        return TakeQueued();
    return Begin(AskImageFolders(startFolder));
}

std::optional<std::string> WindowControls::chooseCodec(const std::string& outputPath, int32_t bitCount)
{
    // Which of the run's outputs is asked about: in per-channel mode its
    // place is the channel it holds; as SER it takes the name of the same
    // place.
    const std::string stem = text(Field::OutputStem);
    const ChannelMode mode = checked(Switch::PerChannel) ? ChannelMode::PerChannelMode : ChannelMode::ColourMode;
    const std::vector<std::string> outputs = OutputPaths(stem, mode);
    const auto output = std::find(outputs.begin(), outputs.end(), outputPath);
    // When outputPath is not among the outputs, index equals outputs.size(), plane stays empty and
    // ser stays empty, so the dialog gets no SER alternative and the codec is not kept.
    const auto index = static_cast<size_t>(output - outputs.begin());
    std::optional<Plane> plane;
    if (mode == ChannelMode::PerChannelMode && output != outputs.end())
        plane = static_cast<Plane>(index);
    const std::string ser =
        output != outputs.end() ? OutputPaths(stem, mode, kSerCodecName)[index] : std::string();
    // With several inputs the first one's choice for each output serves all.
    const auto earlier = several_ ? codecs_.find(index) : codecs_.end();
    std::optional<std::string> chosen;
    mailbox_.Call([&] {
        if (earlier != codecs_.end()) {
            chosen = earlier->second;
        } else if (form_.dialogHooks().chooseCodec) {
            chosen = form_.dialogHooks().chooseCodec(outputPath, bitCount);
        } else {
            const std::vector<CodecInfo> codecs =
                form_.media() ? form_.media()->Codecs() : std::vector<CodecInfo>{};
            chosen = ChooseCodec(&form_, codecs, CodecPurpose(outputPath, plane),
                                 ser.empty() ? QString() : CodecPurpose(ser, plane));
        }
        // Choices are kept per output position only with several inputs; a single run asks every
        // time.
        if (chosen && several_)
            codecs_.emplace(index, *chosen);
        // Before the run only the AVI names were known and asked about; a
        // SER file takes the name with ".ser", which may hold another
        // capture, and pictures the folder named by the stem, which may hold
        // pictures of another. Declining cancels this file, as Cancel would.
        if (chosen && (*chosen == kSerCodecName || IsPictureCodec(*chosen)) && output != outputs.end()) {
            const std::string other = OutputPaths(stem, mode, *chosen)[index];
            if (QFileInfo::exists(QString::fromStdString(other)) && !form_.Ask(ReplaceQuestion({other}))) {
                chosen.reset();
                // The refused file is recorded for the caller, and the empty result cancels this
                // output.
                keptExisting_ = other;
            }
        }
    });
    return chosen;
}

bool WindowControls::confirmRun(const RunPlan& plan)
{
    std::vector<std::string> existing;
    // The existence checks run on the worker's thread, before the window is asked anything.
    for (const std::string& output : plan.outputs)
        if (QFileInfo::exists(QString::fromStdString(output)))
            existing.push_back(output);
    bool goOn = true;
    mailbox_.Call([&] {
        // The crop question is asked only when the frame's size is known, that is both sides above
        // zero.
        if (plan.frameWidth > 0 && plan.frameHeight > 0 &&
            (plan.cropWidth > plan.frameWidth || plan.cropHeight > plan.frameHeight))
            goOn = form_.Ask(CropLargerThanFrameQuestion(plan));
        // The replace question follows only when the crop question, if asked, got yes; either no
        // stops the run.
        if (goOn && !existing.empty())
            goOn = form_.Ask(ReplaceQuestion(existing));
    });
    return goOn;
}

}  // namespace tessavo
