#pragma once
// Loads one category that draws from its own sources: playlists, libraries of the track
// database, folders, XML track lists and single items; then completes each track's
// details, filters, counts plays, sets priorities and prepares the play order.
#include "data/tags_manager.h"
#include "generator/gen_repeats.h"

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
    void Report(const QString &S);
    void LoadLibrarySource(const QString &AName, TPlaylistEntryExList &AList);
    void LoadXmlSource(const QString &APath, TPlaylistEntryExList &AList);
    void ReadTrackDetails(TCategory2 *C, size_t AFrom);
    // ARead: what GetTrackInfoById gave the track when it was read already.
    void ReadOneTrack(TPlaylistEntryEx &E, int AFlags, const TTagEditResult *ARead = nullptr);
    void AddLastPlayed(const TPlaylistEntry &T);

    const TGenSettings *FPreset;
    bool FPreview;
    int FCategoriesInPlaylist;
    int FCategoriesCount;
    TGenRepeats *FRepeats;
    TGenSources *FSources;
};

bool HasDynamicMacro(const QString &X);
// Every file with an audio extension in AFolder (and below it with ASub), in natural
// number-aware order of the full paths.
void LoadFolderSource(const QString &AFolder, TPlaylistEntryExList &AList, bool ASub);
// "%.2d:%.2d" minutes and seconds of AMs, "%d:%.2d:%.2d" from one hour on.
QString GenTimeText(int64_t AMs);

// Sets up the audio library for measuring durations: the no-sound device at 44100 Hz
// (following the system's default output), and the engine's random generator from the
// clock. Formats beyond the built-in ones are decoded by FFmpeg, so there are no format
// plug-ins to load.
bool InitGeneratorAudio();
