/*
 * Keeps, for each track-list entry text, a cached file list with its selection position, and
 * carries the positions over restarts in a state file. A source (library, folder or playlist) is
 * listed into file names, and the listing is hashed so that a change can be noticed. Work on one
 * list runs under that list's own lock, while the short list lock guards the cache map and its
 * items; the per-list lock comes first. Advances that arrive while a list is busy wait in a
 * counter and are applied when its lock is left. Choosing a track is left to the derived class.
 */
#include "player/playout/vc_tracklistcommon.h"

#include "core/statefile.h"

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/startuplog.h"
#include "core/suthread.h"
#include "data/db_sqlite.h"
#include "playback/m3u.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {

std::atomic<int32_t> GSelectAbortState{0};

// In days, the unit of TDateTime. The test in LoadStateAt is "greater than", so an entry exactly
// 14.0 days old is still kept.
constexpr double StateMaxAgeDays = 14.0;

// k must stay within 1 to 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value.
inline uint32_t Rot(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

// Used on a 12-byte block that has more bytes behind it. Each step works on values the step before
// has just changed, so the order and the rotation counts are part of the hash.
inline void Mix(uint32_t &a, uint32_t &b, uint32_t &c)
{
    a -= c; a ^= Rot(c, 4); c += b;
    b -= a; b ^= Rot(a, 6); a += c;
    c -= b; c ^= Rot(b, 8); b += a;
    a -= c; a ^= Rot(c, 16); c += b;
    b -= a; b ^= Rot(a, 19); a += c;
    c -= b; c ^= Rot(b, 4); b += a;
}

// Closes the hash after the last 1 to 12 bytes were added. Only c is used as the result, so the
// steps end on it.
inline void Final(uint32_t &a, uint32_t &b, uint32_t &c)
{
    c ^= b; c -= Rot(b, 14);
    a ^= c; a -= Rot(c, 11);
    b ^= a; b -= Rot(a, 25);
    c ^= b; c -= Rot(b, 16);
    a ^= c; a -= Rot(c, 4);
    b ^= a; b -= Rot(a, 14);
    c ^= b; c -= Rot(b, 24);
}

// Built byte by byte, so neither the alignment of k nor the machine's byte order matters: bytes 01
// 02 03 04 give 0x04030201.
inline uint32_t Word(const uint8_t *k)
{
    return uint32_t(k[0]) | uint32_t(k[1]) << 8 | uint32_t(k[2]) << 16 | uint32_t(k[3]) << 24;
}

// Problems with the state file go to the program's log, never to a box.
const QString StateCaption = QStringLiteral("Track lists");

// "/music//" becomes "/music", but a lone "/" stays, because the root would otherwise turn into an
// empty path. Empty text stays empty.
QString StripTrailingDelimiter(const QString &S)
{
    QString r = S;
    while (r.size() > 1 && (r.endsWith(u'/') || r.endsWith(u'\\')))
        r.chop(1);
    return r;
}

void ListFolderInto(const QString &Dir, bool Recurse, QStringList &List, QSet<QString> &AVisited)
{
    // A link back up the tree would otherwise be walked for ever.
    const QString canonical = QFileInfo(Dir).canonicalFilePath();
    // The canonical path is empty when the folder does not exist, for example when it vanished
    // during the walk. A folder reachable by two paths is listed once, under the path met first.
    if (canonical.isEmpty() || AVisited.contains(canonical))
        return;
    AVisited.insert(canonical);
    const QDir d(Dir);
    const QFileInfoList entries =
        d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &fi : entries) {
        // Built on Dir as it was given, not on the canonical path, so files behind a link keep the
        // link's path in the list.
        const QString path = Dir + u'/' + fi.fileName();
        // A link to a folder counts as a folder here and is followed, which is why the visited set
        // is needed.
        if (fi.isDir()) {
            if (Recurse)
                ListFolderInto(path, true, List, AVisited);
        } else {
            List.append(path);
        }
    }
}

