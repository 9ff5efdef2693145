#pragma once
// The stream archive: what the station plays (the main mix, or a line input) recorded
// through a command-line encoder fed headerless 16-bit PCM on its standard input, into
// files named from a date template, split by time, with a CUE sheet of the titles.
//
//   vc::InstallStreamArchive();                       // the program, once
//   StreamArchive->SetArchiveMode(true, true, false); // "streamarchive on"
//   PushArchive->SetStreamArchiveParams("/rec/show.mp3", 3600000);
//   PushArchive->SetArchiveMode(true, true, false);   // one hour into that file
//
// Control runs on the main thread; one reader thread per recording pulls the recording
// mixer, and the audio library's own threads feed the encoder.
#include "core/writingfiles.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TAudio;
class TPlayerIni;
class TSystemIni;

// What an encoder command line records: format 0 MP3, 1 OGG, 2 AAC, 3 FLAC, 4 OPUS.
struct TCodecParams
{
    QString FriendlyName;
    int FormatIdx = 0;
    int Bitrate = 0;
    int Channels = 2;
    QString Ext;
};

// The stored command line of a format, with "%SRh"/"%SR" (rate) and "::s" (output) left.
QString BuildArchiveEncoderCommand(int AFormatIdx, int ABitrate, int AChannels);
TCodecParams ParseArchiveEncoderCommand(const QString &ACmdLine);
// The template's date and time marks at ANow; "." and AExt appended when AExt is set.
QString ExpandArchiveFileName(const QString &ATemplate, const QString &AExt, const QDateTime &ANow);
QString ExpandArchiveFileName(const QString &ATemplate, const QString &AExt);
// Channels the encoder is fed: MP3, OGG and OPUS take stereo and downmix themselves.
int ArchiveFeedChannels(const TCodecParams &AParams);

namespace vc {

// A stored encoder line made ready to start: split into program and arguments, the
// program's ".exe" dropped ("oggenc2" is "oggenc"), looked for in "Plugins/" of
// AProgramFolder and then on PATH; "::s" becomes the output file, "%SRh" the rate in Hz
// and "%SR" in kHz with one decimal, each inside its own argument. The result is quoted
// so that the audio library splits it back into the same arguments.
QString PrepareEncoderCommand(const QString &ACmdLine, const QString &AFileName, int ARate,
                              const QString &AProgramFolder);
// AName when no file has it, else the first free of "<base>_2.<ext>", "<base>_3.<ext>", ...
QString FreeRecordingName(const QString &AName);
// A CUE sheet's quoted value: "\"" has no escape in the format and becomes "'"; stream
// credentials are removed.
QString CueSheetValue(const QString &AText);
// The sheet written as UTF-8 with a byte-order mark, lines ended by CR LF; false with
// AError set when it could not be written.
bool SaveCueSheetFile(const QString &AFileName, const QStringList &ALines, QString &AError);

// What a recorder reads of the running player; the program's own by default.
struct TStreamArchiveEnv
{
    std::function<TAudio *()> Audio; // the mixer graph (made after the recorders)
    TPlayerIni *Player = nullptr;
    TSystemIni *System = nullptr;
    QString ProgramFolder;  // ending with "/"; "Plugins/" is looked for there
    std::function<int64_t()> TickCount;
    std::function<QDateTime()> Now;
    // The main playback's current track: false when there is none.
    std::function<bool(QString &ATitle, QString &AArtist)> CurrentTrack;
    std::function<QString()> BroadcastTitle;
    // Main-log lines: a system entry, and an error.
    std::function<void(const QString &)> LogSystem;
    std::function<void(const QString &)> LogError;
    // An error for the operator (ReportPlaybackError).
    std::function<void(const QString &)> ReportError;
};

// The running player's environment.
TStreamArchiveEnv PlayerStreamArchiveEnv();

} // namespace vc

// Pulls a decoding channel as fast as data comes; waits up to 80 ms on its event when
// nothing is there. It ends once what the channel still holds is read after SetEndEvent.
class TStreamReaderThread
{
public:
    TStreamReaderThread(uint32_t ASrcChan, int ABlockBytes);
    ~TStreamReaderThread();
    TStreamReaderThread(const TStreamReaderThread &) = delete;
    TStreamReaderThread &operator=(const TStreamReaderThread &) = delete;
    void SetEndEvent();
    int64_t TotalBytes() const { return FTotal.load(); }

private:
    void Run();
    uint32_t FSrcChan;
    int FBlockBytes;
    std::atomic<int64_t> FTotal{0};
    std::mutex FLock;
    std::condition_variable FEv;
    bool FEnd = false;
    std::thread FThread;
};

