/*
 * Shows a playback's queue as rows and turns clicks, keys and drops into changes of that queue. An
 * edit goes to the queue first, and the rows are then rebuilt from it by
 * UpdatePlaybackQueueFrames, so a row number doubles as a queue index. Frames join a global list
 * when constructed but are refreshed there only after Init, which also connects to the playback's
 * change signal. A rebuild carries the selected row number and the scroll position across, since
 * it discards the old rows.
 */
#include "player/mainwindow/fr_playbackqueue.h"

#include "controls/supagecontrol.h"
#include "player/mainwindow/vc_zones.h"

#include "core/interfacestrings.h"
#include "core/signal.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "playback/playback.h"
#include "playback/playbackqueue.h"
#include "playback/playlistitem.h"
#include "player/playout/dm_player.h"
#include "player/playout/playlisttabs.h"
#include "player/playout/vc_playbackcontrol.h"

#include <QCheckBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QList<TPlaybackQueueFr *> GPlaybackQueueFrames;
// Kept at file scope, so the connection is not tied to the life of one frame.
vc::ScopedConnection GQueueChange;

} // namespace

namespace vc {

QString QueueDurationText(int64_t AMs, bool AZeroAsTime)
{
    // An unknown or zero length in a row gives dashes; a total of nothing is a real value and is
    // shown as a time.
    if (AMs <= 0) {
        if (!AZeroAsTime)
            return QStringLiteral("\u2013\u2013:\u2013\u2013");
        AMs = 0;
    }
    // Part seconds are cut off, not rounded: 3725900 ms gives sec 3725, min 62 and hours 1, shown
    // as "1:02:05"; 59999 ms gives "00:59".
    const int64_t sec = AMs / 1000, min = AMs / 60000, hours = min / 60;
    if (hours == 0)
        return QString::asprintf("%.2lld:%.2lld", static_cast<long long>(min % 60), static_cast<long long>(sec % 60));
    return QString::asprintf("%lld:%.2lld:%.2lld", static_cast<long long>(hours), static_cast<long long>(min % 60),
                             static_cast<long long>(sec % 60));
}

} // namespace vc

