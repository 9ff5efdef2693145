// The playlist frame's editing: inserts, the row clipboard, deleting, undo, containers,
// sorting, the list's keys and drops from other lists and the desktop.
#include "player/panels/fr_playlistedit.h"

#include "controls/accessibility.h"
#include "controls/suvirtualtree.h"
#include "core/entrykinds.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "data/tags_dbaccess.h"
#include "playback/commands.h"
#include "playback/containers.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/fr_playlistmodel.h"
#include "player/panels/frm_additem.h"
#include "player/panels/frm_progress.h"
#include "player/playout/vc_uac.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QMimeData>
#include <QMouseEvent>
#include <QKeySequence>
#include <QTimer>
#include <QUrl>
#include <QPointer>

#include <algorithm>
#include <climits>
#include <optional>
#include <cstring>

namespace vc {

// Change ids of the playlist's update brackets.
enum : int {
    // These ids are passed to EndUpdate at the end of a bracket and tell which operation made the
    // change. Cut, DeleteSelected and DeleteSelectedAndFiles share chSelected, because the bracket
    // around them belongs to ForEachSelectedIndex.
    chCrop = 14,
    chSelected = 15,
    chExpandContainer = 16,
    chInsertAfterSelected = 17,
    chInsertAtPos = 18,
    chPaste = 20,
};

namespace {

// Rows cut or copied in any frame; pasted as fresh clones.
std::vector<std::unique_ptr<TPlaylistItem>> &PlaylistClipboard()
{
    // Built on the first call and shared by every frame that calls in. It owns clones, so cutting,
    // deleting or changing the source rows later does not touch what will be pasted.
    static std::vector<std::unique_ptr<TPlaylistItem>> GClipboard;
    return GClipboard;
}

// Text that GetCommandKind recognises (not 0) becomes a playlist entry by getting the ".command"
// ending, the form InsertStop writes out directly as "stop.command". Other text passes through
// unchanged.
QString WithCommandSuffix(const QString &AText)
{
    return GetCommandKind(AText) != 0 ? AText + QStringLiteral(".command") : AText;
}

// AcceptsDrop tests a drag against these formats and DropData has one branch for each. A format
// added here needs a branch there as well, or the drop would be accepted and insert nothing.
const char *const GDropTypes[] = {MimePlaylistRows, MimeSearchResults, MimeSchedulerEvents,
                                  MimeLogEntry,     MimeCartItem,      MimeFolderTree};

} // namespace

// ---- drop data ---------------------------------------------------------------------------------

QByteArray EncodeDropNames(const QStringList &ANames)
{
    return ANames.join(QLatin1Char('\n')).toUtf8();
}

// The reverse of EncodeDropNames, one name per line. Splitting empty data gives a single empty
// string, so the empty names are removed. An empty payload then becomes an empty list, which
// DropData treats as nothing to insert.
QStringList DecodeDropNames(const QByteArray &AData)
{
    QStringList names = QString::fromUtf8(AData).split(QLatin1Char('\n'));
    names.removeAll(QString());
    return names;
}

QByteArray EncodeDroppedEvents(const QList<TDroppedEvent> &AEvents)
{
    QJsonArray a;
    for (const TDroppedEvent &e : AEvents)
        a.append(QJsonObject{{QStringLiteral("FileName"), e.FileName},
                             {QStringLiteral("DoNotMarkAsScheduled"), e.DoNotMarkAsScheduled}});
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// Data that is not a JSON array gives an empty list rather than an error. A missing
// DoNotMarkAsScheduled reads as false, so a single event without the key is inserted as scheduled.
QList<TDroppedEvent> DecodeDroppedEvents(const QByteArray &AData)
{
    QList<TDroppedEvent> events;
    for (const QJsonValue &v : QJsonDocument::fromJson(AData).array()) {
        const QJsonObject o = v.toObject();
        events.append({o.value(QStringLiteral("FileName")).toString(),
                       o.value(QStringLiteral("DoNotMarkAsScheduled")).toBool()});
    }
    return events;
}

// Files are grouped by folder first, ignoring case, and ordered by name only within one folder:
// "/m/A/2.mp3" comes before "/m/b/1.mp3" because "/m/A" sorts ahead of "/m/b". The sort is stable,
// so files that compare equal keep the order they came in.
void SortDroppedFiles(QStringList &AFiles)
{
    std::stable_sort(AFiles.begin(), AFiles.end(), [](const QString &A, const QString &B) {
        const QFileInfo a(A), b(B);
        const int d = a.path().compare(b.path(), Qt::CaseInsensitive);
        if (d != 0)
            return d < 0;
        return CompareStrLogical(a.fileName(), b.fileName()) < 0;
    });
}

// ---- wiring --------------------------------------------------------------------------------------

// Keys of the list and drops on its viewport, ahead of the tree's own handling.
class TPlaylistEditFilter : public QObject
{
public:
    // The frame's list must exist by now, since its viewport and header are read here; InitEditing
    // checks that first. The frame is the parent, so the filter is destroyed with it.
    explicit TPlaylistEditFilter(TPlaylistFr *AFrame)
        : QObject(AFrame), FFrame(AFrame), FTree(AFrame->FLV), FViewport(AFrame->FLV->viewport()),
          FHeader(AFrame->FLV->header())
    {
    }

protected:
    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        // What it watches, by its own plain pointers: the frame and the tree are not read for
        // events that come while they are being destroyed (their children are hidden after
        // their own part is gone).
        if (!FTree)
            return false;
        const bool tree = AObject == FTree.data(), view = AObject == FViewport.data();
        if (tree && AEvent->type() == QEvent::KeyPress)
            return FFrame->EditKeyPress(static_cast<QKeyEvent *>(AEvent));
        // Menu requests are taken from the tree, its viewport and its header alike, and
        // ContextMenu uses the object to tell which one was hit. Everything after this point
        // concerns the viewport only.
        if (AEvent->type() == QEvent::ContextMenu && (tree || view || AObject == FHeader.data()))
            return FFrame->ContextMenu(AObject, static_cast<QContextMenuEvent *>(AEvent));
        if (!view)
            return false;
        switch (AEvent->type()) {
        case QEvent::MouseButtonRelease: {
            // Alt+click pre-listens the focused row.
            auto *m = static_cast<QMouseEvent *>(AEvent);
            // The pre-listen is queued rather than called, so that the tree handles this release
            // first; the event is let through for that reason. With the frame as the timer's
            // context, the call is dropped if the frame is gone by then.
            if (m->button() == Qt::LeftButton && (m->modifiers() & Qt::AltModifier) && FFrame->FocusedRow() >= 0)
                QTimer::singleShot(0, FFrame, [f = FFrame] { f->mPrelistenClick(); });
            return false;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDragMoveEvent *>(AEvent);
            // The test is repeated on each move, so the cursor follows the current permission. The
            // event is consumed in both cases; otherwise the tree's own drag handling would run as
            // well and could change the answer.
            if (FFrame->AcceptsDrop(e->mimeData(), e->source()))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(AEvent);
            if (!FFrame->AcceptsDrop(e->mimeData(), e->source())) {
                e->ignore();
                return true;
            }
            e->acceptProposedAction();
            FFrame->DropData(e->mimeData(), e->position().toPoint());
            return true;
        }
        default:
            return false;
        }
    }

private:
    TPlaylistFr *FFrame;
    QPointer<QObject> FTree, FViewport, FHeader;
};

// Meant to run once per frame, after the list has been created: a second call would add another
// filter, another set of menus and a second set of connections, and one header click would then be
// handled twice.
void TPlaylistFr::InitEditing()
{
    if (!FLV)
        return;
    auto *filter = new TPlaylistEditFilter(this);
    FLV->installEventFilter(filter);
    FLV->viewport()->installEventFilter(filter);
    FLV->header()->installEventFilter(filter);
    FLV->setAcceptDrops(true);
    FLV->viewport()->setAcceptDrops(true);
    FLV->setDragEnabled(false); // rows move through the internal drag only
    // An internal drag may start only with the edit permission and at least one selected row.
    // HasPerm gets false here, as in AcceptsDrop and the Alt+arrow keys, while the menu commands
    // pass true.
    FLV->OnIntDragAllow = [this](TSuVirtualTree *, bool &AAllow) {
        AAllow = UAC::HasPerm(ucEditPlaylist, false) && SelectedCount() > 0;
    };
    // Rows move while the drag is still going on, not at the drop: each signal shifts the
    // selection from the source row to the target row. MoveSelectedRows switches the hour marker
    // updates off, and the two handlers below set them again from the tree's drag state.
    FEditLinks.emplace_back(FLV->OnIntDragging.connect(
        [this](TSuVirtualTree *, const QModelIndex &ASource, const QModelIndex &ATarget) {
            MoveSelectedRows(ASource.row(), ATarget.row());
        }));
    // After the drop the tree no longer drags: the hour markers catch up.
    FEditLinks.emplace_back(FLV->OnIntDragDone.connect([this](TSuVirtualTree *) {
        FPlaylist->SetSkipUpdateHourMarkers(FLV->NowIntDragging());
        InvalidateRows();
    }));
    FEditLinks.emplace_back(FLV->OnIntDragEnd.connect(
        [this](QObject *) { FPlaylist->SetSkipUpdateHourMarkers(FLV && FLV->NowIntDragging()); }));
    // Without clickable sections the header sends no sectionClicked, and clicking a column title
    // would not sort.
    FLV->header()->setSectionsClickable(true);
    connect(FLV->header(), &QHeaderView::sectionClicked, this, [this](int ACol) { HeaderClick(ACol); });

    BuildPlaylistMenu();
    BuildHeaderMenu();
    connect(FLV, &QAbstractItemView::clicked, this, [this](const QModelIndex &AIndex) { ColumnClick(AIndex.column()); });
}

// The row menu. Items whose work lives elsewhere (the row tools, the main window's "Move
// to"/"Copy to") are found by their object names and served by their owners.
void TPlaylistFr::BuildPlaylistMenu()
{
    PlaylistMenu = new QMenu(this);
    PlaylistMenu->setObjectName(QStringLiteral("PlaylistMenu"));
    // The object name is the key by which PlaylistMenuPopup, ClickMenuItem and the shortcuts find
    // an item. Changing a name in one place only goes unnoticed at run time, since a lookup that
    // finds nothing is skipped. An item without a handler only gets its name and caption here.
    auto item = [this](QMenu *AMenu, const char *AName, const QString &ACaption,
                       void (TPlaylistFr::*AHandler)() = nullptr) {
        QAction *a = AMenu->addAction(ACaption);
        a->setObjectName(QLatin1String(AName));
        if (AHandler)
            connect(a, &QAction::triggered, this, [this, AHandler] { (this->*AHandler)(); });
        return a;
    };
    QMenu *m = PlaylistMenu;
    item(m, "mCut", QStringLiteral("Cut"), &TPlaylistFr::Cut);
    item(m, "mCopy", QStringLiteral("Copy"), &TPlaylistFr::EditCopy);
    item(m, "mPaste", QStringLiteral("Paste"), &TPlaylistFr::Paste);
    item(m, "Moveto1", QStringLiteral("Move to"));
    item(m, "Copyto1", QStringLiteral("Copy to"));
    item(m, "mDelete", QStringLiteral("Delete"), &TPlaylistFr::DeleteSelected);
    item(m, "mDeleteAll", QStringLiteral("Delete all"), &TPlaylistFr::DeleteAll);
    item(m, "Calculatestarttime1", QStringLiteral("Calculate start time..."), &TPlaylistFr::Setstarttime1Click);
    item(m, "mPrelisten", QStringLiteral("Prelisten"), &TPlaylistFr::mPrelistenClick)->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));
    item(m, "Cuebench1", QStringLiteral("Cuebench..."), &TPlaylistFr::Cuebench1Click)->setShortcut(QKeySequence(Qt::ALT | Qt::Key_1));
    item(m, "Fadecraft1", QStringLiteral("Fadecraft"), &TPlaylistFr::Fadecraft1Click)->setShortcut(QKeySequence(Qt::ALT | Qt::Key_2));
    item(m, "Fadecraft31", QStringLiteral("Fadecraft 3"), &TPlaylistFr::Fadecraft31Click)->setShortcut(QKeySequence(Qt::ALT | Qt::Key_3));
    item(m, "RemoveCustomCrossfade1", QStringLiteral("Remove Custom Crossfade"), &TPlaylistFr::RemoveCustomCrossfade1Click);
    item(m, "RemoveTimeStretch1", QStringLiteral("Remove Time Stretch"), &TPlaylistFr::Removetimestretch1Click);
    item(m, "Expandplaylist1", QStringLiteral("Expand playlist"), &TPlaylistFr::ExpandPlaylist);
    item(m, "Packintocontainer1", QStringLiteral("Pack into container"), &TPlaylistFr::PackIntoContainer);
    item(m, "Expandcontainer1", QStringLiteral("Expand container"), &TPlaylistFr::ExpandContainer);
    QMenu *tools = m->addMenu(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("Tools1"));
    item(tools, "Renamefile1", QStringLiteral("Rename file..."), &TPlaylistFr::mRenameFileClick)
        ->setShortcut(QKeySequence(Qt::ALT | Qt::Key_4));
    item(tools, "Convertfile1", QStringLiteral("Convert file..."), &TPlaylistFr::mConvertClick);
    item(tools, "OpenFileLocation1", QStringLiteral("Open File Location"), &TPlaylistFr::Opencontainingfolder1Click);
    QMenu *rating = tools->addMenu(QStringLiteral("Set Rating"));
    // The name is set on the submenu's action, not on the submenu, because PlaylistMenuItem
    // searches for actions. This is what lets PlaylistMenuPopup enable or grey the whole submenu.
    rating->menuAction()->setObjectName(QStringLiteral("SetRating1"));
    QMenu *fileType = tools->addMenu(QStringLiteral("Set File Type"));
    fileType->menuAction()->setObjectName(QStringLiteral("SetFileType1"));
    // Both submenus are created empty and handed to miTools1Click each time Tools is about to
    // open.
    connect(tools, &QMenu::aboutToShow, this, [this, rating, fileType] { miTools1Click(rating, fileType); });
    item(m, "Moveunderplayingtrack1", QStringLiteral("Move under playing track"));
    item(m, "InsertStop1", QStringLiteral("Add \"stop\" command"), &TPlaylistFr::InsertStop);
    item(m, "Addtoplaybackqueue1", QStringLiteral("Add to playback queue"), &TPlaylistFr::Addtoplaybackqueue1Click)->setShortcut(QKeySequence(Qt::Key_Q));
    item(m, "Removefromplaybackqueue1", QStringLiteral("Remove from playback queue"), &TPlaylistFr::Removefromplaybackqueue1Click)
        ->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Q));
    connect(PlaylistMenu, &QMenu::aboutToShow, this, [this] { PlaylistMenuPopup(); });

    // The menu's keys work while the list has the focus, under the rules the menu shows.
    for (QAction *a : PlaylistMenu->findChildren<QAction *>()) {
        // An action without a name is left out because the shortcut below reaches its action by
        // name only.
        if (a->shortcut().isEmpty() || a->objectName().isEmpty())
            continue;
        // The key is bound to the list widget alone, so plain Q queues a track only while the list
        // itself has the focus and can still be typed in an edit field. The item states are
        // refreshed before the click, because the menu may not have been opened since the focused
        // row changed.
        auto *key = new QShortcut(a->shortcut(), FLV, nullptr, nullptr, Qt::WidgetShortcut);
        connect(key, &QShortcut::activated, this, [this, name = a->objectName()] {
            PlaylistMenuPopup();
            ClickMenuItem(name);
        });
    }
}

