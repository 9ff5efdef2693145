/*
 * Runs the cart wall, a grid of buttons that each play a file of their own beside the main
 * playback. A panel builds buttons and items in pairs: the setters of an item pass changes on to
 * its button, and the button looks its item up by index when it plays. A click or hot key goes
 * through MouseUp to SetState, which starts or stops the engine, and a timer then follows the
 * engine and resets the button at the end. The engines also stand in one global list for the
 * common gain. A wall is saved and loaded as a profile that holds a single panel set.
 */
#include "player/panels/sucartpanel.h"

#include "audio/engine_base.h"
#include "audio/engine_levels.h"
#include "core/audioexception.h"
#include "core/formatting.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "playback/playback.h"
#include "playback/playback_detail.h"
#include "playback/streammanager.h"
#include "player/panels/fr_playlistedit.h"
#include "player/panels/overlay_manager.h"
#include "player/playout/dm_player.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vc {

namespace {

constexpr uint32_t FailedMixer = 0xFFFFFFFFu;
constexpr TColor DefaultDisabledColor = 14155007; // RGB 255,252,215
constexpr TColor ProgressBackground = 6579455;    // RGB 255,100,100
constexpr int CartSlot = 4;                       // the "Cart" output slot
// The button a cart drag of this program carries (drags never leave the main thread).
TCartButton *GDragButton = nullptr;

TProfileStd *Prof() { return Profile(); }
// Reads one number of the profile, or ADefault while there is no profile.
int ProfInt(int TProfile::*AField, int ADefault)
{
    const TProfileStd *p = Prof();
    return p ? p->*AField : ADefault;
}

QColor Qc(TColor AColor) { return TColorToQColor(AColor); }

} // namespace

TCartServices &CartServices()
{
    static TCartServices s;
    return s;
}

// A function set in the services goes before the overlay's own choice. The result may be null, and
// callers check for it.
TPlayback *CartMainPlayback()
{
    if (CartServices().MainPlayback)
        return CartServices().MainPlayback();
    return OverlayMainPlayback();
}

std::vector<TCartPanel *> &CartPanels()
{
    static std::vector<TCartPanel *> l;
    return l;
}

// Does not own the engines; the buttons do. ReleasePlayer takes an engine out before freeing it,
// since SetCartPlayersGain would otherwise follow a dead pointer.
std::vector<TPlaybackEngine *> &CartPlayers()
{
    static std::vector<TPlaybackEngine *> l;
    return l;
}

void SetCartPlayersGain(double AGain)
{
    VC_ASSERT_MAIN_THREAD();
    for (TPlaybackEngine *e : CartPlayers())
        if (e->Preamp())
            e->Preamp()->SetByIndex(TPreampValues::piGain, AGain);
}

// Keys in keyboard order: index 0 to 8 gives 1 to 9, index 9 gives 0, and 10 to 35 give A to Z, so
// 12 is "C". Buttons from 36 on have no key.
QString CartHotKeyChar(int AIndex)
{
    if (AIndex >= 0 && AIndex < 9)
        return QString(QChar(u'1' + AIndex));
    if (AIndex == 9)
        return QStringLiteral("0");
    if (AIndex >= 10 && AIndex < 36)
        return QString(QChar(u'A' + (AIndex - 10)));
    return {};
}

// Returns the fade-out mark and its duration. A fade of 400, a length of 10000 and a cue-out of
// 9500 give 900 and 400: the mark grows by the 500 behind the cue-out. A cue-out of 300 caps both
// values at 300.
std::pair<int32_t, int32_t> CartFadeOutMarks(int32_t AFadeOut, int32_t ALen, int32_t ACueOut)
{
    return {std::min(AFadeOut + ALen - ACueOut, ACueOut), std::min(AFadeOut, ACueOut)};
}

// The cell under a point, or -1 outside the grid. Cell sizes are kept as fractions: with 100
// pixels and 3 columns, x = 99 gives 2.97 and so column 2.
int CartCellAt(int AX, int AY, int AWidth, int AHeight, int ACols, int ARows)
{
    if (ACols <= 0 || ARows <= 0 || AWidth <= 0 || AHeight <= 0 || AX < 0 || AY < 0)
        return -1;
    const int c = int(std::trunc(AX / (double(AWidth) / ACols)));
    const int r = int(std::trunc(AY / (double(AHeight) / ARows)));
    // Checked before the index is formed; a point to the right of the grid would otherwise name
    // the first cell of the next row.
    if (c >= ACols)
        return -1;
    const int idx = r * ACols + c;
    return idx < ACols * ARows ? idx : -1;
}

