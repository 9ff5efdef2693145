/*
 * Serves tag requests that arrive as WM_COPYDATA messages: each runs in the tag library under its
 * lock, its texts go back through the requester's pipe, and its result code is the message's
 * return value. Init creates two windows whose procedures lead to the same handler, starts the
 * watch on the requester's process, and only then announces the worker window, because the
 * announcement invites requests. MainWnd ties it together: it names the pipe, titles the form
 * window and identifies the process to watch. When that process ends, a watcher thread queues an
 * orderly quit and backs it with a forced exit.
 */
#include "helper/tagservice.h"

#include "helper/composition.h"

#include "core/exception.h"
#include "data/tags_copysweep.h"
#include "data/tags_helperlink.h"
#include "data/tags_tagger.h"
#include "platform/winapi/thread.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

// The zero-terminated file name at the start of the request's bytes (never read beyond them).
QString RequestFileName(const COPYDATASTRUCT &AData)
{
    // Joins the bytes in pairs, low byte first, so the buffer needs no alignment: 41 00 42 00 00
    // 00 gives "AB". An odd last byte is ignored, and empty data gives an empty name.
    const auto *p = static_cast<const char *>(AData.lpData);
    QString s;
    for (DWORD i = 0; i + 1 < AData.cbData; i += 2) {
        const char16_t c = char16_t(uint8_t(p[i]) | (uint8_t(p[i + 1]) << 8));
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}

QString FromBSTR(BSTR S)
{
    return QString::fromUtf16(S, qsizetype(SysStringLen(S)));
}

// The caller owns the result and must release it with SysFreeString.
BSTR ToBSTR(const QString &S)
{
    return SysAllocStringLen(reinterpret_cast<const char16_t *>(S.utf16()), uint32_t(S.size()));
}

// Points into S's own buffer, so S must outlive the pointer and stay unchanged while it is used.
const char16_t *W(const QString &S)
{
    return reinterpret_cast<const char16_t *>(S.utf16());
}

} // namespace

TTagLibFrm::TTagLibFrm() = default;

TTagLibFrm::~TTagLibFrm()
{
    // The window callbacks capture this, so both windows must go before the object does.
    DeallocateHWnd(WorkerWnd);
    DeallocateHWnd(FormWnd);
}

bool TTagLibFrm::Init(const QString &AMainWnd)
{
    AllowHelperMessages();
    vc::ComposeHelperLayers();
    // Copies a killed write of an earlier helper left behind.
    RemoveStaleTagCopiesAtStart();

    FormWnd = AllocateHWnd([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return FormWndProc(w, m, wp, lp); },
                           QStringLiteral("TTagLibFrm"));
    WorkerWnd = AllocateHWnd([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return WorkerWndProc(w, m, wp, lp); },
                             QStringLiteral("TPUtilWindow"));
    if (!FormWnd || !WorkerWnd) {
        std::fprintf(stderr, "vellacast_helper: %s\n", qPrintable(LastIPCError()));
        return false;
    }
    // Must be set before the announcement, since OnCopyData builds the pipe name from it.
    MainWnd = WatchRequester(AMainWnd);
    if (!MainWnd)
        return false;
    SetWindowText(FormWnd, QStringLiteral("helper_info_%1").arg(MainWnd));
    PostMessage(MainWnd, WM_HELPER_ANNOUNCE, WorkerWnd, 0);
    return true;
}

LRESULT TTagLibFrm::WorkerWndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    try {
        if (AMsg == WM_COPYDATA)
            return OnCopyData(*reinterpret_cast<const COPYDATASTRUCT *>(intptr_t(ALParam)));
        if (AMsg == WM_HELPER_PING)
            return OnPing();
    } catch (const std::exception &E) {
        // The requester sees the helper gone and starts a new one.
        std::fprintf(stderr, "vellacast_helper: %s\n", E.what());
        QCoreApplication::quit();
        return 0;
    }
    return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
}

