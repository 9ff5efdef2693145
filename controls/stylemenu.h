#pragma once
// The "Style" menu of the companion programs: one checkable entry per style name.
#include <QString>

class QMenu;

// Checks the entry whose caption (without "&") equals AName without regard to case and
// unchecks the others; the first entry for "Windows" or an empty name.
void CheckStyleMenu(QMenu *AMenu, const QString &AName);
