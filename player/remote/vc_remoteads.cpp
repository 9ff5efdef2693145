/*
 * Installs an uploaded zip of ads: its entries are unpacked into a new numbered folder, the file
 * names in "Events.sdl" and in the playlists it names are pointed there, and the events are handed
 * to the player. ProcessSpotwrightRemote drives this in a fixed order: check the whole archive,
 * extract, rewrite, hand over, then remove older folders if the archive carries the clear marker.
 * The file work runs on the calling thread under one lock, while player objects are touched only
 * through RunMain. Failures travel as exceptions, and until the hand-over they also remove the new
 * folder.
 */
#include "player/remote/vc_remoteads.h"

#include "core/boundedread.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/formatting.h"
#include "core/inifile.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "playback/commands.h"
#include "playback/containers.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/reporting.h"
#include "playback/streammanager.h"
#include "player/playout/dm_player.h"
#include "player/playout/playlisttabs.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/remote/vc_adsimport.h"
#include "player/remote/vc_remote.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_scheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <zip.h>

namespace vc {

namespace {

// One import at a time: a second upload waits for the first, so two never pick the same
// folder or remove each other's files.
std::mutex GAdsImportLock;

// Both names are compared exactly, case included, with the name as stored in the archive.
const QLatin1String kEventsEntry("Events.sdl");
const QLatin1String kClearEntry("tmp_clear_events");

QString WithSlash(const QString &AFolder)
{
    return AFolder.endsWith(u'/') ? AFolder : AFolder + u'/';
}

bool IsInside(const QString &APath, const QString &AFolder)
{
    // The slash added to the cleaned folder keeps neighbours apart: "/a/010/x.mp3" is not inside
    // "/a/01", though the bare text would match. The folder itself does not count as inside.
    return QDir::cleanPath(APath).startsWith(WithSlash(QDir::cleanPath(AFolder)));
}

// ---- the archive -------------------------------------------------------------------------

struct TZipCloser
{
    // The archive is opened read-only, so it is closed by discarding, which never tries to write
    // it back.
    void operator()(zip_t *A) const { zip_discard(A); }
};
struct TZipFileCloser
{
    void operator()(zip_file_t *A) const { zip_fclose(A); }
};

struct TAdsEntry
{
    // The entry is reopened by this index when extracted, as Name may differ from the name stored
    // in the archive.
    zip_uint64_t Index = 0;
    QString Name; // relative, "/" separated, checked
    // Taken from the trailing slash of the stored name, which Name no longer has.
    bool Folder = false;
    // The stated unpacked size. The limits are checked against it, and ExtractEntry refuses an
    // entry that yields more.
    zip_uint64_t Size = 0;
};

// The entry's name as a path inside the import folder; raises for names that would lead
// outside it (absolute, a drive, "..").
QString CheckedEntryName(const QString &ARaw)
{
    QString name = ARaw;
    // Backslashes become separators first, so the checks below see the parts of either style:
    // "ads\.\spot.mp3" ends as "ads/spot.mp3".
    name.replace(u'\\', u'/');
    // Has to be noted before the split, which drops empty parts and with them a leading slash. A
    // colon in second place counts as a drive, as in "C:/x".
    const bool absolute = name.startsWith(u'/') || (name.size() >= 2 && name.at(1) == u':');
    QStringList parts;
    for (const QString &p : name.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            throw Exception(QStringLiteral("The entry \"%1\" leads outside the import folder").arg(ARaw));
        if (p != QLatin1String("."))
            parts << p;
    }
    // A name that leaves no part, such as "./" or an empty one, is refused too, since it would
    // stand for the import folder itself.
    if (absolute || parts.isEmpty())
        throw Exception(QStringLiteral("The entry \"%1\" leads outside the import folder").arg(ARaw));
    return parts.join(u'/');
}

bool IsLinkEntry(zip_t *AZip, zip_uint64_t AIndex)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(AZip, AIndex, 0, &opsys, &attr) != 0)
        return false;
    // For entries made on Unix the upper 16 bits of the attributes hold the file mode: 0xA1FF0000
    // gives octal 120777, a link. For other systems these bits carry no such meaning, hence the
    // check of opsys.
    return opsys == ZIP_OPSYS_UNIX && S_ISLNK(mode_t(attr >> 16));
}

