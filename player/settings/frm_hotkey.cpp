/*
 * Edits a profile's local and global hot keys in place and converts between Qt keys, virtual-key
 * codes and display texts. A click or Space on a key box opens a capture panel; the dialog's event
 * filter then takes the next usable key, and AcceptKey stores it and refreshes the controls. Check
 * boxes switch a slot by changing the sign of its value, while global boxes write through
 * GlobalChanged. FFilling marks the times when the code itself sets a global box, so that such a
 * change is not stored as the user's.
 */
#include "player/settings/frm_hotkey.h"

#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_wndproc.h"
#include "ui/interfacestrings_widgets.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

namespace {

struct TKeyName
{
    int Key;
    const char *Name;
};

// Names for codes that are neither computed from a range nor shown as their own character.
// HotKeyName and HasOwnName both search this table, so an entry added here gives a key its text
// and also makes it capturable.
constexpr TKeyName GKeyNames[] = {
    {5, "X1"},        {6, "X2"},       {8, "Bkspc"},    {12, "Clr"},      {13, "Enter"},   {19, "Pause"},
    {32, "Space"},    {33, "PgUp"},    {34, "PgDn"},    {35, "End"},      {36, "Home"},    {41, "Select"},
    {42, "Print"},    {45, "Insert"},  {46, "Delete"},  {47, "Help"},     {106, "NUM *"},  {107, "NUM +"},
    {109, "NUM -"},   {110, "NUM ."},  {111, "NUM /"},  {144, "NumLk"},   {145, "ScrlLk"}, {173, "Mute"},
    {174, "VolDn"},   {175, "VolUp"},  {176, "NextTrk"}, {177, "PrevTrk"}, {178, "Stop"},   {179, "Pl/Pau"},
    {180, "Mail"},    {181, "Select"}, {182, "App1"},   {183, "App2"},    {187, "="},      {188, ","},
    {189, "-"},       {190, "."},      {191, "/"},      {192, "`"},       {220, "\\"},     {246, "Attn"},
    {247, "CrSel"},   {248, "ExSel"},  {250, "Play"},   {251, "Zoom"},
};

// Texts of the slots' labels (the language file replaces them).
struct TSlotText
{
    int Slot;
    const char *Text;
};
// Slots 9 and 12 are absent on purpose: 9 is named by Label9 and 12 has no row. The constructor
// reads the label of each other slot from 1 on without a null test, so an entry removed here would
// crash it.
constexpr TSlotText GSlotTexts[] = {
    {1, "Play"},         {2, "Stop"},          {3, "Next"},          {4, "Break (stop after the current track)"},
    {5, "Repeat track"}, {6, "Mute"},          {7, "Notes window"},  {8, "Pause"},
    {10, "Volume down"}, {11, "Volume up"},    {13, "Prelisten"},    {14, "Microphone on/off"},
    {15, "Focus active playlist"}, {16, "Insert stop command"}, {17, "Move under playing track"},
};

// Has to agree with HotKeyName: the same two ranges (number-pad digits 96 to 105, function keys
// 112 to 135) and the same table.
bool HasOwnName(int AKey)
{
    if (AKey >= 96 && AKey <= 105)
        return true;
    if (AKey >= 112 && AKey <= 135)
        return true;
    for (const TKeyName &k : GKeyNames)
        if (k.Key == AKey)
            return true;
    return false;
}

bool IsLocalSlot(int ASlot)
{
    return ASlot >= 1 && ASlot < TfrmHK::SlotCount && ASlot != 12;
}

} // namespace

// The two ranges are computed: 103 gives "NUM 7" (103 - 96) and 112 gives "F1" (112 - 111).
// Callers pass the absolute value, since a negative code would come out as an empty text here.
QString HotKeyName(int AKey)
{
    if (AKey <= 0)
        return QString(); // no key
    if (AKey >= 96 && AKey <= 105)
        return QStringLiteral("NUM %1").arg(AKey - 96);
    if (AKey >= 112 && AKey <= 135)
        return QStringLiteral("F%1").arg(AKey - 111);
    for (const TKeyName &k : GKeyNames)
        if (k.Key == AKey)
            return QString::fromLatin1(k.Name);
    // For digits and letters the virtual-key code equals the character code, so 65 becomes "A".
    return QString(QChar(AKey));
}

