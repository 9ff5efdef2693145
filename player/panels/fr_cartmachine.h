#pragma once
// What a "cart" tab shows: one cart panel filling the frame, wired to the player. The frame
// decides who may use the wall, runs text commands placed on a button instead of playing
// them, ducks the main playlist through a custom overlay entry while a cart plays, writes
// every start to the main log, fills buttons from dropped files and from the playlist and
// search lists, and offers the button menu (edit, clear, loop, track editor, pre-listen).
// Beside it: the hot-key router that sends keys to the panel a tapped modifier chooses, and
// the "Resize Cart Wall" dialog. Main thread only.
#include "player/panels/sucartpanel.h"
#include "player/playout/vc_programsettings.h"

#include <QWidget>
#include <cstdint>
#include <functional>

class QAction;
class QMenu;
class QMimeData;
class TPlaylistTab;

namespace vc {

class TCartMachineFr : public QWidget
{
    Q_OBJECT
public:
    explicit TCartMachineFr(const IProgramSettings &ASettings, QWidget *AOwner = nullptr);
    ~TCartMachineFr() override;

    // Builds and wires the panel; FT is set before.
    void Init();
    void SetFont(const QFont &AFont);
    void UpdateLayout();

    void CartPanelCellStateChange(TCartPanel *ACP, int AIdx, TCartButtonState ANewState);
    void CartPanelPlay(TCartButton *AButton, QString &AFN, bool &ASkip);
    void CartPanelGetColors(TColor &ADisabledColor);
    void CartPanelChange(TCartPanel *ACP);
    void CartPanelDropFiles(TCartPanel *ACP, int AIdx, const QStringList &AFN);
    bool CartPanelDragOver(const QMimeData *AData) const;
    void CartPanelDragDrop(const QMimeData *AData, int ACell);
    void CartPanelButtonDrop(bool &AAllow);

    // The menu's items (the menu acts on ActiveCartItem).
    void Edit1Click();
    void Clear1Click();
    void Loop1Click();
    void Cuebench1Click();
    void Prelisten1Click();
    // False (and nothing shown) without the right to the wall.
    bool PopupMenu1Popup();

    TCartItem2 *ActiveCartItem() const;
    bool CartWallAllowed() const;

    TCartPanel *CP = nullptr;      // owned (a child)
    TPlaylistTab *FT = nullptr;    // not owned
    QMenu *PopupMenu1 = nullptr;
    QAction *Edit1 = nullptr, *Clear1 = nullptr, *Loop1 = nullptr, *Cuebench1 = nullptr, *Prelisten1 = nullptr;
    // The wall's layout changed (the main window saves the profile soon after).
    std::function<void()> OnLayoutChanged;
    // The Edit Cart dialog for the item; unset: the widget dialog.
    static std::function<void(TCartItem2 *, TCartMachineFr *)> EditCartDialog;

private:
    const IProgramSettings &FSettings;
};

// Sends a key to the cart panel its modifier chose: a modifier tapped alone less than 700 ms
// ago (Shift over Alt over Ctrl) or Caps Lock held. A key that reached a panel becomes 0.
// AKey is a virtual-key code, AShift the Shift, Ctrl and Alt held.
void ProcessCartHotKeys(int &AKey, Qt::KeyboardModifiers AShift);
TCartPanel *FindCartPanelByHotKeyBase(int ABase);
// The router's clock in milliseconds (unset: the station's tick counter).
void SetCartHotKeyClock(std::function<int64_t()> AClock);
// Caps Lock held down, as its own press and release tell it (see InstallCartKeyWatch).
bool CartCapsLockHeld();
void SetCartCapsLockHeld(bool AValue);
// Watches Caps Lock's press and release on the application (once).
void InstallCartKeyWatch();
// Forgets the three modifier stamps.
void ResetCartHotKeys();

// "Resize Cart Wall" preset to both values (1..20); true on OK with the new values.
bool ShowResizeCartDialog(int &ACols, int &ARows);
// The dialog for APanel; on OK the grid changes, every item keeping its row and column.
void ResizeCartPanel(TCartPanel &APanel);
// The dialog used by ResizeCartPanel; unset: ShowResizeCartDialog.
std::function<bool(int &, int &)> &ResizeCartDialogHook();

} // namespace vc
