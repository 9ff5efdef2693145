#include "player/settings/frm_settings_lists.h"

#include "player/settings/frm_httprequest.h"
#include "player/settings/frm_remoteusers.h"
#include "player/settings/frm_settings.h"
#include "player/settings/settings_dialog.h"

#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/settingscollections.h"
#include "core/sysutils.h"
#include "player/broadcast/vc_notify.h"
#include "player/broadcast/vc_nowplaying.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// "Changes here apply at once.", the list and its buttons, below what the card holds.
QListWidget *ListPanel(QWidget *ACard, const char *AName, const QString &ASpoken, const QList<QPushButton *> &AButtons)
{
    auto *panel = new QWidget(ACard);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(vc::NamedLabel(panel, "lbAppliesAtOnce", QStringLiteral("Changes here apply at once.")));
    auto *row = new QHBoxLayout;
    auto *list = new QListWidget(panel);
    list->setObjectName(QLatin1String(AName));
    list->setAccessibleName(ASpoken);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    row->addWidget(list, 1);
    auto *side = new QVBoxLayout;
    for (QPushButton *b : AButtons) {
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

int SelectedRow(const QListWidget *AList)
{
    const QList<QListWidgetItem *> sel = AList->selectedItems();
    return sel.isEmpty() ? -1 : AList->row(sel.first());
}

} // namespace

TSettingsLists::TSettingsLists(TfrmSettings *AForm, TPlayerIni *APlayer, QWidget *ANotifyCard, QWidget *AApiCard)
    : QObject(AForm), F(AForm), FPlayer(APlayer)
{
    BitBtn4 = Button("BitBtn4", QStringLiteral("Add"));
    BitBtn5 = Button("BitBtn5", QStringLiteral("Edit"));
    BitBtn6 = Button("BitBtn6", QStringLiteral("Delete"));
    btTestNotification = Button("btTestNotification", QStringLiteral("Test notification"));
    lvHTTPRequests = ListPanel(ANotifyCard, "lvHTTPRequests", QStringLiteral("Notification requests"),
                               {BitBtn4, BitBtn5, BitBtn6, btTestNotification});
    btAddRemoteUser = Button("btAddRemoteUser", QStringLiteral("Add"));
    btEditRemoteUser = Button("btEditRemoteUser", QStringLiteral("Edit"));
    btDeleteRemoteUser = Button("btDeleteRemoteUser", QStringLiteral("Delete"));
    lvRemoteUsers = ListPanel(AApiCard, "lvRemoteUsers", QStringLiteral("Users"),
                              {btAddRemoteUser, btEditRemoteUser, btDeleteRemoteUser});

    connect(lvHTTPRequests, &QListWidget::itemChanged, this, [this] {
        if (F->FUpdatingHTTP)
            return;
        THTTPRequests *reqs = FPlayer->GetHTTPReq();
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
    if (r->NotifyServer || r->NotifySilence || r->NotifyErrors) {
        const vc::TVcNotifyType kind = r->NotifyServer    ? vc::TVcNotifyType::ntServer
                                       : r->NotifySilence ? vc::TVcNotifyType::ntSilence
                                                          : vc::TVcNotifyType::ntError;
        vc::SendNotification(QStringLiteral("Test notitication"), kind, row);
        sent = true;
    }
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