// CompareStrLogical(A, B) < 0. The paths of one listing share a long folder prefix; equal
// characters compare equal in the natural order too, so the shared part is skipped, except
// a digit run it ends in, which is compared whole.
bool LogicalLess(const QString &A, const QString &B)
{
    const qsizetype n = std::min(A.size(), B.size());
    qsizetype p = 0;
    while (p < n && A.at(p) == B.at(p))
        ++p;
    // Either one text is the start of the other (or both are equal), or nothing is shared; there
    // is no useful prefix to skip.
    if (p == n || p == 0)
        return CompareStrLogical(A, B) < 0;
    // Steps back to the start of a shared digit run. For "t100" and "t12" the shared part is "t1";
    // cutting there would compare "00" with "2" and put 100 first. Stepping back compares "100"
    // with "12".
    while (p > 0 && A.at(p - 1).digitValue() >= 0)
        --p;
    if (p == 0)
        return CompareStrLogical(A, B) < 0;
    return CompareStrLogical(A.mid(p), B.mid(p)) < 0;
}

} // namespace

std::atomic<int32_t> &SelectAbortState()
{
    return GSelectAbortState;
}

// Every bit of the mask must be set: flags 0x05 hold 0x04 but not 0x14. A mask of 0 is true for
// any entry.
bool HasTLFlags(const QString &FN, int32_t AMask)
{
    return (GetTrackListFlags(FN) & AMask) == AMask;
}

