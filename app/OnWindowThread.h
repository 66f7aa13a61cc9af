#pragma once
/// @file Runs a call on the thread of a window object and waits for it: how
/// the run's thread has the window's dialogs shown and its questions asked.

#include <QMetaObject>
#include <QObject>
#include <QThread>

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
    QMetaObject::invokeMethod(
        context,
        [&call, &failure] {
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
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
