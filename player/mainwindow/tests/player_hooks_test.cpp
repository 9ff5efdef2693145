// The hook registry against the hooks table of docs/architecture.md: every registered hook
// has a row, and every row of the player names a registered hook.
#include "player/mainwindow/player_hooks.h"

#include "testsupport/testutil.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// `vc::VisValues().OnLevels`, `TForm1::OnAddFile`, `vc::ItemEditors()` are written
// qualified or not: compare the last name.
QString LastName(QString AName)
{
    AName.remove(QStringLiteral("()"));
    const qsizetype colons = AName.lastIndexOf(QStringLiteral("::"));
    const qsizetype cut = std::max(colons < 0 ? 0 : colons + 2, AName.lastIndexOf(u'.') + 1);
    return AName.mid(cut);
}

struct TRow
{
    QString Text;
    QSet<QString> Names; // last names of its backticked words
};

// The rows of the table under "## Hooks", without its header.
QList<TRow> HookTableRows()
{
    const QString doc = QString::fromUtf8(vctest::readFile(QStringLiteral(VC_SOURCE_DIR "/docs/architecture.md")));
    const qsizetype from = doc.indexOf(QStringLiteral("\n## Hooks"));
    const qsizetype to = doc.indexOf(QStringLiteral("\n## "), from + 1);
    QList<TRow> rows;
    static const QRegularExpression word(QStringLiteral("`([^`]+)`"));
    for (const QString &l : doc.mid(from, to - from).split(u'\n')) {
        if (!l.startsWith(u'|') || l.startsWith(QStringLiteral("| hook |")) || l.startsWith(QStringLiteral("|---")))
            continue;
        TRow r{l, {}};
        for (auto m = word.globalMatch(l); m.hasNext();)
            r.Names.insert(LastName(m.next().captured(1)));
        rows << r;
    }
    return rows;
}

TEST(PlayerHooks, EachHasAUniqueNameItsSetterAndAProbe)
{
    QSet<QString> names;
    for (const vc::HookSlot &h : vc::PlayerHooks()) {
        const QString name = QString::fromLatin1(h.Name);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(name.contains(u',') || name.contains(QStringLiteral(" | "))) << h.Name; // the log line's and the list's separators
        EXPECT_TRUE(h.Room && *h.Room) << h.Name;
        EXPECT_NE(h.IsSet, nullptr) << h.Name;
        EXPECT_FALSE(names.contains(LastName(name))) << "twice: " << h.Name;
        names.insert(LastName(name));
    }
    EXPECT_GT(names.size(), 50);
}

TEST(PlayerHooks, TheHooksTableNamesEachAndNoOther)
{
    const QList<TRow> rows = HookTableRows();
    ASSERT_GT(rows.size(), 30);
    QSet<QString> registered;
    for (const vc::HookSlot &h : vc::PlayerHooks())
        registered.insert(LastName(QString::fromLatin1(h.Name)));

    for (const QString &name : registered) {
        bool found = false;
        for (const TRow &r : rows)
            found = found || r.Names.contains(name);
        EXPECT_TRUE(found) << "no row of the hooks table names " << name.toStdString();
    }
    for (const TRow &r : rows) {
        // The helper program's own hooks are not the player's.
        if (!r.Text.contains(QStringLiteral("vc::ComposePlayerLayers")) && r.Text.contains(QStringLiteral("vc::ComposeHelperLayers")))
            continue;
        EXPECT_TRUE(r.Names.intersects(registered)) << "a row names no registered hook: " << r.Text.toStdString();
    }
}

TEST(PlayerHooks, TheUnsetLineListsTheUnsetInOrder)
{
    const vc::HookSlot table[] = {
        {"a", "x", [] { return false; }},
        {"b", "x", [] { return true; }},
        {"c", "x", [] { return false; }},
    };
    EXPECT_EQ(vc::UnsetHooksLine(vc::UnsetHookNames(table)), QStringLiteral("Unset hooks: a, c"));
    EXPECT_EQ(vc::UnsetHooksLine(vc::UnsetHookNames(std::span<const vc::HookSlot>(table).subspan(1, 1))), QStringLiteral("Unset hooks: none"));
}

} // namespace
