#pragma once
// The advertisement scheduler's own looks, registered under the names its Style menu
// stores.
#include <QStringList>

namespace vc::sw {

// Registers the nine looks once; later calls do nothing.
void RegisterSpotwrightStyles();
// The names, in the menu's order after "Windows".
QStringList SpotwrightStyleNames();

} // namespace vc::sw
