#include "app/TForm1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "app/MyComputeThread.h"
#include "app/Placeholders.h"
#include "app/WindowReport.h"
#include "app/WindowControls.h"
#include "app/WindowPreview.h"

namespace tessavo {

TForm1::TForm1(std::unique_ptr<MediaBackend> media, QWidget* parent)
    : QWidget(parent), media_(std::move(media))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tessavo ver." TESSAVO_VERSION));
    setWindowIcon(ProgramIcon());
    resize(kClientWidth, kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        move(desktop.x() + (desktop.width() - kOuterWidth) / 2, desktop.y() + (desktop.height() - kOuterHeight) / 2);
    }
    CreateComponents();
    controls_ = std::make_unique<WindowControls>(*this);
    preview_ = std::make_unique<WindowPreview>(*this);
}

TForm1::~TForm1()
{
    if (activeWorker_) {
        // The worker may be waiting for a step on this thread: keep serving
        // them until it has completed its files.
        activeWorker_->requestStop();
        while (!activeWorker_->wait(QDeadlineTimer(10)))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        activeWorker_.reset();
    }
    delete OpenDialog1;
}

void TForm1::setDialogHooks(DialogHooks hooks)
{
    hooks_ = std::move(hooks);
}

void TForm1::SetCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    const int width = QFontMetrics(label->font()).horizontalAdvance(text);
    label->resize(width, label->height());
}

void TForm1::BitBtn1Click()
{
    if (activeWorker_ || !media_)
        return;
    activeWorker_ = std::make_unique<MyComputeThread>(state_, *controls_, *preview_, *media_, this);
    connect(activeWorker_.get(), &QThread::finished, this, &TForm1::WorkerFinished, Qt::QueuedConnection);
    // The mode is read at Start: the crop size and the tracker are set up for
    // it, so it cannot change until the run has ended.
    CheckBox4->setEnabled(false);
    activeWorker_->start();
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
    activeWorker_->wait();
    lastOutcome_ = activeWorker_->outcome();
    // The run counts as active until its result has been read: Start stays
    // ignored while the message is open.
    ShowResult(*lastOutcome_);
    activeWorker_.reset();
    CheckBox4->setEnabled(true);
    emit runEnded();
    if (closePending_) {
        closePending_ = false;
        close();
    }
}

void TForm1::ShowResult(const RunOutcome& outcome)
{
    if (outcome.result == RunResult::Cancelled)
        return;  // nothing was chosen: nothing to say
    const QString text = ResultMessage(outcome);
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
