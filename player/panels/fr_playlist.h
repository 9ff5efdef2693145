#pragma once
// The playlist frame: one TPlaylist shown as a multi-column list with a search bar under
// it. Every playlist tab shows its playlist in one. The frame owns its playlist; the
// playback that plays it comes with Init. Rows are the playlist's items in order (a row's
// number is its item's index); cells are made when painted, nothing is kept per row.
//
//   auto *fr = new TPlaylistFr(page);
//   fr->Init(MainPlayback);
//   fr->SavePlaylist("/lists/Morning.m3u8", spSaveState | spUseCommonPath);
//
// Main thread only.
#include "core/formatting.h" // TDateTime
#include "core/services.h" // IPrelistenTrackEnum
#include "core/signal.h"
#include "data/tags_vctags.h"
#include "player/panels/fr_playlisthandoff.h"
#include "player/playout/playlisttabs.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QAction;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QMimeData;
class QLineEdit;
class QMenu;
class QToolButton;
class TPlayback;
class TPlaylist;
class TPlaylistItem;
class TVirtualTreePlaylist;

// Posted to the main window after a row's file was renamed on disk.
constexpr UINT WM_FILE_RENAMED = WM_APP + 0xC9;

namespace vc {

class TPlaylistDelegate;
class TPlaylistModel;

// Flags of SavePlaylist.
enum TSavePlaylistFlag : uint8_t {
    spSaveState = 1,     // also "<file>.state"
    spUseCommonPath = 2, // names relative to the file's folder when every file lies below it
    spForceUTF8 = 4,     // UTF-8 even for ".m3u"
    spFromPlaying = 8,   // only the rows after the current track
};
using TSavePlaylistFlags = int;

class TPlaylistFr : public QWidget, public IPlaylistFrame, public IPrelistenTrackEnum
{
    Q_OBJECT
public:
    explicit TPlaylistFr(QWidget *AParent = nullptr);
    ~TPlaylistFr() override;

    // ---- open frames ----
    static void ProcessAllFrames(const std::function<void(TPlaylistFr *AFrame)> &ACallback);
    // Raises "Playlist frame not found (%p)." when no open frame shows APlaylist.
    static TPlaylistFr *GetFrame(const TPlaylist *APlaylist);
    static bool ActiveControlIsPlaylist();
    static TPlaylistFr *ActiveFrame();
    static void SetItemHeight(int AHeight);

    // ---- life cycle ----
    void Init(TPlayback *APlayback);
    // Drops the list and the search bar; the frame then only holds its playlist.
    void EnterCoreMode();
    // Fired first thing in the destructor, while the playlist still exists.
    vc::SignalOf<void(TPlaylistFr *ASender)> OnDestroying;
    // Hands the playlist over to the caller (a playback may go on playing from it) and
    // shows a new empty one.
    std::unique_ptr<TPlaylist> ReleasePlaylist();

    // ---- look ----
    void UpdateProfileSettings();
    void RefreshRows(bool AForce);
    void UpdateStartTimes();
    void UpdateDuplicateDisplay();

    // ---- search ----
    void ShowSearchPane();
    void HideSearchPane();
    // 0 the text changed, 1 backward, 2 forward.
    void SearchStep(int ADirection);
    bool MatchesSearch(const TPlaylistItem *AItem, bool ACheckActive) const;
    int SearchPos() const { return FSearchPos; }

    // ---- rows ----
    void SelectRow(int AIndex, bool AFocus);
    void SelectAll();
    std::vector<int> SelectedRows(int AMax) const override;

    // ---- files ----
    // Writes the playlist to AFN, or with an empty AFN returns its text. A failed write is
    // reported and gives an empty result; AOk (when given) says whether the file was written.
    QString SavePlaylist(const QString &AFN, TSavePlaylistFlags AFlags, bool *AOk = nullptr);
    bool LoadFromPlaylist(const QString &AFN, TPlaylistStateLoadFlags AFlags, bool AReport, bool AShuffle,
                          bool ADirectInput) override;
    void PrintPlaylist();

    // ---- IPlaylistFrame ----
    TPlaylist *Playlist() const override { return FPlaylist.get(); }
    int FocusedRow() const override;
    void SetFocusedRow(int ARow) override;
    int FirstRow() const override;
    int NextRow(int ARow) const override;
    int SelectedCount() const override;
    void ClearSelection() override;
    void SelectRow(int ARow) override;
    int FindNodeByPlaylistItem(const TPlaylistItem *AItem) const override;
    int FindNodeByIndex(int AIndex) const override;
    void ScrollIntoView(int ARow, bool ACenter, bool AHorizontally) override;
    bool InInternalDrag() const override;
    void SetCurrentTrack() override;
    void mPrelistenClick() override;
    void Cuebench1Click() override;
    void InvalidateRows() override;

