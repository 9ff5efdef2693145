// The advertisement import over real archives: Python's zipfile packs them at test time,
// the import unpacks them into the data folder, rewrites events and playlists and hands the
// events to the real scheduler list, while the real main playback holds queued ads.
#include "core/datafolder.h"
#include "core/sysutils.h"
#include "playback/containers.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "player/playout/dm_player.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/remote/vc_adsimport.h"
#include "player/remote/vc_remote.h"
#include "player/remote/vc_remoteads.h"
#include "player/scheduler/vc_schedulelist.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

using playouttest::TKeptMainLog;

// Packs the entries of a JSON list into a ZIP archive: {"name", "text" | "file" | "zeros",
// "link" (a symbolic link whose target is "text"), "stored"}.
const char *kMakeZip = R"(
import json, sys, zipfile
out, listed = sys.argv[1], json.load(open(sys.argv[2]))
with zipfile.ZipFile(out, "w") as z:
    for e in listed:
        info = zipfile.ZipInfo("x")
        info.filename = e["name"]  # as given: no clean-up of "..", "/" or links
        info.compress_type = zipfile.ZIP_STORED if e.get("stored") else zipfile.ZIP_DEFLATED
        if e.get("link"):
            info.create_system = 3
            info.external_attr = (0o120777 << 16)
        else:
            info.external_attr = (0o100644 << 16)
        if "file" in e:
            data = open(e["file"], "rb").read()
        elif "zeros" in e:
            data = bytes(e["zeros"])
        else:
            data = e.get("text", "").encode(e.get("enc", "utf-8"))
        z.writestr(info, data)
)";

struct TEntry
{
    TEntry(const QString &AName, const QString &AText, const QString &AEnc = QStringLiteral("utf-8"))
        : Name(AName), Text(AText), Enc(AEnc)
    {
    }
    static TEntry OfFile(const QString &AName, const QString &AFile)
    {
        TEntry e(AName, QString());
        e.File = AFile;
        return e;
    }
    static TEntry OfZeros(const QString &AName, qint64 ACount)
    {
        TEntry e(AName, QString());
        e.Zeros = ACount;
        return e;
    }
    static TEntry OfLink(const QString &AName, const QString &ATarget)
    {
        TEntry e(AName, ATarget);
        e.Link = true;
        return e;
    }
    QString Name, Text, Enc, File;
    qint64 Zeros = -1;
    bool Link = false;
};

