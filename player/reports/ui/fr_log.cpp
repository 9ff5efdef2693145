/*
 * Shows a TMainLog as a four-column list with a filter, a file-type choice, context menus and a
 * find dialog. The model holds pointers to the log's own entries, so the log must keep each entry
 * in place until the rows are rebuilt. An added entry arrives in three steps: the view notes
 * whether it stands at the bottom, takes the entry if it matches, then scrolls down if it stood
 * there. Changing the filter or the file type rebuilds the rows from the whole log. Prelistening,
 * Cuebench, the column dialog and the jump to the playlist go through shared hooks and do nothing
 * while their hook is unset.
 */
#include "player/reports/ui/fr_log.h"

#include "core/datafolder.h"
#include "core/inifile.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "playback/filetypes.h"
#include "player/playout/vc_uac.h"
#include "ui/filetypemenu_widgets.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QActionGroup>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The live views in creation order.
std::vector<TLogFr *> &Frames()
{
    // Created on first use, so it is ready whenever the first view registers. It holds plain
    // pointers: the constructor adds a view and the destructor takes it out.
    static std::vector<TLogFr *> frames;
    return frames;
}

} // namespace

namespace vc {

// One set of hooks serves all views, so setting a hook changes the views that already exist as
// well.
TLogViewHooks &LogViewHooks()
{
    static TLogViewHooks hooks;
    return hooks;
}

// Guards against stored numbers outside the enumeration, which become rfAll. The check takes rfAll
// as the lowest value and rfTracks as the highest, so a filter added beyond either end must move
// the bound.
TReportFilter ReportFilterOf(int AValue)
{
    return AValue >= int(TReportFilter::rfAll) && AValue <= int(TReportFilter::rfTracks) ? TReportFilter(AValue)
                                                                                          : TReportFilter::rfAll;
}

int TLogRowsModel::rowCount(const QModelIndex &AParent) const
{
    // The list is flat: a row has no children, and answering otherwise would make the tree view
    // look for them.
    return AParent.isValid() ? 0 : int(FRows.size());
}

int TLogRowsModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : 4;
}

QVariant TLogRowsModel::data(const QModelIndex &AIndex, int ARole) const
{
    const TMainLogEntry *e = Entry(AIndex.row());
    if (!e)
        return {};
    // The tooltip repeats the cell, so text cut off by a narrow column can still be read.
    if (ARole == Qt::DisplayRole || ARole == Qt::ToolTipRole) {
        switch (AIndex.column()) {
        case 0: return e->Time;
        case 1: return e->Date.isValid() ? QLocale().toString(e->Date, QLocale::ShortFormat) : QString();
        case 2: return e->Event;
        case 3: return e->Filename;
        default: return {};
        }
    }
    // Error entries are red in every column, since the colour depends on the entry and not on the
    // cell.
    if (ARole == Qt::ForegroundRole && e->Kind == QLatin1String("error"))
        return QColor(Qt::red);
    return {};
}

QVariant TLogRowsModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole && ASection >= 0 && ASection < 4)
        return FTitles[ASection];
    return {};
}

// The titles live in the model, so a translation replaces them here, and the signal makes the
// header repaint. Only horizontal display titles for columns 0 to 3 are accepted.
bool TLogRowsModel::setHeaderData(int ASection, Qt::Orientation AOrientation, const QVariant &AValue, int ARole)
{
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole || ASection < 0 || ASection >= 4)
        return false;
    FTitles[ASection] = AValue.toString();
    emit headerDataChanged(AOrientation, ASection, ASection);
    return true;
}

const TMainLogEntry *TLogRowsModel::Entry(int ARow) const
{
    // Returns null for -1 as well as for rows past the end, so callers can pass the row of an
    // invalid index.
    return ARow >= 0 && size_t(ARow) < FRows.size() ? FRows[size_t(ARow)] : nullptr;
}

// Keeps the pointer, not a copy. Announcing one inserted row leaves the selection and the current
// row alone, which a reset would not.
void TLogRowsModel::Append(const TMainLogEntry *AEntry)
{
    const int row = int(FRows.size());
    beginInsertRows(QModelIndex(), row, row);
    FRows.push_back(AEntry);
    endInsertRows();
}