// Unlike the worker window's procedure, an exception here fails just the one request with 0 and
// the helper keeps running.
LRESULT TTagLibFrm::FormWndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    try {
        if (AMsg == WM_COPYDATA)
            return OnCopyData(*reinterpret_cast<const COPYDATASTRUCT *>(intptr_t(ALParam)));
        if (AMsg == WM_HELPER_PING)
            return OnPing();
    } catch (const std::exception &E) {
        std::fprintf(stderr, "vellacast_helper: %s\n", E.what());
        return 0;
    }
    return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
}

LRESULT TTagLibFrm::OnPing()
{
    // Must not be 0: a requester that gets 0 takes the helper for a broken one and replaces it.
    return 1;
}

LRESULT TTagLibFrm::OnCopyData(const COPYDATASTRUCT &AData)
{
    const ULONG_PTR kind = AData.dwData;
    // A write request carries blocks instead of a bare file name, so it is parsed in its own case.
    const QString fn = kind == HelperWriteTags ? QString() : RequestFileName(AData);
    // Opened before any tag work: without a pipe to answer on, nothing is done.
    TPipeClient pipe(QStringLiteral("vellacast_pipe_%1").arg(MainWnd));
    // Held until the request returns, answer included, so requests never overlap in the library.
    std::lock_guard lock(TagLibLock());
    TTagLibLoaderBase *loader = GetTagLibLoader();
    switch (kind) {
    case HelperReadTags:
    case HelperReadTagsPicture: {
        BSTR vals[15] = {};
        BSTR picture = nullptr;
        uintptr_t year = 0, track = 0;
        TTaggerData d{};
        d.need_picture = kind == HelperReadTagsPicture ? -1 : 0;
        d.picture_data = &picture;
        d.artist = &vals[0];
        d.album = &vals[1];
        d.title = &vals[2];
        d.genre = &vals[3];
        d.comment = &vals[4];
        d.year = &year;
        d.replaygain_t = &vals[6];
        d.replaygain_a = &vals[7];
        d.tracknumber = &track;
        d.publisher = &vals[9];
        d.albumartist = &vals[10];
        d.lyrics = &vals[11];
        d.composer = &vals[12];
        d.copyright = &vals[13];
        d.bpm = &vals[14];
        // Without a ReadTag function the result is -5, and the answer still goes out with empty
        // texts and zero numbers.
        const int32_t rc = loader->ReadTag ? loader->ReadTag(W(fn), &d) : -5;
        // The 15 texts are answered by position. Slots 5 and 8 are year and track, which the
        // library returns as numbers, so vals[5] and vals[8] stay null and are only placeholders.
        QStringList texts;
        for (int i = 0; i < 15; ++i) {
            if (i == 5)
                texts << QString::number(qint64(year));
            else if (i == 8)
                texts << QString::number(qulonglong(track));
            else
                texts << FromBSTR(vals[i]);
        }
        QByteArray pic;
        // Picture data is binary, so its length is taken in bytes; SysStringLen would count 16-bit
        // units. The bytes are copied because the BSTR is freed before the answer is sent.
        if (SysStringByteLen(picture) > 0)
            pic = QByteArray(reinterpret_cast<const char *>(picture), qsizetype(SysStringByteLen(picture)));
        for (BSTR b : vals)
            SysFreeString(b);
        SysFreeString(picture);
        pipe.SendStrings(texts, {pic});
        return rc;
    }
    case HelperWriteTags: {
        const QByteArray payload(static_cast<const char *>(AData.lpData), qsizetype(AData.cbData));
        QList<QByteArray> blocks;
        // The count check guards the fixed indexes t[0] to t[11] below. A refused request returns
        // -1 and sends nothing on the pipe.
        if (!CheckBlockCount(payload, HelperWriteRequestBlocks) || !SplitBlocks(payload, blocks))
            return -1;
        QStringList t;
        for (const QByteArray &b : blocks)
            t << BlockText(b);
        // Blocks 6 and 7 are year and track, parsed separately below, so from there b runs two
        // behind the block number less one: b[5] is t[8], the publisher.
        BSTR b[9] = {ToBSTR(t[1]), ToBSTR(t[2]), ToBSTR(t[3]), ToBSTR(t[4]), ToBSTR(t[5]),
                     ToBSTR(t[8]), ToBSTR(t[9]), ToBSTR(t[10]), ToBSTR(t[11])};
        uintptr_t year = 0, track = 0;
        TTaggerData d{};
        d.artist = &b[0];
        d.album = &b[1];
        d.title = &b[2];
        d.genre = &b[3];
        d.comment = &b[4];
        // A year that is not a number (or none) leaves the file's year as it is.
        bool ok = false;
        // " 1999 " gives 1999; for "abc" ok is false and d.year stays null.
        year = uintptr_t(t[6].trimmed().toULongLong(&ok));
        if (ok)
            d.year = &year;
        // Unlike the year, the track is always passed: text that is no plain number, such as
        // "3/12", becomes 0.
        track = uintptr_t(t[7].trimmed().toULongLong(&ok));
        if (!ok)
            track = 0;
        d.tracknumber = &track;
        d.publisher = &b[5];
        d.albumartist = &b[6];
        d.composer = &b[7];
        d.copyright = &b[8];
        // Noted before the write starts, so that if the helper is killed midway the sweep at the
        // next start knows which folder to search.
        NoteTagCopyFolder(t[0]);
        const int32_t rc = loader->WriteTag ? loader->WriteTag(W(t[0]), &d) : -5;
        for (BSTR s : b)
            SysFreeString(s);
        pipe.SendStrings({QString::number(rc)});
        return rc;
    }
    case HelperReadProperties: {
        // Preset to zeros, so a missing library function still answers four "0" texts, with -5 as
        // the result.
        int32_t v[4] = {0, 0, 0, 0};
        const int32_t rc = loader->ReadAudioProperties
                               ? loader->ReadAudioProperties(W(fn), &v[0], &v[1], &v[2], &v[3])
                               : -5;
        pipe.SendStrings({QString::number(v[0]), QString::number(v[1]), QString::number(v[2]),
                          QString::number(v[3])});
        return rc;
    }
    default:
        return 0; // the pipe is opened and closed, nothing is answered
    }
}

