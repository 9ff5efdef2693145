// The track-information panel over a real playlist frame and playback, on MP3 and FLAC
// files with embedded pictures made by ffmpeg, with the real picture helper: quick
// selections show only the last, edits and pictures are written and read back by
// mutagen, the helper's scaled picture arrives, and a look-alike helper is not listened to.
#include "player/panels/fr_fileinfo.h"
#include "player/panels/frm_coverview.h"
#include "player/panels/panel_workers.h"
#include "player/panels/tests/panel_testutil.h"
#include "player/panels/tests/playlistframe_fixture.h"

#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "data/tags_helperlink.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "player/playout/playlisttabs.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"
#include "testsupport/testutil.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

using namespace vc;

// What mutagen reads of a file: its easy tags and its pictures' bytes (hex).
QJsonObject Mutagen(const QString &AFile)
{
    static const char *script = R"PY(
import sys, json, mutagen
f = mutagen.File(sys.argv[1], easy=True)
tags = {k: v[0] for k, v in (f.tags or {}).items()}
raw = mutagen.File(sys.argv[1])
pics = []
if hasattr(raw, 'pictures'):
    pics = [p.data.hex() for p in raw.pictures]
elif raw.tags is not None:
    pics = [raw.tags[k].data.hex() for k in raw.tags.keys() if k.startswith('APIC')]
print(json.dumps({'tags': tags, 'pictures': pics}))
)PY";
    QByteArray out;
    EXPECT_EQ(vctest::runProgram(paneltest::Python(), {QStringLiteral("-c"), QString::fromLatin1(script), AFile}, &out), 0);
    return QJsonDocument::fromJson(out).object();
}

QByteArray Png(int AW, int AH, QColor AColor)
{
    QImage img(AW, AH, QImage::Format_RGB32);
    img.fill(AColor);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

class OneTab : public IPlaylistTabs
{
public:
    IPlaylistFrame *F = nullptr;
    int PageCount() const override { return 1; }
    int ActivePageIndex() const override { return 0; }
    void SetActivePageIndex(int) override {}
    IPlaylistFrame *PageFrame(int AIndex) const override { return AIndex == 0 ? F : nullptr; }
    IPlaylistFrame *GetFrame(const TPlaylist *APlaylist) const override
    {
        return F && F->Playlist() == APlaylist ? F : nullptr;
    }
};

class FileInfo : public paneltest::PlaylistFrameFixture
{
protected:
    void ConfigureFrame() override
    {
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        TDatabaseParams p;
        p.DBPath = Dir.filePath(QStringLiteral("tracks.db"));
        p.UsrDir = Dir.path() + QLatin1Char('/');
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
        TFileInfoFr::SetHelperProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/vellacast_helper"));
    }
    void ReleaseFrame() override
    {
        Info.reset();
        Pc.reset();
        EXPECT_TRUE(WaitForPanelWorkers(20000));
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
        TFileInfoFr::SetHelperProgram({});
    }
    void SetUp() override
    {
        paneltest::PlaylistFrameFixture::SetUp();
        Tabs.F = Fr.get();
        Pc = std::make_unique<TPlaybackControl>();
        Pc->SetPageControl(&Tabs);
        Info = std::make_unique<TFileInfoFr>(Settings);
        Info->FPlaybackControl = Pc.get();
        Info->resize(1000, 110);
        Info->Initialize();
        Info->show();
        Watch();
    }
    void Watch()
    {
        QObject::connect(Info.get(), &TFileInfoFr::TagsShown, [this] { ++Shown; });
        QObject::connect(Info.get(), &TFileInfoFr::PictureShown, [this] { ++Pictures; });
    }
    void TearDown() override
    {
        Info.reset();
        paneltest::PlaylistFrameFixture::TearDown();
    }
    // A 1 s tone with tags and a picture.
    QString Make(const QString &AName, const QString &AArtist, const QByteArray &APicture)
    {
        const QString cover = Dir.filePath(AName + QStringLiteral(".png"));
        vctest::writeFile(cover, APicture);
        const QString f = Dir.filePath(AName);
        const bool flac = AName.endsWith(QStringLiteral(".flac"));
        QStringList args = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-i", cover,
                            "-map", "0:a", "-map", "1:v", "-c:v", "copy", "-disposition:v", "attached_pic",
                            "-metadata:s:v", "comment=Cover (front)",
                            "-metadata", "artist=" + AArtist, "-metadata", "title=Song of " + AArtist,
                            "-metadata", "album=Album", "-metadata", "genre=Jazz"};
        if (flac)
            args << "-c:a" << "flac";
        else
            args << "-c:a" << "libmp3lame" << "-id3v2_version" << "3";
        args << f;
        EXPECT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"), args), 0);
        return f;
    }
    void AddRows(const QStringList &AFiles)
    {
        for (const QString &f : AFiles) {
            TPlaylistAddParams p;
            L().AddTrack(f, p);
        }
        Fr->RefreshRows(true);
        QApplication::processEvents();
    }
    void Focus(int ARow)
    {
        Fr->ClearSelection();
        Fr->SelectRow(ARow);
        Fr->SetFocusedRow(ARow);
    }
    bool WaitShown(int ACount)
    {
        return vctest::waitUntil([&] { return Shown >= ACount && TagThreadCount() == 0; }, 20000);
    }

    OneTab Tabs;
    std::unique_ptr<TPlaybackControl> Pc;
    TPlayerIni Player;
    TSystemIni System;
    vc::TSettingsRefs Settings{&Prof, Player, System};
    std::unique_ptr<TFileInfoFr> Info;
    int Shown = 0;
    int Pictures = 0;
};

