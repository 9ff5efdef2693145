#pragma once
// The interface texts that code shows (rather than a window's own translation section):
// "s0" to "s81", loaded from the language file over built-in defaults; the translation of
// windows and frames; gender names; the column layouts of list views kept in the settings
// collections; and the preparation of secondary windows from the profile.
#include "core/columnlayout.h"
#include "core/settingscollections.h"

#include <QString>
#include <QStringList>

class QObject;
class QTreeView;
class QWidget;

constexpr int InterfaceStringCount = 82;

// The string "s<AIndex>"; empty outside 0..81.
QString InterfaceString(int AIndex);
// Reads "s0" .. "s81" of section "Strings" from the language file ("lang.ini" of the
// language folder) over the current values; then every tab becomes a CR LF line break.
// Called at start-up and again when the language changes.
void LoadLanguageStrings();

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

// Applies the section of the language file to a form or frame.
void TranslateForm(QObject *AComponent, const QString &ASection, bool AIncludeFrames,
                   const QString &APropName = QStringLiteral("Caption"));
// The translation handed to the tag list: section "TagsList.Captions", property "Caption".
void TranslateTagsListWindow(QObject *AComponent);

// Codes 1 to 6: the English name, or the translated one (s18-s20, s23-s25); empty else.
QString GetGenderName(int ACode, bool AEnglish);

namespace vc {

// The built-in strings (index = number).
QStringList DefaultInterfaceStrings();
// Loads the strings from a given language file (a missing file keeps them).
void LoadLanguageStringsFrom(const QString &ALangFile);
// Back to the built-in strings.
void ResetInterfaceStrings();

} // namespace vc