// Cells are whole pixels with a one pixel gap, and the last column and row take what the division
// leaves. A width of 100 with 3 columns gives cells 32 wide at 0 and 33, and the last one 34 wide
// at 66. Both counts must be above zero.
QRect CartCellRect(int AIndex, int AWidth, int AHeight, int ACols, int ARows)
{
    const int w = AWidth / ACols, h = AHeight / ARows;
    int cw = w - 1, ch = h - 1;
    if ((AIndex + 1) % ACols == 0)
        cw = AWidth - w * (ACols - 1);
    if (AIndex >= (ARows - 1) * ACols)
        ch = AHeight - h * (ARows - 1);
    return {w * (AIndex % ACols), h * (AIndex / ACols), cw, ch};
}

// ---- TCartItem2 -------------------------------------------------------------------------

void TCartItem2::SetFN(const QString &AValue)
{
    // The name is stored first, because the button's GetState answers from it.
    TCartItem::SetFN(AValue);
    if (!FBtn)
        return;
    // Only a disabled button is switched to normal by a new file. An active one keeps its state
    // and goes on with the engine it has.
    if (AValue.isEmpty())
        FBtn->SetState(TCartButtonState::cbsDisabled);
    else if (FBtn->StoredState() == TCartButtonState::cbsDisabled)
        FBtn->SetState(TCartButtonState::cbsNormal);
    FBtn->HideError();
    if (TCartPanel *p = FBtn->GetCartPanel(); p && p->OnCartPanelChange)
        p->OnCartPanelChange(p);
}

void TCartItem2::SetTitle(const QString &AValue)
{
    TCartItem::SetTitle(AValue);
    if (FBtn)
        FBtn->SetCaption(AValue);
}

void TCartItem2::SetLen(int AValue)
{
    TCartItem::SetLen(AValue);
    // The button's lbTime label carries the object name "lbLen". If CreateControls gave it another
    // name, the length would silently stop showing.
    if (FBtn)
        if (auto *l = FBtn->findChild<QLabel *>(QStringLiteral("lbLen")))
            l->setText(FormatTimeTenths(AValue));
}

void TCartItem2::SetColor(TColor AValue)
{
    TCartItem::SetColor(AValue);
    // An active or disabled button keeps the colour of its state; the new one shows when SetState
    // returns it to normal.
    if (FBtn && FBtn->GetState() == TCartButtonState::cbsNormal)
        FBtn->SetBackground(AValue);
}

TColor TCartItem2::GetColor() const { return FColor; }

void TCartItem2::SetVolume(int AValue)
{
    TCartItem::SetVolume(AValue);
    // Reaches an engine that already exists; Play passes the volume to a new one.
    if (FBtn && FBtn->Player() && FBtn->Player()->Preamp())
        FBtn->Player()->Preamp()->SetByIndex(TPreampValues::piVolume, AValue);
}

void TCartItem2::SetFontColor(TColor AValue)
{
    TCartItem::SetFontColor(AValue);
    if (FBtn)
        FBtn->SetFontColor(AValue);
}

void TCartItem2::SetLoop(bool AValue)
{
    TCartItem::SetLoop(AValue);
    if (FBtn && FBtn->Player())
        FBtn->Player()->SetLoop(AValue);
}

void TCartItem2::Exchange(TCartItem2 *AOther)
{
    // A plain TCartItem has no button, so parking the values in it changes nothing on screen.
    TCartItem tmp;
    tmp.Assign(this);
    Assign(AOther);
    AOther->Assign(&tmp);
}

TCartItemsColl2::TCartItemsColl2(TCartPanel *APanel) : TCollectionOf<TCartItem2>(APanel), CartPanel(APanel) {}

// ---- TCartButton ------------------------------------------------------------------------

TCartButton::TCartButton(TCartPanel *AOwner) : QFrame(AOwner)
{
    // The timer runs from Play to StopPlayback and looks at the engine twenty times a second.
    FTimer.setInterval(50);
    connect(&FTimer, &QTimer::timeout, this, &TCartButton::TimerTick);
    resize(40, 57);
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    // A click on a cart leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

TCartButton::~TCartButton()
{
    // The registration goes back first, then the main volume moves to the lowest level the
    // remaining entries ask for: with entries at 30 and 50, removing the 30 brings it to 50.
    if (RefOverlay) {
        if (TOverlayManager *m = OverlayManager()) {
            m->DelFromList(RefOverlay, true);
            if (CartMainPlayback())
                SlideMainVolume(m->GetPlaylistVolume(nullptr), ProfInt(&TProfile::CPPlaylistFadeOut, 100));
        }
        RefOverlay = nullptr;
    }
    // A drag may still be running, and its target must not find a deleted button here.
    if (GDragButton == this)
        GDragButton = nullptr;
    FTimer.stop();
    ReleasePlayer();
}

void TCartButton::CreateControls()
{
    // Removes the controls of an earlier call, so that calling it again does not stack them.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    auto transparent = [](QWidget *w) {
        // The labels cover the button; letting the mouse through sends presses and releases to the
        // button itself.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->setAttribute(Qt::WA_TranslucentBackground);
    };
    lbNum = new QLabel(this);
    lbNum->setObjectName(QStringLiteral("lbNum"));
    QFont f = lbNum->font();
    f.setBold(true);
    lbNum->setFont(f);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setTextVisible(false);
    pbProgress->hide();
    lbTime = new QLabel(QStringLiteral("00:00"), this);
    lbTime->setObjectName(QStringLiteral("lbLen"));
    lbName = new QLabel(this);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbName->setAlignment(Qt::AlignCenter);
    lbName->setWordWrap(true);
    lbNotFound = new QLabel(QStringLiteral("error"), this);
    lbNotFound->setObjectName(QStringLiteral("lbNotFound"));
    lbNotFound->setStyleSheet(QStringLiteral("color: red"));
    lbNotFound->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lbNotFound->hide();
    for (QWidget *w : {static_cast<QWidget *>(lbNum), static_cast<QWidget *>(pbProgress),
                       static_cast<QWidget *>(lbTime), static_cast<QWidget *>(lbName),
                       static_cast<QWidget *>(lbNotFound)})
        transparent(w);
    FState = TCartButtonState::cbsNormal; // so that the switch below takes effect
    SetState(TCartButtonState::cbsDisabled);
    UpdateLayout();
}

