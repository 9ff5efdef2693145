/*
 * Shows one playlist in a tree with a search bar and keeps that view in step with the TPlaylist
 * the frame owns. Init hands over the playback and hooks the playlist's signals; a change then
 * runs through PlaylistChanged to RefreshRows, which refreshes the model, puts selection and
 * scroll position back and works out start times and duplicate marks again. Moves of the current
 * row are reported late, through a short timer, so a burst gives one OnSelectionChange. Open
 * frames stand in a shared list without a lock, which code elsewhere searches by playlist or walks
 * with a callback. After EnterCoreMode the playlist lives on without tree or search bar, so code
 * that touches those widgets tests their pointers first.
 */
#include "player/panels/fr_playlist.h"

#include "controls/suvirtualtree.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "player/panels/fr_playlistdelegate.h"
#include "player/panels/fr_playlistfiles.h"
#include "player/panels/fr_playlistmodel.h"
#include "player/panels/fr_playlisttools.h"
#include "player/panels/frm_prelisten.h"
#include "ui/uihelpers_widgets.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vc {

namespace {

// Plain pointers that own nothing: the constructor adds a frame as its last step and the
// destructor takes it out.
std::vector<TPlaylistFr *> &Frames()
{
    static std::vector<TPlaylistFr *> GFrames;
    return GFrames;
}

TVcTrackTags &TagNames()
{
    static TVcTrackTags GTags;
    return GTags;
}

} // namespace

const TVcTrackTags &PlaylistTagNames()
{
    // Callers get a reference to the one shared list. LoadTagsList assigns into that same object,
    // so a reference taken earlier shows the reloaded tags.
    return TagNames();
}

void LoadTagsList()
{
    TagNames() = TVcTags::LoadVcTrackTags(GetTagsListFileName());
}

// ---- open frames -----------------------------------------------------------------------------

void TPlaylistFr::ProcessAllFrames(const std::function<void(TPlaylistFr *AFrame)> &ACallback)
{
    const std::vector<TPlaylistFr *> frames = Frames(); // a callback may close a frame
    // The walk goes over the copy, but each frame is looked up in the live list before its call,
    // so one destroyed by an earlier callback is skipped instead of being used after its end. A
    // frame opened by a callback is not visited in this round.
    for (TPlaylistFr *fr : frames)
        if (std::find(Frames().begin(), Frames().end(), fr) != Frames().end())
            ACallback(fr);
}

TPlaylistFr *TPlaylistFr::GetFrame(const TPlaylist *APlaylist)
{
    for (TPlaylistFr *fr : Frames())
        if (fr->Playlist() == APlaylist)
            return fr;
    // Two hex digits per pointer byte, padded with zeros: on a 64-bit build 0x1F reads
    // 000000000000001F. A caller that may hold a playlist without a frame has to be ready for the
    // exception, as null is never returned.
    const QString address = QStringLiteral("%1").arg(quintptr(APlaylist), QT_POINTER_SIZE * 2, 16, QLatin1Char('0'));
    throw Exception(QStringLiteral("Playlist frame not found (%1).").arg(address.toUpper()));
}

bool TPlaylistFr::ActiveControlIsPlaylist()
{
    return ActiveFrame() != nullptr;
}

TPlaylistFr *TPlaylistFr::ActiveFrame()
{
    // Climbs from the focused widget to the nearest playlist tree, whose parent is the frame. The
    // search box sits beside the tree and not inside it, so while it has the focus the answer is
    // null.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto *tree = qobject_cast<TVirtualTreePlaylist *>(w))
            return qobject_cast<TPlaylistFr *>(tree->parentWidget());
    return nullptr;
}

void TPlaylistFr::SetItemHeight(int AHeight)
{
    ProcessAllFrames([AHeight](TPlaylistFr *AFrame) {
        if (!AFrame->FLV)
            return;
        AFrame->FDelegate->RowHeight = AHeight;
        AFrame->RefreshRows(true);
    });
}

// ---- life cycle ------------------------------------------------------------------------------

