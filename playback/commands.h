#pragma once
// The text command language: which command a text is (the command kind), and command
// items, the playlist entries that carry a command text followed by ".command".
//
//   GetCommandKind("fadeout 3000") == ckFadeOut
//   GetCommandItemText("fadeout 3000.command") == "fadeout 3000"
//
// The classifier is a pure function of its text and may run on any thread.
#include "core/services.h" // TScheduleCmdRes

#include <QString>
#include <QStringList>
#include <cstdint>

// The codes are stored (TScheduleCmdRes::Code) and compared by other programs; 3, 11 and
// 15 are never produced.
enum TCommandKind : int32_t {
    ckNone = 0,
    ckStop = 1,
    ckNext = 2,
    ckProfile = 4,
    ckSetVol = 5,
    ckPlay = 6,
    ckSetClr = 7,
    ckLoad = 8,
    ckPowerOff = 9,
    ckReboot = 10,
    ckClearPlaylist = 12,
    ckGetRandomPlaylist = 13,
    ckFadeOut = 14,
    ckGenerate = 16,
    ckPause = 17,
    ckConnect = 18,
    ckDisconnect = 19,
    ckScheduler = 20,
    ckRun = 21,
    ckStreamArchive = 22,
    ckMakeLibrary = 23,
    ckAdsUpdate = 24,
    ckCreateBackup = 25,
    ckDownload = 26,
    ckSetEncoderSource = 27,
    ckSilenceDetector = 28,
    ckPlayRequestedSong = 29,
    ckGetFile = 30,
    ckWeather = 31,
    ckSeries = 32,
    ckSend = 33,
    ckSetDTMFSource = 34,
    ckStopOverlays = 35,
    ckEnableGroup = 36,
    ckDisableGroup = 37,
    ckEnableVO = 38,
    ckDisableVO = 39,
    ckAutoIntro = 40,
    ckRelayStart = 41,
    ckRelayStop = 42,
    ckEqPreset = 43,
    ckPlaylist = 44,
    ckResetPlayedState = 45,
    ckAdsRemote = 46,
    ckEnableEvent = 47,
    ckDisableEvent = 48,
    ckPrev = 49,
    ckRunEvent = 50,
    ckSetCastTitle = 51,
    ckDSP = 52,
    ckSongRequestClear = 53,
    ckRenderPlaylist = 54,
};

// The kind of a command text; ckNone when it is no command. One pair of enclosing quotes
// is ignored, case does not matter (lower-cased without regard to the locale), blanks
// are not trimmed. Commands that take no argument and stop something for good (poweroff,
// reboot, stopoverlays, relaystop) are recognised only as the whole text, so a title
// such as "Reboot FM" never becomes one. Never raises.
TCommandKind GetCommandKind(const QString &Cmd);
bool IsCommand(const QString &S);
// True exactly for the kinds that yield a track or playlist: 13, 29 and 30.
bool IsTrackCommandKind(int32_t Kind);
bool IsTrackCommand(const QString &S);
// True when FN's extension is ".command" (any case) and FN is not a container entry.
bool IsCommandFile(const QString &FN);
// Removes one pair of enclosing quotes ('...' or "...") from a text of two or more
// characters; mismatched quotes stay.
void StripQuotes(QString &S);

namespace vc {
// The argument of a command text: what follows its command word AWord (compared without
// regard to case) and the one blank that separates them, case and further blanks kept;
// empty when the text does not begin with the word.
//   CommandArgument("Next  500", u"next") == " 500"
QString CommandArgument(const QString &AText, QStringView AWord);
// The command text of a command item: the name without its last 8 characters (".command").
QString GetCommandItemText(const QString &FN);
// The item name for a command text.
QString MakeCommandItemName(const QString &Cmd);
// The "makelibrary" command's options.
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
// The library a whole "makelibrary " command builds: after the command word and an
// optional option block "<...>", the first of the "|"-separated items, trimmed and without
// one pair of enclosing quotes.
QString GetMakeLibraryName(const QString &ACommand);
} // namespace vc
