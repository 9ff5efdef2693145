/*
 * Shows a DSP chain as a list with check boxes and turns clicks into changes of that chain. The
 * chain's own list is the only record: after an add, a removal or a move the rows are rebuilt from
 * it, and row i stands for item i. A change event from the chain triggers the same rebuild. Rows
 * are also altered by code, so FDisableCheckUpdate tells those changes apart from a click on a
 * check box. Every user action asks Allowed first.
 */
#include "player/panels/fr_dspmanager.h"

#include "audio/vc_dspmanager.h"
#include "audio/vc_plugins.h"
#include "controls/suaccessible.h"
#include "core/dspitems.h"
#include "core/settingbases.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "player/panels/frm_dspeq.h"
#include "player/panels/frm_dsplist.h"
#include "player/panels/frm_vstparam.h"
#include "player/reports/ui/frm_dspcompressor.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPalette>
#include <QVBoxLayout>

TDSPManagerFr::TDSPManagerFr(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("DSPManagerFr"));
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    lDSP = new QListWidget(this);
    lDSP->setObjectName(QStringLiteral("lDSP"));
    lDSP->setAccessibleName(QStringLiteral("DSP"));
    lDSP->setSelectionMode(QAbstractItemView::SingleSelection);
    lDSP->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(lDSP, 1);
    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](TSuButtonAcc *&AButton, const char *AName, const QString &AText,
                                  const QString &AHint) {
        AButton = new TSuButtonAcc(AText, this);
        AButton->setObjectName(QLatin1String(AName));
        AButton->setToolTip(AHint);
        // The captions are bare signs such as "+" or an arrow, so the hint doubles as the name
        // that a screen reader speaks.
        AButton->setAccessibleName(AHint);
        buttons->addWidget(AButton);
    };
    button(btDSPAdd, "btDSPAdd", QStringLiteral("+"), QStringLiteral("Add"));
    button(btDSPRemove, "btDSPRemove", QStringLiteral("-"), QStringLiteral("Remove"));
    button(btDSPUp, "btDSPUp", QStringLiteral("\u25B2"), QStringLiteral("Move up"));
    button(btDSPDown, "btDSPDown", QStringLiteral("\u25BC"), QStringLiteral("Move down"));
    button(btDSPConfig, "btDSPConfig", QStringLiteral("\u2026"), QStringLiteral("Configure"));
    btDSPUp->setProperty("tag", -1);
    btDSPDown->setProperty("tag", 1);
    buttons->addStretch(1);
    top->addLayout(buttons);

    connect(btDSPAdd, &QPushButton::clicked, this, [this] { btDSPAddClick(); });
    connect(btDSPRemove, &QPushButton::clicked, this, [this] { btDSPRemoveClick(); });
    connect(btDSPUp, &QPushButton::clicked, this, [this] { btDSPUpClick(-1); });
    connect(btDSPDown, &QPushButton::clicked, this, [this] { btDSPUpClick(1); });
    connect(btDSPConfig, &QPushButton::clicked, this, [this] { btDSPConfigClick(); });
    connect(lDSP, &QListWidget::itemDoubleClicked, this, [this] { btDSPConfigClick(); });
    // itemChanged also fires when code alters a row's check state or colour, which is why the
    // handler looks at FDisableCheckUpdate.
    connect(lDSP, &QListWidget::itemChanged, this, [this](QListWidgetItem *AItem) { lDSPItemChecked(AItem); });
}

// The change handler redraws lDSP, so it is unhooked before QWidget's destructor deletes the child
// widgets.
TDSPManagerFr::~TDSPManagerFr() { FChangeConnection.disconnect(); }

void TDSPManagerFr::SetDSPManager(TDSPManager *AValue)
{
    VC_ASSERT_MAIN_THREAD();
    // The old chain is let go before the pointer changes; otherwise its events would keep
    // rebuilding a list that shows another chain. With null the rebuild below simply leaves the
    // list empty.
    FChangeConnection.disconnect();
    FDSPManager = AValue;
    if (FDSPManager)
        FChangeConnection = FDSPManager->OnChange.connect(this, [this](TDSPManager *) {
            UpdateDSPListView();
            lDSP->viewport()->update();
        });
    UpdateDSPListView();
}

bool TDSPManagerFr::PluginTypeOff(const TDSPItemC *AItem)
{
    // Built-in effects do not depend on the plug-in switches, so they are never reported as off;
    // neither is a null item.
    if (!AItem || AItem->T == TDSPType::dspIntegrated)
        return false;
    const TSystemIniBase *s = GetPluginsSystemIni();
    if (AItem->PluginType == TPluginType::ptDSP)
        return !s->AllowWinampPlugins;
    if (AItem->PluginType == TPluginType::ptVST)
        return !s->AllowVstPlugins;
    return false;
}