namespace vc {

// Keeps out keys for which the box could show no sensible text. Digits are 48 to 57 and letters 65
// to 90.
bool IsCapturableHotKey(int AKey)
{
    return HasOwnName(AKey) || (AKey >= 48 && AKey <= 57) || (AKey >= 65 && AKey <= 90);
}

int VirtualKeyOfEvent(int AQtKey, Qt::KeyboardModifiers AModifiers)
{
    if (AQtKey == Qt::Key_Enter) // the number pad's Enter is the one Enter key
        return 13;
    // The number-pad code is tried first, so that pad digits stay distinct from the main row. If
    // that combination has no code of its own, the plain key is looked up below.
    if (AModifiers & Qt::KeypadModifier)
        if (const int vk = QtKeyToVirtualKey(AQtKey | int(Qt::KeypadModifier)))
            return vk;
    return QtKeyToVirtualKey(AQtKey);
}

// GlobalChanged uses this to tell an empty box from one that holds a key without a storable value.
bool IsNoShortcut(QKeyCombination AKey)
{
    return AKey.toCombined() == 0 || AKey.key() == Qt::Key_unknown;
}

// Ctrl+Shift+P, for example, becomes 0x50 | 0x2000 | 0x4000 = 0x6050. HotKeyValueToShortcut takes
// the value apart again.
int ShortcutToHotKeyValue(QKeyCombination AKey)
{
    if (IsNoShortcut(AKey))
        return 0;
    const int vk = VirtualKeyOfEvent(int(AKey.key()), AKey.keyboardModifiers());
    // The code must fit into the low byte, because the modifier flags lie above it and the way
    // back masks with 0xFF.
    if (vk <= 0 || vk > 0xFF)
        return 0;
    int v = vk;
    const Qt::KeyboardModifiers m = AKey.keyboardModifiers();
    if (m & Qt::ShiftModifier)
        v |= HotKeyShift;
    if (m & Qt::ControlModifier)
        v |= HotKeyCtrl;
    if (m & Qt::AltModifier)
        v |= HotKeyAlt;
    return v;
}

QKeyCombination HotKeyValueToShortcut(int AValue)
{
    // The looked-up value may already carry modifier bits, such as the one for the number pad.
    // They are separated from the key below and joined with the stored flags. Zero, negative and
    // unknown codes all give the empty combination.
    const int qt = AValue > 0 ? VirtualKeyToQtKey(AValue & 0xFF) : 0;
    if (qt == 0)
        return QKeyCombination::fromCombined(0);
    Qt::KeyboardModifiers m = Qt::KeyboardModifiers::fromInt(qt & int(Qt::KeyboardModifierMask));
    if (AValue & HotKeyShift)
        m |= Qt::ShiftModifier;
    if (AValue & HotKeyCtrl)
        m |= Qt::ControlModifier;
    if (AValue & HotKeyAlt)
        m |= Qt::AltModifier;
    return QKeyCombination(m, Qt::Key(qt & ~int(Qt::KeyboardModifierMask)));
}

} // namespace vc

// ---- TSuHotKey ------------------------------------------------------------------------

TSuHotKey::TSuHotKey(QWidget *AParent) : QWidget(AParent)
{
    // The box needs the keyboard focus for the dialog's filter to accept Space as a request to
    // capture.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover, false);
    vc::AdoptAccessibleInterface(this);
}

void TSuHotKey::SetBorderColor(TColor AValue)
{
    FBorderColor = AValue;
    update();
}

void TSuHotKey::SetCaption(const QString &AValue)
{
    // UpdateHotKeyControls sets the captions again after each accepted key. Without this test a
    // screen reader would be told of boxes whose key did not change.
    if (AValue == FCaption)
        return;
    const QString old = FCaption;
    FCaption = AValue;
    setAccessibleDescription(AValue);
    update();
    // The key's name is the field's text: a reader hears the new key.
    vc::NotifyAccessibleTextChanged(this, old, FCaption);
}

QSize TSuHotKey::sizeHint() const
{
    // Measured on a long key name instead of the current caption, so the layout does not shift
    // when another key is captured.
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(QStringLiteral("NextTrk")) + fm.height() * 2, fm.height() + 10);
}

