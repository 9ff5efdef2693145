/*
 * Small helpers that change widgets and menu entries in place: tree selection colours, groups of
 * controls, the colour dialog, popup menus, window position and duration labels. The group setters
 * go through ForEachSet, which skips null entries, so callers may pass lists with gaps. The only
 * state kept in this code between calls is LastPopupEnd, which PopupMenuBelow uses to ignore a
 * click that comes right after a menu closed.
 */
#include "ui/uihelpers_widgets.h"

#include "core/utils.h"

#include <QAbstractItemView>
#include <QAction>
#include <QColorDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>

namespace {

// Tick count at which the last menu closed, shared by all buttons. It starts far in the past so
// that the first popup opens even when the tick count is near 0.
int64_t LastPopupEnd = -1000000;

// Applies AChange to every entry of the list that is set.
template <class T, class F> void ForEachSet(const QList<T *> &AItems, F AChange)
{
    for (T *item : AItems)
        if (item)
            AChange(item);
}

} // namespace

// Sets the highlight colours for the focused and unfocused tree. ACurrentSystem is an output that
// records the mode applied; it stays unchanged when ATree is null.
void ApplyTreeSelectionStyle(QAbstractItemView *ATree, bool ASystemStyle, TColor AColor,
                             bool &ACurrentSystem)
{
    if (!ATree)
        return;
    ACurrentSystem = ASystemStyle;
    const QColor focused = vc::TColorToQColor(ColorToRGB(ASystemStyle ? clHighlight : AColor));
    float h = 0, s = 0, l = 0, a = 1;
    focused.getHslF(&h, &s, &l, &a);
    // The unfocused colour is the same hue, 0.2 lighter. The cap matters for light colours: white
    // would reach 1.2, outside the range that fromHslF accepts.
    const QColor unfocused = QColor::fromHslF(h, s, std::min(1.0f, l + 0.2f), a).toRgb();
    // Works on a copy of the tree's own palette, so colours other than the highlight are kept.
    QPalette pal = ATree->palette();
    pal.setColor(QPalette::Active, QPalette::Highlight, focused);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, unfocused);
    ATree->setPalette(pal);
}


// --- Controls and windows -----------------------------------------------------------------

void SetControlsEnabled(const QList<QWidget *> &AControls, bool AEnabled)
{
    ForEachSet(AControls, [&](QWidget *w) { w->setEnabled(AEnabled); });
}

void SetControlsVisible(const QList<QWidget *> &AControls, bool AVisible)
{
    ForEachSet(AControls, [&](QWidget *w) { w->setVisible(AVisible); });
}

void SetControlsLeft(const QList<QWidget *> &AControls, int32_t ALeft)
{
    ForEachSet(AControls, [&](QWidget *w) { w->move(ALeft, w->y()); });
}

void SetControlsTop(const QList<QWidget *> &AControls, int32_t ATop)
{
    ForEachSet(AControls, [&](QWidget *w) { w->move(w->x(), ATop); });
}

void SetMenuItemsEnabled(const QList<QAction *> &AItems, bool AEnabled)
{
    ForEachSet(AItems, [&](QAction *a) { a->setEnabled(AEnabled); });
}

void SetMenuItemsVisible(const QList<QAction *> &AItems, bool AVisible)
{
    ForEachSet(AItems, [&](QAction *a) { a->setVisible(AVisible); });
}

void MoveControlsHorz(const QList<QWidget *> &AControls, int32_t ALeft)
{
    // The shift is measured from the first control, so without one nothing moves, even if later
    // entries are set.
    if (AControls.isEmpty() || !AControls.first())
        return;
    // Moving every control by the same amount keeps each gap.
    const int32_t delta = ALeft - AControls.first()->x();
    ForEachSet(AControls, [&](QWidget *w) { w->move(w->x() + delta, w->y()); });
}

int32_t GetMaxControlWidth(const QList<QWidget *> &AControls, int32_t ALimit)
{
    int32_t widest = 0;
    for (const QWidget *w : AControls)
        if (w)
            widest = std::max(widest, int32_t(w->width()));
    // A limit of 0 or less means no limit. With a widest control of 80, a limit of 60 gives 60 and
    // a limit of 100 gives 80.
    if (ALimit > 0 && ALimit < widest)
        return ALimit;
    return widest;
}

int32_t GetLabelRight(const QLabel *ALabel, int32_t AGap)
{
    if (!ALabel)
        return ScaleByDPI(AGap);
    // Measures the text, not the widget, since a label can be wider than what it shows.
    return ALabel->x() + ALabel->fontMetrics().horizontalAdvance(ALabel->text()) + ScaleByDPI(AGap);
}

// Lets the user pick a colour, starting from AColor. Both AColor and ACustom are changed only when
// a colour is chosen; on cancel they stay as they were and the result is false.
bool PickColorWithCustom(QColor &AColor, QStringList &ACustom, QWidget *AParent)
{
    // Stops at the shorter of the list and the dialog's slots; slots beyond the list keep what
    // they held.
    for (int i = 0; i < ACustom.size() && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor::fromString(ACustom[i]));
    const QColor c = QColorDialog::getColor(AColor, AParent);
    if (!c.isValid())
        return false;
    AColor = c;
    // Rebuilt from every slot, so the list can come back longer than it was passed in.
    ACustom.clear();
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        ACustom << QColorDialog::customColor(i).name();
    return true;
}

void PopupMenuBelow(QWidget *AControl, QMenu *AMenu)
{
    if (!AControl || !AMenu)
        return;
    // A click on the button while its menu is open first closes the menu and then arrives here as
    // a new click. Within 100 ms of the close it is dropped; otherwise the menu would open again
    // at once.
    if (GetTickCountMS() - LastPopupEnd <= 100)
        return;
    // exec() returns when the menu has closed, so the time taken on the next line is that of the
    // closing, not the opening.
    AMenu->exec(AControl->mapToGlobal(QPoint(0, AControl->height())));
    LastPopupEnd = GetTickCountMS();
}

void EnsureFormOnScreen(QWidget *AForm)
{
    if (!AForm || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QRect frame = AForm->frameGeometry();
    // Touching any screen is enough, so a window that is partly visible stays where the user put
    // it.
    for (const QScreen *s : QGuiApplication::screens())
        if (s->geometry().intersects(frame))
            return;
    if (const QScreen *primary = QGuiApplication::primaryScreen()) {
        QRect moved = frame;
        // Centred in the available area, which leaves out panels and task bars. The whole frame is
        // used because move() places a top-level window by its frame corner.
        moved.moveCenter(primary->availableGeometry().center());
        AForm->move(moved.topLeft());
    }
}

void FormatMinutesLabel(int32_t AMinutes, QLabel *ALabel)
{
    if (!ALabel)
        return;
    const QString text = vc::MinutesLabelText(AMinutes);
    ALabel->setText(text);
    // An empty text also hides the label, so a later call with a longer duration has to show it
    // again.
    ALabel->setVisible(!text.isEmpty());
}

void ShowUpDownMinutes(const QSpinBox *AUpDown, QLabel *ALabel)
{
    // Without a spin box the label is left untouched, not cleared.
    if (AUpDown)
        FormatMinutesLabel(AUpDown->value(), ALabel);
}

