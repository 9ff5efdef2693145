#pragma once
// The main window's language: the installed languages ("Lang/<folder>/" of the program
// folder with a "name" file and a "lang.ini"), the language menu and the translation of
// the window from the chosen language file.
//
// A language is its whole folder name ("en-US" and "en-GB" are two languages); a stored
// two-character name still names the two-character folder it always named.
#include <QList>
#include <QString>

#include <functional>

class QMenu;
class QObject;

namespace vc {

struct TLanguageItem
{
    QString Caption; // first line of "name"
    QString Folder;  // folder name under "Lang/"
};

// The languages under ALangRoot ("<program folder>/Lang"): sub-folders whose name is longer
// than one character and that hold a "name" file with a non-empty first line, sorted by
// caption (ordinal comparison; equal captions keep the folder-name order).
QList<TLanguageItem> ListLanguages(const QString &ALangRoot);
// True when AFolder is the language ACurrent names (whole names, any letter case).
bool IsCurrentLanguage(const QString &AFolder, const QString &ACurrent);

// Fills AMenu with one checkable, exclusive item per language, the current one checked;
// choosing an item checks it and calls AChoose with its folder name. Items the menu held
// before are removed.
void BuildLanguageMenu(QMenu *AMenu, const QString &ALangRoot, const QString &ACurrent,
                       const std::function<void(const QString &)> &AChoose);

// Translates the window AForm (components found by object name) from the language file
// ALangFile: the interface strings and duration units, the window's sections, the twin
// captions, the shortcut suffixes, the tool-bar hints and the quick-jingle hint format.
// Components the window does not have are skipped; missing keys keep the built-in text.
void TranslateMainWindow(QObject *AForm, const QString &ALangFile);
// The hint format of the quick-jingle buttons ("%s" = the jingle), set by the translation.
QString QuickJingleHintFormat();

} // namespace vc
