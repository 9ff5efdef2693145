// Uploads over POST end to end: binary uploads built byte by byte, web forms posted by curl,
// voice tracks inserted into a real main playback, pictures read back with mutagen.
#include "core/datafolder.h"
#include "core/settingscollections.h"
#include "data/tags_tagger.h"
#include "playback/tests/playout_fixture.h"
#include "player/remote/tests/remote_testutil.h"
#include "player/remote/vc_remote.h"
#include "player/remote/vc_remoteupload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

using namespace remotetest;

// Posts whole uploads to a running server and checks both the answer and what was left behind: the
// voice-track folder, the playlist, the picture inside a music file and the temporary files.
// Requests come in two shapes, a binary one built by Binary and sent by PostBinary, and a web form
// built by PostForm, which PostVoiceTrack fills in for voice tracks. Both write the body to a file
// in the test's folder and let curl send it. The playlist, the allowed folder and the users with
// their different rights are set up before the server starts.
constexpr const char *cAdminPass = "a:b:c"; // a password may hold ":"

// Playback fixture and server host in one: MainPlayback gives the server the fixture's real
// playback, so an accepted voice track shows up in Pl, where Names reads it.
class RemoteUpload : public vctest::PlayoutFixture, public vc::IRemoteHost
{
protected:
    void ConfigurePlayback() override
    {
        for (int i = 1; i <= 3; ++i)
            Add(Track(QStringLiteral("t%1.wav").arg(i), 1.0, 200.0 * i));
        // Items count from 0, so t2.wav is the current track; the insert at position -2 below
        // depends on it.
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(1));
        Pb->SetCurrentPlaylist(&Pl);
        VoiceTracksFolder(Client.Ini, QStringLiteral("vt"));
        Vt = Dir.filePath(QStringLiteral("vt"));
        Music = Dir.filePath(QStringLiteral("music"));
        QDir().mkpath(Music);
        const QString allowed = Dir.path();
        // The whole test folder is allowed, which takes in the music folder within it.
        vc::SetFileAccessFoldersFunction([allowed] { return QStringList{allowed}; });
        AddUser(QStringLiteral("Admin"), QLatin1String(cAdminPass), TRemoteUser::upAdmin);
        AddUser(QStringLiteral("lists"), QStringLiteral("l-pass"), TRemoteUser::upPlaylist);
        AddUser(QStringLiteral("ads"), QStringLiteral("d-pass"), TRemoteUser::upRemoteAds);
        // Long enough for a length of two 7-bit groups.
        AddUser(QStringLiteral("long"), QString(80, QLatin1Char('p')) + QStringLiteral(":x"), TRemoteUser::upAdmin);
        Client.Start(this);
    }
    void TearDown() override
    {
        // The server reaches the playback through MainPlayback, so it stops before the base class
        // takes the playback down.
        Client.Remote.Stop();
        vc::SetFileAccessFoldersFunction({});
        vc::SetPlayerSettingsObject(nullptr);
        vctest::PlayoutFixture::TearDown();
    }
    // Lends the pointer only; the fixture keeps the playback.
    TPlayback *MainPlayback() override { return Pb.get(); }
    void AddUser(const QString &AName, const QString &APass, TRemoteUser::TRemoteUserPermission ARight)
    {
        TRemoteUser *u = Client.Ini.GetRemoteUsers()->Add();
        u->Username = AName;
        u->Password = APass;
        u->Permissions = ARight;
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(Client.Ini.RemotePort); }

    // The binary upload: credentials length in 7-bit groups, UTF-16LE text, 32-bit type.
    static QByteArray Binary(const QString &ACredentials, int32_t AType, const QByteArray &APayload)
    {
        QByteArray text;
        for (const QChar c : ACredentials) {
            // Each UTF-16 unit goes out low byte first.
            text.append(char(c.unicode() & 0xFF));
            text.append(char(c.unicode() >> 8));
        }
        QByteArray out;
        uint32_t n = uint32_t(text.size());
        // Seven bits at a time, lowest first; the top bit says that another group follows. The
        // "long" user's credentials are 5 + 82 = 87 characters, so 174 bytes: 174 & 127 is 46,
        // sent as 0xAE with the top bit, then 1. The test runs after the body, so a length of 0
        // still gives one zero byte.
        do {
            uint8_t b = n & 0x7F;
            n >>= 7;
            if (n)
                b |= 0x80;
            out.append(char(b));
        } while (n);
        out += text;
        // The type goes low byte first too; it is made unsigned so that the shifts are plain for
        // any value.
        for (int i = 0; i < 4; ++i)
            out.append(char((uint32_t(AType) >> (8 * i)) & 0xFF));
        return out + APayload;
    }
    TReply PostBinary(const QByteArray &ABody)
    {
        // The same file is rewritten for each request, which works because Curl returns only after
        // curl has ended or its time is up. --data-binary sends it unchanged, where curl's plain
        // data option would drop line breaks.
        const QString f = Dir.filePath(QStringLiteral("body.bin"));
        QFile file(f);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ABody);
        file.close();
        return Curl(Url(), {QStringLiteral("-H"), QStringLiteral("Content-Type: application/octet-stream"),
                            QStringLiteral("--data-binary"), QLatin1Char('@') + f});
    }
    // A form as a web page sends it: URL-encoded, in one body (curl's own encoder refuses a
    // field as large as a 64 MiB voice track).
    TReply PostForm(const QList<QPair<QString, QString>> &AFields, const QList<QPair<QString, QByteArray>> &ALargeFields = {})
    {
        const QString f = Dir.filePath(QStringLiteral("form.txt"));
        QFile file(f);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Empty before the first field and "&" after it; it carries over from the first loop to
        // the second, so the large fields join on without a gap.
        QByteArray sep;
        for (const auto &field : AFields) {
            file.write(sep + QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second));
            sep = "&";
        }
        for (const auto &field : ALargeFields) {
            file.write(sep + QUrl::toPercentEncoding(field.first) + '=');
            // Base64 can contain "+", "/" and "=", and a bare "+" in a form reads as a space, so
            // the text is percent-encoded as well.
            file.write(QUrl::toPercentEncoding(QString::fromLatin1(field.second.toBase64())));
            sep = "&";
        }
        file.close();
        // No "100 Continue" before the answer.
        return Curl(Url(), {QStringLiteral("-H"), QStringLiteral("Content-Type: application/x-www-form-urlencoded"),
                            QStringLiteral("-H"), QStringLiteral("Expect:"), QStringLiteral("--data-binary"), QLatin1Char('@') + f});
    }
    TReply PostVoiceTrack(const QString &AUser, const QString &APass, const QString &AName, const QByteArray &AAudio,
                          const QString *APos)
    {
        QList<QPair<QString, QString>> fields = {{QStringLiteral("user"), AUser},
                                                 {QStringLiteral("pass"), APass},
                                                 {QStringLiteral("action"), QStringLiteral("remotevt")},
                                                 {QStringLiteral("fn"), AName}};
        // A null APos leaves the field out altogether, which is a different case from sending a
        // value that cannot be used.
        if (APos)
            fields.append({QStringLiteral("pos"), *APos});
        return PostForm(fields, {{QStringLiteral("vt"), AAudio}});
    }
    // Hidden files are listed too, so that a leftover under a dotted name would show. The list
    // comes sorted by name, which the comparisons below rely on.
    QStringList VtFiles() const { return QDir(Vt).entryList(QDir::Files | QDir::Hidden); }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < Pl.Count(); ++i)
            names << QFileInfo(Pl.GetPlaylistItem(i)->FN).fileName();
        return names;
    }
    static QByteArray Audio(qsizetype ASize)
    {
        // Zero bytes with a running number at the start of each 4096-byte block, so that a lost or
        // swapped block shows in a comparison. Audio(5000) has 0 at offset 0 and 1 at offset 4096;
        // the numbers start over after 256 blocks. This is no playable sound, and the uploads are
        // accepted all the same.
        QByteArray a(ASize, '\0');
        for (qsizetype i = 0; i < ASize; i += 4096)
            a[i] = char(i / 4096);
        return a;
    }
    // The bodies' temporary files are gone once the answers are out.
    static QStringList SpoolLeft()
    {
        // Looks in the system's temporary folder, hidden files included.
        return QDir(QDir::tempPath()).entryList({QStringLiteral("vc_upload_*")}, QDir::Files | QDir::Hidden);
    }
    static bool ShowsStatus(const TReply &AReply, const char *AText) { return AReply.Body.contains(AText); }

    TRemoteClient Client;
    QString Vt, Music;
};

