#include "ui/stopsignals_widgets.h"

#include "core/stopsignals.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

namespace {

// The close runs from the main event loop only: a signal that comes while a box's own loop
// runs, or before the main loop started (a start-up box), closes the box first (the stop
// signals do) and the window once the program is back in its main loop.
bool GInMainLoop = false;

void CloseFromTheMainLoop(const std::function<QWidget *()> &AWindow)
{
    if (!GInMainLoop || QThread::currentThread()->loopLevel() != 1) {
        QTimer::singleShot(50, QCoreApplication::instance(), [AWindow] { CloseFromTheMainLoop(AWindow); });
        return;
    }
    // Once the window has closed the program ends, also while a window of its own (a
    // pre-listen, a report) is still shown; one that refuses (a job that ends first) closes
    // itself later.
    QWidget *w = AWindow ? AWindow() : nullptr;
    if (!w || !w->isVisible() || w->close())
        QCoreApplication::quit();
}

} // namespace

namespace vc {

int ExecMainLoop()
{
    GInMainLoop = true;
    const int rc = QApplication::exec();
    GInMainLoop = false;
    return rc;
}

void InstallWindowStopSignals(QObject *AOwner, std::function<QWidget *()> AWindow)
{
    InstallStopSignals(AOwner, [AWindow = std::move(AWindow)] {
        // A box up at the time goes first, so the window's close is not held by it.
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        CloseFromTheMainLoop(AWindow);
    });
}

} // namespace vc