// Gives null for an unknown name and also before the menu has been built, so callers test the
// result.
QAction *TPlaylistFr::PlaylistMenuItem(const QString &AName) const
{
    return PlaylistMenu ? PlaylistMenu->findChild<QAction *>(AName) : nullptr;
}

void TPlaylistFr::BuildHeaderMenu()
{
    pmPlaylistHeader = new QMenu(this);
    pmPlaylistHeader->setObjectName(QStringLiteral("pmPlaylistHeader"));
    Sort1 = pmPlaylistHeader->addMenu(QStringLiteral("Sort"));
    Sort1->setObjectName(QStringLiteral("Sort1"));
    // The sort submenu stays hidden until pmPlaylistHeaderPopup finds the screen reader mode
    // switched on, and its entries are filled in at that moment.
    Sort1->menuAction()->setVisible(false);
    QAction *columns = pmPlaylistHeader->addAction(QStringLiteral("Columns..."));
    columns->setObjectName(QStringLiteral("Columns1"));
    connect(columns, &QAction::triggered, this, [this] { Columns1Click(); });
    connect(pmPlaylistHeader, &QMenu::aboutToShow, this, [this] { pmPlaylistHeaderPopup(); });
}

void TPlaylistFr::pmPlaylistHeaderPopup()
{
    if (!Sort1)
        return;
    const TSystemIni *sys = SystemIni();
    // Missing system settings count as the mode being off. The check runs on every opening, so a
    // changed setting takes effect without rebuilding the menu.
    if (!sys || !sys->ScreenReaderMode) {
        // The mode was switched off: the entries of an earlier opening go with it.
        Sort1->menuAction()->setVisible(false);
        return;
    }
    FillSortMenu(FLV, Sort1, [this](QAction *AItem) { OnSortMenuClick(AItem); }, this);
}

