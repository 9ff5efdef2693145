/*
 * Turns the playing track into now-playing text and a resized picture, and hands both to worker
 * threads that write files, upload by FTP and send the user's HTTP requests. ExportNowPlaying is
 * the main path: it remembers the entries, builds the text, has TExportData export the picture,
 * then starts the FTP and HTTP jobs with copies of what they need. Settings are read on the
 * calling thread, so the upload and request code works from its own values. File jobs take a
 * generation number for their target path before their thread starts, which lets the newest write
 * win. The export must run on the main thread, and the picture should be set with
 * SetCurrentArtwork before it.
 */
#include "player/broadcast/vc_nowplaying.h"

#include "audio/relay_relay.h"
#include "core/boundedread.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/entrykinds.h"
#include "core/httpclient.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/utils.h"
#include "platform/winapi/oserror.h"
#include "playback/filetypes.h"
#include "playback/playliststate.h"
#include "playback/reporting.h"
#include "playback/titlemacros.h"
#include "playback/urlencoding.h"
#include "player/broadcast/broadcast_artwork.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/broadcast/broadcast_title.h"
#include "player/broadcast/vc_publish.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <map>
#include <memory>

namespace vc {

namespace {

// In an export, a job whose kind already has 15 threads running is dropped, so a dead server or
// drive cannot pile up threads. The dropped text write is reported; FTP, HTTP and picture jobs are
// skipped silently, and the next export tries again.
constexpr int MaxThreadsPerKind = 15;
constexpr int KeptRecentPictures = 20;

TThreadCounter GNPThreads{0};
TThreadCounter GFTPThreads{0};
TThreadCounter GHTTPThreads{0};
TThreadCounter GArtworkThreads{0};

// The entries of the latest ExportNowPlaying call, kept even when every kind of export is switched
// off.
TLastExportData GLastExportData;
// These three callbacks may be unset, so each use tests the function before calling it. They have
// no lock: set them on the main thread, where the export and the request test call them.
std::function<QString()> GNextTrackCastTitle;
std::function<std::optional<TPlaylistEntry>()> GPlayingEntry;
std::function<TPlayedSongRequest()> GLastSongRequest;

// The host of the TuneIn AIR now-playing API: its requests want artist and title apart.
const QString TuneInAirHost = QStringLiteral("air.radiotime.com");

// ---- files: one writer per target, the latest wins ---------------------------------------

struct TTargetState
{
    // ClaimTarget also takes this lock to raise Latest, so a writer that has passed its check
    // cannot be overtaken until its file is finished.
    QMutex Lock;        // held while the file is written
    uint64_t Latest = 0; // generation of the newest write asked for
    // Generation of the last write that went ahead; it never exceeds Latest.
    uint64_t Written = 0;
};
// Guards the map itself; the counters inside an entry belong to that entry's own Lock. Where both
// are needed, this one is taken first.
QMutex GTargetsLock;
// Shared pointers let a worker keep its target's state without holding the map's lock while it
// writes.
std::map<QString, std::shared_ptr<TTargetState>> GTargets;

// Hands out the next generation for a path. Two quick exports to one file get 1 and 2; whichever
// thread runs first, the content of 2 is what stays, because WriteTargetFile drops 1 once 2 has
// been claimed.
std::pair<std::shared_ptr<TTargetState>, uint64_t> ClaimTarget(const QString &APath)
{
    QMutexLocker l(&GTargetsLock);
    auto &s = GTargets[APath];
    // The first use of a path finds a null pointer that operator[] has just inserted.
    if (!s)
        s = std::make_shared<TTargetState>();
    QMutexLocker sl(&s->Lock);
    return {s, ++s->Latest};
}

// Writes (or with an empty ADelete deletes) the file unless a newer write for it was asked
// for meanwhile. A reader always sees a whole file: it is replaced by a rename.
void WriteTargetFile(const std::shared_ptr<TTargetState> &AState, uint64_t AGen, const QString &APath,
                     const QByteArray &AData, bool ADelete)
{
    QMutexLocker l(&AState->Lock);
    // Dropping an overtaken write is no error: the job that holds the newer generation brings the
    // file up to date.
    if (AGen < AState->Latest || AGen <= AState->Written)
        return;
    // Marked before the work, so a write that fails counts as done and is not tried again under
    // the same generation.
    AState->Written = AGen;
    if (ADelete) {
        // A file that is already gone is the wanted result, so only a failed removal of an
        // existing file is an error.
        if (QFileInfo::exists(APath) && !QFile::remove(APath))
            throw EFCreateError(QStringLiteral("Cannot delete file \"%1\"").arg(APath));
        return;
    }
    // The target folder may not exist yet, for instance on the first export after the setting was
    // changed.
    QDir().mkpath(QFileInfo(APath).absolutePath());
    WriteFileAtomically(APath, AData);
}

bool StartFileWrite(TThreadCounter &ACounter, const QString &APath, const QByteArray &AData, bool ADelete,
                    const QString &AErrorPrefix)
{
    // The generation is claimed here, on the calling thread, so "newest" follows the order of the
    // calls and not the order in which the system happens to start the threads.
    auto [state, gen] = ClaimTarget(APath);
    // The bindings are copied into named captures because structured bindings cannot be captured
    // directly before C++20. The shared pointer keeps the lock alive for the thread.
    return StartCountedThread(ACounter, [state = state, gen = gen, APath, AData, ADelete, AErrorPrefix] {
        try {
            WriteTargetFile(state, gen, APath, AData, ADelete);
        } catch (const Exception &e) {
            ReportErrorNoNotify(AErrorPrefix + e.Message());
        }
    });
}

// ---- text ------------------------------------------------------------------------------------

QString Attr(const char *AName, const QString &AValue)
{
    // The leading blank lets attributes be joined without separators. Values pass through
    // XMLEscape here, so callers hand in raw text.
    return QLatin1Char(' ') + QLatin1String(AName) + QStringLiteral("=\"") + XMLEscape(AValue) + QLatin1Char('"');
}

// Minutes and seconds below one hour, hours in front from there on: 125000 ms gives "02:05" and
// 3725000 ms gives "1:02:05". Zero or a negative length counts as unknown and gives dashes.
QString DurationText(int32_t AMs)
{
    if (AMs <= 0)
        return QStringLiteral("\u2013\u2013:\u2013\u2013");
    const int s = AMs / 1000;
    if (s < 3600)
        return QString::asprintf("%.2d:%.2d", s / 60, s % 60);
    return QString::asprintf("%d:%.2d:%.2d", s / 3600, (s / 60) % 60, s % 60);
}

// "%.2f" with a full stop whatever the locale.
QString SecondsText(int32_t AMs)
{
    return QString::number(double(AMs) / 1000.0, 'f', 2);
}

// Puts an attribute into a finished element by cutting its last three characters, " />", and
// adding them again. The element must end in exactly that text, or real content would be cut.
QString AddAttr(const QString &AElement, const QString &AAttr)
{
    return AElement.left(AElement.size() - 3) + AAttr + QStringLiteral(" />");
}

QString XMLDocument(const QString &ABody)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<PLAYER name=\"Vellacast\" version=\"")
           + XMLEscape(GetExeVersion(QCoreApplication::applicationFilePath())) + QStringLiteral("\">\r\n") + ABody
           + QStringLiteral("\r\n</PLAYER>");
}