TEST_F(FileInfo, TwoQuickSelectionsShowOnlyTheSecond)
{
    const QString a = Make(QStringLiteral("a.mp3"), QStringLiteral("Ann"), Png(40, 40, Qt::red));
    const QString b = Make(QStringLiteral("b.flac"), QStringLiteral("Bob"), Png(30, 60, Qt::blue));
    AddRows({a, b});
    Focus(0);
    Info->UpdateTagEdit(true, -1, false);
    Focus(1);
    Info->UpdateTagEdit(true, -1, false);
    ASSERT_TRUE(WaitShown(1));
    // Both reads ran; only the newer was shown.
    QApplication::processEvents();
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(Info->ArtistBox()->text(), QStringLiteral("Bob"));
    EXPECT_EQ(Info->TitleBox()->text(), QStringLiteral("Song of Bob"));
    EXPECT_EQ(Info->GenreBox()->currentText(), QStringLiteral("Jazz"));
    EXPECT_EQ(Info->FileNameBox()->toolTip(), b);
    EXPECT_TRUE(Info->MediaLine()->text().startsWith(QStringLiteral("FLAC "))) << Info->MediaLine()->text().toStdString();
    EXPECT_TRUE(Info->MediaLine()->text().contains(QStringLiteral("Playcount: 0")));
    EXPECT_EQ(Info->Artwork(), Png(30, 60, Qt::blue));
    EXPECT_FALSE(Info->SaveButton()->isVisible());

    // The same item again without force reads nothing; with force it reads again.
    Info->UpdateTagEdit(false, -1, false);
    EXPECT_EQ(TagThreadCount(), 0);
    Info->UpdateTagEdit(true, 0, false);
    ASSERT_TRUE(WaitShown(2));
    EXPECT_EQ(Info->ArtistBox()->text(), QStringLiteral("Ann"));
    // A stream's login is never shown.
    AddRows({QStringLiteral("http://dj:secret@radio.example:8000/live")});
    Info->UpdateTagEdit(true, 2, false);
    ASSERT_TRUE(WaitShown(3));
    EXPECT_EQ(Info->FileNameBox()->text(), QStringLiteral("http://radio.example:8000/live"));
    EXPECT_EQ(Info->FileNameBox()->toolTip(), QStringLiteral("http://radio.example:8000/live"));
    // Out of range: cleared and disabled.
    Info->UpdateTagEdit(true, 3, false);
    EXPECT_TRUE(Info->ArtistBox()->text().isEmpty());
    EXPECT_FALSE(Info->ArtistBox()->isEnabled());
}