void TPlaylistFr::OnSortMenuClick(QAction *AItem)
{
    // The action's data carries the column index. Going through HeaderClick gives the menu the
    // same behaviour as the mouse: choosing the same column again reverses the order.
    if (AItem)
        HeaderClick(AItem->data().toInt());
}

QMenu *TPlaylistFr::FLVGetPopupMenu(int ARow, Qt::KeyboardModifiers AModifiers) const
{
    // The header menu also serves the empty area (row -1) and Shift with a right click on any row.
    // The condition groups as (no row or Shift) before the choice is made.
    return ARow < 0 || (AModifiers & Qt::ShiftModifier) ? pmPlaylistHeader : PlaylistMenu;
}

bool TPlaylistFr::ContextMenu(QObject *AObject, QContextMenuEvent *AEvent)
{
    if (!FLV)
        return false;
    QMenu *menu = nullptr;
    QPoint at = AEvent->globalPos();
    if (AObject == FLV->header()) {
        menu = pmPlaylistHeader;
    } else if (AEvent->reason() == QContextMenuEvent::Mouse) {
        // indexAt expects viewport coordinates. An event received by the tree itself is relative
        // to the tree, whose header and frame shift it, so it is mapped first; an event from the
        // viewport already fits. A point below the rows gives row -1 and so the header menu.
        const QPoint pos = AObject == FLV ? FLV->viewport()->mapFrom(FLV, AEvent->pos()) : AEvent->pos();
        menu = FLVGetPopupMenu(FLV->indexAt(pos).row(), AEvent->modifiers());
    } else {
        // From the keyboard the focused row stands for the row under the mouse.
        const int row = FocusedRow();
        menu = FLVGetPopupMenu(row, AEvent->modifiers());
        // The menu opens at the lower left corner of the focused cell. Without a valid current
        // cell the position supplied by the event is kept.
        if (const QModelIndex cur = FLV->currentIndex(); row >= 0 && cur.isValid())
            at = FLV->viewport()->mapToGlobal(FLV->visualRect(cur).bottomLeft());
    }
    if (!menu)
        return false;
    // Not exec: the list keeps running (playback updates) while the menu is open.
    menu->popup(at);
    AEvent->accept();
    return true;
}

