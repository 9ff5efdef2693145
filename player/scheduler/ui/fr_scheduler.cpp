/*
 * Shows the schedule list as a tree of events under optional group rows and lets the user sort,
 * filter, search, edit and drag them. Each frame owns a model whose nodes point at events held by
 * ScheduleList(). A change goes to the list first, then UpdateSchedulerFrames rebuilds the node
 * trees. GFrames, the active frame and the row height are shared by all frames, while switches
 * such as On and Manual live in SchedulerState() and are pushed back through the Show methods.
 * Init must follow construction, and the frame functions belong to the main thread.
 */
#include "player/scheduler/ui/fr_scheduler.h"

#include "controls/suvirtualtree.h"
#include "core/colortag.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/inifile.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "playback/commands.h"
#include "player/playout/vc_uac.h"
#include "player/scheduler/ui/frm_event.h"
#include "player/scheduler/ui/frm_runningtasks.h"
#include "player/scheduler/ui/frm_schedulercolumns.h"
#include "player/scheduler/ui/vc_schedulerprint.h"
#include "player/scheduler/vc_durationthread.h"
#include "player/scheduler/vc_schedulefields.h"
#include "ui/columnlayout_widgets.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vc {

namespace {

// Plain pointers to the living frames: the constructor appends and the destructor removes, so the
// list owns nothing.
QList<TSchedulerFr *> GFrames;
// The frame that last took a filter or group command or a selected-only save. It is null until one
// is set and again when that frame is destroyed.
TSchedulerFr *GActiveFrame = nullptr;
// One row height for the lists of all frames. Values of 0 or less leave the delegate's own size
// hint in force.
int GLastItemHeight = -1;

// The row number in GColumns is the logical column, which SchedulerCellText and
// CompareEventsByColumn switch on. Changing the order of the rows therefore means changing those
// two as well.
struct TColumnDef
{
    const char *Text;
    // In pixels. -1 leaves the width alone, as for the last column, which stretches to fill the
    // header.
    int Width;
    int Position;
    // Number used for the column's name in the language file. It differs from the index: "Week
    // days" is column 4 but has key 9 and so reads "c9".
    int Key;
};
// By index; Position is the initial display order.
constexpr TColumnDef GColumns[SchedulerColumnCount] = {
    {"Run in", 85, 0, 0},   {"Date", 85, 6, 1},     {"Time", 85, 1, 2},        {"No wait", 25, 4, 3},
    {"Week days", 70, 7, 9}, {"Action", 90, 2, 6},  {"Name", 90, 3, 7},        {"Next run", 80, 8, 8},
    {"Overlay", 25, 5, 4},  {"Music level", 25, 9, 5}, {"Manual", 85, 10, 10}, {"Expires", -1, 11, 11},
};

// Times are days with the time of day as the fraction. The sign is dropped first, so 2.75 and
// -2.75 both give 0.75, which is 18:00.
double Frac(double A)
{
    const double v = std::abs(A);
    return v - std::trunc(v);
}

QString TimeFormatF()
{
    if (Profile() && Profile()->ForceClock24h)
        return QStringLiteral("HH:mm:ss");
    return LongTimeFormat(QLocale());
}

QString FormatTimeF(double AValue)
{
    return QLocale().toString(FracToTime(Frac(AValue)), TimeFormatF());
}

// Only the whole days count here: 45000.75 is shown as the date of day 45000.
QString FormatDateD(double AValue, bool AYearly)
{
    const QDate d = FromTDateTime(std::trunc(std::abs(AValue))).date();
    if (AYearly)
        return QLocale().toString(d, GetEveryYearDateFormat());
    return QLocale().toString(d, QLocale::ShortFormat);
}

bool IsDtmfOnly(const TSchedule &E) { return E.DTMFOn && E.DTMFOnly; }

// A disabled event compares as if it would never start, whatever IntTimeToStart it still carries.
double EffectiveTimeToStart(const TSchedule &E) { return E.EnabledEvent ? E.IntTimeToStart : SchedulerNever; }

int Sign(double A) { return A < 0 ? -1 : (A > 0 ? 1 : 0); }

// Packs the seven day flags into a number from 0 to 127 with the first day of the week as the
// highest bit. Days[0] is Sunday. With weeks starting on Monday, an event for Monday only gives 64
// and one for Sunday only gives 1; with weeks starting on Sunday those are 32 and 64.
int WeekdayKey(const TSchedule &E)
{
    int key = 0;
    const bool monday = WeekStartsMonday();
    for (int k = 0; k < 7; ++k) {
        const int day = monday ? (k + 1) % 7 : k;
        key = key * 2 + (E.Days[size_t(day)] == '1' ? 1 : 0);
    }
    return key;
}

int CompareTimeOfDay(double A, double B) { return Sign(Frac(A) - Frac(B)); }

// The delegate paints rows in the event's colours; the selection state is known here only.
class TSchedulerDelegate : public QStyledItemDelegate
{
public:
    explicit TSchedulerDelegate(TSchedulerFr *AFrame) : QStyledItemDelegate(AFrame), FFrame(AFrame) {}

    // The tree uses uniform row heights, so group rows must get the same height as event rows; the
    // shared height is applied here without looking at the row.
    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(AOption, AIndex);
        if (GLastItemHeight > 0)
            s.setHeight(GLastItemHeight);
        return s;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
    {
        QStyledItemDelegate::initStyleOption(AOption, AIndex);
        // Group rows leave here with the default look; their bold font and colour come from the
        // model's data().
        const TSchedulerNode *n = FFrame->Model()->Node(AIndex);
        if (!n || !n->Event)
            return;
        const bool selected = AOption->state & QStyle::State_Selected;
        // An invalid colour means that the row paints nothing of its own and the tree's base
        // colour shows through.
        if (const QColor back = FFrame->RowColor(*n->Event, selected); back.isValid())
            AOption->backgroundBrush = back;
        const QColor text = FFrame->TextColor(*n->Event, selected);
        AOption->palette.setColor(QPalette::Text, text);
        // A selected row keeps the HighlightedText colour it already had, so only unselected rows
        // get the event's colour in both roles.
        if (!selected)
            AOption->palette.setColor(QPalette::HighlightedText, text);
    }

private:
    TSchedulerFr *FFrame;
};

TSchedulerOnState ToOnState(Qt::CheckState AState)
{
    switch (AState) {
    case Qt::Checked:
        return TSchedulerOnState::cbChecked;
    case Qt::PartiallyChecked:
        return TSchedulerOnState::cbGrayed;
    default:
        return TSchedulerOnState::cbUnchecked;
    }
}

// The second argument lets the check tell the user that the right is missing, so this is for
// commands the user has just given. Code that merely asks, such as flags(), passes false.
bool HasRight(TUACPerm APerm) { return UAC::HasPerm(APerm, true); }

// The host may take over running the dialog. Without such a callback the dialog runs modally here;
// both ways return the dialog's result code.
int ExecDialog(QDialog &ADialog)
{
    if (SchedulerFrameHost().ExecDialog)
        return SchedulerFrameHost().ExecDialog(ADialog);
    return ADialog.exec();
}

// Saves only if there is a profile, its AutoSavePrf is on and the host has supplied a save
// callback; otherwise it does nothing.
void AutoSave()
{
    if (Profile() && Profile()->AutoSavePrf && SchedulerFrameHost().AutoSaveProfile)
        SchedulerFrameHost().AutoSaveProfile();
}

QString PresetScheduleFolder() { return UsrDir() + QStringLiteral("Presets/Schedule/"); }

// The frames answer the list's hooks while at least one exists.
struct THookLinks
{
    ScopedConnection Update, Clear, Invalidate;
};
std::unique_ptr<THookLinks> GHookLinks;

// Called by each frame's constructor, but only the first call connects; a second set of
// connections would rebuild every tree twice for one change.
void LinkHooks()
{
    if (GHookLinks)
        return;
    GHookLinks = std::make_unique<THookLinks>();
    GHookLinks->Update = SchedulerFrameHooks().UpdateSchedulerFrames.connect([](bool A) { UpdateSchedulerFrames(A); });
    GHookLinks->Clear = SchedulerFrameHooks().ClearSchedulerFrameTrees.connect([] { ClearSchedulerFrameTrees(); });
    GHookLinks->Invalidate = SchedulerFrameHooks().InvalidateAll.connect([] { InvalidateSchedulerFrames(); });
    // Unlike the three connections, SelectedRows and MessageBox are single functions. They answer
    // for whichever frame is active at the time of the call, and with no active frame the
    // selection is empty.
    SchedulerFrameHooks().SelectedRows = [] {
        TSchedulerFr *f = SchedulerActiveFrame();
        return f ? f->SelectedEvents() : QList<TSchedule *>();
    };
    SchedulerFrameHooks().MessageBox = [](const QString &AText, const QString &ACaption) {
        MyMessageBox(AText, ACaption, MB_OK | MB_ICONWARNING);
    };
}

// Run when the last frame is destroyed. Dropping GHookLinks ends the three connections, but the
// two functions are not covered by it and have to be emptied by hand.
void UnlinkHooks()
{
    GHookLinks.reset();
    SchedulerFrameHooks().SelectedRows = {};
    SchedulerFrameHooks().MessageBox = {};
}

} // namespace

// One set of optional callbacks for the whole program, created on first use. Each caller here
// tests a callback before using it, because it may be unset.
TSchedulerFrameHost &SchedulerFrameHost()
{
    static TSchedulerFrameHost h;
    return h;
}

const QList<TSchedulerFr *> &GetSchedulerFrames() { return GFrames; }
TSchedulerFr *SchedulerActiveFrame() { return GActiveFrame; }
void SetSchedulerActiveFrame(TSchedulerFr *AFrame) { GActiveFrame = AFrame; }

// Gives the name under which a column's text is stored, for example "c6" for column 5. An index
// outside the table gives an empty string.
QString SchedulerColumnKey(int AIndex)
{
    if (AIndex < 0 || AIndex >= SchedulerColumnCount)
        return QString();
    return QStringLiteral("c%1").arg(GColumns[AIndex].Key);
}

// ---- texts, images, comparison ---------------------------------------------------------------

int EventImageIndex(const TSchedule &AEvent)
{
    int idx = 11;
    // The kinds are tested in this order and the first match wins: several lines, a command, a
    // local playlist file, anything else. Each kind has a pair of numbers, the higher one for
    // events that repeat, so a repeating command gets 3 and a single one 2. A playlist given as a
    // URL falls through to 11 or 12.
    const QString &a = AEvent.FileName;
    if (a.contains(QLatin1Char('\r')))
        idx = AEvent.bRepeat ? 6 : 5;
    else if (GetCommandKind(a) != 0)
        idx = AEvent.bRepeat ? 3 : 2;
    else if (IsM3UFile(a) && !IsURL(a))
        idx = AEvent.bRepeat ? 9 : 8;
    else
        idx = AEvent.bRepeat ? 12 : 11;
    // Tested last, so this task name overrides the kind found from the file name and makes no
    // difference between repeating and single events.
    if (AEvent.TaskName == QLatin1String("[Spotwright]"))
        idx = 13;
    return idx;
}

