#include "app/TForm1.h"

#include <QCloseEvent>
#include <QDir>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "app/MyComputeThread.h"
#include "app/ReportDialog.h"
#include "app/WindowReportWords.h"
#include "report/CropCollector.h"
#include "report/RunFacts.h"
#include "app/Placeholders.h"
#include "app/RememberedSettings.h"
#include "app/WindowControls.h"
#include "app/WindowFields.h"
#include "app/WindowPreview.h"
#include "app/WindowReport.h"
#include "app/Words.h"

namespace tessavo {
namespace {

/// About the display's pace, and well inside the time a click may wait.
constexpr int kPresentIntervalMs = 30;

}  // namespace

TForm1::TForm1(std::unique_ptr<MediaBackend> media, QWidget* parent) : QWidget(parent), media_(std::move(media))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tessavo ver." TESSAVO_VERSION));
    setWindowIcon(ProgramIcon());
    resize(kClientWidth, kClientHeight);
    setMinimumSize(kClientWidth, kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        move(desktop.x() + (desktop.width() - kOuterWidth) / 2,
             desktop.y() + (desktop.height() - kOuterHeight) / 2);
    }
    CreateComponents();
    controls_ = std::make_unique<WindowControls>(*this);
    preview_ = std::make_unique<WindowPreview>(*this);
    presentTimer_.setInterval(kPresentIntervalMs);
    connect(&presentTimer_, &QTimer::timeout, this, [this] { preview_->Present(); });
}

TForm1::~TForm1()
{
    if (activeWorker_) {
        // The worker may be waiting for a dialog on this thread: keep serving
        // them until it has completed its files.
        activeWorker_->requestStop();
        while (activeWorker_ && !activeWorker_->finished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        activeWorker_.reset();
    }
    delete OpenDialog1;
}

void TForm1::setDialogHooks(DialogHooks hooks) { hooks_ = std::move(hooks); }

void TForm1::SetCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    const int width = QFontMetrics(label->font()).horizontalAdvance(text);
    label->resize(width, label->height());
}

void TForm1::setStartInput(const QString& path)
{
    const QFileInfo input(path);
    CheckBox5->setChecked(input.isDir());
    if (!input.isDir())
        OpenDialog1->selectFile(input.absoluteFilePath());
    startInput_ = input.absoluteFilePath();
    ShowInputInTitle(path);
}

void TForm1::ShowInputInTitle(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        name = QDir(path).dirName();  // a folder given with a trailing slash
    setWindowTitle(QStringLiteral("Tessavo ver." TESSAVO_VERSION " — ") + name);
}

void TForm1::ShowRunProgress(uint64_t shown, uint32_t count)
{
    // A new input's run counts again from its first frame.
    if (shown < lastShown_ || !runClock_.isValid())
        runClock_.start();
    lastShown_ = shown;
    ProgressBar1->setMaximum(int(std::min<uint64_t>(count, INT32_MAX)));
    ProgressBar1->setValue(int(std::min<uint64_t>(shown, INT32_MAX)));
    SetCaption(Label13, SpeedText(shown, count, double(runClock_.nsecsElapsed()) / 1e9));
}

void TForm1::BitBtn1Click()
{
    if (activeWorker_ || !media_)
        return;
    // What the fields alone tell is checked before any dialog opens.
    std::vector<std::pair<Field, std::string>> texts;
    for (const Field field :
         {Field::CropWidth, Field::CropHeight, Field::BrightnessFactor, Field::SearchFactor, Field::FallFactor,
          Field::DropFallFactor, Field::FramesPerSecond, Field::OutputStem, Field::BestFrames})
        texts.emplace_back(field, FieldText(*this, field));
    const QString refusal =
        RefusalAtStart(texts, CheckBox1->isChecked() ? ChannelMode::PerChannelMode : ChannelMode::ColourMode);
    if (!refusal.isEmpty()) {
        ShowText(NotStartedMessage(refusal));
        return;
    }
    RememberSettings(*this);
    before_ = Snapshot();
    // What an earlier run left in the plane views and the summary is not
    // this run's.
    Image3->setPicture(QImage());
    Image4->setPicture(QImage());
    Image3->update();
    Image4->update();
    SetCaption(Label10, Words::tr("Дроп:"));
    ReportButton->setEnabled(false);
    ProgressBar1->setValue(0);
    SetCaption(Label13, QString());
    runClock_.invalidate();
    lastShown_ = 0;

    controls_->TakeSettings();
    results_.clear();
    changedAtStart_ = ChangedSettingsOf(*this);
    crops_ = std::make_unique<report::CropCollector>();
    startedAt_ = std::chrono::steady_clock::now();
    activeWorker_ = std::make_unique<MyComputeThread>(state_, *controls_, *preview_, *media_);
    activeWorker_->setCropKeeper(crops_.get());
    preview_->SetStopFlag(&activeWorker_->stopFlag());
    preview_->SetDebayer(CheckBox6->isChecked());
    // The mode is read at Start: the crop size and the tracker are set up for
    // it, so it cannot change until the run has ended.
    CheckBox4->setEnabled(false);
    BitBtn1->setEnabled(false);
    presentTimer_.start();
    // Through a mailbox of ours, so that the worker's last writes are seen
    // to come before the window reads its outcome. The destructor joins a
    // worker whose news was never read.
    activeWorker_->start([this] { workerNews_.Post([this] { WorkerFinished(); }); },
                         [this](const RunOutcome& outcome) { return AfterRun(outcome); });
}