// Brings the items' state in line with the focused row. It runs when the menu opens, but also
// before shortcuts, key presses, cell clicks and double clicks, because those rely on the enabled
// states without the menu ever being shown. It should therefore stay cheap and free of side
// effects beyond the menu.
void TPlaylistFr::PlaylistMenuPopup()
{
    if (!PlaylistMenu)
        return;
    // Visibility and enabling are set independently: an empty optional, written {} in the calls,
    // leaves that property as it was. Names that are not in the menu are skipped.
    const auto set = [this](const char *AName, std::optional<bool> AVisible, std::optional<bool> AEnabled) {
        if (QAction *a = PlaylistMenuItem(QLatin1String(AName))) {
            if (AVisible)
                a->setVisible(*AVisible);
            if (AEnabled)
                a->setEnabled(*AEnabled);
        }
    };
    const int row = FocusedRow();
    // A focused row outside the playlist's current range counts as no row at all, which leads to
    // the short branch below.
    TPlaylistItem *f = row >= 0 && row < FPlaylist->Count() ? FPlaylist->GetPlaylistItem(row) : nullptr;
    const TProfileStd *prof = Profile();
    set("RemoveTimeStretch1", prof && prof->TimeStretch, {});
    // True only if this very playlist is the one being played. Playback from another list does not
    // hide the start time item.
    const bool playingHere = FPlayback && FPlayback->CurrentPlaylist() == FPlaylist.get() && FPlayback->ExpectedPlaying();
    set("Calculatestarttime1", !playingHere, f != nullptr);
    set("Moveunderplayingtrack1", {}, f != nullptr);
    set("Renamefile1", {}, f != nullptr);
    if (!f) {
        for (const char *n : {"Convertfile1", "Cuebench1", "mPrelisten", "Fadecraft1", "Fadecraft31",
                              "Addtoplaybackqueue1", "OpenFileLocation1", "SetRating1", "SetFileType1"})
            set(n, {}, false);
        set("RemoveCustomCrossfade1", false, {});
        set("Removefromplaybackqueue1", {}, false);
        return; // the visibility of the entry-kind items stays as it was
    }
    const QString n = f->FN;
    const bool special = IsSpecialM3UEntry(n);
    const bool trackList = IsTrackListEntry(n);
    const bool playable = f->Playable();
    // The number of rows below the focused one. In a list of 5 with row 3 focused it is 5 - 1 - 3
    // = 1, so Fadecraft, which needs one following row, is enabled and Fadecraft 3, which needs
    // two, is not.
    const int following = FPlaylist->Count() - 1 - row;
    TTrackListBase *tl = FPlayback ? FPlayback->TrackList() : nullptr;
    // Rating and file type are normally off for special entries. A track list entry is the
    // exception as soon as the track list reports a selected track for it.
    const bool pickWaiting = trackList && tl && tl->TrackSelected(n);
    set("Expandplaylist1", IsM3UFile(n), {});
    set("Cuebench1", {}, (playable && !special) || trackList);
    set("Convertfile1", {}, !special);
    set("mPrelisten", {}, playable && ((!IsVideoFile(n) && !special) || trackList || IsURL(n) || IsLineInEntry(n) ||
                                       IsTTSEntry(n) || IsDTMFEntry(n) || IsTeaserEntry(n) || IsSayTimeEntry(n) ||
                                       IsContainerEntry(n)));
    set("Fadecraft1", {}, playable && !special && following >= 1);
    set("Fadecraft31", {}, playable && !special && following >= 2);
    set("RemoveCustomCrossfade1", SelectedCount() > 1 || f->HasCustomCrossfade(), {});
    set("Addtoplaybackqueue1", {}, playable);
    set("Removefromplaybackqueue1", FPlayback && FPlayback->PlaybackQueue().Queued(FPlaylist.get(), f), true);
    set("Expandcontainer1", IsContainerEntry(n), {});
    set("Packintocontainer1", true, {});
    set("OpenFileLocation1", {}, !special || trackList);
    set("SetRating1", {}, !special || pickWaiting);
    set("SetFileType1", {}, !special || pickWaiting);
}

// ---- icon columns and double clicks -----------------------------------------------------------------

void TPlaylistFr::ClickMenuItem(const QString &AName)
{
    // Searches the whole frame, not just the row menu, and does nothing for a disabled or unknown
    // item. The enabled state is only as fresh as the last PlaylistMenuPopup, so callers run that
    // first.
    if (QAction *a = findChild<QAction *>(AName); a && a->isEnabled())
        a->trigger();
}