class RemoteAdsImport : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Dm = playouttest::StartWiredModule(MainLog);
        ASSERT_NE(MainPlayback, nullptr);
        MainPlayback->SetCurrentPlaylist(&Pl);
        vc::ClearAllEvents(false);
        Parent = UsrDir() + QStringLiteral("Temp/AdsRemote/");
        DeleteFolderTree(Parent, false);
        Saved = vc::AdsImportLimits();
        Ad = Dir.filePath(QStringLiteral("ad.wav"));
        std::vector<float> s(4000);
        for (size_t j = 0; j < s.size(); ++j)
            s[j] = float(0.3 * std::sin(2 * M_PI * 440.0 * double(j) / 8000.0));
        ASSERT_TRUE(vctest::writeFloatWav(Ad, s, 1, 8000));
    }
    void TearDown() override
    {
        vc::AdsImportLimits() = Saved;
        vc::ClearAllEvents(false);
        MainPlayback->PlaybackQueue().Clear();
        playouttest::StopWiredModule(Dm);
        DeleteFolderTree(Parent, false);
    }

    QString Zip(const QList<TEntry> &AEntries)
    {
        QJsonArray listed;
        for (const TEntry &e : AEntries) {
            QJsonObject o{{"name", e.Name}, {"enc", e.Enc}};
            if (!e.File.isEmpty())
                o["file"] = e.File;
            else if (e.Zeros >= 0)
                o["zeros"] = double(e.Zeros);
            else
                o["text"] = e.Text;
            if (e.Link)
                o["link"] = true;
            listed.append(o);
        }
        const QString n = QString::number(++FZips);
        const QString script = Dir.filePath(QStringLiteral("mkzip.py"));
        const QString json = Dir.filePath(n + QStringLiteral(".json"));
        const QString out = Dir.filePath(n + QStringLiteral(".zip"));
        EXPECT_TRUE(vctest::writeFile(script, kMakeZip));
        EXPECT_TRUE(vctest::writeFile(json, QJsonDocument(listed).toJson()));
        QByteArray log;
        EXPECT_EQ(vctest::runProgram(QStringLiteral("python3"), {script, out, json}, &log), 0) << log.constData();
        return out;
    }
    // An event file of the sending machine, with its playlist and audio file.
    QList<TEntry> Ads()
    {
        return {{QStringLiteral("Events.sdl"),
                 QStringLiteral("\xFEFF[1]\r\nTaskName=[Spotwright]\r\nFileName=C:\\Ads\\block1.m3u\r\n"
                                "DateTime=2027-03-01 10:00:00\r\n[2]\r\nTaskName=[Spotwright]\r\nFileName=adsupdate\r\n"
                                "[3]\r\nTaskName=[Spotwright]\r\nFileName=C:\\Ads\\ad1.wav\r\n")},
                {QStringLiteral("block1.m3u"), QStringLiteral("#EXTM3U\r\n#EXTINF:1,Ad One\r\nC:\\Ads\\ad1.wav\r\n")},
                TEntry::OfFile(QStringLiteral("ad1.wav"), Ad)};
    }
    vc::TRemoteAnswer Import(const QString &AArchive)
    {
        vc::TRemoteAnswer a;
        vc::ProcessSpotwrightRemote(Remote, AArchive, a);
        return a;
    }
    // Two imports on two connection threads at once (B after ADelayMs), the main thread
    // serving their hand-overs; their answers' status codes.
    std::pair<int, int> ImportTogether(const QString &AArchiveA, const QString &AArchiveB, int ADelayMs = 0)
    {
        std::atomic<int> done{0};
        int sa = 0, sb = 0;
        const auto run = [this, &done](const QString &AArchive, int ADelay, int *AStatus) {
            return std::thread([this, &done, AArchive, ADelay, AStatus] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ADelay));
                vc::TRemoteAnswer r;
                vc::ProcessSpotwrightRemote(Remote, AArchive, r);
                *AStatus = r.Status;
                ++done;
            });
        };
        std::thread ta = run(AArchiveA, 0, &sa), tb = run(AArchiveB, ADelayMs, &sb);
        EXPECT_TRUE(vctest::waitUntil([&] { return done == 2; }, 120000));
        ta.join();
        tb.join();
        return {sa, sb};
    }
    QStringList Folders() const { return QDir(Parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }
    QStringList Actions() const
    {
        QStringList l;
        for (int i = 0; i < vc::ScheduleList().Count(); ++i)
            l << vc::ScheduleList()[i]->FileName;
        return l;
    }

    QTemporaryDir Dir;
    TKeptMainLog MainLog;
    TdmPlayer *Dm = nullptr;
    TPlaylist Pl;
    TPlaylistAddParams Params;
    vc::TRemoteControl Remote;
    QString Parent, Ad;
    vc::TAdsImportLimits Saved;
    int FZips = 0;
};