void TCartButton::SetIndex(int AValue)
{
    FIdx = AValue;
    if (lbNum)
        lbNum->setText(CartHotKeyChar(AValue));
    setAccessibleName(AccessibleText());
}

TCartPanel *TCartButton::GetCartPanel() const { return qobject_cast<TCartPanel *>(parent()); }

TCartItem2 *TCartButton::GetCartItem() const
{
    TCartPanel *p = GetCartPanel();
    return p && FIdx >= 0 && FIdx < p->Items()->Count() ? p->Items()->GetItem(FIdx) : nullptr;
}

// A button without a file is disabled whatever FState holds.
TCartButtonState TCartButton::GetState() const
{
    const TCartItem2 *it = GetCartItem();
    if (!it || it->GetFN().isEmpty())
        return TCartButtonState::cbsDisabled;
    return FState;
}

void TCartButton::SetBackground(TColor AColor)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, Qc(AColor));
    setPalette(p);
}

// Setting an active button active again turns it off, so the same click starts and stops a cart.
// Other repeats return at once, without touching the engine or calling handlers.
void TCartButton::SetState(TCartButtonState AValue)
{
    TCartButtonState v = AValue;
    if (FState == TCartButtonState::cbsActive && v == TCartButtonState::cbsActive)
        v = TCartButtonState::cbsNormal;
    else if (v == FState)
        return;
    TCartPanel *cp = GetCartPanel();
    TCartItem2 *it = GetCartItem();
    if (pbProgress)
        pbProgress->setVisible(v == TCartButtonState::cbsActive);
    switch (v) {
    case TCartButtonState::cbsNormal:
        SetBackground(it ? it->GetColor() : clMoneyGreen);
        if (lbNum)
            lbNum->setEnabled(true), pbProgress->setEnabled(true);
        StopPlayback();
        break;
    case TCartButtonState::cbsActive: {
        const TColor a = cp ? cp->ActiveColor() : clLime;
        SetBackground(a);
        if (pbProgress)
            pbProgress->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:1px solid %2}"
                                                     "QProgressBar::chunk{background:%2}")
                                          .arg(Qc(ProgressBackground).name(), Qc(a).name()));
        if (lbNum)
            lbNum->setEnabled(true), pbProgress->setEnabled(true);
        Play();
        break;
    }
    case TCartButtonState::cbsDisabled: {
        TColor c = DefaultDisabledColor;
        if (cp && cp->OnGetColors)
            cp->OnGetColors(c);
        SetBackground(c);
        if (lbNum)
            lbNum->setEnabled(false), pbProgress->setEnabled(false);
        StopPlayback();
        break;
    }
    }
    // Stored only after the work above, so Play still runs under the old state. The "stopall" loop
    // depends on this: the button that runs it is not yet active and does not stop itself.
    FState = v;
    if (cp && cp->OnCellStateChange)
        cp->OnCellStateChange(cp, FIdx, v);
}

void TCartButton::ReleasePlayer()
{
    if (!FPlayer)
        return;
    auto &l = CartPlayers();
    l.erase(std::remove(l.begin(), l.end(), FPlayer.get()), l.end());
    FPlayer.reset();
}

