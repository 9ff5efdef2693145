// The main window's keyboard: keys previewed before the focused control (the window's own
// and the Additional Zone window's), the fixed keys, the profile's hot-key slots, push-to-talk
// and the quick-jingle digits. Members of TForm1; main thread only.
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_overlays.h"
#include "controls/supagecontrol.h"
#include "controls/sutrack.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "playback/playback.h"
#include "player/mainwindow/frm_debug.h"
#include "player/mainwindow/frm_notes.h"
#include "player/mainwindow/vc_additionalzone.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/onair/vc_onairwidgets.h"
#include "player/panels/fr_cartmachine.h"
#include "player/panels/fr_fileexplorer.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <cstdlib>

namespace {

// Windows virtual-key codes the handlers name.
constexpr int VK_TAB = 9, VK_SPACE = 32, VK_HOME = 36, VK_LEFT = 37, VK_RIGHT = 39, VK_E = 69, VK_M = 77,
              VK_F1 = 112, VK_F4 = 115, VK_F5 = 116, VK_F7 = 118, VK_F12 = 123, VK_COMMA = 188, VK_PERIOD = 190;

constexpr Qt::KeyboardModifiers ShiftMask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The window previews the keys of its own window and the Additional Zone window: the filter
// sits on the application and takes only the events sent to those two windows (once per
// key, before the focused control and after the menu shortcuts).
class TKeyPreview : public QObject
{
public:
    explicit TKeyPreview(TForm1 &AForm) : QObject(&AForm), FForm(AForm) {}

protected:
    bool eventFilter(QObject *AObj, QEvent *AEvent) override
    {
        if (FForwarding || (AEvent->type() != QEvent::KeyPress && AEvent->type() != QEvent::KeyRelease))
            return false;
        auto *w = qobject_cast<QWindow *>(AObj);
        if (!w || (w != FForm.windowHandle() && !(FForm.ZoneWindow() && w == FForm.ZoneWindow()->windowHandle())))
            return false;
        auto *k = static_cast<QKeyEvent *>(AEvent);
        const int vk = vc::QtKeyToVirtualKey(k->key() | int(k->modifiers() & Qt::KeypadModifier));
        const Qt::KeyboardModifiers shift = k->modifiers() & ShiftMask;
        if (AEvent->type() == QEvent::KeyRelease) {
            // Auto-repeat comes as release and press pairs: only the real release counts.
            if (!k->isAutoRepeat())
                FForm.FormKeyUp(vk, shift);
            return false;
        }
        int key = vk;
        FForm.FormKeyDown(key, shift);
        if (vk != 0 && key == 0)
            return true; // consumed
        bool discard = false;
        if (!k->text().isEmpty()) {
            QChar c = k->text().at(0);
            FForm.FormKeyPress(c);
            discard = c.isNull();
        }
        if (!discard)
            return false;
        // The focused control still sees the key, without its character.
        QKeyEvent bare(k->type(), k->key(), k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(),
                       k->nativeModifiers(), QString(), k->isAutoRepeat(), k->count());
        FForwarding = true;
        QCoreApplication::sendEvent(w, &bare);
        FForwarding = false;
        return true;
    }

private:
    TForm1 &FForm;
    bool FForwarding = false;
};

bool IsWithin(const QWidget *AWidget, const char *AClass)
{
    for (const QWidget *w = AWidget; w; w = w->parentWidget())
        if (w->inherits(AClass))
            return true;
    return false;
}

// The focused control is a list of the file explorer (a shell file list).
bool IsShellFileList(const QWidget *AWidget)
{
    return qobject_cast<const QAbstractItemView *>(AWidget) &&
           (IsWithin(AWidget, "TFileExplorerFr") || IsWithin(AWidget, "TFileExplorerTreeFr"));
}

// A list view whose rows carry check boxes.
bool ShowsCheckBoxes(const QAbstractItemView *AView)
{
    const QAbstractItemModel *m = AView->model();
    if (!m || m->rowCount() == 0)
        return false;
    return (m->flags(m->index(0, 0)) & Qt::ItemIsUserCheckable) != 0;
}

// The slot's value with slot 9 taking slot 1's sign (off together); 0 beyond the table.
int SlotKey(const TProfileStd &AProfile, int ASlot)
{
    const TIntegerArr &hk = *AProfile.HotKeys;
    if (ASlot <= 0 || ASlot >= hk.Count())
        return 0;
    const int v = hk.GetItem(ASlot)->Value;
    if (ASlot == 9)
        return hk.GetItem(1)->Value < 0 ? -std::abs(v) : std::abs(v);
    return v;
}

void ClickChild(QWidget *AOwner, const char *AName)
{
    if (auto *b = AOwner->findChild<QAbstractButton *>(QLatin1String(AName)))
        b->click();
}

} // namespace