// Opens the archive and checks every entry before anything is written.
std::unique_ptr<zip_t, TZipCloser> OpenArchive(const QString &AArchive, QList<TAdsEntry> &AEntries, bool &AClear)
{
    int err = 0;
    std::unique_ptr<zip_t, TZipCloser> zip(zip_open(QFile::encodeName(AArchive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw Exception(QStringLiteral("The archive cannot be opened: ") + why);
    }
    const TAdsImportLimits &lim = AdsImportLimits();
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0 || count > lim.MaxEntries)
        throw Exception(QStringLiteral("The archive holds %1 entries, more than %2").arg(count).arg(lim.MaxEntries));
    AClear = false;
    bool events = false;
    int64_t total = 0, packed = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // libzip marks in "valid" which fields it filled in. The name and both sizes are needed
        // below, so an entry lacking one of them ends the import.
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            throw Exception(QStringLiteral("Entry %1 of the archive cannot be read").arg(i));
        const QString raw = QString::fromUtf8(st.name);
        TAdsEntry e;
        e.Index = zip_uint64_t(i);
        e.Name = CheckedEntryName(raw);
        e.Folder = raw.endsWith(u'/') || raw.endsWith(u'\\');
        e.Size = st.size;
        if (IsLinkEntry(zip.get(), e.Index))
            throw Exception(QStringLiteral("The entry \"%1\" is a link").arg(raw));
        // The order matters: a size above the limit is refused while still unsigned, so the cast
        // cannot turn negative. Only then is it added to total, which therefore never exceeds
        // twice the limit.
        if (st.size > zip_uint64_t(lim.MaxTotalBytes) || (total += int64_t(st.size)) > lim.MaxTotalBytes)
            throw Exception(QStringLiteral("The archive unpacks to more than %1 bytes").arg(lim.MaxTotalBytes));
        // Whole-number division, with at least 1 as divisor for an entry stating no packed bytes.
        // If MaxRatio were 100, 1009 bytes from 10 would give 100 and pass, and 1010 would give
        // 101 and be refused. Entries up to the floor skip this test, as tiny files may pack
        // extremely well.
        if (int64_t(st.size) > lim.RatioFloorBytes &&
            int64_t(st.size) / std::max<int64_t>(1, int64_t(st.comp_size)) > lim.MaxRatio)
            throw Exception(QStringLiteral("The entry \"%1\" unpacks to more than %2 times its size")
                                .arg(raw)
                                .arg(lim.MaxRatio));
        // Capped before the cast, so that a huge stated packed size cannot become negative and
        // spoil the sum used for the overall ratio.
        packed += int64_t(std::min<zip_uint64_t>(st.comp_size, zip_uint64_t(lim.MaxTotalBytes)));
        // The stored name is compared, not the checked one, so "./tmp_clear_events" is no marker.
        // The marker is listed and extracted like the other entries.
        if (raw == kClearEntry)
            AClear = true;
        if (raw == kEventsEntry)
            events = true;
        AEntries << e;
    }
    // Many small entries of a bomb each stay below the floor; together they do not.
    if (total > lim.RatioFloorBytes && total / std::max<int64_t>(1, packed) > lim.MaxRatio)
        throw Exception(QStringLiteral("The archive unpacks to more than %1 times its size").arg(lim.MaxRatio));
    if (!events)
        throw Exception(QStringLiteral("The archive holds no \"Events.sdl\""));
    return zip;
}

// Makes the entry's parent folders inside AFolder and writes the entry as a new file
// (never through an existing name or link), at most its stated size.
void ExtractEntry(zip_t *AZip, const TAdsEntry &AEntry, const QString &AFolder)
{
    // AFolder must end with a slash, as NewAdsRemoteFolder returns it.
    const QString target = AFolder + AEntry.Name;
    const QString parent = AEntry.Folder ? target : QFileInfo(target).path();
    // Walks down from the import folder one level at a time. For "spots/jan/a.mp3" it makes
    // "spots", then "spots/jan"; a file at the top level leaves nothing to make.
    QString made = QDir::cleanPath(AFolder);
    for (const QString &p : QDir::cleanPath(parent).mid(made.size()).split(u'/', Qt::SkipEmptyParts)) {
        made += u'/' + p;
        const QFileInfo fi(made);
        // The link test comes first because exists() follows links and reports false for a
        // dangling one. A real folder already there is fine, since many entries share their
        // parents.
        if (fi.isSymLink() || (fi.exists() && !fi.isDir()) || (!fi.exists() && !QDir().mkdir(made)))
            throw Exception(QStringLiteral("The folder \"%1\" cannot be made").arg(made));
    }
    if (AEntry.Folder)
        return;
    std::unique_ptr<zip_file_t, TZipFileCloser> in(zip_fopen_index(AZip, AEntry.Index, 0));
    if (!in)
        throw Exception(QStringLiteral("The entry \"%1\" cannot be read: %2")
                            .arg(AEntry.Name, QString::fromUtf8(zip_strerror(AZip))));
    QFile out(target);
    // NewOnly fails when the name exists, so an archive holding the same file name twice ends the
    // import instead of overwriting the first.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Exception(QStringLiteral("The file \"%1\" cannot be written: %2").arg(target, out.errorString()));
    QByteArray buf(1 << 20, Qt::Uninitialized);
    zip_uint64_t done = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buf.data(), zip_uint64_t(buf.size()));
        if (n < 0)
            throw Exception(QStringLiteral("The entry \"%1\" cannot be read: %2")
                                .arg(AEntry.Name, QString::fromUtf8(zip_file_strerror(in.get()))));
        if (n == 0)
            break;
        done += zip_uint64_t(n);
        // Checked before the block is written. The limits in OpenArchive rest on stated sizes, and
        // this makes them hold for the bytes that really come out.
        if (done > AEntry.Size)
            throw Exception(QStringLiteral("The entry \"%1\" is larger than stated").arg(AEntry.Name));
        if (out.write(buf.constData(), n) != n)
            throw Exception(QStringLiteral("The file \"%1\" cannot be written: %2").arg(target, out.errorString()));
    }
    // QFile buffers its writes, so a full disk may show up only here.
    if (!out.flush())
        throw Exception(QStringLiteral("The file \"%1\" cannot be written: %2").arg(target, out.errorString()));
}

