/*
 * Holds default values and makes them reachable in two ways: engine code reads the public fields
 * directly, while code working through Qt's meta-object reaches the same storage by property name.
 * The MEMBER properties have no NOTIFY signal, so a change is announced to nobody and a reader
 * sees it the next time it looks. Defaults come from the field initializers; only the equalizer
 * bands need a constructor body, because they are a collection of objects owned by the system
 * settings. A program's fuller class derives from one of these bases and adds to it.
 */
#pragma once
// The three settings bases every program compiles in, so that the audio engine and the
// playback code read the settings they need without the programs' full classes:
// TPlayerSettings (parent of the player settings), TProfileSettings (parent of the
// profile) and TSystemIniBase (parent of the system settings).
#include "core/broadcastsettings.h"
#include "core/settingsstore.h"

#include <QObject>
#include <QStringList>

// A setting takes part here twice, as a Q_PROPERTY and as a public field. A field added without
// its property still works in code but stays invisible to anything that walks the meta-object. The
// property name is a text key, so renaming one changes the name under which such code finds the
// value.
class TPlayerSettings : public TBroadcastSettings
{
    Q_OBJECT
public:
    // The enumerator names count as well as their order: Q_ENUM publishes them, so QMetaEnum can
    // turn a value into its name and back.
    enum class TCrossfadeCurveShape { csLine, csParabolaDown, csParabolaUp };
    Q_ENUM(TCrossfadeCurveShape)

private:
    // Says the same as the initializer of ArtworkSize below; change both together, or the declared
    // default and the value in a new object differ.
    Q_CLASSINFO("default:ArtworkSize", "350")
    Q_PROPERTY(int NetBuffer MEMBER NetBuffer)
    Q_PROPERTY(int NetReadTimeout MEMBER NetReadTimeout)
    Q_PROPERTY(int StreamRestartAttempts MEMBER StreamRestartAttempts)
    Q_PROPERTY(int StreamRestartTimeoutMS MEMBER StreamRestartTimeoutMS)
    Q_PROPERTY(int StreamStallTimeout MEMBER StreamStallTimeout)
    Q_PROPERTY(bool DisableTitleSync MEMBER DisableTitleSync)
    Q_PROPERTY(bool Preload MEMBER Preload)
    Q_PROPERTY(int PreloadTime MEMBER PreloadTime)
    Q_PROPERTY(bool PreloadNetworkOnly MEMBER PreloadNetworkOnly)
    Q_PROPERTY(bool LimitMixToNextTrackIntro MEMBER LimitMixToNextTrackIntro)
    Q_PROPERTY(int MusicAttForVT MEMBER MusicAttForVT)
    Q_PROPERTY(int MusicAttForVTFade MEMBER MusicAttForVTFade)
    Q_PROPERTY(int MusicAttForVTFadeIn MEMBER MusicAttForVTFadeIn)
    Q_PROPERTY(int DefaultIntro MEMBER DefaultIntro)
    Q_PROPERTY(int DefaultOutro MEMBER DefaultOutro)
    Q_PROPERTY(int MusicAttForAutoIntro MEMBER MusicAttForAutoIntro)
    Q_PROPERTY(int MusicAttForAutoIntoFade MEMBER MusicAttForAutoIntoFade)
    Q_PROPERTY(int AutoIntroFadeIn MEMBER AutoIntroFadeIn)
    Q_PROPERTY(int AutoIntroFadeOut MEMBER AutoIntroFadeOut)
    Q_PROPERTY(int VTMargin MEMBER VTMargin)
    Q_PROPERTY(QString VTBed MEMBER VTBed)
    Q_PROPERTY(int VTBedLevel MEMBER VTBedLevel)
    Q_PROPERTY(bool VTIgnoreOutro MEMBER VTIgnoreOutro)
    Q_PROPERTY(int VTBedFadeIn MEMBER VTBedFadeIn)
    Q_PROPERTY(int VTBedFadeOut MEMBER VTBedFadeOut)
    Q_PROPERTY(double Threshold MEMBER Threshold)
    Q_PROPERTY(double ThresholdEnd MEMBER ThresholdEnd)
    Q_PROPERTY(int ReplayGainType MEMBER ReplayGainType)
    Q_PROPERTY(int ReplayGainPreampRG MEMBER ReplayGainPreampRG)
    Q_PROPERTY(int ReplayGainPreampNoRG MEMBER ReplayGainPreampNoRG)
    Q_PROPERTY(bool VOExFileTypes MEMBER VOExFileTypes)
    Q_PROPERTY(int VOMinTrackRating MEMBER VOMinTrackRating)
    Q_PROPERTY(bool PrescanMP3 MEMBER PrescanMP3)
    Q_PROPERTY(int CountStartTimeFor MEMBER CountStartTimeFor)
    Q_PROPERTY(bool ArtworkExport MEMBER ArtworkExport)
    Q_PROPERTY(bool ArtworkExportRecent MEMBER ArtworkExportRecent)
    Q_PROPERTY(int ArtworkSize MEMBER ArtworkSize)
    Q_PROPERTY(bool SmoothSeek MEMBER SmoothSeek)
    Q_PROPERTY(TCrossfadeCurveShape CrossfadeCurve MEMBER CrossfadeCurve)
    Q_PROPERTY(bool VolumeSliderMainOnly MEMBER VolumeSliderMainOnly)
    Q_PROPERTY(bool RestartJingleOnButtonPress MEMBER RestartJingleOnButtonPress)
    Q_PROPERTY(QString StrStreamHideURL MEMBER StrStreamHideURL)
    Q_PROPERTY(QString StrHourMarker MEMBER StrHourMarker)

public:
    // Only passes the owner on; the values come from the initializers below, so a derived class
    // starts with all of them set before its own constructor body runs.
    explicit TPlayerSettings(QObject *AOwner = nullptr) : TBroadcastSettings(AOwner) {}