// Wraps a neighbour track in its own tag, giving for example <NEXTTRACK><TRACK ... /></NEXTTRACK>.
// The title comes from the entry itself, since the txCast flag would add the listener count and
// show name of the moment as well.
QString SideElement(const char *ATag, const TPlaylistEntry &AEntry)
{
    return QStringLiteral("<%1>").arg(QLatin1String(ATag)) + TrackToXMLElement(AEntry, txLyrics | txFileType, QString())
               .chopped(3)
           + Attr("CASTTITLE", AEntry.CastTitle) + QStringLiteral(" />") + QStringLiteral("</%1>").arg(QLatin1String(ATag));
}

// Lines of a text as the file gets them: every line, the last included, ends with CR LF;
// an ending line break adds no empty line.
QString WithCRLFLines(const QString &AText)
{
    if (AText.isEmpty())
        return {};
    // The two-character break stands first in the pattern; otherwise CR LF would count as two
    // breaks and double every line. "a\n\nb" keeps its blank line and becomes three lines, while
    // "a\n" stays one.
    QStringList lines = AText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (const QString &l : lines)
        out += l + QStringLiteral("\r\n");
    return out;
}

// Encoding 1 is UTF-8 without a byte order mark, 2 is the ANSI code page, and any other value is
// UTF-8 with the mark in front. Even an empty text gets the mark in that last case.
QByteArray EncodeText(const QString &AText, int AEncoding)
{
    const QString t = WithCRLFLines(AText);
    if (AEncoding == 1)
        return t.toUtf8();
    if (AEncoding == 2)
        return StringToAnsi(t);
    return QByteArray("\xEF\xBB\xBF") + t.toUtf8();
}

QString ReplaceNoCase(QString S, const QString &AMacro, const QString &AValue)
{
    return S.replace(AMacro, AValue, Qt::CaseInsensitive);
}