// ---- rewriting ---------------------------------------------------------------------------

QString RebaseContainer(const QString &AEntry, const QString &AFolder)
{
    QStringList files;
    QString err;
    if (!TryGetContainerFiles(AEntry, files, &err))
        throw Exception(QStringLiteral("A container entry cannot be read: ") + err);
    for (QString &f : files)
        f = MoveIntoFolder(f, AFolder);
    QString text = MakeContainerText(files);
    // The new text is built from the file list alone, so property 0 has to be carried over from
    // the old entry.
    SetContainerProp(text, 0, GetContainerProp(AEntry, 0));
    return text;
}

// Whether an entry names no file of its own (addresses, commands, pauses, inputs...).
bool KeepsItsText(const QString &AEntry)
{
    // Containers are ruled out first because the files they list still have to move.
    return !IsContainerEntry(AEntry) && (IsVirtualEntry(AEntry) || IsNonFileM3UEntry(AEntry));
}

// One line of an event's action: commands, addresses and special entries as they are,
// containers with their files moved, file names moved (playlists rewritten as well).
QString RebaseActionLine(const QString &ALine, const QString &AFolder, QSet<QString> &ADone)
{
    const QString t = ALine.trimmed();
    // The tests use the trimmed text, but a line that stays is returned untouched, blanks
    // included. Empty lines stay as well, so the action keeps its number of lines.
    if (t.isEmpty() || GetCommandKind(t) != ckNone || KeepsItsText(t))
        return ALine;
    if (IsContainerEntry(t))
        return RebaseContainer(t, AFolder);
    const QString moved = MoveIntoFolder(t, AFolder);
    // Several events may name the same playlist. ADone is shared across the whole event file, so
    // each playlist is rewritten once per import.
    if (IsM3UFile(moved) && !ADone.contains(moved)) {
        ADone.insert(moved);
        RebasePlaylistFile(moved, AFolder);
    }
    return moved;
}

} // namespace

TAdsImportLimits &AdsImportLimits()
{
    // One shared instance, handed out by reference: a changed limit applies to the imports that
    // follow.
    static TAdsImportLimits limits;
    return limits;
}

QString NewAdsRemoteFolder(const QString &ABase)
{
    const QString parent = WithSlash(ABase) + QStringLiteral("AdsRemote/");
    if (!QDir().mkpath(parent))
        throw Exception(QStringLiteral("The folder \"%1\" cannot be made").arg(parent));
    for (int n = 0; n < 100000; ++n) {
        // At least two digits: "00", "01", up to "99", then "100". The search starts at 0 every
        // time, so the number of a removed folder is used again.
        const QString folder = parent + QString::asprintf("%.2d", n);
        // The extra link test catches dangling links, for which exists() is false.
        if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
            continue;
        // A failed mkdir moves on to the next number; the import gives up only when the numbers
        // run out.
        if (QDir().mkdir(folder))
            return folder + u'/';
    }
    throw Exception(QStringLiteral("No import folder can be made in \"%1\"").arg(parent));
}

QString MoveIntoFolder(const QString &AFileName, const QString &AFolder)
{
    // Only joins the folder and the name part; whether the file exists there is not looked at.
    return WithSlash(AFolder) + EntryFileNamePart(AFileName);
}

