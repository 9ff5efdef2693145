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
#include "playback/commands.h"
#include "player/playout/commandhost.h"

#include <QString>
#include <cstdint>
#include <span>

namespace vc {

// AIdx: the calling event's index in the scheduler's event list, or -1.
TScheduleCmdRes ExecCmd(ICommandHost &AHost, const QString &ACmd, int32_t AIdx);

// One command as the executor runs it: its kind, the word the text begins with, and its
// handler, which takes the argument after that word. A null handler leaves the command
// to the main window (ICommandHost::AfterExecCmd).
struct TCommandCall;
struct TExecCommand
{
    TCommandKind Code;
    QStringView Name;
    void (*Run)(TCommandCall &);
};
// Every command the executor knows, one row a word ("set" and "clr" share a kind).
std::span<const TExecCommand> ExecCommands();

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
