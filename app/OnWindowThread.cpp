/*
 * Passes calls from other threads to the mailbox's thread through a deque guarded by mutex_. Post
 * appends a call and queues one Drain; Drain runs the waiting calls in order. Call posts a wrapper
 * and blocks on ran_ until the wrapper reports that it has run.
 */
#include "app/OnWindowThread.h"

#include <QThread>

#include <exception>

namespace tessavo {

void WindowMailbox::Call(const std::function<void()>& call)
{
    if (QThread::currentThread() == thread()) {
        call();  // waiting for our own thread would never end
        return;
    }
    bool done = false;
    std::exception_ptr failure;
    // Everything is captured by reference; the references stay valid because Call does not return
    // before the wrapper has run.
    Post([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        // done is set under the mutex, so the waiter cannot check it and then miss the
        // notification.
        std::lock_guard lock(mutex_);
        done = true;
        ran_.notify_all();
    });
    std::unique_lock lock(mutex_);
    ran_.wait(lock, [&] { return done; });
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
}

void WindowMailbox::Post(std::function<void()> call)
{
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    // One Drain is queued for each Post; a Drain that empties the queue leaves the later ones
    // nothing to do.
    QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

void WindowMailbox::Drain()
{
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(mutex_);
            if (calls_.empty())
                return;
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        // The call runs with the mutex released, because Call's wrapper locks mutex_ itself and a
        // call may Post again.
        call();
    }
}

}  // namespace tessavo
