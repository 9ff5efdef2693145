#pragma once
// The library building job of the "makelibrary" command: one named library of the track
// database made to mirror folders (with their sub-folders), single files and M3U
// playlists, each track optionally analysed on the way.
//
//   RunMakeLibraryCommand("<normalize:-16;skip|bpm>Rock|/music/rock|/lists/best.m3u8");
//   ...
//   WaitForLibraryUpdates();   // at the program's end: stops and joins every job
//
// Each job runs on a thread of its own at lower priority, is listed among the scheduler's
// running events and writes one line to the main log when it ends: 'makelibrary "Rock"
// complete.' or, when it failed, 'makelibrary "Rock" failed: <reason>' as an error.
#include <QString>
#include <QStringList>

namespace vc {

struct TMakeLibraryParams
{
    bool Valid = false; // an option block was given; only then is a track analysed
    bool Normalize = false;
    double NormalizeTarget = 0;
    bool NormalizeSkip = false;
    bool Silence = false;
    bool SilenceSkip = false;
    bool Mixpoint = false;
    double MixpointThreshold = 0;
    bool MixpointSkip = false;
    bool Bpm = false;
    bool BpmSkip = false;
    bool MixStart = false;
    double MixStartThreshold = 0;
    bool MixStartSkip = false;
    QString AddTags;        // TAB-separated, added to every track
    QString AddTagsOnlyNew; // TAB-separated, added to tracks without tags

    // Switches every analysis off and empties AddTags; the other fields stay.
    void Reset();
    bool operator==(const TMakeLibraryParams &) const = default;
};

// Reads and removes a leading option block ("<" options ">") from AText. Numbers are read
// with "." whatever the locale.
void ParseMakeLibraryOptions(TMakeLibraryParams &AParams, QString &AText);
// The text after "makelibrary ": options, the library name and the sources.
void ParseMakeLibraryCommand(const QString &AText, QString &ALibraryName, QStringList &ASources,
                             TMakeLibraryParams &AParams);
// The library name of a full command text is GetMakeLibraryName (playback/commands.h).

// Starts a job (main thread). A command without a source is refused with the warning
// "[W1] makelibrary command: no source specified": it would empty the library. False when
// no job was started.
bool RunMakeLibraryCommand(const QString &AArgs);
// Jobs whose work is running.
int LibraryUpdateCount();
// Stops every job and waits for it (main thread); each one's end is logged.
void WaitForLibraryUpdates();

} // namespace vc
