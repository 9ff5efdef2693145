/*
 * Keeps the settings as public fields with their defaults and mirrors them as Q_PROPERTY entries,
 * so that generic settings code can reach them by name while the program uses the fields directly.
 * Construction gives the defaults, Read() lays the stored values over them, and Save() writes the
 * current state back. Three enumerations pass through twin types whose value names the meta-object
 * knows, and one timeout passes through a setter that limits it. Grouped settings live in five
 * child objects, made by the constructor. The result of a read is held in two fields without a
 * property.
 */
#pragma once
// The player's station-wide settings, "player.ini" in the data folder: playback and list
// behaviour, repeat protection, relay, broadcasting, play reports and now-playing export,
// video, FTP and HTTP publication, the stream archive, filters, DTMF triggers, remote
// control, e-mail, voice-over, teasers, sweepers and weather. One object per process,
// made and read by the settings module at start-up; every program of the suite reads the
// same file.
//
// Passwords and service keys are stored protected (core/secrets.h); in memory they are
// plain. An old file with clear values is read and saved again protected at once.
#include "core/dspitems.h"
#include "core/playedtracks.h"
#include "core/services.h"
#include "core/settingbases.h"
#include "core/settingscollections.h"

#include <QString>
#include <QStringList>

// A new stored setting needs both a field with its default and a Q_PROPERTY line. A field alone
// compiles but stays invisible to the meta-object, which is how ReadSuccessful and ReadErrorText
// remain run-time only. MEMBER entries copy the value straight in and out, with no range check. A
// save compares with a fresh object, so a changed default here also changes what an existing file
// means for the values left out of it.
class TPlayerIni : public TPlayerSettings
{
    Q_OBJECT
public:
    // The stored forms of the shared enumerations (core/services.h), with their value names.
    enum class TNPVisModeKey { visNone, visWave, visSpectrum };
    // Q_ENUM gives the meta-object the value names, so visSpectrum can be stored as a word and not
    // as 2. The order must follow TNPVisMode, because the two are converted by number. The
    // static_assert compares the last value only: a value inserted before it in one list is
    // caught, but two earlier values swapped would compile and change their meaning.
    Q_ENUM(TNPVisModeKey)
    enum class TNPVisSourceKey { vsAudioMix, vsInput1, vsInput2, vsInput3 };
    // The numbers run from vsAudioMix as 0 to vsInput3 as 3 and must match TNPVisSource. A further
    // input goes at the end of both lists, and the static_assert has to move to the new last value
    // to cover it.
    Q_ENUM(TNPVisSourceKey)
    enum class TEmailServiceTypeKey { esHosted, esSMTP };
    Q_ENUM(TEmailServiceTypeKey)

private:
    // These entries are plain strings in the meta-object: the word before the colon is the kind of
    // entry, the rest names a property. The compiler does not compare them with the Q_PROPERTY
    // names, so a renamed property needs its entry renamed by hand, in the same spelling and case.
    // The seven secret entries name the passwords and keys that are protected on disk; a new
    // secret needs its own entry.
    Q_CLASSINFO("default:UseEdgeBrowser", "True")
    Q_CLASSINFO("nodefault:StrNowPlayingEmpty", "")
    Q_CLASSINFO("secret:sFTPPassword", "")
    Q_CLASSINFO("secret:RemotePassword", "")
    Q_CLASSINFO("secret:EmailPassword", "")
    Q_CLASSINFO("secret:OpenWeatherMapApiKey", "")
    Q_CLASSINFO("secret:AccuWeatherApiKey", "")
    Q_CLASSINFO("secret:EmailServiceKey", "")
    Q_CLASSINFO("secret:OpenWeatherMapDefaultKey", "")

