#pragma once
// The scheduler's list frame: the event list as a list or a tree of groups, with its own
// filter, grouping, collapsed groups, sort column and selection. Every open frame shows the
// same ScheduleList(); the switches common to all frames live in SchedulerState().
//
//   auto *fr = new vc::TSchedulerFr(parent);  // registers itself with the state and hooks
//   fr->Init();
//   vc::UpdateSchedulerFrames(false);          // after every change of the event list
//
// The tree holds only pointers into the event list: it is emptied (ClearSchedulerFrameTrees)
// before events are freed. Main thread only.
#include "controls/formbase.h"
#include "core/schedule.h"
#include "player/scheduler/vc_scheduler.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QFrame>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QDialog;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QToolButton;
class QWidget;
class TPlaylistTab;
class TVirtualTreeScheduler;

namespace vc {

class TSchedulerFr;

// "No colour" of a node's GroupColor.
constexpr TColor SchedulerNoColor = 0x1FFFFFFF;
constexpr double SchedulerNever = 2147483647.0;
constexpr int SchedulerColumnCount = 12;

// One row of a frame's tree: an event (not owned) or a group.
struct TSchedulerNode
{
    TSchedule *Event = nullptr;
    QString GroupName;                    // as stored in the events, colour tag included
    TColor GroupColor = SchedulerNoColor; // the tag's colour, set when the text is fetched
    TSchedulerNode *Parent = nullptr;
    std::vector<std::unique_ptr<TSchedulerNode>> Children;
};

// The tree's model. Roles beyond the display ones: the image index (SchedulerImageRole) and
// whether the row is a group (SchedulerGroupRole).
constexpr int SchedulerImageRole = Qt::UserRole + 1;
constexpr int SchedulerGroupRole = Qt::UserRole + 2;

class TSchedulerModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TSchedulerModel(TSchedulerFr *AFrame);

    QModelIndex index(int ARow, int AColumn, const QModelIndex &AParent = {}) const override;
    QModelIndex parent(const QModelIndex &AChild) const override;
    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    TSchedulerNode *Node(const QModelIndex &AIndex) const;
    QModelIndex IndexOf(const TSchedulerNode *ANode, int AColumn = 0) const;
    TSchedulerNode &Root() { return FRoot; }

    // Rebuild bracket: the whole tree changes.
    void BeginReset();
    void EndReset();
    void Clear();
    // Sorts every level by the comparison (ascending result; ADescending reverses it).
    void SortNodes(const std::function<int(const TSchedulerNode &, const TSchedulerNode &)> &ACompare,
                   bool ADescending);

    // Column header texts by index (the language file may change them).
    std::array<QString, SchedulerColumnCount> HeaderTexts;

private:
    TSchedulerFr *FFrame;
    TSchedulerNode FRoot;
};

// The cell text of an event (column by index), as the list shows it; " " for an empty one.
QString SchedulerCellText(const TSchedule &AEvent, int AColumn);
// The images of the event list: the index UpdateEventImageIndexes gives.
int EventImageIndex(const TSchedule &AEvent);
void UpdateEventImageIndexes();
// The language-file key of column AIndex ("c0" ...).
QString SchedulerColumnKey(int AIndex);
// Ascending result of two events by column AColumn (before the enabled and identity ties).
int CompareEventsByColumn(const TSchedule &A, const TSchedule &B, int AColumn, bool ADescending);

// Rebuilds the frames' trees (AOnlyActive: only SchedulerActiveFrame()).
void UpdateSchedulerFrames(bool AOnlyActive);
// Images again, then every tree repainted without a rebuild.
void InvalidateSchedulerFrames();
// Every tree emptied (before events are freed).
void ClearSchedulerFrameTrees();
bool EventPassesFrameFilter(const TSchedulerFr &AFrame, const TSchedule &AEvent);
const QList<TSchedulerFr *> &GetSchedulerFrames();
// The frame whose filter or grouping changed last, or whose "Save selected..." runs.
TSchedulerFr *SchedulerActiveFrame();
void SetSchedulerActiveFrame(TSchedulerFr *AFrame);