class TStreamArchive : public QObject
{
    Q_OBJECT
public:
    explicit TStreamArchive(vc::TStreamArchiveEnv AEnv);
    ~TStreamArchive() override;

    void SetArchiveMode(bool ARecord, bool AResetErrCnt, bool ASplit);
    // The next recording of the one-off recorder: exactly AFN, for ADuration ms (-1: none).
    void SetStreamArchiveParams(const QString &AFN, int64_t ADuration);
    void UpdateTrackTitle(const QString &ATitle, const QString &AArtist, const QString &ABroadcastTitle);
    bool GetArchiveState() const { return hSrcChan != 0; }
    bool Wanted() const { return FState; }
    int64_t GetRecordingStarted() const { return RecStarted; }
    int64_t GetDurationLimit() const { return Push_Duration; }
    void SetArchiveStateCallback(std::function<void()> ACallback) { StateCallback = std::move(ACallback); }
    bool HasArchiveStateCallback() const { return bool(StateCallback); }
    // The microphone went on or off (recorded separately while it is muted locally).
    void MicStateChanged(bool AOn);

    // The timers' work (tests call it in place of the timers).
    void SplitTimerTick();
    void StopTimerTick();

    QString RecordFileName() const { return FRecordFN; }
    uint32_t EncoderHandle() const { return hSAENC; }
    // PCM bytes the reader pulled from the recording mixer so far (this recording).
    int64_t RecordedBytes() const { return Thrd ? Thrd->TotalBytes() : 0; }
    bool RestartPending() const { return FRestartTimer.isActive(); }

private:
    void DoSetArchiveMode(bool ARecord, bool AResetErrCnt, bool ASplit);
    void StartRecording();
    void StopRecording(bool AKeepStopTimer);
    bool InitSource();
    uint32_t CreateMainSource(TAudio &AAudio);
    QString BuildCommandLine(bool &AFromPush);
    void AddCueLine(const QString &ALine);
    void SaveCueSheet();
    void EncoderDied(uint32_t AEncoder);
    static void EncoderNotification(uint32_t AHandle, uint32_t AStatus, void *AUser);
    static void ArchiveTapDSP(uint32_t AHandle, uint32_t AChannel, void *ABuffer, uint32_t ALength, void *AUser);

    vc::TStreamArchiveEnv Env;
    QString Curencext;
    uint32_t hSAENC = 0;
    std::unique_ptr<QTimer> SplitTimer;
    std::unique_ptr<QTimer> StopTimer;
    bool FState = false;
    uint32_t hSrcChan = 0;
    uint32_t hMainSplit = 0;
    uint32_t hMicSplit = 0;
    uint32_t hTapMixer = 0; // the mixer whose DSP feeds a push-stream source
    uint32_t hTapDSP = 0;
    std::unique_ptr<TStreamReaderThread> Thrd;
    int ErrCnt = 0;
    int64_t RecStarted = 0;
    QString Push_FileName;
    int64_t Push_Duration = -1;
    std::function<void()> StateCallback;
    std::unique_ptr<QStringList> FCueSheet;
    int FCueTrackIdx = 0;
    QString FCuePrevBroadcastTitle;
    QString FRecordFN;
    vc::TWritingFileMark FWriting; // the recording, while its encoder writes it
    bool FPushSkipReport = false;
    // The restart after an encoder died; any switching from outside cancels it.
    QTimer FRestartTimer;
};

// The continuous archive and the one-off recorder of the "streamarchive" command; null
// before InstallStreamArchive and after RemoveStreamArchive.
extern TStreamArchive *StreamArchive;
extern TStreamArchive *PushArchive;

// The microphone's state callback: the continuous archive's microphone split follows it.
void ArchiveMicStateChanged(bool AOn);

namespace vc {

// Makes both recorders in the running player's environment, gives the playback's title
// changes to the continuous one and registers them with the command executor (the
// renderer there too) and the remote API; RemoveStreamArchive stops and frees them.
void InstallStreamArchive();
void RemoveStreamArchive();

} // namespace vc