TEST_F(FileInfo, AnEmptiedArtistIsRemovedAndANewPictureWritten)
{
    for (const QString &name : {QStringLiteral("c.mp3"), QStringLiteral("d.flac")}) {
        SCOPED_TRACE(name.toStdString());
        const QString f = Make(name, QStringLiteral("Cat"), Png(20, 20, Qt::green));
        L().ClearPlaylist(TPlaylistClearFlag::cfAll);
        AddRows({f});
        Focus(0);
        const int before = Shown;
        Info->UpdateTagEdit(true, -1, false);
        ASSERT_TRUE(WaitShown(before + 1));
        // An edit holds off every display until saved or discarded.
        Info->ArtistBox()->setFocus();
        Info->ArtistBox()->selectAll();
        QTest::keyClick(Info->ArtistBox(), Qt::Key_Delete);
        EXPECT_TRUE(Info->EditPending());
        EXPECT_TRUE(Info->SaveButton()->isVisible());
        Info->YearBox()->setText(QStringLiteral("2024"));
        Info->UpdateTagEdit(true, -1, false);
        EXPECT_EQ(TagThreadCount(), 0);
        QTest::keyClick(Info->ArtistBox(), Qt::Key_Return);
        EXPECT_FALSE(Info->EditPending());
        const QByteArray pic = Png(50, 25, Qt::yellow);
        ASSERT_TRUE(Info->WriteArtwork(pic));
        const QJsonObject m = Mutagen(f);
        const QJsonObject tags = m.value(QStringLiteral("tags")).toObject();
        EXPECT_FALSE(tags.contains(QStringLiteral("artist"))) << QJsonDocument(tags).toJson().constData();
        EXPECT_EQ(tags.value(QStringLiteral("title")).toString(), QStringLiteral("Song of Cat"));
        EXPECT_EQ(tags.value(QStringLiteral("date")).toString(), QStringLiteral("2024"));
        const QJsonArray pics = m.value(QStringLiteral("pictures")).toArray();
        ASSERT_EQ(pics.size(), 1);
        EXPECT_EQ(pics.first().toString().toLatin1(), pic.toHex());
        // "Remove" asks first, then takes the picture out.
        {
            paneltest::BoxRecorder yes(IDYES);
            Info->RemoveArtworkClick();
            EXPECT_EQ(yes.Texts, QStringList({"Remove cover: Are you sure?"}));
        }
        EXPECT_TRUE(Mutagen(f).value(QStringLiteral("pictures")).toArray().isEmpty());
    }
}

TEST_F(FileInfo, WritesNeedTheRightToEditPlaylists)
{
    const QString f = Make(QStringLiteral("e.mp3"), QStringLiteral("Eve"), Png(20, 20, Qt::green));
    AddRows({f});
    Focus(0);
    Info->UpdateTagEdit(true, -1, false);
    ASSERT_TRUE(WaitShown(1));
    TUACUsers *users = UAC::Users();
    users->Clear();
    TUACUser *u = users->Add();
    u->Username = QStringLiteral("op");
    u->Password = QStringLiteral("pw");
    u->Permissions = UACNewUserPerms & ~(TUACPerms(1) << ucEditPlaylist) & ~(TUACPerms(1) << ucAdmin);
    const QString before = SystemIni()->Settings;
    ASSERT_TRUE(UAC::WriteUsers());
    UAC::ReadUsers();
    ASSERT_TRUE(UAC::Login(QStringLiteral("op"), QStringLiteral("pw")));
    paneltest::BoxRecorder box;
    Info->ArtistBox()->setText(QStringLiteral("Changed"));
    Info->SaveClick();
    EXPECT_FALSE(Info->WriteArtwork(Png(5, 5, Qt::black)));
    EXPECT_EQ(box.Texts, QStringList({"UAC: You don't have permission to perform this action.",
                                      "UAC: You don't have permission to perform this action."}));
    // Nobody logged in and nothing damaged for the next test.
    SystemIni()->Settings.clear();
    UAC::ReadUsers();
    SystemIni()->Settings = before;
    ASSERT_TRUE(UAC::HasPerm(ucEditPlaylist, false));
    const QJsonObject m = Mutagen(f);
    EXPECT_EQ(m.value(QStringLiteral("tags")).toObject().value(QStringLiteral("artist")).toString(), QStringLiteral("Eve"));
    EXPECT_EQ(m.value(QStringLiteral("pictures")).toArray().first().toString().toLatin1(), Png(20, 20, Qt::green).toHex());
}