void RebasePlaylistFile(const QString &AFileName, const QString &AFolder)
{
    // Stays empty for a playlist that does not exist, which is then saved with just its header
    // line.
    QStringList lines;
    if (QFileInfo::exists(AFileName)) {
        const int rc = LoadTextFile(AFileName, TTextEncoding::Ansi, lines);
        if (rc != M3U_OK)
            throw Exception(M3UErrorText(rc, AFileName));
    }
    QString text = QStringLiteral("#EXTM3U\r\n");
    for (const QString &line : std::as_const(lines)) {
        const QString t = line.trimmed();
        // The header has already been written above, so the file's own is dropped to avoid a
        // second one.
        if (t.isEmpty() || t == QLatin1String("#EXTM3U"))
            continue;
        if (t.startsWith(u'#')) { // "#EXTINF:" and the other directives stay with their item
            text += line + QStringLiteral("\r\n");
            continue;
        }
        // The path as the playlist reader takes it ("file://" addresses made local).
        TPlaylistEntryArr one;
        // The trimmed line itself is used when the reader fails or does not return exactly one
        // item.
        QString entry = t;
        if (LoadM3U(t, one, true) == M3U_OK && one.size() == 1)
            entry = one.first().Filename;
        if (IsContainerEntry(entry))
            entry = RebaseContainer(entry, AFolder);
        else if (!KeepsItsText(entry))
            entry = MoveIntoFolder(entry, AFolder);
        text += entry + QStringLiteral("\r\n");
    }
    // A received playlist that once failed to load elsewhere is ours to replace.
    ClearPlaylistLoadFailed(AFileName);
    QString err;
    if (!SaveM3UFile(AFileName, text, false, &err))
        throw Exception(err);
}

void RebaseEventsFile(const QString &AFileName, const QString &AFolder)
{
    QByteArray raw;
    QString err;
    if (!ReadRegularFileOk(AFileName, MaxIniFileBytes, raw, &err))
        throw Exception(QStringLiteral("The event file cannot be read: ") + err);
    // Must be noted now, because Save below replaces the file and with it the sign of its first
    // encoding.
    const bool utf8 = raw.startsWith("\xEF\xBB\xBF");
    TIniFile ini;
    if (!ini.Load(AFileName))
        throw Exception(QStringLiteral("The event file cannot be read"));
    QSet<QString> done;
    for (const QString &sec : ini.Sections()) {
        // An action of several lines is stored with tabs between its lines.
        QStringList lines = ini.ReadString(sec, QStringLiteral("FileName"), QString()).split(u'\t');
        for (QString &line : lines)
            line = RebaseActionLine(line, AFolder, done);
        if (!ini.WriteString(sec, QStringLiteral("FileName"), lines.join(u'\t')))
            throw Exception(QStringLiteral("The event \"%1\" cannot be rewritten").arg(sec));
    }
    // TIniFile writes UTF-8; the file keeps the encoding it came in.
    if (!ini.Save(AFileName))
        throw Exception(QStringLiteral("The event file cannot be written"));
    if (!ReadRegularFileOk(AFileName, MaxIniFileBytes, raw, &err))
        throw Exception(QStringLiteral("The event file cannot be read: ") + err);
    // Removed so that it neither becomes part of the text nor ends up in the file twice.
    if (raw.startsWith("\xEF\xBB\xBF"))
        raw.remove(0, 3);
    const QString text = QString::fromUtf8(raw);
    // A file that came with the byte-order mark keeps it. One that came without goes back to ANSI,
    // unless some character does not fit there; then it stays UTF-8 and gets the mark, so no name
    // is damaged.
    if (utf8 || !IsAnsiRepresentable(text))
        raw.prepend("\xEF\xBB\xBF");
    else
        raw = StringToAnsi(text);
    WriteFileAtomically(AFileName, raw);
}