void TForm1::InstallKeyPreview()
{
    qApp->installEventFilter(new TKeyPreview(*this));
    // A key held while the program loses the keyboard never comes back released here.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState AState) {
        if (AState != Qt::ApplicationActive)
            EndPushToTalk();
    });
}

void TForm1::EndPushToTalk()
{
    FPttKeyHeld = false;
    if (MicBtn && MicBtn->isChecked()) {
        SetMicDown(true);
        MicBtnClick();
    }
}

bool TForm1::HotKeyIsBlocked(int AKey) const
{
    if (AKey >= VK_F1 && AKey <= VK_F12)
        return false;
    const QWidget *w = QApplication::focusWidget();
    if (!w)
        return false;
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QAbstractSpinBox *>(w))
        return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QTextEdit *>(w))
        return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return !e->isReadOnly();
    if (qobject_cast<const QComboBox *>(w) || IsWithin(w, "QWebEngineView") || IsShellFileList(w))
        return true;
    if (AKey == VK_SPACE) {
        if (qobject_cast<const QAbstractButton *>(w) && !qobject_cast<const QCheckBox *>(w) &&
            !qobject_cast<const QRadioButton *>(w))
            return true;
        if (qobject_cast<const QListView *>(w))
            return true;
        if (const auto *v = qobject_cast<const QTreeView *>(w); v && ShowsCheckBoxes(v))
            return true;
    }
    return false;
}

void TForm1::FormKeyDown(int &AKey, Qt::KeyboardModifiers AShift)
{
    VC_ASSERT_MAIN_THREAD();
    SkipNextKeyPress = false;
    const Qt::KeyboardModifiers shift = AShift & ShiftMask;
    const bool alt = shift == Qt::AltModifier, ctrl = shift == Qt::ControlModifier,
               ctrlShift = shift == (Qt::ControlModifier | Qt::ShiftModifier);
    if (alt && AKey == VK_HOME) {
        NPBarClick();
    } else if (alt && (AKey == VK_LEFT || AKey == VK_RIGHT)) {
        if (AKey == VK_LEFT)
            lbLastPlayedClick();
        else
            lNextTrackClick();
        AKey = 0;
    }
    if (ctrlShift && AKey == VK_M && Sidechaincompressor1) {
        Sidechaincompressor1->trigger();
        AKey = 0;
    }
    if ((ctrl || ctrlShift) && AKey == VK_TAB && pcPlaylist && pcPlaylist->PageCount() > 0) {
        const int n = pcPlaylist->PageCount(), i = pcPlaylist->ActivePageIndex();
        pcPlaylist->SetActivePageIndex(ctrl ? (i + 1) % n : (i + n - 1) % n);
    }
    if (ctrl && AKey == VK_F4) {
        ToggleDebugWindow(MainPlayback, this);
        activateWindow();
        raise();
        AKey = 0;
    }
    // The cart wall's panels take their keys before the profile's hot keys.
    vc::ProcessCartHotKeys(AKey, shift);
    if (AKey == 0) {
        SkipNextKeyPress = true;
        return;
    }
    if (ctrl && AKey == VK_E) {
        tbBroadcastOn->click();
        return;
    }
    if (ctrl && (AKey == VK_COMMA || AKey == VK_PERIOD)) {
        if (!UAC::HasPerm(ucPlayback, true))
            return;
        if (MainPlayback) {
            TPlaybackEngine *s = MainPlayback->MainStream();
            const int32_t pos = s ? s->GetPlaybackPos() : 0;
            // Never before the start of the track.
            MainPlayback->SetPlaybackPos(AKey == VK_COMMA ? std::max(0, pos - 10000) : pos + 10000);
        }
        AKey = 0;
        return;
    }
    // A menu item keeps its shortcut.
    if (const int qt = vc::VirtualKeyToQtKey(AKey); qt != 0) {
        const QKeySequence pressed(QKeyCombination(shift, Qt::Key(qt & ~Qt::KeypadModifier)));
        for (const QAction *top : menuBar()->actions())
            if (const QMenu *m = top->menu())
                for (const QAction *a : m->actions())
                    if (a->shortcuts().contains(pressed))
                        return;
    }
    if (HotKeyIsBlocked(AKey))
        return;
    TProfileStd *p = Profile();
    if (!p)
        return;
    p->CompleteHotKeys();
    QWidget *focus = QApplication::focusWidget();
    if (AKey == VK_F5 && focus && IsWithin(focus, "TFileExplorerTreeFr")) {
        for (QWidget *w = focus; w; w = w->parentWidget())
            if (auto *tree = qobject_cast<TFileExplorerTreeFr *>(w)) {
                tree->Refresh();
                break;
            }
    }
    if (AKey == VK_F7 && SystemIni() && SystemIni()->ScreenReaderMode && Layout()) {
        QWidget *t3 = Layout()->rkSmartTabs3, *t4 = Layout()->rkSmartTabs4;
        QWidget *to = t3 && t3->hasFocus() ? t4 : t3;
        if (to)
            to->setFocus();
    }
    if (shift != Qt::NoModifier || AKey == 0)
        return;
    const auto is = [&](int ASlot) { return SlotKey(*p, ASlot) == AKey; };

    // Transport: the AUX player of the active page, else the main window's buttons.
    QWidget *aux = GetActiveAuxPlayer();
    const auto step = [&](int ADelta) {
        TSuTrack *vol = aux ? aux->findChild<TSuTrack *>(QStringLiteral("tbVol")) : tbVol;
        if (vol)
            vol->SetPosition(vol->Position() + ADelta);
    };
    const auto toggleOption = [this](QToolButton *AButton) {
        AButton->setChecked(!AButton->isChecked());
        btRepeatClick(AButton);
        btBreakMouseUp(AButton, Qt::LeftButton);
    };
    if (is(10)) {
        step(-10);
    } else if (is(11)) {
        step(10);
    } else if (is(1) || is(9)) {
        aux ? ClickChild(aux, "btPlay") : SpeedButton2Click();
    } else if (is(2)) {
        aux ? ClickChild(aux, "btStop") : SpeedButton4Click();
    } else if (is(3)) {
        aux ? ClickChild(aux, "btNext") : SpeedButton8Click();
    } else if (is(5)) {
        if (aux) {
            if (auto *b = aux->findChild<QAbstractButton *>(QStringLiteral("btRepeat")); b && p->btnRepeat)
                b->setChecked(!b->isChecked());
        } else if (p->btnRepeat && UAC::HasPerm(ucPlayback, false)) {
            toggleOption(btRepeat);
        }
    } else if (is(8)) {
        aux ? ClickChild(aux, "btPause") : SpeedButton3Click();
    }

    // The common chain, the same with and without an AUX player.
    if (is(4)) {
        if (p->btnBreak && UAC::HasPerm(ucPlayback, false))
            toggleOption(btBreak);
    } else if (is(7)) {
        TNotesFrm *notes = NotesWindow();
        notes->setVisible(notes->isHidden());
    } else if (is(6)) {
        btMute->setChecked(!btMute->isChecked());
        btMuteClick();
    } else if (is(14)) {
        if (!p->MicPushToTalk) {
            MicBtnClick();
        } else if (!MicBtn->isChecked()) {
            // Held keys repeat their presses: only the first one switches.
            SetMicDown(false);
            MicBtnClick();
            FPttKeyHeld = MicBtn->isChecked();
        }
    } else if (is(15)) {
        if (PlaybackControl) {
            PlaybackControl->SetPlaylistIdx(PlaybackControl->GetCurPlaylistIdx());
            if (auto *fr = dynamic_cast<QWidget *>(PlaybackControl->PlaylistFr()))
                fr->setFocus();
        }
    } else if (is(16) || is(17)) {
        if (PlaybackControl && PlaybackControl->GetPlaylistIdx() != -1)
            if (auto *fr = dynamic_cast<QObject *>(PlaybackControl->PlaylistFr()))
                if (auto *a = fr->findChild<QAction *>(is(16) ? QStringLiteral("InsertStop1")
                                                              : QStringLiteral("Moveunderplayingtrack1")))
                    a->trigger();
    }
    for (int slot = 1; slot < TProfile::HotKeyCount; ++slot)
        if (is(slot))
            SkipNextKeyPress = true;
}

