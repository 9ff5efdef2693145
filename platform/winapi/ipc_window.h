#pragma once
// Window messages between threads and programs.
//
// A window here is a message endpoint: a window procedure that runs on the thread that
// made the window (that thread must run a Qt event loop), with a class name, a title and a
// handle. Its handle (HWND) is an opaque 64-bit number, unique on the machine, that other
// programs get by FindWindow, on their command line or in a message. A window that another
// program messages is a local socket in the private endpoint folder (ipc_common.h); the
// folder also lists each window's class, title and process, so FindWindow works.
//
//   HWND w = AllocateHWnd([](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {...});
//   PostMessage(w, WM_APP + 1, 0, 0);
//   LRESULT r;  SendMessageTimeout(other, WM_APP + 0x6A, 0, 0, SMTO_ABORTIFHUNG, 2000, &r);
//
// Between programs only numbers travel: WM_COPYDATA carries its dwData and a copy of its
// bytes; any other message crosses only when its number was declared with
// AllowMessageBetweenPrograms (on both sides), so a message whose parameters are pointers
// inside one process can never reach another process.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

using HWND = uint64_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;
using ULONG_PTR = uint64_t;

constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// SendMessageTimeout flags. The sender always stops waiting early when the receiving
// program ends; the flags are accepted for the callers' sake.
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// lParam of WM_COPYDATA: a number and a block of bytes. The receiver's copy lives for the
// duration of its window procedure call.
struct COPYDATASTRUCT
{
    ULONG_PTR dwData = 0;
    DWORD cbData = 0;
    const void *lpData = nullptr;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT *;

using TWndMethod = std::function<LRESULT(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)>;

// A new window on the calling thread; 0 when its endpoint cannot be made (LastIPCError).
HWND AllocateHWnd(TWndMethod AMethod, const QString &AClassName = QStringLiteral("TPUtilWindow"),
                  const QString &ATitle = {});
// A window only this process can message: no endpoint, not listed for FindWindow, so no
// message reaches it from another program. 0 never.
HWND AllocateLocalHWnd(TWndMethod AMethod, const QString &AClassName = QStringLiteral("TPUtilWindow"));
// Destroys a window of this process; messages still on their way to it are dropped.
void DeallocateHWnd(HWND AWnd);
// The result of a message nobody handles.
LRESULT DefWindowProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);

// True for a window of a running process.
bool IsWindow(HWND AWnd);
bool SetWindowText(HWND AWnd, const QString &ATitle);
QString GetWindowText(HWND AWnd);
QString GetClassName(HWND AWnd);
// The id of the process that owns the window; 0 when there is no such window.
qint64 GetWindowProcessId(HWND AWnd);
// The first window (in handle order) whose class and title equal the given ones, ignoring
// case; an empty class or title matches any. 0 when there is none.
HWND FindWindow(const QString &AClassName, const QString &ATitle);
// Every window of running processes, in handle order.
QList<HWND> EnumWindows();
// This process's first window of the class (exact name); 0 when it has none.
HWND FindOwnWindow(const QString &AClassName);

// Queues the message for the window and returns at once; false when it cannot be
// delivered (no such window, a message that may not cross, an unreachable program).
bool PostMessage(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
// Runs the window procedure on the window's thread and waits for its result, at most
// ATimeoutMs (negative: without limit). Nonzero when the message was handled; its result
// then goes to AResult.
LRESULT SendMessageTimeout(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam, UINT AFlags,
                           int ATimeoutMs, LRESULT *AResult);
// SendMessageTimeout without a limit; 0 when it could not be delivered.
LRESULT SendMessage(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);

// Declares a message whose parameters are plain numbers, so it may go to and come from
// other programs. WM_COPYDATA needs no declaration.
void AllowMessageBetweenPrograms(UINT AMsg);
bool IsMessageAllowedBetweenPrograms(UINT AMsg);

// Inside a window procedure: the id of the process that sent the message (taken from the
// connection's credentials, or this process for its own messages); 0 outside one.
qint64 MessageSenderProcessId();

// Why the last failing call of this thread failed.
QString LastIPCError();

namespace vc::ipc {
// The endpoint of a window in the folder (for tests and diagnostics).
QString WindowSocketPath(HWND AWnd);
} // namespace vc::ipc