// The model paints from the stored ItemImageIndex and does not work it out per cell, so this has
// to run after events change and before the trees are shown. The update and invalidate functions
// below do so.
void UpdateEventImageIndexes()
{
    for (int i = 0; i < ScheduleList().Count(); ++i)
        ScheduleList()[i]->ItemImageIndex = EventImageIndex(*ScheduleList()[i]);
}

// Builds the text of one cell by logical column. The result is never empty: a column without
// content gives one space.
QString SchedulerCellText(const TSchedule &E, int AColumn)
{
    QString s;
    switch (AColumn) {
    case 0:
        s = E.TimeToStart;
        // The asterisk marks an event that is started by its DTMF code alone; the time column then
        // shows that code instead of a time.
        if (!s.isEmpty() && IsDtmfOnly(E))
            s += QLatin1Char('*');
        break;
    case 1:
        if (E.UseDate)
            s = FormatDateD(E.Time, E.EveryYear);
        break;
    case 2:
        if (IsDtmfOnly(E))
            s = E.DTMFString;
        else if (E.TimeType == 0)
            s = FormatTimeF(E.Time);
        else if (E.TimeType == 1) {
            // Hours is a string with one character per hour. A '1' at positions 8 and 20 gives "H
            // (8,20)", followed by the minutes and seconds as they are stored.
            QStringList hours;
            for (int h = 0; h < E.Hours.size(); ++h)
                if (E.Hours.at(h) == QLatin1Char('1'))
                    hours << QString::number(h);
            s = QStringLiteral("H (") + hours.join(QLatin1Char(',')) + QStringLiteral(") M (") + E.Minutes +
                QStringLiteral(") S (") + E.Seconds + QLatin1Char(')');
        } else if (E.TimeType == 2) {
            const TScheduleTimeArray times = ParseAdditionalTimes(E.AdditionalTime);
            QStringList parts;
            for (const TTimeArrayItem &t : times)
                parts << FormatTimeF(t.Time);
            // The count comes first, then the times, so two start times read "(2) " and both times
            // separated by a space.
            s = QStringLiteral("(%1) %2").arg(times.size()).arg(parts.join(QLatin1Char(' ')));
        }
        break;
    case 3:
        if (E.Imm)
            s = QStringLiteral("\u25CF");
        break;
    case 4: {
        TScheduleDays mask{};
        bool useDays = false;
        // It only fills the parsed start-time cache.
        GetEventDayMask(const_cast<TSchedule &>(E), mask, useDays);
        s = FormatWeekdays(mask, useDays, E.UseDate, E.Time);
        break;
    }
    case 5:
        if (E.FileName.contains(QLatin1String("\r\n")))
            s = QStringLiteral("multiple: ") + QString(E.FileName).replace(QLatin1String("\r\n"), QLatin1String(" | "));
        else
            s = FormatEventItemPath(E.FileName);
        break;
    case 6:
        s = E.TaskName;
        break;
    case 7:
        s = E.NextRunStr;
        break;
    case 8:
        if (E.Above)
            s = QStringLiteral("\u25CF");
        break;
    case 9:
        if (E.Above)
            s = QString::number(E.MuteLev);
        break;
    case 10:
        if (E.ManualStart != 0)
            s = FormatTimeF(E.ManualStart);
        break;
    case 11:
        // DelTaskAction 0 means that the event does not expire, so the cell stays blank even if a
        // time is stored. The date is put in front only if it is used.
        if (E.DelTaskAction != 0) {
            if (E.DelTaskUseDate)
                s = FormatDateD(E.DelTaskTime, E.DelTaskEveryYear) + QLatin1Char(' ');
            s += FormatTimeF(E.DelTaskTime);
        }
        break;
    default:
        break;
    }
    return s.isEmpty() ? QStringLiteral(" ") : s;
}

// Returns below, equal to or above zero for the ascending order. The caller reverses the test for
// a descending sort, so ADescending matters only where an order must not turn round. Columns
// without a case, such as Expires, compare equal and leave the decision to the caller.
int CompareEventsByColumn(const TSchedule &A, const TSchedule &B, int AColumn, bool ADescending)
{
    switch (AColumn) {
    case 0:
    case 7:
        return Sign(EffectiveTimeToStart(A) - EffectiveTimeToStart(B));
    case 1:
        // Whole days only; the time of day is compared by its own column.
        return Sign(std::trunc(A.Time) - std::trunc(B.Time));
    case 2:
        return CompareTimeOfDay(A.Time, B.Time);
    case 3:
        return int(A.Imm) - int(B.Imm);
    case 4:
        return WeekdayKey(A) - WeekdayKey(B);
    case 5:
        return QString::localeAwareCompare(A.FileName.toLower(), B.FileName.toLower());
    case 6:
        return QString::localeAwareCompare(A.TaskName.toLower(), B.TaskName.toLower());
    case 8:
        return int(A.Above) - int(B.Above);
    case 9:
        // The level counts as 0 when Above is off, matching the blank cell such an event shows.
        return (A.Above ? A.MuteLev : 0) - (B.Above ? B.MuteLev : 0);
    case 10: {
        int r = CompareTimeOfDay(A.ManualStart, B.ManualStart);
        // 0 means no manual start. If only A has one, r is -1 for an ascending sort. For a
        // descending sort r becomes 1, and as SortNodes then puts positive results first, A leads
        // again.
        const bool ha = A.ManualStart != 0, hb = B.ManualStart != 0;
        if (ha != hb) {
            // With a manual start first, whatever the direction.
            r = ha ? -1 : 1;
            if (ADescending)
                r = -r;
        }
        return r;
    }
    default:
        return 0;
    }
}

// ---- model -----------------------------------------------------------------------------------

TSchedulerModel::TSchedulerModel(TSchedulerFr *AFrame) : QAbstractItemModel(AFrame), FFrame(AFrame)
{
    for (int i = 0; i < SchedulerColumnCount; ++i)
        HeaderTexts[size_t(i)] = QString::fromLatin1(GColumns[i].Text);
}

// The index carries the node's address. It is valid only until the tree is cleared or rebuilt, so
// neither nodes nor plain indexes may be kept across a rebuild.
TSchedulerNode *TSchedulerModel::Node(const QModelIndex &AIndex) const
{
    return AIndex.isValid() ? static_cast<TSchedulerNode *>(AIndex.internalPointer()) : nullptr;
}

// Searches the parent's children for the node, so the cost grows with their number. Null, the root
// and a node no longer among its parent's children give an invalid index.
QModelIndex TSchedulerModel::IndexOf(const TSchedulerNode *ANode, int AColumn) const
{
    if (!ANode || !ANode->Parent)
        return {};
    const auto &sib = ANode->Parent->Children;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == ANode)
            return createIndex(int(i), AColumn, const_cast<TSchedulerNode *>(ANode));
    return {};
}

// An invalid parent stands for the hidden root, whose children are the top rows. Anything out of
// range gives an invalid index.
QModelIndex TSchedulerModel::index(int ARow, int AColumn, const QModelIndex &AParent) const
{
    const TSchedulerNode *p = AParent.isValid() ? Node(AParent) : &FRoot;
    if (!p || ARow < 0 || ARow >= int(p->Children.size()) || AColumn < 0 || AColumn >= SchedulerColumnCount)
        return {};
    return createIndex(ARow, AColumn, p->Children[size_t(ARow)].get());
}

QModelIndex TSchedulerModel::parent(const QModelIndex &AChild) const
{
    const TSchedulerNode *n = Node(AChild);
    // The root itself has no index, so its children report an invalid parent.
    if (!n || !n->Parent || n->Parent == &FRoot)
        return {};
    return IndexOf(n->Parent, 0);
}

int TSchedulerModel::rowCount(const QModelIndex &AParent) const
{
    // By Qt's convention only column 0 has children; without this test the other cells of a group
    // row would offer the same children again.
    if (AParent.isValid() && AParent.column() != 0)
        return 0;
    const TSchedulerNode *p = AParent.isValid() ? Node(AParent) : &FRoot;
    return p ? int(p->Children.size()) : 0;
}

int TSchedulerModel::columnCount(const QModelIndex &) const { return SchedulerColumnCount; }

QVariant TSchedulerModel::data(const QModelIndex &AIndex, int ARole) const
{
    TSchedulerNode *n = Node(AIndex);
    if (!n)
        return {};
    // The column that carries the branches and the icon follows the header order, so it is asked
    // for each time. EventList is still null when the model is created, and then, or with a
    // negative position, column 0 is used.
    const int mainColumn = FFrame->EventList ? FFrame->EventList->treePosition() : 0;
    const int mainCol = mainColumn < 0 ? 0 : mainColumn;
    if (!n->Event) {
        if (ARole == SchedulerGroupRole)
            return true;
        // ExtractColorTag works on a copy. GroupName keeps its full text, because the grouping,
        // the list of collapsed groups and renaming go by that text.
        QString name = n->GroupName;
        n->GroupColor = ExtractColorTag(name);
        // A group row has text only in the main column; its other cells are blank.
        if (AIndex.column() != mainCol)
            return ARole == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        switch (ARole) {
        case Qt::DisplayRole:
            return name;
        case Qt::FontRole: {
            QFont f = FFrame->font();
            f.setBold(true);
            return f;
        }
        case Qt::ForegroundRole:
            // These two values mean that no colour was given, so the view's normal text colour
            // stays.
            if (n->GroupColor != SchedulerNoColor && n->GroupColor != clDefault)
                return TColorToQColor(n->GroupColor);
            return {};
        default:
            return {};
        }
    }
    const TSchedule &e = *n->Event;
    switch (ARole) {
    case Qt::DisplayRole:
        return SchedulerCellText(e, AIndex.column());
    case SchedulerGroupRole:
        return false;
    case SchedulerImageRole:
        return e.ItemImageIndex;
    case Qt::DecorationRole: {
        if (AIndex.column() != mainCol || !FFrame->EventList)
            return {};
        // The numbers are those set by EventImageIndex: 5 and 6 for several lines, 2 and 3 for
        // commands, 8 and 9 for playlists, 13 for the special task name, the rest for files.
        const int i = e.ItemImageIndex;
        QStyle *st = FFrame->EventList->style();
        if (i == 5 || i == 6)
            return st->standardIcon(QStyle::SP_FileDialogListView);
        if (i == 2 || i == 3)
            return st->standardIcon(QStyle::SP_CommandLink);
        if (i == 8 || i == 9)
            return st->standardIcon(QStyle::SP_FileDialogDetailedView);
        if (i == 13)
            return st->standardIcon(QStyle::SP_MediaVolume);
        return st->standardIcon(QStyle::SP_FileIcon);
    }
    default:
        return {};
    }
}

QVariant TSchedulerModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= SchedulerColumnCount)
        return {};
    if (ARole == Qt::DisplayRole)
        return HeaderTexts[size_t(ASection)];
    return {};
}

Qt::DropActions TSchedulerModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }
Qt::DropActions TSchedulerModel::supportedDragActions() const { return Qt::MoveAction; }