void TSuHotKey::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(vc::TColorToQColor(FBorderColor));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so the
    // rectangle is shrunk to keep the right and bottom edges inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm(font());
    const int x = (width() - fm.horizontalAdvance(FCaption)) / 2;
    const int y = (height() - fm.height()) / 2;
    // drawText expects the baseline, hence the ascent added to the top of the centred line.
    p.drawText(x, y + fm.ascent(), FCaption);
    if (hasFocus()) {
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = rect().adjusted(1, 1, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
    }
}

void TSuHotKey::mouseReleaseEvent(QMouseEvent *AEvent)
{
    QWidget::mouseReleaseEvent(AEvent);
    // As with a push button, moving off the box before releasing the mouse cancels the click.
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()))
        OnClick(this);
}

void TSuHotKey::focusInEvent(QFocusEvent *AEvent)
{
    QWidget::focusInEvent(AEvent);
    // Repaints so that the focus rectangle appears; focusOutEvent does the same to remove it.
    update();
}

void TSuHotKey::focusOutEvent(QFocusEvent *AEvent)
{
    QWidget::focusOutEvent(AEvent);
    update();
}

// ---- TfrmHK ---------------------------------------------------------------------------

TfrmHK::TfrmHK(TProfile &AProfile, QWidget *AParent)
    : TFormEx(AParent), FProfile(&AProfile)
{
    setObjectName(QStringLiteral("frmHK"));
    setWindowTitle(QStringLiteral("Hot keys"));

    auto *grid = new QGridLayout;
    CheckBox0 = new QCheckBox(QStringLiteral("All"), this);
    CheckBox0->setObjectName(QStringLiteral("CheckBox0"));
    grid->addWidget(CheckBox0, 0, 0);

    auto *globalLabel = [this] {
        auto *l = new QLabel(QStringLiteral("Global hot key"), this);
        l->setObjectName(QStringLiteral("lbGlobal"));
        return l;
    }();
    grid->addWidget(globalLabel, 0, 2);

    for (const TSlotText &t : GSlotTexts) {
        auto *l = new QLabel(QString::fromLatin1(t.Text), this);
        // These names are also what the translation in showEvent finds the labels by; the check
        // boxes take over the texts afterwards.
        l->setObjectName(QStringLiteral("Label%1").arg(t.Slot));
        l->hide();
        SlotLabel[size_t(t.Slot)] = l;
    }
    Label9 = new QLabel(QStringLiteral("Play (second key)"), this);
    Label9->setObjectName(QStringLiteral("Label9"));

    // Counts the rows actually used. Slot 12 takes none, so slot 13 sits in row 12.
    int row = 1;
    for (int n = 1; n < SlotCount; ++n) {
        if (n == 12)
            continue;
        if (n == 9) {
            grid->addWidget(Label9, row, 0);
        } else {
            auto *c = new QCheckBox(SlotLabel[size_t(n)]->text(), this);
            c->setObjectName(QStringLiteral("CheckBox%1").arg(n));
            c->setProperty("Tag", n);
            CheckBox[size_t(n)] = c;
            connect(c, &QCheckBox::toggled, this, [this, n](bool AOn) { CheckBoxToggled(n, AOn); });
            grid->addWidget(c, row, 0);
        }
        auto *k = new TSuHotKey(this);
        k->setObjectName(QStringLiteral("SuHotKey%1").arg(n));
        k->Tag = n;
        k->SetBorderColor(clSilver);
        SuHotKey[size_t(n)] = k;
        if (n == 13) {
            k->SetCaption(QStringLiteral("Alt+Click"));
            k->setFocusPolicy(Qt::NoFocus); // fixed: nothing to capture
        } else {
            k->OnClick.connect(this, [this](QObject *ASender) { StartCapture(static_cast<TSuHotKey *>(ASender)); });
        }
        grid->addWidget(k, row, 1);
        ++row;
    }
    CheckBox[0] = nullptr;

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Clear1 = PopupMenu1->addAction(QStringLiteral("Clear"));
    Clear1->setObjectName(QStringLiteral("Clear1"));
    connect(Clear1, &QAction::triggered, this, [this] { ClearFocusedGlobal(); });

    // Advances for each slot that has a row, with or without a global box, so a global box lines
    // up with the local key of its slot.
    int gRow = 1;
    for (int n = 1; n < SlotCount; ++n) {
        if (n == 12)
            continue;
        if (std::find(GlobalSlots.begin(), GlobalSlots.end(), n) != GlobalSlots.end()) {
            auto *g = new TSuStdHotKey(this);
            g->setObjectName(QStringLiteral("HotKey%1").arg(n));
            g->setProperty("Tag", n);
            g->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint &APos) {
                // "Clear" acts on the focused global box, and a right click alone need not move
                // the focus there.
                g->setFocus(Qt::PopupFocusReason);
                PopupMenu1->popup(g->mapToGlobal(APos));
            });
            g->OnChange.connect(this, [this, n](QObject *) { GlobalChanged(n); });
            HotKey[size_t(n)] = g;
            grid->addWidget(g, gRow, 2);
        }
        ++gRow;
    }

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    // Works in one direction: each box that changes runs its own handler and so updates the
    // profile, but single boxes do not change "All".
    connect(CheckBox0, &QCheckBox::toggled, this, [this](bool AOn) {
        for (int n = 1; n < SlotCount; ++n)
            if (CheckBox[size_t(n)])
                CheckBox[size_t(n)]->setChecked(AOn);
    });

    // The panel belongs to no layout, so it can lie over the other controls. PlacePanel gives it
    // its position.
    HKPanel = new QFrame(this);
    HKPanel->setObjectName(QStringLiteral("HKPanel"));
    HKPanel->setFrameShape(QFrame::Box);
    HKPanel->setAutoFillBackground(true);
    HKPanel->setFocusPolicy(Qt::StrongFocus);
    lbPress = new QLabel(QStringLiteral("Press a new key..."), HKPanel);
    lbPress->setObjectName(QStringLiteral("lbPress"));
    lbEsc = new QLabel(QStringLiteral("or ESC to cancel"), HKPanel);
    lbEsc->setObjectName(QStringLiteral("lbEsc"));
    auto *pl = new QVBoxLayout(HKPanel);
    pl->addWidget(lbPress, 0, Qt::AlignCenter);
    pl->addWidget(lbEsc, 0, Qt::AlignCenter);
    HKPanel->setAccessibleName(lbPress->text());
    HKPanel->hide();

    // Every key of the window passes the dialog first (the capture panel takes any key).
    installEventFilter(this);
    // Covers the widgets that exist at this point, so controls have to be created above this loop
    // for their keys to reach eventFilter.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    // Needs all boxes in place, since it uses the check box of slot 1 and the global boxes without
    // a null test.
    UpdateHotKeyControls();
    for (int n = 1; n < SlotCount; ++n) {
        // The key boxes have no label of their own, so assistive technology gets the name of their
        // row.
        const QString name = n == 9 ? Label9->text() : CheckBox[size_t(n)] ? CheckBox[size_t(n)]->text() : QString();
        if (SuHotKey[size_t(n)])
            SuHotKey[size_t(n)]->setAccessibleName(name);
        if (HotKey[size_t(n)])
            HotKey[size_t(n)]->setAccessibleName(name + QStringLiteral(" - ") + globalLabel->text());
    }
}

