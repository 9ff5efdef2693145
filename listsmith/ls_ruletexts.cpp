/*
 * Turns priority, separation and constraint rules into one-line sentences for display. The words
 * come from the language file the caller names, each with a built-in default, and are joined in a
 * fixed order. The field names for separation rules are read separately from the player's file and
 * passed in.
 */
#include "listsmith/ls_ruletexts.h"

#include "core/inifile.h"
#include "core/translations.h"
#include "listsmith/ls_lang.h"

// The order is fixed: SeparationRuleText uses the rule's Field as an index into this list, 0 for
// genre up to 4 for tags.
QStringList GetSeparationFieldNames()
{
    const vc::TIniFile ini(PlayerLangFileName());
    const QString s = QStringLiteral("Cuebench");
    return {ini.ReadString(s, QStringLiteral("Label5"), QStringLiteral("Genre")),
            ini.ReadString(s, QStringLiteral("Label4"), QStringLiteral("Year")),
            ini.ReadString(s, QStringLiteral("lbl3"), QStringLiteral("Language")),
            ini.ReadString(s, QStringLiteral("lbl2"), QStringLiteral("Gender")),
            ini.ReadString(s, QStringLiteral("Label17"), QStringLiteral("Tags"))};
}

QString TagsForDisplay(const QString &ATags)
{
    QString s = ATags;
    // Tabs between tags become spaces and outer blanks go: "rock", tab, "live", tab is shown as
    // "rock live".
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s.trimmed();
}

QString PriorityRuleText(const TPriorityRule &R, const QString &ALangFile)
{
    const vc::TIniFile ini(ALangFile);
    auto w = [&ini](const char *AKey, const char *ADefault) {
        return ini.ReadString(QStringLiteral("PriorityStr"), QString::fromLatin1(AKey), QString::fromLatin1(ADefault));
    };
    const QString action = R.Actn == TPriorityRuleAction::rcInc ? w("s1", "Increase") : w("s0", "Decrease");
    // Joined, not formatted: a word holding "%1" stays as it is.
    const QString head = QStringList{action, w("s7", "priority"), w("s8", "by"), QString::number(R.ActnVal)}.join(u' ') +
                         QLatin1Char(' ');
    if (R.Kind == TPriorityRuleKind::rkTags) {
        QString s = head + w("s14", "if") + QLatin1Char(' ');
        // Both tag conditions may be on; they then follow one another in the same sentence. With
        // neither on, the text says that the rule is invalid.
        if (R.HasTagsEnabled)
            s += w("s15", "has tags") + QStringLiteral(": ") + TagsForDisplay(R.HasTagsString) + QLatin1Char(' ');
        if (R.DontHaveTagsEnabled)
            s += w("s16", "don't have tags") + QStringLiteral(": ") + TagsForDisplay(R.DontHaveTagsString) +
                 QLatin1Char(' ');
        if (!R.HasTagsEnabled && !R.DontHaveTagsEnabled)
            s += QStringLiteral("!invalid rule");
        return s;
    }
    QString cond;
    switch (R.Cond) {
    case TPriorityRuleCond::prPlaycount: cond = w("s2", "playcount"); break;
    case TPriorityRuleCond::prLastplayed: cond = w("s3", "last played"); break;
    case TPriorityRuleCond::prYear: cond = w("s10", "year"); break;
    case TPriorityRuleCond::prGenre: cond = w("s11", "genre"); break;
    case TPriorityRuleCond::prDateAdded: cond = w("s13", "date added"); break;
    // The language files have no word for it.
    case TPriorityRuleCond::prLanguage: cond = QStringLiteral("language"); break;
    }
    QString cmp;
    switch (R.CondLE) {
    case TPriorityRuleCmp::rcLess: cmp = w("s4", "less than"); break;
    case TPriorityRuleCmp::rcGreater: cmp = w("s5", "greater than"); break;
    case TPriorityRuleCmp::rcEquals: cmp = w("s12", "equals"); break;
    }
    // These conditions compare an age, so their value is followed by the "days ago" wording.
    const bool days = R.Cond == TPriorityRuleCond::prLastplayed || R.Cond == TPriorityRuleCond::prDateAdded;
    // With the default words, a last-played rule may read "Decrease priority by 10 for tracks
    // where last played less than 3 days ago". For other conditions the last word is empty, which
    // leaves a trailing space.
    return head + QStringList{w("s9", "for tracks where"), cond, cmp, R.CondVal, days ? w("s6", "days ago") : QString()}
                      .join(u' ');
}

QString SeparationRuleText(const TSeparationRule &R, const QString &ALangFile, const QStringList &AFieldNames)
{
    const vc::TIniFile ini(ALangFile);
    const QString s = QStringLiteral("SeparationStr");
    // Field 1 and Period 60 give "Do not repeat Year for 60 minutes". value() yields an empty name
    // for an index outside the list.
    return QStringList{ini.ReadString(s, QStringLiteral("s0"), QStringLiteral("Do not repeat")), AFieldNames.value(R.Field),
                       ini.ReadString(s, QStringLiteral("s1"), QStringLiteral("for")), QString::number(R.Period),
                       ini.ReadString(s, QStringLiteral("s2"), QStringLiteral("minutes"))}
        .join(u' ');
}

QString ConstraintRuleText(const TConstraintRule &R, const QString &ALangFile)
{
    const TSuMemIniFile ini(ALangFile);
    const QString sec = QStringLiteral("ConstraintRule");
    auto side = [&](const TConstraintRuleSet &S, const QString &ALead) {
        // The key is built from the enum's number, so value 2 reads "t2". Reordering the enum
        // would change the wording without any error; the same holds for the "c" keys below.
        const QString type = ini.ReadString(sec, QStringLiteral("t%1").arg(int(S.Field)), QStringLiteral("-"));
        // Tag conditions have no comparison word, just the list of tags.
        if (S.Field == TConstraintRuleType::crTag)
            return QStringList{ALead, type, TagsForDisplay(S.GetTags())}.join(u' ');
        return QStringList{ALead, type, ini.ReadString(sec, QStringLiteral("c%1").arg(int(S.Cmp)), QStringLiteral("-")),
                           S.GetValue()}
            .join(u' ');
    };
    // The preceding track's condition comes first, then the one for the track being chosen. Both
    // pointers must be set.
    return side(*R.Prv, ini.ReadString(sec, QStringLiteral("lbAfter"), QStringLiteral("after"))) + QLatin1Char(' ') +
           side(*R.Cur, ini.ReadString(sec, QStringLiteral("lbDoNotSelect"), QStringLiteral("Do not select")));
}
