#pragma once
// The cart wall's grid: ColCount x RowCount buttons, each bound to one cart item (a file,
// a stream or a text command) and playing it on the cart output with its own engine. A
// click starts a button, a second click fades it out; buttons swap by dragging one onto
// another (also across panels) and take files dropped on them. The panel knows nothing of
// rights, logging or ducking: it reports through its events and asks its host (the cart
// machine frame) before it plays.
//
//   auto *cp = new vc::TCartPanel(frame);
//   cp->SetSize(5, 5);                 // 25 empty (disabled) buttons
//   cp->Items()->GetItem(0)->SetFN("/jingles/id.wav");   // button 0 becomes normal
//   cp->Button(0)->Click();            // plays; clicked again, fades out
//
// Main thread only: mouse, keys, timers, the engines' control and the lists below.
#include "core/carts.h"
#include "core/playlistentry.h"

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QMimeData;
class QProgressBar;
class TPlayback;
class TPlaybackEngine;

namespace vc {

class TCartButton;
class TCartPanel;
struct TOverlayItem;

enum class TCartButtonState { cbsNormal, cbsActive, cbsDisabled };

// A cart item bound to the button that shows it: every setter stores the value and then
// shows it on the button.
class TCartItem2 : public TCartItem
{
    Q_OBJECT
public:
    explicit TCartItem2(TCollection *ACollection = nullptr) : TCartItem(ACollection) {}
    void SetFN(const QString &AValue) override;
    void SetTitle(const QString &AValue) override;
    void SetLen(int AValue) override;
    void SetColor(TColor AValue) override;
    TColor GetColor() const override;
    void SetVolume(int AValue) override;
    void SetFontColor(TColor AValue) override;
    void SetLoop(bool AValue) override;
    // Swaps the contents of the two items (both buttons follow).
    void Exchange(TCartItem2 *AOther);

    TCartButton *FBtn = nullptr; // not owned
};

class TCartItemsColl2 : public TCollectionOf<TCartItem2>
{
    Q_OBJECT
public:
    explicit TCartItemsColl2(TCartPanel *APanel);
    TCartPanel *CartPanel = nullptr;
};

// What the buttons reach of the player; unset members take the program's own (the main
// playback of the overlay services, the "Cart" output slot). Tests set their own.
struct TCartServices
{
    std::function<TPlayback *()> MainPlayback;
    // The mixer a cart plays on: 0 the main playback's, 0xFFFFFFFF a device that failed.
    std::function<uint32_t()> OutputMixer;
};
TCartServices &CartServices();
// The main playback the carts are made by and measured against.
TPlayback *CartMainPlayback();

// Every live panel (a panel is listed from its constructor to its destructor).
std::vector<TCartPanel *> &CartPanels();
// Every engine a button holds; the main window's gain reaches all of them.
std::vector<TPlaybackEngine *> &CartPlayers();
// The Gain level of every cart engine, fading ones included.
void SetCartPlayersGain(double AGain);
// The key character of button AIndex: "1".."9", "0", "A".."Z" for the first 36, else "".
QString CartHotKeyChar(int AIndex);
// The fade-out marks of a non-looping cart: tmFadeOut (back from the end of the file) and
// tmFadeOutDuration, so that a fade of AFadeOut ms ends at the cue-out point.
std::pair<int32_t, int32_t> CartFadeOutMarks(int32_t AFadeOut, int32_t ALen, int32_t ACueOut);
// The cell of a grid of AWidth x AHeight pixels under (AX, AY); -1 outside.
int CartCellAt(int AX, int AY, int AWidth, int AHeight, int ACols, int ARows);
// Button AIndex's rectangle in a grid of AWidth x AHeight: one-pixel gaps, the last column
// and row take the remainder.
QRect CartCellRect(int AIndex, int AWidth, int AHeight, int ACols, int ARows);

class TCartButton : public QFrame
{
    Q_OBJECT
public:
    explicit TCartButton(TCartPanel *AOwner);
    ~TCartButton() override;

    void CreateControls();
    int Index() const { return FIdx; }
    void SetIndex(int AValue);
    TCartPanel *GetCartPanel() const;
    TCartItem2 *GetCartItem() const;
    // cbsDisabled whenever the item has no file name, else the stored state.
    TCartButtonState GetState() const;
    TCartButtonState StoredState() const { return FState; }
    void SetState(TCartButtonState AValue);
    void Play(const QString &ATestFN = QString());
    void StopPlayback();
    void TimerTick();
    bool GetPlaying() const;
    void SetCaption(const QString &AValue);
    void SetFontColor(TColor AValue);
    void ChangeFont(const QFont &AFont);
    void UpdateLayout();
    void ReleasePlayer();
    // A left click as the mouse gives it (AShift: Shift held).
    void Click(bool AShift = false);
    // The release of any mouse button that ended no drag.
    void MouseUp(Qt::MouseButton AButton, bool AShift);
    // Swaps the two items (a button dropped on this one); playing ones stop first.
    void SwapWith(TCartButton *AOther);
    void SetBackground(TColor AColor);
    void HideError();
    QString KeyText() const;
    // The title and the key, as a screen reader names the button.
    QString AccessibleText() const;
    TPlaybackEngine *Player() const { return FPlayer.get(); }
    bool TimerActive() const { return FTimer.isActive(); }
    bool ErrorShown() const;
    QString TimeText() const;
    QString NameText() const;

