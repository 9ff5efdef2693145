#pragma once
// The widget side of core/uihelpers.h: selection colours of list views, batch changes to
// groups of controls and menu items, menus below a control, windows kept on a screen, and
// a label that shows a number of minutes as days, hours and minutes.
#include "core/uihelpers.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <cstdint>

class QAbstractItemView;
class QAction;
class QLabel;
class QMenu;
class QSpinBox;
class QWidget;

// The selection colours of a list or tree: with the system style the system highlight
// colour, else AColor. The view's palette gets the colour as the active highlight and, as
// the inactive highlight, the same hue and saturation 0.2 lighter (also the colour for the
// row under the mouse). ACurrentSystem remembers the style applied.
void ApplyTreeSelectionStyle(QAbstractItemView *ATree, bool ASystemStyle, TColor AColor,
                             bool &ACurrentSystem);

// --- Controls and windows ----------------------------------------------------------------
void SetControlsEnabled(const QList<QWidget *> &AControls, bool AEnabled);
void SetControlsVisible(const QList<QWidget *> &AControls, bool AVisible);
void SetControlsLeft(const QList<QWidget *> &AControls, int32_t ALeft);
void SetControlsTop(const QList<QWidget *> &AControls, int32_t ATop);
void SetMenuItemsEnabled(const QList<QAction *> &AItems, bool AEnabled);
void SetMenuItemsVisible(const QList<QAction *> &AItems, bool AVisible);
// Moves a row of controls so that the first starts at ALeft, the gaps kept.
void MoveControlsHorz(const QList<QWidget *> &AControls, int32_t ALeft);
// The largest width; ALimit instead when ALimit is above 0 and smaller.
int32_t GetMaxControlWidth(const QList<QWidget *> &AControls, int32_t ALimit);
// Label left + width of its text + ScaleByDPI(AGap): where controls behind the label start.
int32_t GetLabelRight(const QLabel *ALabel, int32_t AGap);
// Shows the menu below the control's bottom-left corner; a call within 100 ms of the end of
// the previous popup is ignored (the click that closed the menu must not reopen it).
void PopupMenuBelow(QWidget *AControl, QMenu *AMenu);
// The colour dialog with the custom colours kept as colour names (#rrggbb); on OK AColor
// and ACustom take the dialog's; false (nothing changed) on Cancel.
bool PickColorWithCustom(QColor &AColor, QStringList &ACustom, QWidget *AParent = nullptr);
// A window that lies on no screen is centred on the primary screen.
void EnsureFormOnScreen(QWidget *AForm);
// Shows "(1 day 2 hours 5 minutes)" for 1565 minutes; hides the label below 60 minutes.
void FormatMinutesLabel(int32_t AMinutes, QLabel *ALabel);
// FormatMinutesLabel with the value of a number box.
void ShowUpDownMinutes(const QSpinBox *AUpDown, QLabel *ALabel);