// An index past the end reads as 0, the value for no key. SetSlot likewise ignores such an index.
int TfrmHK::Slot(int AIndex) const
{
    const TIntegerArr *hk = FProfile->HotKeys;
    return AIndex < hk->Count() ? hk->Items(AIndex)->Value : 0;
}

void TfrmHK::SetSlot(int AIndex, int AValue)
{
    TIntegerArr *hk = FProfile->HotKeys;
    if (AIndex < hk->Count())
        hk->Items(AIndex)->Value = AValue;
}

// Brings the controls in line with the profile. Lists that are too short are first extended in the
// profile itself, because both are indexed by slot number.
void TfrmHK::UpdateHotKeyControls()
{
    TIntegerArr *hk = FProfile->HotKeys;
    for (int n = 1; n < SlotCount; ++n) {
        if (n == 12)
            continue;
        while (hk->Count() <= n) {
            TIntegerItem *item = hk->Add();
            // Count() is read after Add(), so Count() - 1 is the index of the new item: with five
            // items present, the sixth gets DefaultHotKeys[5].
            item->Value = TProfile::DefaultHotKeys[hk->Count() - 1];
        }
        const int v = Slot(n);
        if (n != 13 && SuHotKey[size_t(n)])
            SuHotKey[size_t(n)]->SetCaption(HotKeyName(std::abs(v)));
        // An empty slot holds 0, which has no sign, so it counts as switched on. Slot 1 is left
        // out because its box also depends on slot 9.
        if (n != 1 && CheckBox[size_t(n)])
            CheckBox[size_t(n)]->setChecked(v >= 0); // its handler runs when the state changes
    }
    // One check box stands for both start keys and is checked if either is on. When this changes
    // its state, CheckBoxToggled gives both slots the same sign.
    CheckBox[1]->setChecked(Slot(1) >= 0 || Slot(9) >= 0);

    TIntegerArr *g = FProfile->HotKeysGlobal;
    while (g->Count() < SlotCount)
        g->Add()->Value = 0;
    // SetHotKey may report a change, and GlobalChanged must not write to the profile while the
    // boxes are being filled from it.
    FFilling = true;
    for (int n : GlobalSlots)
        HotKey[size_t(n)]->SetHotKey(vc::HotKeyValueToShortcut(g->Items(n)->Value));
    FFilling = false;
}

