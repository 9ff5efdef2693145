/*
 * Wires one cart panel to the player and turns its callbacks into playback decisions. A start
 * first passes CartPanelPlay, which can refuse it or run a text command instead; the state change
 * that follows adds or removes an overlay entry and slides the main volume to match. Drops from
 * files and from the player's own lists meet in CartPanelDropFiles, and the menu handlers work on
 * the active cell's item. Init has to run before the panel exists, so the methods that can be
 * called earlier test CP. The hot-key functions further down share file-level modifier stamps and
 * a Caps Lock flag among all panels.
 */
#include "player/panels/fr_cartmachine.h"

#include "audio/funcs_bass.h"
#include "core/entrykinds.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "platform/winapi/ipc_window.h"
#include "playback/commands.h"
#include "playback/m3u.h"
#include "playback/reporting.h"
#include "playback/titlemacros.h"
#include "player/panels/fr_playlistedit.h"
#include "player/panels/fr_playlisthandoff.h"
#include "player/panels/frm_editcart.h"
#include "player/panels/frm_prelisten.h"
#include "player/panels/overlay_manager.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_uac.h"
#include "player/scheduler/vc_scheduler.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vc {

std::function<void(TCartItem2 *, TCartMachineFr *)> TCartMachineFr::EditCartDialog;

namespace {

constexpr TColor FrameGapColor = 8026746; // RGB 122,122,122: the gaps between buttons
// The limit is exclusive: a key 699 ms after the tap still counts, one at 700 ms does not.
constexpr int HotKeyWindowMs = 700;
constexpr int VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18;


// Remembers when a modifier was tapped. Set tells "never tapped" from a tap at time 0: with a
// clock that reads 100, an unset stamp holding At = 0 would otherwise look 100 ms old and so
// fresh.
struct TStamp
{
    bool Set = false;
    int64_t At = 0;
    bool Fresh(int64_t ANow) const { return Set && ANow - At < HotKeyWindowMs; }
};
TStamp GCtrlStamp, GAltStamp, GShiftStamp;
bool GCapsHeld = false;
std::function<int64_t()> GHotKeyClock;

// Reads the replaceable clock on each call, so stamps and the checks against them must come from
// the same clock; changing it between the two makes the difference meaningless.
int64_t HotKeyNow() { return GHotKeyClock ? GHotKeyClock() : GetTickCountMS(); }

// Caps Lock's own press and release, seen before any window takes the key.
class TCapsLockWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *AObj, QEvent *AEvent) override
    {
        // Auto-repeat is ignored so that only the real press and the real release move the flag
        // while the key is held down.
        if (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::KeyRelease) {
            auto *k = static_cast<QKeyEvent *>(AEvent);
            if (k->key() == Qt::Key_CapsLock && !k->isAutoRepeat())
                GCapsHeld = AEvent->type() == QEvent::KeyPress;
        } else if (AEvent->type() == QEvent::ApplicationDeactivate) {
            GCapsHeld = false; // a release while another program has the keyboard never comes
        }
        // The event is passed on in every case; the watch only observes, and the window with the
        // focus still receives the key.
        return QObject::eventFilter(AObj, AEvent);
    }
};

} // namespace

// ---- frame ------------------------------------------------------------------------------