TPlaylistFr::TPlaylistFr(QWidget *AParent) : QWidget(AParent), FPlaylist(std::make_unique<TPlaylist>())
{
    // FPlaylist is made in the initializer list because BuildTree already passes it to the model.
    // BuildTree also has to run before BuildSearchBar: both append to the same layout, and that
    // order puts the bar below the tree.
    VC_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("PlaylistFr"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    BuildTree();
    BuildSearchBar();
    InitEditing();
    InitHandoff();
    // Each start() of a running single-shot timer begins the 50 ms anew. Holding an arrow key with
    // a repeat every 30 ms therefore gives one OnSelectionChange, 50 ms after the last move.
    tmrSelChange.setInterval(50);
    tmrSelChange.setSingleShot(true);
    connect(&tmrSelChange, &QTimer::timeout, this, [this] { OnSelectionChange(this); });
    tmrStartTime.setInterval(1000);
    connect(&tmrStartTime, &QTimer::timeout, this, &TPlaylistFr::tmrStartTimeTimer);
    Frames().push_back(this);
}

TPlaylistFr::~TPlaylistFr()
{
    ReleaseHandoff();
    // Listeners are told while playlist and model still exist. Only then are the links dropped, so
    // that signals sent by the dying playlist no longer reach this frame, and the model is
    // detached: as a child object it is deleted later than the playlist, in the QWidget
    // destructor, and would hold a dangling pointer until then.
    OnDestroying(this);
    FLinks.clear();
    if (FModel)
        FModel->SetPlaylist(nullptr);
    // The playlist goes before the frame leaves the list of open frames.
    std::unique_ptr<TPlaylist> pl = std::move(FPlaylist);
    pl.reset();
    Frames().erase(std::remove(Frames().begin(), Frames().end(), this), Frames().end());
}

void TPlaylistFr::BuildTree()
{
    FLV = new TVirtualTreePlaylist(this);
    FLV->setObjectName(QStringLiteral("FLV"));
    FLV->setAccessibleName(QStringLiteral("Playlist"));
    FModel = new TPlaylistModel(FPlaylist.get(), this);
    FDelegate = new TPlaylistDelegate(FModel, this);
    // The false makes rows match only while a search has a hit (FSearchPos is not -1), so the
    // marks vanish once a search fails or is closed.
    FDelegate->SearchMatch = [this](const TPlaylistItem *AItem) { return MatchesSearch(AItem, false); };
    FLV->setModel(FModel);
    FLV->setItemDelegate(FDelegate);
    FDelegate->WatchPaints(FLV->viewport());
    FLV->setRootIsDecorated(false);
    FLV->setUniformRowHeights(true);
    FLV->setAllColumnsShowFocus(true);
    FLV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FLV->setSelectionBehavior(QAbstractItemView::SelectRows);
    FLV->setMouseTracking(true);
    FLV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FLV->SetInternalDrag(FAllowDragTracks);
    QHeaderView *h = FLV->header();
    h->setFixedHeight(25);
    h->setStretchLastSection(false);
    h->setSectionsMovable(true);
    h->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < PlaylistColumnCount; ++c) {
        const TPlaylistColumnDef &d = PlaylistColumnDef(c);
        // Never narrower than its caption ("Playcou"): a fresh layout shows every caption whole.
        h->resizeSection(c, std::max(d.Width, h->sectionSizeHint(c)));
        h->setSectionHidden(c, !d.Shown);
    }
    // Places the columns from left to right. The one for pos still stands at pos or further right,
    // as all places before it are filled, so moving it never disturbs a column already placed.
    // With wanted order C, A, B over A, B, C: C moves to 0 giving C, A, B, and the next two moves
    // change nothing. This needs a different Pos for each column.
    for (int pos = 0; pos < PlaylistColumnCount; ++pos)
        for (int c = 0; c < PlaylistColumnCount; ++c)
            if (PlaylistColumnDef(c).Pos == pos) {
                h->moveSection(h->visualIndex(c), pos);
                break;
            }
    UpdateMainColumn(FLV);
    layout()->addWidget(FLV);
    FLV->viewport()->installEventFilter(this);
    // These connections come after setModel, which gives the view a new selection model, and after
    // the columns are sized and moved, so building the tree does not report a layout change. Only
    // a change of the current row starts the timer; selecting rows without moving the current one
    // does not.
    connect(FLV->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { StartSelChangeTimer(); });
    connect(h, &QHeaderView::sectionResized, this, [this](int, int, int) { OnColumnsChange(this); });
    connect(h, &QHeaderView::sectionMoved, this, [this](int, int, int) {
        UpdateMainColumn(FLV);
        OnColumnsChange(this);
    });
    connect(FLV, &QAbstractItemView::clicked, this, [this](const QModelIndex &AIndex) {
        // The index carries the logical column, so the test for pcPlay holds wherever the user has
        // dragged that column. The number is stored before the handler runs, which lets the
        // handler read it.
        FLastColumnClickIdx = AIndex.column();
        if (AIndex.column() == pcPlay)
            OnPlayColumnClick(this);
    });
    connect(FLV, &QAbstractItemView::doubleClicked, this, [this] { ListDoubleClick(); });
}

