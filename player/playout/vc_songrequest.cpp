/*
 * Keeps the queue of listeners' requests, decides which may enter, and hands out the oldest one
 * that is due. Add checks a request with AcceptRequest, appends it, logs it and signals the
 * windows. TakeNextRequestedSong finds a request, marks it, prunes the queue and signals, so a
 * taken request can stay listed for a while as played. Waiting times are differences of
 * GetTickCountMS values, while the repeat rules are given the date and time of NowInTimeZone. The
 * log has its own mutex; the queue has no lock.
 */
#include "player/playout/vc_songrequest.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "playback/commands.h"
#include "player/playout/vc_playedhistory.h"
#include "player/playout/vc_repeatcheck.h"

#include <mutex>

namespace {

constexpr int64_t MinuteMS = 60000;
constexpr int64_t HourMS = 3600000;
constexpr int64_t DayMS = 86400000;
constexpr int KeepPlayed = 5;

std::mutex GLogLock;
std::unique_ptr<TLog> GLog;

// The number after the command's word, or ADefault when there is none.
int64_t NumberAfter(const QString &ACommand, QStringView AWord, int64_t ADefault)
{
    // Missing, non-numeric or fractional text such as "1.5" fails the conversion and yields
    // ADefault.
    bool ok = false;
    const int64_t n = vc::CommandArgument(ACommand, AWord).trimmed().toLongLong(&ok);
    return ok ? n : ADefault;
}

// A listener's text goes into the log as one line.
QString OneLine(const QString &S)
{
    QString out;
    out.reserve(S.size());
    for (const QChar c : S)
        if (!c.isNull() && c.category() != QChar::Other_Control)
            out += c;
    return out;
}

} // namespace

TSongRequest &SongRequests()
{
    static TSongRequest queue;
    return queue;
}

// Waiting requests block the same file, played ones do not: a file already taken can be requested
// again if the repeat rules allow it.
bool TSongRequest::AcceptRequest(const TRequest &Q) const
{
    // File names compare exactly: paths are case-sensitive here.
    for (const auto &r : L)
        if (!r->Played && r->FN == Q.FN)
            return false;
    TPlaylistEntry entry;
    try {
        GetTrackInfo(Q.FN, entry, rfAddInfo, nullptr);
    } catch (const Exception &) {
        // Tested with what could be read: rules whose field stays empty pass.
    }
    if (entry.Filename.isEmpty())
        entry.Filename = Q.FN;
    const TPlayerIni *ini = PlayerIni();
    if (!ini || !ini->SongRequestRepeat)
        return true;
    TRepeatChecker checker(ini->SongRequestRepeat, &PlayedTracks());
    return checker.Check(entry, vc::ToTDateTime(NowInTimeZone()));
}

bool TSongRequest::Add(std::unique_ptr<TRequest> &Q)
{
    if (!Q || !AcceptRequest(*Q))
        return false;
    // Copied first, because Q is empty once it has been moved into the queue.
    const QString fn = Q->FN, msg = Q->Msg;
    L.push_back(std::move(Q));
    WriteSongRequestLog(QStringLiteral("Requested Song: \"%1\" Message: \"%2\" ").arg(fn, msg));
    UpdateSongRequestFrames(true);
    return true;
}

TSongRequest::TRequest &TSongRequest::Items(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return *L[size_t(AIndex)];
}

void TSongRequest::Delete(int AIndex)
{
    // Called for its range check: it throws before erase could get an invalid iterator.
    Items(AIndex);
    L.erase(L.begin() + AIndex);
}

void TSongRequest::Clear(int64_t AMaxAge)
{
    if (AMaxAge == -1) {
        L.clear();
    } else {
        // With AMaxAge 2 the limit lies 7,200,000 ms back; a request exactly that old stays.
        const int64_t limit = GetTickCountMS() - AMaxAge * HourMS;
        std::erase_if(L, [&](const auto &r) { return r->TS < limit; });
    }
    UpdateSongRequestFrames(true);
}

// The queue keeps ownership: the pointer is valid until that request is erased by Delete, Clear or
// CleanupPlayedRequests.
TSongRequest::TRequest *TSongRequest::GetNextRequestedSong(int64_t ADelay)
{
    const int64_t now = GetTickCountMS();
    for (const auto &r : L)
        if (!r->Played && now - r->TS >= ADelay)
            return r.get();
    return nullptr;
}

int32_t TSongRequest::CleanupPlayedRequests()
{
    int32_t removed = 0;
    int64_t played = std::count_if(L.begin(), L.end(), [](const auto &r) { return r->Played; });
    if (played > KeepPlayed) {
        // With 7 played requests the 2 nearest the front go; waiting ones in between are stepped
        // over.
        int64_t drop = played - KeepPlayed;
        for (auto it = L.begin(); it != L.end() && drop > 0;) {
            if ((*it)->Played) {
                it = L.erase(it);
                --drop;
                ++removed;
            } else {
                ++it;
            }
        }
    }
    const int64_t now = GetTickCountMS();
    removed += int32_t(std::erase_if(L, [&](const auto &r) { return r->Played && now - r->TSPlayed > DayMS; }));
    return removed;
}

void TSongRequest::MarkPlayed(TRequest &R)
{
    R.Played = true;
    R.TSPlayed = GetTickCountMS();
    FLastPlayed = {R.FN, R.Msg, R.TSPlayed};
}

void WriteSongRequestLog(const QString &AText)
{
    std::lock_guard lock(GLogLock);
    const QString fn = UsrDir() + QStringLiteral("Log/songrequest.log");
    // The log is reopened when the user folder, and with it the path, has changed.
    if (!GLog || GLog->FFN() != fn)
        GLog = std::make_unique<TLog>(fn, 2, QStringConverter::Utf8);
    GLog->Log(OneLine(AText), true);
}

QString TakeNextRequestedSong(int64_t ADelay)
{
    TSongRequest &q = SongRequests();
    TSongRequest::TRequest *r = q.GetNextRequestedSong(ADelay);
    if (!r)
        return {};
    // Copied before the cleanup, which may erase the request just marked.
    const QString fn = r->FN;
    q.MarkPlayed(*r);
    UpdateSongRequestFrames(q.CleanupPlayedRequests() > 0);
    return fn;
}

int64_t RequestedSongDelayMS(const QString &ACommand)
{
    // "playrequestedsong 10" gives 600000; a negative number counts as 0.
    return std::max<int64_t>(0, NumberAfter(ACommand, u"playrequestedsong", 0)) * MinuteMS;
}

int64_t SongRequestClearHours(const QString &ACommand)
{
    return NumberAfter(ACommand, u"songrequestclear", -1);
}

bool RequestedSongAvailable(const QString &ACommand)
{
    if (GetCommandKind(ACommand) != ckPlayRequestedSong)
        return true;
    // This just looks: the request stays waiting until TakeNextRequestedSong marks it.
    return SongRequests().GetNextRequestedSong(RequestedSongDelayMS(ACommand)) != nullptr;
}

vc::Signal<bool> &OnSongRequestsChanged()
{
    static vc::Signal<bool> signal;
    return signal;
}

void UpdateSongRequestFrames(bool AUpdateList)
{
    OnSongRequestsChanged()(AUpdateList);
}