    // Start-up, window and general
    Q_PROPERTY(double MicPrebuffer MEMBER MicPrebuffer)
    Q_PROPERTY(bool AskOnExit MEMBER AskOnExit)
    Q_PROPERTY(int ResampleQuality MEMBER ResampleQuality)
    Q_PROPERTY(QString TimeZoneS MEMBER TimeZoneS)
    Q_PROPERTY(bool StartMinimized MEMBER StartMinimized)
    Q_PROPERTY(int StartupDelay MEMBER StartupDelay)
    Q_PROPERTY(QString UserTrayText MEMBER UserTrayText)
    Q_PROPERTY(QString UpdateURL MEMBER UpdateURL)
    Q_PROPERTY(QString WebSiteURL MEMBER WebSiteURL)
    Q_PROPERTY(QString NewsURL MEMBER NewsURL)
    Q_PROPERTY(QString SupportURL MEMBER SupportURL)
    Q_PROPERTY(QString ForumURL MEMBER ForumURL)
    Q_PROPERTY(QString CustomerAreaURL MEMBER CustomerAreaURL)
    Q_PROPERTY(int SearchDelay MEMBER SearchDelay)
    Q_PROPERTY(int SearchMaxResults MEMBER SearchMaxResults)
    Q_PROPERTY(bool AdditionalZoneOnTaskbar MEMBER AdditionalZoneOnTaskbar)
    Q_PROPERTY(bool AdditionalZoneAlwaysOnTop MEMBER AdditionalZoneAlwaysOnTop)
    Q_PROPERTY(bool UseEdgeBrowser MEMBER UseEdgeBrowser)
    Q_PROPERTY(bool UseExplorerTree MEMBER UseExplorerTree)
    Q_PROPERTY(bool AutostartCommandsEnabled MEMBER AutostartCommandsEnabled)
    Q_PROPERTY(QStringList AutostartCommands MEMBER AutostartCommands)
    Q_PROPERTY(bool ShowIntroCountdown MEMBER ShowIntroCountdown)
    Q_PROPERTY(bool HideLogo MEMBER HideLogo)
    Q_PROPERTY(int IntroCountdownFont MEMBER IntroCountdownFont)
    Q_PROPERTY(bool SmoothLevelGraph MEMBER SmoothLevelGraph)
    Q_PROPERTY(bool SearchAlwaysVisible MEMBER SearchAlwaysVisible)
    Q_PROPERTY(bool ShowNowplayingInTitle MEMBER ShowNowplayingInTitle)
    Q_PROPERTY(int UID MEMBER UID)
    Q_PROPERTY(int GenerationTimeout MEMBER GenerationTimeout)
    Q_PROPERTY(int ProfileAutosave MEMBER ProfileAutosave)
    // Playlists, events and track lists
    Q_PROPERTY(int PauseFadeOut MEMBER PauseFadeOut)
    Q_PROPERTY(bool StoreScheduledTracks MEMBER StoreScheduledTracks)
    Q_PROPERTY(bool EventDirFromFilename MEMBER EventDirFromFilename)
    Q_PROPERTY(bool DoNotActionWhenStoppedLegacy MEMBER DoNotActionWhenStoppedLegacy)
    Q_PROPERTY(bool DeleteEventShowName MEMBER DeleteEventShowName)
    Q_PROPERTY(bool ProcessJingles MEMBER ProcessJingles)
    Q_PROPERTY(bool ProcessOverlayEvents MEMBER ProcessOverlayEvents)
    Q_PROPERTY(bool MarkPlayedFiles MEMBER MarkPlayedFiles)
    Q_PROPERTY(bool SchedulerAllowSaveSelected MEMBER SchedulerAllowSaveSelected)
    Q_PROPERTY(bool DoNotUpdatePlaycount MEMBER DoNotUpdatePlaycount)
    Q_PROPERTY(bool DragNDropSort MEMBER DragNDropSort)
    Q_PROPERTY(int TrackListSelectTimeout READ GetTrackListSelectTimeout WRITE SetTrackListSelectTimeout)
    Q_PROPERTY(bool GetFileDeleteToRecycleBin MEMBER GetFileDeleteToRecycleBin)
    Q_PROPERTY(bool MutePlaybackOnPrelisten MEMBER MutePlaybackOnPrelisten)
    Q_PROPERTY(bool MuteMonitorOnPrelisten MEMBER MuteMonitorOnPrelisten)
    Q_PROPERTY(bool MutePlaybackOnPrelistenSecondary MEMBER MutePlaybackOnPrelistenSecondary)
    Q_PROPERTY(bool OpenPlaylistChangeTabFilename MEMBER OpenPlaylistChangeTabFilename)
    Q_PROPERTY(bool ConfirmPlaylistDeleteAll MEMBER ConfirmPlaylistDeleteAll)
    Q_PROPERTY(bool TrackListCheckLastPlayed MEMBER TrackListCheckLastPlayed)
    Q_PROPERTY(bool TrackListSelectTrackOnTrackInfo MEMBER TrackListSelectTrackOnTrackInfo)
    // Repeat protection
    Q_PROPERTY(bool DoNotRepeatArtist MEMBER DoNotRepeatArtist)
    Q_PROPERTY(int DoNotRepeatArtistTime MEMBER DoNotRepeatArtistTime)
    Q_PROPERTY(bool DoNotRepeatTrack MEMBER DoNotRepeatTrack)
    Q_PROPERTY(int DoNotRepeatTrackTime MEMBER DoNotRepeatTrackTime)
    Q_PROPERTY(bool DoNotRepeatAlbum MEMBER DoNotRepeatAlbum)
    Q_PROPERTY(int DoNotRepeatAlbumTime MEMBER DoNotRepeatAlbumTime)
    Q_PROPERTY(bool DoNotRepeatTrackTitle MEMBER DoNotRepeatTrackTitle)
    Q_PROPERTY(int DoNotRepeatTrackTitleTime MEMBER DoNotRepeatTrackTitleTime)
    Q_PROPERTY(bool SeparateArtists MEMBER SeparateArtists)
    Q_PROPERTY(QStringList ArtistSeparator MEMBER ArtistSeparator)
    Q_PROPERTY(bool SwDoNotRepeatArtist MEMBER SwDoNotRepeatArtist)
    Q_PROPERTY(int SwDoNotRepeatArtistTime MEMBER SwDoNotRepeatArtistTime)
    Q_PROPERTY(bool SwDoNotRepeatTrack MEMBER SwDoNotRepeatTrack)
    Q_PROPERTY(int SwDoNotRepeatTrackTime MEMBER SwDoNotRepeatTrackTime)
    Q_PROPERTY(TRepeatProtection *SongRequestRepeat READ GetSongRequestRepeat CONSTANT)
    // Relay
    Q_PROPERTY(bool RelayWaitSongToFinish MEMBER RelayWaitSongToFinish)
    Q_PROPERTY(int RelayMaxWaitSong MEMBER RelayMaxWaitSong)
    Q_PROPERTY(QString RelayTitleFormat MEMBER RelayTitleFormat)
    Q_PROPERTY(int RelayPlaylistFadeout MEMBER RelayPlaylistFadeout)
    Q_PROPERTY(int RelayPlaylistFadeIn MEMBER RelayPlaylistFadeIn)
    Q_PROPERTY(bool RelayNextSongOnEnd MEMBER RelayNextSongOnEnd)
    Q_PROPERTY(int RelayFadeIn MEMBER RelayFadeIn)
    Q_PROPERTY(int RelayFadeOut MEMBER RelayFadeOut)
    Q_PROPERTY(int RelayVolumeOnOverlayEventOverride MEMBER RelayVolumeOnOverlayEventOverride)
    Q_PROPERTY(double RelaySilenceThreshold MEMBER RelaySilenceThreshold)
    Q_PROPERTY(int RelaySilenceDuration MEMBER RelaySilenceDuration)
    Q_PROPERTY(bool RelayStreamCheckSilence MEMBER RelayStreamCheckSilence)
    Q_PROPERTY(int RelayPlaylistVolume MEMBER RelayPlaylistVolume)
    // Broadcasting
    Q_PROPERTY(bool NotifyFilterEncoderErrors MEMBER NotifyFilterEncoderErrors)
    Q_PROPERTY(bool BroadcastOnConfirm MEMBER BroadcastOnConfirm)
    Q_PROPERTY(bool BroadcastOffConfirm MEMBER BroadcastOffConfirm)
    Q_PROPERTY(bool KeepBroadcastStateOnRestart MEMBER KeepBroadcastStateOnRestart)
    Q_PROPERTY(bool DoNotSendEmptyTitleWhenStopped MEMBER DoNotSendEmptyTitleWhenStopped)
    Q_PROPERTY(int BroadcastSource MEMBER BroadcastSource)
    Q_PROPERTY(bool ShowOnAir MEMBER ShowOnAir)
    Q_PROPERTY(bool StartPlaybackOnConnect MEMBER StartPlaybackOnConnect)
    Q_PROPERTY(int BroadcastTitleUpdateType MEMBER BroadcastTitleUpdateType)
    Q_PROPERTY(int BroadcastTitleUpdatePeriod MEMBER BroadcastTitleUpdatePeriod)
    Q_PROPERTY(QString BroadcastTitleFormat MEMBER BroadcastTitleFormat)
    // Play reports and now-playing export
    Q_PROPERTY(int ReportAPITimeout MEMBER ReportAPITimeout)
    Q_PROPERTY(bool MakeReport MEMBER MakeReport)
    Q_PROPERTY(QString sReportFolder MEMBER sReportFolder)
    Q_PROPERTY(bool bEnableExport MEMBER bEnableExport)
    Q_PROPERTY(int iExportFormat MEMBER iExportFormat)
    Q_PROPERTY(int ExportFormat MEMBER ExportFormat)
    Q_PROPERTY(int ExportEncoding MEMBER ExportEncoding)
    Q_PROPERTY(QString XMLExportFileName MEMBER XMLExportFileName)
    Q_PROPERTY(QString ArtworkExportFileName MEMBER ArtworkExportFileName)
    Q_PROPERTY(QString ArtworkExportFileNameNext MEMBER ArtworkExportFileNameNext)
    Q_PROPERTY(QString ArtworkExportFileNameRecent MEMBER ArtworkExportFileNameRecent)
    Q_PROPERTY(bool IncludeNextTrack MEMBER IncludeNextTrack)
    Q_PROPERTY(bool ShowTrackNumberInReport MEMBER ShowTrackNumberInReport)
    Q_PROPERTY(bool StoreTrackInfoInReport MEMBER StoreTrackInfoInReport)
    Q_PROPERTY(bool NetworkStreamTitlesInReport MEMBER NetworkStreamTitlesInReport)
    Q_PROPERTY(QString StrTimeAnnouncement MEMBER StrTimeAnnouncement)
    Q_PROPERTY(QString StrPlaylist MEMBER StrPlaylist)
    Q_PROPERTY(QString StrTrackList MEMBER StrTrackList)
    Q_PROPERTY(QString StrNowPlayingEmpty MEMBER StrNowPlayingEmpty)
    Q_PROPERTY(QString StrTeaser MEMBER StrTeaser)
    // Video
    Q_PROPERTY(bool VideoLog MEMBER VideoLog)
    Q_PROPERTY(bool bShowVideoWindow MEMBER bShowVideoWindow)
    Q_PROPERTY(bool bVideoGoFullscreen MEMBER bVideoGoFullscreen)
    Q_PROPERTY(int iVideoMonitorNum MEMBER iVideoMonitorNum)
    Q_PROPERTY(bool bVideoWindowAlwaysTop MEMBER bVideoWindowAlwaysTop)
    Q_PROPERTY(bool HideVideoWindowOnAudioTrack MEMBER HideVideoWindowOnAudioTrack)
    Q_PROPERTY(bool VideoShowImageNoVideo MEMBER VideoShowImageNoVideo)
    Q_PROPERTY(QString VideoShowImageNoVideoPath MEMBER VideoShowImageNoVideoPath)
    // FTP upload
    Q_PROPERTY(bool bFTPOn MEMBER bFTPOn)
    Q_PROPERTY(QString sFTPServer MEMBER sFTPServer)
    Q_PROPERTY(QString sFTPUser MEMBER sFTPUser)
    Q_PROPERTY(QString sFTPPassword MEMBER sFTPPassword)
    Q_PROPERTY(int iFTPPort MEMBER iFTPPort)
    Q_PROPERTY(bool bFTPPasv MEMBER bFTPPasv)
    Q_PROPERTY(QString sFTPDir MEMBER sFTPDir)
    Q_PROPERTY(int FTPUseTLS MEMBER FTPUseTLS)
    // HTTP requests
    Q_PROPERTY(THTTPRequests *HTTPReq READ GetHTTPReq CONSTANT)
    Q_PROPERTY(QString HTTPRequestUserAgent MEMBER HTTPRequestUserAgent)
    Q_PROPERTY(bool HTTPReqForRelay MEMBER HTTPReqForRelay)
    Q_PROPERTY(bool bHTTPOn MEMBER bHTTPOn)
    Q_PROPERTY(QString sHTTPURL MEMBER sHTTPURL)
    Q_PROPERTY(int HttpEncoding MEMBER HttpEncoding)
    // Stream archive
    Q_PROPERTY(bool StreamArchiveOn MEMBER StreamArchiveOn)
    Q_PROPERTY(bool SAKeepState MEMBER SAKeepState)
    Q_PROPERTY(bool StreamArchiveMicOnly MEMBER StreamArchiveMicOnly)
    Q_PROPERTY(bool StreamArchiveNoDSP MEMBER StreamArchiveNoDSP)
    Q_PROPERTY(int SASampleRate MEMBER SASampleRate)
    Q_PROPERTY(QString SAEncoderCmdLine MEMBER SAEncoderCmdLine)
    Q_PROPERTY(QString SAPath MEMBER SAPath)
    Q_PROPERTY(bool SASplitOn MEMBER SASplitOn)
    Q_PROPERTY(int SASplitInterval MEMBER SASplitInterval)
    Q_PROPERTY(int SASource MEMBER SASource)
    Q_PROPERTY(bool SACreateCue MEMBER SACreateCue)
    Q_PROPERTY(bool SACueFileUseCastTitle MEMBER SACueFileUseCastTitle)
    // Filters, DSP and level display
    Q_PROPERTY(bool UseLPF MEMBER UseLPF)
    Q_PROPERTY(int LPFCutOffFreq MEMBER LPFCutOffFreq)
    Q_PROPERTY(bool UseHPF MEMBER UseHPF)
    Q_PROPERTY(int HPFCutOffFreq MEMBER HPFCutOffFreq)
    Q_PROPERTY(TNPVisModeKey NowPlayingVis READ GetNowPlayingVisKey WRITE SetNowPlayingVisKey)
    Q_PROPERTY(TNPVisSourceKey VisSource READ GetVisSourceKey WRITE SetVisSourceKey)
    Q_PROPERTY(TDSPItemsC *DSPList READ GetDSPList CONSTANT)
    Q_PROPERTY(TDSPItemsC *MicDSPList READ GetMicDSPList CONSTANT)
    // DTMF triggers
    Q_PROPERTY(int DTMFSource MEMBER DTMFSource)
    Q_PROPERTY(QString DTMFUrl MEMBER DTMFUrl)
    Q_PROPERTY(int DTMFPeriod MEMBER DTMFPeriod)
    Q_PROPERTY(int DTMFPeriodAfter MEMBER DTMFPeriodAfter)
    Q_PROPERTY(double DTMFThreshold MEMBER DTMFThreshold)
    Q_PROPERTY(double DTMFDelay MEMBER DTMFDelay)
    Q_PROPERTY(int DTMFChannelMode MEMBER DTMFChannelMode)
    Q_PROPERTY(bool DTMFSkipExitFT MEMBER DTMFSkipExitFT)
    Q_PROPERTY(QString DTMFSkipExitFTSelected MEMBER DTMFSkipExitFTSelected)
    // Remote control
    Q_PROPERTY(bool RemoteEnable MEMBER RemoteEnable)
    Q_PROPERTY(int RemotePort MEMBER RemotePort)
    Q_PROPERTY(QString RemotePassword MEMBER RemotePassword)
    Q_PROPERTY(bool RemoteLocalhostOnly MEMBER RemoteLocalhostOnly)
    Q_PROPERTY(QStringList RemoteAccessFolders MEMBER RemoteAccessFolders)
    Q_PROPERTY(TRemoteUsers *RemoteUsers READ GetRemoteUsers CONSTANT)
    // E-mail notifications
    Q_PROPERTY(TEmailServiceTypeKey EmailService READ GetEmailServiceKey WRITE SetEmailServiceKey)
    Q_PROPERTY(QString EmailHost MEMBER EmailHost)
    Q_PROPERTY(QString EmailUser MEMBER EmailUser)
    Q_PROPERTY(QString EmailPassword MEMBER EmailPassword)
    Q_PROPERTY(int EmailPort MEMBER EmailPort)
    Q_PROPERTY(bool EmailUseTLS MEMBER EmailUseTLS)
    Q_PROPERTY(QString EmailSubject MEMBER EmailSubject)
    Q_PROPERTY(QString EmailFrom MEMBER EmailFrom)
    Q_PROPERTY(QString EmailServiceKey MEMBER EmailServiceKey)
    Q_PROPERTY(QString EmailServiceHost MEMBER EmailServiceHost)
    Q_PROPERTY(QString TuneInAirHost MEMBER TuneInAirHost)
    Q_PROPERTY(QString StatusRelayURL MEMBER StatusRelayURL)
    // Voice-over, teasers, automatic intros and sweepers
    Q_PROPERTY(QString VoiceTracksFolder MEMBER VoiceTracksFolder)
    Q_PROPERTY(bool SweeperDebugLog MEMBER SweeperDebugLog)
    Q_PROPERTY(int VOFadeIn MEMBER VOFadeIn)
    Q_PROPERTY(int VOMix MEMBER VOMix)
    Q_PROPERTY(int VOFadeOut MEMBER VOFadeOut)
    Q_PROPERTY(int VOExcludeShort MEMBER VOExcludeShort)
    Q_PROPERTY(int VOExcludeLong MEMBER VOExcludeLong)
    Q_PROPERTY(int MaxHookDuration MEMBER MaxHookDuration)
    Q_PROPERTY(int TeaserMaxFindTrackAttempts MEMBER TeaserMaxFindTrackAttempts)
    Q_PROPERTY(bool AutoIntroSkipWhenCustomCrossfade MEMBER AutoIntroSkipWhenCustomCrossfade)
    Q_PROPERTY(int SweeperDelta MEMBER SweeperDelta)
    Q_PROPERTY(int SweeperMinTime MEMBER SweeperMinTime)
    Q_PROPERTY(bool TeaserLog MEMBER TeaserLog)
    // Weather
    Q_PROPERTY(int WeatherDataSource MEMBER WeatherDataSource)
    Q_PROPERTY(QString OpenWeatherMapApiKey MEMBER OpenWeatherMapApiKey)
    Q_PROPERTY(QString AccuWeatherApiKey MEMBER AccuWeatherApiKey)
    Q_PROPERTY(int WeatherValidPeriod MEMBER WeatherValidPeriod)
    Q_PROPERTY(QString OpenWeatherMapDefaultKey MEMBER OpenWeatherMapDefaultKey)
    Q_PROPERTY(QString OpenWeatherMapHost MEMBER OpenWeatherMapHost)
    Q_PROPERTY(QString AccuWeatherHost MEMBER AccuWeatherHost)
    Q_PROPERTY(QString WeatherProxyHost MEMBER WeatherProxyHost)
    // Diagnostic logs
    Q_PROPERTY(bool PlaybackDebugLog MEMBER PlaybackDebugLog)
    Q_PROPERTY(bool MainPlayerDebugLog MEMBER MainPlayerDebugLog)

public:
    // Completes the defaults, makes the child objects and draws a UID, but does not load the
    // settings file; call Read() next. With the default null owner the creator keeps the object
    // and has to delete it. The keyword explicit stops a QObject pointer from turning into a
    // settings object unnoticed.
    explicit TPlayerIni(QObject *AOwner = nullptr);
    // The child objects go with this one, so a pointer taken from a getter or field must not be
    // used afterwards, nor deleted by the caller.
    ~TPlayerIni() override;