void TPlaylistFr::BuildSearchBar()
{
    pnSearch = new QWidget(this);
    pnSearch->setObjectName(QStringLiteral("pnSearch"));
    auto *row = new QHBoxLayout(pnSearch);
    row->setContentsMargins(2, 2, 2, 2);
    edSearch = new QLineEdit(pnSearch);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setAccessibleName(QStringLiteral("Search in playlist")); // no caption of its own
    edSearch->installEventFilter(this);
    auto button = [this, row](QToolButton *&AButton, const char *AName, const char *AHint, const QString &AText) {
        AButton = new QToolButton(pnSearch);
        AButton->setObjectName(QLatin1String(AName));
        AButton->setToolTip(QLatin1String(AHint));
        AButton->setAccessibleName(QLatin1String(AHint));
        AButton->setText(AText);
        row->addWidget(AButton);
    };
    // Widgets stand in the row in the order they are added, so the calls of button() and the label
    // between them fix the layout. The stretch of 1 gives all spare width to the edit field.
    row->addWidget(edSearch, 1);
    button(btSearchDown, "btSearchDown", "Search next", QStringLiteral("\u25BC"));
    button(btSearchUp, "btSearchUp", "Search back", QStringLiteral("\u25B2"));
    lbPlaylistSearch = new QLabel(pnSearch);
    lbPlaylistSearch->setObjectName(QStringLiteral("lbPlaylistSearch"));
    row->addWidget(lbPlaylistSearch);
    button(btStopSearch, "btStopSearch", "Close search", QStringLiteral("\u2715"));
    connect(edSearch, &QLineEdit::textChanged, this, [this] { SearchStep(0); });
    connect(btSearchDown, &QToolButton::clicked, this, [this] { SearchStep(2); });
    connect(btSearchUp, &QToolButton::clicked, this, [this] { SearchStep(1); });
    connect(btStopSearch, &QToolButton::clicked, this, [this] { HideSearchPane(); });
    pnSearch->hide();
    layout()->addWidget(pnSearch);
}

void TPlaylistFr::LoadColumnCaptions()
{
    const TSuMemIniFile lang(GetLangFileName(QStringLiteral("lang.ini")));
    for (int c = 0; c < PlaylistColumnCount; ++c)
        FModel->SetCaption(c, lang.ReadString(QStringLiteral("PlaylistColumns"), QStringLiteral("c%1").arg(c),
                                              QLatin1String(PlaylistColumnDef(c).Caption)));
    // The user field names come second because they overwrite what the language file gave for
    // columns 22 to 26. If the list is "Mood", "", then column 22 reads Mood, column 23 falls back
    // to "(user field 2)" and columns 24 to 26 do likewise with 3 to 5.
    const QStringList names = LoadCustomFieldNames();
    for (int i = 0; i < 5; ++i)
        FModel->SetCaption(22 + i, i < names.size() && !names[i].isEmpty()
                                       ? names[i]
                                       : QStringLiteral("(user field %1)").arg(i + 1));
}

