#pragma once
// The remote-control server: outside clients drive the player over HTTP(S) with one query
// per connection ("?user=&pass=&action=status" or "&cmd=next 0"). It checks the user
// against the users taken at the last start, answers the action (vc_remoteactions.cpp) and
// closes the connection. Everything that touches player objects runs on the main thread.
//
//   vc::TRemoteControl remote;
//   remote.SetHost(&player);              // what the actions reach of the player
//   remote.Start(*PlayerIni);             // raises on an empty password or a busy port
//
// Start and Stop on the main thread only.
#include "core/services.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

class TPlayerIni;
class TPlayback;
class TDSPManager;
class TBroadcastSettings;

namespace vc {

class ICommandHost;

// The rights of a remote user, one bit each.
// Wrong passwords from one address within a minute before it is answered 429.
constexpr int RemoteGuessBound = 10;

constexpr uint8_t urAdmin = 0;
constexpr uint8_t urPlaylist = 1;
constexpr uint8_t urRemoteAds = 2;
constexpr uint8_t urPlaybackInfo = 3;

bool HasRemoteRight(uint8_t ARight, uint8_t ARights);
// The right an action needs (names compare exactly).
bool GetActionRight(const QString &AAction, uint8_t ARights);
// Names with no operation behind them become "reserved:nop" (any case).
void MapReservedAction(QString &AAction);

// The query of one request: the raw text after "?" split at "&", each piece decoded
// ("+" a blank, percent escapes UTF-8). Names look up without regard to case; the first
// wins; a missing one reads as empty.
class TRemoteQuery
{
public:
    explicit TRemoteQuery(const QByteArray &ARawQuery);
    QString Value(const QString &AName) const;
    // A decimal whole number; ADefault when empty or no number.
    int32_t Int(const QString &AName, int32_t ADefault) const;
    const QList<QPair<QString, QString>> &Lines() const { return FLines; }

private:
    QList<QPair<QString, QString>> FLines;
};

// One answer. Without body, text or stream the client gets the default page for its status.
struct TRemoteAnswer
{
    int Status = 200;
    QByteArray Body;
    QByteArray ContentType; // empty: the default for text
    bool HasContent = false;
    // Shown after the status code on the default page (empty: the status's own phrase).
    QByteArray Reason;
    // The answer goes out this much later (a wrong password); no thread waits meanwhile.
    int PauseMs = 0;

    // A body too large to hold, read from this file piece by piece after the headers went
    // out. Its size goes out as the length, so a client can tell a cut answer from a whole.
    std::shared_ptr<QIODevice> File;

    void Text(const QString &AText, int AStatus = 200);
    // An XML answer without a single byte (not even the byte-order mark).
    void EmptyXml();
};

// An XML document as the clients read it: byte-order mark, one element a line, CR LF after
// each line (the last one too).
class TRemoteXml
{
public:
    TRemoteXml();
    void Line(const QString &ALine);
    void Into(TRemoteAnswer &AAnswer) const;

private:
    QByteArray FData;
};

// Raised while the server stops, for a request still waiting for the main thread.
class ERemoteStopping
{
};

// The loudness-normalisation queue (filled by its subsystem); it locks itself.
class INormalizeQueue
{
public:
    virtual ~INormalizeQueue();
    virtual int GetQueueSize() = 0;
    // False when the folder cannot be listed (nothing queued).
    virtual bool AddFolder(const QString &AFolder, double ATarget, bool ASkip, bool ARemove) = 0;
    virtual void AddFile(const QString &AFileName, double ATarget, bool ASkip, bool ARemove) = 0;
    virtual void ClearQueue() = 0;
};

// One overlay player as the now-playing report lists it.
struct TRemoteOverlay
{
    QString Title, File;
    bool HasEngine = false;
    QString PlayingFile;
    int64_t Len = 0, Pos = 0;
};

// What the actions reach of the player. The player fills it; a missing service answers as
// for nothing there.
class IRemoteHost
{
public:
    virtual ~IRemoteHost();
    // The text commands' host; null: no command runs.
    virtual ICommandHost *CommandHost() { return nullptr; }
    // The main playback; null: no playlist (positions are invalid, toggles do nothing).
    virtual TPlayback *MainPlayback();
    // The main output's DSP chain; null: no compressor.
    virtual TDSPManager *MainDSP() { return nullptr; }
    // The stream outputs' settings; null: no outputs.
    virtual TBroadcastSettings *BroadcastSettings() { return nullptr; }
    // Saves the player settings (main thread).
    virtual void SavePlayerSettings() {}
    // Restarts output AIndex with its settings (it starts again when enabled); main thread.
    virtual void RestartOutput(int AIndex);
    // Stops output AIndex; called under the broadcast lock.
    virtual void StopOutput(int AIndex);
    // Removes the listener statistics of an encoder id (main thread).
    virtual void DeleteEncoderStatistics(const QString &AEncoderId) { Q_UNUSED(AEncoderId); }
    // The microphone button (main thread); no main window: up, and setting does nothing.
    virtual bool GetMicButtonState() { return false; }
    virtual void SetMicButtonState(bool AOn) { Q_UNUSED(AOn); }
    // True while the stream archive records (main thread).
    virtual bool StreamArchiveRecording() { return false; }
    // Null: nothing queued, nothing can be added.
    virtual INormalizeQueue *NormalizeQueue() { return nullptr; }
    // For the now-playing report (main thread); absent parts read as nothing there.
    virtual QString NextTrackTitle() { return QString(); }
    virtual QString NextTrackCastTitle() { return QString(); }
    virtual bool SchedulerOn() { return false; }
    virtual int TotalListeners() { return 0; }
    virtual bool IsRelayRunning() { return false; }
    virtual bool IsRelayActive() { return false; }
    virtual int OutputVolume() { return 0; }
    virtual QList<TRemoteOverlay> Overlays() { return {}; }
    // The file last loaded into the current playlist's frame; empty: none.
    virtual QString LastLoadedPlaylist() { return QString(); }
    // Saves the events of the current profile after a remote change (main thread).
    virtual void SaveProfile() {}
};

class TRemoteControl;
// The playlist actions (vc_remoteplaylist.cpp); false when AAction is none of them.
bool DispatchPlaylistAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                            TRemoteAnswer &AAnswer);