    // The settings file: the data folder + "player.ini".
    static QString FileName();

    // Loads the file. A file that cannot be read is replaced by its backup copy (the user
    // is told); when neither loads, ReadSuccessful is false, ReadErrorText says why, the
    // defaults stay and the file is kept as it is.
    void Read();
    // Saves the file and its ".bak" copy; unless ASilent an error is shown as "Error
    // saving file (player.ini): %s.". False when the file was not written.
    bool Save(bool ASilent = false);
    // The start-up's log line when the file could not be read; empty after a good read.
    QString ReadErrorLogText() const;

    // Run-time state, never stored.
    bool ReadSuccessful = false;
    // The reason given by the last failed Read(). Read() empties it first, so text found here
    // belongs to the latest attempt.
    QString ReadErrorText;

    // Start-up, window and general
    double MicPrebuffer = 0.09;
    bool AskOnExit = true;
    int ResampleQuality = 2;
    QString TimeZoneS = QStringLiteral("0");
    bool StartMinimized = false;
    int StartupDelay = 0;
    QString UserTrayText;
    // The update service, the product's web site, its news, support, forum and customer
    // pages; empty: none (no request is made, nothing is opened or offered).
    QString UpdateURL;
    QString WebSiteURL;
    QString NewsURL;
    QString SupportURL;
    QString ForumURL;
    QString CustomerAreaURL;
    int SearchDelay = 300;
    int SearchMaxResults = 1000;
    bool AdditionalZoneOnTaskbar = true;
    bool AdditionalZoneAlwaysOnTop = false;
    // The default appears twice, here and as "True" in the class information entry
    // default:UseEdgeBrowser, so a change to one leaves the other behind.
    bool UseEdgeBrowser = true;
    bool UseExplorerTree = false;
    bool AutostartCommandsEnabled = false;
    QStringList AutostartCommands;
    bool ShowIntroCountdown = true;
    bool HideLogo = false;
    int IntroCountdownFont = 22;
    bool SmoothLevelGraph = false;
    bool SearchAlwaysVisible = false;
    bool ShowNowplayingInTitle = false;
    // The 0 lasts only until the constructor body runs. Since the draw can also give 0, that value
    // does not mean "not set", and two installations can draw the same number.
    int UID = 0; // drawn from 0..99999 by the constructor
    int GenerationTimeout = 1800;
    int ProfileAutosave = 0;