void TPlaylistFr::Init(TPlayback *APlayback)
{
    VC_ASSERT_MAIN_THREAD();
    if (FModel)
        LoadColumnCaptions();
    if (const TProfileStd *p = Profile())
        setFont(p->WindowFont->ToQFont());
    TranslateForm(this, QStringLiteral("Playlist"), false);
    FPlayback = APlayback;
    FPlaylist->SetPlayback(APlayback);
    if (FModel)
        FModel->SetPlayback(APlayback);
    ConnectPlaylist();
    if (FLV) {
        const TProfileStd *p = Profile();
        const int spacing = ScaleByDPI(p ? p->PlaylistItemSpacing : 8);
        // Row height is the height of a sample text plus the scaled spacing: a text 15 pixels high
        // with spacing 8 at normal scale gives 23. Without a profile the spacing is 8.
        FDelegate->RowHeight = QFontMetrics(FLV->font()).boundingRect(QStringLiteral("Cy")).height() + spacing;
        UpdateProfileSettings();
        RefreshRows(true);
    }
    if (const TPlayerIni *ini = PlayerIni(); ini && ini->SearchAlwaysVisible)
        ShowSearchPane();
}

void TPlaylistFr::ConnectPlaylist()
{
    // Old links go first, so calling this again after Init or for a new playlist never leaves a
    // handler connected twice. The lambdas capture this, which is why the destructor clears the
    // links as well.
    FLinks.clear();
    FLinks.push_back(FPlaylist->OnTracksInfoLoaded.connect([this](TPlaylist *) {
        UpdateStartTimes();
        SetShowNonExistent(FShowNonExistent);
    }));
    FLinks.push_back(FPlaylist->OnPlaylistChange.connect([this] { PlaylistChanged(); }));
    FLinks.push_back(FPlaylist->OnCurrentTrackChanged.connect([this](TPlaylist *) { InvalidateRows(); }));
    FLinks.push_back(FPlaylist->OnPlaylistUpdated.connect([this] { InvalidateRows(); }));
    FLinks.push_back(FPlaylist->OnTrackInfoUpdated.connect([this](uint32_t AIndex) { TrackInfoUpdated(int(AIndex)); }));
}

std::unique_ptr<TPlaylist> TPlaylistFr::ReleasePlaylist()
{
    VC_ASSERT_MAIN_THREAD();
    // The caller becomes owner of the old playlist, which may go on playing, so its signals are
    // cut before it is handed over. The frame gets an empty one at once with the same playback,
    // since other methods use FPlaylist without a null test. The search position is reset because
    // it is a row number of the old list.
    FLinks.clear();
    tmrStartTime.stop();
    std::unique_ptr<TPlaylist> r = std::move(FPlaylist);
    FPlaylist = std::make_unique<TPlaylist>();
    FPlaylist->SetPlayback(FPlayback);
    FSearchPos = -1;
    if (FModel)
        FModel->SetPlaylist(FPlaylist.get());
    ConnectPlaylist();
    return r;
}

void TPlaylistFr::EnterCoreMode()
{
    // The timer is stopped first so that no pending selection report fires after the tree is gone.
    // All widget pointers are nulled because later calls test them: SelectedRows then gives an
    // empty list and FocusedRow -1, while NextRow and FindNodeByIndex still work, as they ask the
    // playlist.
    tmrSelChange.stop();
    delete FLV;
    FLV = nullptr;
    delete pnSearch;
    pnSearch = nullptr;
    edSearch = nullptr;
    btSearchDown = btSearchUp = btStopSearch = nullptr;
    lbPlaylistSearch = nullptr;
    FModel->SetPlaylist(nullptr); // the frame gave up its view
}

void TPlaylistFr::PlaylistChanged()
{
    // A frame made before the playback plays with the one its playlist was given later.
    if (!FPlayback)
        if (auto *pb = dynamic_cast<TPlayback *>(FPlaylist->Playback())) {
            FPlayback = pb;
            if (FModel)
                FModel->SetPlayback(pb);
        }
    RefreshRows(false);
    StartSelChangeTimer();
}

