/*
 * Reads and writes tags in a separate helper process, so that the tag work happens outside this
 * program. A request pings the helper (starting it again when needed), sets a pipe thread
 * listening, sends the request as WM_COPYDATA and then takes the answer from the pipe as
 * length-prefixed blocks. Reads and writes have a helper, a pipe and a lock each, so a long write
 * does not hold up reads. A write that gets no answer is settled by stopping its helper and
 * looking at the file itself. TPipeClient is the sending end of such a pipe.
 */
#include "data/tags_helperlink.h"

#include "core/exception.h"
#include "core/utils.h"
#include "platform/winapi/thread.h"

#include "platform/taglib/tl_tags.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

#include <limits>

// --- block messages ------------------------------------------------------------------------

void AllowHelperMessages()
{
    AllowMessageBetweenPrograms(WM_HELPER_PING);
    AllowMessageBetweenPrograms(WM_HELPER_ANNOUNCE);
    AllowMessageBetweenPrograms(WM_HELPER_ANNOUNCE_AGAIN);
}

// Each block is a 4-byte length and that many bytes, so a block of 3 bytes takes 7. Empty data is
// valid and gives no blocks. On false, ABlocks still holds the blocks read before the bad one.
bool SplitBlocks(const QByteArray &AData, QList<QByteArray> &ABlocks)
{
    ABlocks.clear();
    qsizetype pos = 0;
    while (pos < AData.size()) {
        if (AData.size() - pos < 4)
            return false;
        const int32_t len = int32_t(vc::ipc::GetU32(AData.constData() + pos));
        pos += 4;
        // A length above the int32 range turns negative and is refused here. Comparing with the
        // bytes left, instead of adding len to pos, keeps the test free of overflow.
        if (len < 0 || len > AData.size() - pos)
            return false;
        ABlocks.append(AData.mid(pos, len));
        pos += len;
    }
    return true;
}

// Walks the lengths as SplitBlocks does but copies nothing, and stops at the first block too many.
// Data cut off inside a block fails even when the count so far is right.
bool CheckBlockCount(const QByteArray &AData, int ACount)
{
    int n = 0;
    qsizetype pos = 0;
    while (pos < AData.size()) {
        if (AData.size() - pos < 4)
            return false;
        const int32_t len = int32_t(vc::ipc::GetU32(AData.constData() + pos));
        pos += 4;
        if (len < 0 || len > AData.size() - pos)
            return false;
        pos += len;
        if (++n > ACount)
            return false;
    }
    return n == ACount;
}