    // Playlists, events and track lists
    int PauseFadeOut = 150;
    bool StoreScheduledTracks = true;
    bool EventDirFromFilename = true;
    bool DoNotActionWhenStoppedLegacy = false;
    bool DeleteEventShowName = false;
    bool ProcessJingles = true;
    bool ProcessOverlayEvents = true;
    bool MarkPlayedFiles = true;
    bool SchedulerAllowSaveSelected = true;
    bool DoNotUpdatePlaycount = false;
    bool DragNDropSort = true;
    bool GetFileDeleteToRecycleBin = true;
    bool MutePlaybackOnPrelisten = false;
    bool MuteMonitorOnPrelisten = false;
    bool MutePlaybackOnPrelistenSecondary = false;
    bool OpenPlaylistChangeTabFilename = true;
    bool ConfirmPlaylistDeleteAll = false;
    bool TrackListCheckLastPlayed = false;
    bool TrackListSelectTrackOnTrackInfo = true;

    // Repeat protection
    bool DoNotRepeatArtist = false;
    // The switch and its time are stored separately. Turning the switch on leaves the time at 0,
    // so both have to be set; the album and title pairs work the same way.
    int DoNotRepeatArtistTime = 0;
    bool DoNotRepeatTrack = false;
    int DoNotRepeatTrackTime = 0;
    bool DoNotRepeatAlbum = false;
    int DoNotRepeatAlbumTime = 0;
    bool DoNotRepeatTrackTitle = false;
    int DoNotRepeatTrackTitleTime = 0;
    bool SeparateArtists = false;
    // Empty only until the constructor has called AddDefaultArtistSeparator(). The list is kept
    // whether SeparateArtists is on or off.
    QStringList ArtistSeparator;
    bool SwDoNotRepeatArtist = false;
    int SwDoNotRepeatArtistTime = 0;
    bool SwDoNotRepeatTrack = true;
    // This is the one pair that starts switched on, and so the one with a time other than 0.
    int SwDoNotRepeatTrackTime = 360;
    // Without a default here, the pointer relies on the constructor's initializer list. Its
    // property is CONSTANT and has no WRITE, so a load has to fill this object and cannot put
    // another in its place. The same holds for the other four owned objects.
    TRepeatProtection *SongRequestRepeat; // owned