TPlaybackQueueFr::TPlaybackQueueFr(QWidget *AOwner, TPlayback *APlayback) : QWidget(AOwner), FPlayback(APlayback)
{
    setObjectName(QStringLiteral("PlaybackQueueFr"));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels({QStringLiteral("N"), QStringLiteral("Track"), QStringLiteral("Time")});
    ListView1->setHeaderHidden(true);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setDragEnabled(true);
    ListView1->setDragDropMode(QAbstractItemView::DragDrop);
    // Qt's own row moving is not used: the drop is handled in eventFilter, which changes the queue
    // and lets the list be rebuilt.
    ListView1->setDefaultDropAction(Qt::IgnoreAction);
    ListView1->setColumnWidth(0, 50);
    ListView1->setColumnWidth(1, 394);
    ListView1->setColumnWidth(2, 50);
    // Both objects are watched because key presses arrive at the tree itself, while drag and drop
    // events arrive at its viewport.
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    lbTotalDuration = new QLabel(this);
    lbTotalDuration->setObjectName(QStringLiteral("lbTotalDuration"));
    QFont bold = lbTotalDuration->font();
    bold.setBold(true);
    lbTotalDuration->setFont(bold);
    lbTotalDuration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btClear = new QPushButton(QStringLiteral("Clear"), this);
    btClear->setObjectName(QStringLiteral("btClear"));
    btDelete = new QPushButton(QStringLiteral("Delete"), this);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    chPauseQueue = new QCheckBox(QStringLiteral("Pause queue"), this);
    chPauseQueue->setObjectName(QStringLiteral("chPauseQueue"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    lay->addWidget(ListView1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btClear);
    bottom->addWidget(btDelete);
    bottom->addWidget(chPauseQueue);
    bottom->addStretch();
    bottom->addWidget(lbTotalDuration);
    lay->addLayout(bottom);
    connect(btClear, &QPushButton::clicked, this, [this] { btClearClick(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
    // Bound to clicked, which setChecked does not emit, so UpdateList can show the queue's pause
    // state without writing it back.
    connect(chPauseQueue, &QCheckBox::clicked, this, [this](bool AOn) {
        if (TPlaybackQueue *q = PlaybackQueue())
            q->SetPause(AOn);
    });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
    GPlaybackQueueFrames.append(this);
}

TPlaybackQueueFr::~TPlaybackQueueFr()
{
    GPlaybackQueueFrames.removeAll(this);
}

// Looked up anew on each call, because a frame without its own playback follows whatever
// MainPlayback points to at that moment. Null when there is no playback, so callers must check.
TPlaybackQueue *TPlaybackQueueFr::PlaybackQueue() const
{
    TPlayback *pb = FPlayback ? FPlayback : MainPlayback;
    return pb ? &pb->PlaybackQueue() : nullptr;
}

void TPlaybackQueueFr::Init()
{
    VC_ASSERT_MAIN_THREAD();
    TranslateForm(this, QStringLiteral("PlaybackQueue.Captions"), false, QStringLiteral("Caption"));
    // The handler captures no frame; it goes through the global list, which a frame leaves in its
    // destructor.
    if (TPlayback *pb = FPlayback ? FPlayback : MainPlayback)
        GQueueChange = pb->OnPlaybackQueueChange.connect([] { UpdatePlaybackQueueFrames(); });
    FInitDone = true;
    UpdateList();
}

void TPlaybackQueueFr::OnQueueChange()
{
    UpdatePlaybackQueueFrames();
}

void UpdatePlaybackQueueFrames()
{
    // Walks a copy of the list, so a frame added or removed during a rebuild does not disturb the
    // loop.
    for (TPlaybackQueueFr *f : QList<TPlaybackQueueFr *>(GPlaybackQueueFrames)) {
        if (!f->FInitDone)
            continue;
        // Must be read before UpdateList, which clears the rows it is measured from. It is -1 for
        // a list with no row at the top, and then there is nothing to restore.
        const int dy = f->GetTopOffset();
        f->UpdateList();
        if (dy != -1)
            f->RestoreScrollPos(dy);
    }
}

int TPlaybackQueueFr::SelectedRow() const
{
    const QList<QTreeWidgetItem *> sel = ListView1->selectedItems();
    return sel.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(sel.first());
}

// Rebuilds the rows from the queue and reselects by row number, not by entry. After deleting row 2
// of 5 the next entry is selected, so Delete can be pressed again; if the deleted row was the
// last, nothing is selected.
void TPlaybackQueueFr::UpdateList()
{
    const int selected = SelectedRow();
    TPlaybackQueue *q = PlaybackQueue();
    int64_t total = 0;
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    // Without a queue the loop does not run, and the frame shows an empty list with a zero total.
    for (int i = 0; q && i < q->Count(); ++i) {
        const TPlaybackQueueItem e = q->GetItem(i);
        const int64_t d = e.Item ? e.Item->T.Duration : 0;
        auto *row = new QTreeWidgetItem(ListView1);
        row->setText(0, QString::number(i + 1));
        row->setText(1, e.Item ? e.Item->TrackTitle : QString());
        row->setText(2, vc::QueueDurationText(d));
        // An unknown length (-1 until loaded) takes nothing from the total.
        total += std::max<int64_t>(0, d);
    }
    ListView1->setUpdatesEnabled(true);
    if (selected >= 0 && selected < ListView1->topLevelItemCount())
        ListView1->topLevelItem(selected)->setSelected(true);
    FitTrackColumn();
    // Lengths of 200000, -1 and 65000 ms add up to 265000, shown as "04:25".
    lbTotalDuration->setText(vc::QueueDurationText(total, true));
    chPauseQueue->setChecked(q && q->Pause());
}

// Gives the title column what the two outer columns leave: a viewport of 600 with 50 and 50 leaves
// 500. A width of 0 on an outer column leaves the layout alone.
void TPlaybackQueueFr::FitTrackColumn()
{
    if (ListView1->columnCount() < 3 || ListView1->columnWidth(0) == 0 || ListView1->columnWidth(2) == 0)
        return;
    ListView1->setColumnWidth(1, ListView1->viewport()->width() - ListView1->columnWidth(0) - ListView1->columnWidth(2));
}

int TPlaybackQueueFr::GetTopOffset() const
{
    QTreeWidgetItem *top = ListView1->itemAt(0, 0);
    if (!top)
        return -1;
    // Row number times row height, the inverse of RestoreScrollPos: row 7 at 20 pixels gives 140,
    // and 140 / 20 gives row 7 again. This relies on rows of equal height and on a scroll bar that
    // counts rows.
    return ListView1->indexOfTopLevelItem(top) * ListView1->visualItemRect(top).height();
}

void TPlaybackQueueFr::RestoreScrollPos(int ADY)
{
    QTreeWidgetItem *first = ListView1->topLevelItem(0);
    const int h = first ? ListView1->visualItemRect(first).height() : 0;
    // An empty list has height 0 here, which must not become a divisor.
    if (h > 0)
        ListView1->verticalScrollBar()->setValue(ADY / h);
}

// Moves one entry so that it ends at index ATarget. Indexes outside the queue, or equal ones,
// change nothing.
void TPlaybackQueueFr::MoveQueueItem(int ASource, int ATarget)
{
    TPlaybackQueue *q = PlaybackQueue();
    if (!q || ASource < 0 || ATarget < 0 || ASource == ATarget || ASource >= q->Count() || ATarget >= q->Count())
        return;
    const TPlaybackQueueItem e = q->GetItem(ASource);
    // ATarget is the index after the removal, so it needs no correction when moving down: in A B C
    // D E, moving 1 to 3 first leaves A C D E, then inserts B at 3 for A C D B E.
    q->Delete(ASource);
    q->Insert(ATarget, e);
    UpdatePlaybackQueueFrames();
    // The rebuild reselected the old row number, so the selection is moved to follow the entry;
    // repeated Ctrl+Down then keeps moving the same one.
    ListView1->clearSelection();
    if (QTreeWidgetItem *row = ListView1->topLevelItem(ATarget)) {
        row->setSelected(true);
        ListView1->setCurrentItem(row);
    }
}

void TPlaybackQueueFr::btClearClick()
{
    TPlaybackQueue *q = PlaybackQueue();
    if (!q || q->Count() == 0)
        return;
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Clear queue"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    q->Clear();
    UpdatePlaybackQueueFrames();
}

void TPlaybackQueueFr::btDeleteClick()
{
    TPlaybackQueue *q = PlaybackQueue();
    const int row = SelectedRow();
    // The row comes from the list and is checked against the queue's present count, in case the
    // two differ.
    if (!q || row < 0 || row >= q->Count())
        return;
    q->Delete(row);
    q->Cleanup();
    UpdatePlaybackQueueFrames();
}

void TPlaybackQueueFr::ListView1DragDrop(int ATarget)
{
    // The list allows a single selection, so the selected row is taken as the one dragged.
    if (ATarget >= 0)
        MoveQueueItem(SelectedRow(), ATarget);
}

void TPlaybackQueueFr::ListView1DblClick()
{
    TPlaybackQueue *q = PlaybackQueue();
    const int row = SelectedRow();
    if (!q || row < 0 || row >= q->Count() || !PlaybackControl)
        return;
    const TPlaybackQueueItem e = q->GetItem(row);
    if (!e.Playlist || !e.Item)
        return;
    int tab = -1;
    IPlaylistFrame *fr = PlaybackControl->GetPlaylistFrByPlaylist(e.Playlist, tab);
    const int node = fr ? fr->FindNodeByPlaylistItem(e.Item) : -1;
    // All lookups come before the tab is switched, so an entry whose playlist or node is not found
    // leaves the view as it was.
    if (!fr || node < 0)
        return;
    PlaybackControl->SetPlaylistIdx(tab);
    fr->ClearSelection();
    fr->SelectRow(node);
    fr->ScrollIntoView(node, true, false);
}

bool TPlaybackQueueFr::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == ListView1 && AEvent->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(AEvent);
        // Qt can flag arrow and Delete keys as keypad keys; without the mask the exact comparisons
        // below would miss them.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        if (k->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
            // Goes through the button, so the key does the same as a click and nothing while the
            // button is disabled.
            btDelete->click();
            return true;
        }
        if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && mods == Qt::ControlModifier) {
            const int row = SelectedRow();
            const int target = row + (k->key() == Qt::Key_Up ? -1 : 1);
            // At either end of the list the key is not consumed and goes on to the tree.
            if (row >= 0 && target >= 0 && target < ListView1->topLevelItemCount()) {
                MoveQueueItem(row, target);
                return true;
            }
        }
        return false;
    }
    if (AWatched == ListView1->viewport()) {
        switch (AEvent->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
            auto *d = static_cast<QDragMoveEvent *>(AEvent);
            // Only rows of this same list.
            if (d->source() == ListView1)
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *d = static_cast<QDropEvent *>(AEvent);
            if (d->source() == ListView1) {
                QTreeWidgetItem *at = ListView1->itemAt(d->position().toPoint());
                // A drop below the last row finds no item and passes -1, which leaves the order
                // unchanged.
                ListView1DragDrop(at ? ListView1->indexOfTopLevelItem(at) : -1);
            }
            // With a move action the view would remove the dragged row itself after the drop,
            // although the list has already been rebuilt.
            d->setDropAction(Qt::IgnoreAction);
            d->accept();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TPlaybackQueueFr::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    if (FInitDone)
        FitTrackColumn();
}

namespace vc {

void RegisterPlaybackQueueFrame()
{
    RegisterZoneFrame(ttPlaybackQueue, [](TMyTabSheet2 *APage, TPlaylistTab &, bool) -> QWidget * {
        auto *fr = new TPlaybackQueueFr(APage);
        // Runs after construction with the page as parent, as Init expects. No playback is passed,
        // so the tab follows the main one.
        fr->Init();
        return fr;
    });
}

} // namespace vc
