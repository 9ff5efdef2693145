// The remote actions on one playlist track's information and picture, and the export of a
// whole library, streamed as the database delivers it.
#include "core/exception.h"
#include "core/formatting.h"
#include "core/playedtracks.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/utils.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_playedhistory.h"
#include "player/remote/vc_remote.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <memory>

namespace vc {

namespace {

// Answers with an Info element that holds at most one Track. APos counts from 1, so position 1
// reads index 0. Position 0, one past the end, or the -1 the dispatcher passes for a missing
// parameter finds nothing and leaves Info empty.
void GetTrackInfoXml(TRemoteControl &ARemote, int APos, TRemoteAnswer &AAnswer)
{
    TRemoteXml xml;
    xml.Line(QStringLiteral("<Info>"));
    QString line;
    // The lambda fills line by reference and the XML is put together after RunMain returns, so the
    // playlist item is touched only inside the call.
    ARemote.RunMain([&] {
        TPlayback *pb = ARemote.Host() ? ARemote.Host()->MainPlayback() : nullptr;
        TPlaylist *pl = pb ? pb->CurrentPlaylist() : nullptr;
        const int idx = APos - 1;
        if (!pl || idx < 0 || idx >= pl->Count())
            return;
        const TPlaylistItem *item = pl->GetPlaylistItem(idx);
        line = AddXmlAttribute(TrackToXMLElement(item->T, txLyrics, QString()), QStringLiteral("FT_IDX"),
                               QString::number(item->GetFileType()));
    });
    if (!line.isEmpty()) {
        xml.Line(QStringLiteral("<Track>"));
        xml.Line(line);
        xml.Line(QStringLiteral("</Track>"));
    }
    xml.Line(QStringLiteral("</Info>"));
    xml.Into(AAnswer);
}

// ANext: the next track's picture, else the current one's.
void GetTrackArtwork(TRemoteControl &ARemote, bool ANext, TRemoteAnswer &AAnswer)
{
    // Only the filename is taken inside RunMain. The tags and the picture are read from disk
    // afterwards, outside that call and into a local entry.
    QString fn;
    ARemote.RunMain([&] {
        TPlayback *pb = ARemote.Host() ? ARemote.Host()->MainPlayback() : nullptr;
        TPlaylist *pl = pb ? pb->CurrentPlaylist() : nullptr;
        if (ANext) {
            if (TPlaylistItem *nt = pb ? pb->NextTrack() : nullptr)
                fn = nt->GetFilename();
        } else if (TPlaylistItem *cur = pl ? pl->CurrentTrack() : nullptr) {
            fn = cur->T.Filename;
        }
    });
    // Returning here leaves the answer as the caller prepared it; status and body are set only
    // once there is a file to read.
    if (fn.isEmpty() || !QFile::exists(fn))
        return;
    QBuffer picture;
    picture.open(QIODevice::ReadWrite);
    TPlaylistEntry t;
    GetTrackInfo(fn, t, 0, &picture);
    AAnswer.Status = 200;
    AAnswer.Body = picture.data();
    AAnswer.HasContent = true;
}

// Builds one self-closing Track element. Text goes through XMLEscape, since a quote or an
// ampersand in a title would break the attribute. The add helper escapes nothing itself, so a new
// text field has to be wrapped in e.
QString LibraryTrackLine(const TPlaylistEntry &T)
{
    const auto e = [](const QString &S) { return XMLEscape(S); };
    QString s = QStringLiteral("<Track ");
    const auto add = [&s](const char *AName, const QString &AValue) {
        s += QLatin1String(AName) + QStringLiteral("=\"") + AValue + QStringLiteral("\" ");
    };
    add("title", e(T.Title));
    add("artist", e(T.Artist));
    add("album", e(T.Album));
    add("year", e(T.Year));
    add("comment", e(T.Comment));
    add("genre", e(T.Genre));
    add("filename", e(T.Filename));
    add("duration", QString::number(T.Duration));
    add("DateAdded", e(T.DateAdded));
    add("BPM", e(T.BPM));
    add("Rating", QString::number(T.Rating));
    add("Language", e(T.Language));
    add("Gender", QString::number(T.Gender));
    add("PlayCount", QString::number(T.PlayCount));
    add("DateLastPlayed", e(T.DateLastPlayed));
    add("Identifier", e(T.Identifier));
    add("StartDate", e(T.StartDate));
    add("EndDate", e(T.EndDate));
    add("TagsList", e(T.TagsList));
    add("CueIn", QString::number(T.CueIn));
    add("CueOut", QString::number(T.CueOut));
    add("FadeIn", QString::number(T.FadeIn));
    add("FadeOut", QString::number(T.FadeOut));
    add("MixPoint", QString::number(T.MixPoint));
    add("HookIn", QString::number(T.HookIn));
    add("HookOut", QString::number(T.HookOut));
    // Indexes 0 to 4 become the attributes VcField1 to VcField5. The temporary byte array behind
    // constData lives until the add call ends, long enough for the name to be appended.
    for (int i = 0; i < 5; ++i)
        add(QStringLiteral("VcField%1").arg(i + 1).toLatin1().constData(), e(T.VcField[size_t(i)]));
    return s + QStringLiteral("/>");
}

// Written to a file of its own in pieces of about 1 MiB as the database delivers the tracks,
// on a connection of its own: a large library never lies in memory whole, and however slowly
// the client reads, nothing the player needs stays locked meanwhile.
void ReadLibrary(const QString &AName, TRemoteAnswer &AAnswer)
{
    // Without a database, or when the lookup gives -1, the answer stays untouched; the failures
    // further down throw instead.
    const int32_t id = dmSQLite ? dmSQLite->LibraryGetIdByName(AName) : -1;
    if (id == -1)
        return;
    // Shared ownership lets the answer keep the file after this function ends. QTemporaryFile
    // deletes its file when destroyed, so the export goes with its last owner, also when an
    // exception leaves this function.
    auto file = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vc_export_XXXXXX"));
    if (!file->open())
        throw Exception(QStringLiteral("Library export: ") + file->errorString());
    constexpr qsizetype cBuffer = 1048576;
    QByteArray buf("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TracksList>\r\n<Version version=\"1\"/>\r\n");
    bool written = true;
    // The first failed or short write is remembered in written and stops later writes, yet the
    // buffer is still emptied, so memory stays bounded while the select runs on.
    const auto flush = [&] {
        written = written && file->write(buf) == buf.size();
        buf.clear();
    };
    const bool read = dmSQLite->LibrarySelectOwnConnection(id, [&](const TPlaylistEntry &T) {
        buf += LibraryTrackLine(T).toUtf8();
        buf += "\r\n";
        if (buf.size() >= cBuffer)
            flush();
    });
    buf += "</TracksList>\r\n";
    flush();
    // A library read only in part is an error, never a document that looks whole.
    if (!read)
        throw Exception(QStringLiteral("Library export: the library could not be read"));
    // QFile may still hold bytes in its own buffer, so an error such as a full disk can show up
    // only at this flush.
    if (!written || !file->flush())
        throw Exception(QStringLiteral("Library export: ") + file->errorString());
    AAnswer.Status = 200;
    AAnswer.ContentType = "text/xml; charset=UTF-8";
    AAnswer.HasContent = true;
    AAnswer.File = std::move(file);
}

// The picture for the stream outputs and the now-playing export; it also goes to the track
// that started just now when the export keeps pictures of played tracks.
void SetArtwork(TRemoteControl &ARemote, const QString &AData, TRemoteAnswer &AAnswer)
{
    // The query holds the picture, so the request-line limit (8192 bytes) caps its size.
    constexpr qsizetype cMaxBase64 = 8192;
    // At the limit, 8192 Base64 characters decode to at most 6144 bytes (8192 / 4 * 3).
    if (AData.size() > cMaxBase64) {
        AAnswer.Text(QStringLiteral("E009: Invalid value"), 414);
        return;
    }
    // Without the abort option Qt skips invalid characters and would hand back a damaged picture
    // instead of an error.
    const auto decoded = QByteArray::fromBase64Encoding(AData.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        AAnswer.Text(QStringLiteral("E009: Invalid value"), 400);
        return;
    }
    const QByteArray picture = *decoded;
    ARemote.RunMain([&] {
        INowPlayingService *np = NowPlayingService();
        if (!np)
            return;
        np->SetBroadcastArtwork(picture);
        np->SetCurrentArtwork(picture);
        np->DoExportCurrent();
        const TPlayerIni *ini = PlayerIni();
        const int32_t count = GetPlayedTracksAddCount();
        // The picture counts for the played track only within 4999 ms of its being added: added at
        // 10000, it is exported at 14999 but not at 15000. Comparing count with LastPlayedId keeps
        // a track that was already exported from being exported again.
        if (ini && ini->ArtworkExportRecent && GetTickCountMS() - PlayedTracks().GetLastAddTS() <= 4999 &&
            count != np->LastPlayedId())
            np->DoExportPlayed(np->CurrentTrackPicture(), count);
    });
    AAnswer.Text(QStringLiteral("OK"));
}

} // namespace

// The result tells only whether the action name belongs here, not whether it succeeded: a handler
// that refuses or finds nothing still gives true. Exceptions from the library export pass through
// to the caller.
bool DispatchTrackAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                         TRemoteAnswer &AAnswer)
{
    if (AAction == QLatin1String("trackinfo"))
        GetTrackInfoXml(ARemote, AQuery.Int(QStringLiteral("pos"), -1), AAnswer);
    else if (AAction == QLatin1String("trackartwork"))
        GetTrackArtwork(ARemote, false, AAnswer);
    else if (AAction == QLatin1String("nexttrackartwork"))
        GetTrackArtwork(ARemote, true, AAnswer);
    else if (AAction == QLatin1String("setartwork"))
        SetArtwork(ARemote, AQuery.Value(QStringLiteral("data")), AAnswer);
    else if (AAction == QLatin1String("library"))
        ReadLibrary(AQuery.Value(QStringLiteral("filename")), AAnswer);
    else
        return false;
    return true;
}

} // namespace vc
