#pragma once
// Stream outputs: starting an output's mixer and encoder, connecting it (cast server,
// our own stream server or none), feeding it from the broadcast source, stopping it and
// retrying after a failure.
//
// Threads: Start/Stop/timers on the main thread; the connection thread, one feeder per
// running output, stop threads and the encoder library's notification and server threads
// take the broadcast lock (TBroadcastLock) only to touch the outputs, never across a
// network call or an encoder stop. The source DSP runs on the mixing thread and takes no
// lock at all: it copies each block into the push channels of a target set that is
// published atomically; an output leaves the set before its channels are freed.
#include "core/broadcastsettings.h"
#include "core/signal.h"
#include "player/playout/commandhost.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class TAudio;
class QTimer;

namespace vc {

// Text in the ANSI code page (Windows-1252), as Shoutcast 1 and ANSI outputs expect.
QByteArray Ansi(const QString &S);
// "[I..." names our own stream server.
bool IsInternalServer(const QString &AServer);

// Rate / 1000 with one decimal and a point, whatever the locale: 44100 gives "44.1".
QString FormatKHz(int ARate);

// The encoder command line and content type of an output. An empty program part means
// no encoder program ("flac" for the library's FLAC encoder, the bare folder for none).
struct TEncoderCommand
{
    QString CommandLine;
    QString ContentType = QStringLiteral("audio/unknown");
};
// APluginsFolder ends with a separator. Built-in programs are taken from there when they
// exist in it, else by bare name from PATH.
TEncoderCommand BuildEncoderCommand(const TBroadcastOutput &AOutput, const TBroadcastSettings &ASettings,
                                    const QString &APluginsFolder);

// Whether the ffmpeg the AAC+ outputs start has an HE-AAC encoder (libfdk_aac); Debian's
// ffmpeg has none. Asked once.
bool HeAacEncoderAvailable();

// Bytes of the internal server's buffer (and burst) for the buffer time and bitrate.
uint32_t InternalServerBufferBytes(int ABufferMs, int ABitrateKbps);

// Copies every readable and writable property that holds a value (no object or pointer),
// skipping "Name" and "WindowProc"; ASource and ADest are of one class.
void CopyProperties(const QObject *ASource, QObject *ADest);

class TBroadcaster : public QObject, public ICmdBroadcast
{
    Q_OBJECT
public:
    using TLogProc = std::function<void(const QString &)>;

    // One per process: the encoder library's callbacks find it through a unit pointer.
    TBroadcaster();
    ~TBroadcaster() override;
    static TBroadcaster *Instance();

    // ABroadcastSource gives the chosen source (0 main mix, 1..3 line input); may be empty.
    void InitBroadcast(TBroadcastSettings *ASettings, TLogProc ALog, const QString &AProgramFolder,
                       const QString &ADataFolder, std::function<bool()> AMicToEncoders);
    void SetAudio(TAudio *AAudio, std::function<int()> ABroadcastSource);
    void SetupInternalServerTLS();
    bool InternalServerTLS() const { return FTLS; }
    QString PluginsFolder() const;

    // ICmdBroadcast
    void StartBroadcastOutput(int32_t AIndex) override;
    void StopBroadcastOutput(int32_t AIndex) override;
    void UpdateEncoderSource() override;
    void ResetOutputSplitChannel(int32_t AIndex) override;

    void SetBroadcastSource(uint32_t ASource, uint32_t AMicMixer);
    uint32_t BroadcastSource() const { return FSource; }
    void RemoveBroadcastSourceDSP();
    // Waits (at most ATimeoutMS) for the stop threads and the connecting threads to end.
    static void WaitBroadcastStopThreads(int ATimeoutMS);

    // Main thread only. An empty key cancels every timer.
    void StartReconnectTimer(int ADelayMS, const QString &AKey);
    void CancelReconnectTimer(const QString &AKey);
    // The pending timer's interval for an output's key, -1 when none.
    int ReconnectTimerInterval(const QString &AKey) const;

    // Under the broadcast settings lock stops every output and cancels the reconnection
    // timers, then waits for the stop and connecting threads (at most 15 s).
    void StopAllOutputs();
    // Removes the source DSP and waits for running publishing (at most 15 s).
    void FinishShutdown();
    // Stops the statistics reader, then StopAllOutputs and FinishShutdown.
    void Shutdown();

    // The encoder notification: 1 program ended, 2 connection ended, 0x10000 timeout,
    // 0x10002 encoder freed, 0 after a failed connection.
    static void EncoderNotify(uint32_t AHandle, uint32_t AStatus, void *AUser);

    void Log(const QString &S) const;

    // After a connection attempt, on the main thread: the output's index, 0 connected,
    // 1 failed. Not sent for statistics-only outputs.
    vc::Signal<int, int> OnConnectNotice;

    // For the connection and feeder threads.
    TBroadcastSettings *Settings() const { return FSettings; }
    void PublishTargets();
    void MixIntroFile(uint32_t AMixChan, uint32_t ASplitChan);
    void LogInternalServer(const QString &S);
    bool MicToEncoders() const { return FMicToEncoders && FMicToEncoders(); }
    uint32_t SourceFreq() const;
    uint32_t SourceChans() const;

private:
    void ReconnectTimerFired(const QString &AKey);
    void StopFeederThread(TBroadcastOutput *O);

    TBroadcastSettings *FSettings = nullptr;
    TLogProc FLog;
    QString FProgramFolder;
    QString FDataFolder;
    std::function<bool()> FMicToEncoders;
    TAudio *FAudio = nullptr;
    std::function<int()> FBroadcastSource;
    bool FTLS = false;
    uint32_t FSource = 0;
    uint32_t FSourceDSP = 0;
    uint32_t FMicMixer = 0;
    QHash<QString, QTimer *> FTimers;
    std::unique_ptr<class TInternalServerLog> FServerLog;
};

} // namespace vc