    int NetBuffer = 5000;
    int NetReadTimeout = 10000;
    int StreamRestartAttempts = 2;
    int StreamRestartTimeoutMS = 2500;
    int StreamStallTimeout = 10000;
    bool DisableTitleSync = false;
    bool Preload = true;
    int PreloadTime = 5000;
    bool PreloadNetworkOnly = false;
    bool LimitMixToNextTrackIntro = false;
    int MusicAttForVT = -4;
    int MusicAttForVTFade = 600;
    int MusicAttForVTFadeIn = 600;
    int DefaultIntro = 0;
    int DefaultOutro = 0;
    int MusicAttForAutoIntro = -6;
    int MusicAttForAutoIntoFade = 600;
    int AutoIntroFadeIn = 150;
    int AutoIntroFadeOut = 200;
    int VTMargin = 0;
    QString VTBed;
    int VTBedLevel = -10;
    bool VTIgnoreOutro = false;
    int VTBedFadeIn = 1000;
    int VTBedFadeOut = 1000;
    // A linear amplitude, not decibels: 10^(dB/20), so -35 dB is 10^-1.75, about 0.01778. Compare
    // it with sample levels of the same scale, and convert before showing it.
    double Threshold = 0.0177827941;       // -35 dB
    // Found the same way, 10^(-43/20) = 10^-2.15, about 0.00708; by default the end threshold is
    // thus 8 dB below Threshold.
    double ThresholdEnd = 0.0070794578438; // -43 dB
    int ReplayGainType = 1;                // 0 off, 1 track, 2 album
    int ReplayGainPreampRG = 6;
    int ReplayGainPreampNoRG = 0;
    bool VOExFileTypes = true;
    int VOMinTrackRating = 0;
    bool PrescanMP3 = false;
    int CountStartTimeFor = 450;
    bool ArtworkExport = true;
    bool ArtworkExportRecent = false;
    int ArtworkSize = 350;
    bool SmoothSeek = true;
    // The default is not the first enumerator, so a zeroed or value-initialized
    // TCrossfadeCurveShape (csLine) is not the same as the default setting.
    TCrossfadeCurveShape CrossfadeCurve = TCrossfadeCurveShape::csParabolaDown;
    bool VolumeSliderMainOnly = false;
    bool RestartJingleOnButtonPress = false;
    // This text and the next are plain literals, not passed through tr(), so a new object starts
    // with the English words whatever the language.
    QString StrStreamHideURL = QStringLiteral("Network Stream");
    QString StrHourMarker = QStringLiteral("Hour Marker");
};
using TCrossfadeCurveShape = TPlayerSettings::TCrossfadeCurveShape;