// A model reset also clears the view's selection, and row numbers remembered elsewhere no longer
// hold afterwards.
void TLogRowsModel::Reset(std::vector<const TMainLogEntry *> ARows)
{
    beginResetModel();
    FRows = std::move(ARows);
    endResetModel();
}

} // namespace vc

TLogFr::TLogFr(QWidget *AOwner, TMainLog *ALog) : QWidget(AOwner), FLog(ALog)
{
    setObjectName(QStringLiteral("LogFr"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lvReport = new TVirtualTreeLog(this);
    lvReport->setObjectName(QStringLiteral("lvReport"));
    lvReport->setAccessibleName(QStringLiteral("Event log"));
    lvReport->setRootIsDecorated(false);
    // Lets the view measure one row and use that height for all, which keeps long logs fast. It
    // requires that no row is taller than another.
    lvReport->setUniformRowHeights(true);
    lvReport->setItemsExpandable(false);
    lvReport->setAllColumnsShowFocus(true);
    lvReport->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvReport->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree view is the parent and deletes the model.
    Rows = new vc::TLogRowsModel(lvReport);
    lvReport->setModel(Rows);
    lvReport->setColumnWidth(0, 80);
    lvReport->setColumnWidth(2, 436);
    // The date and the file name start hidden; the column dialog or restored settings can show
    // them.
    lvReport->setColumnHidden(1, true);
    lvReport->setColumnHidden(3, true);
    // The title takes what the other columns leave.
    lvReport->header()->setStretchLastSection(false);
    lvReport->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    lay->addWidget(lvReport);
    // Invisible: they only carry the translated captions of the first two file-type items.
    sAll = new QLabel(QStringLiteral("All"), this);
    sAll->setObjectName(QStringLiteral("sAll"));
    sAll->hide();
    sMusic = new QLabel(QStringLiteral("Music"), this);
    sMusic->setObjectName(QStringLiteral("sMusic"));
    sMusic->hide();
    BuildMenus();

    connect(lvReport, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) { lvReportDblClick(); });
    auto *find = new QShortcut(QKeySequence::Find, lvReport);
    // Find works while the list has the focus and leaves the same keys free for the rest of the
    // window.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { ShowFindDialog(); });
    // Without a log the view is still usable and simply stays empty.
    if (FLog) {
        FLog->OnBeforeAdd.connect(this, [this] { BeforeAdd(); });
        FLog->OnUpdateListViews.connect(this, [this](bool AAddOnly) { DoUpdateListView(AAddOnly); });
        FLog->OnAfterAdd.connect(this, [this] { AfterAdd(); });
        // A log that goes first takes its entries with it: no row may refer to them.
        connect(FLog, &QObject::destroyed, this, [this] { Rows->Reset({}); });
    }
    Frames().push_back(this);
}

TLogFr::~TLogFr()
{
    auto &f = Frames();
    f.erase(std::remove(f.begin(), f.end(), this), f.end());
}

void TLogFr::ProcessAllFrames(const TProcessLogFrameCallback &ACallback)
{
    // Iterates over a copy, so a callback may create views without disturbing the loop. It must
    // not delete a view that is still to be visited, because the copy would keep its pointer.
    const std::vector<TLogFr *> frames = Frames();
    for (TLogFr *f : frames)
        ACallback(f);
}

void TLogFr::BuildMenus()
{
    LogMenu = new QMenu(this);
    LogMenu->setObjectName(QStringLiteral("LogMenu"));
    Copy1 = LogMenu->addAction(QStringLiteral("Copy"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    connect(Copy1, &QAction::triggered, this, [this] { Copy1Click(); });
    LogMenu->addSeparator();
    Filterlogentries1 = LogMenu->addMenu(QStringLiteral("Show log entries"));
    Filterlogentries1->setObjectName(QStringLiteral("Filterlogentries1"));
    FFilterGroup = new QActionGroup(this);
    FFilterGroup->setExclusive(true);
    // Each row names the member that receives the action, its object name, its caption and the
    // filter. The filter goes into the action's data, where SetFilter and All1Click read it back.
    const struct
    {
        QAction **Item;
        const char *Name;
        const char *Caption;
        vc::TReportFilter Tag;
    } filters[] = {{&All1, "All1", "All", vc::TReportFilter::rfAll},
                   {&Tracks1, "Tracks1", "Tracks", vc::TReportFilter::rfTracks},
                   {&Errors1, "Errors1", "Errors", vc::TReportFilter::rfErrors},
                   {&Scheduler1, "Scheduler1", "Scheduler", vc::TReportFilter::rfScheduler}};
    for (const auto &f : filters) {
        QAction *a = Filterlogentries1->addAction(QString::fromLatin1(f.Caption));
        a->setObjectName(QString::fromLatin1(f.Name));
        a->setCheckable(true);
        a->setData(int(f.Tag));
        FFilterGroup->addAction(a);
        *f.Item = a;
    }
    // Checking an action from code does not count as triggering it, so no filter change results.
    All1->setChecked(true);
    connect(FFilterGroup, &QActionGroup::triggered, this, [this](QAction *A) { All1Click(A); });
    ShowFiletypes1 = LogMenu->addMenu(QStringLiteral("File types"));
    ShowFiletypes1->setObjectName(QStringLiteral("ShowFiletypes1"));
    LogMenu->addSeparator();
    Showplaylistentry1 = LogMenu->addAction(QStringLiteral("Show in playlist"));
    Showplaylistentry1->setObjectName(QStringLiteral("Showplaylistentry1"));
    connect(Showplaylistentry1, &QAction::triggered, this, [this] { Showplaylistentry1Click(); });
    Openfilelocation1 = LogMenu->addAction(QStringLiteral("Open file location"));
    Openfilelocation1->setObjectName(QStringLiteral("Openfilelocation1"));
    connect(Openfilelocation1, &QAction::triggered, this, [this] { Openfilelocation1Click(); });
    Cuebench2 = LogMenu->addAction(QStringLiteral("Cuebench..."));
    Cuebench2->setObjectName(QStringLiteral("Cuebench2"));
    connect(Cuebench2, &QAction::triggered, this, [this] { Cuebench2Click(); });
    connect(LogMenu, &QMenu::aboutToShow, this, [this] { LogMenuPopup(); });
    lvReport->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvReport, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
        // A right click selects the row under it first.
        const QModelIndex at = lvReport->indexAt(APos);
        // A row that is already selected keeps the whole selection, so a right click does not undo
        // a selection of several rows.
        if (at.isValid() && !lvReport->selectionModel()->isRowSelected(at.row(), QModelIndex())) {
            lvReport->selectionModel()->setCurrentIndex(
                at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        LogMenu->popup(lvReport->viewport()->mapToGlobal(APos));
    });

    pmReportHeader = new QMenu(this);
    pmReportHeader->setObjectName(QStringLiteral("pmReportHeader"));
    Columns1 = pmReportHeader->addAction(QStringLiteral("Columns..."));
    Columns1->setObjectName(QStringLiteral("Columns1"));
    connect(Columns1, &QAction::triggered, this, [this] { Columns1Click(); });
    lvReport->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvReport->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
        // The menu's single item needs the hook, so without it no menu opens.
        if (vc::LogViewHooks().ShowColumns)
            pmReportHeader->popup(lvReport->header()->mapToGlobal(APos));
    });
}

// Finishes what the constructor leaves open: captions, selection style, row height and the first
// fill of the list. NoTr skips the translation.
void TLogFr::Init(bool NoTr)
{
    if (!NoTr)
        TranslateFrame();
    if (const TProfileStd *p = Profile())
        ApplyTreeSelectionStyle(lvReport, p->SelectionSystemLists, p->SelectionColorLists, FCurrentStyleSystem);
    // Row height: the text of "Xy" plus two pixels at the screen's scale.
    const int h = lvReport->fontMetrics().height() + ScaleByDPI(2);
    lvReport->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(h));
    DoUpdateListView(false);
}

