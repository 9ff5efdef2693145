#pragma once
// Song requests: listeners' requests for files, waiting in one queue until a
// "playrequestedsong" command (or the operator) takes them. All on the main thread.
//
//   auto q = std::make_unique<TSongRequest::TRequest>();
//   q->FN = file; q->Msg = message; q->TS = GetTickCountMS();
//   if (SongRequests().Add(q)) ...   // accepted: the queue owns it now
//   QString fn = TakeNextRequestedSong(10 * 60000); // waited at least 10 minutes
#include "core/signal.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TSongRequest
{
public:
    struct TRequest
    {
        QString FN;           // the requested audio file
        QString Msg;          // the listener's message
        int64_t TS = 0;       // tick count (ms) when requested
        int64_t TSPlayed = 0; // tick count when taken
        bool Played = false;
    };
    struct TLastPlayed
    {
        QString FN;
        QString Msg;
        int64_t TS = 0;
    };

    // Appends Q when no waiting request has the same file and the song-request repeat
    // rules accept its track; the queue then owns Q (Q is emptied). False leaves Q with
    // the caller.
    bool Add(std::unique_ptr<TRequest> &Q);
    // Raises "List index out of bounds (%d)" outside 0..Count-1.
    void Delete(int AIndex);
    // -1: every request; else those made more than AMaxAge hours ago.
    void Clear(int64_t AMaxAge);
    // The oldest waiting request that has waited at least ADelay ms, or null.
    TRequest *GetNextRequestedSong(int64_t ADelay);
    // Keeps at most the 5 played requests nearest the end, none played over 24 h ago.
    int32_t CleanupPlayedRequests();
    // Marks R taken now and remembers it as the last one.
    void MarkPlayed(TRequest &R);

    TRequest &Items(int AIndex) const;
    int32_t Count() const { return int32_t(L.size()); }
    const TLastPlayed &LastPlayed() const { return FLastPlayed; }

private:
    bool AcceptRequest(const TRequest &Q) const;

    std::vector<std::unique_ptr<TRequest>> L; // arrival order, index 0 the oldest
    TLastPlayed FLastPlayed;
};

// The player's one queue.
TSongRequest &SongRequests();

// One line in "Log/songrequest.log" (2 MiB), control characters removed.
void WriteSongRequestLog(const QString &AText);
// For "playrequestedsong": the file of the request taken, or empty text when none is due.
QString TakeNextRequestedSong(int64_t ADelay);
// For a "playrequestedsong" command: whether a request is due now; true for other texts.
bool RequestedSongAvailable(const QString &ACommand);
// The delay of a "playrequestedsong" command in ms (0 when no number follows) and the
// hours of a "songrequestclear" command (-1 when no number follows).
int64_t RequestedSongDelayMS(const QString &ACommand);
int64_t SongRequestClearHours(const QString &ACommand);

// Told when the queue changed: true, the lists are to be rebuilt; false, repainted. The
// windows that show the queue listen.
vc::Signal<bool> &OnSongRequestsChanged();
void UpdateSongRequestFrames(bool AUpdateList);
