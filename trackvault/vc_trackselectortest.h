#pragma once
// The repeat-protection test: the player's weighted track selector run offline over a
// folder of tracks on a simulated clock (each chosen track "plays" for its length), with
// the rules "do not repeat the artist / the track within N minutes", and a report of the
// warnings, errors and how evenly the tracks were chosen. Nothing is played or stored.
//
//   vc::tv::TRepeatTest t;
//   t.ArtistSeparation = 60;
//   t.OnLine = [&](const QString &L) { memo->appendPlainText(L); };
//   t.Run("/music/test", 10000);
#include "core/playedtracks.h"
#include "core/playlistentry.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TTrackSelector;

// What the selector's callbacks share during a run.
struct TSelectorUserData
{
    QString Warning;           // the last warning the selector reported
    bool IgnoreRepeat = false; // every track allowed
    TPlaylistEntryArr *Tracks = nullptr;
};

namespace vc::tv {

// The supported media files of AFolder (and its sub-folders when ARecursive): each folder's
// names sorted, its files before its sub-folders' files.
void CollectMediaFiles(const QString &AFolder, bool ARecursive, QStringList &AList);

class TRepeatTest
{
public:
    int ArtistSeparation = 0; // minutes; 0: no rule
    int TrackSeparation = 0;
    bool Stop = false;        // set from the window between selections
    // The report's lines as they come.
    std::function<void(const QString &ALine)> OnLine;
    // Every hundredth selection, with the number done.
    std::function<void(int ASelected)> OnProgress;
    // Lets the window handle its pending events (Stop, the progress label).
    std::function<void()> ProcessMessages;

    // Runs ACount selections over the tracks of AFolder; the report goes to OnLine and
    // stays in Results(). Raises what the selector raises, after the clean-up.
    void Run(const QString &AFolder, int ACount);
    bool Running() const { return FRunning; }

    void LoadTestTracks(const QString &AFolder);
    void AddPlayedTrack(std::unique_ptr<TPlayedTrack> ATrack);
    const TPlaylistEntryArr &Tracks() const { return FTracks; }
    // Newest first.
    const std::deque<std::unique_ptr<TPlayedTrack>> &Played() const { return FPlayed; }
    const QStringList &Results() const { return FResults; }

private:
    void CheckTestTrack(TTrackSelector *ASender, int32_t AIndex, bool &AResult);
    void CheckTestTerminate(TTrackSelector *ASender, bool &AAbort);
    void EnsureLoaded(int32_t AIndex);
    // True when a play inside the last AMinutes before AClock matches.
    bool PlayedWithin(int AMinutes, TDateTime AClock, const std::function<bool(const TPlaylistEntry &)> &AMatch) const;
    void Add(const QString &ALine);

    TPlaylistEntryArr FTracks;
    std::vector<bool> FLoaded;
    std::deque<std::unique_ptr<TPlayedTrack>> FPlayed;
    QStringList FResults;
    TSelectorUserData *FUserData = nullptr;
    bool FRunning = false;
};

// The one test of the program, kept until its end (the played list and the tracks stay
// between runs).
TRepeatTest &ProgramRepeatTest();

} // namespace vc::tv