void TfrmHK::CheckBoxToggled(int ASlot, bool AOn)
{
    auto apply = [this, AOn](int AIndex) {
        // Starting from the absolute value makes repeated calls harmless: key 80 becomes -80 when
        // switched off, stays -80 if switched off again, and returns to 80.
        const int v = std::abs(Slot(AIndex));
        SetSlot(AIndex, AOn ? v : -v);
    };
    apply(ASlot);
    // Slot 9, the second start key, has no check box and follows slot 1.
    if (ASlot == 1)
        apply(9);
}

void TfrmHK::GlobalChanged(int ASlot)
{
    if (FFilling)
        return;
    TIntegerArr *g = FProfile->HotKeysGlobal;
    while (g->Count() < SlotCount)
        g->Add()->Value = 0;
    const int v = vc::ShortcutToHotKeyValue(HotKey[size_t(ASlot)]->HotKey());
    g->Items(ASlot)->Value = v;
    // The value is 0 although the box is not empty, so the box is emptied to show what was really
    // stored. FFilling keeps that from calling back into this method's work.
    if (v == 0 && !vc::IsNoShortcut(HotKey[size_t(ASlot)]->HotKey())) {
        // a key the stored form cannot hold is not kept
        FFilling = true;
        HotKey[size_t(ASlot)]->SetHotKey(QKeyCombination::fromCombined(0));
        FFilling = false;
    }
}

void TfrmHK::ClearFocusedGlobal()
{
    for (int n : GlobalSlots)
        if (HotKey[size_t(n)]->hasFocus()) {
            HotKey[size_t(n)]->SetHotKey(QKeyCombination::fromCombined(0));
            GlobalChanged(n); // the box reports no change for an already empty one
        }
}

bool TfrmHK::Capturing() const
{
    // The panel's visibility is the capture state itself; there is no separate flag to keep in
    // step.
    return HKPanel->isVisible();
}

// The box is remembered in H for AcceptKey and EndCapture. The panel is placed before it is shown,
// raised above the controls it covers, and focused so that the following keys go to it.
void TfrmHK::StartCapture(TSuHotKey *AControl)
{
    H = AControl;
    PlacePanel();
    HKPanel->show();
    HKPanel->raise();
    HKPanel->setFocus(Qt::OtherFocusReason);
}

void TfrmHK::EndCapture()
{
    HKPanel->hide();
    // Focus goes back to the box, so the keyboard user continues where the capture began. H keeps
    // its value until the next capture.
    if (H)
        H->setFocus(Qt::OtherFocusReason);
}