// An entry whose IsNext is 1 carries its own title; for other values the playout is asked, and
// without a callback the title is empty.
QString NextTitle(const TPlaylistEntry &ANext)
{
    if (ANext.IsNext == 1)
        return ANext.CastTitle;
    return GNextTrackCastTitle ? GNextTrackCastTitle() : QString();
}

// Copies the FTP settings into a value the worker can own, so a change of the settings during an
// upload does not reach it.
TFTPTarget FTPTargetFromSettings(const TPlayerIni &P)
{
    TFTPTarget t;
    t.Host = P.sFTPServer;
    t.Port = P.iFTPPort;
    t.User = P.sFTPUser;
    t.Password = P.sFTPPassword;
    t.Dir = P.sFTPDir;
    t.Passive = P.bFTPPasv;
    t.ExplicitTLS = P.FTPUseTLS == 1;
    return t;
}

QString FileNamePart(const QString &APath)
{
    return QFileInfo(APath).fileName();
}

// Uploads the text (unless empty AText is meant: APictureOnly) and the picture; without a
// picture a stale one on the server is deleted.
void RunFTPUpload(const TFTPTarget &ATarget, const QString &AExportFN, const QString &AArtworkFN,
                  const QByteArray &AText, const QByteArray &APicture, bool APictureOnly)
{
    // The steps share one handler: when the text upload fails, the picture is not attempted and a
    // single error is reported.
    try {
        if (!APictureOnly)
            FTPUpload(ATarget, AExportFN, AText);
        if (!APicture.isEmpty())
            FTPUpload(ATarget, AArtworkFN, APicture);
        else if (!AArtworkFN.isEmpty()) {
            // The folder is listed first so that the common case, no picture on the server, does
            // not end in a failed delete and an error line on each track.
            bool listed = true;
            try {
                listed = FTPListNames(ATarget).contains(AArtworkFN);
            } catch (const ETransferError &) {
                listed = true; // cannot tell: delete anyway
            }
            if (listed)
                FTPDelete(ATarget, AArtworkFN);
        }
    } catch (const Exception &e) {
        ReportErrorNoNotify(QStringLiteral("FTP error: %1").arg(e.Message()));
    }
}

// A copy of one request's settings, made on the calling thread so the worker never reads the live
// list.
struct THttpReq
{
    bool Enabled = false;
    QString URL;
    bool NotifyPlayback = false;
    QString ReqType;
    QString Name;
};

QList<THttpReq> CopyRequests(const TPlayerIni &P)
{
    QList<THttpReq> out;
    for (int i = 0; i < P.HTTPReq->Count(); ++i) {
        const THTTPRequest *r = P.HTTPReq->Items(i);
        out << THttpReq{r->Enabled, r->URL, r->NotifyPlayback, r->RequestType, r->Name};
    }
    return out;
}

// An "@" without any ":" marks a mail address. A web URL has a ":" after its scheme, so one with a
// user name before its host is not mistaken for mail.
bool IsMailRequest(const QString &AURL)
{
    return !AURL.contains(QLatin1Char(':')) && AURL.contains(QLatin1Char('@'));
}

QString RequestError(int ANumber, const QString &AName, const QString &AError)
{
    return RequestErrorText(QStringLiteral("HTTP Request"), ANumber, AName, AError);
}

// AValues is taken by value because the split below changes the entry, and the other requests of
// the same run must still see the original title and artist.
void SendOneRequest(const THttpReq &AReq, TRequestValues AValues, const QString &AUserAgent)
{
    if (AReq.URL.contains(TuneInAirHost, Qt::CaseInsensitive) && AValues.Entry.Artist.isEmpty())
        SplitArtistTitle(AValues.Entry.Title, AValues.Entry.Artist, AValues.Entry.Title);
    // Expansion comes before sending, with values percent-encoded. A "?" or "&" inside a cast
    // title therefore cannot move the point where SendUserHTTPRequest cuts a POST body from the
    // URL.
    SendUserHTTPRequest(AReq.ReqType, ExpandRequestMacros(AReq.URL, AValues, true), AUserAgent);
}