// Either appends the newest entry or rebuilds all rows, keeping the scroll position in both cases.
// Append mode looks at the last entry alone, so it needs one call for each entry added. With an
// empty log it falls through to the rebuild, which clears the list.
void TLogFr::DoUpdateListView(bool AAddOnly)
{
    QScrollBar *bar = lvReport->verticalScrollBar();
    const int offset = bar->value();
    lvReport->setUpdatesEnabled(false);
    const int count = FLog ? FLog->Count() : 0;
    if (AAddOnly && count > 0) {
        const TMainLogEntry &last = FLog->Entry(count - 1);
        if (TMainLog::CheckFilter(FFilter, last) && MatchesFileType(last.Filename))
            Rows->Append(&last);
    } else {
        std::vector<const TMainLogEntry *> rows;
        rows.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            const TMainLogEntry &e = FLog->Entry(i);
            // The filter is tested first, because matching the file type may have to read the
            // track's information.
            if (TMainLog::CheckFilter(FFilter, e) && MatchesFileType(e.Filename))
                rows.push_back(&e);
        }
        Rows->Reset(std::move(rows));
        // The rows the last match referred to are gone.
        FFindPos.reset();
    }
    // The scroll range follows the new rows before the offset is put back.
    lvReport->doItemsLayout();
    // The scroll bar limits the value to its new range, so a list that became shorter ends up at
    // its last rows.
    bar->setValue(offset);
    lvReport->setUpdatesEnabled(true);
}

