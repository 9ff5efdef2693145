/*
 * Runs a dialog that edits an ordered list of event actions, one text row per action, and routes
 * the editing of a row to a dialog suited to its kind. The caller fills the rows with SetActions,
 * runs the dialog and reads them back with Actions; the list widget itself is the only store.
 * Edits go through EditSpecialItem, whose result code tells whether the row is replaced, left
 * alone or offered as plain text. Dragging and the move buttons both reorder by taking one row out
 * and inserting it again. OK passes through a check that can keep the dialog open.
 */
#include "player/scheduler/ui/frm_eventactions.h"

#include "controls/formbase.h"
#include "core/entrykinds.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "playback/commands.h"
#include "playback/reporting.h"
#include "playback/textfiles.h"
#include "player/scheduler/ui/frm_inscommand.h"
#include "player/scheduler/ui/frm_schedulewiz.h"
#include "player/scheduler/vc_itemeditors.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc {

namespace {

// The one-line entry: the registered dialog, else a plain input dialog.
bool InputText(const QString &ACaption, const QString &APrompt, QString &AValue)
{
    // AValue is both the preset text and the result; in the plain dialog below, Cancel leaves it
    // as it was.
    if (ItemEditors().InputQuery)
        return ItemEditors().InputQuery(ACaption, APrompt, AValue);
    bool ok = false;
    const QString s = QInputDialog::getText(nullptr, ACaption, APrompt, QLineEdit::Normal, AValue, &ok);
    if (ok)
        AValue = s;
    return ok;
}

// An editor that takes the item and gives a new one.
int RunItemEditor(const std::function<bool(QString &, const QString &)> &AEditor, const QString &AItem,
                  QString &ANewItem)
{
    // An editor that isn't registered counts as cancelled. Returning 0 instead would make
    // EditFocused offer the raw entry as plain text.
    if (!AEditor)
        return 1;
    QString item;
    if (!AEditor(item, AItem))
        return 1;
    ANewItem = item;
    return 2;
}

} // namespace

// Returns 0 when the entry is of no special kind, 1 when the kind is known but nothing changed,
// and 2 when ANewItem holds a replacement. With ACheckOnly no editor opens, so the answer is just
// 0 or 1.
int EditSpecialItem(const QString &AItem, const QString &ATitle, QString &ANewItem, QString &ANewTitle,
                    bool AHideTitle, bool ACheckOnly)
{
    VC_ASSERT_MAIN_THREAD();
    // The outputs are cleared before AItem and ATitle are read, so a caller must not pass the same
    // string as input and output.
    ANewItem.clear();
    ANewTitle.clear();
    TItemEditors &ed = ItemEditors();
    QString item, title;
    // In the order the kinds are told apart: the first that matches decides.
    if (IsTTSEntry(AItem))
        return ACheckOnly ? 1 : RunItemEditor(ed.AddTTS, AItem, ANewItem);
    if (IsTrackListEntry(AItem))
        return ACheckOnly ? 1 : RunItemEditor(ed.AddTrackList, AItem, ANewItem);
    // Kinds with a broadcast title: the editor gives both.
    auto titled = [&](bool AOk) {
        // The editor has already run by now: its call is the argument, so item and title are
        // filled before this test. On Cancel they are dropped and the outputs stay empty.
        if (!AOk)
            return 1;
        ANewItem = item;
        ANewTitle = title;
        return 2;
    };
    if (IsURL(AItem)) {
        if (ACheckOnly || !ed.AddURL)
            return 1;
        // Without a profile the editor still opens, with an empty history, and the address is not
        // remembered.
        TProfile *p = Profile();
        const QStringList history = p ? SplitTextLines(p->UrlHistory) : QStringList();
        const int r = titled(ed.AddURL(item, title, history, AHideTitle, AItem, ATitle));
        if (r == 2 && p)
            p->UrlHistory = AddToRecentList(p->UrlHistory, item);
        return r;
    }
    // The && makes a missing editor look like a cancelled one, giving 1 without a call.
    if (IsPauseEntry(AItem))
        return ACheckOnly ? 1 : titled(ed.TimedPause && ed.TimedPause(item, title, AItem, ATitle));
    if (IsDTMFEntry(AItem))
        return ACheckOnly ? 1 : RunItemEditor(ed.DTMFGen, AItem, ANewItem);
    if (IsTeaserEntry(AItem))
        return ACheckOnly ? 1 : titled(ed.Teaser && ed.Teaser(item, title, AItem, ATitle, 0));
    if (IsCommentEntry(AItem)) {
        if (ACheckOnly)
            return 1;
        // Only the text before the suffix is shown for editing: "Check levels.comment" has 20
        // characters, less 8 leaves "Check levels". The suffix is put back afterwards, so the
        // entry stays a comment.
        QString text = AItem.left(AItem.size() - int(qstrlen(".comment")));
        if (!InputText(QStringLiteral("Comment"), QStringLiteral("Comment"), text))
            return 1;
        ANewItem = text + QStringLiteral(".comment");
        ANewTitle = ATitle;
        return 2;
    }
    // Recognised, but there is nothing to edit; 1 keeps the caller from opening the plain text
    // prompt.
    if (IsHourMarkerEntry(AItem))
        return 1;
    if (IsLineInEntry(AItem))
        return ACheckOnly ? 1 : titled(ed.AddLineIn && ed.AddLineIn(item, title, false, AItem, ATitle));
    if (IsContainerEntry(AItem))
        return ACheckOnly ? 1 : RunItemEditor(ed.Container, AItem, ANewItem);
    return 0;
}