// Sends the requests one after another on a single thread, so a slow server delays those behind
// it. Each failure is reported on its own and the loop goes on. Numbers in messages are positions
// in AReqs, counting skipped ones: with the first two disabled, the third is still "#3".
void RunRequests(const QList<THttpReq> &AReqs, const TRequestValues &AValues, const QString &AUserAgent)
{
    for (int i = 0; i < AReqs.size(); ++i) {
        const THttpReq &r = AReqs[i];
        if (!r.Enabled || IsMailRequest(r.URL) || !r.NotifyPlayback)
            continue;
        if (r.URL.toLower().startsWith(QLatin1String("run "))) {
            const QStringList args = BuildRunRequestArgs(r.URL, AValues);
            // With nothing after "run " there is no program to start, which is reported like a
            // missing file. Otherwise the first part is the program and the rest its arguments.
            const int err = args.isEmpty() ? ENOENT : StartProcessArgv(args.first(), args.mid(1));
            if (err != 0)
                ReportErrorNoNotify(QStringLiteral("HTTP Request (#%1) error [run program]: %2")
                                        .arg(i + 1)
                                        .arg(SysErrorMessage(err)));
            continue;
        }
        try {
            SendOneRequest(r, AValues, AUserAgent);
        } catch (const EHTTPProtocolError &e) {
            // An error at the protocol level may carry the server's own reply, which often names
            // the reason, so the body is added to the message.
            ReportErrorNoNotify(RequestError(
                i + 1, r.Name,
                QStringLiteral("%1 \"%2\"").arg(e.Message(), QString::fromUtf8(e.ErrorBody()))));
        } catch (const Exception &e) {
            ReportErrorNoNotify(RequestError(i + 1, r.Name, e.Message()));
        }
    }
}

// The listener's message belongs to this track if the file is the same, ignoring case, and the
// request is younger than the track's length plus ten minutes. For a 200000 ms track that is
// 800000 ms; an older match counts as an ordinary later play of the file. A negative length counts
// as 0.
QString RequestMessageFor(const TPlaylistEntry &AEntry)
{
    if (!GLastSongRequest)
        return {};
    const TPlayedSongRequest r = GLastSongRequest();
    if (!r.FN.isEmpty() && r.FN.compare(AEntry.Filename, Qt::CaseInsensitive) == 0
        && GetTickCountMS() - r.TS < int64_t(std::max(AEntry.Duration, 0)) + 600000)
        return r.Msg;
    return {};
}

void StartHTTPThread(const TRequestValues &AValues, QList<THttpReq> AReqs)
{
    // Read before the thread starts, as the worker must not touch the settings.
    const QString ua = PlayerIni()->HTTPRequestUserAgent;
    StartCountedThread(GHTTPThreads, [AValues, AReqs = std::move(AReqs), ua] { RunRequests(AReqs, AValues, ua); });
}

// The extension alone decides, in any case: "cover.JPEG" is JPEG. The result -1 means no supported
// picture format, and callers must test for it before resizing.
int ArtworkFileFormat(const QString &AFileName)
{
    const QString ext = QFileInfo(AFileName).suffix().toLower();
    if (ext == QLatin1String("png"))
        return afPNG;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return afJPEG;
    return -1;
}

// The recent-picture files as (number, path): the file-name pattern of the setting with
// its number in place of "%N"; other files of the folder are never touched.
QList<std::pair<qint64, QString>> RecentArtworkFiles()
{
    // The fixed parts of the name are found by filling in two numbers that differ in every digit
    // and comparing the results. A pattern "art/recent-%N.png" leaves "art/recent-" as the prefix
    // and ".png" as the suffix.
    const QString a = GetRecentArtworkExportFileName(1111111);
    const QString b = GetRecentArtworkExportFileName(2222222);
    // Equal names mean the pattern holds no number. Returning nothing keeps the clean-up from
    // deleting a fixed file.
    if (a == b)
        return {};
    int pre = 0;
    while (pre < a.size() && pre < b.size() && a[pre] == b[pre])
        ++pre;
    int suf = 0;
    // The limits subtract the prefix length so that prefix and suffix can never claim the same
    // characters.
    while (suf < a.size() - pre && suf < b.size() - pre && a[a.size() - 1 - suf] == b[b.size() - 1 - suf])
        ++suf;
    const QString prefix = a.left(pre);
    const QString suffix = a.right(suf);
    if (suffix.contains(QLatin1Char('/')))
        return {}; // the number names a folder, not a file
    // The extra "x" stands for a file name: with a prefix such as "art/" the folder is then "art"
    // itself.
    const QString folder = QFileInfo(prefix + QLatin1Char('x')).absolutePath();
    const QString namePrefix = prefix.mid(prefix.lastIndexOf(QLatin1Char('/')) + 1);
    // Both parts are escaped since a dot or bracket in the setting is plain text here, and the
    // anchors keep longer names that merely contain the pattern out of the list.
    const QRegularExpression re(QStringLiteral("^") + QRegularExpression::escape(namePrefix) + QStringLiteral("(\\d+)")
                                + QRegularExpression::escape(suffix) + QStringLiteral("$"));
    QList<std::pair<qint64, QString>> out;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &n : names) {
        const auto m = re.match(n);
        // Eighteen digits always fit into a qint64; a longer number would fail to convert and sort
        // as 0.
        if (m.hasMatch())
            out.append({m.captured(1).left(18).toLongLong(), folder + QLatin1Char('/') + n});
    }
    return out;
}

} // namespace