TCartMachineFr::TCartMachineFr(const IProgramSettings &ASettings, QWidget *AOwner)
    : QWidget(AOwner), FSettings(ASettings)
{
    setObjectName(QStringLiteral("CartMachineFr"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char *AName, const QString &AText, void (TCartMachineFr::*AFn)()) {
        QAction *a = PopupMenu1->addAction(AText);
        a->setObjectName(QLatin1String(AName));
        connect(a, &QAction::triggered, this, [this, AFn] { (this->*AFn)(); });
        return a;
    };
    Edit1 = item("Edit1", QStringLiteral("Edit..."), &TCartMachineFr::Edit1Click);
    Clear1 = item("Clear1", QStringLiteral("Clear"), &TCartMachineFr::Clear1Click);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
    Loop1 = item("Loop1", QStringLiteral("Loop"), &TCartMachineFr::Loop1Click);
    Loop1->setCheckable(true);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Cuebench1 = item("Cuebench1", QStringLiteral("Cuebench..."), &TCartMachineFr::Cuebench1Click);
    Prelisten1 = item("Prelisten1", QStringLiteral("Prelisten"), &TCartMachineFr::Prelisten1Click);
}

// CP is a child widget, so QWidget's destructor would delete it too, but only after this class's
// own part is gone. The panel's callbacks capture this and read FSettings, which is why it is
// deleted here by hand.
TCartMachineFr::~TCartMachineFr()
{
    // The panel's buttons give their overlay entries back while the frame still exists.
    delete CP;
    CP = nullptr;
}

void TCartMachineFr::Init()
{
    VC_ASSERT_MAIN_THREAD();
    // Each frame asks for the watch; InstallCartKeyWatch sees to it that the application gets just
    // one.
    InstallCartKeyWatch();
    CP = new TCartPanel(this);
    CP->setObjectName(QStringLiteral("CP"));
    CP->OnDragOver = [this](const QMimeData *d) { return CartPanelDragOver(d); };
    CP->OnDragDrop = [this](const QMimeData *d, int c) { CartPanelDragDrop(d, c); };
    CP->SetOnDropFiles([this](TCartPanel *p, int i, const QStringList &f) { CartPanelDropFiles(p, i, f); });
    CP->OnButtonDragDrop = [this](bool &a) { CartPanelButtonDrop(a); };
    CP->OnGetColors = [this](TColor &c) { CartPanelGetColors(c); };
    QPalette pal = CP->palette();
    pal.setColor(QPalette::Window, TColorToQColor(FrameGapColor));
    CP->setPalette(pal);
    CP->SetSize(5, 5);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(CP);
    // The menu is opened from the cell click below and not from Qt's context menu event, so
    // PopupMenu1Popup can check the permission and set the Loop mark before anything is shown.
    CP->setContextMenuPolicy(Qt::NoContextMenu);
    CP->OnCellClick = [this](TCartPanel *, int, Qt::MouseButton b) {
        if (b == Qt::RightButton && PopupMenu1Popup())
            PopupMenu1->popup(QCursor::pos());
    };
    CP->show();
    // These three are set after SetSize(5, 5), so building the first grid cannot reach
    // OnLayoutChanged or the overlay code. Moving them up could report a layout change that the
    // user never made.
    CP->OnCellStateChange = [this](TCartPanel *p, int i, TCartButtonState s) { CartPanelCellStateChange(p, i, s); };
    CP->OnPlay = [this](TCartButton *b, QString &fn, bool &skip) { CartPanelPlay(b, fn, skip); };
    CP->OnCartPanelChange = [this](TCartPanel *p) { CartPanelChange(p); };
    TranslateForm(this, QStringLiteral("CartMachine"), false);
}

// Can be called before Init: the frame then keeps the font alone, and no panel is told of it.
void TCartMachineFr::SetFont(const QFont &AFont)
{
    QWidget::setFont(AFont);
    if (CP)
        CP->ChangeFont(AFont);
}

void TCartMachineFr::UpdateLayout()
{
    if (CP)
        CP->UpdateLayout();
}

// A tab with NoUAC set skips the permission test altogether; otherwise the user needs the cart
// wall right. Drops, button moves and the menu all ask here.
bool TCartMachineFr::CartWallAllowed() const
{
    return (FT && FT->NoUAC) || UAC::HasPerm(ucCartWall, true);
}

// Gives null before Init, with no active cell, and when the index lies outside the item list, so
// every menu handler has to test the result.
TCartItem2 *TCartMachineFr::ActiveCartItem() const
{
    if (!CP)
        return nullptr;
    const int i = CP->ActiveCellIdx();
    return i >= 0 && i < CP->Items()->Count() ? CP->Items()->GetItem(i) : nullptr;
}

// Runs before a button starts. AFN goes in and out: the expanded name is what the caller gets
// back. ASkip = true keeps the panel from playing, either because the playback right is missing or
// because the text was a command.
void TCartMachineFr::CartPanelPlay(TCartButton *, QString &AFN, bool &ASkip)
{
    if (!UAC::HasPerm(ucPlayback, true)) {
        ASkip = true;
        return;
    }
    // Macros are expanded before the command test, so a command may contain date macros as well.
    // URLs are left exactly as they were entered.
    if (!IsURL(AFN))
        AFN = ExpandDateMacros(AFN, false, false, 0);
    if (GetCommandKind(AFN) != ckNone) {
        // A command that failed says why in the event log, as a scheduled one does.
        if (SchedulerHost().ExecCmd) {
            const TScheduleCmdRes res = SchedulerHost().ExecCmd(AFN, -1);
            if (!res.ErrMsg.isEmpty())
                ReportPlaybackError(res.ErrMsg);
        } else {
            ReportPlaybackError(QStringLiteral("%1: not available").arg(AFN));
        }
        // A command is skipped as audio even when it failed or no executor is set; its text must
        // never be tried as a file name.
        ASkip = true;
    }
}

void TCartMachineFr::CartPanelGetColors(TColor &ADisabledColor)
{
    const TProfileStd *p = FSettings.LoadedProfile();
    // Chooses by the brightness of the window colour: luminance 99 takes the first value, 100 the
    // second. Without a loaded profile the second is used.
    ADisabledColor = p && ColorLuminance(p->WindowColor) < 100 ? TColor(6445643) : TColor(14155007);
}

// Keeps the button's overlay entry in step with its state. The state is read from the button and
// not from the unnamed parameter. Leaving the active state gives the entry back; entering it adds
// one if the button really plays, and writes the log line.
void TCartMachineFr::CartPanelCellStateChange(TCartPanel *ACP, int AIdx, TCartButtonState)
{
    TCartButton *b = ACP ? ACP->Button(AIdx) : nullptr;
    if (!b)
        return;
    TOverlayManager *m = OverlayManager();
    const TProfileStd *p = FSettings.LoadedProfile();
    const TCartButtonState s = b->GetState();
    // Also a button emptied while it played gives its entry back: the playlist never stays
    // lowered for a cart that no longer sounds.
    if (s != TCartButtonState::cbsActive && b->RefOverlay) {
        if (m) {
            // The entry must leave the list before GetPlaylistVolume is asked, or the volume slid
            // to would still include this cart.
            m->DelFromList(b->RefOverlay, true);
            SlideMainVolume(m->GetPlaylistVolume(nullptr), p ? p->CPPlaylistFadeIn : 1000);
        }
        // Cleared even without an overlay manager, so the button never keeps a pointer to an entry
        // that it has given up.
        b->RefOverlay = nullptr;
    }
    if (s != TCartButtonState::cbsActive)
        return;
    TCartItem2 *it = b->GetCartItem();
    if (b->GetPlaying() && m && it) {
        // A cart that becomes active again while it still holds an entry drops the old one first;
        // each button has at most one entry, and none is left behind without an owner.
        if (b->RefOverlay)
            m->DelFromList(b->RefOverlay, true);
        // The item's own level wins, then the profile's, then 25. With the override on and
        // PlaylistVol 40 the entry gets 40; with it off and a profile level of 30 it gets 30.
        const int vol = it->OverridePlaylistVol ? it->PlaylistVol : (p ? p->CPPlaylistVol : 25);
        TOverlayItem *e = m->AddToList(vol, false, nullptr);
        e->IsCustomItem = true;
        b->RefOverlay = e;
        // The target comes from the manager and not from vol, because other playing buttons can
        // have entries in the same list.
        SlideMainVolume(m->GetPlaylistVolume(nullptr), p ? p->CPPlaylistFadeOut : 100);
    }
    if (it)
        WriteReport(QStringLiteral("[Cart] %1 (%2)").arg(it->GetTitle(), it->GetFN()), TReportType::rtNone,
                    it->GetFN(), &b->PlayingT, -1);
}

void TCartMachineFr::CartPanelChange(TCartPanel *)
{
    if (OnLayoutChanged)
        OnLayoutChanged();
}

void TCartMachineFr::CartPanelDropFiles(TCartPanel *ACP, int AIdx, const QStringList &AFN)
{
    if (!ACP || AFN.isEmpty() || !CartWallAllowed())
        return;
    // One plain file is taken without a question. Several names, or a single folder, need a Yes,
    // since they can overwrite a run of buttons.
    if ((AFN.size() > 1 || QFileInfo(AFN.first()).isDir()) &&
        MyMessageBox(QStringLiteral("Add multiple files?"), QStringLiteral("Cart wall"), MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
        return;
    int n = 0;
    auto fill = [&](const QString &AFile) {
        // The counter moves on for each accepted file, so files fill neighbouring cells from the
        // drop position. On a 5 by 5 wall, four files dropped on cell 23 fill cells 23 and 24, and
        // the last two are dropped.
        const int cell = AIdx + n++;
        if (cell < 0 || cell >= ACP->Items()->Count())
            return; // beyond the last cell: dropped
        TCartItem2 *it = ACP->Items()->GetItem(cell);
        it->SetFN(AFile);
        // Only the last suffix is cut: "song.live.mp3" gets the title "song.live".
        it->SetTitle(QFileInfo(AFile).completeBaseName());
        it->SetLen(int(GetMediaDuration(AFile, -1)));
    };
    for (const QString &f : AFN) {
        const QFileInfo fi(f);
        if (fi.isFile()) {
            fill(f);
        } else if (fi.isDir()) {
            // Reads the folder's own files only, not its subfolders, sorted by name without regard
            // to case, so the button order is predictable. The extension test applies to these
            // entries; a file that was dropped by itself is taken as it is.
            const QFileInfoList files = QDir(f).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
            for (const QFileInfo &e : files)
                if (IsSupportedExtension(QLatin1Char('.') + e.suffix()))
                    fill(e.absoluteFilePath());
        }
    }
}

bool TCartMachineFr::CartPanelDragOver(const QMimeData *AData) const
{
    // Accepts just the two formats of the player's own lists; files from outside arrive through
    // the SetOnDropFiles callback.
    return AData->hasFormat(QLatin1String(MimePlaylistRows)) || AData->hasFormat(QLatin1String(MimeSearchResults));
}

void TCartMachineFr::CartPanelDragDrop(const QMimeData *AData, int ACell)
{
    if (!CartWallAllowed())
        return;
    QStringList names;
    // The first format present wins, so data that carries both is read as playlist rows.
    for (const char *t : {MimePlaylistRows, MimeSearchResults})
        if (AData->hasFormat(QLatin1String(t))) {
            names = DecodeDropNames(AData->data(QLatin1String(t)));
            break;
        }
    // Empty names go first, because the drop handler looks at the number of names to decide
    // whether to ask about multiple files.
    names.removeAll(QString());
    if (!names.isEmpty() && ACell >= 0)
        CartPanelDropFiles(CP, ACell, names);
}

void TCartMachineFr::CartPanelButtonDrop(bool &AAllow) { AAllow = CartWallAllowed(); }

bool TCartMachineFr::PopupMenu1Popup()
{
    if (!CartWallAllowed())
        return false;
    const TCartItem2 *it = ActiveCartItem();
    // The mark is set afresh at each opening, as the same action serves every button.
    Loop1->setChecked(it && it->GetLoop());
    return true;
}

void TCartMachineFr::Edit1Click()
{
    TCartItem2 *it = ActiveCartItem();
    if (!it)
        return;
    if (EditCartDialog)
        EditCartDialog(it, this);
    else
        ShowEditCartDialog(*it, this);
    if (CP)
        CP->UpdateLayout();
}

void TCartMachineFr::Clear1Click()
{
    TCartItem2 *it = ActiveCartItem();
    if (!it || !it->FBtn)
        return;
    // Returns the button to the normal state while its item still has the old file and title; the
    // item is emptied after that.
    it->FBtn->SetState(TCartButtonState::cbsNormal);
    const TProfileStd *p = FSettings.LoadedProfile();
    it->SetFontColor(p ? p->CartWallFont->Color : clBlack);
    it->SetFN(QString());
    it->SetTitle(QString());
    it->SetLen(0);
    it->SetLoop(false);
    it->SetVolume(100);
    it->OverridePlaylistVol = false;
    // This level has no effect until the override is switched on, as CartPanelCellStateChange
    // reads it only then.
    it->PlaylistVol = 100;
}

void TCartMachineFr::Loop1Click()
{
    // Flips the item's own value and not the action's check mark; PopupMenu1Popup copies the
    // item's value to the mark the next time.
    if (TCartItem2 *it = ActiveCartItem())
        it->SetLoop(!it->GetLoop());
}

void TCartMachineFr::Cuebench1Click()
{
    const TCartItem2 *it = ActiveCartItem();
    // Opening the track editor needs the playlist editing right in addition to the cart wall right
    // that the menu asked for.
    if (!UAC::HasPerm(ucEditPlaylist, true) || !it || it->GetFN().isEmpty())
        return;
    LaunchCuebench(it->GetFN(), FindOwnWindow(QStringLiteral("TForm1")));
}

void TCartMachineFr::Prelisten1Click()
{
    const TCartItem2 *it = ActiveCartItem();
    if (it && !it->GetFN().isEmpty())
        ShowPrelisten(it->GetFN(), nullptr);
}

// ---- hot keys ---------------------------------------------------------------------------

TCartPanel *FindCartPanelByHotKeyBase(int ABase)
{
    for (TCartPanel *p : CartPanels())
        if (p->HotKeyBase() == ABase)
            return p;
    return nullptr;
}

// Called for key presses, in two roles: it first tries to route the key with the stamps left by
// earlier calls, and then records the key itself if it is a modifier tapped alone.
void ProcessCartHotKeys(int &AKey, Qt::KeyboardModifiers AShift)
{
    VC_ASSERT_MAIN_THREAD();
    const Qt::KeyboardModifiers shift = AShift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // 0x30 is the virtual-key code of the digit 0. The modifier codes 16 to 18 lie below it, so a
    // modifier is never routed as a cart key.
    if (shift == Qt::NoModifier && AKey >= 0x30) {
        TCartPanel *found = nullptr;
        const std::pair<const TStamp *, int> routes[] = {{&GCtrlStamp, 1}, {&GAltStamp, 2}, {&GShiftStamp, 3}};
        // There is no break: a later route replaces an earlier one, which gives the priority. With
        // Ctrl tapped 600 ms ago and Alt 200 ms ago, panel 2 gets the key, or panel 1 if no panel
        // has base 2.
        for (const auto &[stamp, base] : routes)
            if (stamp->Fresh(HotKeyNow()))
                if (TCartPanel *p = FindCartPanelByHotKeyBase(base))
                    found = p;
        if (found) {
            found->ProcessHotKey(AKey);
            AKey = 0;
        }
    }
    if (GCapsHeld)
        if (TCartPanel *p = FindCartPanelByHotKeyBase(4)) {
            p->ProcessHotKey(AKey);
            AKey = 0;
        }
    // The exact comparison means a tap alone: Ctrl pressed while Shift is down gives another
    // modifier set and leaves no stamp.
    if (shift == Qt::ControlModifier && AKey == VK_CONTROL)
        GCtrlStamp = {true, HotKeyNow()};
    if (shift == Qt::AltModifier && AKey == VK_MENU)
        GAltStamp = {true, HotKeyNow()};
    if (shift == Qt::ShiftModifier && AKey == VK_SHIFT)
        GShiftStamp = {true, HotKeyNow()};
    else
        GShiftStamp = {};
}

void SetCartHotKeyClock(std::function<int64_t()> AClock) { GHotKeyClock = std::move(AClock); }
bool CartCapsLockHeld() { return GCapsHeld; }
void SetCartCapsLockHeld(bool AValue) { GCapsHeld = AValue; }
void ResetCartHotKeys() { GCtrlStamp = GAltStamp = GShiftStamp = {}; }

void InstallCartKeyWatch()
{
    // QPointer becomes null when the application deletes the watch, so a later application object
    // gets a new one instead of a stale pointer blocking it.
    static QPointer<TCapsLockWatch> watch;
    if (watch || !qApp)
        return;
    watch = new TCapsLockWatch(qApp);
    qApp->installEventFilter(watch);
}

// ---- Resize Cart Wall ---------------------------------------------------------------------

bool ShowResizeCartDialog(int &ACols, int &ARows)
{
    QDialog d;
    d.setObjectName(QStringLiteral("ResizeCartFrm"));
    d.setWindowTitle(QStringLiteral("Resize Cart Wall"));
    auto *f = new QFormLayout(&d);
    auto *cols = new QSpinBox(&d);
    cols->setObjectName(QStringLiteral("UpDown1"));
    auto *rows = new QSpinBox(&d);
    rows->setObjectName(QStringLiteral("UpDown2"));
    // The range also limits the preset values: a wall with 25 columns would show 20 here.
    for (QSpinBox *s : {cols, rows})
        s->setRange(1, 20);
    cols->setValue(ACols);
    rows->setValue(ARows);
    f->addRow(QStringLiteral("Columns:"), cols);
    f->addRow(QStringLiteral("Rows"), rows);
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(bb, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(bb, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    f->addRow(bb);
    TranslateForm(&d, QStringLiteral("CartResize.Captions"), false);
    // The arguments are written only after OK, so Cancel leaves the caller's values as they were.
    if (d.exec() != QDialog::Accepted)
        return false;
    ACols = cols->value();
    ARows = rows->value();
    return true;
}

// Returns a reference to the stored function, so callers can both assign a replacement and test
// whether one is set.
std::function<bool(int &, int &)> &ResizeCartDialogHook()
{
    static std::function<bool(int &, int &)> h;
    return h;
}

void ResizeCartPanel(TCartPanel &APanel)
{
    int c = APanel.ColCount(), r = APanel.RowCount();
    const bool ok = ResizeCartDialogHook() ? ResizeCartDialogHook()(c, r) : ShowResizeCartDialog(c, r);
    // The hook may return any numbers, so the limits are applied again here: 0 becomes 1 and 30
    // becomes 20.
    if (ok)
        APanel.ResizeGrid(std::clamp(c, 1, 20), std::clamp(r, 1, 20));
}

} // namespace vc