    // Relay
    bool RelayWaitSongToFinish = false;
    int RelayMaxWaitSong = 180000;
    QString RelayTitleFormat = QStringLiteral("%relaytitle");
    int RelayPlaylistFadeout = 1000;
    int RelayPlaylistFadeIn = 1000;
    bool RelayNextSongOnEnd = false;
    int RelayFadeIn = 400;
    int RelayFadeOut = 400;
    int RelayVolumeOnOverlayEventOverride = 0;
    double RelaySilenceThreshold = -65.0;
    int RelaySilenceDuration = 5000;
    bool RelayStreamCheckSilence = false;
    int RelayPlaylistVolume = 0;

    // Broadcasting
    bool NotifyFilterEncoderErrors = true;
    bool BroadcastOnConfirm = false;
    bool BroadcastOffConfirm = true;
    bool KeepBroadcastStateOnRestart = true;
    bool DoNotSendEmptyTitleWhenStopped = false;
    int BroadcastSource = 0;
    bool ShowOnAir = false;
    bool StartPlaybackOnConnect = false;
    int BroadcastTitleUpdateType = 0;
    int BroadcastTitleUpdatePeriod = 30;
    QString BroadcastTitleFormat = QStringLiteral("%artist - %title");

    // Play reports and now-playing export; a leading "\" marks a path in the data folder
    int ReportAPITimeout = 30;
    bool MakeReport = true;
    // The doubled backslashes are C++ escapes: the stored text is \Report\, which by the rule
    // above means the folder Report inside the data folder. Without the first backslash the path
    // would lose that mark.
    QString sReportFolder = QStringLiteral("\\Report\\");
    bool bEnableExport = true;
    int iExportFormat = 2;
    // Not the same setting as iExportFormat, though the names differ by one letter: each has its
    // own field and property, with defaults of 0 here and 2 there. Both are int, so mixing them up
    // compiles.
    int ExportFormat = 0;
    int ExportEncoding = 0;
    QString XMLExportFileName = QStringLiteral("\\nowplaying.txt");
    QString ArtworkExportFileName = QStringLiteral("\\artwork.jpg");
    QString ArtworkExportFileNameNext = QStringLiteral("\\artwork_next.jpg");
    // Only the first character marks the data folder; the slash after Temp is an ordinary
    // separator, which Qt accepts on every platform.
    QString ArtworkExportFileNameRecent = QStringLiteral("\\Temp/artwork_recent_%N.jpg");
    bool IncludeNextTrack = false;
    bool ShowTrackNumberInReport = false;
    bool StoreTrackInfoInReport = true;
    bool NetworkStreamTitlesInReport = false;
    QString StrTimeAnnouncement = QStringLiteral("(Time Announcement)");
    QString StrPlaylist = QStringLiteral("(Playlist)");
    QString StrTrackList = QStringLiteral("(TrackList)");
    // Empty by default where its neighbours carry a label in brackets, so empty is an ordinary
    // value here and not the sign of a missing one. The nodefault entry in the class information
    // names this property; keep both names alike.
    QString StrNowPlayingEmpty;
    QString StrTeaser = QStringLiteral("(Teaser)");

