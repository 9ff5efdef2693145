/*
 * Puts stream outputs, notification requests and remote users on their cards as lists with
 * buttons, and writes changes straight into the player settings. A row's index is also the index
 * of its entry in the settings, so the handlers find the selected row, check it, change that entry
 * and refill the list. The stream outputs are read and changed here under TBroadcastLock; the
 * other two lists take no lock. Refilling a list that has check boxes sets a flag on the form, so
 * that the itemChanged signals it causes are not taken for a user's tick. Starting and stopping
 * streams and dropping statistics go through replaceable callbacks.
 */
#include "player/settings/frm_settings_lists.h"

#include "player/settings/frm_httprequest.h"
#include "player/settings/frm_remoteusers.h"
#include "player/settings/frm_settings.h"
#include "player/settings/settings_dialog.h"

#include "core/broadcastsettings.h"
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/urlsafety.h"
#include "playback/reporting.h"
#include "player/broadcast/ui/frm_encoderedit.h"
#include "player/playout/playerservices.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/commandhost.h"
#include "ui/interfacestrings_widgets.h"
#include "core/playerini.h"
#include "core/settingscollections.h"
#include "core/sysutils.h"
#include "player/broadcast/vc_notify.h"
#include "player/broadcast/vc_nowplaying.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// "Changes here apply at once.", the list and its buttons, below what the card holds.
template <class T>
T *ListPanel(QWidget *ACard, const char *AName, const QString &ASpoken, const QList<QPushButton *> &AButtons)
{
    // ACard must already have a layout, because the panel is appended to it. BuildPages therefore
    // creates these lists after the value pages.
    auto *panel = new QWidget(ACard);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(vc::NamedLabel(panel, "lbAppliesAtOnce", QStringLiteral("Changes here apply at once.")));
    auto *row = new QHBoxLayout;
    auto *list = new T(panel);
    list->setObjectName(QLatin1String(AName));
    list->setAccessibleName(ASpoken);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    row->addWidget(list, 1);
    auto *side = new QVBoxLayout;
    for (QPushButton *b : AButtons) {
        // The buttons come from Button() without a parent. This hands them to the panel, which
        // then destroys them.
        b->setParent(panel);
        side->addWidget(b);
    }
    side->addStretch(1);
    row->addLayout(side);
    col->addLayout(row);
    ACard->layout()->addWidget(panel);
    return list;
}

QPushButton *Button(const char *AName, const QString &ACaption)
{
    auto *b = new QPushButton(ACaption);
    b->setObjectName(QLatin1String(AName));
    return b;
}

// Returns -1 when nothing is selected, so callers must test for a negative row. Single selection
// makes the first selected item the only one.
int SelectedRow(const QListWidget *AList)
{
    const QList<QListWidgetItem *> sel = AList->selectedItems();
    return sel.isEmpty() ? -1 : AList->row(sel.first());
}

int SelectedRow(const QTreeWidget *AList)
{
    const QList<QTreeWidgetItem *> sel = AList->selectedItems();
    return sel.isEmpty() ? -1 : AList->indexOfTopLevelItem(sel.first());
}

} // namespace

namespace vc {

// ANumber is the number shown, so callers pass the index plus one. A display name replaces the
// format, bitrate and server altogether; output 2 without one, at 128 and with a server, reads "2.
// ", the format name, " 128k" and the server in parentheses.
QString OutputDescription(int ANumber, const TBroadcastOutput &AOutput, const TCustomEncoders *AEncoders)
{
    const QString lead = QStringLiteral("%1. ").arg(ANumber);
    // Trimming is for the test only: a name of blanks counts as none, while a real name is shown
    // with its own spacing.
    if (!AOutput.sDisplayName.trimmed().isEmpty())
        return lead + AOutput.sDisplayName;
    const QString format = AOutput.IsWMA() ? QStringLiteral("WMA") : GetEncoderName(AOutput.iFormat, AEncoders);
    const QString bitrate = AOutput.iFormat == 4 ? QString() : QStringLiteral("%1k").arg(AOutput.iBitrate);
    QString r = lead + format + QLatin1Char(' ') + bitrate;
    // The list is on screen: a server address never shows its login.
    if (!AOutput.sServer.isEmpty())
        r += QStringLiteral(" (%1)").arg(StripUrlCredentials(AOutput.sServer));
    return r;
}

} // namespace vc

