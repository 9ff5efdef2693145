#pragma once
// Driving modal dialogs from a test (the action runs inside the dialog's own loop once a
// visible window of the wanted class exists), and audio files made at test time.
#include "spotwright/tests/sw_testutil.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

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

// A sine tone of ASeconds made by sox in AFolder; its path.
inline QString Tone(const QString &AFolder, const QString &AName, double ASeconds)
{
    const QString path = QDir(AFolder).filePath(AName);
    const int rc = vctest::runProgram(QStringLiteral("sox"),
                                      {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                       QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                       QStringLiteral("16"), path, QStringLiteral("synth"),
                                       QString::number(ASeconds), QStringLiteral("sine"), QStringLiteral("440")});
    EXPECT_EQ(rc, 0) << "sox failed for " << path.toStdString();
    return path;
}

} // namespace swuitest