// ---- the list ---------------------------------------------------------------------------------

TActionListView::TActionListView(QWidget *AParent) : QListWidget(AParent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void TActionListView::dragEnterEvent(QDragEnterEvent *AEvent)
{
    if (AEvent->source() == this)
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TActionListView::dragMoveEvent(QDragMoveEvent *AEvent)
{
    if (AEvent->source() == this)
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

// The row is moved here by hand, and only for a drag that began in this list.
void TActionListView::dropEvent(QDropEvent *AEvent)
{
    // Only moves inside the list; the model's own drop would copy the rows.
    if (AEvent->source() != this) {
        AEvent->ignore();
        return;
    }
    DropAt(AEvent->position().toPoint());
    // After a drag that ends as a move, Qt's item view removes the selected rows. DropAt leaves
    // the moved row selected, so reporting MoveAction would delete it.
    AEvent->setDropAction(Qt::IgnoreAction);
    AEvent->accept();
}

void TActionListView::DropAt(const QPoint &APos)
{
    // Just the current row moves, even when several are selected.
    const int from = currentRow();
    if (from < 0)
        return;
    QListWidgetItem *target = itemAt(APos);
    // A drop below the last row means the end. The index is taken before the row is removed and is
    // its final place: in A B C D, dropping A on C gives from 0, to 2 and the order B C A D;
    // dropping D on B gives A D B C.
    const int to = target ? row(target) : count() - 1;
    if (to == from)
        return;
    // takeItem hands the item over without deleting it, so it has to be inserted again or it would
    // leak.
    QListWidgetItem *it = takeItem(from);
    insertItem(to, it);
    clearSelection();
    setCurrentItem(it);
}

// ---- the dialog ------------------------------------------------------------------------------

TEventActionsFrm::TEventActionsFrm(QWidget *AParent) : QDialog(AParent)
{
    VC_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("EventActionsFrm"));
    setWindowTitle(QStringLiteral("Event Actions"));
    auto *main = new QHBoxLayout(this);
    lActions2 = new TActionListView(this);
    lActions2->setObjectName(QStringLiteral("lActions2"));
    // Lets eventFilter see the list's key presses before the list does.
    lActions2->installEventFilter(this);
    main->addWidget(lActions2, 1);
    auto *side = new QVBoxLayout;
    // Buttons are stacked in the order of these calls; the stretch added between them pushes OK
    // and Cancel to the bottom.
    auto mk = [&](QPushButton *&B, const char *AName, const char *ACaption) {
        B = new QPushButton(QString::fromLatin1(ACaption), this);
        B->setObjectName(QString::fromLatin1(AName));
        side->addWidget(B);
    };
    mk(BitBtn3, "BitBtn3", "Add action");
    mk(BitBtn4, "BitBtn4", "Edit action");
    mk(BitBtn9, "BitBtn9", "Delete action");
    mk(Button4, "Button4", "Move up");
    mk(Button3, "Button3", "Move down");
    side->addStretch();
    mk(Button1, "Button1", "OK");
    mk(Button2, "Button2", "Cancel");
    main->addLayout(side);
    resize(560, 320);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("Track or playlist..."), this, &TEventActionsFrm::AddFiles);
    PopupMenu1->addAction(QStringLiteral("Command..."), this, &TEventActionsFrm::AddCommand);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Comment..."), this, &TEventActionsFrm::AddComment);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("Wizard..."), this, &TEventActionsFrm::AddWizard);

    SuPosSave1 = new TSuPosSave(this);
    SuPosSave1->SetIniFileName(TSuPosSave::DefaultIniFileName());
    SuPosSave1->SetKey(QStringLiteral("Vc.EventActions"));

    connect(BitBtn3, &QPushButton::released, this, [this] { PopupMenu1->popup(QCursor::pos()); });
    connect(BitBtn4, &QPushButton::clicked, this, &TEventActionsFrm::EditFocused);
    connect(lActions2, &QListWidget::itemDoubleClicked, this, [this] { EditFocused(); });
    connect(BitBtn9, &QPushButton::clicked, this, &TEventActionsFrm::DeleteSelected);
    connect(Button4, &QPushButton::clicked, this, [this] { MoveFocused(-1); });
    connect(Button3, &QPushButton::clicked, this, [this] { MoveFocused(1); });
    connect(Button1, &QPushButton::clicked, this, &TEventActionsFrm::accept);
    connect(Button2, &QPushButton::clicked, this, &TEventActionsFrm::reject);
}

TEventActionsFrm::~TEventActionsFrm() = default;

QStringList TEventActionsFrm::Actions() const
{
    QStringList r;
    for (int i = 0; i < lActions2->count(); ++i)
        r << lActions2->item(i)->text();
    return r;
}

void TEventActionsFrm::SetActions(const QStringList &AActions)
{
    lActions2->clear();
    lActions2->addItems(AActions);
}

// ADelta is -1 for up and 1 for down; a move past either end does nothing.
void TEventActionsFrm::MoveFocused(int ADelta)
{
    const int from = lActions2->currentRow();
    const int to = from + ADelta;
    // The test of from is needed on its own: with no current row, moving down gives from -1 and to
    // 0, which passes the other two tests.
    if (from < 0 || to < 0 || to >= lActions2->count())
        return;
    QListWidgetItem *it = lActions2->takeItem(from);
    lActions2->insertItem(to, it);
    lActions2->clearSelection();
    lActions2->setCurrentItem(it);
}

void TEventActionsFrm::AddFiles()
{
    const QStringList files = QFileDialog::getOpenFileNames(this, QString(), QString(), MediaFilter);
    for (const QString &f : files)
        lActions2->addItem(f);
}

void TEventActionsFrm::AddCommand()
{
    QString name;
    if (!ShowInsertCommandDialog(name, this))
        return;
    // Rows hold the command without its suffix, whatever its case: "Stop.COMMAND" becomes "Stop".
    if (name.endsWith(QStringLiteral(".command"), Qt::CaseInsensitive))
        name.chop(int(qstrlen(".command")));
    lActions2->addItem(name);
}

void TEventActionsFrm::AddComment()
{
    QString text;
    // The suffix is what later leads EditSpecialItem to its comment prompt.
    if (InputText(QStringLiteral("Comment text"), QStringLiteral("Comment text"), text))
        lActions2->addItem(text + QStringLiteral(".comment"));
}

void TEventActionsFrm::AddWizard()
{
    QString res;
    if (ShowScheduleWizard(res, this, true))
        lActions2->addItem(res);
}

void TEventActionsFrm::EditFocused()
{
    const QList<QListWidgetItem *> sel = lActions2->selectedItems();
    // Goes by the selection, not the current row, and needs exactly one row, since one result
    // can't serve several.
    if (sel.size() != 1)
        return;
    QListWidgetItem *it = sel.first();
    QString item, title;
    // Rows carry no title, so an empty one goes in and the returned one is dropped.
    switch (EditSpecialItem(it->text(), QString(), item, title, false, false)) {
    case 2:
        it->setText(item);
        break;
    case 0: {
        QString text = it->text();
        if (InputText(QStringLiteral("Edit"), QStringLiteral("Edit"), text))
            it->setText(text);
        break;
    }
    default:
        break;
    }
}

void TEventActionsFrm::DeleteSelected()
{
    if (MyMessageBox(InterfaceString(31), QString(), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // selectedItems returns a separate list, so the loop isn't disturbed as rows vanish; deleting
    // an item also takes it out of the widget.
    for (QListWidgetItem *it : lActions2->selectedItems())
        delete it;
}

void TEventActionsFrm::accept()
{
    const QStringList items = Actions();
    // "generate" is accepted as the sole action but refused beside any other. Returning before
    // QDialog::accept keeps the dialog open with its rows intact.
    if (items.size() > 1)
        for (const QString &s : items)
            if (GetCommandKind(s) == ckGenerate) {
                MyMessageBox(QStringLiteral("The \"generate\" command is not allowed in a multiple actions event."),
                             QStringLiteral("Error"), MB_OK | MB_ICONWARNING);
                return;
            }
    QDialog::accept();
}

void TEventActionsFrm::showEvent(QShowEvent *AEvent)
{
    TranslateForm(this, QStringLiteral("EventActions"), false);
    ApplyFormSettings(this);
    // Translation and settings are applied at every show, the stored position only at the first,
    // so a later show of the same dialog doesn't restore it again.
    if (!FRestored) {
        FRestored = true;
        SuPosSave1->RestorePos();
        EnsureFormOnScreen(this);
    }
    QDialog::showEvent(AEvent);
}

void TEventActionsFrm::hideEvent(QHideEvent *AEvent)
{
    // OK and Cancel both hide the dialog, so the position is saved either way.
    SuPosSave1->SavePos();
    QDialog::hideEvent(AEvent);
}

bool TEventActionsFrm::eventFilter(QObject *AObject, QEvent *AEvent)
{
    if (AObject == lActions2 && AEvent->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(AEvent);
        // Only Delete without Shift, Ctrl or Alt counts. The keypad modifier isn't tested, so the
        // keypad's Delete works too. Returning true stops the key from reaching the list.
        if (k->key() == Qt::Key_Delete &&
            !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            DeleteSelected();
            return true;
        }
    }
    return QDialog::eventFilter(AObject, AEvent);
}

} // namespace vc