// Plays the item's file, or ATestFN in its place. The ways out that leave no engine start the
// timer as well: the first tick then finds none and returns the button to normal.
void TCartButton::Play(const QString &ATestFN)
{
    VC_ASSERT_MAIN_THREAD();
    // StopPlayback leaves the old engine in place while it fades, so a quick restart cuts that
    // fade off here.
    ReleasePlayer();
    bool skip = false;
    TCartItem2 *it = GetCartItem();
    TCartPanel *cp = GetCartPanel();
    QString fn = !ATestFN.isEmpty() ? ATestFN : it ? it->GetFN() : QString();
    // This name is a command, not a file: it stops the active buttons of this panel and plays
    // nothing.
    if (fn.compare(QLatin1String("stopall"), Qt::CaseInsensitive) == 0) {
        if (cp)
            for (TCartButton *b : cp->FButtons)
                if (b->GetState() == TCartButtonState::cbsActive)
                    b->SetState(TCartButtonState::cbsNormal);
        skip = true;
    } else if (cp && cp->OnPlay) {
        cp->OnPlay(this, fn, skip);
    }
    TPlayback *main = CartMainPlayback();
    if (skip || !it || !main) {
        FTimer.start();
        return;
    }
    if (CartServices().OutputMixer)
        hPlaybackMixer = CartServices().OutputMixer();
    else
        TdmPlayer::InitPlayerOutputDevice(hPlaybackMixer, 0, CartSlot, false);
    if (hPlaybackMixer == FailedMixer) {
        // The failure mark is not kept as a mixer handle.
        hPlaybackMixer = 0;
        FTimer.start();
        return;
    }
    FPlayer = main->StreamManager()->NewSimpleStream(fn, hPlaybackMixer, 0);
    // Listed at once, so that a gain change from now on reaches this engine too.
    CartPlayers().push_back(FPlayer.get());
    TPlaylistEntry entry;
    playback_detail::SafeGetTrackInfo(fn, entry);
    PlayingT = entry;
    const TProfileStd *prof = Prof();
    if (FPlayer->ErrorCode() == 0)
        FPlayer->ScanTrack(entry, prof && prof->CPGapKiller);
    // A start delay is set only while the main playback is playing.
    if (main->PlaybackState() == TPlaybackState::psPlay)
        FPlayer->SetStartDelay(ProfInt(&TProfile::CPDelayStart, 0));
    if (TPreampValues *pre = FPlayer->Preamp()) {
        pre->SetByIndex(TPreampValues::piTagLevel, entry.Level);
        pre->SetByIndex(TPreampValues::piVolume, it->GetVolume());
        // Takes the main gain as it stands now; later changes arrive through SetCartPlayersGain.
        pre->SetByIndex(TPreampValues::piGain, main->StreamGain());
    }
    if (const uint32_t code = FPlayer->ErrorCode()) {
        lbNotFound->show();
        MyMessageBox(QStringLiteral("Unable to play! Error code =  %1 (%2).")
                         .arg(code)
                         .arg(GetAudioErrorText(int32_t(code), true)),
                     QStringLiteral("Error"), MB_ICONERROR);
        // The engine goes, and the timer started below then resets the button. The error label
        // stays until the next successful start or a new file name.
        ReleasePlayer();
    } else {
        lbNotFound->hide();
        if (const int fi = ProfInt(&TProfile::CPFadeIn, 300); fi > 0)
            FPlayer->SetTimeMark(TTimeMarkType::tmFadeIn, fi);
        // A looped item has no end to fade towards, so it gets no marks here; StopPlayback sets a
        // fade duration of its own when it is stopped.
        if (!it->GetLoop()) {
            const auto [at, dur] = CartFadeOutMarks(ProfInt(&TProfile::CPFadeOut, 400), FPlayer->GetPlaybackLen(),
                                                    FPlayer->GetTimeMark(TTimeMarkType::tmCueOut));
            FPlayer->SetTimeMark(TTimeMarkType::tmFadeOut, at);
            FPlayer->SetTimeMark(TTimeMarkType::tmFadeOutDuration, dur);
        }
        FPlayer->SetLoop(it->GetLoop());
        try {
            FPlayer->Play();
        } catch (const EAudioException &e) {
            MyMessageBox(QStringLiteral("Playback error: ") + e.Message(), QStringLiteral("Error"), MB_ICONERROR);
        }
        pbProgress->setMaximum(std::max(0, FPlayer->GetPlaybackLen()));
        pbProgress->setValue(pbProgress->maximum());
    }
    FTimer.start();
}

// Updates time and progress, and ends the active state once the engine is gone or no longer plays.
void TCartButton::TimerTick()
{
    if (GetState() != TCartButtonState::cbsActive)
        return;
    const TCartItem2 *it = GetCartItem();
    // For a looped item an engine that is not playing does not count as the end; the button stays
    // active until it is stopped.
    if (!FPlayer || (FPlayer->PlaybackState() != TPlaybackState::psPlay && !(it && it->GetLoop()))) {
        SetState(TCartButtonState::cbsNormal);
        if (it)
            lbTime->setText(FormatTimeTenths(it->GetLen()));
        // After SetState, because StopPlayback still uses the engine there.
        ReleasePlayer();
        return;
    }
    if (it && it->GetLen() > 0) {
        const int32_t pos = FPlayer->GetPlaybackPos();
        // The time shown counts down: a length of 5000 at position 1200 leaves 3800.
        const int64_t remaining = int64_t(FPlayer->GetPlaybackLen()) - pos;
        lbTime->setText(FormatTimeTenths(remaining));
        if (pos > 0)
            pbProgress->setValue(pos);
        else if (remaining <= 0)
            pbProgress->hide();
    }
}