// ---- the TRACK element ---------------------------------------------------------------------

QString TrackToXMLElement(const TPlaylistEntry &AEntry, int AFlags, const QString &ACastTitle)
{
    // Builds the element in one piece and lets the flags add their attributes at the end. Whatever
    // is changed here, the result must keep ending in " />", as AddAttr and SideElement cut
    // exactly those three characters.
    const TPlaylistEntry &e = AEntry;
    QString s = QStringLiteral("<TRACK") + Attr("ARTIST", e.Artist.trimmed()) + Attr("TITLE", e.Title.trimmed())
                + Attr("ALBUM", e.Album.trimmed()) + Attr("YEAR", e.Year.trimmed()) + Attr("GENRE", e.Genre.trimmed())
                + Attr("COMMENT", e.Comment.trimmed()) + Attr("FILENAME", e.Filename)
                + Attr("DURATION", DurationText(e.Duration)) + QLatin1Char(' ');
    if (AFlags & txStarted)
        s += Attr("STARTED", NowInTimeZone().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    s += Attr("PLAYCOUNT", QString::number(e.PlayCount)) + Attr("LASTPLAYED", e.DateLastPlayed)
         + Attr("INTRO", SecondsText(e.Intro)) + Attr("OUTRO", SecondsText(e.Outro)) + Attr("LANGUAGE", e.Language)
         + Attr("RATING", QString::number(e.Rating)) + Attr("BPM", e.BPM) + Attr("TAGS", e.TagsList)
         + Attr("PUBLISHER", e.Publisher) + Attr("ALBUMARTIST", e.AlbumArtist) + Attr("COMPOSER", e.Composer)
         + Attr("COPYRIGHT", e.Copyright) + Attr("TRACKNUMBER", e.TrackNumber);
    // The five custom fields become F1 to F5, taken from indexes 0 to 4.
    for (int i = 0; i < 5; ++i)
        s += Attr(QStringLiteral("F%1").arg(i + 1).toLatin1().constData(), e.VcField[size_t(i)]);
    s += QStringLiteral(" />");
    if (AFlags & txCast) {
        s = AddAttr(s, Attr("CASTTITLE", ACastTitle));
        s = AddAttr(s, Attr("LISTENERS", QString::number(GetTotalListeners())));
        const QString show = GetShowName();
        if (!show.isEmpty())
            s = AddAttr(s, Attr("SHOWNAME", show));
    }
    if (AFlags & txLyrics)
        s = AddAttr(s, Attr("LYRICS", e.Lyrics));
    if (AFlags & txFileType) {
        const int idx = GetEntryFileTypeIndex(e, 0);
        QString name;
        // Without a profile, or with an index outside its list, the name stays empty while both
        // attributes are still written, so readers find the same set each time.
        if (TProfileStd *p = Profile(); p && p->GetFileTypes() && idx >= 0 && idx < p->GetFileTypes()->Count())
            name = p->GetFileTypes()->Items(idx)->Name;
        s = AddAttr(s, Attr("FILETYPE_IDX", QString::number(idx)));
        s = AddAttr(s, Attr("FILETYPE_NAME", name));
    }
    return s;
}

// ---- requests --------------------------------------------------------------------------------

QString ExpandRequestMacros(const QString &AText, const TRequestValues &AValues, bool AURLEncode)
{
    // The request's own macros match in lower case only; other spellings stay in the text that
    // goes to ExpandTitleMacros.
    static const QRegularExpression own(QStringLiteral("%casttitle|%xmldata|%requestedmsg|%artwork"));
    const int flags = tfWeather | (AURLEncode ? tfEscapeValues : 0);
    // Percent-encoding matters even for the Base64 picture, because its "+", "/" and "=" have
    // meanings of their own in a query.
    const auto value = [&](const QString &AMacro) {
        QString v;
        if (AMacro == QLatin1String("%casttitle"))
            v = AValues.CastTitle;
        else if (AMacro == QLatin1String("%xmldata"))
            v = AValues.XML;
        else if (AMacro == QLatin1String("%requestedmsg"))
            v = AValues.RequestMsg;
        else
            v = QString::fromLatin1(AValues.Picture.toBase64());
        return AURLEncode ? QString::fromLatin1(QUrl::toPercentEncoding(v)) : v;
    };
    // The title macros only ever see the text between our own macros, so no value put in
    // is expanded again.
    QString out;
    // End of the last macro handled. In "s=%casttitle&a=1" the piece "s=" is expanded first, then
    // the title is put in and this becomes 12, and the rest, "&a=1", is expanded after the loop. A
    // title that itself contains "%artwork" goes out as it is.
    qsizetype at = 0;
    auto it = own.globalMatch(AText);
    while (it.hasNext()) {
        const auto m = it.next();
        out += ExpandTitleMacros(AText.mid(at, m.capturedStart() - at), AValues.Entry, flags);
        out += value(m.captured());
        at = m.capturedEnd();
    }
    out += ExpandTitleMacros(AText.mid(at), AValues.Entry, flags);
    return out;
}

QStringList BuildRunRequestArgs(const QString &AURL, const TRequestValues &AValues)
{
    // Splitting before expanding keeps a title with blanks or quotes inside its one argument: "run
    // notify %casttitle" always yields two parts. Nothing is URL-encoded, since the program gets
    // the values directly.
    QStringList args = SplitCommandLine(AURL.mid(4).trimmed());
    for (QString &a : args)
        a = ExpandRequestMacros(a, AValues, false);
    return args;
}

// ---- the export ------------------------------------------------------------------------------

QString NowPlayingTarget()
{
    QString fn = PlayerIni()->XMLExportFileName;
    if (fn.trimmed().isEmpty())
        return {};
    fn.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The setting's original text is tested as well, because a leading backslash has become "/" by
    // now and can look absolute. "\out\now.xml" is thus meant relative to the user folder: the
    // slashes are stripped below and "out/now.xml" is appended.
    if (QDir::isAbsolutePath(fn) && !PlayerIni()->XMLExportFileName.startsWith(QLatin1Char('\\')))
        return fn;
    while (fn.startsWith(QLatin1Char('/')))
        fn.remove(0, 1);
    return UsrDir() + fn;
}

QString ExportNowPlaying(const TPlaylistEntry &ACurrent, const TPlaylistEntry *ANext, const TPlaylistEntry *APrev,
                         bool AStopped)
{
    VC_ASSERT_MAIN_THREAD();
    const TPlayerIni &P = *PlayerIni();
    // Stored before any setting is checked, so GetLastExportData reflects this call whatever is
    // exported. Missing neighbours become empty entries rather than those of an earlier call.
    GLastExportData.T = ACurrent;
    GLastExportData.NextT = ANext ? *ANext : TPlaylistEntry::Empty();
    GLastExportData.PrevT = APrev ? *APrev : TPlaylistEntry::Empty();

    QString castTitle, xml, text;
    // FTP needs the text even if no local file is written, so either one is reason enough to build
    // it.
    const bool build = !GetXMLExportFileName().isEmpty() || P.bFTPOn;
    if (build) {
        castTitle = AStopped ? P.StrNowPlayingEmpty : GetBroadcastTitle();
        QString body = TrackToXMLElement(ACurrent, txStarted | txLyrics | txCast | txFileType, castTitle);
        // The setting covers the next track alone; a previous track is added whenever the caller
        // passes one.
        if (P.IncludeNextTrack && ANext)
            body += QStringLiteral("\r\n") + SideElement("NEXTTRACK", *ANext);
        if (APrev)
            body += QStringLiteral("\r\n") + SideElement("PREVTRACK", *APrev);
        xml = XMLDocument(body);

        // Unknown values fall back to 0, UTF-8 with a byte order mark.
        int encoding = P.ExportEncoding == 1 || P.ExportEncoding == 2 ? P.ExportEncoding : 0;
        switch (P.ExportFormat) {
        case 0:
            text = xml;
            if (encoding == 2)
                encoding = 0; // the document says UTF-8
            break;
        case 1:
            text = ApplyTextConversion(castTitle);
            if (P.IncludeNextTrack && ANext)
                text += QStringLiteral("\r\n") + ApplyTextConversion(NextTitle(*ANext));
            // The en dash is replaced by a plain hyphen in this format, for readers that expect
            // simple characters.
            text.replace(QChar(0x2013), QLatin1Char('-'));
            break;
        case 2: {
            const QString tfn = UsrDir() + QStringLiteral("Templates/nowplaying.txt");
            QByteArray raw;
            QString err;
            if (ReadRegularFileOk(tfn, MaxTextSideFileBytes, raw, &err)) {
                // Line ends are unified before the macros are replaced. Without a next track its
                // macro is replaced by nothing, so it never shows up in the output.
                text = WithCRLFLines(DecodeTextBytes(raw));
                text = ReplaceNoCase(text, QStringLiteral("%currenttrack"), ApplyTextConversion(castTitle));
                text = ReplaceNoCase(text, QStringLiteral("%nexttrack"),
                                     ANext ? ApplyTextConversion(NextTitle(*ANext)) : QString());
            } else {
                ReportPlaybackError(QStringLiteral("Nowplaying template file read error: ") + err);
            }
            break;
        }
        default:
            break;
        }

        const QString target = NowPlayingTarget();
        if (P.bEnableExport && !target.isEmpty()) {
            if (GNPThreads.load() >= MaxThreadsPerKind)
                ReportPlaybackError(QStringLiteral("NowPlaying can not be updated: too many threads."));
            else
                StartFileWrite(GNPThreads, target, EncodeText(text, encoding), false,
                               QStringLiteral("NowPlaying can not be updated: "));
        }
    }

    // Must come before the FTP and HTTP jobs, which both use the resized bytes it returns. It
    // stands outside the block above because pictures are saved whether or not any text was built.
    const QByteArray picture = ExportData().DoExportCurrent();

    if (P.bFTPOn && GFTPThreads.load() < MaxThreadsPerKind) {
        const TFTPTarget t = FTPTargetFromSettings(P);
        const QString exportFN = FileNamePart(GetXMLExportFileName());
        const QString artFN = FileNamePart(GetArtworkExportFileName());
        // The server copy is UTF-8 without a byte order mark, whatever encoding is set for the
        // local file.
        const QByteArray bytes = WithCRLFLines(text).toUtf8();
        // With artwork export off the picture is empty, and RunFTPUpload then removes a picture
        // left on the server.
        const QByteArray pic = P.ArtworkExport ? picture : QByteArray();
        StartCountedThread(GFTPThreads, [t, exportFN, artFN, bytes, pic] {
            RunFTPUpload(t, exportFN, artFN, bytes, pic, false);
        });
    }

    // While a relay is on air the requests are held back unless the setting allows them for relays
    // too.
    if ((!IsRelayActive() || P.HTTPReqForRelay) && P.bHTTPOn && GHTTPThreads.load() < MaxThreadsPerKind) {
        TRequestValues v{ACurrent, castTitle, xml, RequestMessageFor(ACurrent), picture};
        StartHTTPThread(v, CopyRequests(P));
    }
    return {};
}

TLastExportData GetLastExportData()
{
    return GLastExportData;
}

void TestHTTPRequest(int AIndex)
{
    VC_ASSERT_MAIN_THREAD();
    const TPlayerIni &P = *PlayerIni();
    if (AIndex < 0 || AIndex >= P.HTTPReq->Count())
        return;
    // Without a callback or a playing track the test goes out with a default entry.
    TRequestValues v;
    if (GPlayingEntry)
        if (const auto e = GPlayingEntry())
            v.Entry = *e;
    const int fmt = ArtworkFileFormat(P.ArtworkExportFileName);
    // The picture is resized here because the stored one is the original; when the resize fails
    // the test continues without a picture.
    if (fmt >= 0 && !ExportData().CurrentArtwork().isEmpty())
        v.Picture = ResizeArtworkStream(ExportData().CurrentArtwork(), fmt, P.ArtworkSize).value_or(QByteArray());
    v.XML = XMLDocument(TrackToXMLElement(v.Entry, txStarted | txLyrics | txCast, GetBroadcastTitle()));
    v.CastTitle = QStringLiteral("Test title");
    QList<THttpReq> reqs = CopyRequests(P).mid(AIndex, 1);
    // Changes the copy only, so the user's setting stays as it is.
    reqs[0].Enabled = true;
    StartHTTPThread(v, reqs);
}

void SetNextTrackCastTitleFunction(std::function<QString()> AFunction)
{
    GNextTrackCastTitle = std::move(AFunction);
}

void SetPlayingEntryFunction(std::function<std::optional<TPlaylistEntry>()> AFunction)
{
    GPlayingEntry = std::move(AFunction);
}

void SetLastSongRequestFunction(std::function<TPlayedSongRequest()> AFunction)
{
    GLastSongRequest = std::move(AFunction);
}

bool HasNextTrackCastTitleFunction() { return bool(GNextTrackCastTitle); }
bool HasPlayingEntryFunction() { return bool(GPlayingEntry); }
bool HasLastSongRequestFunction() { return bool(GLastSongRequest); }

// ---- pictures --------------------------------------------------------------------------------

TExportData &ExportData()
{
    // Created on first use and shared by all callers; it has no lock, so keep to the main thread.
    static TExportData d;
    return d;
}

void TExportData::SetCurrentArtwork(const QByteArray &APicture)
{
    FExportPicture = APicture;
    // The time is taken on each call, also when the picture is cleared.
    FArtworkTS = GetTickCountMS();
}

// The common path of the current and next picture: check the format, resize, then save or delete
// the file. The returned bytes are the resized picture, which the caller can pass on without
// reading the file back.
QByteArray TExportData::ExportOne(const QByteArray &APicture, const QString &ASetting, const QString &ATarget,
                                  const QString &AInvalidText, bool ANext)
{
    const TPlayerIni &P = *PlayerIni();
    if (!P.ArtworkExport)
        return {};
    // Judged by the setting as the user wrote it, since an unsupported extension is the user's
    // mistake to be told about.
    const int fmt = ArtworkFileFormat(ASetting);
    if (fmt < 0) {
        ReportPlaybackError(AInvalidText);
        (ANext ? FNextArtwork : FExportPicture).clear();
        return {};
    }
    // Stays empty without a picture or after a failed resize. Either way the target file is
    // deleted below, so an older track's cover is not left standing beside the new text.
    QByteArray out;
    if (!APicture.isEmpty()) {
        out = ResizeArtworkStream(APicture, fmt, P.ArtworkSize).value_or(QByteArray());
        if (out.isEmpty())
            ReportPlaybackError(QStringLiteral("Error while resizing the current track artwork: ") + GetArtworkError());
    }
    if (GArtworkThreads.load() < MaxThreadsPerKind)
        StartFileWrite(GArtworkThreads, ATarget, out, out.isEmpty(), QStringLiteral("Unable to save artwork: "));
    return out;
}

QByteArray TExportData::DoExportCurrent()
{
    VC_ASSERT_MAIN_THREAD();
    return ExportOne(FExportPicture, PlayerIni()->ArtworkExportFileName, GetArtworkExportFileName(),
                     QStringLiteral("Unable to save artwork: file name or format is not valid"), false);
}

QByteArray TExportData::DoExportNext()
{
    VC_ASSERT_MAIN_THREAD();
    return ExportOne(FNextArtwork, PlayerIni()->ArtworkExportFileNameNext, GetNextArtworkExportFileName(),
                     QStringLiteral("Unable to save artwork (next track): file name or format is not valid"), true);
}

void TExportData::DoExportPlayed(const QByteArray &APicture, int AId)
{
    VC_ASSERT_MAIN_THREAD();
    // Runs before the new picture is written, so the folder may hold one picture more than the
    // kept number until the next call.
    CleanupArtworkRecent(false);
    const TPlayerIni &P = *PlayerIni();
    const int fmt = ArtworkFileFormat(P.ArtworkExportFileNameRecent);
    if (fmt < 0) {
        ReportPlaybackError(QStringLiteral("Unable to save artwork (played track): file name or format is not valid"));
        return;
    }
    const QByteArray out = APicture.isEmpty() ? QByteArray()
                                              : ResizeArtworkStream(APicture, fmt, P.ArtworkSize).value_or(QByteArray());
    if (GArtworkThreads.load() < MaxThreadsPerKind) {
        StartFileWrite(GArtworkThreads, GetRecentArtworkExportFileName(AId), out, out.isEmpty(),
                       QStringLiteral("Unable to save artwork: "));
        // Remembered only when the job was within the thread limit.
        FLastPlayedId = AId;
    }
}

void TExportData::CleanupArtworkRecent(bool ARemoveAll)
{
    auto files = RecentArtworkFiles();
    if (!ARemoveAll) {
        if (files.size() <= KeptRecentPictures)
            return;
        // Sorted by number, as the folder listing is by name and would put 10 before 9. Of 25
        // files the 5 with the lowest numbers are then removed.
        std::stable_sort(files.begin(), files.end(), [](const auto &A, const auto &B) { return A.first < B.first; });
        files = files.mid(0, files.size() - KeptRecentPictures);
    }
    for (const auto &f : files)
        QFile::remove(f.second);
}

void TExportData::UploadArtwork(const QByteArray &APicture)
{
    const TPlayerIni &P = *PlayerIni();
    // An empty picture ends here, so this method never reaches the branch of RunFTPUpload that
    // deletes from the server.
    if (!P.bFTPOn || APicture.isEmpty())
        return;
    const TFTPTarget t = FTPTargetFromSettings(P);
    const QString artFN = FileNamePart(GetNextArtworkExportFileName());
    StartCountedThread(GFTPThreads, [t, artFN, APicture] { RunFTPUpload(t, QString(), artFN, {}, APicture, true); });
}

} // namespace vc