void TPlaylistFr::TrackInfoUpdated(int AIndex)
{
    if (FModel)
        FModel->RowChanged(AIndex);
}

void TPlaylistFr::StartSelChangeTimer()
{
    if (!FPauseSelChange)
        tmrSelChange.start();
}

bool TPlaylistFr::eventFilter(QObject *AObject, QEvent *AEvent)
{
    // The filter sees the press before the tree does, so the pause is already lifted when this
    // click moves the current row and asks for the timer. The event is passed on.
    if (FLV && AObject == FLV->viewport() && AEvent->type() == QEvent::MouseButtonPress)
        FPauseSelChange = false;
    if (edSearch && AObject == edSearch) {
        if (AEvent->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(AEvent)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                SearchStep(2);
                // Returning true swallows the key, so Enter does not also trigger a default button
                // of the window around it.
                return true;
            }
            if (key == Qt::Key_Escape) {
                HideSearchPane();
                return true;
            }
        } else if (AEvent->type() == QEvent::FocusIn) {
            // Waits for the next turn of the event loop: on a mouse click the focus arrives before
            // the press is handled, and the press would place the cursor and undo a selection made
            // right here.
            QTimer::singleShot(0, edSearch, &QLineEdit::selectAll);
        }
    }
    return QWidget::eventFilter(AObject, AEvent);
}

// ---- look ------------------------------------------------------------------------------------

void TPlaylistFr::UpdateProfileSettings()
{
    const TProfileStd *p = Profile();
    if (!FLV || !p)
        return;
    FLV->setFont(p->MainFont->ToQFont());
    FLV->header()->setFont(p->WindowFont->ToQFont());
    // Qt's tree draws no vertical grid; the horizontal one is the alternating base.
    FLV->setAlternatingRowColors(false);
    QPalette pal = FLV->palette();
    pal.setColor(QPalette::Base, TColorToQColor(p->PlaylistBg));
    FLV->setPalette(pal);
    ApplyTreeSelectionStyle(FLV, p->SelectionSystem, p->SelectionColor, FCurrentStyleSystem);
}

void TPlaylistFr::RefreshRows(bool AForce)
{
    if (!FLV)
        return;
    const int h = FLV->horizontalScrollBar()->value();
    const int v = FLV->verticalScrollBar()->value();
    const QModelIndexList sel = FLV->selectionModel()->selectedRows();
    // Only a single selected row is restored, and by its number, not by its track. With row 3
    // selected and a track inserted above it, the track now at 3 gets selected; with rows 2 and 5
    // selected keep is -1 and neither is put back.
    const int keep = sel.size() == 1 ? sel.first().row() : -1;
    if (FModel->Refresh(AForce) && keep >= 0 && keep < FModel->rowCount()) {
        SelectRow(keep, true);
    }
    // Comes after SelectRow, because making a row current can scroll the view.
    FLV->horizontalScrollBar()->setValue(h);
    FLV->verticalScrollBar()->setValue(v);
    UpdateStartTimes();
    UpdateDuplicateDisplay();
}

void TPlaylistFr::UpdateStartTimes()
{
    if (!FPlayback)
        return;
    const TPlaybackState state = FPlayback->PlaybackState();
    if (FPlayback->CurrentPlaylist() == FPlaylist.get() &&
        (state == TPlaybackState::psPlay || state == TPlaybackState::psPause)) {
        // A list that is playing or paused is timed by the playback itself from where it stands.
        // Any other list is walked from the top, clearing start times, until a row has a
        // TempStartTime (-1.0 means none); the playback then calculates from that row on. If no
        // row has one, all start times end up as -1.
        FPlayback->UpdateStartTime(nullptr, -1, false);
        return;
    }
    for (int i = 0; i < FPlaylist->Count(); ++i) {
        TPlaylistItem *it = FPlaylist->GetPlaylistItem(i);
        it->KeepStartTime = false;
        it->StartTime = -1.0;
        if (it->TempStartTime != -1.0) {
            FPlayback->UpdateStartTime(FPlaylist.get(), i, true);
            return;
        }
    }
}