// Has to run before the new row widens the range. At 40 of 40 the view is at the bottom; once the
// maximum is 41 the same position would no longer count as such.
void TLogFr::BeforeAdd()
{
    QScrollBar *bar = lvReport->verticalScrollBar();
    FScroll = bar->value() >= bar->maximum();
}

// Follows the log only if the view stood at the bottom, so someone reading older entries is not
// pulled away.
void TLogFr::AfterAdd()
{
    if (FScroll)
        ScrollToLast();
}

void TLogFr::ScrollToLast()
{
    const int n = Rows->rowCount();
    if (n == 0)
        return;
    const QModelIndex last = Rows->index(n - 1, 0);
    lvReport->scrollTo(last, QAbstractItemView::PositionAtBottom);
    // Moves the current row without touching the selection, so rows the user has selected stay
    // selected.
    lvReport->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
}

void TLogFr::SetFilter(vc::TReportFilter Value)
{
    FFilter = Value;
    for (QAction *a : FFilterGroup->actions())
        if (a->data().toInt() == int(Value)) {
            // The group is silenced while the check mark follows, so a filter set from code does
            // not come back through All1Click.
            const QSignalBlocker quiet(FFilterGroup);
            a->setChecked(true);
        }
    DoUpdateListView(false);
}

// The menu needs no update here, since LogMenuPopup sets its check marks from FFileType each time
// it opens.
void TLogFr::SetFileType(int Value)
{
    FFileType = Value;
    DoUpdateListView(false);
}

void TLogFr::SaveMainOptions(TProfileStd &AProfile) const
{
    SaveTreeColumns(lvReport, AProfile.Col_Report);
    AProfile.MainLogFilter = int(FFilter);
    AProfile.MainLogFileType = FFileType;
}

// The stored filter is checked for range, the file type is taken as it is; an index that no entry
// has leaves the list empty. Both setters rebuild the rows.
void TLogFr::RestoreMainOptions(const TProfileStd &AProfile)
{
    RestoreTreeColumns(lvReport, AProfile.Col_Report);
    SetFilter(vc::ReportFilterOf(AProfile.MainLogFilter));
    SetFileType(AProfile.MainLogFileType);
}

bool TLogFr::MatchesFileType(const QString &AFileName) const
{
    // -1 means all types and is answered before any file is looked at.
    if (FFileType == -1)
        return true;
    // Entries without a file, such as plain messages, disappear as soon as a type is chosen.
    if (AFileName.isEmpty())
        return false;
    TPlaylistEntry e;
    try {
        GetTrackInfo(AFileName, e, 1, nullptr);
    } catch (const std::exception &) {
        // A file whose information cannot be read counts as no match, so one bad entry does not
        // stop the rebuild.
        return false;
    }
    return GetEntryFileTypeIndex(e, 0) == FFileType;
}