    // ---- IPrelistenTrackEnum ----
    bool PrelistenGetNextTrack(int32_t &AIndex, bool AUp, QString &AFileName) override;
    int32_t PrelistenGetInitialIndex() override;

    // ---- properties ----
    TPlayback *Playback() const { return FPlayback; }
    TVirtualTreePlaylist *FLV = nullptr; // null after EnterCoreMode
    TPlaylistModel *Model() const { return FModel; }
    QString LastLoadedPlaylist() const override { return FLastLoadedPlaylist; }
    bool PauseSelChange() const override { return FPauseSelChange; }
    void SetPauseSelChange(bool AValue) override { FPauseSelChange = AValue; }
    bool IsAux() const { return FIsAux; }
    void SetIsAux(bool AValue) { FIsAux = AValue; }
    bool ShowNonExistent() const { return FShowNonExistent; }
    void SetShowNonExistent(bool AValue);
    bool ShowDuplicates() const { return FShowDuplicates; }
    void SetShowDuplicates(bool AValue);
    bool AllowLayoutModify() const { return FAllowLayoutModify; }
    void SetAllowLayoutModify(bool AValue);
    bool AllowDragTracks() const { return FAllowDragTracks; }
    void SetAllowDragTracks(bool AValue);

    // The search bar's parts (null after EnterCoreMode).
    QWidget *pnSearch = nullptr;
    QLineEdit *edSearch = nullptr;
    QToolButton *btSearchDown = nullptr, *btSearchUp = nullptr, *btStopSearch = nullptr;
    QLabel *lbPlaylistSearch = nullptr;
    QTimer tmrSelChange;
    QTimer tmrStartTime;

    // ---- row tools (fr_playlisttools.cpp) ----
    // Rating of every selected row's track: 0 not set, 1 to 10.
    void miRating0Click(int ATag);
    // File type of every selected row's track: a profile file-type index of 2 or more,
    // anything else clears it (the default type).
    void SetFileTypeSubitemClick(int ATag);
    // The rating "Tools" checks: the single selected row's stored rating, else -1.
    int ToolsMenuRating();
    // "Tools" opening: fills ARating with "Not set" and "1" to "10" (once), checks the
    // stored rating of a single selected row, and rebuilds the file-type submenu.
    void miTools1Click(QMenu *ARating, QMenu *AFileType);
    void mRenameFileClick();
    // Renames ARow to ANewName (the answer of the rename box).
    void RenameRow(int ARow, const QString &ANewName);
    void mConvertClick();
    void Opencontainingfolder1Click();
    void Addtoplaybackqueue1Click();
    void Removefromplaybackqueue1Click();
    void RemoveCustomCrossfade1Click();
    void Removetimestretch1Click();
    void Setstarttime1Click();
    // What "Calculate start time..." does with the dialog's answer (0 = cancelled).
    void ApplyStartTime(TDateTime ATime, bool AContinuous);
    void tmrStartTimeTimer();
    void Columns1Click();
    void ShowFocusedLyrics();

protected:
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    void BuildTree();
    void BuildSearchBar();
    void LoadColumnCaptions();
    void StartSelChangeTimer();
    void PlaylistChanged();
    void TrackInfoUpdated(int AIndex);
    void ConnectPlaylist();

    std::unique_ptr<TPlaylist> FPlaylist;
    TPlayback *FPlayback = nullptr;
    TPlaylistModel *FModel = nullptr;
    TPlaylistDelegate *FDelegate = nullptr;
    std::vector<vc::ScopedConnection> FLinks;
    int FSearchPos = -1;
    QString FSearchKey; // the search text as matched
    int FDirCallbackPos = -1;
    bool FShowNonExistent = false;
    bool FShowDuplicates = false;
    bool FAllowLayoutModify = true;
    bool FAllowDragTracks = true;
    bool FIsAux = false;
    bool FCurrentStyleSystem = true;
    bool FPauseSelChange = false;
    int FLastColumnClickIdx = -1;
    QString FLastLoadedPlaylist;

