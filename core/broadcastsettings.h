#pragma once
// The stream outputs and the stream-wide broadcast settings, stored in the player's
// settings file, with the one process-wide lock that guards them and the outputs'
// run-time state.
#include "core/formatting.h"
#include "core/suqueue.h"
#include "core/settingsstore.h"

#include <QObject>
#include <QString>
#include <memory>
#include <mutex>

class TThread;

// One listener sample.
struct TBOListeners
{
    int32_t L = 0;
    TDateTime TS = 0;
};

// One stream output.
class TBroadcastOutput : public TCollectionItem
{
    Q_OBJECT
    Q_CLASSINFO("secret:sPassword", "")
    Q_CLASSINFO("secret:sAdminPassword", "")
    Q_PROPERTY(bool bEnabled MEMBER bEnabled)
    Q_PROPERTY(bool bPublic MEMBER bPublic)
    Q_PROPERTY(QString sServer MEMBER sServer)
    Q_PROPERTY(bool bTLS MEMBER bTLS)
    Q_PROPERTY(QString sPassword MEMBER sPassword)
    Q_PROPERTY(QString sAdminPassword MEMBER sAdminPassword)
    Q_PROPERTY(int iFormat MEMBER iFormat)
    Q_PROPERTY(int iBitrate MEMBER iBitrate)
    Q_PROPERTY(int iEncoding MEMBER iEncoding)
    Q_PROPERTY(int iSampleRate MEMBER iSampleRate)
    Q_PROPERTY(int iChannels MEMBER iChannels)
    Q_PROPERTY(int ReconnectMS MEMBER ReconnectMS)
    Q_PROPERTY(bool OverrideInfo MEMBER OverrideInfo)
    Q_PROPERTY(QString sStreamTitle MEMBER sStreamTitle)
    Q_PROPERTY(QString sStreamUrl MEMBER sStreamUrl)
    Q_PROPERTY(QString sStreamGenre MEMBER sStreamGenre)
    Q_PROPERTY(QString sStreamDescription MEMBER sStreamDescription)
    Q_PROPERTY(QString sBroadcastICQ MEMBER sBroadcastICQ)
    Q_PROPERTY(QString sBroadcastAIM MEMBER sBroadcastAIM)
    Q_PROPERTY(QString sBroadcastIRC MEMBER sBroadcastIRC)
    Q_PROPERTY(QString sDisplayName MEMBER sDisplayName)
    Q_PROPERTY(bool bDoNotSendMetadata MEMBER bDoNotSendMetadata)
    Q_PROPERTY(bool bUseCustomTitleFormat MEMBER bUseCustomTitleFormat)
    Q_PROPERTY(QString sCustomTitleFormat MEMBER sCustomTitleFormat)
    Q_PROPERTY(QString sRelayAddress MEMBER sRelayAddress)
    Q_PROPERTY(int iRelayType MEMBER iRelayType)
    Q_PROPERTY(bool bUseRelay MEMBER bUseRelay)
    Q_PROPERTY(QString sRelayMount MEMBER sRelayMount)
    Q_PROPERTY(bool bRelaySSL MEMBER bRelaySSL)
    Q_PROPERTY(QString EncoderID MEMBER EncoderID)

public:
    // Made with a collection, the output draws an EncoderID no other output of it has.
    explicit TBroadcastOutput(TCollection *ACollection = nullptr);
    ~TBroadcastOutput() override;

    bool bEnabled = false;
    bool bPublic = false;
    QString sServer; // address, "[hls]", "[rtmp]", "WMA...", or blank for statistics only
    bool bTLS = false;
    QString sPassword;      // secret: stored protected, never logged
    QString sAdminPassword; // secret: stored protected, never logged
    int iFormat = 0;        // 0 MP3, 1 OGG, 2 AAC, 3 AAC+, 4 FLAC, 5 OPUS, higher: further encoders
    int iBitrate = 128;     // kbit/s
    int iEncoding = 0;      // metadata text: 0 automatic, 1 ANSI, 2 UTF-8
    int iSampleRate = 44100;
    int iChannels = 2;
    int ReconnectMS = 5000;
    bool OverrideInfo = false;
    QString sStreamTitle;
    QString sStreamUrl;
    QString sStreamGenre;
    QString sStreamDescription;
    QString sBroadcastICQ;
    QString sBroadcastAIM;
    QString sBroadcastIRC;
    QString sDisplayName;
    bool bDoNotSendMetadata = false;
    bool bUseCustomTitleFormat = false;
    QString sCustomTitleFormat;
    QString sRelayAddress; // "%s:%s", host and port of the statistics server
    int iRelayType = 0;    // 0 Shoutcast, 1 Icecast
    bool bUseRelay = false;
    QString sRelayMount;
    bool bRelaySSL = false;
    QString EncoderID;

    // Run-time state (not stored), guarded by the broadcast lock.
    quint32 SplitChan = 0;
    quint32 MixChan = 0;
    quint64 hEncoder = 0;
    std::unique_ptr<QObject> EncNotifyObj;
    QString StatsError;
    QString ConnectError;
    TSuQueue<TBOListeners> Q; // the last 60 listener samples
    int32_t LastQMinute = -1;
    TThread *ReaderThrd = nullptr; // set while the output runs
    bool StationLogoSent = false;
    QString LastCastTitle;
    QString NewTitle;
    QString Status; // "off", "active" or "idle"
    // The server's words when it takes no titles for this stream (Icecast for Ogg): titles
    // are then not sent to it.
    QString TitlesRefused;
    int64_t FConnectedTS = 0;

    int32_t Listeners() const { return FListeners; }
    void SetListeners(int32_t AValue) { FListeners = AValue; }
    int32_t PeakListeners() const { return FPeakListeners; }
    void SetPeakListeners(int32_t AValue) { FPeakListeners = AValue; }