void TPlaylistFr::ColumnClick(int ACol)
{
    // Remembered for ListDoubleClick, which must not act again on a column whose single click has
    // already done the work.
    FLastColumnClickIdx = ACol;
    PlaylistMenuPopup();
    switch (ACol) {
    case 18:
        ClickMenuItem(QStringLiteral("InsertStop1"));
        break;
    case 19:
        if (QAction *a = PlaylistMenuItem(QStringLiteral("mPrelisten")); a && a->isEnabled())
            mPrelistenClick();
        break;
    case 20:
        DeleteSelected();
        break;
    case 37:
        ShowFocusedLyrics();
        break;
    case 40:
        ClickMenuItem(QStringLiteral("Cuebench1"));
        break;
    case 41:
        ClickMenuItem(QStringLiteral("Fadecraft31"));
        break;
    case 44:
        // The permission is asked for here because InsertAfterSelected does not check it;
        // DeleteSelected above does its own check. Asking before the dialog spares the user from
        // filling it in for nothing.
        if (UAC::HasPerm(ucEditPlaylist, true)) {
            QString entry, title;
            if (ShowTimedPauseDialog(entry, title, QString(), QString()))
                InsertAfterSelected(entry, title);
        }
        break;
    default:
        break;
    }
}

void TPlaylistFr::ListDoubleClick()
{
    if (FLastColumnClickIdx == 18 || FLastColumnClickIdx == 19 || FLastColumnClickIdx == 20 ||
        FLastColumnClickIdx == pcPlay)
        return; // the icon's own click did the work
    PlaylistMenuPopup();
    const std::vector<int> sel = SelectedRows(1);
    // A comment row goes to the rename item on a double click and never reaches
    // OnPlaylistDoubleClick.
    if (!sel.empty() && IsCommentEntry(FPlaylist->GetPlaylistItem(sel.front())->FN)) {
        ClickMenuItem(QStringLiteral("Renamefile1"));
        return;
    }
    OnPlaylistDoubleClick(this);
}

// ---- inserting -----------------------------------------------------------------------------------

void TPlaylistFr::InsertAfterSelected(const QStringList &AFiles, const QString &ABroadcastTitle)
{
    VC_ASSERT_MAIN_THREAD();
    const std::vector<int> sel = SelectedRows(1);
    TPlaylistAddParams p;
    // Position -1 means append at the end and has to stay -1 throughout the loop, which is why the
    // increments here and in InsertAtPos are guarded. Counting it up would turn it into row 0.
    p.Position = sel.empty() ? -1 : sel.front() + 1;
    if (!ABroadcastTitle.isEmpty())
        p.BroadcastTitle = ABroadcastTitle;
    // The undo point is taken before the first change and once for the whole batch, so one undo
    // takes back all the files. The update bracket likewise reports them as one change.
    FPlaylist->AddUndo();
    FPlaylist->BeginUpdate();
    for (const QString &fn : AFiles) {
        FPlaylist->AddTrack(fn, p);
        if (p.Position != -1)
            ++p.Position;
    }
    FPlaylist->EndUpdate(chInsertAfterSelected, true);
    // Selects the last inserted row. With row 4 selected and three files, they go to 5, 6 and 7,
    // Position ends at 8 and row 7 is selected. When appending, the last row of the list is taken
    // instead.
    SelectRow(p.Position == -1 ? FPlaylist->Count() - 1 : p.Position - 1, false);
}

void TPlaylistFr::InsertAfterSelected(const QString &AFN, const QString &ABroadcastTitle)
{
    InsertAfterSelected(QStringList{AFN}, ABroadcastTitle);
}

void TPlaylistFr::InsertAtPos(const QStringList &AList, int APos, bool AScheduled)
{
    VC_ASSERT_MAIN_THREAD();
    TPlaylistAddParams p;
    p.Position = APos;
    p.Scheduled = AScheduled;
    FPlaylist->AddUndo();
    FPlaylist->BeginUpdate();
    for (const QString &fn : AList) {
        if (!fn.isEmpty() && QFileInfo(fn).isDir()) {
            // This member carries the insert position into the callback and back out, so that
            // entries after the folder follow its contents. With position 3 and four files found
            // it comes back as 7. That relies on the callback having run by the time
            // SearchDirWithProgress returns, because the value is read straight afterwards.
            FDirCallbackPos = p.Position;
            SearchDirWithProgress(InterfaceString(44), fn, [this](QStringList AFiles) {
                SortDroppedFiles(AFiles);
                for (const QString &f : AFiles) {
                    TPlaylistAddParams fp; // folder contents: not scheduled, no title
                    fp.Position = FDirCallbackPos;
                    FPlaylist->AddTrack(f, fp);
                    if (FDirCallbackPos != -1)
                        ++FDirCallbackPos;
                }
            });
            p.Position = FDirCallbackPos;
            continue;
        }
        FPlaylist->AddTrack(fn, p);
        if (p.Position != -1)
            ++p.Position;
    }
    FPlaylist->EndUpdate(chInsertAtPos, true);
}

void TPlaylistFr::InsertAtPos(const QString &AFN, int APos)
{
    InsertAtPos(QStringList{AFN}, APos, false);
}

void TPlaylistFr::InsertAtPos(const QStringList &AList, const QPoint &APos)
{
    int row = -1;
    if (FLV) {
        const QModelIndex i = FLV->indexAt(APos);
        // A point that hits no row appends. Unlike DropTargetRow, this overload has no special
        // strip at the bottom of the view.
        row = i.isValid() ? i.row() : -1;
    }
    InsertAtPos(AList, row, false);
}

void TPlaylistFr::InsertStop()
{
    if (UAC::HasPerm(ucEditPlaylist, true))
        InsertAfterSelected(QStringLiteral("stop.command"), QString());
}

// ---- clipboard and deleting ------------------------------------------------------------------------

