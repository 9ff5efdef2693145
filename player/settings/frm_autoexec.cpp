/*
 * Edits the player's start-up commands as rows of a list widget. The constructor fills the rows
 * from AutostartCommands, the three buttons and a double click change the rows alone, and accept()
 * is the one place that writes them back, so closing any other way leaves the settings as they
 * were. FPlayer is held by pointer and must outlive the form.
 */
#include "player/settings/frm_autoexec.h"

#include "player/settings/settings_dialog.h"

#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "player/panels/frm_additem.h"
#include "player/scheduler/ui/frm_inscommand.h"

#include <QListWidget>
#include <QVBoxLayout>

TAutoexecFrm::TAutoexecFrm(TPlayerIni *APlayer, QWidget *AParent) : TFormEx(AParent), FPlayer(APlayer)
{
    setObjectName(QStringLiteral("AutoexecStartup"));
    setWindowTitle(QStringLiteral("Startup commands"));
    auto *root = new QVBoxLayout(this);
    lvCommands = new QListWidget(this);
    lvCommands->setObjectName(QStringLiteral("lvCommands"));
    lvCommands->setAccessibleName(QStringLiteral("Startup commands"));
    lvCommands->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvCommands->addItems(FPlayer->AutostartCommands);
    root->addWidget(lvCommands);
    auto *row = new QHBoxLayout;
    btAdd = vc::NamedButton(this, "btAdd", QStringLiteral("Add action"));
    btEdit = vc::NamedButton(this, "btEdit", QStringLiteral("Edit action"));
    btDelete = vc::NamedButton(this, "btDelete", QStringLiteral("Delete action"));
    for (QPushButton *b : {btAdd, btEdit, btDelete})
        row->addWidget(b);
    row->addStretch(1);
    root->addLayout(row);
    connect(btAdd, &QPushButton::clicked, this, &TAutoexecFrm::btAddClick);
    connect(btEdit, &QPushButton::clicked, this, &TAutoexecFrm::btEditClick);
    connect(btDelete, &QPushButton::clicked, this, &TAutoexecFrm::btDeleteClick);
    connect(lvCommands, &QListWidget::itemDoubleClicked, this, &TAutoexecFrm::btEditClick);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, root);
    btOK = b.OK;
    btCancel = b.Cancel;
}

void TAutoexecFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    // Show events come again when the window is hidden and shown, so the translation and the form
    // settings are applied on the first one only.
    if (FShown)
        return;
    FShown = true;
    TranslateForm(this, QStringLiteral("AutoexecStartup"), false, QStringLiteral("Caption"));
    ApplyFormSettings(this);
}

QString TAutoexecFrm::StoredCommand(const QString &AEntry)
{
    static const QString ext = QStringLiteral(".command");
    // The ending is cut once: "Next.COMMAND" becomes "Next", and "a.command.command" becomes
    // "a.command".
    return AEntry.endsWith(ext, Qt::CaseInsensitive) ? AEntry.chopped(ext.size()) : AEntry;
}

void TAutoexecFrm::btAddClick()
{
    QString entry;
    if (!vc::ShowInsertCommandDialog(entry, this))
        return;
    lvCommands->addItem(StoredCommand(entry));
}

void TAutoexecFrm::btEditClick()
{
    const QList<QListWidgetItem *> sel = lvCommands->selectedItems();
    // No selection, or several selected rows, leaves the list as it is.
    if (sel.size() != 1)
        return;
    sel.first()->setText(MyInputBox(QStringLiteral("Edit"), QString(), sel.first()->text()));
}

void TAutoexecFrm::btDeleteClick()
{
    const QList<QListWidgetItem *> sel = lvCommands->selectedItems();
    if (sel.isEmpty())
        return;
    if (MyMessageBox(InterfaceString(31), QString(), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // Deleting an item also takes it out of its list widget; sel is a separate list, so the
    // removals do not disturb the loop.
    qDeleteAll(sel);
}

void TAutoexecFrm::accept()
{
    // The texts are gathered in row order, so the order on screen is the one stored; an empty list
    // clears the setting.
    QStringList lines;
    for (int i = 0; i < lvCommands->count(); ++i)
        lines << lvCommands->item(i)->text();
    FPlayer->AutostartCommands = lines;
    TFormEx::accept();
}

void ShowStartupCommands(QWidget *AOwner, TPlayerIni &APlayer)
{
    TAutoexecFrm f(&APlayer, AOwner);
    f.exec();
}
