#pragma once
// Loads one category that draws from its own sources: playlists, libraries of the track
// database, folders, XML track lists and single items; then completes each track's
// details, filters, counts plays, sets priorities and prepares the play order.
#include "data/tags_manager.h"
#include "generator/gen_repeats.h"

#include <QSet>
#include <map>

// Progress to a window: the window's progress message (wParam, lParam). The window side
// connects it with a blocking queued call, so the engine never holds a window.
using TGenProgressEvent = std::function<void(int AWParam, int ALParam)>;

// The libraries and folders that more than one category of a run draws from, loaded once:
// their tracks with their details, before any category's filters. Uses counts the
// categories still to load each; the last one takes the tracks.
struct TGenSources
{
    struct TSource
    {
        TPlaylistEntryExList Tracks;
        int Uses = 0;
        bool Loaded = false;
    };
    std::map<QString, TSource> Sources;
    // One copy of each text that many tracks of the run repeat (artist, album, genre ...).
    QSet<QString> Texts;

    // Counts a category's sources.
    void Count(const TCategory *ACat);
};

class TGenLoader
{
public:
    TGenLoader(const TGenSettings *APreset, bool APreview, int ACategoriesInPlaylist, int ACategoriesCount,
               TGenRepeats *ARepeats, TGenSources *ASources = nullptr);

    // What one line of a category's sources is known by in TGenSources: empty for sources
    // that are not a library or a folder.
    static QString SourceKey(const QString &ALine, bool ASubfolders);

    TGenerateReportEvent OnReport; // required
    TGenerateReportEvent OnLog;
    TGenProgressEvent OnProgress;

    void LoadTracks(TCategory2 *C);

private:
    // A track a source names, before its details are read: a library or folder gives its
    // file (and id), a playlist or XML list the record it holds.
    struct TSeed
    {
        QString Filename;
        int64_t TrackId = -1;
        const TPlaylistEntry *Entry = nullptr;
    };

    void Report(const QString &S);
    void LoadLibrarySource(const QString &AName, std::vector<TSeed> &ASeeds);
    // Reads the seeds' details a batch at a time and appends what the generator keeps of
    // each to C's tracks.
    void ReadTrackDetails(TCategory2 *C, const std::vector<TSeed> &ASeeds);
    // AInfo: what GetTrackInfoByIds gave the track (nothing in a preview).
    void ReadOneTrack(TPlaylistEntry &T, int AFlags, const TTagEditResult &AInfo);
    TGenTrackPtr Keep(const TPlaylistEntry &T);
    const QString &SharedText(const QString &S);
    void AddLastPlayed(const TGenTrack &T);

    const TGenSettings *FPreset;
    bool FPreview;
    int FCategoriesInPlaylist;
    int FCategoriesCount;
    TGenRepeats *FRepeats;
    TGenSources *FSources;
    QSet<QString> FTexts; // without FSources
};

bool HasDynamicMacro(const QString &X);
// Every file with an audio extension in AFolder (and below it with ASub), in natural
// number-aware order of the full paths.
QStringList LoadFolderSource(const QString &AFolder, bool ASub);
// "%.2d:%.2d" minutes and seconds of AMs, "%d:%.2d:%.2d" from one hour on.
QString GenTimeText(int64_t AMs);

// Sets up the audio library for measuring durations: the no-sound device at 44100 Hz
// (following the system's default output), and the engine's random generator from the
// clock. Formats beyond the built-in ones are decoded by FFmpeg, so there are no format
// plug-ins to load.
bool InitGeneratorAudio();
