#include "app/TForm1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "app/MyComputeThread.h"
#include "app/ReportDialog.h"
#include "app/WindowReportWords.h"
#include "report/CropCollector.h"
#include "report/RunFacts.h"
#include "app/Placeholders.h"
#include "app/WindowControls.h"
#include "app/WindowFields.h"
#include "app/WindowPreview.h"
#include "app/WindowReport.h"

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
    setWindowTitle(QStringLiteral("Tessavo ver." TESSAVO_VERSION " — ") + input.fileName());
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
    const QString refusal = RefusalAtStart(texts);
    if (!refusal.isEmpty()) {
        ShowText(NotStartedMessage(refusal));
        return;
    }
    // What an earlier run left in the plane views and the summary is not
    // this run's.
    Image3->setPicture(QImage());
    Image4->setPicture(QImage());
    Image3->update();
    Image4->update();
    SetCaption(Label10, QStringLiteral("Дроп:"));
    ReportButton->setEnabled(false);

    controls_->TakeSettings();
    changedAtStart_ = ChangedSettingsOf(*this);
    crops_ = std::make_unique<report::CropCollector>();
    startedAt_ = std::chrono::steady_clock::now();
    activeWorker_ = std::make_unique<MyComputeThread>(state_, *controls_, *preview_, *media_);
    activeWorker_->setCropKeeper(crops_.get());
    preview_->SetStopFlag(&activeWorker_->stopFlag());
    // The mode is read at Start: the crop size and the tracker are set up for
    // it, so it cannot change until the run has ended.
    CheckBox4->setEnabled(false);
    presentTimer_.start();
    // Through a mailbox of ours, so that the worker's last writes are seen
    // to come before the window reads its outcome. The destructor joins a
    // worker whose news was never read.
    activeWorker_->start([this] { workerNews_.Post([this] { WorkerFinished(); }); });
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
    KeepReport(*lastOutcome_);
    // The run counts as active until its result has been read: Start stays
    // ignored while the message is open.
    ShowResult(*lastOutcome_, activeWorker_->stopFlag().load());
    activeWorker_.reset();
    CheckBox4->setEnabled(true);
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
                               {std::move(input), runTime.count(), changedAtStart_, ReportWordsInRussian()}));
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

void TForm1::ShowResult(const RunOutcome& outcome, bool stopped)
{
    if (outcome.result == RunResult::Cancelled)
        return;  // nothing was chosen: nothing to say
    ShowText(ResultMessage(outcome, stopped));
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
