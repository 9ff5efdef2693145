#pragma once
// Run-time translation of windows from a language file (an INI file per language):
//  - a window's section has one key per component name (its objectName), the value being
//    the component's text; the key "@" is the window's own title;
//  - the section "TranslationStrings" maps an untranslated text to its translation and is
//    applied to every widget and action that shows that text (texts several windows share).
// Values may be written in single quotes so that leading and trailing blanks survive.
//
// A "frame" here is a reusable panel with its own components: a widget marked with the
// dynamic property "TranslationFrame" set to true. Components inside a frame belong to the
// frame, not to the window; TranslateComponent reaches them when asked to include frames.
//
// Property names are those of the language files: "Caption" is a button's, label's or
// action's text and a group box's or menu's title; "Hint" is the tool tip. A Qt property
// of exactly the given name is used first.
#include "core/inifile.h"

#include <QHash>
#include <QList>
#include <QString>

class QObject;

// The untranslated text -> translation pairs of "TranslationStrings"; texts are found
// without regard to case, and the first of two equal texts wins.
class TTranslationStrings
{
public:
    void Add(const QString &AName, const QString &AValue);
    // The translation; empty when there is none.
    QString Value(const QString &AName) const;
    int Count() const { return int(FValues.size()); }

private:
    QHash<QString, QString> FValues;
};

// A language file read whole, with its quoting rule.
class TSuMemIniFile : public vc::TIniFile
{
public:
    TSuMemIniFile() = default;
    // A missing file gives an empty file (nothing is translated).
    explicit TSuMemIniFile(const QString &AFileName) : vc::TIniFile(AFileName, TQuotes::Raw) {}

    // The stored value; when it starts with a single quote that quote is removed, and
    // then, only in that case, a single quote at its end too.
    QString ReadString(const QString &ASection, const QString &AIdent, const QString &ADefault) const;
    // One entry per key of "TranslationStrings", read with ReadString.
    void LoadTranslationStrings(TTranslationStrings &AList) const;
};

// A process-wide file the "TranslationStrings" section is taken from instead of the
// language file (a program that keeps its translation strings apart); empty by default.
void SetTranslationStringsFileName(const QString &AFileName);
QString TranslationStringsFileName();

// For every widget and action owned by AOwner that has the text property APropName:
// when AStrings has a non-empty translation of its current text, sets it.
void TranslateProperties(QObject *AOwner, const QString &APropName, const TTranslationStrings &AStrings);

// Translates AComponent (and, with AIncludeFrames, the frames it owns) from the section
// ASection of the language file ALangFile. Keys that name no component, components without
// the property and non-text properties are skipped.
void TranslateComponent(QObject *AComponent, const QString &ALangFile, const QString &ASection,
                        const QString &APropName, bool AIncludeFrames);

namespace vc {

bool IsTranslationFrame(const QObject *AObject);
// The components AOwner owns: its descendants, not entering frames (a frame itself is
// owned, its contents are the frame's).
QList<QObject *> OwnedComponents(QObject *AOwner);
// The text property APropName of the object (see above); false when it has none.
bool ReadTextProperty(const QObject *AObject, const QString &APropName, QString &AValue);
bool WriteTextProperty(QObject *AObject, const QString &APropName, const QString &AValue);
// A section value as TranslateComponent applies it: a value enclosed in single quotes
// loses them and its doubled single quotes become single; otherwise ReadString's rule.
QString UnquoteSectionValue(const QString &ARaw);

} // namespace vc
