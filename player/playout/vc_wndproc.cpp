#include "player/playout/vc_wndproc.h"

#include "core/exception.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "playback/playback.h"
#include "playback/reporting.h"
#include "platform/hotkeys/hotkeys.h"
#include "player/playout/commandhost.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_playedhistory.h"

#include <QObject>

namespace {

// Told once a run: the keys stay unavailable for the whole session.
bool GHotKeysUnavailableTold = false;

QString ExceptionText(const std::exception &e)
{
    if (const auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

TVcWndProc::TVcWndProc(TdmPlayer *AModule) : FModule(AModule), FHandler(std::make_shared<TWndMethod>())
{
    std::weak_ptr<TWndMethod> handler = FHandler;
    FWnd = AllocateLocalHWnd(
        [this, handler](HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
            try {
                const auto h = handler.lock();
                if (h && *h)
                    return (*h)(AWnd, AMsg, AWParam, ALParam);
                return WndProc(AMsg, AWParam, ALParam);
            } catch (const std::exception &e) {
                ReportPlaybackError(QStringLiteral("Message 0x%1: %2").arg(AMsg, 0, 16).arg(ExceptionText(e)));
            }
            return 0;
        },
        QStringLiteral("TVcWndProc"));
}

TVcWndProc::~TVcWndProc()
{
    // The keys go with their connection to the desktop, as a window's keys go with it.
    FGlobalKeys.reset();
    if (FWnd)
        DeallocateHWnd(FWnd);
    FWnd = 0;
}

void TVcWndProc::SetHandler(TWndMethod AHandler)
{
    *FHandler = std::move(AHandler);
}

// ---------------------------------------------------------------- hot keys

void TVcWndProc::RegisterGlobalHotKeys(const TIntegerArr &AHotKeys)
{
    QList<int> list;
    for (int i = 0; i < AHotKeys.Count(); ++i)
        list.append(AHotKeys.Items(i)->Value);
    RegisterGlobalHotKeys(list);
}

void TVcWndProc::RegisterGlobalHotKeys(const QList<int> &AHotKeys)
{
    VC_ASSERT_MAIN_THREAD();
    UnregisterGlobalHotKeys();
    FHotKeys = AHotKeys;
    QList<vc::THotKey> keys;
    for (int i = 0; i < FHotKeys.size(); ++i) {
        const int value = FHotKeys.at(i);
        if (value == 0)
            continue;
        vc::THotKey k;
        k.Id = i;
        k.Key = vc::VirtualKeyToQtKey(value & 0xFF);
        if (value & HotKeyShift)
            k.Modifiers |= Qt::ShiftModifier;
        if (value & HotKeyCtrl)
            k.Modifiers |= Qt::ControlModifier;
        if (value & HotKeyAlt)
            k.Modifiers |= Qt::AltModifier;
        if (k.Key)
            keys.append(k);
    }
    if (keys.isEmpty())
        return;
    if (!FGlobalKeys) {
        FGlobalKeys = std::make_unique<vc::TGlobalHotKeys>();
        const HWND wnd = FWnd;
        QObject::connect(FGlobalKeys.get(), &vc::TGlobalHotKeys::Activated, FGlobalKeys.get(),
                         [wnd](int AId) { SendMessage(wnd, WM_HOTKEY, WPARAM(AId), 0); });
    }
    if (!FGlobalKeys->Available()) {
        if (!GHotKeysUnavailableTold) {
            GHotKeysUnavailableTold = true;
            vc::WriteMainLog(
                QStringLiteral("Global hot keys are not available: %1.").arg(FGlobalKeys->UnavailableReason()),
                vc::rtSystem);
        }
        return;
    }
    FGlobalKeys->SetHotKeys(keys);
}

void TVcWndProc::UnregisterGlobalHotKeys()
{
    if (FGlobalKeys)
        FGlobalKeys->Clear();
}

QList<int> TVcWndProc::ActiveHotKeyIds() const
{
    return FGlobalKeys ? FGlobalKeys->ActiveIds() : QList<int>();
}

// ---------------------------------------------------------------- messages

LRESULT TVcWndProc::WndProc(UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    switch (AMsg) {
    case WM_HOTKEY:
        GlobalHotKeyCallback(int(AWParam));
        return 0;
    case WM_ENCODER_START_NOTICE:
        EncoderStartNotice(int(AWParam), ALParam != 0);
        return 0;
    case WM_REPORT_PLAYBACK: {
        static const int kinds[] = {vc::rtError, vc::rtPlayback, vc::rtSystem, vc::rtNone};
        if (AWParam >= std::size(kinds))
            return 0;
        const QString text = vc::ReportMessageText(ALParam);
        if (vc::IMainLogService *log = vc::MainLogService())
            log->WriteMainLog(text, kinds[AWParam]);
        else
            qWarning("%s", qUtf8Printable(text)); // not back to the report: it would come here
        return 0;
    }
    case WM_SAVE_PLAYED_TRACKS:
        SavePlayedTracks();
        return 0;
    case WM_NEXT_TRACK_AFTER_RELAY:
        if (PlaybackControl)
            PlaybackControl->DoNextTrack(0);
        return 0;
    case WM_MIC_VOICE:
        MicVoice(AWParam == 1);
        return 0;
    case WM_STORE_RESUME_POINT:
        if (FModule)
            FModule->SetPlaylistResumePoint(false);
        return 0;
    case WM_UPDATE_OVERLAY_TABS:
        if (vc::IOverlayService *s = vc::OverlayService())
            s->UpdateOverlayTabs();
        return 0;
    default:
        return DefWindowProc(FWnd, AMsg, AWParam, ALParam);
    }
}

void TVcWndProc::EncoderStartNotice(int AOutput, bool AFailed)
{
    if (AFailed) {
        // The start thread has reported the error already.
        if (vc::ICmdBroadcast *b = vc::CommandBroadcast())
            b->StopBroadcastOutput(AOutput);
        return;
    }
    vc::WriteMainLog(QStringLiteral("Connected to server! (output %1) ").arg(AOutput + 1), vc::rtBroadcast);
    // The new connection gets the current title at once; the title thread asks again
    // until the server takes it (an Ogg mount only once its audio flows), and the timer
    // hands it over once more a little later.
    if (FModule) {
        FModule->tmrEncoderSetTitleTimer();
        FModule->tmrEncoderSetTitle.start();
    }
    const TPlayerIni *pi = PlayerIni();
    if (pi && pi->StartPlaybackOnConnect && vc::PlaybackStartOnConnectArmed() && MainPlayback) {
        const TPlaybackState state = MainPlayback->PlaybackState();
        if (state == TPlaybackState::psPause)
            MainPlayback->Unpause(0);
        else if ((state == TPlaybackState::psNone || state == TPlaybackState::psEnd) && PlaybackControl)
            PlaybackControl->DoStartPlayback(0, 0);
    }
    // Only the first connection after arming may start playback.
    vc::SetPlaybackStartOnConnectArmed(false);
}

void TVcWndProc::MicVoice(bool AVoice)
{
    const IPlayerForm *form = GetPlayerForm();
    if (!form || !form->GetMicButtonState() || !MainPlayback)
        return;
    const TSystemIni *sys = SystemIni();
    if (!sys)
        return;
    TVolumeSlider *slider = MainPlayback->VolSliderMic();
    if (!slider)
        return;
    if (AVoice)
        slider->StartSlider(MainPlayback->StreamMicAtt(), sys->MicMusicVol, sys->MicMusicFadeOut);
    else
        slider->StartSlider(MainPlayback->StreamMicAtt(), 0, sys->MicMusicFade);
}
