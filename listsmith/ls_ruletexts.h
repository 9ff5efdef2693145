#pragma once
// The one-line texts of the rules in the category editor's lists, built from words of
// the generator's language file (a missing key gives the built-in word).
#include "core/gensettings.h"

#include <QString>
#include <QStringList>

// The five field names of a separation rule (Genre, Year, Language, Gender, Tags), from
// section "Cuebench" of the player's "lang.ini".
QStringList GetSeparationFieldNames();

// ALangFile: the generator's language file (GenLangFileName()).
QString PriorityRuleText(const TPriorityRule &R, const QString &ALangFile);
// AFieldNames: GetSeparationFieldNames(); a field outside them has no name.
QString SeparationRuleText(const TSeparationRule &R, const QString &ALangFile, const QStringList &AFieldNames);
QString ConstraintRuleText(const TConstraintRule &R, const QString &ALangFile);

// A tab-separated tag text as the lists show it: blanks for tabs, trimmed.
QString TagsForDisplay(const QString &ATags);