TSettingsLists::TSettingsLists(TfrmSettings *AForm, TPlayerIni *APlayer, QWidget *ABroadcastCard, QWidget *ANotifyCard,
                               QWidget *AApiCard)
    : QObject(AForm),
      StartOutput([](int AIndex) {
          // The service is looked up at each call and not kept, so an output can be switched while
          // there is no broadcast service; then nothing happens.
          if (vc::ICmdBroadcast *b = vc::CommandBroadcast())
              b->StartBroadcastOutput(AIndex);
      }),
      StopOutput([](int AIndex) {
          if (vc::ICmdBroadcast *b = vc::CommandBroadcast())
              b->StopBroadcastOutput(AIndex);
      }),
      DeleteStatistics([](const QString &AId) {
          if (vc::IStatsService *s = vc::StatsService())
              s->DeleteDataForEncoder(AId);
      }),
      F(AForm), FPlayer(APlayer)
{
    BitBtn1 = Button("BitBtn1", QStringLiteral("Add"));
    BitBtn2 = Button("BitBtn2", QStringLiteral("Edit"));
    BitBtn3 = Button("BitBtn3", QStringLiteral("Delete"));
    lvEncoders = ListPanel<QTreeWidget>(ABroadcastCard, "lvEncoders", QStringLiteral("Stream outputs"),
                                        {BitBtn1, BitBtn2, BitBtn3});
    lvEncoders->setColumnCount(3);
    lvEncoders->setHeaderHidden(true);
    lvEncoders->setRootIsDecorated(false);
    lvEncoders->header()->setStretchLastSection(false);
    lvEncoders->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lvEncoders->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    lvEncoders->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    new vc::TReorderFilter(lvEncoders, [this](int ATarget) { MoveOutputTo(ATarget); });
    connect(lvEncoders, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *AItem, int AColumn) {
        // Column 0 holds the check box. Changes of the description or status text raise the same
        // signal and must not start or stop a stream.
        if (AColumn == 0)
            lvEncodersChange(lvEncoders->indexOfTopLevelItem(AItem));
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(false); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn1Click(true); });
    // Goes through the button, so a double click edits the selected row just as Edit does.
    connect(lvEncoders, &QTreeWidget::itemDoubleClicked, BitBtn2, &QPushButton::click);
    connect(BitBtn3, &QPushButton::clicked, this, &TSettingsLists::BitBtn3Click);
    if (F->tmrStatusChecker)
        connect(F->tmrStatusChecker, &QTimer::timeout, this, &TSettingsLists::RefreshStatus);

    BitBtn4 = Button("BitBtn4", QStringLiteral("Add"));
    BitBtn5 = Button("BitBtn5", QStringLiteral("Edit"));
    BitBtn6 = Button("BitBtn6", QStringLiteral("Delete"));
    btTestNotification = Button("btTestNotification", QStringLiteral("Test notification"));
    lvHTTPRequests = ListPanel<QListWidget>(ANotifyCard, "lvHTTPRequests", QStringLiteral("Notification requests"),
                               {BitBtn4, BitBtn5, BitBtn6, btTestNotification});
    btAddRemoteUser = Button("btAddRemoteUser", QStringLiteral("Add"));
    btEditRemoteUser = Button("btEditRemoteUser", QStringLiteral("Edit"));
    btDeleteRemoteUser = Button("btDeleteRemoteUser", QStringLiteral("Delete"));
    lvRemoteUsers = ListPanel<QListWidget>(AApiCard, "lvRemoteUsers", QStringLiteral("Users"),
                              {btAddRemoteUser, btEditRemoteUser, btDeleteRemoteUser});

    connect(lvHTTPRequests, &QListWidget::itemChanged, this, [this] {
        // While FillHTTPRequestList builds the rows, a new item counts as unticked and already
        // raises this signal. Without the test, the loop below would clear Enabled before the fill
        // had read it.
        if (F->FUpdatingHTTP)
            return;
        THTTPRequests *reqs = FPlayer->GetHTTPReq();
        // The signal is handled without asking which item changed, so the ticks of all rows are
        // copied. Both counts limit the loop in case rows and requests differ.
        for (int i = 0; i < lvHTTPRequests->count() && i < reqs->Count(); ++i)
            reqs->Items(i)->Enabled = lvHTTPRequests->item(i)->checkState() == Qt::Checked;
    });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(false); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn4Click(true); });
    connect(lvHTTPRequests, &QListWidget::itemDoubleClicked, BitBtn5, &QPushButton::click);
    connect(BitBtn6, &QPushButton::clicked, this, &TSettingsLists::BitBtn6Click);
    connect(btTestNotification, &QPushButton::clicked, this, &TSettingsLists::btTestNotificationClick);
    connect(btAddRemoteUser, &QPushButton::clicked, this, &TSettingsLists::btAddRemoteUserClick);
    connect(btEditRemoteUser, &QPushButton::clicked, this, &TSettingsLists::btEditRemoteUserClick);
    connect(lvRemoteUsers, &QListWidget::itemDoubleClicked, btEditRemoteUser, &QPushButton::click);
    connect(btDeleteRemoteUser, &QPushButton::clicked, this, &TSettingsLists::btDeleteRemoteUserClick);
}