TEST(RemoteUploadNames, VoiceTrackNamesAreLowerCasedAndCleaned)
{
    // Separators are dropped, not refused: "../../x.wav" loses its two slashes, keeps its four
    // dots and becomes the single name "....x.wav". Spaces, "-" and "_" stay, letters outside
    // ASCII go, and an empty name stays empty.
    const struct
    {
        const char *In;
        const char *Out;
    } cases[] = {
        {"Take1.MP3", "take1.mp3"},   {"take 1.mp3", "take 1.mp3"}, {"..\\..\\x.wav", "....x.wav"},
        {"../../x.wav", "....x.wav"}, {"a/b:c.flac", "abc.flac"},   {"Ünï-1_2.opus", "n-1_2.opus"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vc::SanitizeVoiceTrackName(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST_F(RemoteUpload, BinaryUploadSenderTypeAndHeader)
{
    // Starts like a ZIP file but is none, so even a permitted sender's upload holds nothing to
    // import.
    const QByteArray archive("PK\x03\x04 not really an archive", 27);
    const QString longPass = QString(80, QLatin1Char('p')) + QStringLiteral(":x");
    // The name ends at the first ":", so "Admin:a:b:c" is user Admin with password "a:b:c", and
    // the name matches in any case. The ads and lists users give their right passwords and still
    // get the password refusal, as they are not administrators. The sender is checked before the
    // type: ads with type 2 hears about the password, Admin with type 2 about the type.
    const struct
    {
        QString Credentials;
        int32_t Type;
        const char *Refusal; // null: the sender passes to the import
    } cases[] = {
        {QStringLiteral("Admin:") + QLatin1String(cAdminPass), 1, nullptr},
        {QStringLiteral("ADMIN:") + QLatin1String(cAdminPass), 1, nullptr},
        {QStringLiteral("long:") + longPass, 1, nullptr},
        {QStringLiteral("pw"), 1, nullptr}, // the main password alone
        {QStringLiteral("Admin:a"), 1, "E: Incorrect password"},
        {QStringLiteral("Admin:a:b"), 1, "E: Incorrect password"},
        {QStringLiteral(":pw"), 1, nullptr}, // an empty name is the main password's
        {QStringLiteral("ads:d-pass"), 1, "E: Incorrect password"},
        {QStringLiteral("lists:l-pass"), 1, "E: Incorrect password"},
        {QStringLiteral("ads:d-pass"), 2, "E: Incorrect password"},
        {QStringLiteral("Admin:") + QLatin1String(cAdminPass), 2, "E: Incorrect type"},
        {QStringLiteral("Admin:") + QLatin1String(cAdminPass), 0, "E: Incorrect type"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Credentials.toStdString() + " type " + std::to_string(c.Type));
        const TReply r = PostBinary(Binary(c.Credentials, c.Type, archive));
        if (c.Refusal) {
            EXPECT_EQ(r.Status, 400);
            EXPECT_EQ(r.Body, QByteArray(c.Refusal));
        } else {
            // What the import makes of the false archive is left open; it matters only that none
            // of the header, sender or type refusals came back. A status of 0 would mean that no
            // HTTP answer was read.
            EXPECT_NE(r.Body, QByteArray("E: Incorrect password"));
            EXPECT_NE(r.Body, QByteArray("E: Incorrect type"));
            EXPECT_NE(r.Body, QByteArray("E: Invalid header"));
            EXPECT_NE(r.Status, 0);
        }
    }
    // Headers cut short anywhere, and a length past any credentials: 400, never a crash.
    const QByteArray whole = Binary(QStringLiteral("Admin:") + QLatin1String(cAdminPass), 1, QByteArray());
    // In turn: nothing, the length alone, three characters of text, and a type one byte short.
    // Then a length that runs on past 32 bits, and a length of 3, which is no whole number of
    // UTF-16 units and has no type after it.
    for (const QByteArray &body : {QByteArray(), whole.left(1), whole.left(7), whole.left(whole.size() - 1),
                                   QByteArray("\xFF\xFF\xFF\xFF\xFF\x01", 6), QByteArray("\x03\x41\x00\x42", 4)}) {
        SCOPED_TRACE(body.toHex().toStdString());
        const TReply r = PostBinary(body);
        EXPECT_EQ(r.Status, 400);
        EXPECT_EQ(r.Body, QByteArray("E: Invalid header"));
    }
    // Refused uploads must not leave their temporary files behind either.
    EXPECT_TRUE(SpoolLeft().isEmpty()) << SpoolLeft().join(QLatin1Char(' ')).toStdString();
}

TEST_F(RemoteUpload, FormSenderChecks)
{
    // Forms tell a wrong password from a missing right, unlike the binary upload, and answer both
    // with 401. The playlist user may not write artwork and the ads user may not send voice
    // tracks. Action names are matched by exact case, so "RemoteVT" is unknown.
    const struct
    {
        const char *User, *Pass, *Action;
        int Status;
        const char *Body;
    } cases[] = {
        {"Admin", "wrong", "remotevt", 401, "E: Incorrect password"},
        {"", "", "writeartwork", 401, "E: Incorrect password"},
        {"lists", "l-pass", "writeartwork", 401, "E: No permission"},
        {"ads", "d-pass", "remotevt", 401, "E: No permission"},
        {"Admin", cAdminPass, "status", 400, "E005: Unknown action"},
        {"Admin", cAdminPass, "RemoteVT", 400, "E005: Unknown action"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.User) + " " + c.Action);
        const TReply r = PostForm({{QStringLiteral("user"), QLatin1String(c.User)},
                                   {QStringLiteral("pass"), QLatin1String(c.Pass)},
                                   {QStringLiteral("action"), QLatin1String(c.Action)},
                                   {QStringLiteral("fn"), QStringLiteral("x.wav")},
                                   {QStringLiteral("pos"), QStringLiteral("1")}});
        EXPECT_EQ(r.Status, c.Status);
        EXPECT_EQ(r.Body, QByteArray(c.Body));
    }
    // The rows that asked for a voice track must not have written one.
    EXPECT_TRUE(VtFiles().isEmpty());
}

TEST_F(RemoteUpload, WriteArtworkByAdminOnly)
{
    CreateTagLibLoader();
    struct TLoader
    {
        // The destructor frees the loader even when a failed ASSERT leaves the test early.
        ~TLoader() { FreeTagLibLoader(); }
    } loader;
    const QString track = Music + QStringLiteral("/song.mp3");
    const QString png = Dir.filePath(QStringLiteral("cover.png"));
    int exitCode = -1;
    RunTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                       QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=1"), track},
            &exitCode);
    ASSERT_EQ(exitCode, 0);
    // A single red frame of 16 by 16 pixels, saved as the cover.
    RunTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                       QStringLiteral("-i"), QStringLiteral("color=c=red:s=16x16:d=1"), QStringLiteral("-frames:v"),
                                       QStringLiteral("1"), png},
            &exitCode);
    ASSERT_EQ(exitCode, 0);
    QFile pf(png);
    ASSERT_TRUE(pf.open(QIODevice::ReadOnly));
    const QByteArray picture = pf.readAll();
    const auto post = [&](const char *AUser, const char *APass, const QString &AFile) {
        return PostForm({{QStringLiteral("user"), QLatin1String(AUser)},
                         {QStringLiteral("pass"), QLatin1String(APass)},
                         {QStringLiteral("action"), QStringLiteral("writeartwork")},
                         {QStringLiteral("fn"), AFile}},
                        {{QStringLiteral("artwork"), picture}});
    };
    // Prints the SHA-1 of the first attached picture, or "none", so that a short text can be
    // compared in place of the image data.
    static const char *script = R"PY(
import sys, hashlib
from mutagen.id3 import ID3
pics = ID3(sys.argv[1]).getall('APIC')
print(hashlib.sha1(pics[0].data).hexdigest() if pics else 'none')
)PY";
    const auto stored = [&] {
        return RunTool(Python(), {QStringLiteral("-c"), QString::fromLatin1(script), track}).trimmed();
    };
    // The refused attempts come first, while the file has no picture yet; "none" afterwards proves
    // that nothing was written.
    TReply r = post("lists", "l-pass", track);
    EXPECT_EQ(r.Status, 401);
    EXPECT_EQ(r.Body, QByteArray("E: No permission"));
    EXPECT_EQ(stored(), QByteArray("none"));
    // A file outside the allowed folders is left alone.
    r = post("Admin", cAdminPass, QStringLiteral("/etc/hostname"));
    EXPECT_EQ(r.Status, 400);
    EXPECT_TRUE(ShowsStatus(r, "400 Error saving artwork")) << r.Body.constData();
    r = post("Admin", cAdminPass, track);
    EXPECT_EQ(r.Status, 200);
    EXPECT_TRUE(ShowsStatus(r, "200 OK"));
    // Equal hashes mean the picture came through Base64, form encoding and the tag writer without
    // a changed byte.
    EXPECT_EQ(stored(), QCryptographicHash::hash(picture, QCryptographicHash::Sha1).toHex());
}