void TPlaylistFr::ForEachSelectedIndex(const std::function<void(int AIndex)> &ACallback, bool AReselect,
                                       bool ANoUpdate)
{
    std::vector<int> rows = SelectedRows(INT_MAX);
    std::sort(rows.begin(), rows.end());
    if (!ANoUpdate)
        FPlaylist->BeginUpdate();
    // Runs from the bottom row up, so a callback may delete the row it is given without shifting
    // those still to come: rows 2, 5 and 7 are visited as 7, 5, 2. Callbacks that collect items
    // therefore get them in reverse.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        ACallback(*it);
    if (!ANoUpdate)
        FPlaylist->EndUpdate(chSelected, true);
    // The index was taken before the callbacks ran. After a deletion it is the place where the
    // first selected row stood, so the selection stays where the user was working.
    if (AReselect && !rows.empty())
        SelectRow(rows.front(), true);
}

bool TPlaylistFr::PlaylistClipboardEmpty()
{
    return PlaylistClipboard().empty();
}

void TPlaylistFr::EditCopy()
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    auto &clip = PlaylistClipboard();
    clip.clear();
    // Nothing in the playlist changes, so the walk runs without an update bracket and without
    // touching the selection.
    ForEachSelectedIndex([&](int AIndex) { clip.push_back(FPlaylist->GetPlaylistItem(AIndex)->Clone()); }, false,
                         true);
    // The items were collected bottom up; reversing them restores the list order for Paste.
    std::reverse(clip.begin(), clip.end());
}

void TPlaylistFr::Cut()
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    auto &clip = PlaylistClipboard();
    clip.clear();
    FPlaylist->AddUndo();
    ForEachSelectedIndex(
        [&](int AIndex) {
            // The clone has to come before DelTrack: afterwards this index no longer refers to the
            // same item.
            clip.push_back(FPlaylist->GetPlaylistItem(AIndex)->Clone());
            FPlaylist->DelTrack(AIndex);
        },
        true, false);
    std::reverse(clip.begin(), clip.end());
}

void TPlaylistFr::Paste()
{
    if (!UAC::HasPerm(ucEditPlaylist, true) || PlaylistClipboardEmpty())
        return;
    FPlaylist->AddUndo();
    const std::vector<int> sel = SelectedRows(1);
    const int a = sel.empty() ? -1 : sel.front();
    // Pastes directly below the first selected row, or appends with -1. In a list of 5, row 2
    // gives position 3; row 4 would give 5, which is past the end, so it appends, as it does with
    // nothing selected.
    int pos = (a + 1 >= 0 && a + 1 < FPlaylist->Count() && a >= 0) ? a + 1 : -1;
    FPlaylist->BeginUpdate();
    // Each item is cloned again, so the clipboard keeps its own copies and can be pasted any
    // number of times, in any frame.
    for (const auto &item : PlaylistClipboard()) {
        if (pos == -1) {
            FPlaylist->AddItem(item->Clone());
        } else {
            FPlaylist->InsertItem(item->Clone(), pos);
            ++pos;
        }
    }
    FPlaylist->EndUpdate(chPaste, true);
    // The selection goes back to the row above the pasted block, not onto the block. Pasting again
    // therefore puts the new rows between that row and the earlier ones.
    if (a >= 0)
        SelectRow(a, false);
}

void TPlaylistFr::DeleteSelected()
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    std::vector<int> rows = SelectedRows(INT_MAX);
    if (rows.empty())
        return;
    FPlaylist->AddUndo();
    // With every row selected the list is cleared in one call instead of row by row. The undo
    // point above covers both ways.
    if (int(rows.size()) == FPlaylist->Count()) {
        FPlaylist->ClearPlaylist(TPlaylistClearFlag::cfAll);
        return;
    }
    ForEachSelectedIndex([this](int AIndex) { FPlaylist->DelTrack(AIndex); }, true, false);
}

void TPlaylistFr::DeleteAll()
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    if (PlayerIni()->ConfirmPlaylistDeleteAll &&
        MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Delete all"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    FPlaylist->AddUndo();
    FPlaylist->ClearPlaylist(TPlaylistClearFlag::cfAll);
}

void TPlaylistFr::CropSelected()
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    std::vector<int> rows = SelectedRows(INT_MAX);
    // The rows to keep are marked by their original index before anything is deleted. The loop
    // below runs from the end, so a deletion never moves a row that has yet to be looked up in
    // these marks.
    std::vector<bool> keep(size_t(FPlaylist->Count()), false);
    for (int r : rows)
        if (r >= 0 && r < int(keep.size()))
            keep[size_t(r)] = true;
    FPlaylist->AddUndo();
    FPlaylist->BeginUpdate();
    for (int i = FPlaylist->Count() - 1; i >= 0; --i)
        if (!keep[size_t(i)])
            FPlaylist->DelTrack(i);
    FPlaylist->EndUpdate(chCrop, true);
}

void TPlaylistFr::Undo()
{
    if (UAC::HasPerm(ucEditPlaylist, true))
        FPlaylist->Undo();
}

bool TPlaylistFr::DeleteSelectedAndFiles()
{
    // Failures are put at the front of this list because the rows are walked bottom up; the
    // message then names the files in playlist order.
    QStringList failed;
    std::vector<int> rows = SelectedRows(INT_MAX);
    std::sort(rows.begin(), rows.end());
    ForEachSelectedIndex(
        [&](int AIndex) {
            const QString fn = FPlaylist->GetPlaylistItem(AIndex)->FN;
            // The file goes first and the row only follows if that worked. The name was copied
            // beforehand, because it is still needed for the stored parameters after the row is
            // gone.
            if (const int err = DeleteFileToRecycleBin(fn); err != 0) {
                // The file is still there: its row and stored parameters stay with it.
                failed.prepend(QStringLiteral("%1 (%2)").arg(fn, QString::fromLocal8Bit(strerror(err))));
                return;
            }
            FPlaylist->DelTrack(AIndex);
            tagdb::DelTrackParams(fn);
        },
        false, false);
    if (!rows.empty())
        SelectRow(rows.front(), true);
    if (failed.isEmpty())
        return true;
    ShowErrorMessage(QStringLiteral("Unable to move to the trash:\n") + failed.join(QLatin1Char('\n')));
    return false;
}

