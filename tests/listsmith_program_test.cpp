// The playlist generator with the real player: the player's "generate" command runs the
// real Listsmith and takes its playlist, and a preset that uses the playlist window gets
// the player's dump (the window's export is a row of the exchange table). The player's
// playlist is read over its remote API.
#include "core/datafolder.h"
#include "core/gensettings.h"
#include "core/settingsstore.h"
#include "listsmith/tests/ls_testutil.h"
#include "tests/player_program_env.h"

#include <QApplication>
#include <QStringDecoder>
#include <QUrl>

using programtest::TAttrs;
using programtest::Tracks;

namespace {

QStringList Files(const std::vector<TAttrs> &ATracks)
{
    QStringList r;
    for (const TAttrs &t : ATracks)
        r << QFileInfo(t.count(QStringLiteral("FILENAME")) ? t.at(QStringLiteral("FILENAME")) : QString()).fileName();
    return r;
}

} // namespace

class ListsmithWithPlayer : public programtest::PlayerProgram
{
protected:
    int Port = 0;
    HWND W = 0;
    QString Music;

    void SetUp() override
    {
        PlayerProgram::SetUp();
        if (!vctest::haveProgram(QStringLiteral("curl")))
            GTEST_SKIP() << "curl is missing";
        Music = D + QStringLiteral("music/");
        ASSERT_TRUE(QDir().mkpath(Music));
        ASSERT_TRUE(QDir().mkpath(D + QStringLiteral("other")));
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=3",
                                                    "-metadata", QStringLiteral("artist=Artist %1").arg(i), "-metadata",
                                                    QStringLiteral("title=Title %1").arg(i), "-c:a", "flac",
                                                    QStringLiteral("%1t%2.flac").arg(Music).arg(i)}),
                      0);
        // A track of "Artist 0" that is no track of the category.
        ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=330:d=3", "-metadata",
                                                "artist=Artist 0", "-metadata", "title=Elsewhere", "-c:a", "flac",
                                                D + QStringLiteral("other/o.flac")}),
                  0);
    }
    void TearDown() override
    {
        for (qint64 pid : OwnProcesses(QFileInfo(programtest::GPlayer).absolutePath() + QStringLiteral("/Listsmith"),
                                       {QStringLiteral("Listsmith")}))
            kill(pid_t(pid), SIGKILL);
        PlayerProgram::TearDown();
    }
    // Every track of the music folder once, in order; with AWindow, repeat protection by
    // artist that counts the player's playlist window too.
    void WritePreset(const QString &AName, bool AWindow)
    {
        TGenSettings p;
        p.OverlapAmount = 0;
        p.UsePlaylistWindowTracks = AWindow;
        p.PlaylistWindowTracksConsiderStartTime = false;
        p.DontRepeatArtist = AWindow;
        p.DontRepeatArtistMin = 600;
        TCategory *c = p.GetCategories()->Add();
        c->CategoryID = QStringLiteral("{music}");
        c->Name = QStringLiteral("Music");
        c->SrcPlaylists = Music;
        c->SrcInsertType = 1;
        c->SrcPos = 1;
        c->LengthType = 2;
        p.GetParts()->Add()->CatID = c->CategoryID;
        ASSERT_TRUE(QDir().mkpath(D + QStringLiteral("Presets/ListsmithPro")));
        WriteComponentTextFile(&p, D + QStringLiteral("Presets/ListsmithPro/") + AName + QStringLiteral(".genprs"));
    }
    void StartPlayer()
    {
        StartRemotePlayer("lspw", Port, W);
    }
    QByteArray Ask(const QString &AQuery) { return AskRemote(Port, QStringLiteral("lspw"), AQuery); }
    QByteArray Command(const QString &ACmd)
    {
        return Ask(QStringLiteral("cmd=") + QString::fromLatin1(QUrl::toPercentEncoding(ACmd)));
    }
    QStringList PlaylistFiles() { return Files(Tracks(Ask(QStringLiteral("action=getplaylist")))); }
    QString GeneratorLog()
    {
        QStringDecoder d(QStringDecoder::Utf16);
        return d(vctest::readFile(D + QStringLiteral("Log/listsmith.log")));
    }
};

TEST_F(ListsmithWithPlayer, TheGenerateCommandRunsListsmithAndThePlayerTakesItsPlaylist)
{
    WritePreset(QStringLiteral("Plain"), false);
    ASSERT_NO_FATAL_FAILURE(StartPlayer());
    const QByteArray r = Command(QStringLiteral("generate Plain"));
    EXPECT_TRUE(r.contains("OK")) << r.constData();
    EXPECT_TRUE(vctest::waitUntil([&] { return PlaylistFiles().size() >= 2; }, 60000)) << PlaylistFiles().join(u',').toStdString();
    EXPECT_EQ(PlaylistFiles(), (QStringList{"t0.flac", "t1.flac"}));
    EXPECT_TRUE(GeneratorLog().contains(QStringLiteral("Done."))) << GeneratorLog().toStdString();
}

TEST_F(ListsmithWithPlayer, APlaylistWindowPresetReadsThePlayersDumpAndKeepsItsArtistsApart)
{
    WritePreset(QStringLiteral("Window"), true);
    ASSERT_NO_FATAL_FAILURE(StartPlayer());
    ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("first.m3u8"),
                                  "#EXTM3U\r\n" + QFile::encodeName(D + QStringLiteral("other/o.flac")) + "\r\n"));
    Command(QStringLiteral("load ") + D + QStringLiteral("first.m3u8"));
    ASSERT_TRUE(vctest::waitUntil([&] { return PlaylistFiles() == QStringList{"o.flac"}; }, 30000))
        << PlaylistFiles().join(u',').toStdString();
    // The window's artist is what the player read from the file's tags in the background.
    ASSERT_TRUE(vctest::waitUntil(
        [&] {
            const auto t = Tracks(Ask(QStringLiteral("action=getplaylist")));
            if (t.size() != 1)
                return false;
            const auto a = t.front().find(QStringLiteral("ARTIST"));
            return a != t.front().end() && a->second == QLatin1String("Artist 0");
        },
        30000));
    Command(QStringLiteral("generate Window"));
    // "Artist 0" is in the playlist window: only the track of "Artist 1" comes.
    EXPECT_TRUE(vctest::waitUntil([&] { return PlaylistFiles().size() >= 2; }, 60000));
    QStringList files = PlaylistFiles();
    files.sort(); // where the command puts it is the player's
    EXPECT_EQ(files, (QStringList{"o.flac", "t1.flac"})) << GeneratorLog().toStdString();
    EXPECT_TRUE(GeneratorLog().contains(QStringLiteral("Loaded tracks from the playlist window: 1")))
        << GeneratorLog().toStdString();
    // The dump was read and deleted.
    EXPECT_TRUE(QDir(D + QStringLiteral("Temp")).entryList({QStringLiteral("PlaylistWindow_*")}, QDir::Files).isEmpty());
}