TEST_F(RemoteUpload, VoiceTrackPositionsNamesAndRefusals)
{
    const QByteArray audio = Audio(5000);
    // Position -2 is a valid request while -1 is not. Despite its name, the value in "before"
    // places the track after the current one.
    const QString one = QStringLiteral("1"), before = QStringLiteral("-2"), none = QStringLiteral("x"),
                  minusOne = QStringLiteral("-1");
    // No usable position: nothing is written.
    for (const QString *pos : {static_cast<const QString *>(nullptr), &none, &minusOne}) {
        const TReply r = PostVoiceTrack(QStringLiteral("lists"), QStringLiteral("l-pass"), QStringLiteral("a.wav"), audio, pos);
        EXPECT_EQ(r.Status, 400);
        EXPECT_TRUE(ShowsStatus(r, "400 Index error")) << r.Body.constData();
    }
    // An extension that is not accepted: nothing is written.
    TReply r = PostVoiceTrack(QStringLiteral("lists"), QStringLiteral("l-pass"), QStringLiteral("take.ogg"), audio, &one);
    // The sender and the position are good here, so the extension alone causes the refusal.
    EXPECT_EQ(r.Status, 500);
    EXPECT_TRUE(ShowsStatus(r, "500 Request can not be processed"));
    EXPECT_TRUE(VtFiles().isEmpty()) << VtFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(Names(), QStringList({"t1.wav", "t2.wav", "t3.wav"}));

    // Capitals are lower-cased; position 1 is the top.
    r = PostVoiceTrack(QStringLiteral("lists"), QStringLiteral("l-pass"), QStringLiteral("Take1.MP3"), audio, &one);
    EXPECT_EQ(r.Status, 200);
    EXPECT_TRUE(ShowsStatus(r, "200 OK"));
    // The cleaned name gets the prefix "rvt_", in the folder and in the playlist alike.
    EXPECT_EQ(VtFiles(), QStringList({"rvt_take1.mp3"}));
    QFile f(Vt + QStringLiteral("/rvt_take1.mp3"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), audio);
    EXPECT_EQ(Names(), QStringList({"rvt_take1.mp3", "t1.wav", "t2.wav", "t3.wav"}));
    // -2: right after the current track (t2); a path in the name stays in the folder.
    r = PostVoiceTrack(QStringLiteral("Admin"), QLatin1String(cAdminPass), QStringLiteral("../../b.wav"), Audio(300), &before);
    EXPECT_EQ(r.Status, 200);
    // The first insert moved t2 from index 1 to 2, yet it is still the current track, so -2 now
    // lands at index 3. The name "../../b.wav" lost its slashes and became "rvt_....b.wav".
    EXPECT_EQ(Names(), QStringList({"rvt_take1.mp3", "t1.wav", "t2.wav", "rvt_....b.wav", "t3.wav"}));
    EXPECT_EQ(VtFiles(), QStringList({"rvt_....b.wav", "rvt_take1.mp3"}));
    EXPECT_TRUE(SpoolLeft().isEmpty()) << SpoolLeft().join(QLatin1Char(' ')).toStdString();
}