    // The host's overlay registration for this button; removed when the button goes.
    TOverlayItem *RefOverlay = nullptr;
    TPlaylistEntry PlayingT;
    uint32_t hPlaybackMixer = 0;

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dragMoveEvent(QDragMoveEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;

private:
    void StartDrag();

    int FIdx = 0;
    TCartButtonState FState = TCartButtonState::cbsDisabled;
    QString FCaption;
    std::unique_ptr<TPlaybackEngine> FPlayer;
    bool FMouseDown = false;
    QPoint FMousePos;
    bool FDragging = false;
    QLabel *lbTime = nullptr, *lbNum = nullptr, *lbNotFound = nullptr, *lbName = nullptr;
    QProgressBar *pbProgress = nullptr;
    TColor FFontColor = clBlack;
    QTimer FTimer;
};

class TCartPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TCartPanel(QWidget *AOwner = nullptr);
    ~TCartPanel() override;

    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }
    void SetSize(int ACols, int ARows);
    void RecreatePanels();
    // A new grid size; every item keeps its row and column.
    void ResizeGrid(int ACols, int ARows);
    void UpdateLayout();
    void ChangeFont(const QFont &AFont);
    // Clicks every enabled button whose key is AKey's character (a virtual-key code).
    void ProcessHotKey(int AKey);
    int CellIdxFromMousePos() const;
    int HotKeyBase() const { return FHotKeyBase; }
    // Takes the base away from every other panel holding it.
    void SetHotKeyBase(int AValue);
    bool OneAtATime() const { return FOneAtATime; }
    void SetOneAtATime(bool AValue) { FOneAtATime = AValue; }
    TColor ActiveColor() const { return FActiveColor; }
    void SetActiveColor(TColor AValue) { FActiveColor = AValue; }
    TCartItemsColl2 *Items() const { return FItems; }
    TCartButton *Button(int AIndex) const;
    int ButtonCount() const { return int(FButtons.size()); }
    int ActiveCellIdx() const { return FActiveCellIdx; }
    void SetActiveCellIdx(int AValue) { FActiveCellIdx = AValue; }
    // Shell drops are taken while a handler is set.
    void SetOnDropFiles(std::function<void(TCartPanel *, int, const QStringList &)> AHandler);
    // Lays the buttons out (the panel's resize).
    void LayoutButtons();

    std::function<void(TCartPanel *, int, Qt::MouseButton)> OnCellClick;
    std::function<void(TCartPanel *, int, TCartButtonState)> OnCellStateChange;
    std::function<void(TCartButton *, QString &, bool &)> OnPlay;
    std::function<void(bool &)> OnButtonDragDrop;
    std::function<void(TCartPanel *)> OnCartPanelChange;
    std::function<void(TColor &)> OnGetColors;
    // Drops of other sources onto the panel or its buttons (the host's lists).
    std::function<bool(const QMimeData *)> OnDragOver;
    std::function<void(const QMimeData *, int ACell)> OnDragDrop;
    std::function<void(TCartPanel *, int, const QStringList &)> OnDropFiles;

protected:
    void resizeEvent(QResizeEvent *AEvent) override;
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dragMoveEvent(QDragMoveEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;

private:
    friend class TCartButton;
    bool AcceptsDrag(const QMimeData *AData) const;
    void Drop(const QMimeData *AData, int ACell);

    int FRowCount = 3;
    int FColCount = 3;
    TColor FActiveColor = clLime;
    TCartItemsColl2 *FItems;
    std::vector<TCartButton *> FButtons;
    int FActiveCellIdx = -1;
    int FHotKeyBase = 0;
    bool FOneAtATime = false;
};

// Writes APanel as a cart wall file (one cart panel set in a profile, saved whole and at
// once). A failure is shown by the profile store; false then.
bool SaveCartWall(const QString &AFN, TCartPanel &APanel);
// Reads a cart wall file into APanel. A file that cannot be read or holds no cart panel set
// is refused before the panel changes (false, with the reason). The panel's hot-key base
// and one-at-a-time switch stay.
bool LoadCartWall(const QString &AFN, TCartPanel &APanel, QString *AError = nullptr);

} // namespace vc