    // ---- editing (fr_playlistedit.cpp) ----
public:
    // Insert after the first selected row (append without a selection); the last new row
    // is selected.
    void InsertAfterSelected(const QStringList &AFiles, const QString &ABroadcastTitle);
    void InsertAfterSelected(const QString &AFN, const QString &ABroadcastTitle);
    // Insert before row APos (-1 appends); a folder is scanned and its files inserted in
    // natural order. The selection stays.
    void InsertAtPos(const QStringList &AList, int APos, bool AScheduled);
    void InsertAtPos(const QString &AFN, int APos);
    void InsertAtPos(const QStringList &AList, const QPoint &APos);
    void EditCopy();
    void Cut();
    void Paste();
    static bool PlaylistClipboardEmpty();
    void DeleteSelected();
    void DeleteAll();
    void CropSelected();
    void Undo();
    // Moves the selected rows' files to the trash and drops those rows; a file that stays
    // keeps its row and its stored parameters. False when any file stayed (reported).
    bool DeleteSelectedAndFiles();
    // ACallback for each selected index, highest first.
    void ForEachSelectedIndex(const std::function<void(int AIndex)> &ACallback, bool AReselect, bool ANoUpdate);
    void PackIntoContainer();
    void ExpandContainer();
    void ExpandPlaylist();
    void InsertStop();
    // Moves the selected rows by ATarget - ASource; nothing when one would leave the list.
    void MoveSelectedRows(int ASource, int ATarget);
    void HeaderClick(int ACol);
    void DoSortPlaylist();
    int SortColumn() const { return FSortColumn; }
    int SortDirection() const { return FSortDirection; }
    // The row a drop at APos (viewport co-ordinates) inserts before; -1 appends.
    int DropTargetRow(const QPoint &APos) const;
    // Refreshes the enable rules of the row menu.
    void PlaylistMenuPopup();
    QMenu *PlaylistMenu = nullptr;
    QAction *PlaylistMenuItem(const QString &AName) const;
    // The header menu: "Sort" (hidden until filled) and "Columns...".
    QMenu *pmPlaylistHeader = nullptr;
    QMenu *Sort1 = nullptr;
    // The header menu opening: in screen-reader mode "Sort" gets one entry per visible
    // column, so a list can be sorted without a mouse.
    void pmPlaylistHeaderPopup();
    // A "Sort" entry: a left click on the header of the entry's column.
    void OnSortMenuClick(QAction *AItem);
    // The menu a context click opens: the header menu on no row (ARow -1) or with Shift,
    // else the row menu.
    QMenu *FLVGetPopupMenu(int ARow, Qt::KeyboardModifiers AModifiers) const;

private:
    void InitEditing();
    void BuildPlaylistMenu();
    void BuildHeaderMenu();
    // A context click on the list (AObject the tree, its viewport or its header).
    bool ContextMenu(QObject *AObject, QContextMenuEvent *AEvent);
    void ClickMenuItem(const QString &AName);
    void ColumnClick(int ACol);
    void ListDoubleClick();
    bool EditKeyPress(QKeyEvent *AEvent);
    bool AcceptsDrop(const QMimeData *AData, QObject *ASource) const;
    void DropData(const QMimeData *AData, const QPoint &APos);
    friend class TPlaylistEditFilter;
    int FSortColumn = -1;
    int FSortDirection = 1;
    std::vector<vc::ScopedConnection> FEditLinks; // kept over Init
    // ---- end of editing ----

    // ---- editor hand-offs (fr_playlisthandoffjoin.cpp) ----
public:
    // "Fadecraft" and "Fadecraft 3" on the selected row.
    void Fadecraft1Click();
    void Fadecraft31Click();
    TPlaylistHandoff &Handoff() { return *FHandoff; }
    // The frame's own endpoint, which the editor programs answer to.
    HWND HandoffWnd() const { return FHandoffWnd; }

private:
    // The frame as the hand-offs see it.
    struct THandoffSide : IPlaylistHandoffFrame
    {
        explicit THandoffSide(TPlaylistFr &AFrame) : F(AFrame) {}
        TPlaylist *Playlist() const override;
        TPlayback *Playback() const override;
        TTrackListBase *TrackList() const override;
        int FirstSelectedIndex() const override;
        void SelectRow(int AIndex) override;
        void RefreshRows() override;
        bool CheckEditRight() override;
        HWND FrameWnd() const override;
        HWND MainWnd() const override;
        TPlaylistFr &F;
    };
    void InitHandoff();
    void ReleaseHandoff();
    THandoffSide FHandoffSide{*this};
    std::unique_ptr<TPlaylistHandoff> FHandoff;
    HWND FHandoffWnd = 0;
    // ---- end of editor hand-offs ----
};

// The tag names and colours the tag chips are painted with.
const TVcTrackTags &PlaylistTagNames();
// Reads the tags list file (the data folder's "tagslist.lst") into PlaylistTagNames.
void LoadTagsList();

} // namespace vc