// The history, song-request and station-title actions (vc_remotelists.cpp).
bool DispatchListAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                        TRemoteAnswer &AAnswer);
// The compressor actions (vc_remotecompressor.cpp).
bool DispatchCompressorAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                              TRemoteAnswer &AAnswer);
// The microphone, stream-archive and normalisation actions (vc_remotestation.cpp).
bool DispatchStationAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                           TRemoteAnswer &AAnswer);
// The tag and track-database actions (vc_remotetags.cpp).
bool DispatchTagAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                       TRemoteAnswer &AAnswer);
// The now-playing report (vc_remoteinfo.cpp).
void GetPlaybackInfo(TRemoteControl &ARemote, TRemoteAnswer &AAnswer);
// Track information, artwork and the library export (vc_remotetrack.cpp).
bool DispatchTrackAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                         TRemoteAnswer &AAnswer);
// The stream-output actions (vc_remoteoutputs.cpp).
bool DispatchOutputAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                          TRemoteAnswer &AAnswer);
// The scheduler's events (vc_remoteschedule.cpp).
bool DispatchScheduleAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                            TRemoteAnswer &AAnswer);
// Inserts AFileName into the playing playlist (vc_remoteplaylist.cpp). APos: 1-based; -1 the
// end, -2 after the current track, -3 after the scheduled items that follow it; else the top.
void InsertTrack(TRemoteControl &ARemote, const QString &AFileName, const QString &ATitle, int APos);
// An attribute added to a one-line element: before its closing " />".
QString AddXmlAttribute(const QString &AElement, const QString &AName, const QString &AValue);

class TRemoteControl
{
public:
    TRemoteControl();
    ~TRemoteControl();
    TRemoteControl(const TRemoteControl &) = delete;
    TRemoteControl &operator=(const TRemoteControl &) = delete;

    void SetHost(IRemoteHost *AHost) { FHost = AHost; }
    IRemoteHost *Host() const { return FHost; }
    // The folder holding "cert.pem", "cert.key" and "root.pem" (default: the data folder).
    void SetCertFolder(const QString &AFolder) { FCertFolder = AFolder; }

    // Takes password and users; (re)starts the server unless it already runs on the same
    // port with the same password. Raises Exception on an empty password or a server that
    // cannot start (the server is stopped then).
    void Start(const TPlayerIni &AIni);
    // Stops listening; requests still waiting for the main thread are answered 503.
    void Stop();
    // Start or Stop; a failing start is written to the main log.
    void SetEnabled(const TPlayerIni &AIni, bool AEnable);
    bool IsRunning() const;
    int Port() const { return FPort; }

    bool CheckRemoteUser(const QString &AUser, const QString &APass, uint8_t &ARights) const;
    // Runs AProc on the main thread; raises ERemoteStopping when the server stops first.
    void RunMain(const std::function<void()> &AProc) const;
    // One request (GET or HEAD) from its raw query; AFrom is the client's address. An
    // address with RemoteGuessBound wrong passwords in the last minute is answered 429
    // without its password being looked at, until its oldest failure is a minute old.
    void HandleQuery(const QByteArray &ARawQuery, TRemoteAnswer &AAnswer, const std::string &AFrom = {});

private:
    // Wrong passwords per client address over the last minute, across connections.
    class TGuessBound
    {
    public:
        bool Bounded(const std::string &AFrom);
        void Failed(const std::string &AFrom);

    private:
        std::mutex FLock;
        std::unordered_map<std::string, std::deque<std::chrono::steady_clock::time_point>> FFails;
    };
    TGuessBound FGuesses;
    struct TUser
    {
        QString Name, Password;
        uint8_t Rights = 0;
    };
    TScheduleCmdRes ExecRemoteCmd(const QString &ACmd);
    void Dispatch(const QString &AAction, const TRemoteQuery &AQuery, TRemoteAnswer &AAnswer);

    IRemoteHost *FHost = nullptr;
    QString FCertFolder;
    mutable QMutex FLock;
    QString FPasswordCopy;
    QList<TUser> FUsersCopy;
    struct TServer;
    std::unique_ptr<TServer> FServer;
    int FPort = 0;
    bool FLocalhostOnly = true;
    std::atomic<bool> FStopping{false};
};

// The player's one server. SetRemoteControlEnabled starts it with the player settings
// (PlayerIni) or stops it; a failing start goes to the main log. Main thread.
TRemoteControl &RemoteControl();
void SetRemoteControlEnabled(bool AEnable);

} // namespace vc