const TMainLogEntry *TLogFr::SelectedEntry() const
{
    const QModelIndexList rows = lvReport->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    // The selected rows need not come in display order, so the topmost is searched for: of rows 7,
    // 3 and 5 it is 3.
    int first = rows.first().row();
    for (const QModelIndex &i : rows)
        first = std::min(first, i.row());
    return Rows->Entry(first);
}

void TLogFr::FindText(const QString &AText, bool ADown)
{
    const QString text = QLocale().toLower(AText);
    // A new search text starts from the end again, while repeating the same text continues from
    // the last hit.
    if (text != FFindPrevText)
        FFindPos.reset();
    FFindPrevText = text;
    const int n = Rows->rowCount();
    // After a hit in row 4 the search goes on at 5 downwards or at 3 upwards. Without a hit it
    // begins at the first or the last row, depending on the direction.
    int row = FFindPos ? (ADown ? *FFindPos + 1 : *FFindPos - 1) : (ADown ? 0 : n - 1);
    const QLocale loc;
    for (; row >= 0 && row < n; row += ADown ? 1 : -1) {
        const TMainLogEntry *e = Rows->Entry(row);
        // The file name is searched even while its column is hidden, so a hit may show no visible
        // match.
        if (loc.toLower(e->Event).contains(text) || loc.toLower(e->Filename).contains(text)) {
            FFindPos = row;
            const QModelIndex at = Rows->index(row, 0);
            lvReport->clearSelection();
            lvReport->setFocus(Qt::OtherFocusReason);
            lvReport->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect
                                                                | QItemSelectionModel::Rows);
            lvReport->scrollTo(at, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
    // Forgetting the position makes the next search start over, so pressing Find Next again wraps
    // around.
    FFindPos.reset();
    MyMessageBox(QStringLiteral("No more items found."), QStringLiteral("Search"), MB_OK | MB_ICONINFORMATION);
}

void TLogFr::TranslateFrame()
{
    const QString lang = GetLangFileName();
    TranslateComponent(this, lang, QStringLiteral("Form1.Captions"), QStringLiteral("Caption"), false);
    TranslateComponent(this, lang, QStringLiteral("Form1.MenuItems"), QStringLiteral("Caption"), false);
    TranslateComponent(this, lang, QStringLiteral("Log.Captions"), QStringLiteral("Caption"), false);
    const TSuMemIniFile ini(lang);
    for (int c = 0; c < 4; ++c) {
        // The present title serves as the default, so a language file without the key leaves the
        // column as it was.
        const QString current = Rows->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        Rows->setHeaderData(c, Qt::Horizontal,
                            vc::UnquoteSectionValue(ini.ReadString(QStringLiteral("Log.Columns"),
                                                                   QStringLiteral("c%1").arg(c), current)),
                            Qt::DisplayRole);
    }
}

void TLogFr::LogMenuPopup()
{
    const TMainLogEntry *e = SelectedEntry();
    const bool withFile = e && !e->Filename.isEmpty();
    // Without a file the three file actions are hidden, not merely disabled.
    Showplaylistentry1->setVisible(withFile);
    Openfilelocation1->setVisible(withFile);
    Cuebench2->setVisible(withFile);
    // Filled anew on each opening, so the list follows the current file types and the check mark
    // follows FFileType.
    ShowFiletypes1->clear();
    vc::CreateFileTypeSubmenu(ShowFiletypes1, [this](int ATag) { OnFileTypeClick(ATag); }, true);
    auto *group = new QActionGroup(ShowFiletypes1);
    group->setExclusive(true);
    for (QAction *a : ShowFiletypes1->actions()) {
        if (a->isSeparator())
            continue;
        const int tag = a->data().toInt();
        // The first two items take their text from the hidden labels, which TranslateFrame has
        // translated.
        if (tag == -1)
            a->setText(sAll->text());
        else if (tag == 0)
            a->setText(sMusic->text());
        a->setCheckable(true);
        a->setChecked(tag == FFileType);
        group->addAction(a);
    }
}

void TLogFr::Copy1Click()
{
    // Copies the event text of the topmost selected row, even when several rows are selected.
    if (const TMainLogEntry *e = SelectedEntry())
        QGuiApplication::clipboard()->setText(e->Event);
}

void TLogFr::All1Click(QAction *AItem)
{
    if (AItem)
        SetFilter(vc::TReportFilter(AItem->data().toInt()));
}

void TLogFr::OnFileTypeClick(int ATag)
{
    SetFileType(ATag);
}

void TLogFr::Columns1Click()
{
    if (vc::LogViewHooks().ShowColumns)
        vc::LogViewHooks().ShowColumns(lvReport);
}

void TLogFr::lvReportDblClick()
{
    const TMainLogEntry *e = SelectedEntry();
    if (!e || e->Filename.isEmpty())
        return;
    // DB_LOG is a marker in place of a file name and leads to the database log, so it must be
    // caught before the prelisten hook.
    if (e->Filename == QLatin1String("DB_LOG")) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(UsrDir() + QStringLiteral("Log/database.log")));
        return;
    }
    if (vc::LogViewHooks().Prelisten)
        vc::LogViewHooks().Prelisten(e->Filename);
}