// What the frames reach outside their room; each idle (or a plain default) while unset.
struct TSchedulerFrameHost
{
    // The main window's flash colour (alternating while events flash); unset: no flash.
    std::function<QColor()> FlashColor;
    // The print window (address, template path); unset: the page is written, not shown.
    std::function<void(const QString &AFileUrl, const QString &ATemplate)> ShowPrintDialog;
    // The events overview for a frame; unset: nothing.
    std::function<void(TSchedulerFr *AFrame)> ShowEventOverview;
    // The profile's automatic save after a change (AutoSavePrf); unset: nothing.
    std::function<void()> AutoSaveProfile;
    // Runs a modal dialog (the editor, the columns dialog, the running tasks); unset: exec().
    std::function<int(QDialog &ADialog)> ExecDialog;
    // Asks for a text (caption, prompt, in/out value); unset: the standard input box.
    std::function<bool(const QString &ACaption, const QString &APrompt, QString &AValue)> InputQuery;
    // Asks for a file to open or save as; unset: the file dialogs. Empty: cancelled.
    std::function<QString(bool ASave, const QString &AFolder)> PickFile;
};
TSchedulerFrameHost &SchedulerFrameHost();

class TSchedulerFr : public TFrame, public ISchedulerFrame
{
    Q_OBJECT
public:
    explicit TSchedulerFr(QWidget *AParent = nullptr);
    ~TSchedulerFr() override;

    // Fonts, column texts, images and profile settings.
    void Init();
    void UpdateProfileSettings();

    bool ShowGroups() const { return FShowGroups; }
    void SetShowGroups(bool AValue) { FShowGroups = AValue; }
    // Sorted, case-insensitive, no duplicates.
    const QStringList &MinimizedGroups() const { return FMinimizedGroups; }
    void SetMinimizedGroups(const QStringList &AGroups);
    bool SkipListUpdate() const { return FSkipListUpdate; }
    void PushSkipListUpdate() { FSkipListUpdate = true; }
    void CancelSkipListUpdate() { FSkipListUpdate = false; }

    // Sort state: column by index (-1 none), direction 0 ascending, 1 descending.
    int SortColumn() const { return FSortColumn; }
    int SortDirection() const { return FSortDirection; }
    void SetSortState(int AColumn, int ADirection);
    void DoSortScheduleList();
    // A left click on a column's header.
    void HeaderClick(int AColumn);

    // Selects, focuses and centres the first row showing AItem; false when none does.
    bool DoSelectEvent(const TSchedule *AItem);
    // The same by the event's Id.
    bool DoSelectEvent(const QString &AId);
    // Opens the editor on the event with this Id (as "Edit..." does); false when no row
    // shows it.
    bool EditEventById(const QString &AId);

    static void SetItemHeight(int AHeight);
    static void ProcessAllFrames(const std::function<void(TSchedulerFr &)> &ACallback);

    // The rebuild of this frame's tree (UpdateSchedulerFrames calls it).
    void RebuildTree();
    void ClearTree();
    void RepaintTree();

    // The filter bar.
    bool FilterVisible() const;
    void SetFilterVisible(bool AValue);
    bool FilterEnabledOnly() const;
    bool FilterDay(int ADay) const;
    // The weekday boxes, Sunday first; setting them ticks "all" when all seven are.
    std::array<bool, 7> FilterDays() const;
    void SetFilterDays(const std::array<bool, 7> &ADays);