void TSettingsLists::FillHTTPRequestList()
{
    F->FUpdatingHTTP = true;
    lvHTTPRequests->clear();
    const THTTPRequests *reqs = FPlayer->GetHTTPReq();
    for (int i = 0; i < reqs->Count(); ++i) {
        const THTTPRequest *r = reqs->Items(i);
        // Passing the list to the constructor appends the item, which keeps row i equal to request
        // i. A request without a name is shown by its URL.
        auto *item = new QListWidgetItem(r->Name.isEmpty() ? r->URL : r->Name, lvHTTPRequests);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(r->Enabled ? Qt::Checked : Qt::Unchecked);
    }
    F->FUpdatingHTTP = false;
}

void TSettingsLists::FillRemoteUserList()
{
    lvRemoteUsers->clear();
    const TRemoteUsers *users = FPlayer->GetRemoteUsers();
    for (int i = 0; i < users->Count(); ++i)
        lvRemoteUsers->addItem(users->Items(i)->Username);
}

void TSettingsLists::BitBtn4Click(bool AEdit)
{
    const int row = SelectedRow(lvHTTPRequests);
    if (AEdit && row < 0)
        return;
    TFrmHttpRequest f(FPlayer, F);
    // An index of -1 tells the dialog to add a request instead of editing one.
    f.Idx = AEdit ? row : -1;
    if (f.exec() == QDialog::Accepted)
        FillHTTPRequestList();
}

void TSettingsLists::BitBtn6Click()
{
    const int row = SelectedRow(lvHTTPRequests);
    THTTPRequests *reqs = FPlayer->GetHTTPReq();
    if (row < 0 || row >= reqs->Count())
        return;
    if (MyMessageBox(QStringLiteral("Are you sure you want to delete selected HTTP request?"), QStringLiteral("Delete"),
                     MB_YESNO | MB_ICONWARNING)
        != IDYES)
        return;
    reqs->Delete(row);
    FillHTTPRequestList();
}