QStringList PlayerFileReferences()
{
    // Gathers entries from the open tabs, the current playlist, the queue, the streams and the
    // schedule; duplicates may remain. It reads live player objects, so call it on the main
    // thread.
    QStringList refs;
    const auto addPlaylist = [&refs](const TPlaylist *APlaylist) {
        if (!APlaylist)
            return;
        for (int i = 0; i < APlaylist->Count(); ++i)
            refs << APlaylist->GetPlaylistItem(i)->FN;
    };
    if (PlaybackControl) {
        if (IPlaylistTabs *tabs = PlaybackControl->PageControl())
            for (int i = 0; i < tabs->PageCount(); ++i)
                if (IPlaylistFrame *fr = tabs->PageFrame(i))
                    addPlaylist(fr->Playlist());
    }
    if (MainPlayback) {
        addPlaylist(MainPlayback->CurrentPlaylist());
        TPlaybackQueue &q = MainPlayback->PlaybackQueue();
        for (int i = 0; i < q.Count(); ++i)
            if (const TPlaylistItem *it = q.GetItem(i).Item)
                refs << it->FN;
        // Streams are asked separately, as an item may still be sounding after it has left the
        // playlist and the queue.
        if (const TStreamManager *sm = MainPlayback->StreamManager())
            for (const auto &e : sm->List())
                if (e && e->Item())
                    refs << e->Item()->FN;
    }
    // An event's action may hold several lines, so it is split at line breaks and tabs to get one
    // reference per line.
    for (int i = 0; i < ScheduleList().Count(); ++i)
        refs << ScheduleList()[i]->FileName.split(QRegularExpression(QStringLiteral("[\r\n\t]+")), Qt::SkipEmptyParts);
    // A container plays the files it lists.
    QStringList out;
    // A container that cannot be read is kept as its own text.
    for (const QString &r : std::as_const(refs)) {
        QStringList files;
        if (IsContainerEntry(r) && TryGetContainerFiles(r, files))
            out << files;
        else
            out << r.trimmed();
    }
    return out;
}

QStringList UnusedAdsFolders(const QString &AParent, const QString &AKeep, const QStringList &AReferences)
{
    QStringList unused;
    const QDir parent(AParent);
    // Looks at direct subfolders only, and links are left out. With "00", "01" and "02" present,
    // "02" to keep and a reference to a file inside "01", just "00" is returned.
    for (const QString &name : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        const QString folder = parent.absoluteFilePath(name);
        if (QDir::cleanPath(folder) == QDir::cleanPath(AKeep))
            continue;
        bool used = false;
        for (const QString &r : AReferences)
            if (IsInside(r, folder)) {
                used = true;
                break;
            }
        if (!used)
            unused << folder;
    }
    return unused;
}

void ProcessSpotwrightRemote(TRemoteControl &ARemote, const QString &AArchive, TRemoteAnswer &AAnswer)
{
    QString usr;
    QString folder;
    // Declared outside the try, like folder, so that the handler can tell whether the new folder
    // may still be removed.
    bool handedOver = false;
    try {
        ARemote.RunMain([&usr] { usr = UsrDir(); });
        // Held until the import ends, including the wait for the main thread below. The main
        // thread must therefore never wait for this lock, or both would stand still.
        std::lock_guard<std::mutex> lock(GAdsImportLock);
        QList<TAdsEntry> entries;
        bool clear = false;
        auto zip = OpenArchive(AArchive, entries, clear);
        const QString parent = WithSlash(usr) + QStringLiteral("Temp/AdsRemote/");
        // A new folder even with the marker: the ads queued or playing now still play from
        // the old ones, which go only once nothing uses them.
        folder = NewAdsRemoteFolder(WithSlash(usr) + QStringLiteral("Temp/"));
        for (const TAdsEntry &e : std::as_const(entries))
            ExtractEntry(zip.get(), e, folder);
        zip.reset();
        // Has to be done before the hand-over, so that the player only ever reads names pointing
        // into the new folder.
        RebaseEventsFile(folder + kEventsEntry, folder);
        ARemote.RunMain([&] {
            // Set before the update, not after: if the update raises halfway, events may already
            // refer to the folder. If the server stops before this runs, it stays false and the
            // folder is removed.
            handedOver = true;
            // Comes before the references are gathered, so the schedule is read as the update
            // leaves it.
            UpdateSpotwrightEvents(folder + kEventsEntry, clear);
            if (!clear)
                return;
            // A folder that cannot be removed is only reported, and the import still counts as
            // done.
            for (const QString &old : UnusedAdsFolders(parent, folder, PlayerFileReferences()))
                if (!DeleteFolderTree(old, false))
                    ReportPlaybackError(QStringLiteral("Remote ads import: the folder \"%1\" cannot be removed").arg(old));
        });
        // Status 200 without content, so the client gets the default page.
        AAnswer = TRemoteAnswer();
    } catch (...) {
        // Nothing of a refused import stays behind; once handed over, the events use it.
        if (!folder.isEmpty() && !handedOver)
            DeleteFolderTree(folder, false);
        // The cause goes to the player's error report, while the client sees just the fixed text
        // below.
        ReportPlaybackError(QStringLiteral("Remote ads import error: ") + DescribeException(std::current_exception()));
        AAnswer = TRemoteAnswer();
        AAnswer.Text(QStringLiteral("Remote ads import error"), 500);
    }
}

} // namespace vc
