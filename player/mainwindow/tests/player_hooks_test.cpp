// The hook registry against the hooks table of docs/architecture.md: every registered hook
// has a row, and every row of the player names a registered hook.
#include "player/mainwindow/player_hooks.h"

#include "player/mainwindow/vc_zones.h"
#include "player/reports/ui/fr_log.h"
#include "player/playout/playerservices.h"

#include "testsupport/testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// `vc::VisValues().OnLevels`, `vc::TLogViewHooks::ShowColumns`, `vc::ItemEditors()` are written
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
    QSet<QString> Names;     // last names of its backticked words
    QStringList HookColumn;  // the backticked words of its first column, as written
};

// Rows that are not the player's: the helper program's own hooks, and the seams only tests set.
bool NotThePlayers(const TRow &ARow)
{
    return (!ARow.Text.contains(QStringLiteral("vc::ComposePlayerLayers")) &&
            ARow.Text.contains(QStringLiteral("vc::ComposeHelperLayers"))) ||
           ARow.Text.endsWith(QStringLiteral("| tests only |"));
}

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
        TRow r{l, {}, {}};
        for (auto m = word.globalMatch(l); m.hasNext();)
            r.Names.insert(LastName(m.next().captured(1)));
        const QString first = l.mid(2, l.indexOf(QStringLiteral(" | ")) - 2);
        for (auto m = word.globalMatch(first); m.hasNext();)
            r.HookColumn << m.next().captured(1);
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
            for (const QString &h : r.HookColumn)
                found = found || LastName(h) == name;
        EXPECT_TRUE(found) << "no row of the hooks table names " << name.toStdString() << " in its hook column";
    }
    for (const TRow &r : rows) {
        if (NotThePlayers(r))
            continue;
        EXPECT_FALSE(r.HookColumn.isEmpty()) << "a row names no hook: " << r.Text.toStdString();
        // Every hook a row names has its own slot and probe, not only one of the row's.
        for (const QString &h : r.HookColumn)
            EXPECT_TRUE(registered.contains(LastName(h)))
                << "the hooks table names " << h.toStdString() << ", which has no slot: " << r.Text.toStdString();
    }
}

// A group counts as set only when every member is, and the line names each one unset.
TEST(PlayerHooks, AGroupNamesEachUnsetMember)
{
    static bool b = false;
    const vc::HookSlot table[] = {
        {"g", "x", [] { return vc::UnsetHookMembers({{"A", true}, {"B", b}, {"C", false}}).isEmpty(); },
         [] { return vc::UnsetHookMembers({{"A", true}, {"B", b}, {"C", false}}); }},
        {"h", "x", [] { return true; }},
    };
    EXPECT_EQ(vc::UnsetHookNames(table), (QStringList{"g.B", "g.C"}));
    b = true;
    EXPECT_EQ(vc::UnsetHookNames(table), QStringList{"g.C"});
}

// The player's groups name their members: the log views' pre-listen hook cleared, the overlay
// manager gone and each tab type without a frame show by name, never as the bare group.
TEST(PlayerHooks, TheGroupsOfThePlayerNameTheirMembers)
{
    const vc::TLogViewHooks savedLog = vc::LogViewHooks();
    vc::IOverlayService *savedOverlays = vc::OverlayService();
    vc::LogViewHooks().Prelisten = {};
    vc::SetOverlayService(nullptr);
    const QStringList unset = vc::UnsetHookNames(vc::PlayerHooks());
    vc::LogViewHooks() = savedLog;
    vc::SetOverlayService(savedOverlays);

    EXPECT_TRUE(unset.contains(QStringLiteral("vc::TLogViewHooks.Prelisten")));
    EXPECT_TRUE(unset.contains(QStringLiteral("PlayerServices.CloseAllOverlays")));
    for (const char *group : {"vc::TLogViewHooks", "PlayerServices", "vc::RegisterZoneFrame"})
        EXPECT_FALSE(unset.contains(QString::fromLatin1(group))) << group;
    // "Playlist" to "Log": every type the "+" menus offer.
    for (int type = vc::ttPlaylist; type <= vc::ttLog; ++type)
        EXPECT_EQ(unset.contains(QStringLiteral("vc::RegisterZoneFrame.%1").arg(type)), !vc::HasZoneFrame(type)) << type;
}

// The services that carry out the text commands: no method of them is an empty body, which
// would answer a command as done while nothing happens.
TEST(PlayerHooks, NoCommandServiceIsANoOp)
{
    static const QRegularExpression service(QStringLiteral("public\\s+(vc::)?(ICmd\\w+|ICommandHost|IOverlayService)\\b"));
    static const QRegularExpression emptyBody(QStringLiteral("override\\s*\\{\\s*\\}"));
    static const QRegularExpression emptyVirtual(QStringLiteral("virtual\\s+void\\s+\\w+\\([^;{]*\\)\\s*\\{\\s*\\}"));
    int services = 0;
    QDirIterator it(QStringLiteral(VC_SOURCE_DIR "/player"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/tests/")))
            continue;
        const QString text = QString::fromUtf8(vctest::readFile(path));
        const bool implements = service.match(text).hasMatch();
        services += implements ? 1 : 0;
        if (implements)
            EXPECT_FALSE(emptyBody.match(text).hasMatch()) << path.toStdString() << " answers a command with an empty body";
        // An interface the commands call has no silent default either.
        if (path.endsWith(QStringLiteral("commandhost.h")) || path.endsWith(QStringLiteral("playerservices.h")))
            EXPECT_FALSE(emptyVirtual.match(text).hasMatch()) << path.toStdString() << " has a method that does nothing by default";
    }
    EXPECT_GE(services, 4);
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