// Fades the engine out, or stops it at once when it is not playing or the fade time is 0. The
// engine is kept so that the fade can be heard; it is freed by the tick that called this, the next
// Play or the destructor.
void TCartButton::StopPlayback()
{
    FTimer.stop();
    if (FPlayer) {
        // Looping goes off first, so that the engine can come to an end.
        FPlayer->SetLoop(false);
        const int fo = ProfInt(&TProfile::CPFadeOut, 400);
        if (FPlayer->PlaybackState() == TPlaybackState::psPlay && fo > 0) {
            FPlayer->SetTimeMark(TTimeMarkType::tmFadeOutDuration, fo);
            FPlayer->FadeOut();
        } else {
            FPlayer->Stop();
        }
    }
    if (const TCartItem2 *it = GetCartItem(); it && lbTime)
        lbTime->setText(FormatTimeTenths(it->GetLen()));
}

bool TCartButton::GetPlaying() const { return FPlayer && FPlayer->PlaybackState() == TPlaybackState::psPlay; }

void TCartButton::SetCaption(const QString &AValue)
{
    FCaption = AValue;
    if (lbName)
        lbName->setText(AValue); // labels show "&" as it is: nothing to double here
    setAccessibleName(AccessibleText());
}

// The caption with its key, such as "Jingle (3)", or the caption alone for a button without a key.
QString TCartButton::AccessibleText() const
{
    const QString k = CartHotKeyChar(FIdx);
    return k.isEmpty() ? FCaption : QStringLiteral("%1 (%2)").arg(FCaption, k);
}

void TCartButton::SetFontColor(TColor AValue)
{
    FFontColor = AValue;
    for (QLabel *l : {lbNum, lbTime, lbName})
        if (l) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Qc(AValue));
            l->setPalette(p);
        }
}

void TCartButton::ChangeFont(const QFont &AFont)
{
    for (QLabel *l : {lbNum, lbTime, lbName, lbNotFound})
        if (l)
            l->setFont(AFont);
    // The number stays bold whatever font the wall uses, so it is set once more after the loop.
    if (lbNum) {
        QFont b = AFont;
        b.setBold(true);
        lbNum->setFont(b);
    }
    UpdateLayout();
}

void TCartButton::UpdateLayout()
{
    // A resize can arrive before CreateControls has made the labels.
    if (!lbTime || !pbProgress || !lbName)
        return;
    const int s3 = ScaleByDPI(3), s2 = ScaleByDPI(2);
    const int numH = lbNum->sizeHint().height();
    lbNum->setGeometry(s3, s2, width() - 2 * s3, numH);
    lbNotFound->setGeometry(width() - s3 - lbNotFound->sizeHint().width(), s2, lbNotFound->sizeHint().width(), numH);
    const int timeH = lbTime->sizeHint().height();
    lbTime->setGeometry(s3, height() - timeH - s3, width() - 2 * s3, timeH);
    const int pbH = ScaleByDPI(5) + timeH;
    pbProgress->setGeometry(1, height() - pbH - 1, width() - 2, pbH);
    const int top = s2 + numH + s2;
    // The name takes the room between number and time; on a very low button that would be
    // negative, so it stops at 0.
    lbName->setGeometry(s3, top, width() - 2 * s3, std::max(0, lbTime->y() - top));
    // The progress bar covers the same strip, so the time has to lie on top of it.
    lbTime->raise();
}

void TCartButton::HideError()
{
    if (lbNotFound)
        lbNotFound->hide();
}

QString TCartButton::KeyText() const { return lbNum ? lbNum->text() : QString(); }
// isHidden asks about the label itself; isVisible would also be false whenever the window is not
// shown.
bool TCartButton::ErrorShown() const { return lbNotFound && !lbNotFound->isHidden(); }
QString TCartButton::TimeText() const { return lbTime ? lbTime->text() : QString(); }
QString TCartButton::NameText() const { return lbName ? lbName->text() : QString(); }

void TCartButton::Click(bool AShift) { MouseUp(Qt::LeftButton, AShift); }