void TPlaylistFr::UpdateDuplicateDisplay()
{
    const int n = FPlaylist->Count();
    if (!FShowDuplicates) {
        for (int i = 0; i < n; ++i)
            FPlaylist->GetPlaylistItem(i)->ItemFlags.setFlag(ifDuplicate, false);
    } else {
        struct TDupeCheckData
        {
            QString FN;
            int Index;
        };
        std::vector<TDupeCheckData> d;
        d.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            TPlaylistItem *it = FPlaylist->GetPlaylistItem(i);
            it->ItemFlags.setFlag(ifDuplicate, false);
            d.push_back({it->FN.toCaseFolded(), i});
        }
        // Sorting brings equal names together, so comparing neighbours is enough and no pair
        // search over the whole list is needed. For a.mp3, b.mp3, A.MP3 the folded order is rows
        // 0, 2, 1, and rows 0 and 2 are both marked. In a group of three the middle row is simply
        // marked twice.
        std::sort(d.begin(), d.end(), [](const TDupeCheckData &A, const TDupeCheckData &B) {
            return A.FN != B.FN ? A.FN < B.FN : A.Index < B.Index;
        });
        for (size_t i = 1; i < d.size(); ++i)
            if (d[i].FN == d[i - 1].FN && !IsVirtualEntry(d[i].FN)) {
                FPlaylist->GetPlaylistItem(d[i].Index)->ItemFlags.setFlag(ifDuplicate, true);
                FPlaylist->GetPlaylistItem(d[i - 1].Index)->ItemFlags.setFlag(ifDuplicate, true);
            }
    }
    InvalidateRows();
}

void TPlaylistFr::InvalidateRows()
{
    if (FLV)
        FLV->viewport()->update();
}

void TPlaylistFr::SetShowNonExistent(bool AValue)
{
    FShowNonExistent = AValue;
    for (int i = 0; i < FPlaylist->Count(); ++i) {
        TPlaylistItem *it = FPlaylist->GetPlaylistItem(i);
        // Virtual entries are no files on disk, so they are never tested. For a missing file the
        // duration is zeroed in the track data itself, not just on display.
        if (AValue && !IsVirtualEntry(it->FN) && !QFileInfo::exists(it->FN)) {
            it->ItemFlags.setFlag(ifNonExistent, true);
            it->T.Duration = 0;
        } else if (!AValue) {
            it->ItemFlags.setFlag(ifNonExistent, false);
        }
    }
    InvalidateRows();
}

void TPlaylistFr::SetShowDuplicates(bool AValue)
{
    FShowDuplicates = AValue;
    UpdateDuplicateDisplay();
}