void TDSPManagerFr::UpdateDSPListView()
{
    // The old value is put back rather than false. PaintRows does the same while called from here,
    // so the guard stays on until this method has finished.
    const bool was = FDisableCheckUpdate;
    FDisableCheckUpdate = true;
    const int current = lDSP->currentRow();
    lDSP->setUpdatesEnabled(false);
    lDSP->clear();
    TDSPItemsC *list = FDSPManager ? FDSPManager->DSPList() : nullptr;
    for (int i = 0; list && i < list->Count(); ++i) {
        const TDSPItemC *d = list->Items(i);
        auto *row = new QListWidgetItem(d->DispName, lDSP);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(d->State == TPluginState::psActive ? Qt::Checked : Qt::Unchecked);
    }
    // clear() loses the current row, so it is restored by number if it still exists. NoUpdate
    // makes it current without selecting it: after a rebuild, SelectedIndex gives -1 until a row
    // is selected again.
    if (current >= 0 && current < lDSP->count())
        lDSP->setCurrentRow(current, QItemSelectionModel::NoUpdate);
    PaintRows();
    lDSP->setUpdatesEnabled(true);
    FDisableCheckUpdate = was;
}

void TDSPManagerFr::PaintRows()
{
    TDSPItemsC *list = FDSPManager ? FDSPManager->DSPList() : nullptr;
    const QBrush normal = lDSP->palette().brush(QPalette::Text);
    const QBrush grey = lDSP->palette().brush(QPalette::Disabled, QPalette::Text);
    const bool was = FDisableCheckUpdate;
    // setForeground raises itemChanged; without the guard, colouring a row would be taken for a
    // click on its check box and start or stop the effect.
    FDisableCheckUpdate = true;
    for (int i = 0; i < lDSP->count(); ++i) {
        const bool off = list && i < list->Count() && PluginTypeOff(list->Items(i));
        lDSP->item(i)->setForeground(off ? grey : normal);
    }
    FDisableCheckUpdate = was;
}

bool TDSPManagerFr::Allowed() { return !UACCallback || UACCallback(this); }

// Gives the selected row, not merely the current one, or -1. A missing chain or list also gives
// -1, so callers may use FDSPManager and its list without a test once the result is 0 or more.
int TDSPManagerFr::SelectedIndex() const
{
    const QList<QListWidgetItem *> sel = lDSP->selectedItems();
    TDSPItemsC *list = FDSPManager ? FDSPManager->DSPList() : nullptr;
    if (sel.isEmpty() || !list)
        return -1;
    const int i = lDSP->row(sel.front());
    return i < list->Count() ? i : -1;
}

// Handles a click on a check box. By then the row already shows the new state, so a refused change
// has to be undone in the row.
void TDSPManagerFr::lDSPItemChecked(QListWidgetItem *AItem)
{
    if (FDisableCheckUpdate || !FDSPManager || !FDSPManager->DSPList())
        return;
    TDSPItemsC *list = FDSPManager->DSPList();
    const int idx = lDSP->row(AItem);
    if (idx < 0 || idx >= list->Count())
        return;
    TDSPItemC *d = list->Items(idx);
    const bool checked = AItem->checkState() == Qt::Checked;
    auto revert = [this, AItem, checked] {
        // Without the guard, setting the box back would call this handler again and run the
        // opposite action.
        FDisableCheckUpdate = true;
        AItem->setCheckState(checked ? Qt::Unchecked : Qt::Checked);
        FDisableCheckUpdate = false;
    };
    // Switching an effect on or off changes the chain like the buttons do.
    if (!Allowed()) {
        revert();
        return;
    }
    // Unchecking comes before the test of the plug-in type, so an effect can be switched off even
    // when its type is turned off in the settings.
    if (!checked) {
        d->State = TPluginState::psOff;
        FDSPManager->StopDSP(idx);
    } else if (PluginTypeOff(d)) {
        // The box is set back before the message opens, so the row shows the true state while the
        // user reads.
        revert();
        MyMessageBox(QStringLiteral("Plugins of this type are turned off. Please click the \"+\" button and turn on "
                                    "plugins (VST or Winamp DSP)."),
                     QStringLiteral("Plugins"), MB_ICONWARNING);
    } else {
        d->State = TPluginState::psActive;
        FDSPManager->StartDSP(idx);
    }
}