TEST_F(RemoteAdsImport, ThreeImportsThenTheMarkerKeepsOnlyFoldersStillQueued)
{
    for (int i = 0; i < 3; ++i) {
        const vc::TRemoteAnswer a = Import(Zip(Ads()));
        EXPECT_EQ(a.Status, 200);
        EXPECT_FALSE(a.HasContent);
    }
    EXPECT_EQ(Folders(), QStringList({"00", "01", "02"}));
    ASSERT_EQ(vc::ScheduleList().Count(), 9);
    const QString f1 = Parent + QStringLiteral("01/");
    EXPECT_EQ(Actions().mid(3, 3), QStringList({f1 + "block1.m3u", "adsupdate", f1 + "ad1.wav"}));
    // The command stays a command: no file is made of it, and it does not run at once.
    EXPECT_FALSE(QFileInfo::exists(f1 + "adsupdate"));
    EXPECT_TRUE(vc::ScheduleList()[4]->StartFlag);
    EXPECT_EQ(vctest::readFile(f1 + "ad1.wav"), vctest::readFile(Ad));
    EXPECT_EQ(vctest::readFile(f1 + "block1.m3u"), "#EXTM3U\r\n#EXTINF:1,Ad One\r\n" + (f1 + "ad1.wav").toUtf8() + "\r\n");

    // An ad of import 01 waits in the play queue; one of our own events stays.
    TPlaylistItem *queued = Pl.AddTrack(f1 + "ad1.wav", Params);
    MainPlayback->PlaybackQueue().Add(&Pl, queued);
    auto own = std::make_unique<TSchedule>();
    own->TaskName = QStringLiteral("Mine");
    own->FileName = QStringLiteral("next 0");
    vc::ScheduleList().Add(std::move(own));

    QList<TEntry> marked = Ads();
    marked << TEntry{QStringLiteral("tmp_clear_events"), QString()};
    EXPECT_EQ(Import(Zip(marked)).Status, 200);
    EXPECT_EQ(Folders(), QStringList({"01", "03"}));
    const QString f3 = Parent + QStringLiteral("03/");
    EXPECT_EQ(Actions(), QStringList({"next 0", f3 + "block1.m3u", "adsupdate", f3 + "ad1.wav"}));
    EXPECT_TRUE(QFileInfo::exists(f1 + "ad1.wav"));

    // Once the queued ad is gone, the next marked import removes its folder too.
    MainPlayback->PlaybackQueue().Clear();
    Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
    EXPECT_EQ(Import(Zip(marked)).Status, 200);
    EXPECT_EQ(Folders(), QStringList({"00"}));
}

TEST_F(RemoteAdsImport, EntriesLeadingOutsideWriteNothing)
{
    EXPECT_EQ(Import(Zip(Ads())).Status, 200);
    const QStringList before = Actions();
    const QString outside = UsrDir() + QStringLiteral("Temp/evil");
    const QString abs = Dir.filePath(QStringLiteral("abs"));
    const QList<TEntry> bad = {
        {QStringLiteral("../../evil"), QStringLiteral("x")},
        {QStringLiteral("sub/../../../evil"), QStringLiteral("x")},
        {QStringLiteral("..\\..\\evil"), QStringLiteral("x")},
        {abs + QStringLiteral("/x"), QStringLiteral("x")},
        TEntry::OfLink(QStringLiteral("lnk"), outside),
    };
    for (const TEntry &e : bad) {
        SCOPED_TRACE(e.Name.toStdString());
        QList<TEntry> entries = Ads();
        entries << e << TEntry{QStringLiteral("lnk2/after"), QStringLiteral("x")};
        playouttest::TReportWindow reports;
        const vc::TRemoteAnswer a = Import(Zip(entries));
        EXPECT_EQ(a.Status, 500);
        EXPECT_EQ(a.Body, "Remote ads import error");
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_FALSE(QFileInfo::exists(abs));
        EXPECT_EQ(Folders(), QStringList({"00"}));
        EXPECT_EQ(Actions(), before);
        ASSERT_EQ(reports.Reports.size(), 1);
        EXPECT_TRUE(reports.Reports[0].startsWith("Remote ads import error: ")) << reports.Reports[0].toStdString();
        EXPECT_FALSE(reports.Reports[0].contains("Exception"));
    }
}

TEST_F(RemoteAdsImport, BombsAndOversizedArchivesAreRefusedBeforeWriting)
{
    QList<TEntry> bomb = Ads();
    bomb << TEntry::OfZeros(QStringLiteral("big.wav"), 64 << 20);
    const QString bombZip = Zip(bomb);
    EXPECT_LT(QFileInfo(bombZip).size(), 1 << 20);
    EXPECT_EQ(Import(bombZip).Status, 500);
    EXPECT_FALSE(QFileInfo::exists(Parent + "00"));
    // Many entries, each below the size from which single entries are weighed.
    QList<TEntry> spread = Ads();
    for (int i = 0; i < 40; ++i)
        spread << TEntry::OfZeros(QStringLiteral("z%1.wav").arg(i), 1 << 20);
    EXPECT_EQ(Import(Zip(spread)).Status, 500);
    EXPECT_FALSE(QFileInfo::exists(Parent + "00"));

    // Honest entries, but more of them, or more bytes, than allowed.
    vc::AdsImportLimits().MaxTotalBytes = 2 * QFileInfo(Ad).size();
    QList<TEntry> many = Ads();
    many << TEntry::OfFile(QStringLiteral("ad2.wav"), Ad);
    EXPECT_EQ(Import(Zip(many)).Status, 500);
    vc::AdsImportLimits() = Saved;
    vc::AdsImportLimits().MaxEntries = 3;
    EXPECT_EQ(Import(Zip(many)).Status, 500);
    EXPECT_FALSE(QFileInfo::exists(Parent + "00"));
    EXPECT_EQ(vc::ScheduleList().Count(), 0);
}

