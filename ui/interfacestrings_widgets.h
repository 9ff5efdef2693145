#pragma once
// The widget side of core/interfacestrings.h: fonts and sizes of forms from the profile,
// and the column layouts of trees kept in the settings collections.
#include "core/settingscollections.h"

class QTreeView;
class QWidget;

// A form gets the default interface font ("Segoe UI", 12 pixels scaled to the screen).
void ApplyDefaultFormFont(QWidget *AForm);
// A secondary window: nothing until the profile exists; then the profile's AuxFont, and
// above 100 % its SecondaryFormScalePercent scales the window's size.
void ApplyFormSettings(QWidget *AForm);

// Column layouts: the collection gets one item per column (width, display position,
// visibility) in column order.
void SaveTreeColumns(const QTreeView *ATree, TMyColumns *AColumns);
// Applies a stored layout (see vc::RestoreColumnLayout); false when nothing was applied.
bool RestoreTreeColumns(QTreeView *ATree, const TMyColumns *AColumns);

