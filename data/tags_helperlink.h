#pragma once
// Tags read and written by the helper process "vellacast_helper" instead of in this
// process, so a crash of the tag library on a damaged file cannot take the program down.
//
// THelperProcess starts the helper, pings it and restarts it when it hangs or dies;
// TPipeServer receives the helper's answers on the message-mode pipe "vellacast_pipe_<n>"
// (n: the requester's hidden window); TTagLibExternal is the tag-library loader whose entry
// points each send one WM_COPYDATA request to the helper and read one answer from the pipe.
// TPipeClient is the helper's end of the pipe.
//
// Messages: WM_APP+0x6A ping (answer 1), WM_APP+0xE0 the helper announces its worker window
// (wParam), WM_APP+0xD2 asks it to announce again; WM_COPYDATA requests with dwData 1 read
// tags, 9 read tags and picture, 2 write tags, 4 read audio properties.
//
// Block messages (answers and the write request): blocks back to back, each a 32-bit
// little-endian byte count and that many bytes; text blocks are UTF-16LE without a
// terminator.
#include "core/suthread.h"
#include "data/tags_tagger.h"
#include "platform/winapi/ipc_pipe.h"
#include "platform/winapi/ipc_window.h"
#include "platform/winapi/process.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <functional>

constexpr UINT WM_HELPER_PING = WM_APP + 0x6A;
constexpr UINT WM_HELPER_ANNOUNCE = WM_APP + 0xE0;
constexpr UINT WM_HELPER_ANNOUNCE_AGAIN = WM_APP + 0xD2;

// Request kinds (dwData of the WM_COPYDATA request).
constexpr ULONG_PTR HelperReadTags = 1;
constexpr ULONG_PTR HelperWriteTags = 2;
constexpr ULONG_PTR HelperReadProperties = 4;
constexpr ULONG_PTR HelperReadTagsPicture = 9;

// Block counts of the answers and of the write request.
constexpr int HelperReadAnswerBlocks = 16;
constexpr int HelperWriteRequestBlocks = 12;
constexpr int HelperWriteAnswerBlocks = 1;
constexpr int HelperPropertiesAnswerBlocks = 4;

// Declares the helper's messages as plain numbers that may pass between the programs.
void AllowHelperMessages();

// --- block messages ------------------------------------------------------------------------

// True when the bytes, walked from the start, are exactly ACount blocks (a length that is
// negative as a signed 32-bit number, or that runs past the end, makes them invalid).
bool CheckBlockCount(const QByteArray &AData, int ACount);
// The blocks of a block message; false when it is not a valid sequence of blocks.
bool SplitBlocks(const QByteArray &AData, QList<QByteArray> &ABlocks);
// One text block per text, then one byte block per byte array.
QByteArray MakeBlocks(const QStringList &ATexts, const QList<QByteArray> &ABinary = {});
// A text block's text.
QString BlockText(const QByteArray &ABlock);

// --- the requester's side ----------------------------------------------------------------------

class THelperProcess
{
public:
    using TNotifyEvent = std::function<void()>;
    using TCopyDataMethod = std::function<void(HWND ASender, const COPYDATASTRUCT &AData)>;

    // Makes the hidden message window (on the calling thread, which must run an event
    // loop) and puts its handle in decimal in place of "WNDHANDLE" in ACmdLine. Nothing is
    // started yet.
    THelperProcess(const QString &ACmdLine, bool AWaitForWindow);
    // Frees the hidden window and the process handle; the helper is not ended (it ends
    // when this program ends).
    ~THelperProcess();
    THelperProcess(const THelperProcess &) = delete;
    THelperProcess &operator=(const THelperProcess &) = delete;

    // True when the helper answers its ping; otherwise, when the last launch is more than
    // RelaunchIntervalMs ago, ends the old helper and starts a new one.
    bool CheckProcess();
    // Ends the helper now, giving up whatever it is doing, and waits up to AWaitMs for it
    // to be gone (true when it is); the next CheckProcess starts a new one at once.
    bool Stop(int AWaitMs = 5000);

    std::atomic<HWND> FHelperWnd{0};      // the helper window that receives requests
    int64_t FHelperLaunched = 0;          // tick count of the last launch
    vc::ProcessHandle FHelperProcess;
    HWND FHelperProcessOurWndHandle = 0;  // our hidden window
    QString FCmdLine;
    TNotifyEvent FInitCallback;           // the helper announced its window
    TCopyDataMethod FCopyDataCallback;    // data the helper sent back
    bool FWaitForWindow = false;
    // Only the process started here may announce a window or send data back.
    bool FOnlyOwnHelper = false;

