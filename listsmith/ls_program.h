#pragma once
// The generator's window as a program: the common data module, the stop signals and the
// message loop around TListsmithFrm. The settings, tag library and audio are set up by the
// program entry before.
#include <QStringList>

namespace vc::ls {

// Runs the window until it closes; the program's exit code.
int RunListsmithWindow(const QStringList &AArguments);

} // namespace vc::ls