void TDSPManagerFr::btDSPAddClick()
{
    if (!Allowed() || !FDSPManager || !FDSPManager->DSPList())
        return;
    {
        TDSPListFrm dlg(window());
        if (dlg.exec() == QDialog::Accepted && dlg.SelectedDSP) {
            TDSPItemC *d = FDSPManager->DSPList()->Add();
            // The choice is copied while the dialog still exists; it is destroyed at the end of
            // this block.
            d->Assign(dlg.SelectedDSP);
            d->H = 0; // a copy of a catalogue entry, not a running plug-in
            // A new item starts switched off and with no parameters; it runs only once its box is
            // checked.
            d->State = TPluginState::psOff;
            d->Params.clear();
            UpdateDSPListView();
        }
    }
    lDSP->viewport()->update();
}

void TDSPManagerFr::btDSPRemoveClick()
{
    if (!Allowed())
        return;
    const int idx = SelectedIndex();
    if (idx < 0)
        return;
    TDSPItemsC *list = FDSPManager->DSPList();
    TDSPItemC *d = list->Items(idx);
    if (d->T == TDSPType::dspIntegrated) {
        // The window holds the item by reference: it goes first.
        switch (d->IntDSPKind) {
        case TIntDSPKind::dspEqualizer: CloseEqualizer(); break;
        case TIntDSPKind::dspCompressor: CloseCompressor(); break;
        case TIntDSPKind::dspGain: CloseGain(); break;
        }
    }
    // StopDSP finds the effect by its index, so it has to run while the item is still in the list.
    // After Delete the same index would mean the next effect.
    d->State = TPluginState::psOff;
    FDSPManager->StopDSP(idx);
    list->Delete(idx);
    UpdateDSPListView();
}

void TDSPManagerFr::btDSPUpClick(int ATag)
{
    if (!Allowed())
        return;
    const int idx = SelectedIndex();
    if (idx < 0)
        return;
    const int to = idx + ATag;
    // Moves past either end do nothing: row 0 with -1 gives -1, and row 2 of three with +1 gives
    // 3.
    if (to < 0 || to >= lDSP->count())
        return;
    FDSPManager->DSPList()->Items(idx)->SetIndex(to);
    UpdateDSPListView();
    // The moved row gets the focus but not the selection.
    lDSP->clearSelection();
    lDSP->setCurrentRow(to, QItemSelectionModel::NoUpdate);
    FDSPManager->StartAllDSPs(); // the effects run in the new order
}

// Opens the window that fits the item: a built-in effect's own dialog or a VST editor. A VST item
// that is not running, or any other kind of plug-in, does nothing.
void TDSPManagerFr::btDSPConfigClick()
{
    if (!Allowed())
        return;
    const int idx = SelectedIndex();
    if (idx < 0)
        return;
    TDSPItemC *d = FDSPManager->DSPList()->Items(idx);
    if (d->T == TDSPType::dspIntegrated) {
        switch (d->IntDSPKind) {
        case TIntDSPKind::dspEqualizer: ShowEqualizer(d); break;
        case TIntDSPKind::dspCompressor: ShowCompressor(d); break;
        case TIntDSPKind::dspGain: ShowGain(d); break;
        }
    } else if (d->PluginType == TPluginType::ptVST && d->H && IsBassVSTLoaded()) {
        BASS_VST_INFO info{};
        if (!BassVST().GetInfo(DWORD(d->H), &info) || !info.hasEditor) {
            MyMessageBox(QStringLiteral("No parameters window available"), QStringLiteral("VST"), MB_ICONINFORMATION);
            return;
        }
        // The item keeps its window in Frm, so a second Configure brings the open one to the front
        // instead of creating another.
        if (auto *open = qobject_cast<QWidget *>(d->Frm.get())) {
            open->show();
            open->raise();
            open->activateWindow();
            return;
        }
        auto w = std::make_unique<TFrmVSTParam>();
        if (FVSTUseTextUI) {
            w->resize(500, 400);
            w->BuildVSTTextUI(DWORD(d->H));
        } else {
            // Each side falls back to 600 by itself when the plug-in reports 0: 820 by 0 becomes
            // 820 by 600.
            w->resize(info.editorWidth ? int(info.editorWidth) : 600, info.editorHeight ? int(info.editorHeight) : 600);
            w->H = DWORD(d->H);
            BassVST().EmbedEditor(DWORD(d->H), w.get());
        }
        const QRect main = window()->frameGeometry();
        // Centres the window on the main one. With the main centre at (960, 540) and a 600 by 600
        // window, whose own centre is (299, 299), the corner goes to (661, 241).
        w->move(main.center() - w->rect().center());
        w->show();
        // Ownership passes to the item. The window has no parent widget, so nothing else would
        // delete it.
        d->Frm = std::move(w);
    }
}
