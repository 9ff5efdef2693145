#pragma once
// Every hook the player's composition must set, in one table: its name as the hooks table
// of docs/architecture.md writes it, who sets it, and how to tell that it is set.
// TForm1::FinishInit logs the unset ones ("Unset hooks: …"), so the table is linked into the
// player with the main window.
#include "core/hookslot.h"

#include <span>

namespace vc {

std::span<const HookSlot> PlayerHooks();

} // namespace vc
