#pragma once
// The interface texts that code shows (rather than a window's own translation section):
// "s0" to "s81", loaded from the language file over built-in defaults; the translation of
// windows and frames; gender names. (The column layouts of list views kept in the settings
// collections and the preparation of secondary windows are in ui/interfacestrings_widgets.h.)
#include "core/columnlayout.h"
#include "core/settingscollections.h"

#include <QString>
#include <QStringList>

class QObject;

constexpr int InterfaceStringCount = 82;

// The string "s<AIndex>"; empty outside 0..81.
QString InterfaceString(int AIndex);
// Reads "s0" .. "s81" of section "Strings" from the language file ("lang.ini" of the
// language folder) over the current values; then every tab becomes a CR LF line break.
// Called at start-up and again when the language changes.
void LoadLanguageStrings();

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
