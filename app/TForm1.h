#pragma once
/// @file The main window: every parameter of a run, Start and Stop, the frame
/// and crop views, the progress counter, the threshold and the drop summary.
/// At the design's size every control sits at its own client position; a
/// larger window gives the views more room (the frame view most), moving the
/// controls beside and below them along. The window is never smaller than
/// its client area, so that every control stays within reach.

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <array>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/DialogHooks.h"
#include "app/ImageControl.h"
#include "app/OnWindowThread.h"
#include "app/WindowReport.h"
#include "run/MediaBackend.h"
#include "run/ProcessState.h"
#include "run/RunLoop.h"

namespace tessavo {

namespace report {
class CropCollector;
struct ReportFacts;
}  // namespace report

class MyComputeThread;
class WindowControls;
class WindowPreview;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    /// The client area. With the classic 96-dpi Windows frame (4-pixel
    /// borders, 19-pixel caption) it makes an outer window of 939 × 654.
    static constexpr int kClientWidth = 931;
    static constexpr int kClientHeight = 627;
    /// The outer size the window is centred by.
    static constexpr int kOuterWidth = 939;
    static constexpr int kOuterHeight = 654;

    /// Builds the window and its components, centred on the primary screen.
    /// `media` opens sources and writers for the runs; without one Start does
    /// nothing.
    explicit TForm1(std::unique_ptr<MediaBackend> media, QWidget* parent = nullptr);
    /// Stops a run still going, lets it complete its files, then goes.
    ~TForm1() override;

    // The components, named as in the window's design, in creation order.
    ImageControl* Image1 = nullptr;
    ImageControl* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    ImageControl* Image3 = nullptr;
    ImageControl* Image4 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QLineEdit* Edit10 = nullptr;  ///< the best frames to keep, per cent
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox6 = nullptr;  ///< a mosaic capture into an AVI as colour
    QPushButton* BitBtn3 = nullptr;  ///< "…": chooses the output's folder and name
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label13 = nullptr;  ///< frames a second and the time left
    QLabel* Label14 = nullptr;  ///< "R" beside Image2 in per-channel mode
    QLabel* Label15 = nullptr;  ///< "G" beside Image3
    QLabel* Label16 = nullptr;  ///< "B" beside Image4
    QFileDialog* OpenDialog1 = nullptr;
    /// "Отчёт", beside the drop summary: the last run's report; enabled once
    /// a run that read its input has ended, finished or stopped.
    QPushButton* ReportButton = nullptr;

    /// Replaces the dialogs that have an answer in `hooks`.
    void setDialogHooks(DialogHooks hooks);
    const DialogHooks& dialogHooks() const { return hooks_; }

    /// The input the program was started with (a file manager's "Open
    /// with"): a folder ticks the image-folder box; the next Start takes it
    /// without asking, later ones ask as usual.
    void setStartInput(const QString& path);
    /// The start input, once; nullopt after that or when there was none.
    std::optional<QString> takeStartInput() { return std::exchange(startInput_, std::nullopt); }

    /// A yes-or-no question in a message box (or the dialog hook), modal;
    /// true for yes.
    bool Ask(const QString& question);

    /// True from Start until the run's worker has finished its clean-up.
    bool runActive() const { return activeWorker_ != nullptr; }
    /// What the last finished run reported; nullopt before the first one ends.
    const std::optional<RunOutcome>& lastOutcome() const { return lastOutcome_; }
    /// The facts of the last run's report; null before a run has ended or
    /// when the last one read nothing.
    const report::ReportFacts* lastReport() const { return lastReport_.get(); }
    /// Each input of the last Start, with what its run reported, in order.
    struct InputResult {
        std::string input;
        RunOutcome outcome;
        ResultNotes notes;
    };
    const std::vector<InputResult>& lastResults() const { return results_; }

    /// Names the input being processed in the title.
    void ShowInputInTitle(const QString& path);
    /// The progress bar and the speed line: frame `shown` of `count` is done.
    void ShowRunProgress(uint64_t shown, uint32_t count);

    MediaBackend* media() const { return media_.get(); }
    ProcessState& processState() { return state_; }

    /// Sets a label's caption and fits its width to the text, keeping its
    /// top-left corner and height. Does not repaint at once.
    static void SetCaption(QLabel* label, const QString& text);

public slots:
    /// Start: begins a run on a new worker. Ignored while a run is active.
    void BitBtn1Click();
    /// Stop: the running worker ends after the frame in progress. Nothing
    /// happens when no run is active.
    void BitBtn2Click();
    /// Opens the last run's report in a dialog of its own (not modal).
    void ReportButtonClick();
    /// "…": a save dialog for the output's folder and name, into Edit4.
    void BitBtn3Click();

signals:
    /// A run's worker has finished, its files are complete.
    void runEnded();

protected:
    /// During a run the window stays open until the run has stopped after the
    /// frame in progress and completed its files; then it closes.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// What a Start changes in the window before its run shows anything.
    struct Before {
        std::array<QImage, 4> pictures;
        std::array<QSize, 4> sizes;
        QString progress, drops, width, height, threshold, title;
        int bar = 0;
        QString speed;
    };

    void CreateComponents();
    /// Places the controls for the window's size (see the class comment).
    void Relayout();
    void WorkerFinished();
    /// On the worker's thread after each input's run: keeps its result;
    /// true when another input waits.
    bool AfterRun(const RunOutcome& outcome);
    Before Snapshot();
    void Restore(const Before& before);
    /// The result of the Start in a message box (or the dialog hook), modal:
    /// one input's, or each input's.
    void ShowResults(bool stopped);
    /// A message box (or the dialog hook), modal.
    void ShowText(const QString& text);
    /// Keeps what the run's report needs, from the finished worker's outcome.
    void KeepReport(const RunOutcome& outcome);

    ProcessState state_;
    std::unique_ptr<MediaBackend> media_;
    DialogHooks hooks_;
    std::unique_ptr<WindowControls> controls_;
    std::unique_ptr<WindowPreview> preview_;
    /// Carries the news that the worker has ended to this thread. Declared
    /// before the worker, so that it outlives it.
    WindowMailbox workerNews_;
    std::unique_ptr<MyComputeThread> activeWorker_;
    std::optional<RunOutcome> lastOutcome_;
    std::optional<QString> startInput_;
    /// The report's side of the run: the crops it keeps, the settings as
    /// they stood at Start, when it started; and the last run's facts.
    std::unique_ptr<report::CropCollector> crops_;
    std::vector<std::pair<std::string, std::string>> changedAtStart_;
    std::chrono::steady_clock::time_point startedAt_;
    std::unique_ptr<report::ReportFacts> lastReport_;
    std::vector<InputResult> results_;  ///< the worker's during a run, the window's after
    Before before_;
    std::vector<std::pair<QWidget*, QPoint>> places_;  ///< each control's place at the design's size
    QElapsedTimer runClock_;                           ///< since the first frame of the input in progress
    uint64_t lastShown_ = 0;
    /// Puts the run's latest pictures on the views at the display's pace.
    QTimer presentTimer_;
    bool closePending_ = false;
};

}  // namespace tessavo