TEST_F(RemoteAdsImport, TwoImportsAtOnceGetFoldersOfTheirOwn)
{
    EXPECT_EQ(ImportTogether(Zip(Ads()), Zip(Ads())), std::make_pair(200, 200));
    EXPECT_EQ(Folders(), QStringList({"00", "01"}));
    ASSERT_EQ(vc::ScheduleList().Count(), 6);
    // Each import's events point into one folder, and each folder is whole.
    for (int first : {0, 3}) {
        const QString folder = QFileInfo(vc::ScheduleList()[first]->FileName).path() + u'/';
        EXPECT_EQ(vc::ScheduleList()[first + 2]->FileName, folder + "ad1.wav");
        EXPECT_TRUE(vctest::readFile(folder + "block1.m3u").contains((folder + "ad1.wav").toUtf8()));
        EXPECT_EQ(vctest::readFile(folder + "ad1.wav"), vctest::readFile(Ad));
    }
}

// A marked import arriving while a large one unpacks must not remove the folder being
// filled: whichever runs first, both answer 200 and every remaining event finds its files.
TEST_F(RemoteAdsImport, AMarkedImportDuringAnotherLeavesItWhole)
{
    const QString big = Dir.filePath(QStringLiteral("big.wav"));
    QByteArray noise(48 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); i += 4)
        *reinterpret_cast<quint32 *>(noise.data() + i) = quint32(i * 2654435761u);
    ASSERT_TRUE(vctest::writeFile(big, noise));
    noise.clear();
    QList<TEntry> large = Ads();
    large << TEntry::OfFile(QStringLiteral("big.wav"), big);
    QList<TEntry> marked = Ads();
    marked << TEntry{QStringLiteral("tmp_clear_events"), QString()};
    const QString a = Zip(large), b = Zip(marked);
    QFile::remove(big);
    for (int delay : {20, 0}) {
        EXPECT_EQ(ImportTogether(a, b, delay), std::make_pair(200, 200));
        for (const QString &action : Actions()) {
            if (action != QLatin1String("adsupdate")) {
                EXPECT_TRUE(QFileInfo::exists(action)) << action.toStdString();
            }
        }
    }
}

TEST_F(RemoteAdsImport, AFailingImportLeavesEventsAndFoldersAsTheyWere)
{
    EXPECT_EQ(Import(Zip(Ads())).Status, 200);
    const QStringList before = Actions();
    QList<TEntry> noEvents = Ads().mid(1);
    noEvents << TEntry{QStringLiteral("tmp_clear_events"), QString()};
    // Unpacked whole, then its playlist cannot be read (a byte-order mark, then no UTF-8).
    QList<TEntry> unreadable = Ads();
    unreadable[1] = {QStringLiteral("block1.m3u"), QStringLiteral("\u00EF\u00BB\u00BF#EXTM3U\r\n\u00FF\u00FE\r\n"),
                     QStringLiteral("latin-1")};
    unreadable << TEntry{QStringLiteral("tmp_clear_events"), QString()};
    const QString notZip = Dir.filePath(QStringLiteral("not.zip"));
    ASSERT_TRUE(vctest::writeFile(notZip, "PK\x03\x04 not an archive"));
    for (const QString &archive : {Zip(noEvents), Zip(unreadable), notZip}) {
        SCOPED_TRACE(archive.toStdString());
        const vc::TRemoteAnswer a = Import(archive);
        EXPECT_EQ(a.Status, 500);
        EXPECT_EQ(a.Body, "Remote ads import error");
        EXPECT_EQ(Actions(), before);
        EXPECT_EQ(Folders(), QStringList({"00"}));
    }
}