// ---- containers ------------------------------------------------------------------------------------

void TPlaylistFr::PackIntoContainer()
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    std::vector<int> rows = SelectedRows(INT_MAX);
    if (rows.empty())
        return;
    // Sorting gives the container its tracks in list order and makes the first entry the topmost
    // selected row, which is where the container will stand.
    std::sort(rows.begin(), rows.end());
    QStringList files;
    for (int r : rows)
        files << FPlaylist->GetPlaylistItem(r)->FN;
    // The text has to be complete before DeleteSelected removes the rows it is made from.
    const QString text = MakeContainerText(files);
    const int at = rows.front();
    DeleteSelected();
    // The rows are already gone at this point, so the old index may lie past the end. Packing rows
    // 3 to 5 of 6 leaves 3 rows; index 3 is no longer valid and the container is appended.
    InsertAtPos(text, at < FPlaylist->Count() ? at : -1);
}

void TPlaylistFr::ExpandContainer()
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    const std::vector<int> rows = SelectedRows(1);
    if (rows.empty())
        return;
    const int at = rows.front();
    const TPlaylistItem *it = FPlaylist->GetPlaylistItem(at);
    // The text and the scheduled flag are copied while the item still exists; the pointer must not
    // be used after DelTrack below.
    const QString text = it->FN;
    const bool scheduled = it->Scheduled;
    // Without an undo point the container's name and colour could not be had back.
    FPlaylist->AddUndo();
    FPlaylist->BeginUpdate();
    FPlaylist->DelTrack(at);
    // The tracks take the container's place and inherit its scheduled flag. If the container was
    // the last row, its index now equals the count and the tracks are appended.
    InsertContainerTracks(text, *FPlaylist, at < FPlaylist->Count() ? at : -1, scheduled);
    FPlaylist->EndUpdate(chExpandContainer, true);
}

void TPlaylistFr::ExpandPlaylist()
{
    if (!UAC::HasPerm(ucEditPlaylist, true) || !FPlayback)
        return;
    const std::vector<int> rows = SelectedRows(1);
    if (!rows.empty())
        FPlayback->ExpandPlaylistItem(FPlaylist.get(), rows.front());
}

// ---- moving and sorting ----------------------------------------------------------------------------

void TPlaylistFr::MoveSelectedRows(int ASource, int ATarget)
{
    if (!FLV || SelectedCount() == 0 || ASource == ATarget || ASource < 0 || ATarget < 0)
        return;
    // Every selected row moves by this same distance, so gaps within the selection are kept.
    const int delta = ATarget - ASource;
    FPlaylist->SetSkipUpdateHourMarkers(true);
    std::vector<int> rows = SelectedRows(INT_MAX);
    std::sort(rows.begin(), rows.end());
    const int count = FPlaylist->Count();
    // If a single row would leave the list, nothing moves, so the selection is never squeezed
    // together at an edge. With rows 0 and 3 selected, dragging 3 to 2 gives a distance of -1 and
    // row 0 would become -1.
    for (int r : rows)
        if (r + delta < 0 || r + delta >= count)
            return;
    QList<int> indexes(rows.begin(), rows.end());
    FPlaylist->Relocate(indexes, delta);
    // The selection is rebuilt by row number at the new places, so that the next step of the same
    // drag again moves the same items.
    FLV->selectionModel()->clearSelection();
    for (int r : rows)
        SelectRow(r + delta);
    SelectRow(ATarget);
}

void TPlaylistFr::HeaderClick(int ACol)
{
    const TProfileStd *p = Profile();
    if (!p || !p->AllowSort)
        return;
    // The first click on a column sorts with direction 1; each further click on it flips between
    // -1 and 1. Another column starts at 1 again.
    if (ACol == FSortColumn) {
        FSortDirection = -FSortDirection;
    } else {
        FSortColumn = ACol;
        FSortDirection = 1;
    }
    // The sort is queued so that it runs after the header or menu has finished with the click.
    // DoSortPlaylist reads the column only when it runs, which is why it checks the range once
    // more.
    if (FSortColumn >= 0 && FSortColumn < PlaylistColumnCount)
        QTimer::singleShot(0, this, [this] { DoSortPlaylist(); });
}

void TPlaylistFr::DoSortPlaylist()
{
    if (FSortColumn < 0 || FSortColumn >= PlaylistColumnCount)
        return;
    // The keys are the cells as shown, made once per row rather than per comparison.
    QHash<const TPlaylistItem *, QString> keys;
    // The keys are stored by item, not by row, because rows change places during the sort while
    // the items stay the same.
    for (int i = 0; i < FPlaylist->Count(); ++i)
        keys.insert(FPlaylist->GetPlaylistItem(i), PlaylistCellText(*FPlaylist, i, FSortColumn, FPlayback));
    // The comparison gives the plain order only; the direction is passed to SortList separately
    // and must not be applied here as well.
    FPlaylist->SortList(FSortColumn, FSortDirection, [&keys](int, const TPlaylistItem *A, const TPlaylistItem *B) {
        return int(CompareStrLogical(keys.value(A), keys.value(B)));
    });
}

// ---- keys ----------------------------------------------------------------------------------------