bool TForm1::AfterRun(const RunOutcome& outcome)
{
    InputResult result{controls_->input(), outcome, {}};
    std::vector<uint64_t> sizes;
    for (const std::string& file : outcome.filesWritten) {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(file, error);
        sizes.push_back(error ? 0 : uint64_t(size));
    }
    result.notes.fileSizes = std::move(sizes);
    result.notes.identicalPlanes = controls_->checked(Switch::PerChannel) && preview_->frameHadOneSample();
    result.notes.keptExisting = controls_->keptExisting();
    results_.push_back(std::move(result));
    controls_->NextRun();
    // A cancelled codec chooser is the user's answer for every input.
    const bool codecCancelled = outcome.writerFailure && outcome.writerFailure->step == WriterStep::Cancelled &&
                                !results_.back().notes.keptExisting;
    return controls_->moreInputs() && !codecCancelled;
}

TForm1::Before TForm1::Snapshot()
{
    Before before;
    ImageControl* const views[] = {Image1, Image2, Image3, Image4};
    for (size_t i = 0; i < 4; ++i) {
        before.pictures[i] = views[i]->picture();
        before.sizes[i] = views[i]->size();
    }
    before.progress = Label5->text();
    before.drops = Label10->text();
    before.width = Edit1->text();
    before.height = Edit2->text();
    before.threshold = Edit8->text();
    before.title = windowTitle();
    before.bar = ProgressBar1->value();
    before.speed = Label13->text();
    return before;
}

void TForm1::Restore(const Before& before)
{
    ImageControl* const views[] = {Image1, Image2, Image3, Image4};
    for (size_t i = 0; i < 4; ++i) {
        views[i]->setPicture(before.pictures[i]);
        views[i]->resize(before.sizes[i]);
        views[i]->update();
    }
    SetCaption(Label5, before.progress);
    SetCaption(Label10, before.drops);
    Edit1->setText(before.width);
    Edit2->setText(before.height);
    Edit8->setText(before.threshold);
    setWindowTitle(before.title);
    ProgressBar1->setValue(before.bar);
    SetCaption(Label13, before.speed);
}

void TForm1::BitBtn2Click()
{
    if (activeWorker_)
        activeWorker_->requestStop();
}

void TForm1::WorkerFinished()
{
    if (!activeWorker_)
        return;
    activeWorker_->join();
    presentTimer_.stop();
    preview_->Present();
    preview_->SetStopFlag(nullptr);
    lastOutcome_ = activeWorker_->outcome();
    if (results_.empty())
        results_.push_back({controls_->input(), *lastOutcome_, {}});
    // The values the run wrote into the fields reach them before the window
    // is put back as it was.
    controls_->DeliverPosted();
    // A Start that chose nothing, or was declined before anything was
    // written, leaves the window as it was before it.
    const RunOutcome& only = results_.front().outcome;
    const bool codecCancelled = only.writerFailure && only.writerFailure->step == WriterStep::Cancelled;
    if (results_.size() == 1 &&
        (only.result == RunResult::Cancelled || (codecCancelled && only.filesWritten.empty())))
        Restore(before_);
    // The report's crops are one run's: a Start of several inputs has none.
    if (results_.size() == 1)
        KeepReport(*lastOutcome_);
    else
        KeepReport(RunOutcome{});
    // The run counts as active until its result has been read: Start stays
    // ignored while the message is open.
    ShowResults(activeWorker_->stopFlag().load());
    activeWorker_.reset();
    CheckBox4->setEnabled(true);
    BitBtn1->setEnabled(true);
    emit runEnded();
    if (closePending_) {
        closePending_ = false;
        close();
    }
}

