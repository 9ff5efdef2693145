#pragma once
// The user interface of one DSP chain: its items with a check box each (checked =
// running), and buttons to add, remove, move and configure them. The frame edits the
// chain's list in place and never owns the chain or its items. Main thread only.
//
// Plug-in items are LV2 plug-ins (platform/lv2host); Configure opens a running one's
// parameter window (TFrmVSTParam).
#include "core/signal.h"

#include <QWidget>
#include <functional>

class QListWidget;
class QListWidgetItem;
class TDSPItemC;
class TDSPManager;
class TSuButtonAcc;

class TDSPManagerFr : public QWidget
{
    Q_OBJECT
public:
    // The permission test before a change: true allows; unset allows everything.
    using TUACCallback = std::function<bool(QObject *Sender)>;

    explicit TDSPManagerFr(QWidget *AParent = nullptr);
    ~TDSPManagerFr() override;

    TDSPManager *DSPManager() const { return FDSPManager; }
    // Binds the frame (nil unbinds); every change of the chain redraws the list.
    void SetDSPManager(TDSPManager *AValue);
    // Rebuilds the rows from the chain; starts and stops nothing.
    void UpdateDSPListView();

    void btDSPAddClick();
    void btDSPRemoveClick();
    // ATag: -1 up, +1 down.
    void btDSPUpClick(int ATag);
    void btDSPConfigClick();

    // Whether the item's kind of plug-in is switched off in the settings (its row is grey).
    static bool PluginTypeOff(const TDSPItemC *AItem);

    QListWidget *lDSP;
    TSuButtonAcc *btDSPAdd, *btDSPRemove, *btDSPUp, *btDSPDown, *btDSPConfig;
    TUACCallback UACCallback;
    bool FVSTUseTextUI = false;

private:
    bool Allowed();
    void lDSPItemChecked(QListWidgetItem *AItem);
    void PaintRows();
    int SelectedIndex() const;

    TDSPManager *FDSPManager = nullptr;
    vc::ScopedConnection FChangeConnection;
    bool FDisableCheckUpdate = false;
};