// All texts come before all binary blocks, so the reader tells them apart by position alone. "AB"
// becomes the length 4 and the bytes 41 00 42 00; an empty text is a bare length of 0.
QByteArray MakeBlocks(const QStringList &ATexts, const QList<QByteArray> &ABinary)
{
    QByteArray out;
    for (const QString &t : ATexts) {
        vc::ipc::PutU32(out, uint32_t(t.size() * 2));
        // UTF-16 little-endian, as the peer expects whatever this machine's byte order.
        for (QChar c : t) {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
    }
    for (const QByteArray &b : ABinary) {
        vc::ipc::PutU32(out, uint32_t(b.size()));
        out.append(b);
    }
    return out;
}

// The reverse of the text part of MakeBlocks. An odd last byte is dropped: 5 bytes give 2
// characters. The uint8_t casts keep bytes from 0x80 up from spreading their sign into the other
// half.
QString BlockText(const QByteArray &ABlock)
{
    QString s(ABlock.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = QChar(char16_t(uint8_t(ABlock[2 * i]) | (uint8_t(ABlock[2 * i + 1]) << 8)));
    return s;
}

// --- THelperProcess --------------------------------------------------------------------------

THelperProcess::THelperProcess(const QString &ACmdLine, bool AWaitForWindow)
    : FWaitForWindow(AWaitForWindow)
{
    AllowHelperMessages();
    FHelperProcessOurWndHandle = AllocateHWnd(
        [this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return WndProc(w, m, wp, lp); },
        QStringLiteral("TPUtilWindow"));
    if (!FHelperProcessOurWndHandle)
        throw Exception(QStringLiteral("Cannot make the helper link's window: ") + LastIPCError());
    // The window has to exist by now, as its number takes the place of WNDHANDLE in the command
    // line.
    FCmdLine = QString(ACmdLine).replace(QStringLiteral("WNDHANDLE"),
                                         QString::number(FHelperProcessOurWndHandle));
}

THelperProcess::~THelperProcess()
{
    DeallocateHWnd(FHelperProcessOurWndHandle);
    FHelperProcess.Close();
}

LRESULT THelperProcess::WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    // Another program of the same user posing as the helper is not listened to.
    if (FOnlyOwnHelper && (AMsg == WM_COPYDATA || AMsg == WM_HELPER_ANNOUNCE) &&
        (!FHelperProcess.IsValid() || MessageSenderProcessId() != FHelperProcess.Pid()))
        return 0;
    if (AMsg == WM_COPYDATA) {
        // The structure and its data are valid only during this call, so a callback has to copy
        // what it wants to keep.
        if (FCopyDataCallback)
            FCopyDataCallback(HWND(AWParam), *reinterpret_cast<const COPYDATASTRUCT *>(intptr_t(ALParam)));
        return 1;
    }
    if (AMsg == WM_HELPER_ANNOUNCE) {
        FHelperWnd = HWND(AWParam);
        if (FInitCallback)
            FInitCallback();
        return 0;
    }
    return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
}

// True only when the helper has a window to send to. A helper that does not answer the ping with 1
// is replaced, but not within RelaunchIntervalMs of the last launch; until then the call just
// fails, so a helper that keeps dying is not started on every request.
bool THelperProcess::CheckProcess()
{
    bool alive = false;
    if (const HWND w = FHelperWnd.load()) {
        LRESULT r = 0;
        alive = SendMessageTimeout(w, WM_HELPER_PING, 0, 0, SMTO_ABORTIFHUNG, PingTimeoutMs, &r) && r == 1;
    }
    if (alive || GetTickCountMS() - FHelperLaunched <= RelaunchIntervalMs)
        return alive;

    // The old helper may be hung rather than gone, so it is ended before a new one starts.
    Stop(2000);
    const QString error = StartProcess(FCmdLine, &FHelperProcess);
    if (!error.isEmpty())
        qWarning("Cannot start the helper (%s): %s", qPrintable(FCmdLine), qPrintable(error));
    if (error.isEmpty() && FWaitForWindow) {
        // The helper's own window of class "TTagLibFrm" tells that it is ready.
        const qint64 pid = FHelperProcess.Pid();
        // The wait ends at the window, at the deadline, or as soon as the new process has ended.
        // The process id is compared too, since another helper may have a window of the same
        // class.
        const int64_t deadline = GetTickCountMS() + LaunchWaitMs;
        while (!alive && GetTickCountMS() < deadline && FHelperProcess.IsRunning()) {
            for (HWND w : EnumWindows())
                if (GetWindowProcessId(w) == pid &&
                    GetClassName(w).left(240).compare(QStringLiteral("TTagLibFrm"), Qt::CaseInsensitive) == 0) {
                    FHelperWnd = w;
                    alive = true;
                    break;
                }
            if (!alive)
                QThread::msleep(20);
        }
    }
    // Stamped after the wait and also when the start failed, so the pause before the next try
    // counts from the end of this one.
    FHelperLaunched = GetTickCountMS();
    return alive;
}

// True when the process is known to have ended or there was none; false when it may still be
// running after AWaitMs.
bool THelperProcess::Stop(int AWaitMs)
{
    bool gone = true;
    if (FHelperProcess.IsValid()) {
        FHelperProcess.Terminate(true);
        gone = FHelperProcess.Wait(AWaitMs) == vc::ProcessHandle::WaitResult::Ended;
        FHelperProcess.Close();
    }
    FHelperWnd = 0;
    // Puts the last launch one millisecond further back than the interval, so the next
    // CheckProcess may start a helper at once.
    FHelperLaunched = GetTickCountMS() - RelaunchIntervalMs - 1;
    return gone;
}

// --- TPipeServer -----------------------------------------------------------------------------

TPipeServer::TPipeServer(const QString &APipeName) : TSuThread(true), PipeName(APipeName)
{
    // Started once the members are built, since Execute reads PipeName straight away.
    Start();
}

TPipeServer::~TPipeServer()
{
    // Has to wait here: Execute uses this class's pipe, lock and condition, which are destroyed
    // right after this body.
    TerminateAndWait();
}

void TPipeServer::TerminatedSet()
{
    // The thread may be waiting in the pipe or on the condition, so both are woken. Execute tests
    // Terminated() and resets the interrupt under this same lock, so the reset cannot wipe out
    // this interrupt unseen.
    std::lock_guard lock(FLock);
    FPipe.Interrupt();
    FCond.notify_all();
}

// Call it before sending a request: true means the pipe is listening for this very request.
// Requests are numbered: the first sets FWanted to 1, the thread answers with FListening 1, and
// FDone becomes 1 when the answer is in.
bool TPipeServer::StartReceive(int ATimeoutMs)
{
    std::unique_lock lock(FLock);
    const uint64_t gen = ++FWanted;
    // A thread still busy with an older request drops it and listens anew.
    if (FState != TState::Idle)
        FPipe.Interrupt();
    FCond.notify_all();
    FCond.wait_for(lock, std::chrono::milliseconds(std::max(ATimeoutMs, 0)),
                   [&] { return FListening == gen || Terminated() || Finished(); });
    return FListening == gen;
}

// Waits for the latest StartReceive. True means only that the answer has ended; FData is empty
// when it broke off.
bool TPipeServer::WaitForData(int ATimeoutMs)
{
    std::unique_lock lock(FLock);
    const uint64_t gen = FWanted;
    FCond.wait_for(lock, std::chrono::milliseconds(std::max(ATimeoutMs, 0)),
                   [&] { return FDone == gen || Terminated() || Finished(); });
    // Before the first request both numbers are 0 and would match, hence the test for 0.
    return FDone == gen && gen != 0;
}

// Serves one request per round. FWanted may move on whenever FLock is free, so gen is compared
// with it again before listening is announced and before an answer is stored.
void TPipeServer::Execute()
{
    SetThreadName(QStringLiteral("TLExteralRead"));
    if (!FPipe.Create(PipeName))
        throw Exception(FPipe.Error());
    using vc::ipc::TNamedPipeServer;
    for (;;) {
        uint64_t gen;
        {
            std::unique_lock lock(FLock);
            FState = TState::Idle;
            FCond.wait(lock, [&] { return Terminated() || FWanted != FDone; });
            if (Terminated())
                break;
            gen = FWanted;
            FState = TState::Busy;
            // Done under the lock together with reading FWanted: an interrupt from before belongs
            // to an older request, and one for a newer request can only come later.
            FPipe.ResetInterrupt();
        }
        // Connections already waiting belong to requests given up before this one.
        while (FPipe.Connect(0) == TNamedPipeServer::TWait::Ready)
            FPipe.Disconnect();
        {
            std::lock_guard lock(FLock);
            // A newer request came while old connections were being cleared; announcing this one
            // would help no one.
            if (FWanted != gen)
                continue;
            FListening = gen;
            FCond.notify_all();
        }
        const auto w = FPipe.Connect(-1);
        if (w == TNamedPipeServer::TWait::Interrupted)
            continue; // terminated, or a newer request
        if (w != TNamedPipeServer::TWait::Ready)
            throw Exception(FPipe.Error());
        // One answer: every message until the helper closes its end.
        QByteArray data;
        bool complete = false;
        for (;;) {
            QByteArray msg;
            const auto r = FPipe.ReadMessage(msg, AnswerTimeoutMs);
            if (r == TNamedPipeServer::TRead::Message) {
                // Added up in 64 bits before appending. Leaving here keeps complete false, so an
                // answer that is too large is dropped whole.
                if (uint64_t(data.size()) + uint64_t(msg.size()) > vc::ipc::MaxPipeAnswerSize)
                    break;
                data.append(msg);
                continue;
            }
            // Only the helper closing its end completes an answer; a timeout or a read error does
            // not.
            complete = r == TNamedPipeServer::TRead::Closed;
            break;
        }
        FPipe.Disconnect();
        std::lock_guard lock(FLock);
        if (FWanted == gen) {
            // A broken answer is stored as empty and still counts as done, so the waiter need not
            // sit out its full time.
            FData = complete ? data : QByteArray();
            FDone = gen;
            FCond.notify_all();
        }
    }
    std::lock_guard lock(FLock);
    FCond.notify_all();
    FPipe.Close();
}

// --- TTagLibExternal ---------------------------------------------------------------------------

namespace {

// Null when the loader in use is of another kind or cannot be had; the Ext functions then return
// -1.
TTagLibExternal *CurrentExternal()
{
    try {
        return dynamic_cast<TTagLibExternal *>(GetTagLibLoader());
    } catch (const Exception &) {
        return nullptr;
    }
}

// Read requests carry the bare name, not blocks: UTF-16 with a closing zero character and no
// length. "AB" gives the 6 bytes 41 00 42 00 00 00.
QByteArray FileNameData(const char16_t *fn)
{
    const QString name = QString::fromUtf16(fn);
    QByteArray d = MakeBlocks({name});
    d.remove(0, 4); // the text alone
    d.append(2, '\0');
    return d;
}

BSTR NewBSTR(const QString &S)
{
    return SysAllocStringLen(reinterpret_cast<const char16_t *>(S.utf16()), uint32_t(S.size()));
}

int64_t ToInt64(const QString &S)
{
    bool ok = false;
    const qlonglong v = S.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

int32_t ExtReadTag(const char16_t *fn, TTaggerData *data)
{
    TTagLibExternal *ext = CurrentExternal();
    if (!ext || !fn || !data)
        return -1;
    QList<QByteArray> answer;
    const ULONG_PTR kind = data->need_picture ? HelperReadTagsPicture : HelperReadTags;
    if (ext->Request(kind, FileNameData(fn), HelperReadAnswerBlocks, answer) != 0)
        return -1;
    // The order is that of the answer's blocks. Places 5 (year) and 8 (track number) are null
    // because they are converted to numbers below. Slots the caller left null are skipped.
    BSTR *texts[] = {data->artist, data->album, data->title, data->genre, data->comment,
                     nullptr, data->replaygain_t, data->replaygain_a, nullptr,
                     data->publisher, data->albumartist, data->lyrics, data->composer,
                     data->copyright, data->bpm};
    for (int i = 0; i < 15; ++i)
        if (texts[i])
            *texts[i] = NewBSTR(BlockText(answer.at(i)));
    if (data->year)
        *data->year = uintptr_t(ToInt64(BlockText(answer.at(5))));
    if (data->tracknumber) {
        bool ok = false;
        const qulonglong t = BlockText(answer.at(8)).trimmed().toULongLong(&ok);
        *data->tracknumber = ok ? uintptr_t(t) : 0;
    }
    if (data->picture_data) {
        // The picture is the last block used. SysAllocStringByteLen takes its bytes as they are,
        // and an empty block gives a null pointer rather than an empty string.
        const QByteArray &pic = answer.at(15);
        *data->picture_data = pic.isEmpty() ? nullptr
                                            : SysAllocStringByteLen(pic.constData(), uint32_t(pic.size()));
    }
    return 0;
}

// A missing slot and an empty string both become an empty text. The length comes from the BSTR, so
// a zero character inside does not cut it short.
QString SlotText(BSTR *ASlot)
{
    return ASlot ? QString::fromUtf16(*ASlot, qsizetype(SysStringLen(*ASlot))) : QString();
}

// The block order is fixed, with the file name first, where Request looks for it. A null track
// number slot is sent as "0", unlike the year.
int32_t ExtWriteTag(const char16_t *fn, TTaggerData *data)
{
    TTagLibExternal *ext = CurrentExternal();
    if (!ext || !fn || !data)
        return -1;
    // An empty year block leaves the file's year as it is (a null year slot).
    const QStringList texts = {QString::fromUtf16(fn),
                               SlotText(data->artist),
                               SlotText(data->album),
                               SlotText(data->title),
                               SlotText(data->genre),
                               SlotText(data->comment),
                               data->year ? QString::number(qulonglong(*data->year)) : QString(),
                               data->tracknumber ? QString::number(qulonglong(*data->tracknumber)) : QStringLiteral("0"),
                               SlotText(data->publisher),
                               SlotText(data->albumartist),
                               SlotText(data->composer),
                               SlotText(data->copyright)};
    return ext->Write(texts.first(), MakeBlocks(texts));
}

int32_t ExtWriteArtwork(const char16_t *, BSTR)
{
    // Always a failure: the write request has no block for a picture.
    return -1;
}

int32_t ExtReadProperties(const char16_t *fn, int32_t *length, int32_t *bitrate, int32_t *samplerate,
                          int32_t *channels)
{
    // Cleared before any check, so a failed call leaves zeros in the slots given. All four slots
    // are needed for the read itself.
    for (int32_t *p : {length, bitrate, samplerate, channels})
        if (p)
            *p = 0;
    TTagLibExternal *ext = CurrentExternal();
    if (!ext || !fn || !length || !bitrate || !samplerate || !channels)
        return -1;
    QList<QByteArray> answer;
    if (ext->Request(HelperReadProperties, FileNameData(fn), HelperPropertiesAnswerBlocks, answer) != 0)
        return -1;
    int32_t *out[] = {length, bitrate, samplerate, channels};
    for (int i = 0; i < 4; ++i)
        *out[i] = int32_t(ToInt64(BlockText(answer.at(i))));
    return 0;
}

void ExtSetCodePage(uint32_t) {}

} // namespace

TTagLibExternal::TTagLibExternal()
{
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    Init(dir + QStringLiteral("/vellacast_helper"));
}

TTagLibExternal::TTagLibExternal(const QString &AHelperProgram)
{
    Init(AHelperProgram);
}

void TTagLibExternal::Init(const QString &AHelperProgram)
{
    // Both helpers get the same template; each THelperProcess puts in its own window number. The
    // pipe's name carries that number too, so window 77 goes with vellacast_pipe_77 and the two
    // pipes never share a name.
    const QString cmd = vc::QuoteCommandLineArg(AHelperProgram) + QStringLiteral(" --info WNDHANDLE");
    FHelper = std::make_unique<THelperProcess>(cmd, true);
    FHelper->FInitCallback = [] {};
    PS = std::make_unique<TPipeServer>(QStringLiteral("vellacast_pipe_%1").arg(FHelper->FHelperProcessOurWndHandle));
    FWriteHelper = std::make_unique<THelperProcess>(cmd, true);
    FWriteHelper->FInitCallback = [] {};
    WritePS = std::make_unique<TPipeServer>(
        QStringLiteral("vellacast_pipe_%1").arg(FWriteHelper->FHelperProcessOurWndHandle));
    FOwnLocking = true;
    ReadTag = &ExtReadTag;
    WriteTag = &ExtWriteTag;
    WriteArtwork = &ExtWriteArtwork;
    ReadAudioProperties = &ExtReadProperties;
    SetCodePage = &ExtSetCodePage;
}

TTagLibExternal::~TTagLibExternal()
{
    FHelper.reset();
    PS.reset();
    FWriteHelper.reset();
    WritePS.reset();
}

int32_t TTagLibExternal::Request(ULONG_PTR AKind, const QByteArray &AData, int ABlocks,
                                 QList<QByteArray> &AAnswer)
{
    AAnswer.clear();
    // Writes leave for the write helper before FReadLock is taken. ABlocks is not used for them,
    // as Write expects its own count, and a request that does not split into blocks is refused
    // unsent.
    if (AKind == HelperWriteTags) {
        QList<QByteArray> blocks;
        if (!SplitBlocks(AData, blocks) || blocks.isEmpty())
            return -1;
        return Write(BlockText(blocks.first()), AData, &AAnswer);
    }
    std::lock_guard lock(FReadLock);
    // Not looked at afterwards: an unanswered read has changed nothing that would need settling.
    bool unanswered = false;
    return RequestOn(*FHelper, *PS, RequestTimeoutMs, AKind, AData, ABlocks, AAnswer, unanswered);
}

// The caller holds the lock that belongs to this helper and pipe, since the pipe serves only its
// newest request. AUnanswered is true only when the message was sent and no result came back, so
// what the helper did is unknown.
int32_t TTagLibExternal::RequestOn(THelperProcess &AHelper, TPipeServer &APipe, int ATimeoutMs, ULONG_PTR AKind,
                                   const QByteArray &AData, int ABlocks, QList<QByteArray> &AAnswer, bool &AUnanswered)
{
    AAnswer.clear();
    AUnanswered = false;
    // The pipe has to listen before the message goes out, because the helper writes its answer
    // while it handles the message.
    if (!AHelper.CheckProcess() || !APipe.StartReceive(PipeTimeoutMs))
        return -1;
    COPYDATASTRUCT cds;
    cds.dwData = AKind;
    cds.cbData = DWORD(AData.size());
    cds.lpData = AData.constData();
    LRESULT result = 0;
    AUnanswered = true;
    if (!SendMessageTimeout(AHelper.FHelperWnd.load(), WM_COPYDATA, AHelper.FHelperProcessOurWndHandle,
                            LPARAM(reinterpret_cast<intptr_t>(&cds)), SMTO_ABORTIFHUNG, ATimeoutMs, &result))
        return -1;
    AUnanswered = false;
    // The helper has written its answer (or closed the pipe empty) before its result came.
    const bool answered = APipe.WaitForData(PipeTimeoutMs);
    // The order matters: FData is read only after WaitForData succeeded, as the pipe thread may
    // still be storing it until then.
    if (result != 0 || !answered || APipe.FData.isEmpty() || !CheckBlockCount(APipe.FData, ABlocks) ||
        !SplitBlocks(APipe.FData, AAnswer))
        return -1;
    return 0;
}

namespace {

// The file behind a name, to tell whether a write replaced it.
bool FileIdentity(const QString &AFileName, dev_t &ADev, ino_t &AIno)
{
    struct stat st{};
    if (::stat(QFile::encodeName(AFileName).constData(), &st) != 0)
        return false;
    ADev = st.st_dev;
    AIno = st.st_ino;
    return true;
}

} // namespace

// Returns 0 when the helper reported success, or when it gave no answer but the file was replaced.
// FWriteLock is held to the end, so no other write through this object comes between the two looks
// at the file.
int32_t TTagLibExternal::Write(const QString &AFileName, const QByteArray &AData, QList<QByteArray> *AAnswer)
{
    std::lock_guard lock(FWriteLock);
    // Links are resolved, so the identity and the folder are those of the real track. The path is
    // empty when the file does not exist, and known then stays false.
    const QString target = QFileInfo(AFileName).canonicalFilePath();
    dev_t dev = 0;
    ino_t ino = 0;
    const bool known = !target.isEmpty() && FileIdentity(target, dev, ino);
    QList<QByteArray> answer;
    bool unanswered = false;
    const int32_t rc = RequestOn(*FWriteHelper, *WritePS, WriteTimeoutMs, HelperWriteTags, AData,
                                 HelperWriteAnswerBlocks, answer, unanswered);
    if (AAnswer)
        *AAnswer = answer;
    if (!unanswered)
        return rc == 0 ? 0 : -1;
    // No answer in time, or the helper died: once it is surely gone, the file tells whether
    // the write replaced it. Nothing changes it after this.
    if (!FWriteHelper->Stop(60000)) {
        // While the helper may still be running, the file can change at any moment, so neither its
        // identity nor its leftover copies are looked at.
        qWarning("The tag helper writing %s could not be stopped; the write may still complete.",
                 qPrintable(AFileName));
        return -1;
    }
    dev_t nowDev = 0;
    ino_t nowIno = 0;
    // Inode 100 before and 205 now means the copy took the track's place, so the write counts as
    // done although the helper never said so.
    if (known && FileIdentity(target, nowDev, nowIno) && (nowDev != dev || nowIno != ino))
        return 0;
    // The age is 0, not the 2 of the sweep at start, because this copy's writer has just been seen
    // to end.
    if (!target.isEmpty())
        vc::taglib::RemoveStaleTagCopies(QFileInfo(target).absolutePath(), 0);
    qWarning("The tag write of %s got no answer within %d s (or its helper ended) and was stopped; "
             "the file is unchanged.",
             qPrintable(AFileName), WriteTimeoutMs / 1000);
    return -1;
}

// --- TPipeClient ---------------------------------------------------------------------------------

TPipeClient::TPipeClient(const QString &APipeName) : FPipeName(APipeName)
{
    // Throws when the pipe cannot be opened, so an object that exists began with an open pipe.
    if (!hPipe.Open(APipeName, 250))
        throw Exception(hPipe.Error());
}

TPipeClient::~TPipeClient()
{
    // Closing is what completes the answer: the server gathers messages until this end is closed.
    hPipe.Close();
}

// Each call sends one message. The server joins them in order, so several calls on one client make
// up a single answer.
void TPipeClient::SendStrings(const QStringList &ATexts, const QList<QByteArray> &ABinary)
{
    if (!hPipe.WriteMessage(MakeBlocks(ATexts, ABinary)))
        throw Exception(hPipe.Error());
}