// Unlike TPlayerSettings it derives from QObject directly, so the broadcast settings are not part
// of a profile's base.
class TProfileSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool DoNotCrossfadeShortTracks MEMBER DoNotCrossfadeShortTracks)
    Q_PROPERTY(int ShortTrackDuration MEMBER ShortTrackDuration)
    Q_PROPERTY(bool CutSilence MEMBER CutSilence)
    Q_PROPERTY(bool HideStreamURL READ GetHideStreamURL WRITE SetHideStreamURL)
    Q_PROPERTY(bool IncludeStreamNameInTitle MEMBER IncludeStreamNameInTitle)
    Q_PROPERTY(bool AutoRemoveStop MEMBER AutoRemoveStop)
    Q_PROPERTY(bool Break1 MEMBER Break1)

public:
    explicit TProfileSettings(QObject *AOwner = nullptr) : QObject(AOwner) {}

    bool DoNotCrossfadeShortTracks = false;
    int ShortTrackDuration = 45; // seconds
    bool CutSilence = true;
    // The one property here that goes through accessors; they read and write this same field, so
    // direct access and property access agree.
    bool HideStreamURL = true;
    bool IncludeStreamNameInTitle = false;
    bool AutoRemoveStop = false;
    bool Break1 = false;

    bool GetHideStreamURL() const { return HideStreamURL; }
    void SetHideStreamURL(bool AValue) { HideStreamURL = AValue; }
};

// One equalizer band: its centre frequency in Hz.
class TEQBandsBand : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(int CenterFreq MEMBER CenterFreq)
public:
    // A band starts at 0 Hz, so whoever adds one must set CenterFreq afterwards, as the
    // TSystemIniBase constructor does straight after Add().
    explicit TEQBandsBand(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}
    int CenterFreq = 0;
};

// A class of its own and not an alias, because moc does not support Q_OBJECT in a class template;
// the concrete class gives the collection its own meta-object and name.
class TEQBands : public TCollectionOf<TEQBandsBand>
{
    Q_OBJECT
public:
    using TCollectionOf<TEQBandsBand>::TCollectionOf;
};

// The scalar settings get their defaults here, but EQBands has no initializer and depends on the
// constructor. A further constructor would have to create the collection too, or GetEQBands()
// would return an indeterminate pointer.
class TSystemIniBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool AllowWinampPlugins MEMBER AllowWinampPlugins)
    Q_PROPERTY(bool AllowVstPlugins MEMBER AllowVstPlugins)
    Q_PROPERTY(QStringList VSTFolder MEMBER VSTFolder)
    Q_PROPERTY(QString VSTSkipSettings MEMBER VSTSkipSettings)
    Q_PROPERTY(int BandsNum MEMBER BandsNum)
    Q_PROPERTY(TEQBands *EQBands READ GetEQBands CONSTANT)
    Q_PROPERTY(float Bandwidth MEMBER Bandwidth)
    Q_PROPERTY(int EQRange MEMBER EQRange)
    Q_PROPERTY(QString InetStreamProxy MEMBER InetStreamProxy)
    Q_PROPERTY(QString BroadcastProxy MEMBER BroadcastProxy)

public:
    // The twelve default bands, in order.
    static constexpr int DefaultBands[12] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 18000, 20000};

    // Creates EQBands with this object as owner and adds one band per entry of DefaultBands, so
    // EQBands holds twelve bands from the start: item 0 at 31 Hz, item 11 at 20000 Hz.
    explicit TSystemIniBase(QObject *AOwner = nullptr);

    bool AllowWinampPlugins = false; // Winamp plug-ins cannot load on this system
    bool AllowVstPlugins = false;
    QStringList VSTFolder;
    QString VSTSkipSettings; // plug-in file names, ";"-separated
    // Set apart from the collection: it starts at 10 while EQBands starts with twelve entries, so
    // do not take it for the collection's size.
    int BandsNum = 10;
    TEQBands *EQBands; // owned
    float Bandwidth = 2.5f;
    int EQRange = 10; // dB either way
    QString InetStreamProxy;
    QString BroadcastProxy;

    // Hands out the object itself, not a copy: changes to its bands are changes to the settings,
    // and the caller must not delete it. The property is CONSTANT because the pointer stays the
    // same while the bands in it may change.
    TEQBands *GetEQBands() const { return EQBands; }
};
