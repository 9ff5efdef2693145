#pragma once
// The helper's tag service ("--info <window>"): reads and writes tags and reads audio
// properties with the tag library on behalf of the requesting program, and answers on the
// requester's pipe. Ends when the requester's process ends.
#include "core/suthread.h"
#include "platform/winapi/ipc_window.h"
#include "platform/winapi/process.h"

#include <QObject>
#include <QString>

class TTagLibFrm : public QObject
{
public:
    TTagLibFrm();
    ~TTagLibFrm() override;

    // Starts the service for the requester window given as decimal text. False when there
    // is nothing to serve (no or a bad window number, or its process is gone): the program
    // then ends.
    bool Init(const QString &AMainWnd);

    HWND MainWnd = 0;   // the requester's message window
    HWND WorkerWnd = 0; // our window that receives the requests
    HWND FormWnd = 0;   // our window of class "TTagLibFrm", titled "helper_info_<MainWnd>"

    LRESULT OnPing();
    // One request; the tag library's result, -1 for a malformed write request.
    LRESULT OnCopyData(const COPYDATASTRUCT &AData);

private:
    LRESULT WorkerWndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
    LRESULT FormWndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
};

// Waits for the watched process to end, then ends the helper: in order through the main
// thread, and by force 2 s later if that has not finished.
class TCloseThread : public TSuThread
{
public:
    TCloseThread() : TSuThread(true) {}
    vc::ProcessHandle ParentProcess;

protected:
    void Execute() override;
};

void StartParentWatch(const vc::ProcessHandle &AProcess);

// The requester window given as decimal text, with its process watched from now on (the
// helper ends when it ends); 0 when there is none to serve (no or a bad number, or its
// process is gone).
HWND WatchRequester(const QString &AMainWnd);