void TSettingsLists::btTestNotificationClick()
{
    const int row = SelectedRow(lvHTTPRequests);
    THTTPRequests *reqs = FPlayer->GetHTTPReq();
    if (row < 0 || row >= reqs->Count())
        return;
    const THTTPRequest *r = reqs->Items(row);
    bool sent = false;
    // At most one of these three kinds is sent, tried in the order server, silence, errors. A
    // request with NotifySilence and NotifyErrors both set goes out as ntSilence.
    if (r->NotifyServer || r->NotifySilence || r->NotifyErrors) {
        const vc::TVcNotifyType kind = r->NotifyServer    ? vc::TVcNotifyType::ntServer
                                       : r->NotifySilence ? vc::TVcNotifyType::ntSilence
                                                          : vc::TVcNotifyType::ntError;
        vc::SendNotification(QStringLiteral("Test notitication"), kind, row);
        sent = true;
    }
    // Independent of the kinds above, so a request that also has NotifyPlayback set makes two
    // calls. With none of the four flags set nothing goes out and the warning is shown.
    if (r->NotifyPlayback) {
        vc::TestHTTPRequest(row);
        sent = true;
    }
    if (sent)
        MyMessageBox(QStringLiteral("Test notification sent"), QStringLiteral("Test"), MB_ICONINFORMATION);
    else
        MyMessageBox(QStringLiteral("Notification not sent. Please check settings."), QStringLiteral("Test"),
                     MB_ICONWARNING);
}

void TSettingsLists::btAddRemoteUserClick()
{
    TRemoteUsers *users = FPlayer->GetRemoteUsers();
    // The editor works on an entry that is already in the collection. If it is cancelled, that
    // entry is removed again as the last one, so nothing else may be added in between.
    TRemoteUser *u = users->Add();
    if (EditRemoteUser(F, u)) {
        FillRemoteUserList();
        return;
    }
    users->Delete(users->Count() - 1);
}

void TSettingsLists::btEditRemoteUserClick()
{
    const int row = SelectedRow(lvRemoteUsers);
    TRemoteUsers *users = FPlayer->GetRemoteUsers();
    if (row < 0 || row >= users->Count())
        return;
    if (EditRemoteUser(F, users->Items(row)))
        FillRemoteUserList();
}

void TSettingsLists::btDeleteRemoteUserClick()
{
    const int row = SelectedRow(lvRemoteUsers);
    TRemoteUsers *users = FPlayer->GetRemoteUsers();
    if (row < 0 || row >= users->Count())
        return;
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Delete"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    users->Delete(row);
    FillRemoteUserList();
}

// ---- stream outputs -------------------------------------------------------------------------

void TSettingsLists::FillEncoderList()
{
    // Building the rows raises itemChanged for column 0. The flag makes lvEncodersChange ignore
    // this, or a refill would write back half-built rows.
    F->bInUpdateList = true;
    {
        TBroadcastLock lock;
        lvEncoders->clear();
        const TBroadcastOutputs *outs = FPlayer->BOutputs;
        for (int i = 0; i < outs->Count(); ++i) {
            const TBroadcastOutput *o = outs->Items(i);
            auto *item = new QTreeWidgetItem(lvEncoders);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
            item->setCheckState(0, o->bEnabled ? Qt::Checked : Qt::Unchecked);
            item->setText(1, vc::OutputDescription(i + 1, *o, FPlayer->CustomEncoders));
            // A placeholder until the next RefreshStatus writes the real state, so each refill
            // shows it for a moment.
            item->setText(2, QStringLiteral("n/a"));
        }
    }
    F->bInUpdateList = false;
}

void TSettingsLists::RefreshStatus()
{
    // Called before the lock is taken; only the reading of the states below is done under it.
    FPlayer->UpdateEncoderStatus();
    TBroadcastLock lock;
    const TBroadcastOutputs *outs = FPlayer->BOutputs;
    // Silences the list's own signals while texts and colours change. The view still repaints,
    // since it listens to its model, which is not blocked.
    const QSignalBlocker block(lvEncoders);
    // Outputs and rows are matched by index, and either side may be longer until the next refill,
    // so both counts limit the loop.
    for (int i = 0; i < outs->Count() && i < lvEncoders->topLevelItemCount(); ++i) {
        const QString status = outs->Items(i)->Status == QLatin1String("idle") ? QStringLiteral("connecting")
                                                                               : outs->Items(i)->Status;
        QTreeWidgetItem *item = lvEncoders->topLevelItem(i);
        item->setText(2, status);
        if (status == QLatin1String("connecting"))
            item->setForeground(2, QBrush(Qt::red));
        else if (status == QLatin1String("active"))
            item->setForeground(2, QBrush(Qt::darkGreen));
        else
            item->setData(2, Qt::ForegroundRole, QVariant());
    }
}

