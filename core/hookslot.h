#pragma once
// The hooks a higher layer must set, each named once with the room that fills it, so a
// program can say at start-up which of them nothing has set yet.
//
//   const vc::HookSlot GHooks[] = {
//       {"vc::SetMainLogService", "player/reports", [] { return vc::MainLogService() != nullptr; }},
//   };
//   WriteStartupLog(vc::UnsetHooksLine(vc::UnsetHookNames(GHooks)));
//
// A program keeps its slots in one table that its start-up reads, so every slot is linked
// in with the code that reports it (a slot registering itself from a library's namespace
// scope would be dropped when nothing else of its object file is used).
#include <QString>
#include <QStringList>

#include <span>

namespace vc {

struct HookSlot
{
    const char *Name; // as docs/architecture.md's hooks table writes it
    const char *Room; // who must set it
    // True once it is set: a non-empty function, a non-null service, a signal with a
    // listener. Asked on the main thread.
    bool (*IsSet)();
};

// The names of the slots still unset, in the table's order.
QStringList UnsetHookNames(std::span<const HookSlot> ASlots);
// "Unset hooks: a, b" or "Unset hooks: none".
QString UnsetHooksLine(const QStringList &ANames);

} // namespace vc