void TLogFr::Openfilelocation1Click()
{
    if (const TMainLogEntry *e = SelectedEntry(); e && !e->Filename.isEmpty())
        ShowFileInExplorer(this, e->Filename);
}

void TLogFr::Cuebench2Click()
{
    const TMainLogEntry *e = SelectedEntry();
    // The permission is asked last, so nothing is checked when no file is selected.
    if (!e || e->Filename.isEmpty() || !UAC::HasPerm(ucEditPlaylist, true))
        return;
    if (vc::LogViewHooks().LaunchCuebench)
        vc::LogViewHooks().LaunchCuebench(e->Filename);
}

void TLogFr::Showplaylistentry1Click()
{
    const TMainLogEntry *e = SelectedEntry();
    // An entry can have a file but no playlist item, marked by -1. The menu shows the action by
    // file name, so this case is caught here.
    if (e && e->PlaylistItemId != -1 && vc::LogViewHooks().ShowPlaylistItem)
        vc::LogViewHooks().ShowPlaylistItem(e->PlaylistItemId);
}

void TLogFr::ShowFindDialog()
{
    // Built on first use and kept, so the text and direction are still there when it opens again.
    if (!FindDialog1) {
        FindDialog1 = new QDialog(this);
        FindDialog1->setObjectName(QStringLiteral("FindDialog1"));
        FindDialog1->setWindowTitle(QStringLiteral("Find"));
        auto *lay = new QVBoxLayout(FindDialog1);
        FindText1 = new QLineEdit(FindDialog1);
        lay->addWidget(FindText1);
        auto *dir = new QHBoxLayout;
        auto *up = new QRadioButton(QStringLiteral("Up"), FindDialog1);
        FindDown1 = new QRadioButton(QStringLiteral("Down"), FindDialog1);
        FindDown1->setChecked(true);
        dir->addWidget(up);
        dir->addWidget(FindDown1);
        lay->addLayout(dir);
        auto *buttons = new QDialogButtonBox(FindDialog1);
        // The accept role is not connected to closing the dialog, so it stays open for repeated
        // searches.
        QPushButton *next = buttons->addButton(QStringLiteral("Find Next"), QDialogButtonBox::AcceptRole);
        next->setDefault(true);
        buttons->addButton(QDialogButtonBox::Cancel);
        lay->addWidget(buttons);
        connect(next, &QPushButton::clicked, this, [this] { FindDialog1Find(); });
        connect(buttons, &QDialogButtonBox::rejected, FindDialog1, &QDialog::reject);
        connect(FindDialog1, &QDialog::finished, this, [this](int) { FindDialog1Close(); });
    }
    FindDialog1->show();
    FindDialog1->raise();
    FindDialog1->activateWindow();
    FindText1->setFocus();
}

void TLogFr::FindDialog1Find()
{
    // An empty text is contained in every string and would match the very next row, so it is
    // ignored.
    if (FindText1 && !FindText1->text().isEmpty())
        FindText(FindText1->text(), FindDown1->isChecked());
}

void TLogFr::FindDialog1Close()
{
    // Hands activation back to the window holding the log once the dialog is gone.
    if (QWidget *main = window())
        main->activateWindow();
}