Qt::ItemFlags TSchedulerModel::flags(const QModelIndex &AIndex) const
{
    // The empty area below the rows accepts drops as far as Qt is concerned; DropSelectedOn then
    // ignores a drop that has no target node.
    if (!AIndex.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // Rows are dragged only by users who may change events (asked without a message).
    if (UAC::HasPerm(ucScheduler, false))
        f |= Qt::ItemIsDragEnabled;
    return f;
}

// Made public for RebuildTree, which changes the nodes under Root() itself. Each BeginReset needs
// its EndReset, also when the rebuild fails.
void TSchedulerModel::BeginReset() { beginResetModel(); }
void TSchedulerModel::EndReset() { endResetModel(); }

// Frees the nodes but not the events, to which they only hold plain pointers.
void TSchedulerModel::Clear()
{
    beginResetModel();
    FRoot.Children.clear();
    endResetModel();
}

void TSchedulerModel::SortNodes(const std::function<int(const TSchedulerNode &, const TSchedulerNode &)> &ACompare,
                                bool ADescending)
{
    emit layoutAboutToBeChanged();
    // Qt keeps the selection and the expanded rows as persistent indexes, which contain row
    // numbers. Each one is tied to its node here, before the rows move, and looked up again
    // afterwards.
    const QModelIndexList before = persistentIndexList();
    QList<QPair<TSchedulerNode *, int>> nodes;
    for (const QModelIndex &i : before)
        nodes.append({Node(i), i.column()});
    std::function<void(TSchedulerNode &)> sortLevel = [&](TSchedulerNode &AParent) {
        // Only the unique_ptrs change places and the nodes keep their addresses, so the pointers
        // collected above and those inside other indexes still hold after the sort. Each level is
        // sorted within its own parent.
        std::stable_sort(AParent.Children.begin(), AParent.Children.end(),
                         [&](const std::unique_ptr<TSchedulerNode> &A, const std::unique_ptr<TSchedulerNode> &B) {
                             const int r = ACompare(*A, *B);
                             // A descending sort turns the test round instead of the list. A
                             // compare function that wants one order in both directions must
                             // therefore negate its own result when descending.
                             return ADescending ? r > 0 : r < 0;
                         });
        for (auto &c : AParent.Children)
            sortLevel(*c);
    };
    sortLevel(FRoot);
    QModelIndexList after;
    for (const auto &[node, column] : nodes)
        after.append(IndexOf(node, column));
    // Has to come between the two layout signals; without it the selection would stay on row
    // numbers that now belong to other events.
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// ---- frame list functions ----------------------------------------------------------------------

void UpdateSchedulerFrames(bool AOnlyActive)
{
    VC_ASSERT_MAIN_THREAD();
    UpdateEventImageIndexes();
    // A copy, so the loop does not depend on GFrames staying the same during the rebuilds.
    const QList<TSchedulerFr *> frames = GFrames;
    for (TSchedulerFr *f : frames) {
        if (AOnlyActive && f != GActiveFrame)
            continue;
        // A request to skip counts for one update only: it is used up here, and the next call
        // rebuilds this frame again.
        if (f->SkipListUpdate()) {
            f->CancelSkipListUpdate();
            continue;
        }
        f->RebuildTree();
    }
}

// For changes that affect only how rows look: the nodes, the order and the filter are left alone.
// Events that were added or deleted need UpdateSchedulerFrames.
void InvalidateSchedulerFrames()
{
    UpdateEventImageIndexes();
    for (TSchedulerFr *f : GFrames)
        f->RepaintTree();
}

// To be called before events are deleted, so that no tree still paints a node whose event is gone.
void ClearSchedulerFrameTrees()
{
    for (TSchedulerFr *f : GFrames)
        f->ClearTree();
}

// With the filter bar hidden every event passes, whatever its boxes say. Otherwise one ticked day
// must match, and after that the Enabled box may still refuse the event.
bool EventPassesFrameFilter(const TSchedulerFr &AFrame, const TSchedule &AEvent)
{
    if (!AFrame.FilterVisible())
        return true;
    TScheduleDays mask{};
    bool useDays = false;
    GetEventDayMask(const_cast<TSchedule &>(AEvent), mask, useDays);
    bool pass = false;
    // With only Monday ticked, i = 1 is the only day looked at. An event with a day mask needs '1'
    // at position 1, a dated event must fall on a Monday, and an event with neither passes. With
    // no day ticked pass stays false and the list is empty.
    for (int i = 0; i < 7 && !pass; ++i) {
        if (!AFrame.FilterDay(i))
            continue;
        if (useDays)
            pass = mask[size_t(i)] == '1';
        else if (AEvent.UseDate)
            pass = EventWeekday(AEvent.Time) == i;
        else
            pass = true;
    }
    if (pass && AFrame.FilterEnabledOnly())
        pass = AEvent.EnabledEvent;
    return pass;
}

// ---- the frame ---------------------------------------------------------------------------------

TSchedulerFr::TSchedulerFr(QWidget *AParent) : TFrame(AParent), FModel(new TSchedulerModel(this))
{
    // GFrames and the active frame are used without locks, so frames must be created on the main
    // thread.
    VC_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("SchedulerFr"));
    // The order matters: BuildMenus connects bts_listedit and uses EventList's header, and the
    // Show calls at the end need all of the controls.
    BuildControls();
    BuildMenus();
    GFrames.append(this);
    LinkHooks();
    SchedulerState().RegisterFrame(this);
    tmrScheduleListSort.setInterval(5000);
    // Only these columns have an order that can change by itself as time passes or events start;
    // for the others a sort every 5 s would change nothing.
    connect(&tmrScheduleListSort, &QTimer::timeout, this, [this] {
        if (FSortColumn == 0 || FSortColumn == 7 || FSortColumn == 10)
            DoSortScheduleList();
    });
    tmrScheduleListSort.start();
    // The current switches, without running the setters (they would stop a delayed switch-on).
    TSchedulerState &st = SchedulerState();
    ShowSchedulerOn(st.SchedulerOn());
    ShowManual(st.Manual());
    ShowManualVisible(st.ManualVisible());
    EnableSwitches(st.UACAllowed() && st.AllowOnSwitch(), st.UACAllowed());
    mSkipNextRun->setChecked(st.SkipNextRun());
}

TSchedulerFr::~TSchedulerFr()
{
    // The state stops pushing to this frame first, then the frame leaves the shared list. The
    // hooks go with the last frame, since nobody would be left to answer them.
    SchedulerState().UnregisterFrame(this);
    GFrames.removeAll(this);
    if (GActiveFrame == this)
        GActiveFrame = nullptr;
    if (GFrames.isEmpty())
        UnlinkHooks();
}

void TSchedulerFr::BuildControls()
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnSchedulerTop"));
    top->setFixedHeight(23);
    auto *tl = new QHBoxLayout(top);
    tl->setContentsMargins(2, 0, 1, 0);
    cbSchedule = new QCheckBox(QStringLiteral("On"), top);
    cbSchedule->setObjectName(QStringLiteral("cbSchedule"));
    QFont bold = cbSchedule->font();
    bold.setBold(true);
    cbSchedule->setFont(bold);
    cbSchedule->setChecked(true);
    chManual = new QCheckBox(QStringLiteral("Manual"), top);
    chManual->setObjectName(QStringLiteral("chManual"));
    btsstart = new QPushButton(QStringLiteral("Run Now"), top);
    btsstart->setObjectName(QStringLiteral("btsstart"));
    btsstart->setEnabled(false);
    btRunNowOpt = new QToolButton(top);
    btRunNowOpt->setObjectName(QStringLiteral("btRunNowOpt"));
    btRunNowOpt->setArrowType(Qt::DownArrow);
    btRunNowOpt->setAccessibleName(QStringLiteral("Run Now options")); // an arrow only
    btRunNowOpt->setFixedWidth(17);
    btRunNowOpt->setEnabled(false);
    tl->addWidget(cbSchedule);
    tl->addWidget(chManual);
    tl->addStretch(1);
    tl->addWidget(btsstart);
    tl->addWidget(btRunNowOpt);
    tl->setSpacing(0);
    main->addWidget(top);

    pnFilter = new QWidget(this);
    pnFilter->setObjectName(QStringLiteral("pnFilter"));
    pnFilter->setFixedHeight(17);
    auto *fl = new QHBoxLayout(pnFilter);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(0);
    chFilterEnabled = new QCheckBox(QStringLiteral("Enabled"), pnFilter);
    chFilterEnabled->setObjectName(QStringLiteral("chFilterEnabled"));
    cb_all = new QCheckBox(QStringLiteral("all"), pnFilter);
    cb_all->setObjectName(QStringLiteral("cb_all"));
    cb_all->setChecked(true);
    fl->addWidget(chFilterEnabled);
    fl->addWidget(cb_all);
    // Index 0 is Sunday, the same numbering as in the day masks and EventWeekday. These texts are
    // replaced when the filter is first shown.
    static const char *const days[7] = {"s", "m", "t", "w", "th", "fr", "sa"};
    for (int i = 0; i < 7; ++i) {
        auto *b = new QCheckBox(QString::fromLatin1(days[i]), pnFilter);
        b->setObjectName(QStringLiteral("cb_%1").arg(i));
        b->setChecked(true);
        cb_day[size_t(i)] = b;
        fl->addWidget(b);
        // The clicked signal comes from the user only and not from setChecked, so filling the
        // boxes from code does not run DayClicked or rebuild the tree.
        connect(b, &QCheckBox::clicked, this, [this] { DayClicked(); });
    }
    fl->addStretch(1);
    pnFilter->hide();
    main->addWidget(pnFilter);

    EventList = new TVirtualTreeScheduler(this);
    EventList->setObjectName(QStringLiteral("EventList"));
    EventList->setAccessibleName(QStringLiteral("Event list"));
    EventList->setModel(FModel);
    EventList->setItemDelegate(new TSchedulerDelegate(this));
    EventList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    EventList->setSelectionBehavior(QAbstractItemView::SelectRows);
    EventList->setIndentation(14);
    EventList->setUniformRowHeights(true);
    EventList->setExpandsOnDoubleClick(false);
    EventList->setContextMenuPolicy(Qt::CustomContextMenu);
    EventList->setDragEnabled(true);
    EventList->setAcceptDrops(true);
    EventList->setDropIndicatorShown(true);
    EventList->setDragDropMode(QAbstractItemView::DragDrop);
    EventList->setDefaultDropAction(Qt::MoveAction);
    EventList->setAutoScrollMargin(16);
    // Two filters are needed: drag and drop events arrive at the viewport, key presses at the list
    // itself.
    EventList->viewport()->installEventFilter(this);
    EventList->installEventFilter(this);
    QHeaderView *h = EventList->header();
    h->setFixedHeight(25);
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(false);
    h->setStretchLastSection(true);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int i = 0; i < SchedulerColumnCount; ++i)
        if (GColumns[i].Width > 0)
            h->resizeSection(i, GColumns[i].Width);
    // Display order by position.
    for (int pos = 0; pos < SchedulerColumnCount; ++pos)
        for (int i = 0; i < SchedulerColumnCount; ++i)
            if (GColumns[i].Position == pos)
                h->moveSection(h->visualIndex(i), pos);
    // Run once after the initial moves, which happen before sectionMoved is connected below. From
    // then on each move by the user repeats it.
    UpdateMainColumn(EventList);
    main->addWidget(EventList, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnSchedulerBottom"));
    bottom->setFixedHeight(23);
    auto *bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(5);
    btsadd = new QPushButton(QStringLiteral("Add..."), bottom);
    btsedit = new QPushButton(QStringLiteral("Edit..."), bottom);
    btsdel = new QPushButton(QStringLiteral("Delete"), bottom);
    bts_listedit = new QPushButton(QStringLiteral("List"), bottom);
    btsadd->setObjectName(QStringLiteral("btsadd"));
    btsedit->setObjectName(QStringLiteral("btsedit"));
    btsdel->setObjectName(QStringLiteral("btsdel"));
    bts_listedit->setObjectName(QStringLiteral("bts_listedit"));
    btsedit->setEnabled(false);
    btsdel->setEnabled(false);
    for (QPushButton *b : {btsadd, btsedit, btsdel, bts_listedit}) {
        b->setMaximumWidth(75);
        bl->addWidget(b);
    }
    bl->addStretch(1);
    main->addWidget(bottom);

    connect(cbSchedule, &QCheckBox::clicked, this, [this] { ScheduleBoxClicked(); });
    connect(chManual, &QCheckBox::clicked, this, [this] {
        // Updating() is true while the state is pushing values into the frames; a click handled
        // then would write the value straight back.
        if (!SchedulerState().Updating())
            SchedulerState().SetManual(chManual->isChecked());
    });
    connect(cb_all, &QCheckBox::clicked, this, [this] { AllDaysClicked(); });
    connect(chFilterEnabled, &QCheckBox::clicked, this, [this] {
        SetSchedulerActiveFrame(this);
        UpdateSchedulerFrames(true);
    });
    connect(btsadd, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(btsedit, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(btsdel, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(btsstart, &QPushButton::clicked, this, [this] { RunNowClick(); });
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the wrong one.
    connect(EventList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    connect(EventList, &QTreeView::doubleClicked, this, [this] {
        // The button is enabled only while exactly one event is selected, so a double click on a
        // group row opens nothing.
        if (btsedit->isEnabled())
            EditClick();
    });
    connect(EventList, &QTreeView::collapsed, this, [this](const QModelIndex &AIndex) {
        const TSchedulerNode *n = FModel->Node(AIndex);
        // RebuildTree and RestoreGroupsExpansion open and close groups themselves. Only what the
        // user does may change the stored list, so these signals are ignored while FRebuilding is
        // set.
        if (FRebuilding || !n || n->Event)
            return;
        if (!FMinimizedGroups.contains(n->GroupName, Qt::CaseInsensitive)) {
            FMinimizedGroups.append(n->GroupName);
            SetMinimizedGroups(FMinimizedGroups);
        }
    });
    connect(EventList, &QTreeView::expanded, this, [this](const QModelIndex &AIndex) {
        const TSchedulerNode *n = FModel->Node(AIndex);
        if (FRebuilding || !n || n->Event)
            return;
        // Runs from the end so that removing an entry does not shift those still to be checked.
        for (int i = FMinimizedGroups.size() - 1; i >= 0; --i)
            if (FMinimizedGroups[i].compare(n->GroupName, Qt::CaseInsensitive) == 0)
                FMinimizedGroups.removeAt(i);
    });
    connect(h, &QHeaderView::sectionClicked, this, [this](int AColumn) { HeaderClick(AColumn); });
    connect(h, &QHeaderView::sectionMoved, this, [this] { UpdateMainColumn(EventList); });
    connect(h, &QWidget::customContextMenuRequested, this,
            [this, h](const QPoint &APos) { pmSchedulerHeader->popup(h->mapToGlobal(APos)); });
    connect(EventList, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) { TreePopup(APos); });
}

void TSchedulerFr::BuildMenus()
{
    SchedulerListMenu = new QMenu(this);
    // The menu is the context of the connection, so the handler is dropped together with the menu.
    // The action is returned for callers that later rename, check or hide it.
    auto addItem = [](QMenu *AMenu, const QString &AText, auto AFn) {
        QAction *a = AMenu->addAction(AText);
        QObject::connect(a, &QAction::triggered, AMenu, AFn);
        return a;
    };
    addItem(SchedulerListMenu, QStringLiteral("Load..."), [this] { LoadClick(false); });
    addItem(SchedulerListMenu, QStringLiteral("Import..."), [this] { LoadClick(true); });
    addItem(SchedulerListMenu, QStringLiteral("Save..."), [this] { SaveClick(false); });
    mSaveSelected = addItem(SchedulerListMenu, QStringLiteral("Save selected..."), [this] { SaveClick(true); });
    SchedulerListMenu->addSeparator();
    addItem(SchedulerListMenu, QStringLiteral("Find..."), [this] {
        // Opening the dialog again starts the search from the beginning of the list and not behind
        // the last hit.
        ResetFind();
        FindDialog()->show();
        FindDialog()->raise();
        FindDialog()->activateWindow();
    });
    mShowFilters = addItem(SchedulerListMenu, QStringLiteral("Show filters"), [this] { FilterMenuClicked(); });
    mShowFilters->setCheckable(true);
    mShowGroups = addItem(SchedulerListMenu, QStringLiteral("Show groups"), [this] { ShowGroupsClicked(); });
    mShowGroups->setCheckable(true);
    mShowGroups->setChecked(true);
    SchedulerListMenu->addSeparator();
    addItem(SchedulerListMenu, QStringLiteral("View running tasks..."), [this] { ShowRunningTasksClick(); });
    addItem(SchedulerListMenu, QStringLiteral("Print..."), [this] { PrintClick(); });
    addItem(SchedulerListMenu, QStringLiteral("Events overview"), [this] {
        if (SchedulerFrameHost().ShowEventOverview)
            SchedulerFrameHost().ShowEventOverview(this);
    });
    SchedulerListMenu->addSeparator();
    addItem(SchedulerListMenu, QStringLiteral("Clear"), [this] { ClearClick(); });
    connect(bts_listedit, &QPushButton::clicked, this, [this] { PopupMenuBelow(bts_listedit, SchedulerListMenu); });

    PopupMenu2 = new QMenu(this);
    pmAdd = addItem(PopupMenu2, QStringLiteral("Add"), [this] { AddClick(); });
    pmEdit = addItem(PopupMenu2, QStringLiteral("Edit"), [this] { EditClick(); });
    pmDuplicate = addItem(PopupMenu2, QStringLiteral("Duplicate"), [this] { DuplicateClick(); });
    pmDelete = addItem(PopupMenu2, QStringLiteral("Delete"), [this] { DeleteClick(); });
    PopupMenu2->addSeparator();
    pmRunNow = addItem(PopupMenu2, QStringLiteral("Run Now (Ctrl+U)"), [this] { RunNowClick(); });
    pmEnable = addItem(PopupMenu2, QStringLiteral("Enable"), [this] { EnableSelected(true); });
    pmDisable = addItem(PopupMenu2, QStringLiteral("Disable"), [this] { EnableSelected(false); });
    pmCopyId = addItem(PopupMenu2, QStringLiteral("Copy event ID"), [this] { CopyEventId(); });
    pmEdit->setEnabled(false);
    pmDuplicate->setEnabled(false);
    pmDelete->setEnabled(false);

    pmSdlistGroup = new QMenu(this);
    addItem(pmSdlistGroup, QStringLiteral("Rename group..."), [this] { RenameGroup(); });
    addItem(pmSdlistGroup, QStringLiteral("Enable"), [this] { EnableGroup(true); });
    addItem(pmSdlistGroup, QStringLiteral("Disable"), [this] { EnableGroup(false); });
    pmSdlistGroup->addSeparator();
    addItem(pmSdlistGroup, QStringLiteral("Expand all"), [this] { ExpandAll(true); });
    addItem(pmSdlistGroup, QStringLiteral("Collapse all"), [this] { ExpandAll(false); });

    RunNowMenu = new QMenu(this);
    mSkipNextRun = RunNowMenu->addAction(QStringLiteral("If Run Now was used, skip the next scheduled launch"));
    mSkipNextRun->setCheckable(true);
    // While the state is pushing values, its setter is not called again, but the profile still has
    // to record the tick.
    connect(mSkipNextRun, &QAction::triggered, this, [this] {
        if (!SchedulerState().Updating())
            SchedulerState().SetSkipNextRun(mSkipNextRun->isChecked());
        else if (Profile())
            Profile()->SkipNextRunChecked = mSkipNextRun->isChecked();
    });
    connect(btRunNowOpt, &QToolButton::clicked, this, [this] {
        if (UAC::HasPerm(ucScheduler, true))
            PopupMenuBelow(btRunNowOpt, RunNowMenu);
    });

    pmSchedulerHeader = new QMenu(this);
    QMenu *sortMenu = pmSchedulerHeader->addMenu(QStringLiteral("Sort"));
    sortMenu->menuAction()->setVisible(false);
    // The Sort submenu exists for screen readers, which cannot easily click the header. It is
    // filled anew at each opening, so it follows the current column order and leaves out hidden
    // columns.
    connect(pmSchedulerHeader, &QMenu::aboutToShow, this, [this, sortMenu] {
        const bool reader = SystemIni() && SystemIni()->ScreenReaderMode;
        sortMenu->menuAction()->setVisible(reader);
        if (!reader)
            return;
        sortMenu->clear();
        QHeaderView *h = EventList->header();
        for (int v = 0; v < h->count(); ++v) {
            const int col = h->logicalIndex(v);
            if (!h->isSectionHidden(col))
                sortMenu->addAction(FModel->HeaderTexts[size_t(col)], this, [this, col] { HeaderClick(col); });
        }
    });
    addItem(pmSchedulerHeader, QStringLiteral("Columns..."), [this] { ColumnsClick(); });
}

void TSchedulerFr::Init()
{
    if (Profile() && Profile()->GetWindowFont())
        SetFormFont(this, Profile()->GetWindowFont()->ToQFont(), false);
    // Column texts from the language file.
    const QString langFile = GetLangFileName();
    // Each text falls back to the one already in HeaderTexts, so a language file that lacks some
    // columns leaves their English names.
    if (QFileInfo::exists(langFile)) {
        const TIniFile lang(langFile, TIniFile::TQuotes::Raw);
        for (int i = 0; i < SchedulerColumnCount; ++i)
            FModel->HeaderTexts[size_t(i)] = lang.ReadString(QStringLiteral("ScheduleColumns"), SchedulerColumnKey(i),
                                                            FModel->HeaderTexts[size_t(i)]);
        emit FModel->headerDataChanged(Qt::Horizontal, 0, SchedulerColumnCount - 1);
    }
    TranslateForm(this, QStringLiteral("Form1.MenuItems"), false);
    TranslateForm(this, QStringLiteral("Form1.Captions"), false);
    // Copied only after TranslateForm, so the popup shows the same translated words as the
    // buttons.
    pmAdd->setText(btsadd->text());
    pmEdit->setText(btsedit->text());
    pmDelete->setText(btsdel->text());
    pmRunNow->setText(btsstart->text() + QStringLiteral(" (Ctrl+U)"));
    // Measured now because both the font and the caption may have changed above; 18 pixels are
    // added for the button's edges.
    btsstart->setFixedWidth(EventList->fontMetrics().horizontalAdvance(btsstart->text()) + 18);
    // Only this list is laid out again: the row height is the one all lists share already,
    // and rebuilding every list on each frame's start made N frames rebuild N times each.
    UpdateEventImageIndexes();
    if (SkipListUpdate())
        CancelSkipListUpdate();
    else
        RebuildTree();
    mSaveSelected->setVisible(!PlayerIni() || PlayerIni()->SchedulerAllowSaveSelected);
    UpdateProfileSettings();
}

void TSchedulerFr::UpdateProfileSettings()
{
    if (Profile())
        ApplyTreeSelectionStyle(EventList, Profile()->SelectionSystemLists, Profile()->SelectionColorLists,
                                FCurrentStyleSystem);
}

// Removes duplicates regardless of case, keeping the first spelling, and sorts. The result is
// built in a separate list, so a caller may pass FMinimizedGroups itself, as the collapsed handler
// does.
void TSchedulerFr::SetMinimizedGroups(const QStringList &AGroups)
{
    QStringList l;
    for (const QString &g : AGroups)
        if (!l.contains(g, Qt::CaseInsensitive))
            l.append(g);
    std::sort(l.begin(), l.end(), [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    FMinimizedGroups = l;
}

void TSchedulerFr::SetItemHeight(int AHeight)
{
    // -1 keeps the present height and only causes the rebuild.
    if (AHeight != -1)
        GLastItemHeight = AHeight;
    // The delegate gives every row this height; the rebuild lays the rows out again.
    UpdateSchedulerFrames(false);
}

void TSchedulerFr::ProcessAllFrames(const std::function<void(TSchedulerFr &)> &ACallback)
{
    // The callback runs over a copy, so a frame created inside it does not disturb the loop; that
    // frame is not visited.
    const QList<TSchedulerFr *> frames = GFrames;
    for (TSchedulerFr *f : frames)
        ACallback(*f);
}

// ---- rebuild ---------------------------------------------------------------------------------

void TSchedulerFr::RebuildTree()
{
    const int scroll = EventList->verticalScrollBar()->value();
    // Remembered by event, because the nodes are about to be freed. Only the first selected row
    // survives a rebuild, and if that is a group row nothing is selected again.
    TSchedule *selected = nullptr;
    if (const QList<TSchedulerNode *> sel = SelectedNodes(); !sel.isEmpty())
        selected = sel.first()->Event;
    FRebuilding = true;
    // The find position points to a node that the reset frees.
    FFindPos = nullptr;
    try {
        FModel->BeginReset();
        FInReset = true;
        TSchedulerNode &root = FModel->Root();
        root.Children.clear();
        // "News" and "news" share one row, which shows the spelling met first. The map holds plain
        // addresses; they stay good because moving a unique_ptr into Children does not move the
        // node.
        QMap<QString, TSchedulerNode *> groups; // by lower-case name
        for (int i = 0; i < ScheduleList().Count(); ++i) {
            TSchedule *e = ScheduleList()[i];
            // Events that fail the filter get no node, and a group whose events all fail gets no
            // row.
            if (!EventPassesFrameFilter(*this, *e))
                continue;
            TSchedulerNode *parent = &root;
            if (FShowGroups && !e->GroupName.isEmpty()) {
                const QString key = e->GroupName.toLower();
                auto it = groups.find(key);
                if (it == groups.end()) {
                    auto g = std::make_unique<TSchedulerNode>();
                    g->GroupName = e->GroupName;
                    g->Parent = &root;
                    it = groups.insert(key, g.get());
                    root.Children.push_back(std::move(g));
                }
                parent = it.value();
            }
            auto n = std::make_unique<TSchedulerNode>();
            n->Event = e;
            n->Parent = parent;
            parent->Children.push_back(std::move(n));
        }
        FModel->EndReset();
        FInReset = false;
        // Names that got no group row in this rebuild are dropped from the collapsed list. With
        // groups switched off the list is kept as it is.
        if (FShowGroups) {
            for (int i = FMinimizedGroups.size() - 1; i >= 0; --i)
                if (!groups.contains(FMinimizedGroups[i].toLower()))
                    FMinimizedGroups.removeAt(i);
        }
        RestoreGroupsExpansion();
        // Sorting comes before the selection is restored. It also keeps the expansion just set, as
        // SortNodes carries persistent indexes over.
        DoSortScheduleList();
        // The pointer is only compared and not followed, so an event deleted since then is simply
        // not found.
        if (selected) {
            std::function<const TSchedulerNode *(const TSchedulerNode &)> find =
                [&](const TSchedulerNode &P) -> const TSchedulerNode * {
                for (const auto &c : P.Children) {
                    if (c->Event == selected)
                        return c.get();
                    if (const TSchedulerNode *r = find(*c))
                        return r;
                }
                return nullptr;
            };
            if (const TSchedulerNode *n = find(root))
                EventList->selectionModel()->select(FModel->IndexOf(n),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // Last, because a scroll bar takes only values within its range, and that range depends on
        // the rows and on which groups are open.
        EventList->verticalScrollBar()->setValue(scroll);
    } catch (...) {
        // The tree holds together whatever failed; the times and the paint still follow.
        if (FInReset)
            FModel->EndReset();
        FInReset = false;
        FRebuilding = false;
        SchedulerState().UpdateRunIn();
        RepaintTree();
        throw;
    }
    FRebuilding = false;
    SchedulerState().UpdateRunIn();
    RepaintTree();
    // A model reset clears the selection without a selectionChanged signal, so the buttons have to
    // be brought up to date here.
    SelectionChanged();
}

void TSchedulerFr::RestoreGroupsExpansion()
{
    if (!FShowGroups)
        return;
    // Called from RebuildTree with the flag already set, so the former value is put back and not
    // simply false; otherwise the rest of the rebuild would run unguarded.
    const bool was = FRebuilding;
    FRebuilding = true;
    const TSchedulerNode &root = FModel->Root();
    for (const auto &c : root.Children)
        if (!c->Event)
            EventList->setExpanded(FModel->IndexOf(c.get()), !FMinimizedGroups.contains(c->GroupName, Qt::CaseInsensitive));
    FRebuilding = was;
}

void TSchedulerFr::ClearTree()
{
    // Points into the nodes that Clear frees.
    FFindPos = nullptr;
    FModel->Clear();
}

void TSchedulerFr::RepaintTree() { EventList->viewport()->update(); }

void TSchedulerFr::Invalidate() { RepaintTree(); }

// ---- filter --------------------------------------------------------------------------------

bool TSchedulerFr::FilterVisible() const { return !pnFilter->isHidden(); }
bool TSchedulerFr::FilterEnabledOnly() const { return chFilterEnabled->isChecked(); }
// A day outside 0 to 6 counts as not ticked.
bool TSchedulerFr::FilterDay(int ADay) const { return ADay >= 0 && ADay < 7 && cb_day[size_t(ADay)]->isChecked(); }

std::array<bool, 7> TSchedulerFr::FilterDays() const
{
    std::array<bool, 7> d{};
    for (size_t i = 0; i < 7; ++i)
        d[i] = cb_day[i]->isChecked();
    return d;
}

// Only sets the boxes. As setChecked sends no clicked signal, the tree is not filtered again until
// something else updates it. The "all" box is ticked only if all seven days are.
void TSchedulerFr::SetFilterDays(const std::array<bool, 7> &ADays)
{
    bool all = true;
    for (size_t i = 0; i < 7; ++i) {
        cb_day[i]->setChecked(ADays[i]);
        all = all && ADays[i];
    }
    cb_all->setChecked(all);
}

// setChecked does not trigger the menu action, so its handler is called directly. It runs even if
// the value is unchanged, and so always makes this frame active and updates it.
void TSchedulerFr::SetFilterVisible(bool AValue)
{
    mShowFilters->setChecked(AValue);
    FilterMenuClicked();
}

void TSchedulerFr::FilterMenuClicked()
{
    const bool on = mShowFilters->isChecked();
    if (on) {
        QFont f = cb_all->font();
        f.setBold(true);
        cb_all->setFont(f);
        // Done once, the first time the bar is shown: reading the captions needs the language
        // file, and neither they nor the tab order change afterwards.
        if (!FFilterArranged) {
            FFilterArranged = true;
            const QString langFile = GetLangFileName();
            const TIniFile lang(langFile, TIniFile::TQuotes::Raw);
            const bool read = QFileInfo::exists(langFile);
            static const char *const defaults[7] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
            auto caption = [&](const QString &AKey, const QString &ADefault) {
                return read ? lang.ReadString(QStringLiteral("Schedule.Captions"), AKey, ADefault) : ADefault;
            };
            cb_all->setText(caption(QStringLiteral("cb_all"), QStringLiteral("All")));
            for (int i = 0; i < 7; ++i)
                cb_day[size_t(i)]->setText(caption(QStringLiteral("cb_%1").arg(i), QString::fromLatin1(defaults[i])));
            // Tab order in week order.
            QWidget *prev = cb_all;
            const bool monday = WeekStartsMonday();
            for (int k = 0; k < 7; ++k) {
                // With weeks starting on Monday this visits the boxes 1, 2, 3, 4, 5, 6, 0, so
                // Sunday is reached last.
                QWidget *b = cb_day[size_t(monday ? (k + 1) % 7 : k)];
                setTabOrder(prev, b);
                prev = b;
            }
        }
    }
    // The visible state decides whether the filter applies at all, so it has to change before the
    // update below reads it.
    pnFilter->setVisible(on);
    SetSchedulerActiveFrame(this);
    UpdateSchedulerFrames(true);
}

void TSchedulerFr::AllDaysClicked()
{
    // The flag makes DayClicked do nothing while the boxes are switched together, so the tree is
    // updated once and "all" keeps its tick.
    FPropagatingAll = true;
    for (QCheckBox *b : cb_day)
        b->setChecked(cb_all->isChecked());
    FPropagatingAll = false;
    SetSchedulerActiveFrame(this);
    UpdateSchedulerFrames(true);
}

void TSchedulerFr::DayClicked()
{
    if (FPropagatingAll)
        return;
    // A click on a single day unticks "all", whichever way that day was switched.
    cb_all->setChecked(false);
    SetSchedulerActiveFrame(this);
    UpdateSchedulerFrames(true);
}

void TSchedulerFr::ShowGroupsClicked()
{
    FShowGroups = mShowGroups->isChecked();
    // Only the active frame is updated, so this one has to become active first or another frame's
    // tree would be rebuilt.
    SetSchedulerActiveFrame(this);
    UpdateSchedulerFrames(true);
}

// ---- state pushed from TSchedulerState ------------------------------------------------------

void TSchedulerFr::ScheduleBoxClicked()
{
    if (!SchedulerState().Updating())
        SchedulerState().SetSchedulerOn(ToOnState(cbSchedule->checkState()));
}

// Shows the state without changing it; the setter in SchedulerState() is the one that switches.
// Only the checked state counts as on: the grayed one gets the red caption and the dimmed list as
// well.
void TSchedulerFr::ShowSchedulerOn(TSchedulerOnState AState)
{
    cbSchedule->setCheckState(AState == TSchedulerOnState::cbChecked  ? Qt::Checked
                              : AState == TSchedulerOnState::cbGrayed ? Qt::PartiallyChecked
                                                                      : Qt::Unchecked);
    QPalette pal = EventList->palette();
    QPalette cap = cbSchedule->palette();
    if (AState == TSchedulerOnState::cbChecked) {
        pal.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
        cap.setColor(QPalette::WindowText, QColor(0, 128, 0));
    } else {
        const TColor listBox = QColorToTColor(QApplication::palette().color(QPalette::Base));
        // The dimmed background follows the theme: a light base colour, luminance above 100,
        // becomes light grey, a dark one dark grey.
        pal.setColor(QPalette::Base, ColorLuminance(listBox) > 100 ? QColor(0xF4, 0xF4, 0xF4) : QColor(0x25, 0x25, 0x25));
        cap.setColor(QPalette::WindowText, QColor(255, 0, 0));
    }
    EventList->setPalette(pal);
    cbSchedule->setPalette(cap);
    RepaintTree();
    SchedulerState().DoUpdateStatus();
}

void TSchedulerFr::ShowManual(bool AValue) { chManual->setChecked(AValue); }
void TSchedulerFr::ShowManualVisible(bool AValue) { chManual->setVisible(AValue); }

void TSchedulerFr::EnableSwitches(bool AOnSwitch, bool AManual)
{
    cbSchedule->setEnabled(AOnSwitch);
    chManual->setEnabled(AManual);
}

// Also stores the tick in the profile, so a push from the state and a click by the user leave the
// same value there.
void TSchedulerFr::ShowSkipNextRun(bool AValue)
{
    mSkipNextRun->setChecked(AValue);
    if (Profile())
        Profile()->SkipNextRunChecked = AValue;
}

// ---- colours ---------------------------------------------------------------------------------

QColor TSchedulerFr::RowColor(const TSchedule &AEvent, bool ASelected) const
{
    // While the scheduler is off or waiting, no row has a colour of its own and the dimmed base
    // set by ShowSchedulerOn shows everywhere.
    if (!(cbSchedule->checkState() == Qt::Checked))
        return {};
    TColor c = AEvent.BackColor;
    QColor flash;
    if (SchedulerFrameHost().FlashColor)
        flash = SchedulerFrameHost().FlashColor();
    QColor result;
    // A selected row is left out because its background belongs to the selection; TextColor
    // flashes the text there instead.
    if (AEvent.Flashing && !ASelected && flash.isValid())
        result = flash;
    // Comes after the flash and undoes it, so a disabled event neither flashes nor shows its own
    // colour.
    if (!AEvent.EnabledEvent)
        c = clWindow, result = QColor();
    // clWindow means "no special colour" and takes the list's own base, so such rows follow the
    // theme.
    if (!result.isValid())
        result = c == clWindow ? EventList->palette().color(QPalette::Base) : TColorToQColor(c);
    return result;
}

QColor TSchedulerFr::TextColor(const TSchedule &AEvent, bool ASelected) const
{
    if (!(cbSchedule->checkState() == Qt::Checked) || !AEvent.EnabledEvent)
        return QColor(128, 128, 128);
    const QColor normal = EventList->palette().color(QPalette::Text);
    // Counterpart of RowColor for a selected row. A flash colour equal to the list's base is
    // passed over, as the text could hardly be read.
    if (AEvent.Flashing && ASelected && SchedulerFrameHost().FlashColor) {
        const QColor flash = SchedulerFrameHost().FlashColor();
        if (flash.isValid() && flash != EventList->palette().color(QPalette::Base))
            return flash;
    }
    // Both values mean that the event has no text colour of its own.
    if (AEvent.FontColor == clWindowText || AEvent.FontColor == clNone)
        return normal;
    const QColor back = RowColor(AEvent, ASelected);
    // Black text on a background darker than luminance 50 would be unreadable, so the theme's text
    // colour is used. Other colours are kept as chosen.
    if (ColorToRGB(AEvent.FontColor) == 0 && back.isValid() && ColorLuminance(QColorToTColor(back)) < 50)
        return normal;
    return TColorToQColor(AEvent.FontColor);
}

// ---- sorting ---------------------------------------------------------------------------------

void TSchedulerFr::SetSortState(int AColumn, int ADirection)
{
    // -1 stands for no sorting and hides the arrow; the direction is limited to 0 for ascending
    // and 1 for descending.
    FSortColumn = AColumn;
    FSortDirection = std::clamp(ADirection, 0, 1);
    QHeaderView *h = EventList->header();
    h->setSortIndicatorShown(FSortColumn >= 0);
    if (FSortColumn >= 0)
        h->setSortIndicator(FSortColumn, FSortDirection ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TSchedulerFr::HeaderClick(int AColumn)
{
    const bool allow = Profile() && Profile()->AllowScheduleSort;
    // Repeated clicks on one column go round: the first on column 2 gives (2, 0), the second (2,
    // 1), the third (-1, 0). With no column DoSortScheduleList returns at once, so the rows keep
    // their last order until the next rebuild.
    if (allow && AColumn != FSortColumn)
        SetSortState(AColumn, 0);
    else if (FSortColumn >= 0 && FSortDirection == 0)
        SetSortState(FSortColumn, 1);
    else
        SetSortState(-1, 0);
    DoSortScheduleList();
}

// Works together with SortNodes, which puts positive results first when descending. Where the
// order must be the same in both directions the result is negated for descending, so that the two
// cancel out.
int TSchedulerFr::CompareNodes(const TSchedulerNode &A, const TSchedulerNode &B) const
{
    const bool desc = FSortDirection == 1;
    // Events without a group come before the group rows, and the groups follow by name, in both
    // directions.
    if (!A.Event || !B.Event) {
        int r = 0;
        if (!A.Event && !B.Event)
            r = QString::localeAwareCompare(A.GroupName.toLower(), B.GroupName.toLower());
        else
            r = A.Event ? -1 : 1;
        return desc ? -r : r;
    }
    int r = 0;
    // By time to start a disabled event counts as never: it would lead a descending sort, so
    // enabled events come first there before the key is looked at.
    const bool byTime = FSortColumn == 0 || FSortColumn == 7;
    if (!byTime)
        r = CompareEventsByColumn(*A.Event, *B.Event, FSortColumn, desc);
    // On equal keys, or before the key when sorting by time, enabled events come first in both
    // directions.
    if (r == 0 && A.Event->EnabledEvent != B.Event->EnabledEvent) {
        r = A.Event->EnabledEvent ? -1 : 1;
        if (desc)
            r = -r;
    }
    if (r == 0 && byTime)
        r = CompareEventsByColumn(*A.Event, *B.Event, FSortColumn, desc);
    // The event's address decides what is left, so two events compare equal only if they are the
    // same one. The order is therefore repeatable while the events live.
    if (r == 0)
        r = A.Event < B.Event ? -1 : (A.Event > B.Event ? 1 : 0);
    return r;
}

void TSchedulerFr::DoSortScheduleList()
{
    // Without the profile's permission or a valid column the nodes stay in the order of
    // ScheduleList(), as RebuildTree created them.
    if (!Profile() || !Profile()->AllowScheduleSort || FSortColumn < 0 || FSortColumn >= SchedulerColumnCount)
        return;
    FModel->SortNodes([this](const TSchedulerNode &A, const TSchedulerNode &B) { return CompareNodes(A, B); },
                      FSortDirection == 1);
}

// ---- selection -------------------------------------------------------------------------------

QList<TSchedulerNode *> TSchedulerFr::SelectedNodes() const
{
    // Tree order: walk the tree and keep the selected ones.
    QList<TSchedulerNode *> l;
    QItemSelectionModel *sm = EventList->selectionModel();
    // Selected rows inside collapsed groups are found too, as the walk goes over the nodes and not
    // over what is visible. The pointers are good only until the next rebuild.
    std::function<void(TSchedulerNode &)> walk = [&](TSchedulerNode &P) {
        for (auto &c : P.Children) {
            if (sm->isRowSelected(FModel->IndexOf(c.get()).row(), FModel->IndexOf(c.get()).parent()))
                l.append(c.get());
            walk(*c);
        }
    };
    walk(FModel->Root());
    return l;
}

// One entry per selected row in tree order; a selected group row gives a null pointer, so callers
// must test each entry.
QList<TSchedule *> TSchedulerFr::SelectedEvents() const
{
    QList<TSchedule *> l;
    for (TSchedulerNode *n : SelectedNodes())
        l.append(n->Event);
    return l;
}

// Meant for the top level only. An event row there has no group name in its node and gives an
// empty string, as does a row out of range.
QString TSchedulerFr::GroupRowName(int ATopRow) const
{
    const TSchedulerNode &r = const_cast<TSchedulerModel *>(FModel)->Root();
    if (ATopRow < 0 || ATopRow >= int(r.Children.size()))
        return QString();
    return r.Children[size_t(ATopRow)]->GroupName;
}

void TSchedulerFr::SelectionChanged()
{
    const QList<TSchedulerNode *> sel = SelectedNodes();
    // Run, edit and duplicate work on one event, so a group row or several rows disable them.
    // Delete needs only some selection, and DeleteClick leaves out the group rows.
    const bool oneEvent = sel.size() == 1 && sel.first()->Event;
    for (QWidget *w : std::initializer_list<QWidget *>{btsstart, btRunNowOpt, btsedit})
        w->setEnabled(oneEvent);
    pmEdit->setEnabled(oneEvent);
    pmDuplicate->setEnabled(oneEvent);
    btsdel->setEnabled(!sel.isEmpty());
    pmDelete->setEnabled(!sel.isEmpty());
}

// Makes the event's row the only selected one and centres it. Returns false for null and for an
// event without a node, for example one hidden by the filter.
bool TSchedulerFr::DoSelectEvent(const TSchedule *AItem)
{
    if (!AItem)
        return false;
    const TSchedulerNode *found = nullptr;
    std::function<void(const TSchedulerNode &)> walk = [&](const TSchedulerNode &P) {
        for (const auto &c : P.Children) {
            if (found)
                return;
            if (c->Event == AItem) {
                found = c.get();
                return;
            }
            walk(*c);
        }
    };
    walk(FModel->Root());
    if (!found)
        return false;
    const QModelIndex i = FModel->IndexOf(found);
    EventList->selectionModel()->clearSelection();
    EventList->selectionModel()->setCurrentIndex(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EventList->scrollTo(i, QAbstractItemView::PositionAtCenter);
    return true;
}

// The Id is looked up in ScheduleList(), so an event can be found here and the call still returns
// false because the filter keeps it out of the tree.
bool TSchedulerFr::DoSelectEvent(const QString &AId)
{
    for (int i = 0; i < ScheduleList().Count(); ++i)
        if (ScheduleList()[i]->Id == AId)
            return DoSelectEvent(ScheduleList()[i]);
    return false;
}

bool TSchedulerFr::EditEventById(const QString &AId)
{
    if (!DoSelectEvent(AId))
        return false;
    // EditClick takes its event from the selection, which is why the row had to be selected first.
    EditClick();
    return true;
}

// ---- popup and keys --------------------------------------------------------------------------

void TSchedulerFr::TreePopup(const QPoint &APos)
{
    const QPoint global = EventList->viewport()->mapToGlobal(APos);
    const QModelIndex i = EventList->indexAt(APos);
    const TSchedulerNode *n = FModel->Node(i);
    // A click beside the rows, or on a row with Shift held, opens the header menu instead.
    if (!n || (QApplication::keyboardModifiers() & Qt::ShiftModifier)) {
        pmSchedulerHeader->popup(global);
        return;
    }
    // A right click on an unselected row selects just that row, so the menu acts on what was
    // clicked. On a row already selected, a selection of several rows is kept.
    if (!EventList->selectionModel()->isRowSelected(i.row(), i.parent())) {
        EventList->selectionModel()->clearSelection();
        EventList->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!n->Event)
        pmSdlistGroup->popup(global);
    else
        PopupMenu2->popup(global);
}

bool TSchedulerFr::eventFilter(QObject *AObject, QEvent *AEvent)
{
    if (AObject == EventList && AEvent->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(AEvent);
        if (k->key() == Qt::Key_Delete) {
            if (btsdel->isEnabled())
                DeleteClick();
            // Swallowed even if the button is disabled, so the key does not reach the tree by
            // another way.
            return true;
        }
        if (k->key() == Qt::Key_U && k->modifiers() == Qt::ControlModifier) {
            if (btsstart->isEnabled())
                RunNowClick();
            return true;
        }
    }
    if (AObject == EventList->viewport()) {
        if (AEvent->type() == QEvent::DragEnter || AEvent->type() == QEvent::DragMove) {
            // Enter and move events derive from QDropEvent, so this cast fits both.
            auto *d = static_cast<QDropEvent *>(AEvent);
            // Only rows of this very list.
            if (d->source() != EventList) {
                d->ignore();
                return true;
            }
        }
        if (AEvent->type() == QEvent::Drop) {
            auto *d = static_cast<QDropEvent *>(AEvent);
            // The events are moved in ScheduleList(), not through the model's own drop handling;
            // returning true keeps the tree from handling the drop a second time.
            if (d->source() == EventList)
                DropSelectedOn(EventList->indexAt(d->position().toPoint()));
            // After a drag that ends as a move, the view that started it removes the dragged rows
            // itself. Reporting a copy prevents that, as the rows are arranged by the posted
            // rebuild.
            d->setDropAction(Qt::CopyAction);
            d->accept();
            return true;
        }
    }
    return TFrame::eventFilter(AObject, AEvent);
}

void TSchedulerFr::resizeEvent(QResizeEvent *AEvent)
{
    TFrame::resizeEvent(AEvent);
    // The four buttons share the width evenly, between 10 and 75 pixels each. A frame 212 wide
    // gives (212 - 12) / 4 = 50; one 400 wide would give 97 and is held at 75.
    const int w = std::min((width() - 2 * 5 - 2) / 4, 75);
    for (QPushButton *b : {btsadd, btsedit, btsdel, bts_listedit})
        b->setFixedWidth(std::max(w, 10));
}

// Queued, so the trees are rebuilt after the current event has been handled. A drop needs this,
// since the tree is still in the middle of the drag. If the frame is destroyed first, the call is
// dropped.
void TSchedulerFr::PostRebuild()
{
    QMetaObject::invokeMethod(this, [] { UpdateSchedulerFrames(false); }, Qt::QueuedConnection);
}

void TSchedulerFr::PostAdd()
{
    QMetaObject::invokeMethod(this, [this] { AddClick(); }, Qt::QueuedConnection);
}

// ---- commands --------------------------------------------------------------------------------

void TSchedulerFr::AddClick() { EditEvent(1); }
void TSchedulerFr::EditClick() { EditEvent(2); }
void TSchedulerFr::DuplicateClick() { EditEvent(3); }

// Called when the editor has stored or added an event: the trees show it, the DTMF check and the
// duration thread take up the new list, and the profile is saved if so set.
void TSchedulerFr::AfterChange()
{
    UpdateSchedulerFrames(false);
    UpdateDTMFChecker();
    UpdateDurationThread();
    AutoSave();
}

// ATag 1 adds an event, 2 edits the selected one and 3 adds a copy of the selected one. The editor
// works on an object outside the list in all three cases, and the list is touched only after it
// has been accepted.
void TSchedulerFr::EditEvent(int ATag)
{
    if (!HasRight(ucScheduler))
        return;
    const bool isNew = ATag == 1 || ATag == 3;
    TEventFrm editor(this);
    QStringList groups;
    for (int i = 0; i < ScheduleList().Count(); ++i) {
        const QString &g = ScheduleList()[i]->GroupName;
        if (!g.isEmpty() && !groups.contains(g, Qt::CaseInsensitive))
            groups << g;
    }
    editor.edGroupName->addItems(groups);
    const QList<TSchedulerNode *> sel = SelectedNodes();
    int selIdx = -1;
    // Stays -1 unless exactly one event is selected. Editing then stops, while adding goes on
    // without a model event.
    if (sel.size() == 1 && sel.first()->Event)
        selIdx = ScheduleList().IndexOf(sel.first()->Event);
    if (!isNew && selIdx < 0)
        return;
    std::unique_ptr<TSchedule> fresh;
    if (isNew) {
        editor.IsNew = true;
        fresh = std::make_unique<TSchedule>();
        // Duplicating without a single selected event falls to the other branch and starts from
        // the default event, like Add.
        if (ATag == 3 && selIdx >= 0) {
            ScheduleList()[selIdx]->CloneTo(fresh.get());
            // CloneTo also brings the running state along. It is cleared so that the copy does not
            // count as already started.
            fresh->WasStartedLast = false;
            fresh->StartTime = 0;
            fresh->StartFlag = false;
            fresh->StartedByDtmf = false;
            fresh->Cooldown = 0;
        } else {
            try {
                const QString fn = TEventFrm::DefaultEventFileName();
                if (QFileInfo::exists(fn)) {
                    const TIniFile ini(fn);
                    ReadEventFromIni(ini, *fresh, QStringLiteral("DefaultEvent"));
                }
                // Cleared after the stored defaults were read, so a file name saved with them does
                // not end up in each new event. Both dates are set to today at midnight.
                fresh->FileName.clear();
                const double today = std::trunc(GetSchedulerTime());
                fresh->Time = today;
                fresh->DelTaskTime = today;
            } catch (const std::exception &E) {
                MyMessageBox(QStringLiteral("Error loading default option set for event: ") + QString::fromUtf8(E.what()),
                             QStringLiteral("Error"), MB_OK | MB_ICONERROR);
            }
        }
        // The editor gets only a pointer; fresh has to live until the dialog is closed and is
        // handed over after that.
        editor.EditItem = fresh.get();
    }
    // An existing event is edited through a copy and found again afterwards: while the
    // editor is open the run loop, the remote API or an import may delete or move it.
    TSchedule *original = nullptr;
    QString originalId;
    TSchedule copy;
    if (!isNew) {
        original = ScheduleList()[selIdx];
        originalId = original->Id;
        original->CloneTo(&copy);
        editor.EditItem = &copy;
    }
    // A deleted event's address can be reused for a new one, so finding the pointer is not enough
    // and the Id has to match as well. It is asked again after the dialog, because an index taken
    // before may have shifted.
    auto stillListed = [&]() -> int {
        const int i = ScheduleList().IndexOf(original);
        return i >= 0 && ScheduleList()[i]->Id == originalId ? i : -1;
    };
    if (ExecDialog(editor) != QDialog::Accepted) {
        // The dialog can also close with a request to delete the event. That is carried out only
        // if the event is still in the list.
        if (editor.DeleteItem && !isNew) {
            if (const int i = stillListed(); i >= 0) {
                DeleteEvent(i, true);
                UpdateSchedulerFrames(false);
            }
        }
        return;
    }
    if (!isNew && !editor.SaveAsNew) {
        const int i = stillListed();
        if (i < 0) {
            MyMessageBox(QStringLiteral("The event was deleted while it was being edited."), QStringLiteral("Error"),
                         MB_OK | MB_ICONERROR);
            UpdateSchedulerFrames(false);
            return;
        }
        editor.StoreEvent(ScheduleList()[i]);
    }
    std::unique_ptr<TSchedule> add;
    // Saving as new takes the editor's own new event and leaves the original unchanged, since
    // StoreEvent was skipped above.
    if (editor.SaveAsNew)
        add = editor.TakeNewEvent();
    else if (isNew)
        add = std::move(fresh);
    if (add) {
        // Not started by the run loop within its first seconds.
        add->StartFlag = true;
        add->StartTime = GetSchedulerTime();
        add->IntTimeToStart = SchedulerNever;
        // The list takes ownership; add is empty from here on.
        ScheduleList().Add(std::move(add));
    }
    AfterChange();
}

void TSchedulerFr::DeleteClick()
{
    const QList<TSchedulerNode *> sel = SelectedNodes();
    if (sel.isEmpty() || !HasRight(ucScheduler))
        return;
    QString namePart;
    if (PlayerIni() && PlayerIni()->DeleteEventShowName && sel.size() == 1 && sel.first()->Event) {
        QString n = GetEventDisplayName(*sel.first()->Event, false);
        // Long names are cut, so a name of 25 characters shows its first 20 and three dots.
        if (n.size() > 20)
            n = n.left(20) + QStringLiteral("...");
        namePart = QStringLiteral(" (Event: %1)").arg(n);
    }
    if (MyMessageBox(InterfaceString(31) + namePart, QStringLiteral("Delete event(s)"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    // The events are collected before the trees are cleared, because clearing frees the nodes in
    // sel. Group rows are skipped, so selecting only a group deletes nothing.
    QList<TSchedule *> events;
    for (TSchedulerNode *n : sel)
        if (n->Event)
            events << n->Event;
    ClearSchedulerFrameTrees();
    for (TSchedule *e : events) {
        // Looked up anew for each event, as every deletion shifts the indexes behind it.
        const int i = ScheduleList().IndexOf(e);
        if (i < 0) {
            // The trees were cleared above, so they are filled again before the exception leaves.
            UpdateSchedulerFrames(false);
            throw Exception(QStringLiteral("Deleting non existing scheduled event."));
        }
        DeleteEvent(i, false);
    }
    UpdateSchedulerFrames(false);
    AutoSave();
}

void TSchedulerFr::RunNowClick()
{
    // Running an event has its own right, apart from the one for changing the schedule.
    if (!UAC::HasPerm(ucRunNow, true))
        return;
    const QList<TSchedulerNode *> sel = SelectedNodes();
    if (sel.isEmpty() || !sel.first()->Event)
        return;
    const int i = ScheduleList().IndexOf(sel.first()->Event);
    if (i >= 0)
        RunEventNow(i);
}

void TSchedulerFr::EnableSelected(bool AEnable)
{
    if (!HasRight(ucScheduler))
        return;
    for (TSchedulerNode *n : SelectedNodes())
        if (n->Event)
            n->Event->EnabledEvent = AEnable;
    // Only this tree is repainted. The filter and the order take the new state into account at the
    // next rebuild or sort.
    RepaintTree();
}

void TSchedulerFr::EnableGroup(bool AEnable)
{
    if (!HasRight(ucScheduler))
        return;
    const QList<TSchedulerNode *> sel = SelectedNodes();
    if (sel.isEmpty() || sel.first()->Event)
        return;
    const QString name = sel.first()->GroupName;
    // Goes through the whole list and not the rows below the group, so events of the group that
    // the filter hides are switched too.
    for (int i = 0; i < ScheduleList().Count(); ++i)
        if (ScheduleList()[i]->GroupName == name)
            ScheduleList()[i]->EnabledEvent = AEnable;
    UpdateSchedulerFrames(false);
}

void TSchedulerFr::RenameGroup()
{
    if (!HasRight(ucScheduler))
        return;
    const QList<TSchedulerNode *> sel = SelectedNodes();
    if (sel.isEmpty() || sel.first()->Event)
        return;
    const QString old = sel.first()->GroupName;
    QString value = old;
    bool ok = false;
    if (SchedulerFrameHost().InputQuery)
        ok = SchedulerFrameHost().InputQuery(QStringLiteral("Group"), QStringLiteral("New group name:"), value);
    else
        value = QInputDialog::getText(this, QStringLiteral("Group"), QStringLiteral("New group name:"), QLineEdit::Normal,
                                      old, &ok);
    if (!ok)
        return;
    // Events hidden by the filter are renamed as well. Using the name of another group joins the
    // two, and an empty name moves the events to the top level, as RebuildTree groups by name
    // alone.
    for (int i = 0; i < ScheduleList().Count(); ++i)
        if (ScheduleList()[i]->GroupName == old)
            ScheduleList()[i]->GroupName = value;
    UpdateSchedulerFrames(false);
}

void TSchedulerFr::ExpandAll(bool AExpand)
{
    if (AExpand)
        EventList->expandAll();
    else
        EventList->collapseAll();
}

void TSchedulerFr::CopyEventId()
{
    const QList<TSchedulerNode *> sel = SelectedNodes();
    if (!sel.isEmpty() && sel.first()->Event)
        QApplication::clipboard()->setText(sel.first()->Event->Id);
}

namespace {
// Returns an empty string if the user cancels, which callers take as "do nothing". A host
// callback, if set, replaces the dialog and gets the same start folder.
QString PickScheduleFile(QWidget *AParent, bool ASave)
{
    const QString folder = PresetScheduleFolder();
    if (SchedulerFrameHost().PickFile)
        return SchedulerFrameHost().PickFile(ASave, folder);
    const QString filter = QStringLiteral("Schedule (*.sdl)");
    QFileDialog dlg(AParent, QString(), folder, filter);
    dlg.setDefaultSuffix(QStringLiteral("sdl"));
    dlg.setAcceptMode(ASave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!ASave)
        dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}
} // namespace

void TSchedulerFr::LoadClick(bool AAppend)
{
    if (!HasRight(ucScheduler))
        return;
    const QString fn = PickScheduleFile(this, false);
    if (!fn.isEmpty())
        LoadScheduleFile(fn, AAppend);
}

void TSchedulerFr::SaveClick(bool ASelectedOnly)
{
    if (!HasRight(ucScheduler))
        return;
    const QString fn = PickScheduleFile(this, true);
    if (fn.isEmpty())
        return;
    if (ASelectedOnly) {
        // The SelectedRows hook answers for the active frame, so this frame has to be active
        // before only the selected events are saved.
        SetSchedulerActiveFrame(this);
        SaveScheduleFile(fn, TScheduleSaveOption::soSelectedOnly);
    } else {
        SaveScheduleFile(fn, {});
    }
}

void TSchedulerFr::ClearClick()
{
    if (!HasRight(ucScheduler))
        return;
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Clear list"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        ClearAllEvents(true);
}

void TSchedulerFr::PrintClick()
{
    PrintSchedulerList();
}

void TSchedulerFr::ShowRunningTasksClick()
{
    ShowRunningTasks();
}

void TSchedulerFr::ColumnsClick()
{
    TSchedulerColumnsFrm::ShowForm(this);
    // The dialog may have changed which columns are shown or their order, so the column carrying
    // the branches is chosen again.
    UpdateMainColumn(EventList);
}

// ---- find ------------------------------------------------------------------------------------

void TSchedulerFr::ResetFind() { FFindPos = nullptr; }

// Created on first use and then kept, so the text and the direction are still there the next time.
// It belongs to the frame and goes with it.
QDialog *TSchedulerFr::FindDialog()
{
    if (FindDialog1)
        return FindDialog1;
    // The list's own find box: the text and the direction ("down" preset), not modal.
    FindDialog1 = new QDialog(this);
    FindDialog1->setObjectName(QStringLiteral("FindDialog1"));
    FindDialog1->setWindowTitle(QStringLiteral("Find"));
    auto *l = new QGridLayout(FindDialog1);
    auto *text = new QLineEdit(FindDialog1);
    text->setObjectName(QStringLiteral("edFind"));
    auto *up = new QRadioButton(QStringLiteral("Up"), FindDialog1);
    auto *down = new QRadioButton(QStringLiteral("Down"), FindDialog1);
    down->setChecked(true);
    auto *next = new QPushButton(QStringLiteral("Find Next"), FindDialog1);
    next->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), FindDialog1);
    l->addWidget(new QLabel(QStringLiteral("Find what:"), FindDialog1), 0, 0);
    l->addWidget(text, 0, 1, 1, 2);
    l->addWidget(next, 0, 3);
    l->addWidget(up, 1, 1);
    l->addWidget(down, 1, 2);
    l->addWidget(cancel, 1, 3);
    // The dialog stays open after a hit, so pressing Find Next again goes on from that row.
    connect(next, &QPushButton::clicked, this, [this, text, down] {
        if (!text->text().isEmpty())
            FindEvent(text->text(), down->isChecked());
    });
    connect(cancel, &QPushButton::clicked, FindDialog1, &QDialog::reject);
    connect(FindDialog1, &QDialog::finished, this, [this] {
        if (QWidget *w = window())
            w->activateWindow();
    });
    return FindDialog1;
}

void TSchedulerFr::FindEvent(const QString &AText, bool ADown)
{
    const QString text = QLocale().toLower(AText);
    // A new text starts from the beginning. The comparison uses lower case, so changing only
    // capitals goes on with the running search.
    if (text != FFindPrevText) {
        FFindPos = nullptr;
        FFindPrevText = text;
    }
    QList<const TSchedulerNode *> order;
    std::function<void(const TSchedulerNode &)> walk = [&](const TSchedulerNode &P) {
        for (const auto &c : P.Children) {
            order.append(c.get());
            walk(*c);
        }
    };
    walk(FModel->Root());
    // Searching upwards is the same forward loop over the reversed list. With five rows and the
    // last hit at row 1, going down continues at row 2; after switching to up, that hit is at
    // position 3 and the loop goes on at 4, which is row 0.
    if (!ADown)
        std::reverse(order.begin(), order.end());
    int start = 0;
    if (FFindPos) {
        const int at = int(order.indexOf(FFindPos));
        // A position that is no longer in the tree starts the search over.
        start = at < 0 ? 0 : at + 1;
    }
    // A group row is found by its name, an event by its file name or its task name.
    auto matches = [&](const TSchedulerNode &N) {
        if (!N.Event)
            return QLocale().toLower(N.GroupName).contains(text);
        return QLocale().toLower(N.Event->FileName).contains(text) || QLocale().toLower(N.Event->TaskName).contains(text);
    };
    for (int i = start; i < order.size(); ++i) {
        if (matches(*order[i])) {
            FFindPos = order[i];
            const QModelIndex idx = FModel->IndexOf(order[i]);
            EventList->scrollTo(idx, QAbstractItemView::PositionAtCenter);
            EventList->selectionModel()->clearSelection();
            EventList->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            return;
        }
    }
    // After the message the next search begins at the start again, which makes Find Next go round
    // the list.
    FFindPos = nullptr;
    MyMessageBox(QStringLiteral("No more items found."), QStringLiteral("Search"), MB_OK | MB_ICONINFORMATION);
}

// ---- drag and drop ---------------------------------------------------------------------------

void TSchedulerFr::DropSelectedOn(const QModelIndex &ATarget)
{
    if (!UAC::HasPerm(ucScheduler, true))
        return;
    const QList<TSchedulerNode *> sel = SelectedNodes();
    const TSchedulerNode *target = FModel->Node(ATarget);
    // Very large selections and drops beside the rows are ignored without a message.
    if (sel.size() > 500 || !target)
        return;
    // Stays empty when the target is an event outside any group, so the dragged events leave their
    // groups.
    QString group;
    // Stays -1 for a drop on a group row: the events then only change their group and keep their
    // places in the list.
    int t = -1;
    if (!target->Event)
        group = target->GroupName;
    else {
        t = ScheduleList().IndexOf(target->Event);
        if (target->Parent && target->Parent != &FModel->Root() && !target->Parent->Event)
            group = target->Parent->GroupName;
    }
    // Selected group rows are left out; a group cannot be dragged as a whole by its row.
    QList<TSchedule *> events;
    for (TSchedulerNode *n : sel)
        if (n->Event)
            events << n->Event;
    for (int i = events.size() - 1; i >= 0; --i)
        events[i]->GroupName = group;
    if (t >= 0 && t < ScheduleList().Count()) {
        for (TSchedule *e : events) {
            // The index is looked up for each event because every move shifts others, while the
            // goal t stays the one found before the first move.
            const int from = ScheduleList().IndexOf(e);
            if (from < 0)
                throw Exception(QStringLiteral("Event does not exist in the list."));
            ScheduleList().Move(from, t);
        }
    }
    // Posted and not called directly, because this runs inside the drop and a rebuild would free
    // the nodes the tree is still working with.
    PostRebuild();
}

// ---- tab state -------------------------------------------------------------------------------

void TSchedulerFr::SaveTabState(TPlaylistTab &ATab) const
{
    // The sort state, the groups and the filter switches are kept with the tab. The seven day
    // boxes are not among them.
    ATab.ScheduleSortColumn = FSortColumn;
    ATab.ScheduleSortDirection = FSortDirection;
    ATab.ScheduleShowGroups = FShowGroups;
    ATab.ScheduleShowFilters = FilterVisible();
    ATab.ScheduleFilterEnabledEvents = FilterEnabledOnly();
    ATab.SetScheduleMinGroups(FMinimizedGroups);
}

void TSchedulerFr::RestoreTabState(const TPlaylistTab &ATab)
{
    // A column number beyond the table, as another tab state might carry, becomes "no sorting".
    SetSortState(ATab.ScheduleSortColumn < SchedulerColumnCount ? ATab.ScheduleSortColumn : -1,
                 ATab.ScheduleSortDirection);
    FShowGroups = ATab.ScheduleShowGroups;
    // setChecked does not trigger the menu action, so FShowGroups had to be set by hand above.
    mShowGroups->setChecked(FShowGroups);
    chFilterEnabled->setChecked(ATab.ScheduleFilterEnabledEvents);
    SetMinimizedGroups(ATab.GetScheduleMinGroups());
    // Has to be last: it makes this frame active and updates the tree, which by then must see the
    // restored sort order, groups and Enabled box.
    SetFilterVisible(ATab.ScheduleShowFilters);
}

} // namespace vc