    // Video
    bool VideoLog = false;
    bool bShowVideoWindow = true;
    bool bVideoGoFullscreen = false;
    int iVideoMonitorNum = 0;
    bool bVideoWindowAlwaysTop = false;
    bool HideVideoWindowOnAudioTrack = false;
    bool VideoShowImageNoVideo = false;
    QString VideoShowImageNoVideoPath;

    // FTP upload
    bool bFTPOn = false;
    QString sFTPServer;
    QString sFTPUser;
    QString sFTPPassword; // secret
    // 21 is the standard FTP control port. In passive mode, the default, the client opens the data
    // connection as well, which suits a station behind a router that refuses incoming connections.
    int iFTPPort = 21;
    bool bFTPPasv = true;
    QString sFTPDir;
    // An int, where EmailUseTLS is a bool, so it can hold more than on and off. Making it a bool
    // would turn every value other than 0 into the same true.
    int FTPUseTLS = 0;

    // HTTP requests
    THTTPRequests *HTTPReq; // owned
    // The default is the text of an Internet Explorer browser and does not name this program, so a
    // server that goes by this header sees a browser.
    QString HTTPRequestUserAgent = QStringLiteral("Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)");
    bool HTTPReqForRelay = false;
    bool bHTTPOn = false;
    QString sHTTPURL;
    int HttpEncoding = 0;