void TfrmHK::PlacePanel()
{
    const QSize s = HKPanel->sizeHint().expandedTo(QSize(DPISize(220), DPISize(60)));
    // Centres the panel in the dialog: at a width of 500 and a panel of 220 it starts at x = 140.
    HKPanel->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

void TfrmHK::resizeEvent(QResizeEvent *AEvent)
{
    TFormEx::resizeEvent(AEvent);
    PlacePanel();
}

// Keeps a key in one local slot at a time. If slot 3 holds 80 and slot 5 holds -82, capturing 80
// for slot 5 empties slot 3 and stores -80 in slot 5, which stays switched off.
void TfrmHK::AcceptKey(int AKey)
{
    int previous = 0;
    if (H)
        previous = Slot(H->Tag); // the sign before any clearing below: an off slot stays off
    for (int n = 1; n < SlotCount; ++n)
        if (IsLocalSlot(n) && n != 13 && std::abs(Slot(n)) == AKey)
            SetSlot(n, 0);
    if (H) {
        H->SetCaption(HotKeyName(AKey));
        SetSlot(H->Tag, previous < 0 ? -AKey : AKey);
        EndCapture();
    }
    // Also blanks the boxes of slots that have just lost the key.
    UpdateHotKeyControls();
}

// Returning true ends the handling of an event; the rest goes to the base class. During a capture
// no key press gets past this filter.
bool TfrmHK::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    const QEvent::Type t = AEvent->type();
    if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride)
        return TFormEx::eventFilter(AWatched, AEvent);
    auto *ke = static_cast<QKeyEvent *>(AEvent);
    const int key = ke->key();
    if (Capturing()) {
        // Qt asks with ShortcutOverride before it runs a shortcut. Accepting it makes the key
        // arrive as an ordinary KeyPress, which is handled below.
        if (t == QEvent::ShortcutOverride) {
            AEvent->accept(); // no shortcut or default button takes the key meanwhile
            return true;
        }
        if (key == Qt::Key_Escape) {
            EndCapture();
            return true;
        }
        const int vk = vc::VirtualKeyOfEvent(key, ke->modifiers());
        // Tab (code 9) and the arrow keys (37 to 40), for example, have no name here, so they are
        // swallowed and the panel stays open.
        if (vc::IsCapturableHotKey(vk))
            AcceptKey(vk);
        return true; // modifiers alone and keys without a name are ignored
    }
    if (t != QEvent::KeyPress)
        return TFormEx::eventFilter(AWatched, AEvent);
    // Slot 13 is excluded because its text is fixed. Consuming the event keeps this Space from
    // acting further once the panel is open.
    if (key == Qt::Key_Space && ke->modifiers() == Qt::NoModifier) {
        if (auto *k = qobject_cast<TSuHotKey *>(AWatched); k && k->hasFocus() && k->Tag != 13) {
            StartCapture(k);
            return true;
        }
    }
    // Closes without undoing anything, since the edits are already in the profile.
    if (key == Qt::Key_Escape && ke->modifiers() == Qt::NoModifier) {
        close();
        return true;
    }
    // A global box would record Tab as its shortcut: Tab moves on, as everywhere else.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && qobject_cast<TSuStdHotKey *>(AWatched)
        && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Shift+Tab may arrive as Backtab or as Tab with Shift, and both move backwards. With Ctrl
        // or Alt held, the box keeps the key as a possible shortcut.
        focusNextPrevChild(key == Qt::Key_Tab && !(ke->modifiers() & Qt::ShiftModifier));
        return true;
    }
    return TFormEx::eventFilter(AWatched, AEvent);
}

void TfrmHK::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    ApplyFormSettings(this);
    // Has to run before the texts are copied below: it translates the hidden labels, and the check
    // boxes and accessible names are then taken from them.
    TranslateComponent(this, GetLangFileName(), QStringLiteral("Hotkey.Captions"), QStringLiteral("Caption"), false);
    for (int n = 1; n < SlotCount; ++n)
        if (CheckBox[size_t(n)] && SlotLabel[size_t(n)])
            CheckBox[size_t(n)]->setText(SlotLabel[size_t(n)]->text());
    // Found by the object name given in the constructor and used without a null test, so the two
    // names must stay equal.
    const QString global = findChild<QLabel *>(QStringLiteral("lbGlobal"))->text();
    for (int n = 1; n < SlotCount; ++n) {
        const QString name = n == 9 ? Label9->text() : CheckBox[size_t(n)] ? CheckBox[size_t(n)]->text() : QString();
        if (SuHotKey[size_t(n)])
            SuHotKey[size_t(n)]->setAccessibleName(name);
        if (HotKey[size_t(n)])
            HotKey[size_t(n)]->setAccessibleName(name + QStringLiteral(" - ") + global);
    }
    HKPanel->setAccessibleName(lbPress->text());
    // A translated text can change the size the panel asks for.
    PlacePanel();
}

void ShowHotKeysDialog(QWidget *AParent, TProfile &AProfile)
{
    {
        TfrmHK f(AProfile, AParent);
        f.exec();
    }
    // The block above has already destroyed the dialog and its key boxes. Registration is skipped
    // while there is no window-procedure object or no global list.
    if (VcWndProc && AProfile.HotKeysGlobal)
        VcWndProc->RegisterGlobalHotKeys(*AProfile.HotKeysGlobal);
}