void TCloseThread::Execute()
{
    SetThreadName(QStringLiteral("ParentWatch"));
    // Blocks without a time limit; this thread has nothing else to do.
    const auto r = ParentProcess.Wait(-1);
    ParentProcess.Close();
    // Started before the quit is requested, so the time limit holds even if the main thread is
    // stuck in a library call.
    TThread *killer = TSuThread::CreateAnonymousThread(
        [] {
            QThread::msleep(2000);
            // Ends the process at once, without running destructors or exit handlers that could
            // block as well.
            _exit(0);
        },
        QStringLiteral("ForcedExit"), false);
    killer->Start();
    // Queued because quit must run in the application's own thread; a call posted before the event
    // loop starts is still delivered once it runs. If the wait ended in any other way, only the
    // forced exit applies.
    if (r == vc::ProcessHandle::WaitResult::Ended)
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
}

HWND WatchRequester(const QString &AMainWnd)
{
    bool ok = false;
    // "abc" fails the conversion and "0" is no window, so both give 0.
    const HWND wnd = AMainWnd.trimmed().toULongLong(&ok);
    if (!ok || !wnd)
        return 0;
    // The requester is watched before anything tells it we are here: one that is gone
    // already has nothing to be served, and one that ends from now on ends us.
    const qint64 pid = GetWindowProcessId(wnd);
    vc::ProcessHandle parent = pid ? vc::ProcessHandle::Open(pid) : vc::ProcessHandle();
    if (!parent.IsValid())
        return 0;
    StartParentWatch(parent);
    return wnd;
}

void StartParentWatch(const vc::ProcessHandle &AProcess)
{
    auto *t = new TCloseThread;
    // The handle must be in place before Start, because Execute waits on it straight away. The
    // thread frees itself when done, so t must not be used after Start.
    t->ParentProcess = AProcess;
    t->SetFreeOnTerminate(true);
    t->Start();
}