TEST_F(RemoteAdsImport, PlaylistsAreRewrittenWithHeaderEncodingAndContainers)
{
    QString container = MakeContainerText({QStringLiteral("C:\\Ads\\a.wav"), QStringLiteral("/other/b.wav")});
    SetContainerProp(container, 0, QStringLiteral("Morning Show"));
    SetContainerProp(container, 1, QStringLiteral("clRed"));
    const QString body = QStringLiteral("#EXTINF:3,Caf\u00e9 Spot\r\nC:\\Ads\\a.wav\r\n") + container +
                         QStringLiteral("\r\nhttp://127.0.0.1:1/stream\r\nnext.command\r\n");
    const QList<TEntry> entries = {
        // An event file without a byte-order mark, in Windows-1252.
        {QStringLiteral("Events.sdl"),
         QStringLiteral("[1]\r\nTaskName=Caf\u00e9\r\nFileName=C:\\Ads\\one.m3u8\r\n[2]\r\nFileName=D:\\x\\two.m3u\r\n"
                        "[3]\r\nFileName=C:\\Ads\\gone.m3u\r\n"),
         QStringLiteral("cp1252")},
        {QStringLiteral("one.m3u8"), QStringLiteral("\xFEFF#EXTM3U\r\n") + body},
        {QStringLiteral("two.m3u"), body, QStringLiteral("cp1252")},
    };
    ASSERT_EQ(Import(Zip(entries)).Status, 200);
    const QString f = Parent + QStringLiteral("00/");
    QString moved = MakeContainerText({f + "a.wav", f + "b.wav"});
    SetContainerProp(moved, 0, QStringLiteral("Morning Show"));
    const QString want = QStringLiteral("#EXTM3U\r\n#EXTINF:3,Caf\u00e9 Spot\r\n") + f + "a.wav\r\n" + moved +
                         QStringLiteral("\r\nhttp://127.0.0.1:1/stream\r\nnext.command\r\n");
    const QByteArray one = vctest::readFile(f + "one.m3u8");
    EXPECT_EQ(one, "\xEF\xBB\xBF" + want.toUtf8());
    const QByteArray two = vctest::readFile(f + "two.m3u");
    EXPECT_TRUE(two.startsWith("#EXTM3U\r\n#EXTINF:3,Caf\xE9 Spot\r\n"));
    EXPECT_EQ(QString::fromLatin1(two), want);
    // A playlist named by an event but missing from the archive: the header line only.
    EXPECT_EQ(vctest::readFile(f + "gone.m3u"), "#EXTM3U\r\n");
    const QByteArray events = vctest::readFile(f + "Events.sdl");
    EXPECT_FALSE(events.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(events.contains("TaskName=Caf\xE9\r\n"));
    EXPECT_EQ(Actions(), QStringList({f + "one.m3u8", f + "two.m3u", f + "gone.m3u"}));
    EXPECT_EQ(vc::ScheduleList()[0]->TaskName, QStringLiteral("Caf\u00e9"));
}

TEST(RemoteAdsFolders, NumbersCountFromTheFirstFreeOne)
{
    QTemporaryDir d;
    const QString base = d.path() + u'/';
    EXPECT_EQ(vc::NewAdsRemoteFolder(base), base + "AdsRemote/00/");
    EXPECT_EQ(vc::NewAdsRemoteFolder(base), base + "AdsRemote/01/");
    ASSERT_TRUE(QDir(base + "AdsRemote/00").removeRecursively());
    EXPECT_EQ(vc::NewAdsRemoteFolder(base), base + "AdsRemote/00/");
    for (int i = 2; i < 100; ++i)
        QDir().mkdir(base + QStringLiteral("AdsRemote/%1").arg(i, 2, 10, QChar(u'0')));
    EXPECT_EQ(vc::NewAdsRemoteFolder(base), base + "AdsRemote/100/");
    EXPECT_EQ(vc::MoveIntoFolder(QStringLiteral("C:\\a\\b.m3u"), QStringLiteral("/x")), "/x/b.m3u");
    EXPECT_EQ(vc::MoveIntoFolder(QStringLiteral("D:b.wav"), QStringLiteral("/x/")), "/x/b.wav");
}

} // namespace