TEST_F(FileInfo, TheHelperScalesThePictureToTheBox)
{
    ASSERT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/vellacast_helper")))
        << "build the helper first";
    const QString f = Make(QStringLiteral("g.mp3"), QStringLiteral("Gus"), Png(300, 200, Qt::magenta));
    AddRows({f});
    Focus(0);
    Info->UpdateTagEdit(true, -1, false);
    ASSERT_TRUE(WaitShown(1));
    ASSERT_TRUE(vctest::waitUntil([&] { return Pictures >= 1; }, 30000));
    EXPECT_EQ(Info->ScaledPicture().size(), Info->PictureBox()->size());
    // The picture's colour is in the middle of the box.
    const QColor mid = Info->ScaledPicture().pixelColor(Info->PictureBox()->width() / 2, Info->PictureBox()->height() / 2);
    EXPECT_GT(mid.red(), 200);
    EXPECT_GT(mid.blue(), 200);
    EXPECT_LT(mid.green(), 60);
}

TEST_F(FileInfo, OnlyTheStartedHelperIsListenedTo)
{
    THelperProcess *h = Info->Helper();
    ASSERT_TRUE(h->FOnlyOwnHelper);
    // This process is not the helper: its announcement and its data are ignored.
    int copies = 0;
    auto keep = h->FCopyDataCallback;
    h->FCopyDataCallback = [&copies](HWND, const COPYDATASTRUCT &) { ++copies; };
    const HWND fake = AllocateHWnd([](HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); });
    SendMessage(h->FHelperProcessOurWndHandle, WM_HELPER_ANNOUNCE, WPARAM(fake), 0);
    EXPECT_EQ(h->FHelperWnd.load(), 0u);
    const QByteArray bytes("x");
    COPYDATASTRUCT cds;
    cds.dwData = 1;
    cds.cbData = 1;
    cds.lpData = bytes.constData();
    SendMessage(h->FHelperProcessOurWndHandle, WM_COPYDATA, WPARAM(fake), LPARAM(reinterpret_cast<intptr_t>(&cds)));
    EXPECT_EQ(copies, 0);
    h->FCopyDataCallback = keep;
    DeallocateHWnd(fake);
}

TEST(FileInfoTexts, NamesRequestsAndTheCoverViewSize)
{
    struct
    {
        const char *In;
        const char *Out;
    } names[] = {
        {"http://user:secret@radio.example:8000/live", "http://radio.example:8000/live"},
        {"https://a@b.example/x", "https://b.example/x"},
        {"http://radio.example/path@x", "http://radio.example/path@x"},
        {"/music/me@home.mp3", "/music/me@home.mp3"},
    };
    for (const auto &n : names)
        EXPECT_EQ(FileInfoDisplayName(QLatin1String(n.In)), QLatin1String(n.Out)) << n.In;

    struct
    {
        QSize Picture;
        int WorkArea;
        QSize View;
    } views[] = {
        {{3000, 3000}, 1040, {990, 990}}, {{2000, 3000}, 1040, {660, 990}}, {{600, 400}, 1040, {600, 400}},
        {{1200, 1040}, 1040, {1200, 1040}}, {{1200, 1041}, 1040, {1141, 990}}, {{300, 0}, 1040, {300, 0}},
    };
    for (const auto &v : views)
        EXPECT_EQ(CoverViewSize(v.Picture, v.WorkArea), v.View) << v.Picture.width() << "x" << v.Picture.height();
}

} // namespace