bool TPlaylistFr::EditKeyPress(QKeyEvent *AEvent)
{
    PlaylistMenuPopup();
    // The keypad bit is removed so that Delete and the arrows match whether or not the platform
    // sets it. The rating keys below look at the original modifiers, because they need that bit.
    const Qt::KeyboardModifiers mods = AEvent->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        if (AEvent->key() == Qt::Key_Escape) {
            HideSearchPane();
            return true;
        }
        if (AEvent->key() == Qt::Key_Delete) {
            DeleteSelected();
            return true;
        }
    }
    if (mods == Qt::ControlModifier && (AEvent->modifiers() & Qt::KeypadModifier) &&
        ((AEvent->key() >= Qt::Key_0 && AEvent->key() <= Qt::Key_9) || AEvent->key() == Qt::Key_Minus)) {
        // With Ctrl held, keypad 1 to 9 give that rating, 0 stands for 10 and minus gives 0, shown
        // as "[not set]". Ctrl with the digits of the main key row does not reach this branch.
        const int rating = AEvent->key() == Qt::Key_Minus ? 0 : AEvent->key() == Qt::Key_0 ? 10 : AEvent->key() - Qt::Key_0;
        miRating0Click(rating);
        MyMessageBox(QStringLiteral("Rating set to %1.")
                         .arg(rating == 0 ? QStringLiteral("[not set]") : QString::number(rating)),
                     QStringLiteral("Rating"), MB_ICONINFORMATION);
        return true;
    }
    if (mods == Qt::AltModifier && (AEvent->key() == Qt::Key_Up || AEvent->key() == Qt::Key_Down)) {
        if (UAC::HasPerm(ucEditPlaylist, false)) {
            const std::vector<int> sel = SelectedRows(1);
            if (!sel.empty()) {
                // The first selected row sets the distance, -1 or 1, and the whole selection moves
                // along. At the top or bottom of the list the target is out of range and nothing
                // moves.
                const int target = sel.front() + (AEvent->key() == Qt::Key_Up ? -1 : 1);
                if (target >= 0 && target < FPlaylist->Count())
                    MoveSelectedRows(sel.front(), target);
                // No drag ends after a keyboard move: the markers catch up now.
                FPlaylist->SetSkipUpdateHourMarkers(false);
                InvalidateRows();
            }
        }
        // The key is consumed even without the permission or a selection, so the tree does not use
        // Alt with an arrow for its own navigation.
        return true;
    }
    return false;
}

// ---- drops ---------------------------------------------------------------------------------------

int TPlaylistFr::DropTargetRow(const QPoint &APos) const
{
    if (!FLV)
        return -1;
    const QModelIndex i = FLV->indexAt(APos);
    if (!i.isValid())
        return -1;
    // Half a row of 18 pixels plus one, scaled to the screen: 10 pixels at 96 DPI, 15 at 144.
    const int halfRow = qRound((18 / 2 + 1) * FLV->logicalDpiY() / 96.0);
    // When the rows fill the view there is no empty space left for dropping at the end. The lowest
    // strip over the last row serves instead: in a view 400 pixels high at 96 DPI, a drop there
    // below y 390 appends.
    if (i.row() == FPlaylist->Count() - 1 && APos.y() > FLV->viewport()->height() - halfRow)
        return -1;
    return i.row();
}

bool TPlaylistFr::AcceptsDrop(const QMimeData *AData, QObject *ASource) const
{
    if (!AData || ASource == FLV || (FLV && ASource == FLV->viewport()))
        return false; // the list's own rows move through the internal drag
    if (!UAC::HasPerm(ucEditPlaylist, false))
        return false;
    for (const char *t : GDropTypes)
        if (AData->hasFormat(QLatin1String(t)))
            return true;
    // Any URL is enough while dragging; DropData picks out the usable local files, so a drop
    // accepted here may still insert nothing.
    return AData->hasUrls();
}

void TPlaylistFr::DropData(const QMimeData *AData, const QPoint &APos)
{
    const int target = DropTargetRow(APos);
    QStringList names;
    bool scheduled = false;
    // The first matching format wins, and the program's own formats come before URLs. A drag that
    // carries both is read in its own format.
    if (AData->hasFormat(QLatin1String(MimePlaylistRows))) {
        names = DecodeDropNames(AData->data(QLatin1String(MimePlaylistRows)));
    } else if (AData->hasFormat(QLatin1String(MimeSearchResults))) {
        names = DecodeDropNames(AData->data(QLatin1String(MimeSearchResults)));
    } else if (AData->hasFormat(QLatin1String(MimeCartItem))) {
        const QString file = QString::fromUtf8(AData->data(QLatin1String(MimeCartItem)));
        if (!file.isEmpty())
            names << WithCommandSuffix(file);
    } else if (AData->hasFormat(QLatin1String(MimeLogEntry))) {
        const QString file = QString::fromUtf8(AData->data(QLatin1String(MimeLogEntry)));
        if (!file.isEmpty())
            names << file;
    } else if (AData->hasFormat(QLatin1String(MimeFolderTree))) {
        names = DecodeDropNames(AData->data(QLatin1String(MimeFolderTree)));
    } else if (AData->hasFormat(QLatin1String(MimeSchedulerEvents))) {
        const QList<TDroppedEvent> events = DecodeDroppedEvents(AData->data(QLatin1String(MimeSchedulerEvents)));
        // One event may hold several entries, one per line. Each is trimmed and turned into a
        // command entry where it names one.
        for (const TDroppedEvent &e : events)
            for (const QString &line : e.FileName.split(QLatin1Char('\n')))
                names << WithCommandSuffix(line.trimmed());
        // Several events together are always inserted as scheduled, whatever their flags say. The
        // DoNotMarkAsScheduled flag counts only when a single event is dropped.
        scheduled = events.size() > 1 || (events.size() == 1 && !events.first().DoNotMarkAsScheduled);
    } else if (AData->hasUrls()) {
        // Files from the desktop: supported media, folders and playlist files only.
        for (const QUrl &u : AData->urls()) {
            if (!u.isLocalFile())
                continue;
            const QString path = u.toLocalFile();
            const QFileInfo fi(path);
            // Folders pass as they are, and InsertAtPos expands them later. suffix() returns the
            // ending without its dot, so the dot is put back for the extension check: "mp3" is
            // tested as ".mp3".
            if (fi.isDir() || IsM3UFile(path) || IsSupportedExtension(QLatin1Char('.') + fi.suffix()))
                names << path;
        }
        // Only files from the desktop are sorted; names from the program's own lists keep the
        // order they were dragged in.
        SortDroppedFiles(names);
    }
    // Leaving here keeps a drop without usable content from adding an undo point, which
    // InsertAtPos would otherwise create.
    if (names.isEmpty())
        return;
    InsertAtPos(names, target, scheduled);
    InvalidateRows();
}

} // namespace vc