void TForm1::KeepReport(const RunOutcome& outcome)
{
    lastReport_.reset();
    const std::chrono::duration<double> runTime = std::chrono::steady_clock::now() - startedAt_;
    const bool readSomething = outcome.framesProcessed > 0 ||
                               (outcome.result != RunResult::Failed && outcome.result != RunResult::Cancelled);
    if (crops_ && readSomething) {
        std::string input = state_.settings.imageFolderInput
                                ? (state_.imageFolder ? state_.imageFolder->chosenFolder : std::string())
                                : state_.chosenVideoFile.value_or(std::string());
        lastReport_ = std::make_unique<report::ReportFacts>(
            report::FactsOfRun(outcome, state_.settings, *crops_,
                               {std::move(input), runTime.count(), changedAtStart_, ReportWordsOfWindow()}));
    }
    crops_.reset();
    ReportButton->setEnabled(lastReport_ != nullptr);
}

void TForm1::ReportButtonClick()
{
    if (!lastReport_)
        return;
    auto* dialog = new ReportDialog(*lastReport_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void TForm1::ShowResults(bool stopped)
{
    QString text;
    if (results_.size() == 1) {
        const InputResult& only = results_.front();
        if (only.outcome.result == RunResult::Cancelled)
            return;  // nothing was chosen: nothing to say
        text = ResultMessage(only.outcome, stopped, only.notes);
    } else {
        std::vector<std::pair<std::string, QString>> lines;
        for (const InputResult& result : results_)
            lines.emplace_back(result.input, ResultMessage(result.outcome, false, result.notes));
        text = BatchMessage(lines);
    }
    // Stop, or Cancel in the codec chooser, ends the inputs not yet begun.
    if (controls_->moreInputs())
        text += Words::tr("\n\nНе обработано входов: ") + QString::number(qulonglong(controls_->queuedCount()));
    ShowText(text);
}

void TForm1::BitBtn3Click()
{
    const QString chosen = QFileDialog::getSaveFileName(this, CaptionOf(Field::OutputStem), Edit4->text());
    if (chosen.isEmpty())
        return;
    // The field holds the stem: the writers add the extension (and r, g, b).
    QString stem = chosen;
    for (const QString& extension : {QStringLiteral(".avi"), QStringLiteral(".ser")})
        if (stem.endsWith(extension, Qt::CaseInsensitive))
            stem.chop(extension.size());
    Edit4->setText(QDir::toNativeSeparators(stem));
    Edit4->setCursorPosition(0);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TForm1::Relayout()
{
    if (places_.empty())
        return;
    const int dw = std::max(0, width() - kClientWidth);
    const int dh = std::max(0, height() - kClientHeight);
    // Two thirds of the extra width to the frame view, a third to the crop
    // views; their height split evenly among the three.
    const int frameGrows = dw - dw / 3;
    const int cropGrows = dw / 3;
    for (const auto& [control, place] : places_) {
        QPoint offset;
        if (control == Label14 || control == Label15 || control == Label16) {
            offset = QPoint(dw, place.y() >= 400 ? 2 * dh / 3 : place.y() >= 208 ? dh / 3 : 0);
        } else if (place.x() >= 672) {
            const int down = place.y() >= 504 ? dh : place.y() >= 400 ? 2 * dh / 3 : place.y() >= 208 ? dh / 3 : 0;
            offset = QPoint(frameGrows, down);
        } else if (place.y() >= 504) {
            offset = QPoint(0, dh);
        }
        control->move(place + offset);
    }
    Image1->setBox(QSize(640 + frameGrows, 480 + dh));
    Image2->setBox(QSize(240 + cropGrows, 184 + dh / 3));
    Image3->setBox(QSize(240 + cropGrows, 184 + dh / 3));
    Image4->setBox(QSize(240 + cropGrows, 112 + dh / 3));
    // A picture shown in a larger box than the view now has is fitted again;
    // a smaller one grows with the next picture the run shows.
    for (ImageControl* view : {Image1, Image2, Image3, Image4}) {
        const QSize box = view->box();
        if (!view->picture().isNull() && (view->width() > box.width() || view->height() > box.height()))
            view->setPicture(QImage(view->picture()));
    }
}

bool TForm1::Ask(const QString& question)
{
    if (hooks_.ask)
        return hooks_.ask(question.toStdString());
    QMessageBox box(QMessageBox::Question, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TForm1::ShowText(const QString& text)
{
    if (hooks_.showMessage) {
        hooks_.showMessage(text.toStdString());
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (activeWorker_) {
        closePending_ = true;
        activeWorker_->requestStop();
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace tessavo
