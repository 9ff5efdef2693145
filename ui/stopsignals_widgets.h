#pragma once
// The stop signals of a program with one main window: SIGTERM, SIGINT and SIGHUP close a
// box that is up, then, from the main event loop, the window as its close box does, and the
// application quits once it has closed (at once without a shown window). Call before the window is made (before any box of
// the start can show); AWindow answers it (or null) when a signal comes.
#include <QObject>
#include <QWidget>

#include <functional>

namespace vc {

void InstallWindowStopSignals(QObject *AOwner, std::function<QWidget *()> AWindow);
// QApplication::exec for such a program: a signal that came before it (a box of the start
// runs a loop of its own at the same depth) closes the window once it runs.
int ExecMainLoop();

} // namespace vc
