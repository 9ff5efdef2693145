#include "core/mainthread.h"

#include "core/exception.h"
#include "core/uihelpers.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QCursor>
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QScrollBar>
#include <QThread>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

QString DescribeException(const std::exception_ptr &E)
{
    try {
        std::rethrow_exception(E);
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

QCoreApplication *RequireApplication()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        throw Exception(QStringLiteral("There is no main thread to hand the work to: the application object does not exist."));
    return app;
}

} // namespace

bool IsMainThread()
{
    if (const QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return gettid() == getpid();
}

void RunInMainThread(const std::function<void()> &AProc)
{
    if (IsMainThread()) {
        AProc();
        return;
    }
    QCoreApplication *app = RequireApplication();
    std::exception_ptr error;
    const bool ok = QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                AProc();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (!ok)
        throw Exception(QStringLiteral("The main thread could not take the work."));
    if (error)
        std::rethrow_exception(error);
}

bool RunInMainThreadUnless(const std::function<void()> &AProc, const std::function<bool()> &AStop)
{
    if (IsMainThread()) {
        AProc();
        return true;
    }
    QCoreApplication *app = RequireApplication();
    // Shared with the queued call, which may run after this function has given up.
    struct TCall {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false;
        bool Abandoned = false;
        std::exception_ptr Error;
        const std::function<void()> *Proc = nullptr;
    };
    auto call = std::make_shared<TCall>();
    call->Proc = &AProc;
    const bool ok = QMetaObject::invokeMethod(
        app,
        [call] {
            // Held while the work runs, so the caller cannot give up half-way through it.
            std::lock_guard lock(call->Lock);
            if (call->Abandoned)
                return;
            try {
                (*call->Proc)();
            } catch (...) {
                call->Error = std::current_exception();
            }
            call->Finished = true;
            call->Done.notify_all();
        },
        Qt::QueuedConnection);
    if (!ok)
        throw Exception(QStringLiteral("The main thread could not take the work."));
    std::unique_lock lock(call->Lock);
    while (!call->Finished) {
        if (AStop()) {
            call->Abandoned = true;
            return false;
        }
        call->Done.wait_for(lock, std::chrono::milliseconds(5));
    }
    if (call->Error)
        std::rethrow_exception(call->Error);
    return true;
}

void QueueInMainThread(std::function<void()> AProc)
{
    if (IsMainThread()) {
        AProc();
        return;
    }
    QCoreApplication *app = RequireApplication();
    const bool ok = QMetaObject::invokeMethod(
        app,
        [proc = std::move(AProc)] {
            try {
                proc();
            } catch (...) {
                qCritical("Unhandled exception in work queued for the main thread: %s",
                          qUtf8Printable(DescribeException(std::current_exception())));
            }
        },
        Qt::QueuedConnection);
    if (!ok)
        throw Exception(QStringLiteral("The main thread could not take the work."));
}

// ---------------------------------------------------------------- auto-scroll

TAutoScrollTimer::TAutoScrollTimer(QWidget *AControl) : QTimer(AControl), FControl(AControl)
{
    AControl->installEventFilter(this);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(AControl))
        area->viewport()->installEventFilter(this);
    connect(this, &QTimer::timeout, this, &TAutoScrollTimer::Tick);
    setInterval(150);
    start();
}

bool TAutoScrollTimer::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        FDragOver = true;
        break;
    case QEvent::DragLeave:
    case QEvent::Drop:
        FDragOver = false;
        break;
    default:
        break;
    }
    return QTimer::eventFilter(AWatched, AEvent);
}

bool TAutoScrollTimer::DragInProgress() const
{
    // Over the control the drag events tell; a drag of our own that has left it still
    // holds the mouse button.
    return FDragOver || (QGuiApplication::mouseButtons() & Qt::LeftButton);
}

void TAutoScrollTimer::Tick()
{
    if (!FControl || !DragInProgress()) {
        stop();
        deleteLater();
        return;
    }
    const int height = FControl->height();
    const int margin = ScaleByDPI(height < 204 ? height / 4 : 50);
    const QPoint p = FControl->mapFromGlobal(QCursor::pos());
    if (p.x() < 0 || p.x() >= FControl->width())
        return;
    auto *area = qobject_cast<QAbstractScrollArea *>(FControl.data());
    if (!area)
        return;
    if (p.y() < margin)
        area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (p.y() > height - margin)
        area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

TAutoScrollTimer *CreateAutoScrollTimer(QWidget *AControl)
{
    return AControl ? new TAutoScrollTimer(AControl) : nullptr;
}
