#pragma once
// The guard's ping to the player's window: the player answers with its alive flag (1 while
// it runs normally, 0 once it asked to be restarted); and the command line by which the
// player has a guard restart it. Both programs use these names.
#include "platform/winapi/ipc_window.h"

#include <QString>
#include <QStringList>

namespace vc {

constexpr UINT kWatchdogPing = WM_APP + 0x259;
constexpr LRESULT kWatchdogAlive = 1;

// "vellacast_guard --restart <pid> <executable>": the guard waits for (or ends) that player,
// then starts the executable.
inline const QString kGuardRestartMode = QStringLiteral("--restart");
inline QStringList GuardRestartArguments(qint64 APlayerPid, const QString &AExecutable)
{
    return {kGuardRestartMode, QString::number(APlayerPid), AExecutable};
}

} // namespace vc
