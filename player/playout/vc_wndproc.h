#pragma once
// The player's hidden message window: worker threads and timers post it work for the main
// thread, the report routine sends it every report line, and the global hot keys arrive
// here. It is a window of this process only: no other program can find or message it.
//
//   VcWndProc->GlobalHotKeyCallback.connect([](int AId) { ... });   // the main window
//   VcWndProc->RegisterGlobalHotKeys(Profile().HotKeysGlobal);      // at start-up, again after the dialog
//   PostMessage(TdmPlayer::VcWndHandle(), WM_ENCODER_START_NOTICE, 2, 0);   // output 3 connected
//
// Main thread only (messages from other threads arrive queued).
#include "core/signal.h"
#include "platform/winapi/ipc_window.h"

#include <QList>
#include <memory>

class TdmPlayer;
class TIntegerArr;

namespace vc {
class TGlobalHotKeys;
}

constexpr UINT WM_HOTKEY = 0x0312;                    // wParam: the hot key's index in the list
constexpr UINT WM_ENCODER_START_NOTICE = WM_APP + 0x83; // wParam: output from 0; lParam 0 connected, 1 failed
constexpr UINT WM_SAVE_PLAYED_TRACKS = WM_APP + 0xCE;
constexpr UINT WM_NEXT_TRACK_AFTER_RELAY = WM_APP + 0xD5;
constexpr UINT WM_MIC_VOICE = WM_APP + 0xD7;          // wParam 1 voice, 0 silence
constexpr UINT WM_STORE_RESUME_POINT = WM_APP + 0xE1;
constexpr UINT WM_UPDATE_OVERLAY_TABS = WM_APP + 0x161;

// Stored hot-key codes: the virtual-key code in the low byte plus these; 0 is no key.
constexpr int HotKeyShift = 0x2000;
constexpr int HotKeyCtrl = 0x4000;
constexpr int HotKeyAlt = 0x8000;

class TVcWndProc
{
public:
    // AModule: the data module whose timer and resume point the messages reach (none in
    // tests of the window alone: those steps are then left out).
    explicit TVcWndProc(TdmPlayer *AModule = nullptr);
    ~TVcWndProc();
    TVcWndProc(const TVcWndProc &) = delete;
    TVcWndProc &operator=(const TVcWndProc &) = delete;

    // 0 once the window is freed.
    HWND Wnd() const { return FWnd; }
    HWND Handle() const { return FWnd; }

    // Replaces every key registered before by the list; an entry's index is its id. A key
    // that cannot be had (another program holds it) simply does not work.
    void RegisterGlobalHotKeys(const QList<int> &AHotKeys);
    void RegisterGlobalHotKeys(const TIntegerArr &AHotKeys);
    void UnregisterGlobalHotKeys();
    // The list last registered, zero entries included.
    const QList<int> &HotKeys() const { return FHotKeys; }
    // The ids whose keys are held now.
    QList<int> ActiveHotKeyIds() const;

    // A global hot key was pressed: its index in the registered list.
    vc::SignalOf<void(int AHotKeyId)> GlobalHotKeyCallback;

    // Takes the place of the message table (diagnostics and tests); an empty one restores it.
    void SetHandler(TWndMethod AHandler);

    // The message table; every other message gets the default answer.
    LRESULT WndProc(UINT AMsg, WPARAM AWParam, LPARAM ALParam);

private:
    void EncoderStartNotice(int AOutput, bool AFailed);
    void MicVoice(bool AVoice);

    TdmPlayer *FModule;
    HWND FWnd = 0;
    QList<int> FHotKeys;
    std::unique_ptr<vc::TGlobalHotKeys> FGlobalKeys;
    std::shared_ptr<TWndMethod> FHandler;
};