    // Deadlines. A helper that is alive answers its ping at once; these leave room for a
    // loaded machine. A new helper is found within LaunchWaitMs.
    int PingTimeoutMs = 5000;
    int LaunchWaitMs = 10000;
    int RelaunchIntervalMs = 5000;

private:
    LRESULT WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
};

// Receives one answer per StartReceive on the requester's pipe. Answers are matched to
// the request that is waiting: a late answer to an abandoned request is never taken for
// the answer to the next one.
class TPipeServer : public TSuThread
{
public:
    explicit TPipeServer(const QString &APipeName);
    ~TPipeServer() override;

    // Asks the thread to take the next answer (dropping anything older) and waits up to
    // ATimeoutMs until it listens.
    bool StartReceive(int ATimeoutMs = 5000);
    // Waits up to ATimeoutMs for the answer; true when it is complete in FData.
    bool WaitForData(int ATimeoutMs);
    // The last complete answer (valid after WaitForData answered true).
    QByteArray FData;
    const QString &FPipeName() const { return PipeName; }

    // A helper that stops in the middle of an answer is given up after this long.
    int AnswerTimeoutMs = 60000;

protected:
    void Execute() override;
    void TerminatedSet() override;

private:
    enum class TState { Idle, Busy };
    QString PipeName;
    vc::ipc::TNamedPipeServer FPipe;
    std::mutex FLock;
    std::condition_variable FCond;
    TState FState = TState::Idle;
    uint64_t FWanted = 0;    // the newest StartReceive
    uint64_t FListening = 0; // the request the pipe listens for
    uint64_t FDone = 0;      // the request whose answer is in FData
};

// The tag-library loader served by the helper. WriteArtwork always fails (-1) and
// SetCodePage does nothing: pictures are not written and code pages not set through the
// helper. Writes go to a helper process of their own, so reads never wait behind a long
// write; each helper serves one request at a time.
class TTagLibExternal : public TTagLibLoaderBase
{
public:
    // The helper beside the running program.
    TTagLibExternal();
    // A given helper program (tests, or a program elsewhere).
    explicit TTagLibExternal(const QString &AHelperProgram);
    ~TTagLibExternal() override;

    std::unique_ptr<TPipeServer> PS;             // reads
    std::unique_ptr<THelperProcess> FHelper;
    std::unique_ptr<TPipeServer> WritePS;        // writes
    std::unique_ptr<THelperProcess> FWriteHelper;

    // One request waits at most this long for the helper, so files on slow network
    // shares are read in full rather than given up as empty.
    int RequestTimeoutMs = 30000;
    // A write not done by then is stopped with its helper before it replaces the file, so
    // a write reported as failed never lands later.
    int WriteTimeoutMs = 30000;
    // Waiting for the pipe thread to listen, and for it to hand over a written answer.
    int PipeTimeoutMs = 10000;

    // A request of the given kind with its data; the helper's result (-1 on any failure)
    // and its answer.
    int32_t Request(ULONG_PTR AKind, const QByteArray &AData, int ABlocks, QList<QByteArray> &AAnswer);
    // A tag write of AFileName (the write request's blocks, with the helper's answer in
    // AAnswer); 0 only when the file was rewritten. A write that does not finish in time is stopped, and the copy it left is
    // removed.
    int32_t Write(const QString &AFileName, const QByteArray &AData, QList<QByteArray> *AAnswer = nullptr);

private:
    void Init(const QString &AHelperProgram);
    int32_t RequestOn(THelperProcess &AHelper, TPipeServer &APipe, int ATimeoutMs, ULONG_PTR AKind,
                      const QByteArray &AData, int ABlocks, QList<QByteArray> &AAnswer, bool &AUnanswered);
    std::mutex FReadLock;
    std::mutex FWriteLock;
};

// The helper's end of the pipe.
class TPipeClient
{
public:
    // Opens "vellacast_pipe_..." (waiting up to 250 ms for it); raises Exception with the
    // system's error when it cannot.
    explicit TPipeClient(const QString &APipeName);
    ~TPipeClient();
    // Writes the texts and byte arrays as one block message with a single write; raises
    // when not all of it was written.
    void SendStrings(const QStringList &ATexts, const QList<QByteArray> &ABinary = {});

    vc::ipc::TNamedPipeClient hPipe;
    QString FPipeName;
};