    // Commands (callable from tests; each asks its right as the list does).
    void AddClick();       // "Add..." (and WM_APP+1)
    void EditClick();      // "Edit..." and double click
    void DuplicateClick(); // popup "Duplicate"
    void DeleteClick();
    void RunNowClick();
    void EnableSelected(bool AEnable);
    void EnableGroup(bool AEnable);
    void RenameGroup();
    void ExpandAll(bool AExpand);
    void CopyEventId();
    void LoadClick(bool AAppend);
    void SaveClick(bool ASelectedOnly);
    void ClearClick();
    void PrintClick();
    void ShowRunningTasksClick();
    void ColumnsClick();
    // The find box's "Find Next".
    void FindEvent(const QString &AText, bool ADown);
    void ResetFind();
    // The find box (made on first use).
    QDialog *FindDialog();
    // Drops the selected rows on the row ATarget (drop mark above/on/below).
    void DropSelectedOn(const QModelIndex &ATarget);
    // WM_APP and WM_APP+1 as queued calls.
    void PostRebuild();
    void PostAdd();

    // The events of the selected rows in tree order; a group row gives null.
    QList<TSchedule *> SelectedEvents() const;
    QList<TSchedulerNode *> SelectedNodes() const;
    QString GroupRowName(int ATopRow) const;

    // The tab's stored state (filter bar and its "Enabled" box, grouping, collapsed groups,
    // sort of this frame); the weekday boxes go through FilterDays.
    void SaveTabState(TPlaylistTab &ATab) const;
    void RestoreTabState(const TPlaylistTab &ATab);

    // ISchedulerFrame
    void ShowSchedulerOn(TSchedulerOnState AState) override;
    void ShowManual(bool AValue) override;
    void ShowManualVisible(bool AValue) override;
    void EnableSwitches(bool AOnSwitch, bool AManual) override;
    void ShowSkipNextRun(bool AValue) override;
    void Invalidate() override;

    // Row colours of an event row (for the delegate and tests).
    QColor RowColor(const TSchedule &AEvent, bool ASelected) const;
    QColor TextColor(const TSchedule &AEvent, bool ASelected) const;

    TSchedulerModel *Model() const { return FModel; }

    // Controls named as the list names them.
    TVirtualTreeScheduler *EventList;
    QCheckBox *cbSchedule, *chManual;
    QPushButton *btsstart;
    QToolButton *btRunNowOpt;
    QWidget *pnFilter;
    QCheckBox *chFilterEnabled, *cb_all;
    std::array<QCheckBox *, 7> cb_day{};
    QPushButton *btsadd, *btsedit, *btsdel, *bts_listedit;
    QMenu *SchedulerListMenu, *pmSdlistGroup, *PopupMenu2, *RunNowMenu, *pmSchedulerHeader;
    QAction *mShowFilters, *mShowGroups, *mSaveSelected, *mSkipNextRun;
    QAction *pmAdd, *pmEdit, *pmDuplicate, *pmDelete, *pmRunNow, *pmEnable, *pmDisable, *pmCopyId;
    QTimer tmrScheduleListSort;
    QDialog *FindDialog1 = nullptr;

protected:
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void BuildControls();
    void BuildMenus();
    void SelectionChanged();
    void EditEvent(int ATag);
    void AllDaysClicked();
    void DayClicked();
    void FilterMenuClicked();
    void ShowGroupsClicked();
    void ScheduleBoxClicked();
    void RestoreGroupsExpansion();
    void TreePopup(const QPoint &APos);
    int CompareNodes(const TSchedulerNode &A, const TSchedulerNode &B) const;
    void AfterChange();

    TSchedulerModel *FModel;
    bool FShowGroups = true;
    QStringList FMinimizedGroups;
    bool FSkipListUpdate = false;
    const TSchedulerNode *FFindPos = nullptr;
    QString FFindPrevText;
    bool FCurrentStyleSystem = true;
    int FSortColumn = -1;
    int FSortDirection = 0;
    bool FPropagatingAll = false;
    bool FFilterArranged = false;
    bool FRebuilding = false;
    bool FInReset = false;
};

} // namespace vc
