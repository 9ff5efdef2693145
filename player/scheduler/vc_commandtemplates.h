#pragma once
// The command words offered as templates where a user picks or types a command (the
// insert-command dialog and the event editor's action box): one list for both.
#include <QStringList>

namespace vc {

// In the order they are offered; a word that takes an argument ends with one blank so the
// argument is typed right behind it.
const QStringList &CommandTemplates();

} // namespace vc