    bool IsWMA() const;
    bool IsHLS() const;
    bool IsRTMP() const;
    bool IsStatsOnly() const;
    bool StatsOnly() const { return IsStatsOnly(); }
    // The state as the user reads it: "off", "active" or "connecting", and that titles are
    // not sent when the server takes none.
    QString StatusText() const;

private:
    int32_t FListeners = 0;
    int32_t FPeakListeners = 0;
};

class TBroadcastOutputs : public TCollectionOf<TBroadcastOutput>
{
    Q_OBJECT
public:
    using TCollectionOf<TBroadcastOutput>::TCollectionOf;
};

// A user-defined encoder.
class TCustomEncoder : public TCollectionItem
{
    Q_OBJECT
    // The command line may carry a stream key ("rtmp://host/app/KEY"): stored protected.
    Q_CLASSINFO("secret:CommandLine", "")
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString CommandLine MEMBER CommandLine)
    Q_PROPERTY(QString ContentType MEMBER ContentType)
public:
    explicit TCustomEncoder(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}
    QString Name;
    QString CommandLine;
    QString ContentType;
    // Raises "Invalid class typecast" unless ADest is a TCustomEncoder.
    void AssignTo(TCollectionItem *ADest) const override;
};

class TCustomEncoders : public TCollectionOf<TCustomEncoder>
{
    Q_OBJECT
public:
    using TCollectionOf<TCustomEncoder>::TCollectionOf;
};

// The stream-wide settings; the player settings derive from it.
class TBroadcastSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool bEnableBroadcast MEMBER bEnableBroadcast)
    Q_PROPERTY(TBroadcastOutputs *BOutputs READ GetBOutputs CONSTANT)
    Q_PROPERTY(QString sStreamTitle MEMBER sStreamTitle)
    Q_PROPERTY(QString sStreamUrl MEMBER sStreamUrl)
    Q_PROPERTY(QString sStreamGenre MEMBER sStreamGenre)
    Q_PROPERTY(QString sStreamDescription MEMBER sStreamDescription)
    Q_PROPERTY(QString sBroadcastICQ MEMBER sBroadcastICQ)
    Q_PROPERTY(QString sBroadcastAIM MEMBER sBroadcastAIM)
    Q_PROPERTY(QString sBroadcastIRC MEMBER sBroadcastIRC)
    Q_PROPERTY(QString StationLogo MEMBER StationLogo)
    Q_PROPERTY(bool SendTrackArtwork MEMBER SendTrackArtwork)
    Q_PROPERTY(bool PlayIntro MEMBER PlayIntro)
    Q_PROPERTY(QString IntroFile MEMBER IntroFile)
    Q_PROPERTY(bool ReconnectImmediatelyFirstTime MEMBER ReconnectImmediatelyFirstTime)
    Q_PROPERTY(int InternalServerBufferSizeMs MEMBER InternalServerBufferSizeMs)
    Q_PROPERTY(int StatsCheckInterval MEMBER StatsCheckInterval)
    Q_PROPERTY(QString EncLame MEMBER EncLame)
    Q_PROPERTY(QString EncAacp MEMBER EncAacp)
    Q_PROPERTY(QString CloudWebHost MEMBER CloudWebHost)
    Q_PROPERTY(QString CloudServerDomain MEMBER CloudServerDomain)
    Q_PROPERTY(TCustomEncoders *CustomEncoders READ GetCustomEncoders CONSTANT)

public:
    explicit TBroadcastSettings(QObject *AOwner = nullptr);
    ~TBroadcastSettings() override;

    bool bEnableBroadcast = false;
    QString sStreamTitle = QStringLiteral("Vellacast Stream");
    QString sStreamUrl = QStringLiteral("https://www.example.com/");
    QString sStreamGenre = QStringLiteral("Other");
    QString sStreamDescription;
    QString sBroadcastICQ;
    QString sBroadcastAIM;
    QString sBroadcastIRC;
    QString StationLogo;
    bool SendTrackArtwork = false;
    bool PlayIntro = false;
    QString IntroFile;
    bool ReconnectImmediatelyFirstTime = true;
    int InternalServerBufferSizeMs = 2000;
    int StatsCheckInterval = 10000;
    QString EncLame = QStringLiteral("--cbr --flush -h");
    QString EncAacp = QStringLiteral("--he");
    // The hosted streaming service the connection wizard asks (over HTTPS): its web host
    // ("host" or "host:port") and the domain its streaming servers are named in.
    QString CloudWebHost = QStringLiteral("www.vellacast.net");
    QString CloudServerDomain = QStringLiteral("vellacast.net");

    TBroadcastOutputs *BOutputs;        // owned
    TCustomEncoders *CustomEncoders;    // owned
    TBroadcastOutputs *GetBOutputs() const { return BOutputs; }
    TCustomEncoders *GetCustomEncoders() const { return CustomEncoders; }
    bool GetReconnectImmediatelyFirstTime() const { return ReconnectImmediatelyFirstTime; }

    // The one lock of all broadcast settings and the outputs' run-time fields; a thread
    // may enter it again while it holds it.
    static void EnterCS();
    static void LeaveCS();
    static std::recursive_mutex &CS();

    // Sets every output's Status ("off", "active", "idle") under the lock.
    void UpdateEncoderStatus();
};

// Holds the broadcast lock for a scope.
class TBroadcastLock
{
public:
    TBroadcastLock() { TBroadcastSettings::EnterCS(); }
    ~TBroadcastLock() { TBroadcastSettings::LeaveCS(); }
    TBroadcastLock(const TBroadcastLock &) = delete;
    TBroadcastLock &operator=(const TBroadcastLock &) = delete;
};