uint32_t hashlittle(const void *AKey, size_t ALength, uint32_t AInitVal)
{
    uint32_t a, b, c;
    a = b = c = 0xdeadbeefu + uint32_t(ALength) + AInitVal;
    const uint8_t *k = static_cast<const uint8_t *>(AKey);
    // Greater than 12, not equal: a last full block must go through Final, not Mix. 24 bytes take
    // one round and leave 12; 25 bytes take two and leave 1.
    while (ALength > 12) {
        a += Word(k);
        b += Word(k + 4);
        c += Word(k + 8);
        Mix(a, b, c);
        ALength -= 12;
        k += 12;
    }
    // Jumps to the number of bytes left and falls through to the first byte. With 5 left, k[4]
    // goes into b and k[3] down to k[0] into a; bytes past the end are not read.
    switch (ALength) {
    case 12: c += uint32_t(k[11]) << 24; [[fallthrough]];
    case 11: c += uint32_t(k[10]) << 16; [[fallthrough]];
    case 10: c += uint32_t(k[9]) << 8; [[fallthrough]];
    case 9: c += k[8]; [[fallthrough]];
    case 8: b += uint32_t(k[7]) << 24; [[fallthrough]];
    case 7: b += uint32_t(k[6]) << 16; [[fallthrough]];
    case 6: b += uint32_t(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += uint32_t(k[3]) << 24; [[fallthrough]];
    case 3: a += uint32_t(k[2]) << 16; [[fallthrough]];
    case 2: a += uint32_t(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    // Reached only for an empty key, since the loop leaves at least one byte of any other. With
    // AInitVal 0 the result is then 0xdeadbeef.
    case 0: return c;
    }
    Final(a, b, c);
    return c;
}

// ---------------------------------------------------------------- TTrackListCommon

TTrackListCommon::TTrackListCommon()
{
    // Looked up once, so creating or removing the switch file later has no effect on this object.
    FLogging = QFileInfo::exists(UsrDir() + QStringLiteral("tracklistlog"));
}

TTrackListCommon::~TTrackListCommon()
{
    // Comes first because the save thread still uses the cache and the locks that are cleared
    // below.
    WaitForBackgroundSave();
    {
        std::lock_guard l(FListCS);
        FTLS.clear();
    }
    std::lock_guard l(TLCSLock);
    TLCS.clear();
}

void TTrackListCommon::WaitForBackgroundSave()
{
    // Unset as long as no background save was launched, and again after a launch that failed.
    if (FSaveWait)
        FSaveWait->WaitFor(-1);
}

QString TTrackListCommon::GetNextTrack(const QString &, bool, bool)
{
    throw ENotImplemented(QStringLiteral("GetNextTrack"));
}

QString TTrackListCommon::PeekNextTrack(const QString &)
{
    throw ENotImplemented(QStringLiteral("PeekNextTrack"));
}

QString TTrackListCommon::GetAnyTrack(const QString &)
{
    throw ENotImplemented(QStringLiteral("GetAnyTrack"));
}

void TTrackListCommon::GetNextTrackThrd(uint64_t, const QString &, bool, bool)
{
    throw ENotImplemented(QStringLiteral("GetNextTrackThrd"));
}

QDateTime TTrackListCommon::Now()
{
    return NowInTimeZone();
}

// Call with FListCS held. The pointer is good only while the lock is held, because LoadStateAt
// empties the map under it.
TTrackListItem *TTrackListCommon::FindItem(const QString &FN)
{
    const auto it = FTLS.find(FN);
    return it == FTLS.end() ? nullptr : it->second.get();
}

bool TTrackListCommon::TrackSelected(const QString &FN)
{
    std::lock_guard l(FListCS);
    const TTrackListItem *item = FindItem(FN);
    return item && item->IsTrackSelected;
}

void TTrackListCommon::InvalidateTL(const QString &FN)
{
    LogTL(QStringLiteral("InvalidateTL [%1]").arg(FN));
    std::lock_guard l(FListCS);
    // Only the selection made ahead is dropped. The last file and its index stay, so the list
    // keeps its position.
    if (TTrackListItem *item = FindItem(FN))
        item->IsTrackSelected = false;
}

int32_t TTrackListCommon::GetSerialNumber()
{
    // The callback is copied under the lock and called outside it, so it may run long, or even set
    // another callback, without a deadlock. Without a callback the number is 0.
    TTLSerialNumberCallback cb;
    {
        std::lock_guard l(FSerialLock);
        cb = FSerialCB;
    }
    int32_t r = 0;
    if (cb)
        cb(r);
    return r;
}

int32_t TTrackListCommon::GetTLSerialNumber(const QString &FN)
{
    std::lock_guard l(FListCS);
    const TTrackListItem *item = FindItem(FN);
    return item ? item->SerialNumber : 0;
}

bool TTrackListCommon::HasSerialNumberCallback() const
{
    std::lock_guard l(FSerialLock);
    return bool(FSerialCB);
}

void TTrackListCommon::SetSerialNumberCallback(TTLSerialNumberCallback ACallback)
{
    std::lock_guard l(FSerialLock);
    FSerialCB = std::move(ACallback);
}

bool TTrackListCommon::GetCachedList(const QString &FN, TTrackListItem &AOut)
{
    std::lock_guard l(FListCS);
    const TTrackListItem *item = FindItem(FN);
    if (!item)
        return false;
    // Copied field by field: a field added to TTrackListItem must be added here too, or callers
    // see its default. AOut is left untouched when the list is not cached.
    item->Selector.CloneTo(&AOut.Selector);
    AOut.Loading = item->Loading;
    AOut.Tracks = item->Tracks;
    AOut.InfoRead = item->InfoRead;
    AOut.SrcHash = item->SrcHash;
    AOut.LastAccess = item->LastAccess;
    AOut.LastSelectedFN = item->LastSelectedFN;
    AOut.LastSelectedIdx = item->LastSelectedIdx;
    AOut.IsTrackSelected = item->IsTrackSelected;
    AOut.SerialNumber = item->SerialNumber;
    return true;
}

// ---- per-list locks ----------------------------------------------------------------------

void TTrackListCommon::EnterTLCS(const QString &FN)
{
    // Raised before the wait below, so the count includes threads that are still waiting.
    FTLCSLockCount.fetch_add(1);
    TTLCriticalSection *cs;
    {
        std::lock_guard l(TLCSLock);
        std::unique_ptr<TTLCriticalSection> &p = TLCS[FN];
        if (!p)
            p = std::make_unique<TTLCriticalSection>();
        // Counted before the lock is obtained, so the list is already reported busy while this
        // thread waits.
        p->Locked++;
        cs = p.get();
    }
    // Waits only after TLCSLock is released. The thread inside needs TLCSLock to leave, so waiting
    // with it held would block both for ever. The pointer stays good because entries are removed
    // only in the destructor.
    cs->CS.lock();
}

void TTrackListCommon::LeaveTLCS(const QString &FN)
{
    FTLCSLockCount.fetch_sub(1);
    // An advance asked for while the list was busy is applied before the list is free,
    // under the list lock, so that AdvanceSeries (which decides under the same lock) never
    // leaves one behind.
    std::lock_guard ll(FListCS);
    // FListCS is not recursive, so a caller must have released it before leaving the per-list
    // lock.
    ApplyPendingAdvances(FN);
    std::lock_guard l(TLCSLock);
    const auto it = TLCS.find(FN);
    if (it == TLCS.end())
        return;
    it->second->Locked--;
    it->second->CS.unlock();
}

// The calling thread's own entry counts as well, so a caller already inside the list gets true.
bool TTrackListCommon::InsideTLCS(const QString &FN)
{
    std::unique_lock l(TLCSLock, std::try_to_lock);
    if (!l.owns_lock())
        return true;
    const auto it = TLCS.find(FN);
    return it != TLCS.end() && it->second->Locked > 0;
}

bool TTrackListCommon::ListBusy(const QString &FN)
{
    // Waits for the table, unlike InsideTLCS, so a table in use for another list is not mistaken
    // for a busy list.
    std::lock_guard l(TLCSLock);
    const auto it = TLCS.find(FN);
    return it != TLCS.end() && it->second->Locked > 0;
}

void TTrackListCommon::ApplyPendingAdvances(const QString &FN)
{
    const auto it = FPendingAdvance.find(FN);
    if (it == FPendingAdvance.end())
        return;
    const int32_t n = it->second;
    // Erased before the item is looked up: advances for a list that is no longer cached are
    // dropped, not kept for a later one.
    FPendingAdvance.erase(it);
    TTrackListItem *item = FindItem(FN);
    if (!item)
        return;
    LogTL(QStringLiteral("AdvanceSeries-pending [%1] n=%2").arg(FN).arg(n));
    const TDateTime now = vc::ToTDateTime(Now());
    // One step per request, wrapping: 3 pending advances on a list of 5 at index 3 go to 4, 0 and
    // 1.
    for (int32_t i = 0; i < n; ++i)
        StepPosition(*item, now);
}

// A file may stand in a list more than once, and AIdx tells which place was meant. For A, B, A and
// file A, index 0 gives 0, while the outdated index 5 gives 2.
int32_t TTrackListCommon::FindLastSelected(const TPlaylistEntryArr &ATracks, const QString &AFN, int32_t AIdx)
{
    int32_t last = -1;
    for (int32_t i = 0; i < ATracks.size(); ++i) {
        if (ATracks.at(i).Filename != AFN) // file names are case-sensitive here
            continue;
        if (i == AIdx)
            return i;
        last = i;
    }
    return last;
}

void TTrackListCommon::StepPosition(TTrackListItem &AItem, TDateTime ANow)
{
    const int32_t n = int32_t(AItem.Tracks.size());
    // Needs a list whose tracks are loaded: an item fresh from the state file has a position but
    // no tracks, and would lose its file name here.
    if (n == 0) {
        AItem.LastSelectedFN.clear();
        return;
    }
    const int32_t p =
        AItem.LastSelectedFN.isEmpty() ? -1 : FindLastSelected(AItem.Tracks, AItem.LastSelectedFN, AItem.LastSelectedIdx);
    // With nothing selected yet, or the last file gone from the list, p is -1 and the list starts
    // at index 0. From the last index it wraps to 0.
    const int32_t i = (p + 1) % n;
    AItem.LastAccess = ANow;
    AItem.LastSelectedFN = AItem.Tracks.at(i).Filename;
    AItem.LastSelectedIdx = i;
    // A track picked ahead belonged to the old position and must not be taken after the move.
    AItem.IsTrackSelected = false;
}

// ---- sources -----------------------------------------------------------------------------

void TTrackListCommon::ListFolderFiles(const QString &Dir, bool Recurse, QStringList &List)
{
    QSet<QString> visited;
    ListFolderInto(Dir, Recurse, List, visited);
}

void TTrackListCommon::LoadTrackList(const QString &FN, QStringList &SL)
{
    ListSource(FN, SL, nullptr);
}

void TTrackListCommon::ListSource(const QString &FN, QStringList &SL, bool *AFailed)
{
    if (AFailed)
        *AFailed = false;
    LogTL(QStringLiteral("LoadTL-in [%1]").arg(FN));
    if (FN.isEmpty())
        return;
    const QString src = GetTrackListSource(FN);
    const int32_t flags = GetTrackListFlags(FN);
    // The prefix is matched in any letter case and is 8 characters long: "Library:Rock" gives the
    // name "Rock".
    if (src.left(8).compare(QLatin1String("library:"), Qt::CaseInsensitive) == 0) {
        const QString name = src.mid(8);
        if (dmSQLite) {
            const int32_t id = dmSQLite->LibraryGetIdByName(name);
            QList<TLibraryTrack> tracks;
            // A library that does not exist lists nothing; one that cannot be read is a
            // failure, so that a cached list survives a database outage.
            if (id >= 0 && !dmSQLite->LibrarySelect(id, tracks) && AFailed)
                *AFailed = true;
            for (const TLibraryTrack &t : tracks)
                if (IsSupportedEntryFile(t.FN))
                    SL.append(t.FN);
        }
    } else if (const QString dir = StripTrailingDelimiter(src); !dir.isEmpty() && QFileInfo(dir).isDir()) {
        QStringList files;
        ListFolderFiles(dir, (flags & tlSubfolders) != 0, files);
        LogTL(QStringLiteral("LoadTL [%1] srcsize(dir): %2").arg(FN).arg(files.size()));
        for (const QString &f : std::as_const(files))
            if (IsSupportedEntryFile(f))
                SL.append(f);
        // The folder walk returns files unsorted. A fixed order gives series play its sequence and
        // keeps the hash from changing when only the directory order does.
        std::sort(SL.begin(), SL.end(), [](const QString &A, const QString &B) { return LogicalLess(A, B); });
    } else if (IsM3UFile(src)) {
        TPlaylistEntryArr entries;
        const int rc = LoadM3UFile(src, entries);
        LogTL(QStringLiteral("LoadTL [%1] srcsize(pl): %2").arg(FN).arg(entries.size()));
        // A playlist that is gone lists nothing; one that cannot be read is a failure.
        if (rc < 0 && rc != M3U_NOT_FOUND && AFailed)
            *AFailed = true;
        SL.clear();
        for (const TPlaylistEntry &e : std::as_const(entries))
            if (IsSupportedEntryFile(e.Filename))
                SL.append(e.Filename);
    }
    LogTL(QStringLiteral("LoadTL-out [%1] items: %2").arg(FN).arg(SL.size()));
}

// The order of the lines counts, so the same files in another order give another hash.
uint32_t TTrackListCommon::HashListing(const QStringList &SL)
{
    // Each line followed by CR LF.
    QString text = SL.join(QLatin1String("\r\n"));
    // join puts the break only between lines, so the last one is added here. A single file "a.mp3"
    // becomes 7 UTF-16 units, hashed as 14 bytes.
    if (!SL.isEmpty())
        text += QLatin1String("\r\n");
    // The UTF-16 bytes in little-endian order, whatever the machine's order.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    char *p = bytes.data();
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        *p++ = char(u & 0xFF);
        *p++ = char(u >> 8);
    }
    return hashlittle(bytes.constData(), size_t(bytes.size()), 0);
}

int32_t TTrackListCommon::GetTrackListSourceHash(const QString &FN)
{
    QStringList sl;
    ListSource(FN, sl, nullptr);
    // Signed here, while TTrackListItem keeps its hash unsigned. An empty listing gives
    // 0xdeadbeef, which is -559038737 as int32_t, so convert before comparing the two.
    const int32_t h = int32_t(HashListing(sl));
    LogTL(QStringLiteral("HashTL [%1] res=%2").arg(FN).arg(h));
    return h;
}

// ---- state file --------------------------------------------------------------------------

QString TTrackListCommon::GetTrackListCacheFileName()
{
    return UsrDir() + QStringLiteral("Temp/TrackList_v2.cache");
}

void TTrackListCommon::LoadState()
{
    WriteStartupLog(QStringLiteral("TrackList state"));
    LoadStateAt(vc::ToTDateTime(QDateTime::currentDateTime()));
}

void TTrackListCommon::LoadStateAt(TDateTime ANow)
{
    TTrackListState state;
    std::lock_guard l(FListCS);
    // Emptied before the file is read, so a failed load leaves an empty cache, not the earlier
    // one.
    FTLS.clear();
    const QString fn = GetTrackListCacheFileName();
    // A file that neither it nor its backup could be read from is kept, never saved over.
    if (!vc::LoadStateFile(&state, fn, StateCaption))
        return;
    for (int i = 0; i < state.C()->Count(); ++i) {
        const TTrackListStateItem *s = state.C()->Items(i);
        if (ANow - s->D > StateMaxAgeDays)
            continue;
        // Only the position and its date come back. Tracks is empty and SrcHash 0 until the source
        // is listed again.
        auto item = std::make_unique<TTrackListItem>();
        item->LastAccess = s->D;
        item->LastSelectedFN = s->LastFN;
        item->LastSelectedIdx = s->LastIdx;
        FTLS[s->Src] = std::move(item);
    }
}

void TTrackListCommon::SaveState(bool AThrd)
{
    if (!AThrd) {
        DoSaveState(true);
        return;
    }
    int32_t idle = 0;
    // Changes 0 to 1 in one step, so of two threads calling at the same moment only one starts a
    // save.
    if (!FThreadCnt.compare_exchange_strong(idle, 1))
        return; // one background save at a time; this one is skipped, not queued
    TThread *t = TSuThread::CreateAnonymousThread(
        [this] {
            // Caught inside the thread so that the counter below is still lowered; left at 1, it
            // would make later background saves be skipped.
            try {
                DoSaveState(false);
            } catch (const std::exception &e) {
                vc::LogStateFileProblem(StateCaption, QString::fromUtf8(e.what()));
            }
            FThreadCnt.fetch_sub(1);
        },
        QStringLiteral("TLSaveState"), false);
    // Taken before the start, because t is not touched again once the thread runs.
    FSaveWait = t->WaitHandle();
    try {
        t->Start();
    } catch (const Exception &e) {
        // The thread's function did not run, so its counter, wait handle and object are undone
        // here.
        FThreadCnt.fetch_sub(1);
        FSaveWait.reset();
        delete t;
        vc::LogStateFileProblem(StateCaption, e.Message());
    }
}

void TTrackListCommon::DoSaveState(bool AShutdown)
{
    // Set before the loop below, which waits for each list's lock, so that running selections stop
    // testing candidates and free their lists sooner.
    if (AShutdown)
        GSelectAbortState.exchange(2);
    // Only the keys are collected under the list lock, since a per-list lock must not be taken
    // while holding it.
    QStringList keys;
    {
        std::lock_guard l(FListCS);
        for (const auto &[key, item] : FTLS)
            if (!key.trimmed().isEmpty())
                keys.append(key);
    }
    TTrackListState state;
    for (const QString &key : std::as_const(keys)) {
        // Must be declared before the list lock. Locals go in reverse order, so FListCS is
        // released first; LeaveTLCS locks it again and would otherwise block on its own thread.
        TTLCSGuard g(this, key); // waits for a running selection of that list
        std::lock_guard l(FListCS);
        // Looked up again, because the item may have left the cache after the keys were copied.
        if (const TTrackListItem *item = FindItem(key)) {
            TTrackListStateItem *s = state.C()->Add();
            s->Src = key;
            s->D = item->LastAccess;
            s->LastFN = item->LastSelectedFN;
            s->LastIdx = item->LastSelectedIdx;
        }
    }
    // Written with no lock held, so a slow disk does not hold up selections.
    vc::SaveStateFile(&state, GetTrackListCacheFileName(), StateCaption);
}

// ---- log ---------------------------------------------------------------------------------

void TTrackListCommon::LogTL(const QString &S)
{
    // Callers have already built S by now, so a line in a busy loop costs time even with the log
    // off.
    if (!FLogging)
        return;
    // Opened by the first line logged; call_once keeps two threads from opening it twice.
    std::call_once(FLogOnce, [this] {
        FLog = std::make_unique<TLog>(UsrDir() + QStringLiteral("Log/tracklist.log"), 1, QStringConverter::Utf8);
    });
    try {
        FLog->Log(S, true);
    } catch (const Exception &) {
        // The log is closed: only while the object goes.
    }
}