// Mouse, Click and hot keys all come through here. Disabled buttons and other mouse buttons change
// no state but are still reported to the panel.
void TCartButton::MouseUp(Qt::MouseButton AButton, bool AShift)
{
    TCartPanel *cp = GetCartPanel();
    if (GetState() != TCartButtonState::cbsDisabled && AButton == Qt::LeftButton) {
        // Shift on an active button jumps back to the cue-in instead of stopping it.
        if (AShift && GetState() == TCartButtonState::cbsActive && FPlayer)
            FPlayer->SetPlaybackPos(FPlayer->GetTimeMark(TTimeMarkType::tmCueIn));
        else
            SetState(TCartButtonState::cbsActive);
        // The others are stopped after this button has switched, and also when the click turned
        // this one off.
        if (cp && cp->OneAtATime())
            for (TCartButton *b : cp->FButtons)
                if (b != this && b->GetState() == TCartButtonState::cbsActive)
                    b->SetState(TCartButtonState::cbsNormal);
    }
    if (cp) {
        cp->FActiveCellIdx = FIdx;
        if (cp->OnCellClick)
            cp->OnCellClick(cp, FIdx, AButton);
    }
}

void TCartButton::mousePressEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton) {
        FMouseDown = true;
        FMousePos = AEvent->position().toPoint();
    }
    AEvent->accept();
}

void TCartButton::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (!FMouseDown || !(AEvent->buttons() & Qt::LeftButton))
        return;
    const QPoint d = AEvent->position().toPoint() - FMousePos;
    // Five pixels above Qt's own distance, so that an unsteady click does not become a drag: with
    // a distance of 10 the pointer must move more than 15 pixels along one axis.
    const int t = QApplication::startDragDistance() + 5;
    if ((std::abs(d.x()) > t || std::abs(d.y()) > t) && !FDragging && GetState() != TCartButtonState::cbsDisabled) {
        FMouseDown = false;
        StartDrag();
    }
}

