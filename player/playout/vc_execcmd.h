#pragma once
// The player's text commands: "next 500", "set shuffle on", "streamarchive 3600 /rec/a.mp3",
// "generate Morning". ExecCmd carries out one command on the player behind AHost and
// answers what the caller reports; after every command the main window hears of it
// (ICommandHost::AfterExecCmd).
//
//   TScheduleCmdRes r = vc::ExecCmd(host, QStringLiteral("next 0"), -1);
//   if (!r.ErrMsg.isEmpty()) ...
//
// Main thread only. Exceptions of the services called reach the caller (the broadcast
// lock is released), except those of rendering, which are reported here.
#include "core/services.h" // TScheduleCmdRes
#include "player/playout/commandhost.h"

#include <QString>
#include <cstdint>

namespace vc {

// AIdx: the calling event's index in the scheduler's event list, or -1.
TScheduleCmdRes ExecCmd(ICommandHost &AHost, const QString &ACmd, int32_t AIdx);

// A service's refusal while a command runs on the main thread becomes that command's
// answer (its ErrMsg, the first one kept) instead of a log line of its own: true when it
// was taken so, false when no command runs here and the caller reports it itself.
bool AnswerCommandError(const QString &AText);

// Scheduler on, manual off; the scheduler-on timer stops.
void SwitchSchedulerOn(ICommandHost &AHost);
// The scheduler-on timer's handler: SwitchSchedulerOn, an exception reported, never raised
// into the event loop.
void OnSchedulerOnTimer(ICommandHost &AHost);

// A strict decimal whole number (optional sign, nothing else, 32 bits); ADefault otherwise.
int32_t StrToIntDefault(const QString &AText, int32_t ADefault);

} // namespace vc