void TPlaylistFr::SetAllowLayoutModify(bool AValue)
{
    FAllowLayoutModify = AValue;
    if (!FLV)
        return;
    FLV->header()->setSectionsMovable(AValue);
    // Fixed only stops the user from dragging the column edges; widths set from code still take
    // effect.
    FLV->header()->setSectionResizeMode(AValue ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void TPlaylistFr::SetAllowDragTracks(bool AValue)
{
    FAllowDragTracks = AValue;
    if (FLV)
        FLV->SetInternalDrag(AValue);
}

// ---- search ----------------------------------------------------------------------------------

void TPlaylistFr::ShowSearchPane()
{
    if (!pnSearch)
        return;
    pnSearch->show();
    edSearch->clear();
    lbPlaylistSearch->clear();
    // Init can get here before the window is shown; the field is not visible then and focus is
    // left alone.
    if (edSearch->isVisible())
        edSearch->setFocus();
}

void TPlaylistFr::HideSearchPane()
{
    if (!pnSearch)
        return;
    const TPlayerIni *ini = PlayerIni();
    if (!ini || !ini->SearchAlwaysVisible)
        pnSearch->hide();
    // The position is reset before the text is cleared. Clearing a filled field fires textChanged,
    // and SearchStep(0) then takes the key from the empty text and repaints the rows without
    // marks.
    FSearchPos = -1;
    edSearch->clear();
}

bool TPlaylistFr::MatchesSearch(const TPlaylistItem *AItem, bool ACheckActive) const
{
    if ((!ACheckActive && FSearchPos == -1) || !AItem || FSearchKey.isEmpty())
        return false;
    return PlaylistItemMatches(*AItem, FSearchKey);
}

void TPlaylistFr::SearchStep(int ADirection)
{
    if (!edSearch)
        return;
    lbPlaylistSearch->setText(QStringLiteral(" "));
    if (ADirection == 0)
        FSearchPos = -1;
    FSearchKey = PlaylistSearchKey(edSearch->text());
    if (!FSearchKey.isEmpty()) {
        const int n = FPlaylist->Count();
        const bool back = ADirection == 1;
        // Direction 0 starts again at the top, 1 goes up and 2 goes down. With a hit at row 4,
        // down starts at 5 and up at 3; without one (-1), down starts at 0 and up at the last row.
        // The current hit is thus never found again by the same step.
        int i = back ? (FSearchPos == -1 ? n - 1 : FSearchPos - 1) : FSearchPos + 1;
        const int step = back ? -1 : 1;
        const int previous = FSearchPos;
        int found = -1;
        for (; i >= 0 && i < n; i += step)
            if (PlaylistItemMatches(*FPlaylist->GetPlaylistItem(i), FSearchKey)) {
                found = i;
                break;
            }
        if (found >= 0) {
            FSearchPos = found;
            ScrollIntoView(found, false, false);
            SelectRow(found, true);
        } else {
            // The message depends on whether there was an earlier hit, so "none at all" differs
            // from "no more". Resetting to -1 makes the next step begin at the far end, which is
            // how the search wraps round.
            lbPlaylistSearch->setText(InterfaceString(previous == -1 ? 30 : 4));
            FSearchPos = -1;
        }
    }
    InvalidateRows();
}

// ---- rows ------------------------------------------------------------------------------------

int TPlaylistFr::FocusedRow() const
{
    if (!FLV)
        return -1;
    const QModelIndex i = FLV->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TPlaylistFr::SetFocusedRow(int ARow)
{
    // NoUpdate moves the focus without touching the selection. The move still starts the selection
    // timer.
    if (FLV && ARow >= 0 && ARow < FModel->rowCount())
        FLV->selectionModel()->setCurrentIndex(FModel->index(ARow, 0), QItemSelectionModel::NoUpdate);
}

int TPlaylistFr::FirstRow() const
{
    return FPlaylist->Count() > 0 ? 0 : -1;
}

int TPlaylistFr::NextRow(int ARow) const
{
    return ARow >= 0 && ARow + 1 < FPlaylist->Count() ? ARow + 1 : -1;
}

int TPlaylistFr::SelectedCount() const
{
    return FLV ? int(FLV->selectionModel()->selectedRows().size()) : 0;
}

void TPlaylistFr::ClearSelection()
{
    if (FLV)
        FLV->selectionModel()->clearSelection();
}

void TPlaylistFr::SelectRow(int ARow)
{
    if (FLV && ARow >= 0 && ARow < FModel->rowCount())
        FLV->selectionModel()->select(FModel->index(ARow, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TPlaylistFr::SelectRow(int AIndex, bool AFocus)
{
    if (!FLV || AIndex < 0 || AIndex >= FModel->rowCount())
        return;
    const QModelIndex i = FModel->index(AIndex, 0);
    // Replaces the selection, whereas the overload without AFocus adds a row to it. With AFocus
    // false the current row stays where it was, so no OnSelectionChange follows.
    FLV->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (AFocus)
        FLV->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
}

void TPlaylistFr::SelectAll()
{
    if (FLV)
        FLV->selectAll();
}

std::vector<int> TPlaylistFr::SelectedRows(int AMax) const
{
    std::vector<int> rows;
    if (!FLV)
        return rows;
    for (const QModelIndex &i : FLV->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // Qt gives the rows in no promised order, so they are sorted before the cut: rows 7, 2, 5 with
    // AMax 2 give 2 and 5. A negative AMax gives an empty list.
    std::sort(rows.begin(), rows.end());
    if (int(rows.size()) > AMax)
        rows.resize(size_t(std::max(AMax, 0)));
    return rows;
}

int TPlaylistFr::FindNodeByPlaylistItem(const TPlaylistItem *AItem) const
{
    return AItem ? FPlaylist->IndexOf(AItem) : -1;
}

int TPlaylistFr::FindNodeByIndex(int AIndex) const
{
    return AIndex >= 0 && AIndex < FPlaylist->Count() ? AIndex : -1;
}

void TPlaylistFr::ScrollIntoView(int ARow, bool ACenter, bool AHorizontally)
{
    if (!FLV || ARow < 0 || ARow >= FModel->rowCount())
        return;
    // scrollTo aims at column 0 and may pull the view to the left, so the horizontal position is
    // kept and put back unless the caller wants it moved.
    const int h = FLV->horizontalScrollBar()->value();
    FLV->scrollTo(FModel->index(ARow, 0), ACenter ? QAbstractItemView::PositionAtCenter
                                                  : QAbstractItemView::EnsureVisible);
    if (!AHorizontally)
        FLV->horizontalScrollBar()->setValue(h);
}

bool TPlaylistFr::InInternalDrag() const
{
    return FLV && FLV->NowIntDragging();
}

void TPlaylistFr::SetCurrentTrack()
{
    if (!FPlayback || FPlayback->CurrentPlaylist() != FPlaylist.get())
        return;
    // Takes just the topmost selected row. If that one cannot be played nothing changes, even when
    // a playable row is selected below it.
    const std::vector<int> rows = SelectedRows(1);
    if (!rows.empty()) {
        TPlaylistItem *it = FPlaylist->GetPlaylistItem(rows.front());
        if (it->Playable())
            FPlaylist->SetCurrentTrack(it);
    }
}

void TPlaylistFr::mPrelistenClick()
{
    const int row = FocusedRow();
    if (row < 0 || !FPlaylist->GetPlaylistItem(row)->Playable())
        return;
    ShowPrelisten(PrelistenTrackFile(FPlaylist->GetPlaylistItem(row)->FN, FPlayback ? FPlayback->TrackList() : nullptr),
                  this);
}

// ---- IPrelistenTrackEnum ---------------------------------------------------------------------

int32_t TPlaylistFr::PrelistenGetInitialIndex()
{
    const std::vector<int> rows = SelectedRows(1);
    return rows.empty() ? -1 : rows.front();
}

bool TPlaylistFr::PrelistenGetNextTrack(int32_t &AIndex, bool AUp, QString &AFileName)
{
    const int step = AUp ? -1 : 1;
    // The search begins at AIndex itself, so the caller has to step on before asking for another
    // track. Going down from 4 with rows 4 and 5 not playable, it selects row 6 and returns it in
    // AIndex. When the list runs out, AIndex stays as it was and the file name is emptied.
    for (int i = AIndex; i >= 0 && i < FPlaylist->Count(); i += step) {
        const TPlaylistItem *it = FPlaylist->GetPlaylistItem(i);
        if (it->Playable()) {
            SelectRow(i, true);
            AIndex = i;
            AFileName = it->FN;
            return true;
        }
    }
    AFileName.clear();
    return false;
}

// ---- files -----------------------------------------------------------------------------------

QString TPlaylistFr::SavePlaylist(const QString &AFN, TSavePlaylistFlags AFlags, bool *AOk)
{
    return SavePlaylistRows(*FPlaylist, AFN, AFlags, AOk);
}

bool TPlaylistFr::LoadFromPlaylist(const QString &AFN, TPlaylistStateLoadFlags AFlags, bool AReport, bool AShuffle,
                                   bool ADirectInput)
{
    const bool ok = IPlaylistFrame::LoadFromPlaylist(AFN, AFlags, AReport, AShuffle, ADirectInput);
    // The name is remembered whether or not the load succeeded; success is told by the return
    // value alone.
    FLastLoadedPlaylist = AFN;
    return ok;
}

void TPlaylistFr::PrintPlaylist()
{
    PrintPlaylistPage(*FPlaylist);
}

} // namespace vc
