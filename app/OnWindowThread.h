#pragma once
/// @file Runs a call on the thread of a window object and waits for it: how
/// the run's thread has the window's dialogs shown and its questions asked.

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <exception>

namespace tessavo {

/// Calls `call` on the thread of `context` and returns once it has run; a
/// failure it throws there is thrown again here. Called on that thread
/// itself, it runs at once. When `context` is gone, nothing runs.
template <class Call>
void OnThreadOf(QObject* context, const Call& call)
{
    if (QThread::currentThread() == context->thread()) {
        call();  // waiting for our own thread would never end
        return;
    }
    std::exception_ptr failure;
    // Qt's blocking call already orders the two threads, but inside Qt, where
    // tools that check threads cannot see it: the release and acquire of
    // `handed` say the same in our code, both ways (what this thread wrote
    // before the call is seen there; what the call wrote is seen here after).
    std::atomic<bool> handed{false};
    handed.store(true, std::memory_order_release);
    QMetaObject::invokeMethod(
        context,
        [&call, &failure, &handed] {
            static_cast<void>(handed.load(std::memory_order_acquire));
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
            handed.store(false, std::memory_order_release);
        },
        Qt::BlockingQueuedConnection);
    static_cast<void>(handed.load(std::memory_order_acquire));
    if (failure)
        std::rethrow_exception(failure);
}

/// Posts `call` to the thread of `context` without waiting; calls posted
/// from one thread run in the order they were posted.
template <class Call>
void PostToThreadOf(QObject* context, Call call)
{
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

}  // namespace tessavo