void TSettingsLists::lvEncodersChange(int ARow)
{
    if (F->bInUpdateList || ARow < 0 || !lvEncoders->topLevelItem(ARow))
        return;
    bool was = false, now = false;
    {
        // The old and new states are taken under the lock, and the lock ends before the callbacks
        // below run.
        TBroadcastLock lock;
        if (ARow >= FPlayer->BOutputs->Count())
            return;
        TBroadcastOutput *o = FPlayer->BOutputs->Items(ARow);
        was = o->bEnabled;
        now = lvEncoders->topLevelItem(ARow)->checkState(0) == Qt::Checked;
        o->bEnabled = now;
    }
    // The box on the page counts here, not the stored setting, so a tick not yet confirmed with OK
    // already applies. Switching an output off stops it whatever this box says; switching one on
    // starts it only while the box is ticked.
    const QCheckBox *broadcasting = F->Control<QCheckBox>("cbBroadcast");
    if (was && !now) {
        if (StopOutput)
            StopOutput(ARow);
    } else if (!was && broadcasting && broadcasting->isChecked()) {
        if (StartOutput)
            StartOutput(ARow);
    }
}

void TSettingsLists::MoveOutputTo(int ATo)
{
    const int from = SelectedRow(lvEncoders);
    {
        TBroadcastLock lock;
        const int n = FPlayer->BOutputs->Count();
        // Checked under the lock, so the count cannot go stale before SetIndex. Dropping a row
        // onto itself, or a step beyond either end, changes nothing.
        if (from < 0 || from >= n || ATo < 0 || ATo >= n || ATo == from)
            return;
        FPlayer->BOutputs->Items(from)->SetIndex(ATo);
    }
    // The lock has ended by now; FillEncoderList takes its own. Refilling also renumbers the
    // descriptions, which begin with the position.
    FillEncoderList();
    // The refill dropped the selection. Selecting the moved row again lets repeated steps carry
    // the same output along: from row 1 to 2, then from 2 to 3.
    if (QTreeWidgetItem *item = lvEncoders->topLevelItem(ATo))
        lvEncoders->setCurrentItem(item);
}

void TSettingsLists::BitBtn1Click(bool AEdit)
{
    const int row = SelectedRow(lvEncoders);
    if (AEdit && row < 0)
        return;
    TEncoderEditFrm f(F);
    ApplyDefaultFormFont(&f);
    // As with the requests, -1 means a new output, which is why a missing selection is refused
    // above for Edit only.
    f.Idx = AEdit ? row : -1;
    f.BroadcastSettings = FPlayer;
    if (f.sConfirm)
        f.sConfirm->setText(InterfaceString(47));
    f.HelpFilePath = GetHelpFileName();
    f.LangFilePath = GetLangFileName();
    f.LangFileSect = QStringLiteral("Settings.Captions");
    f.InitFunction = [](QWidget *AForm) { ApplyFormSettings(AForm); };
    if (f.exec() == QDialog::Accepted)
        FillEncoderList();
}

void TSettingsLists::BitBtn3Click()
{
    const int row = SelectedRow(lvEncoders);
    if (row < 0)
        return;
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Delete"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    {
        TBroadcastLock lock;
        // The row was read before the question was shown, and the outputs may have changed while
        // it was open, so it is checked again under the lock.
        if (row >= FPlayer->BOutputs->Count())
            return;
        // The order matters: the stream is stopped while its index still names it, and the
        // statistics are dropped while EncoderID can still be read. Only then is the output
        // deleted, which moves the later ones up by one.
        if (StopOutput)
            StopOutput(row);
        if (DeleteStatistics)
            DeleteStatistics(FPlayer->BOutputs->Items(row)->EncoderID);
        FPlayer->BOutputs->Delete(row);
    }
    FillEncoderList();
}
