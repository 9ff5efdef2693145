/*
 * Packs the events file, the playlists it names and, if wanted, their audio into one ZIP and posts
 * it behind a password header. RunRemoteExport copies the settings on the main thread and then
 * calls Perform, which has BuildRemoteZip fill a temporary archive, joins header and archive in a
 * second temporary file, and sends that file from its mapping. The steps below Perform fail by
 * throwing Exception; Perform turns this into the text in FErr, so a caller looks at Err and
 * Success. A warning about duplicate names comes back as a return value and stops the upload as
 * well.
 */
#include "spotwright/sw_remote.h"

#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/httpclient.h"
#include "core/inifile.h"
#include "core/mainthread.h"
#include "playback/containers.h"
#include "playback/m3u.h"
#include "spotwright/sw_export.h"
#include "spotwright/sw_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <zip.h>

namespace vc::sw {

namespace {

// Wraps one libzip archive. Adding only registers a source; libzip reads the data in zip_close, so
// added files and buffers must stay unchanged until Close returns. An object destroyed without
// Close discards the archive and writes nothing.
class TZipWriter
{
public:
    explicit TZipWriter(const QString &AFile)
    {
        int err = 0;
        FZip = zip_open(AFile.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        if (!FZip) {
            // There is no archive handle after a failed open, so Why() cannot be used and the code
            // is turned into text by hand.
            zip_error_t e;
            zip_error_init_with_code(&e, err);
            const QString why = QString::fromLocal8Bit(zip_error_strerror(&e));
            zip_error_fini(&e);
            throw Exception(QStringLiteral("Unable to create %1 (%2)").arg(AFile, why));
        }
    }
    ~TZipWriter()
    {
        if (FZip)
            zip_discard(FZip);
    }
    void AddBuffer(const QString &AName, const QByteArray &AData)
    {
        // Keeps the bytes alive until Close. The list may move its QByteArray objects as it grows,
        // but their heap data stays where it is, so pointers given to libzip earlier remain valid.
        // The final 0 below tells libzip not to free the buffer.
        FKeep.append(AData);
        zip_source_t *src = zip_source_buffer(FZip, FKeep.last().constData(), zip_uint64_t(FKeep.last().size()), 0);
        Add(AName, src, ZIP_CM_DEFLATE);
    }
    void AddFile(const QString &AName, const QString &APath, bool ADeflate)
    {
        // Start 0 and length -1 take the whole file.
        zip_source_t *src = zip_source_file(FZip, QFile::encodeName(APath).constData(), 0, -1);
        if (!src)
            throw Exception(QStringLiteral("Unable to read %1 (%2)").arg(APath, Why()));
        Add(AName, src, ADeflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE);
    }
    void Close()
    {
        // A failed zip_close leaves the handle valid, so Why() still works and the destructor can
        // discard it.
        if (zip_close(FZip) != 0)
            throw Exception(QStringLiteral("Unable to write the archive (%1)").arg(Why()));
        // After success libzip has freed the handle; clearing it keeps the destructor from
        // discarding it again.
        FZip = nullptr;
    }

private:
    zip_t *FZip = nullptr;
    QList<QByteArray> FKeep;
    QString Why() const { return QString::fromLocal8Bit(zip_strerror(FZip)); }
    void Add(const QString &AName, zip_source_t *ASrc, zip_int32_t AMethod)
    {
        // With ZIP_FL_OVERWRITE a second member of the same name replaces the first instead of
        // failing.
        const zip_int64_t idx = zip_file_add(FZip, AName.toUtf8().constData(), ASrc, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            // libzip owns the source only after a successful add, so it is freed here on failure.
            zip_source_free(ASrc);
            throw Exception(QStringLiteral("Unable to add %1 to the archive (%2)").arg(AName, Why()));
        }
        zip_set_file_compression(FZip, zip_uint64_t(idx), AMethod, 0);
    }
};

bool HasMember(const QStringList &AMembers, const QString &AName)
{
    for (const QString &m : AMembers)
        if (m.compare(AName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QByteArray TRemoteExport::BodyHeader(const QString &APassword)
{
    QByteArray out;
    // Two bytes for each UTF-16 unit. A password of 70 units gives 140, written as 0x8C 0x01: the
    // low seven bits (12) with the continuation bit, then the remaining 1. An empty password still
    // writes one zero byte, because the loop tests at its end.
    uint64_t n = uint64_t(APassword.size()) * 2;
    do {
        uchar b = uchar(n & 0x7F);
        n >>= 7;
        if (n)
            b |= 0x80;
        out.append(char(b));
    } while (n);
    for (const QChar c : APassword) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    // The length is given because the text contains zero bytes, at which append would otherwise
    // stop.
    out.append("\x01\x00\x00\x00", 4);
    return out;
}

QString TRemoteExport::UploadURL(const QString &AServer, int APort)
{
    QString host = AServer.trimmed();
    QString scheme = QStringLiteral("http");
    if (host.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
        scheme = QStringLiteral("https");
        host = host.mid(8);
    } else if (host.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)) {
        host = host.mid(7);
    }
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return QStringLiteral("%1://%2:%3").arg(scheme, host).arg(APort);
}

void TRemoteExport::InitSettings()
{
    // The values are copied so that the upload does not depend on the settings object, which a
    // later ReplaceSettings frees.
    TSpotwrightIni *s = Settings();
    FPassword = s->RemotePassword;
    FServer = s->RemoteAddress;
    FPort = s->RemotePort;
    FUserDir = SettingsFolder();
    FExportAudio = s->RemoteExportAudio;
}

QStringList TRemoteExport::CollectPlaylistAudioFiles(const QString &APlaylist)
{
    QStringList files;
    TPlaylistEntryArr entries;
    // A playlist that cannot be loaded gives an empty list, not an error.
    if (LoadM3UFile(APlaylist, entries) < 0)
        return files;
    for (const TPlaylistEntry &e : entries) {
        if (IsContainerEntry(e.Filename)) {
            QStringList inner;
            // A container is replaced by the files inside it; one that cannot be opened adds
            // nothing.
            if (TryGetContainerFiles(e.Filename, inner))
                files.append(inner);
        } else {
            files.append(e.Filename);
        }
    }
    return files;
}

QString TRemoteExport::CheckDuplicateFileNames(const QStringList &AFiles)
{
    // The archive has no folders, so equal file names would collide in it. "/a/Song.mp3" and
    // "/b/song.mp3" are both reported, whereas two names in the same folder are not compared
    // further. A path that clashes with several others is listed once.
    QStringList listed;
    for (int i = 0; i < AFiles.size(); ++i)
        for (int j = i + 1; j < AFiles.size(); ++j) {
            const QFileInfo a(AFiles.at(i)), b(AFiles.at(j));
            if (a.absolutePath() != b.absolutePath() && a.fileName().compare(b.fileName(), Qt::CaseInsensitive) == 0) {
                for (const QString &p : {a.absoluteFilePath(), b.absoluteFilePath()})
                    if (!listed.contains(p))
                        listed.append(p);
            }
        }
    if (listed.isEmpty())
        return {};
    return QStringLiteral("There are audio tracks with same file name but located in different folders. Remote audio "
                          "export will not work properly in such case. Please consider renaming the files. \n") +
           listed.join(QLatin1Char('\n'));
}

QString TRemoteExport::BuildRemoteZip(const QString &AZipFile)
{
    TZipWriter zip(AZipFile);
    QStringList members;
    QStringList audio; // sorted without regard to case, no duplicates
    if (ClearEvents) {
        // An empty member: its name alone says that ClearEvents was set.
        zip.AddBuffer(QStringLiteral("tmp_clear_events"), QByteArray());
        members.append(QStringLiteral("tmp_clear_events"));
    }
    const QString events = GetEventsFileName();
    zip.AddFile(QStringLiteral("Events.sdl"), events, true);
    members.append(QStringLiteral("Events.sdl"));
    TIniFile ini;
    ini.Load(events);
    for (const QString &section : ini.Sections()) {
        const QString fn = ini.ReadString(section, QStringLiteral("FileName"), QString());
        // Such sections name no playlist file that could be packed.
        if (fn.isEmpty() || fn == QStringLiteral("adsupdate"))
            continue;
        if (FExportAudio)
            for (const QString &a : CollectPlaylistAudioFiles(fn))
                if (!HasMember(audio, a))
                    audio.append(a);
        // Only the file name is kept, so playlists and audio share one flat list of names.
        const QString name = QFileInfo(fn).fileName();
        zip.AddFile(name, fn, true);
        members.append(name);
    }
    if (FExportAudio) {
        std::sort(audio.begin(), audio.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        // Returning the warning skips Close, so the writer's destructor throws away what was
        // collected so far.
        const QString warning = CheckDuplicateFileNames(audio);
        if (!warning.isEmpty())
            return warning;
        for (const QString &a : std::as_const(audio)) {
            const QString name = QFileInfo(a).fileName();
            // Missing tracks are passed over without an error. A name already taken is skipped
            // too, since adding it would overwrite the earlier member, for example a playlist.
            if (!QFileInfo(a).isFile() || HasMember(members, name))
                continue;
            // Stored without deflating, as audio formats that are already compressed would hardly
            // shrink.
            zip.AddFile(name, a, false);
            members.append(name);
        }
    }
    // The sources are read here, so a file that became unreadable after it was added shows up as
    // an error at this point.
    zip.Close();
    return {};
}

void TRemoteExport::Perform()
{
    FErr.clear();
    FSuccess = false;
    // FUserDir has to end with a slash, because the folder name is simply appended.
    const QString temp = FUserDir + QStringLiteral("Temp/");
    QDir().mkpath(temp);
    // Unique names: two uploads at once (two profiles, two programs) never share a file.
    QTemporaryFile zipFile(temp + QStringLiteral("AdsRemoteOut2-XXXXXX.zip"));
    if (!zipFile.open()) {
        FErr = QStringLiteral("Unable to create %1 (%2)").arg(zipFile.fileTemplate(), zipFile.errorString());
        return;
    }
    // The file stays on disk under its unique name until zipFile is destroyed; libzip then writes
    // to it by name.
    zipFile.close();
    try {
        const QString warning = BuildRemoteZip(zipFile.fileName());
        if (!warning.isEmpty()) {
            FErr = warning;
            return;
        }
        // The body (header and archive) in a file of its own, sent from its mapping: an
        // archive with the audio may be larger than memory would like to hold twice.
        QTemporaryFile bodyFile(temp + QStringLiteral("AdsRemoteOut-XXXXXX.zip"));
        // Opened anew by name, because libzip may put a new file in place of the one zipFile
        // created.
        QFile archive(zipFile.fileName());
        if (!bodyFile.open() || !archive.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Unable to prepare the upload in %1").arg(temp));
        bool written = bodyFile.write(BodyHeader(FPassword)) >= 0;
        while (written && !archive.atEnd()) {
            const QByteArray chunk = archive.read(1 << 20);
            // An empty chunk before the end means a read error; without this test the loop would
            // never finish.
            written = !chunk.isEmpty() && bodyFile.write(chunk) == chunk.size();
        }
        // Flushed before mapping, since the mapping shows only what has left the write buffer.
        if (!written || !bodyFile.flush())
            throw Exception(QStringLiteral("Unable to write %1 (%2)").arg(bodyFile.fileName(), bodyFile.errorString()));
        archive.close();
        // Frees the disk space of the first copy before the possibly long transfer.
        QFile::remove(zipFile.fileName());
        uchar *mapped = bodyFile.map(0, bodyFile.size());
        if (!mapped)
            throw Exception(QStringLiteral("Unable to read %1 (%2)").arg(bodyFile.fileName(), bodyFile.errorString()));
        // No copy is made: the array points into the mapping, so bodyFile must stay open until
        // Post has returned.
        const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), bodyFile.size());
        THTTPClient *client = CreateHTTPClient();
        // The body carries the password: it goes to this address only.
        client->HandleRedirects = false;
        // A failed transfer is turned into text here, inside the outer try, so that FreeHTTPClient
        // below is still reached.
        try {
            // Labelled as plain bytes: without a type the transfer library would call it a form.
            client->Post(UploadURL(FServer, FPort), body, QByteArrayLiteral("application/octet-stream"));
            FSuccess = true;
        } catch (const EHTTPProtocolError &e) {
            // The text of the server's answer comes first, followed by the protocol message in
            // parentheses.
            FErr = QString::fromUtf8(e.ErrorBody()) + QStringLiteral(" (") + e.Message() + QLatin1Char(')');
        } catch (const Exception &e) {
            FErr = e.Message();
        }
        FreeHTTPClient(client);
    } catch (const Exception &e) {
        FErr = e.Message();
    }
}

bool RunRemoteExport(QString &AError, bool AClear)
{
    TRemoteExport r;
    r.ClearEvents = AClear;
    RunMethodInMainThread(&r, &TRemoteExport::InitSettings);
    r.Perform();
    // Empty after a successful upload, since Perform clears the text at its start.
    AError = r.Err();
    return r.Success();
}

} // namespace vc::sw