void TForm1::FormKeyUp(int AKey, Qt::KeyboardModifiers AShift)
{
    TProfileStd *p = Profile();
    if (!p || AKey == 0)
        return;
    p->CompleteHotKeys();
    const int mic = SlotKey(*p, 14);
    if (mic <= 0 || mic != AKey || !p->MicPushToTalk)
        return;
    // A push the key started ends at its release wherever the release lands (an AUX page,
    // the Additional Zone window, a modifier pressed meanwhile).
    const bool held = FPttKeyHeld;
    FPttKeyHeld = false;
    if (!held && (GetActiveAuxPlayer() || HotKeyIsBlocked(AKey) || (AShift & ShiftMask) != Qt::NoModifier))
        return;
    if (MicBtn->isChecked()) {
        SetMicDown(true);
        MicBtnClick();
    }
}

void TForm1::FormKeyPress(QChar &AKey)
{
    if (SkipNextKeyPress) {
        SkipNextKeyPress = false;
        AKey = QChar();
        return;
    }
    // Code 96: neither Space nor a function key, so only the focused control's kind counts.
    if (HotKeyIsBlocked(96))
        return;
    if (AKey >= u'0' && AKey <= u'9') {
        PlayQuickJingle(AKey == u'0' ? 9 : AKey.unicode() - u'1');
        AKey = QChar();
    } else if (AKey == u'-') {
        vc::StopQuickJingleOverlays();
    }
}
