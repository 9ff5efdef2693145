/*
 * Wraps a report or progress handler in a lambda that holds a guarded pointer to the receiver, and
 * runs the handler on the thread that receiver lives in.
 */
#include "generator/gen_channel.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace {
template <typename F> void RunOnThreadOf(const QPointer<QObject> &AReceiver, F AFunc)
{
    QObject *r = AReceiver.data();
    if (!r)
        return;
    // A blocking queued call to the current thread would deadlock, so here the handler is called
    // directly.
    if (QThread::currentThread() == r->thread())
        AFunc();
    else
        QMetaObject::invokeMethod(r, std::move(AFunc), Qt::BlockingQueuedConnection);
}
} // namespace

TGenerateReportEvent ReportOnThreadOf(QObject *AReceiver, TGenerateReportEvent AHandler)
{
    QPointer<QObject> r(AReceiver);
    return [r, AHandler](const QString &S) { RunOnThreadOf(r, [&] { AHandler(S); }); };
}

TGenProgressEvent ProgressOnThreadOf(QObject *AReceiver, TGenProgressEvent AHandler)
{
    QPointer<QObject> r(AReceiver);
    return [r, AHandler](int W, int L) { RunOnThreadOf(r, [&] { AHandler(W, L); }); };
}
