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

#include <initializer_list>
#include <span>

namespace vc {

struct HookSlot
{
    const char *Name; // as docs/architecture.md's hooks table writes it
    const char *Room; // who must set it
    // True once it is set: a non-empty function, a non-null service, a signal with a
    // listener. Asked on the main thread.
    bool (*IsSet)();
    // A group of hooks (a struct of functions, the tab types' frames) names each member
    // still unset; null for a single hook.
    QStringList (*UnsetMembers)() = nullptr;
};

// One member of a group and whether it is set.
struct HookMember
{
    const char *Name;
    bool Set;
};
// The names of the members not set, in the given order.
QStringList UnsetHookMembers(std::initializer_list<HookMember> AMembers);

// The names of the slots still unset, in the table's order; a group's unset members as
// "Group.Member" (a group counts as set only when all its members are).
QStringList UnsetHookNames(std::span<const HookSlot> ASlots);
// "Unset hooks: a, b" or "Unset hooks: none".
QString UnsetHooksLine(const QStringList &ANames);

} // namespace vc
