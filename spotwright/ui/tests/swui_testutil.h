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

// Runs AAction on the first visible T that appears (polled on the event loop, for 60 s at
// most); *ADone tells whether it ran.
template <class T> std::shared_ptr<bool> WhenShown(std::function<void(T *)> AAction)
{
    auto done = std::make_shared<bool>(false);
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, done, AAction] {
        if (T *w = VisibleWindow<T>()) {
            timer->stop();
            timer->deleteLater();
            *done = true;
            AAction(w);
        } else if (++*tries > 6000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return done;
}

} // namespace swuitest
