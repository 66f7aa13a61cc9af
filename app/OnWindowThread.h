#pragma once
/// @file How the run's thread has work done on the window's thread: the
/// window's dialogs shown, its questions asked, its fields updated.

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tessavo {

/// Calls handed from the run's thread to the thread the mailbox was made on.
/// The calls wait in a queue of its own, under a std::mutex, and Qt is only
/// asked to wake the window's thread (a queued call of Drain with no data):
/// every byte that crosses threads is ordered by a lock of ours, which tools
/// that check threads can see, rather than by Qt's event queue, which they
/// cannot.
class WindowMailbox : public QObject {
    Q_OBJECT
public:
    /// Made on the window's thread, which then runs the calls.
    explicit WindowMailbox(QObject* parent = nullptr) : QObject(parent) {}

    /// Runs `call` on the window's thread and returns once it has run; a
    /// failure it throws there is thrown again here. On the window's thread
    /// itself it runs at once. The window's thread must keep serving events
    /// until the call has run (the window does so until its run has ended).
    void Call(const std::function<void()>& call);

    /// Queues `call` for the window's thread without waiting; calls posted
    /// from one thread run in the order they were posted.
    void Post(std::function<void()> call);

private slots:
    /// On the window's thread: runs every queued call.
    void Drain();

private:
    std::mutex mutex_;
    std::condition_variable ran_;
    std::deque<std::function<void()>> calls_;
};

}  // namespace tessavo