    // Stream archive
    bool StreamArchiveOn = false;
    bool SAKeepState = true;
    bool StreamArchiveMicOnly = false;
    bool StreamArchiveNoDSP = false;
    int SASampleRate = 44100;
    // For LAME, -r announces raw PCM without a header, -b 160 asks for 160 kbit/s and the single
    // hyphen reads from standard input. Raw data does not tell its own sample rate, so -s has to,
    // and the value put in for %SR must be the rate of the samples sent. With 44100 samples a
    // second declared as 22050, the recording would play at half speed.
    QString SAEncoderCmdLine = QStringLiteral("lame.exe -r -s %SR -b 160 -a -m s - ::s");
    // Unlike the report and export paths, the default holds the full data folder path and not a
    // leading backslash. The constructor builds it from UsrDir() at run time, so it follows the
    // data folder of the current user or machine, while a path loaded from the file replaces it as
    // a whole.
    QString SAPath; // the data folder + "Stream Archive/%y%m%d_%t"
    bool SASplitOn = true;
    int SASplitInterval = 60;
    int SASource = 0;
    bool SACreateCue = true;
    bool SACueFileUseCastTitle = true;

    // Filters, DSP and level display
    bool UseLPF = false;
    int LPFCutOffFreq = 15000;
    bool UseHPF = false;
    // Turning UseHPF on does not choose a frequency, so this has to be set with it. UseLPF, in
    // contrast, finds 15000 ready.
    int HPFCutOffFreq = 0;
    // The field has the shared type and the property the key type, so the property goes through
    // the private pair at the end of the class and cannot use MEMBER. The program works with the
    // field directly; only storing needs the names.
    TNPVisMode NowPlayingVis = TNPVisMode::visSpectrum;
    TNPVisSource VisSource = TNPVisSource::vsAudioMix;
    // The default entries are added before a file is loaded, equalizer first, so the list already
    // has content when Read() begins.
    TDSPItemsC *DSPList;    // owned; an equalizer and a compressor by default
    // The constructor adds no entries to this one. It is a separate object, so a change to the
    // equalizer in DSPList does not reach it.
    TDSPItemsC *MicDSPList; // owned

    // DTMF triggers
    int DTMFSource = 0;
    QString DTMFUrl;
    int DTMFPeriod = 5;
    int DTMFPeriodAfter = 5;
    double DTMFThreshold = 0.05;
    double DTMFDelay = 0;
    int DTMFChannelMode = 0;
    bool DTMFSkipExitFT = false;
    QString DTMFSkipExitFTSelected;

    // Remote control
    bool RemoteEnable = false;
    int RemotePort = 9000;
    QString RemotePassword; // secret
    bool RemoteLocalhostOnly = false;
    // Folders, one a line, where remote clients and commands may name files besides the
    // data folder and the track libraries' folders ("\" at the start: in the data folder).
    QStringList RemoteAccessFolders;
    TRemoteUsers *RemoteUsers; // owned

