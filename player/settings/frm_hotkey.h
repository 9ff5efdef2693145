#pragma once
// The hot-key dialog: the profile's 17 local key slots of the on-air console (each one key,
// stored as its Windows virtual-key code, negative while the slot is switched off) and the
// five global hot keys (key code plus modifier flags). Every change goes into the profile at
// once; "OK" only closes.
#include "controls/formbase.h"
#include "controls/suaccessible.h"
#include "core/settingsstore.h"
#include "core/signal.h"

#include <QKeyCombination>
#include <QWidget>
#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class TProfile;
class TSuStdHotKey;

// The text of a virtual-key code as the dialog shows it ("Enter", "NUM 5", "F12", "P").
QString HotKeyName(int AKey);

namespace vc {
// A local key is accepted when it has a name of its own or is a digit or a letter.
bool IsCapturableHotKey(int AKey);
// A key event's virtual-key code (number-pad keys as their own codes); 0 when none.
int VirtualKeyOfEvent(int AQtKey, Qt::KeyboardModifiers AModifiers);
// Global hot keys: the virtual-key code plus 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt; 0 none.
int ShortcutToHotKeyValue(QKeyCombination AKey);
// An empty box's combination (none, or the unknown key).
bool IsNoShortcut(QKeyCombination AKey);
QKeyCombination HotKeyValueToShortcut(int AValue);
} // namespace vc

// A box that shows one key's name; a click (or Space) asks the dialog to capture a new one.
class TSuHotKey : public QWidget, public vc::IAccessibleReadable
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TSuHotKey(QWidget *AParent = nullptr);

    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor AValue);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &AValue);
    int Tag = 0;

    vc::SignalOf<void(QObject *Sender)> OnClick;

    QSize sizeHint() const override;
    QAccessible::Role AccessibleRole() const override { return QAccessible::HotkeyField; }
    QString AccessibleText() const override { return FCaption; }

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;

private:
    TColor FBorderColor = 0;
    QString FCaption;
};

class TfrmHK : public TFormEx
{
    Q_OBJECT
public:
    static constexpr int SlotCount = 18;
    // The slots with a global box, in the order the boxes are filled.
    static constexpr std::array<int, 5> GlobalSlots = {1, 2, 8, 3, 14};

    // AProfile: the profile edited.
    explicit TfrmHK(TProfile &AProfile, QWidget *AParent = nullptr);

    // Indexed by slot; null where a slot has no control (0 and 12 have no key box, 0, 9 and
    // 12 no check box, only 1, 2, 3, 8 and 14 a global box).
    std::array<TSuHotKey *, SlotCount> SuHotKey{};
    std::array<QCheckBox *, SlotCount> CheckBox{};
    std::array<TSuStdHotKey *, SlotCount> HotKey{};
    std::array<QLabel *, SlotCount> SlotLabel{}; // hidden; their texts become the check boxes'
    QCheckBox *CheckBox0;                        // "All"
    QLabel *Label9;                              // names the second start key's box
    QFrame *HKPanel;
    QLabel *lbPress, *lbEsc;
    QMenu *PopupMenu1;
    QAction *Clear1;
    QPushButton *Button1;
    TSuHotKey *H = nullptr; // the box being captured for

    void UpdateHotKeyControls();
    // Shows the capture panel for the box.
    void StartCapture(TSuHotKey *AControl);
    bool Capturing() const;
    // Empties the focused global box (the popup's "Clear").
    void ClearFocusedGlobal();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    int Slot(int AIndex) const;
    void SetSlot(int AIndex, int AValue);
    void CheckBoxToggled(int ASlot, bool AOn);
    void GlobalChanged(int ASlot);
    void AcceptKey(int AKey);
    void EndCapture();
    void PlacePanel();

    TProfile *FProfile;
    bool FFilling = false;
    bool FShown = false;
};

// Modal; afterwards the profile's global hot keys are registered again, whatever the result.
void ShowHotKeysDialog(QWidget *AParent, TProfile &AProfile);
