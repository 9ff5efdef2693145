#pragma once
// The generator's window as a program: the window with the common data module, closed by
// the desktop's log-out as "Exit" does. The settings, tag library and audio are set up by
// the program entry before; its start (ui/companionstart.h) shows it and runs the loop.
#include <QStringList>

class QWidget;

namespace vc::ls {

QWidget *MakeListsmithWindow(const QStringList &AArguments);
// False when the window refused the start (the user's rights): the program ends without
// its loop.
bool ListsmithStarted(QWidget *AWindow);

} // namespace vc::ls