    // E-mail notifications
    TEmailServiceType EmailService = TEmailServiceType::esHosted;
    QString EmailHost;
    QString EmailUser;
    QString EmailPassword; // secret
    // 25 is the standard SMTP port between mail servers. Turning EmailUseTLS on does not change
    // it, and providers commonly expect 587 or 465 for encrypted submission, so the two settings
    // have to be chosen together.
    int EmailPort = 25;
    bool EmailUseTLS = false;
    QString EmailSubject = QStringLiteral("Notification");
    QString EmailFrom;
    QString EmailServiceKey; // secret: the station's key for the hosted mail service
    // The hosted mail service ("host" or "host:port"), reached over HTTPS.
    QString EmailServiceHost = QStringLiteral("mail.vellacast.net");
    // The now-playing service the notification wizard writes requests for ("host" or
    // "host:port", over HTTPS), and the hosted status relay's address (none built in).
    QString TuneInAirHost = QStringLiteral("air.radiotime.com");
    QString StatusRelayURL;

    // Voice-over, teasers, automatic intros and sweepers
    QString VoiceTracksFolder = QStringLiteral("\\VoiceTracks\\");
    bool SweeperDebugLog = false;
    int VOFadeIn = 400;
    int VOMix = 500;
    int VOFadeOut = 300;
    int VOExcludeShort = 50000;
    // Together with VOExcludeShort this gives two bounds, 50000 and 1200000 by default. They are
    // stored independently and this class does not keep them in order, so whoever changes one has
    // to look at the other.
    int VOExcludeLong = 1200000;
    int MaxHookDuration = 21000;
    int TeaserMaxFindTrackAttempts = 120;
    bool AutoIntroSkipWhenCustomCrossfade = false;
    int SweeperDelta = 30000;
    int SweeperMinTime = 0;
    bool TeaserLog = false;

    // Weather
    int WeatherDataSource = 1;
    // Being empty is what selects OpenWeatherMapDefaultKey, so clearing this field brings the
    // default key back.
    QString OpenWeatherMapApiKey; // secret
    QString AccuWeatherApiKey;    // secret
    int WeatherValidPeriod = 12;
    // The key used when OpenWeatherMapApiKey is empty (secret).
    QString OpenWeatherMapDefaultKey = QStringLiteral("e8b30f7c9a2d51c6f04e7b9d3a1c6f25");
    // The weather services ("host" or "host:port"), all reached over HTTPS.
    QString OpenWeatherMapHost = QStringLiteral("api.openweathermap.org");
    // A value has no scheme in front, as HTTPS is already settled; host:8443 has the right form.
    QString AccuWeatherHost = QStringLiteral("dataservice.accuweather.com");
    QString WeatherProxyHost = QStringLiteral("weather.vellacast.net");

    // Diagnostic logs
    bool PlaybackDebugLog = false;
    bool MainPlayerDebugLog = false;

    // Milliseconds; a negative value becomes 750, one above 30000 becomes 30000.
    int GetTrackListSelectTimeout() const { return FTrackListSelectTimeout; }
    // Named as WRITE in the property, so a value set by property name is limited just like one set
    // by the program. It sends no signal, so code that keeps a copy of the timeout has to ask for
    // it again.
    void SetTrackListSelectTimeout(int AValue);

    // This getter and the four after it serve as READ for the owned objects. They hand out the
    // object itself and not a copy, so a change made through the pointer changes the settings at
    // once and is there for the next Save().
    TRepeatProtection *GetSongRequestRepeat() const { return SongRequestRepeat; }
    THTTPRequests *GetHTTPReq() const { return HTTPReq; }
    TDSPItemsC *GetDSPList() const { return DSPList; }
    TDSPItemsC *GetMicDSPList() const { return MicDSPList; }
    TRemoteUsers *GetRemoteUsers() const { return RemoteUsers; }

private:
    // Private, unlike the other settings, so that no code outside the class can get round the
    // limits in the setter. The initial 3000 does not pass through the setter and must itself lie
    // between 0 and 30000.
    int FTrackListSelectTimeout = 3000;

    // Converts by number: visWave is 1 in both types, so the name found for the key is the name of
    // the shared value. The six accessors can be private because the code that moc generates for
    // the properties belongs to the class.
    TNPVisModeKey GetNowPlayingVisKey() const { return TNPVisModeKey(int(NowPlayingVis)); }
    // The way back, for loading. The cast checks nothing: a number outside the list would be
    // stored as it is, so the caller has to pass one of the named values.
    void SetNowPlayingVisKey(TNPVisModeKey AValue) { NowPlayingVis = TNPVisMode(int(AValue)); }
    TNPVisSourceKey GetVisSourceKey() const { return TNPVisSourceKey(int(VisSource)); }
    void SetVisSourceKey(TNPVisSourceKey AValue) { VisSource = TNPVisSource(int(AValue)); }
    TEmailServiceTypeKey GetEmailServiceKey() const { return TEmailServiceTypeKey(int(EmailService)); }
    // The same cast for the mail service, where esHosted is 0 and esSMTP is 1. With just these two
    // values, a swap in one list alone would make esSMTP 0 there and stop the build at the
    // static_assert.
    void SetEmailServiceKey(TEmailServiceTypeKey AValue) { EmailService = TEmailServiceType(int(AValue)); }
};