void TCartButton::StartDrag()
{
    const TCartItem2 *it = GetCartItem();
    auto *data = new QMimeData;
    // The data carries only the file name; a drop on another button finds its source through
    // GDragButton.
    data->setData(QLatin1String(MimeCartItem), (it ? it->GetFN() : QString()).toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    FDragging = true;
    GDragButton = this;
    // exec runs an event loop in which the panel may be rebuilt and this button deleted, so
    // members are touched afterwards only if it still lives.
    QPointer<TCartButton> self(this);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    if (self) {
        FDragging = false;
        if (GDragButton == this)
            GDragButton = nullptr;
    }
}

void TCartButton::mouseReleaseEvent(QMouseEvent *AEvent)
{
    FMouseDown = false;
    // The release that ends a drag is no click.
    if (FDragging)
        return;
    if (rect().contains(AEvent->position().toPoint()))
        MouseUp(AEvent->button(), AEvent->modifiers() & Qt::ShiftModifier);
}

void TCartButton::leaveEvent(QEvent *AEvent)
{
    FMouseDown = false;
    QFrame::leaveEvent(AEvent);
}

void TCartButton::resizeEvent(QResizeEvent *AEvent)
{
    QFrame::resizeEvent(AEvent);
    UpdateLayout();
}

void TCartButton::dragEnterEvent(QDragEnterEvent *AEvent)
{
    // A cart from another button is taken without asking the panel; anything else must pass
    // AcceptsDrag.
    if (AEvent->mimeData()->hasFormat(QLatin1String(MimeCartItem)) && GDragButton && GDragButton != this) {
        AEvent->acceptProposedAction();
        return;
    }
    if (TCartPanel *cp = GetCartPanel(); cp && cp->AcceptsDrag(AEvent->mimeData()))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TCartButton::dragMoveEvent(QDragMoveEvent *AEvent)
{
    if (AEvent->mimeData()->hasFormat(QLatin1String(MimeCartItem)) && GDragButton == this)
        AEvent->ignore();
    else
        AEvent->acceptProposedAction();
}

void TCartButton::dropEvent(QDropEvent *AEvent)
{
    TCartPanel *cp = GetCartPanel();
    // The handler may refuse the drop before anything is swapped or loaded.
    if (cp && cp->OnButtonDragDrop) {
        bool allow = true;
        cp->OnButtonDragDrop(allow);
        if (!allow) {
            AEvent->ignore();
            return;
        }
    }
    // With a source button, of this or another panel, the two items trade places; other data goes
    // to the panel together with this button's cell.
    TCartButton *src = AEvent->mimeData()->hasFormat(QLatin1String(MimeCartItem)) ? GDragButton : nullptr;
    if (src && src != this && src->GetCartPanel() && cp) {
        AEvent->acceptProposedAction();
        SwapWith(src);
        return;
    }
    if (cp) {
        AEvent->acceptProposedAction();
        cp->Drop(AEvent->mimeData(), FIdx);
    }
}

void TCartButton::SwapWith(TCartButton *AOther)
{
    if (!AOther || AOther == this)
        return;
    // Both are stopped first; otherwise a running engine would go on under the item that came from
    // the other button.
    for (TCartButton *b : {AOther, this})
        if (b->GetState() == TCartButtonState::cbsActive)
            b->SetState(TCartButtonState::cbsNormal);
    TCartItem2 *a = GetCartItem(), *b = AOther->GetCartItem();
    if (a && b)
        a->Exchange(b);
}

// ---- TCartPanel -------------------------------------------------------------------------

TCartPanel::TCartPanel(QWidget *AOwner) : QFrame(AOwner), FItems(new TCartItemsColl2(this))
{
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
    CartPanels().push_back(this);
}

TCartPanel::~TCartPanel()
{
    // Off the list first, so that SetHotKeyBase no longer meets a panel that is going away.
    auto &l = CartPanels();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    // The buttons go first: each gives its overlay registration back and stops its engine.
    for (TCartButton *b : FButtons)
        delete b;
    FButtons.clear();
}

void TCartPanel::SetSize(int ACols, int ARows)
{
    FColCount = std::max(1, ACols);
    FRowCount = std::max(1, ARows);
    RecreatePanels();
}

// Deletes the buttons and items and builds a new pair for each cell. The contents are lost;
// ResizeGrid is the way to keep them.
void TCartPanel::RecreatePanels()
{
    VC_ASSERT_MAIN_THREAD();
    setUpdatesEnabled(false);
    for (TCartButton *b : FButtons)
        delete b;
    FButtons.clear();
    // Follows the buttons directly, because until then each item still points at a deleted button.
    FItems->Clear();
    for (int r = 0; r < FRowCount; ++r)
        for (int c = 0; c < FColCount; ++c) {
            TCartItem2 *it = FItems->Add();
            auto *b = new TCartButton(this);
            it->FBtn = b;
            FButtons.push_back(b);
            // Before SetIndex, which writes the key into a label made here; the other way round
            // the label would stay blank.
            b->CreateControls();
            // Row by row: with 4 columns, row 1 and column 2 give index 6.
            b->SetIndex(c + r * FColCount);
            b->show();
        }
    LayoutButtons();
    setUpdatesEnabled(true);
}

// Changes the grid and keeps each item in its row and column. From 2 to 3 columns, "a b c d"
// becomes "a b _ c d _"; from 3 to 2, "a b c d e f" becomes "a b d e", without the cut third
// column.
void TCartPanel::ResizeGrid(int ACols, int ARows)
{
    const int oc = FColCount;
    TCartItemsColl T;
    int i = 0, k = 0;
    const int n = FItems->Count();
    while (i < n) {
        T.Add()->Assign(FItems->GetItem(i));
        ++i;
        if (ACols > oc && i % oc == 0)
            for (int j = 0; j < ACols - oc; ++j)
                T.Add();
        if (ACols < oc && (i - k * oc) % ACols == 0) {
            // Skips the columns that fall away. k counts the rows done, so that i - k * oc is the
            // place within the current row.
            i += oc - ACols;
            ++k;
        }
    }
    // T must be complete by now, as SetSize empties the items.
    SetSize(ACols, ARows);
    // Fewer rows cut off the tail of T; more rows leave the new items empty.
    const int m = std::min(T.Count(), FItems->Count());
    for (int j = 0; j < m; ++j)
        FItems->GetItem(j)->Assign(T.GetItem(j));
}

void TCartPanel::LayoutButtons()
{
    if (FColCount <= 0 || FRowCount <= 0)
        return;
    for (size_t i = 0; i < FButtons.size(); ++i)
        FButtons[i]->setGeometry(CartCellRect(int(i), width(), height(), FColCount, FRowCount));
}

void TCartPanel::resizeEvent(QResizeEvent *AEvent)
{
    LayoutButtons();
    QFrame::resizeEvent(AEvent);
}

void TCartPanel::UpdateLayout()
{
    for (TCartButton *b : FButtons)
        b->UpdateLayout();
}

void TCartPanel::ChangeFont(const QFont &AFont)
{
    for (TCartButton *b : FButtons)
        b->ChangeFont(AFont);
}

TCartButton *TCartPanel::Button(int AIndex) const
{
    return AIndex >= 0 && AIndex < int(FButtons.size()) ? FButtons[size_t(AIndex)] : nullptr;
}

// Clicks the button whose key label shows the character, so 65 ("A") presses index 10. Disabled
// buttons are passed over.
void TCartPanel::ProcessHotKey(int AKey)
{
    // Letters and digits: the virtual-key code is the character itself.
    const bool ok = (AKey >= '0' && AKey <= '9') || (AKey >= 'A' && AKey <= 'Z');
    if (!ok)
        return;
    const QString ch = QString(QChar(char16_t(AKey)));
    const std::vector<TCartButton *> buttons = FButtons;
    for (TCartButton *b : buttons)
        if (b->KeyText() == ch && b->GetState() != TCartButtonState::cbsDisabled)
            b->MouseUp(Qt::LeftButton, false);
}

int TCartPanel::CellIdxFromMousePos() const
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    return CartCellAt(p.x(), p.y(), width(), height(), FColCount, FRowCount);
}

// A base other than 0 belongs to one panel: taking it sets the former holder back to 0. Any number
// of panels may have 0.
void TCartPanel::SetHotKeyBase(int AValue)
{
    if (AValue != 0)
        for (TCartPanel *p : CartPanels())
            if (p != this && p->FHotKeyBase == AValue)
                p->FHotKeyBase = 0;
    FHotKeyBase = AValue;
}

void TCartPanel::SetOnDropFiles(std::function<void(TCartPanel *, int, const QStringList &)> AHandler)
{
    OnDropFiles = std::move(AHandler);
    // OnDragDrop counts as it stands at this call. This concerns the panel's own surface; the
    // buttons accept drops by themselves.
    setAcceptDrops(bool(OnDropFiles) || bool(OnDragDrop));
}

bool TCartPanel::AcceptsDrag(const QMimeData *AData) const
{
    if (OnDropFiles && AData->hasUrls())
        return true;
    return OnDragOver && OnDragOver(AData);
}

// Files go before other data: with URLs and a file handler, OnDragDrop is not asked, even if none
// of the URLs is a local file. A cell below 0 means the drop missed the grid.
void TCartPanel::Drop(const QMimeData *AData, int ACell)
{
    if (ACell < 0)
        return;
    if (AData->hasUrls() && OnDropFiles) {
        QStringList names;
        for (const QUrl &u : AData->urls())
            if (u.isLocalFile())
                names << u.toLocalFile();
        if (!names.isEmpty())
            OnDropFiles(this, ACell, names);
        return;
    }
    if (OnDragDrop)
        OnDragDrop(AData, ACell);
}

void TCartPanel::dragEnterEvent(QDragEnterEvent *AEvent)
{
    if (AcceptsDrag(AEvent->mimeData()))
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TCartPanel::dragMoveEvent(QDragMoveEvent *AEvent) { AEvent->acceptProposedAction(); }

// For drops on the panel itself, such as in the gaps between buttons; the cell is worked out from
// the position.
void TCartPanel::dropEvent(QDropEvent *AEvent)
{
    const QPoint p = AEvent->position().toPoint();
    AEvent->acceptProposedAction();
    Drop(AEvent->mimeData(), CartCellAt(p.x(), p.y(), width(), height(), FColCount, FRowCount));
}

// ---- cart wall files ----------------------------------------------------------------------

bool SaveCartWall(const QString &AFN, TCartPanel &APanel)
{
    TProfile p;
    // Empties the lists a new profile may already hold, so the file carries this one panel set and
    // none of their entries.
    p.CartPanelSet->Clear();
    p.GetFileTypes()->Clear();
    p.GetPlaylistTabs()->Clear();
    p.GetHotKeys()->Clear();
    TCartPanelSetItem *set = p.CartPanelSet->Add();
    set->Caption.clear();
    set->Cols = APanel.ColCount();
    set->Rows = APanel.RowCount();
    for (int i = 0; i < APanel.Items()->Count(); ++i)
        set->CartItems->Add()->Assign(APanel.Items()->GetItem(i));
    return p.Save(AFN, false);
}

// Replaces the panel's grid and items with the first panel set of the file. On failure the panel
// stays as it was and AError, if given, receives the reason.
bool LoadCartWall(const QString &AFN, TCartPanel &APanel, QString *AError)
{
    TProfile p;
    // Without this, sets that a new profile brings along would pass for the file's own in the
    // count below.
    p.CartPanelSet->Clear();
    // Messages of the read are swallowed; the caller gets its text through AError.
    p.MessageSink = [](const QString &, const QString &, int) {};
    const TSettingsLoadResult r = p.Read(AFN);
    if (r.Status == TSettingsLoadStatus::Missing || r.Status == TSettingsLoadStatus::Failed ||
        p.CartPanelSet->Count() == 0) {
        // Two cases: the file was read but has no panel set, or it could not be read at all. A
        // profile restored from its backup counts as read.
        if (AError)
            *AError = r.Status == TSettingsLoadStatus::Loaded || r.Status == TSettingsLoadStatus::RestoredFromBackup
                          ? QStringLiteral("The file \"%1\" holds no cart wall.").arg(AFN)
                          : QStringLiteral("The cart wall \"%1\" cannot be read: %2").arg(AFN, r.ErrorText);
        return false;
    }
    const TCartPanelSetItem *set = p.CartPanelSet->GetItem(0);
    APanel.SetSize(set->Cols, set->Rows);
    // The saved item count need not match the grid, so only the cells both have are filled.
    const int n = std::min(set->CartItems->Count(), APanel.Items()->Count());
    for (int i = 0; i < n; ++i)
        APanel.Items()->GetItem(i)->Assign(set->CartItems->GetItem(i));
    // SetSize made new buttons with the default font, so the profile's wall font is applied again.
    if (const TProfileStd *cur = Prof())
        APanel.ChangeFont(cur->CartWallFont->ToQFont());
    return true;
}

} // namespace vc
