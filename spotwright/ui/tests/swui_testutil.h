#pragma once
// Driving modal dialogs from a test: the action runs inside the dialog's own loop once a
// visible window of the wanted class exists.
#include "spotwright/tests/sw_testutil.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace swuitest {

template <class T> T *VisibleWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// A watch for a window to appear; it stops when dropped, so it never acts on a window of
// a later test. True once its action ran.
struct TWatch
{
    bool Done = false;
    std::unique_ptr<QTimer> Timer;
    operator bool() const { return Done; }
};

// Runs AAction on the first visible T that appears (polled on the event loop, for 60 s at
// most).
template <class T> std::shared_ptr<TWatch> WhenShown(std::function<void(T *)> AAction)
{
    auto watch = std::make_shared<TWatch>();
    watch->Timer = std::make_unique<QTimer>();
    TWatch *w = watch.get();
    auto tries = std::make_shared<int>(0);
    w->Timer->setInterval(10);
    QObject::connect(w->Timer.get(), &QTimer::timeout, [w, tries, AAction] {
        if (T *win = VisibleWindow<T>()) {
            w->Timer->stop();
            w->Done = true;
            AAction(win);
        } else if (++*tries > 6000) {
            w->Timer->stop();
        }
    });
    w->Timer->start();
    return watch;
}

} // namespace swuitest