TEST_F(RemoteUpload, VoiceTrackOfExactly64MiB)
{
    const QString one = QStringLiteral("1");
    // One buffer serves both requests: first a byte over the limit, then cut to exactly the limit.
    QByteArray audio = Audio(vc::cMaxVoiceTrackSize + 1);
    // One byte more is refused before anything is decoded or written.
    TReply r = PostVoiceTrack(QStringLiteral("lists"), QStringLiteral("l-pass"), QStringLiteral("big.wav"), audio, &one);
    // At 64 MiB, Base64 gives the same 89478488 characters for the limit and for one byte more;
    // only the padding differs, "==" against "=". The size check therefore has to take the padding
    // into account to refuse this one and accept the next.
    EXPECT_EQ(r.Status, 400);
    EXPECT_TRUE(ShowsStatus(r, "400 Size limit exceeded")) << r.Body.constData();
    EXPECT_TRUE(VtFiles().isEmpty());
    audio.chop(1);
    r = PostVoiceTrack(QStringLiteral("lists"), QStringLiteral("l-pass"), QStringLiteral("big.wav"), audio, &one);
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(VtFiles(), QStringList({"rvt_big.wav"}));
    EXPECT_EQ(QFileInfo(Vt + QStringLiteral("/rvt_big.wav")).size(), vc::cMaxVoiceTrackSize);
    QFile f(Vt + QStringLiteral("/rvt_big.wav"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would try to print both 64 MiB buffers on a
    // mismatch.
    EXPECT_TRUE(f.readAll() == audio);
    EXPECT_EQ(Names().value(0), QStringLiteral("rvt_big.wav"));
}

} // namespace
