/*
 * Runs the scheduler's main window: a list of ads, a grid that edits the cells of the selected ad,
 * and a panel listing the ads of one block. All three work on the settings object of the current
 * profile; the list selection decides the grid's current ad, and the grid reports edits back
 * through callbacks. Edits raise a change flag and drop the cache of loaded ads, while writing to
 * disk is a separate step taken by a short timer, before a test or an export, at a profile switch
 * and on closing. The grid keeps a pointer into the ad collection, so it is cleared before the
 * list is rebuilt or the settings object is replaced. Block display, style change and the rebuild
 * after a drop are put off by a timer or a posted message.
 */
#include "spotwright/ui/frm_adsmain.h"

#include "audio/audio_main.h"
#include "controls/centerform.h"
#include "controls/stylemenu.h"
#include "core/inifile.h"
#include "core/libraryutils.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/systemini.h"
#include "core/translations.h"
#include "playback/playback.h"
#include "player/panels/frm_prelisten.h"
#include "player/playout/dm_player.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"
#include "controls/suvirtualtree.h"
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "playback/m3u.h"
#include "player/panels/fr_playlisttools.h"
#include "player/panels/frm_additem.h"
#include "spotwright/sw_export.h"
#include "spotwright/sw_program.h"
#include "spotwright/sw_settings.h"
#include "spotwright/ui/frm_adparams.h"
#include "spotwright/ui/sw_adslist.h"
#include "spotwright/ui/sw_grid.h"
#include "spotwright/ui/sw_reports.h"
#include "spotwright/ui/sw_styles.h"
#include "spotwright/ui/frm_adssettings.h"
#include "spotwright/ui/frm_prelistenblock.h"
#include "spotwright/ui/sw_windowtexts.h"
#include "ui/presetmanager.h"
#include "ui/uihelpers_widgets.h"
#include "ui/vc_styles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace vc::sw;

namespace vc::sw {

// Keeps a translatable text in a hidden label that belongs to AOwner. The first call for a name
// creates the label with ADefault; later calls ignore ADefault and return the label's present
// text. BuildControls registers "str2" with its English wording, so Text("str2") finds that label
// although it passes an empty default. A name that was never registered yields an empty string.
QString HiddenText(QWidget *AOwner, const char *AName, const QString &ADefault)
{
    const QString name = QString::fromLatin1(AName);
    if (auto *l = AOwner->findChild<QLabel *>(name, Qt::FindDirectChildrenOnly))
        return l->text();
    auto *l = new QLabel(ADefault, AOwner);
    l->setObjectName(name);
    l->hide();
    return ADefault;
}

} // namespace vc::sw

namespace {

// 0x8164 and 0x82C5: work the window posts to itself, run after the current handler.
constexpr unsigned kSetStyleMessage = 0x8164;
constexpr unsigned kUpdateListMessage = 0x82C5;

QString FileNameSafe(QString AName)
{
    static const QString bad = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : bad)
        AName.remove(c);
    return AName.trimmed();
}

} // namespace

// Turns the old plain list of ad files into ad tracks, once per settings object. Version and an
// empty Ads list each stop a second run, and the end of the function sets both, so repeated calls
// add no duplicates.
void vc::sw::MigrateLegacyAds(TSpotwrightIni &ASettings)
{
    if (ASettings.Version > 0 || ASettings.Ads.isEmpty())
        return;
    for (const QString &file : std::as_const(ASettings.Ads)) {
        const std::unique_ptr<TAdTrackPar> legacy = LoadLegacyAdFile(file);
        TAdTrackPar *ad = ASettings.GetAdTracks()->AddNew();
        ad->Assign(*legacy);
        // If the loaded ad names no audio file, the listed file is itself the audio. Either way
        // the audio becomes the first entry of AltTracks, and the two old file fields are cleared
        // so that it is held in one place only. Assign has to come before these changes, or it
        // would overwrite them.
        const QString audio = legacy->AdFN.isEmpty() ? file : legacy->AdFN;
        ad->AltTracks.prepend(audio);
        ad->FN.clear();
        ad->AdFN.clear();
        ad->DisplayName = ExtractFileNameNoExt(audio, false);
    }
    ASettings.Version = 1;
    ASettings.Ads.clear();
}

// Read once, in Init: when false, no pre-listen engine is created. It must therefore be set before
// the window is first shown.
bool TAdsMainFrm::CreateAudio = true;

// Settings() must already return an object, because ApplyStyle and RefreshAll read it.
// BuildControls has to come before both, since they use the list, the model, the grid and the
// search box. Work that needs the visible window or the language file waits for Init.
TAdsMainFrm::TAdsMainFrm(QWidget *AParent) : QMainWindow(AParent)
{
    setObjectName(QStringLiteral("AdsMainFrm"));
    setWindowTitle(QStringLiteral("Spotwright"));
    setMinimumSize(770, 530);
    resize(900, 600);
    setAcceptDrops(true);
    BuildControls();
    BuildMenus();

    // Single shot with a restart on each request: several selection changes within 10 ms lead to
    // one refill of the block panel.
    tmrUpdateBlockDisplay.setSingleShot(true);
    tmrUpdateBlockDisplay.setInterval(10);
    connect(&tmrUpdateBlockDisplay, &QTimer::timeout, this, &TAdsMainFrm::UpdateBlockDisplay);
    // Each start() begins the 250 ms again, so a series of grid clicks 100 ms apart causes a
    // single save, 250 ms after the last one.
    tmrSaveAds.setSingleShot(true);
    tmrSaveAds.setInterval(250);
    connect(&tmrSaveAds, &QTimer::timeout, this, [this] {
        // A tick that arrives while a save is still under way is dropped instead of starting a
        // second save inside the first.
        if (FSaving)
            return;
        FSaving = 1;
        SaveProfileSettings(true);
        FSaving = 0;
    });
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TAdsMainFrm::UpdateClock);
    Timer1.start();

    AllowMessageBetweenPrograms(vc::sw::kActivateMessage);
    // Returns 0 for the three messages handled here and passes the rest to the default procedure.
    // SetStyle and DropSelectionOn post to this window, and both fall back to a direct call when
    // there is no handle.
    FWnd = AllocateHWnd(
        [this](HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
            if (AMsg == vc::sw::kActivateMessage) {
                BringToFront();
                return 0;
            }
            if (AMsg == kUpdateListMessage) {
                RebuildAdList();
                return 0;
            }
            if (AMsg == kSetStyleMessage) {
                ApplyStyle();
                return 0;
            }
            return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
        },
        QStringLiteral("TAdsMainFrm"));
    SG->WeekStartsMonday = ::WeekStartsMonday();
    RegisterSpotwrightStyles();
    ApplyStyle();
    RefreshAll();
}

TAdsMainFrm::~TAdsMainFrm()
{
    // The children outlive this body: nothing of theirs may call back into it.
    FUpdatingList = true;
    // Qt deletes the child widgets in the base class destructor, after the members of this class
    // are gone. A selection or collapse signal sent during that time would run a lambda on a
    // half-destroyed window.
    FLV->disconnect(this);
    FLV->header()->disconnect(this);
    if (FLV->selectionModel())
        FLV->selectionModel()->disconnect(this);
    SG->OnChanged = nullptr;
    SG->OnSaveSoon = nullptr;
    SG->OnBlockDisplay = nullptr;
    SG->OnHoverText = nullptr;
    SG->OnCounting = nullptr;
    if (FWnd)
        DeallocateHWnd(FWnd);
    // The engine was created with FProfile, so it goes first, while that profile still exists; the
    // member itself is destroyed only after this body. The global profile pointer is then reset,
    // but only if it is ours, so a profile installed by someone else stays in place.
    FreePrelistenEngine(FAudio, FPlayback);
    if (Profile() == FProfile.get())
        SetProfile(nullptr);
}

void TAdsMainFrm::showEvent(QShowEvent *AEvent)
{
    // Init runs at the first show only. When it refuses, ProgramEnd is queued, so the program ends
    // after this show event has finished and not in the middle of it.
    QMainWindow::showEvent(AEvent);
    if (!FInitDone && !Init())
        QMetaObject::invokeMethod(this, &TAdsMainFrm::ProgramEnd, Qt::QueuedConnection);
}

// The second stage of start-up, run once with the window on its way to the screen. It returns
// false if the start was refused, and a later call only repeats that result. Migration comes
// first, so that the list filled further down already contains the converted ads.
bool TAdsMainFrm::Init()
{
    if (FInitDone)
        return !FRefused;
    TSpotwrightIni *s = Settings();
    MigrateLegacyAds(*s);
    // A player that started us is there to vouch for the start; a handle that names no
    // live player endpoint does not.
    const HWND player = HWND(vc::sw::PlayerWindow());
    if (!(player && IsWindow(player)) && !IsProgramAllowed(QStringLiteral("pd2"))) {
        MyMessageBox(QStringLiteral("Application launch blocked due to insufficient user rights."), QStringLiteral("User"),
                     MB_OK | MB_TASKMODAL | MB_ICONWARNING);
        // A refusal also counts as initialised, so showing the window again does not repeat the
        // message. FRefused lets closeEvent close at once, without a question and without writing
        // settings.
        FInitDone = true;
        FRefused = true;
        return false;
    }
    // texts of the language file
    const QString lang = LanguageFileName();
    TranslateComponent(this, lang, QStringLiteral("Ads.Captions"), QStringLiteral("Caption"), false);
    // Each text is read with its present value as the default, so a key that the language file
    // lacks keeps the built-in wording. Column titles use the keys c0, c1 and so on, by the
    // model's column number and not by the position on screen.
    const vc::TIniFile ini(lang, vc::TIniFile::TQuotes::Raw);
    for (int i = 0; i < TAdsListModel::kColumns; ++i)
        FModel->ColumnTitles[i] = ini.ReadString(QStringLiteral("AdsList.Columns"), QStringLiteral("c%1").arg(i),
                                                 FModel->ColumnTitles[i]);
    // This must stay a reference: the loop below writes the translated hints into the grid's
    // shared list, and a copy would be thrown away.
    QStringList &hints = TScheduleGrid::WarningTexts();
    for (int i = 0; i < hints.size(); ++i)
        hints[i] = ini.ReadString(QStringLiteral("Strings"), QStringLiteral("s%1").arg(i), hints[i]);
    // place
    if (s->State == -1)
        CenterFormOnMonitor(this, nullptr);
    else if (s->State == 1)
        setWindowState(windowState() | Qt::WindowMaximized);
    else {
        // Any State other than -1 or 1 restores the stored rectangle. The size is raised to the
        // window's minimum, so a stored width of 600 becomes 770, and the screen check follows
        // because the stored place may lie outside the present monitors. closeEvent stores only 0
        // or 1.
        setGeometry(s->X, s->Y, std::max(s->W, minimumWidth()), std::max(s->H, minimumHeight()));
        EnsureFormOnScreen(this);
    }
    // With no stored columns, the widths and the order set in BuildControls stay as they are.
    if (s->GetListCols()->Count() > 0)
        RestoreTreeColumns(FLV, s->GetListCols());
    SetDefaultFormFont(this);
    // The constructor filled the window before the migration and the translation; both change what
    // the list shows, so it is filled again.
    RefreshAll();
    // The question is delayed by 100 ms so that Init can finish and the window can appear before a
    // modal box opens. The flag is cleared at once, whatever the answer, and reaches the file with
    // the next save.
    if (s->FirstRun) {
        tmrFirstLaunch.setSingleShot(true);
        tmrFirstLaunch.setInterval(100);
        connect(&tmrFirstLaunch, &QTimer::timeout, this, [this] {
            if (MyMessageBox(Text("str2"), Text("str3"), MB_YESNO | MB_ICONINFORMATION) == IDYES) {
                ShowSettingsDialog(0);
            }
        });
        tmrFirstLaunch.start();
        s->FirstRun = false;
    }
    // The pre-listen engine. The audio library's plug-ins are not loaded: its decoder
    // reads every format itself.
    FProfile = std::make_unique<TProfileStd>();
    // The pre-listen volume lives in this player profile while the window is open; closeEvent
    // copies it back into the settings.
    FProfile->RearVolume = s->PrelistenVol;
    // An already installed profile is left alone. The destructor makes the matching check before
    // it resets the pointer.
    if (!Profile())
        SetProfile(FProfile.get());
    if (CreateAudio && SystemIni())
        CreatePrelistenEngine(FProfile.get(), FAudio, FPlayback);
    // The offset is set before the clock is drawn, so the first time shown is already that of the
    // player's time zone.
    if (PlayerIni())
        UpdateTimeZoneOffset(PlayerIni()->TimeZoneS);
    UpdateClock();
    SG->Model()->SetHover(QPoint(-1, -1));
    LoadLastProfileName();
    SetCuebenchProfile(ProfileFileName());
    // Set last on the normal path, because showEvent uses it to decide whether Init still has to
    // run.
    FInitDone = true;
    return true;
}

// Builds the three boxes and connects them. The widgets and the list model have Qt parents, which
// free them; the raw pointers kept in the class own nothing. The hidden texts are created at the
// end, before Init translates the window.
void TAdsMainFrm::BuildControls()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    auto *top = new QHBoxLayout;
    lbClock = new QLabel(central);
    lbClock->setObjectName(QStringLiteral("lbClock"));
    top->addWidget(lbClock);
    top->addStretch(1);
    auto *btBlockSetup = new QPushButton(QStringLiteral("Block setup..."), central);
    auto *btOverview = new QPushButton(QStringLiteral("Ads overview"), central);
    auto *btExport = new QPushButton(QStringLiteral("Create playlists and events"), central);
    btBlockSetup->setObjectName(QStringLiteral("btBlockSetup"));
    btOverview->setObjectName(QStringLiteral("btAdsOverview"));
    btExport->setObjectName(QStringLiteral("btExport"));
    QFont bold = btExport->font();
    bold.setBold(true);
    btExport->setFont(bold);
    for (QPushButton *b : {btBlockSetup, btOverview, btExport})
        top->addWidget(b);
    outer->addLayout(top);
    connect(btBlockSetup, &QPushButton::clicked, this, [this] { ShowSettingsDialog(2); });
    connect(btExport, &QPushButton::clicked, this, &TAdsMainFrm::ExportNow);
    auto *pmOverview = new QMenu(btOverview);
    // The overview works directly on the grid's model, and the dialog lives on the stack only
    // while exec() runs.
    pmOverview->addAction(QStringLiteral("All"), this, [this] {
        TAdsOverviewFrm f(*SG->Model(), this);
        f.exec();
    });
    pmOverview->addAction(QStringLiteral("Selected"), this, [this] {
        if (!CurrentAd()) {
            MyMessageBox(QStringLiteral("Please select one ad in the list."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
            return;
        }
        ShowMediaPlan(CurrentAd(), this);
    });
    btOverview->setMenu(pmOverview);

    auto *boxes = new QHBoxLayout;
    // the advertisement list
    gbAds = new QGroupBox(QStringLiteral("Ads"), central);
    gbAds->setObjectName(QStringLiteral("gbAds"));
    auto *la = new QVBoxLayout(gbAds);
    FLV = new TSuVirtualTree(gbAds);
    FLV->setObjectName(QStringLiteral("FLV"));
    FModel = new TAdsListModel(FLV);
    FLV->setModel(FModel);
    FLV->setItemDelegate(new TAdsListDelegate(FLV));
    FLV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FLV->setSelectionBehavior(QAbstractItemView::SelectRows);
    FLV->setAllColumnsShowFocus(true);
    FLV->setRootIsDecorated(true);
    FLV->setContextMenuPolicy(Qt::CustomContextMenu);
    FLV->header()->setSectionsMovable(true);
    FLV->header()->setSortIndicatorShown(true);
    FLV->header()->setSectionsClickable(true);
    // One width for each model column, by logical index. The loop runs to kColumns, so a new
    // column needs a new entry here or the loop reads past the array.
    const int widths[] = {150, 75, 75, 60, 40, 75, 100, 42};
    for (int i = 0; i < TAdsListModel::kColumns; ++i)
        FLV->header()->resizeSection(i, widths[i]);
    // Only the position on screen changes: the column is drawn first but keeps logical index 7 for
    // its title, its width and sorting.
    FLV->header()->moveSection(7, 0);
    FLV->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FLV->header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint &APos) {
        QMenu m;
        m.addAction(QStringLiteral("Columns..."), this, [this] { vc::ShowColumnsForm(FLV); });
        m.exec(FLV->header()->mapToGlobal(APos));
    });
    connect(FLV->header(), &QHeaderView::sectionClicked, this, &TAdsMainFrm::HeaderClicked);
    // Remembers collapsed groups by name in the settings. FUpdatingList filters out the signals
    // that RebuildAdList causes when it sets the expansion itself; without the check, a rebuild
    // would be recorded as clicks of the user.
    connect(FLV, &QTreeView::collapsed, this, [this](const QModelIndex &AIndex) {
        const TAdNode *n = FModel->Node(AIndex);
        if (!n || !n->IsGroup() || FUpdatingList)
            return;
        QStringList m = Settings()->GetMinimizedGroups();
        m << n->GroupName;
        Settings()->SetMinimizedGroups(m);
    });
    connect(FLV, &QTreeView::expanded, this, [this](const QModelIndex &AIndex) {
        const TAdNode *n = FModel->Node(AIndex);
        if (!n || !n->IsGroup() || FUpdatingList)
            return;
        QStringList m = Settings()->GetMinimizedGroups();
        // Compared without case, as in RebuildAdList, and removes all matching entries. A name
        // stored twice would otherwise leave the group collapsed at the next rebuild although the
        // user had opened it.
        m.removeIf([&](const QString &S) { return S.compare(n->GroupName, Qt::CaseInsensitive) == 0; });
        Settings()->SetMinimizedGroups(m);
    });
    // Selection changes during a rebuild come from the model being refilled, not from the user,
    // and are ignored.
    connect(FLV->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!FUpdatingList)
            SelectionChanged();
    });
    connect(FLV, &QWidget::customContextMenuRequested, this, &TAdsMainFrm::ListPopup);
    connect(FLV, &QAbstractItemView::doubleClicked, this, [this] {
        if (CurrentAd())
            EditSelected();
    });
    FLV->installEventFilter(this);
    FLV->setDragEnabled(true);
    FLV->setAcceptDrops(true);
    FLV->setDragDropMode(QAbstractItemView::DragDrop);
    // Two filters are needed: key presses arrive at the tree itself, drag and drop events at its
    // viewport. eventFilter tells them apart by the object.
    FLV->viewport()->installEventFilter(this);
    la->addWidget(FLV, 1);
    edSearch = new QLineEdit(gbAds);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setClearButtonEnabled(true);
    edSearch->setPlaceholderText(QStringLiteral("Search"));
    connect(edSearch, &QLineEdit::textChanged, this, &TAdsMainFrm::ApplySearch);
    edSearch->installEventFilter(this);
    la->addWidget(edSearch);
    auto *lb = new QHBoxLayout;
    auto *btAdd = new QPushButton(QStringLiteral("Add") + QStringLiteral("..."), gbAds);
    btAdd->setObjectName(QStringLiteral("Button3"));
    connect(btAdd, &QPushButton::clicked, this, &TAdsMainFrm::AddTrack);
    auto *btEdit = new QPushButton(QStringLiteral("Edit"), gbAds);
    btEdit->setObjectName(QStringLiteral("btEdit"));
    connect(btEdit, &QPushButton::clicked, this, &TAdsMainFrm::EditSelected);
    auto *btDelete = new QPushButton(QStringLiteral("Delete"), gbAds);
    btDelete->setObjectName(QStringLiteral("BitBtn9"));
    connect(btDelete, &QPushButton::clicked, this, &TAdsMainFrm::DeleteSelected);
    lb->addWidget(btAdd);
    lb->addWidget(btEdit);
    lb->addStretch(1);
    lb->addWidget(btDelete);
    la->addLayout(lb);
    boxes->addWidget(gbAds, 1);

    // the schedule grid
    gbGrid = new QGroupBox(QStringLiteral("Selected Ad properties"), central);
    gbGrid->setObjectName(QStringLiteral("gbGrid"));
    auto *lg = new QVBoxLayout(gbGrid);
    SG = new TScheduleGrid(gbGrid);
    SG->setMinimumWidth(24 * 7 + 60);
    lg->addWidget(SG, 1);
    auto *lgb = new QHBoxLayout;
    lbCell = new QLabel(gbGrid);
    lbCell->setObjectName(QStringLiteral("lbCell"));
    auto *btGridEdit = new QPushButton(QStringLiteral("Edit"), gbGrid);
    btGridEdit->setObjectName(QStringLiteral("Button5"));
    lgb->addWidget(lbCell, 1);
    lgb->addWidget(btGridEdit);
    lg->addLayout(lgb);
    pmGrid = new QMenu(btGridEdit);
    pmGrid->addAction(QStringLiteral("Check all"), this, [this] { SG->CheckAll(1); });
    pmGrid->addAction(QStringLiteral("Uncheck all"), this, [this] { SG->CheckAll(0); });
    pmGrid->addSeparator();
    pmGrid->addAction(QStringLiteral("Copy"), this, [this] { SG->CopyGrid(); });
    pmGrid->addAction(QStringLiteral("Paste"), this, [this] { SG->PasteGrid(); });
    pmGrid->addSeparator();
    mnGridPreset = pmGrid->addMenu(QStringLiteral("Preset"));
    pmGrid->addAction(QStringLiteral("Save preset..."), this, &TAdsMainFrm::SaveGridPreset);
    mnGridDelete = pmGrid->addMenu(QStringLiteral("Delete preset"));
    // The presets are read when the menu opens, so a preset saved elsewhere shows.
    connect(pmGrid, &QMenu::aboutToShow, this, &TAdsMainFrm::GridMenu);
    btGridEdit->setMenu(pmGrid);
    // The grid reports an edit in two steps: OnChanged raises the flag and drops the cache at
    // once, OnSaveSoon only restarts the save timer. Quick clicking thus stays cheap while the
    // flag is correct immediately.
    SG->OnChanged = [this] { Changed(); };
    SG->OnSaveSoon = [this] { tmrSaveAds.start(); };
    SG->OnBlockDisplay = [this] { ScheduleBlockDisplay(); };
    SG->OnHoverText = [this](const QString &AText) { lbCell->setText(AText); };
    boxes->addWidget(gbGrid, 0);

    // the block panel
    gbBlock = new QGroupBox(QStringLiteral("Block"), central);
    gbBlock->setObjectName(QStringLiteral("gbBlock"));
    auto *lk = new QVBoxLayout(gbBlock);
    BLV = new QTreeWidget(gbBlock);
    BLV->setObjectName(QStringLiteral("BLV"));
    BLV->setColumnCount(2);
    BLV->setHeaderHidden(true);
    BLV->setRootIsDecorated(false);
    BLV->header()->setStretchLastSection(false);
    BLV->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    BLV->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    connect(BLV, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *AItem) {
        // UpdateBlockDisplay stores the ad's index in the collection with the row. The panel is
        // refilled later than the list, so the index can be out of date, and it is -1 for an ad
        // that was not found; hence the range check.
        const int idx = AItem->data(0, Qt::UserRole).toInt();
        if (idx < 0 || idx >= Settings()->GetAdTracks()->Count()) {
            MyMessageBox(QStringLiteral("Ad not found"), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
            return;
        }
        SelectAdByIndex(idx);
    });
    lk->addWidget(BLV, 1);
    auto *lt = new QHBoxLayout;
    lbTotal = new QLabel(gbBlock);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    QFont tb = lbTotal->font();
    tb.setBold(true);
    lbTotal->setFont(tb);
    lbWarning = new QLabel(gbBlock);
    lbWarning->setObjectName(QStringLiteral("lbWarning"));
    lbWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    lbWarning->hide();
    lt->addWidget(lbTotal, 1);
    lt->addWidget(lbWarning);
    lk->addLayout(lt);
    auto *btTest = new QPushButton(QStringLiteral("Test all blocks"), gbBlock);
    btTest->setObjectName(QStringLiteral("Button6"));
    // Holding Shift while clicking also writes the test log.
    connect(btTest, &QPushButton::clicked, this,
            [this] { TestAllBlocks(QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    auto *btPre = new QPushButton(QStringLiteral("Prelisten block"), gbBlock);
    btPre->setObjectName(QStringLiteral("btPrelistenBlock"));
    connect(btPre, &QPushButton::clicked, this, &TAdsMainFrm::PrelistenBlock);
    lk->addWidget(btTest);
    lk->addWidget(btPre);
    boxes->addWidget(gbBlock, 0);
    outer->addLayout(boxes, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *btClose = new QPushButton(QStringLiteral("Close"), central);
    btClose->setObjectName(QStringLiteral("btClose"));
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(btClose);
    outer->addLayout(bottom);
    setCentralWidget(central);
    // the texts the window formats, translated with its captions
    for (const auto &[name, text] : std::initializer_list<std::pair<const char *, const char *>>{
             {"str2", "This is the first start of the advertisement scheduler. Open the settings now?"},
             {"str3", "Welcome"},
             {"sTestComplete", "%1 blocks have warnings. The blocks are marked with \"!\" in the grid."},
             {"lbBlockTooLarge", "Block is too large"},
             {"lbSameTypeInRow", "Two or more ads in a row of the same type"},
             {"lbNoGroup", "(no group)"},
             {"lbNewGroup", "New group..."},
             {"lbEnterGroup", "Enter group name"}})
        HiddenText(this, name, QString::fromUtf8(text));
}

QString TAdsMainFrm::Text(const char *AName) { return HiddenText(this, AName, QString()); }

void TAdsMainFrm::BuildMenus()
{
    mnFile = menuBar()->addMenu(QStringLiteral("File"));
    mnFile->addAction(QStringLiteral("New Profile..."), this, [this] {
        QDir().mkpath(GetProfileFolder());
        QString name;
        if (MyInputQuery(QStringLiteral("New Profile"), QStringLiteral("Name:"), name))
            NewProfile(name);
    });
    mnLoadProfile = mnFile->addMenu(QStringLiteral("Load Profile"));
    mnFile->addSeparator();
    mnDeleteProfile = mnFile->addMenu(QStringLiteral("Delete Profile"));
    mnFile->addSeparator();
    mnFile->addAction(QStringLiteral("Settings..."), this, [this] { ShowSettingsDialog(0); });
    mnStyle = mnFile->addMenu(QStringLiteral("Style"));
    // The first text is the menu caption, the second the style name that is stored and loaded.
    // They can differ: "Metropolis UI Blue" selects "Windows10 Blue".
    const std::pair<const char *, const char *> styles[] = {
        {"Windows", "Windows"},
        {"Amethyst Kamri", "Amethyst Kamri"},
        {"Carbon", "Carbon"},
        {"Charcoal Dark Slate", "Charcoal dark slate"},
        {"Luna", "Luna"},
        {"Metropolis UI Blue", "Windows10 Blue"},
        {"Metropolis UI Green", "Windows10 Green"},
        {"Sapphire Kamri", "Sapphire Kamri"},
        {"Turquoise Gray", "Turquoise Gray"},
        {"Windows10 SlateGray", "Windows10 SlateGray"},
    };
    for (const auto &[caption, name] : styles) {
        // The string is copied into the action's lambda, which outlives both the loop and this
        // local table.
        const QString n = QString::fromLatin1(name);
        QAction *a = mnStyle->addAction(QString::fromLatin1(caption), this, [this, n] { SetStyle(n); });
        a->setCheckable(true);
    }
    mnFile->addAction(QStringLiteral("Open Working Dir"), this,
                      [] { QDesktopServices::openUrl(QUrl::fromLocalFile(Settings()->WorkFolder)); });
    mnFile->addSeparator();
    mnFile->addAction(QStringLiteral("Exit"), this, &QWidget::close);
    // The check mark is set from the settings each time the menu opens, so it is also right after
    // a profile switch or after ApplyStyle has put another name there.
    connect(mnFile, &QMenu::aboutToShow, this, [this] { CheckStyleMenu(mnStyle, Settings()->Style); });
    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("Contents"), this,
                    [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/advertisement_scheduler.htm")); });

    FPresetManager = new TPresetManager(
        GetProfileFolder(), mnLoadProfile, mnDeleteProfile, this,
        [this](QObject *, const QString &AFileName) { LoadProfile(AFileName); }, ProfileExt());
    FPresetManager->IncludeDefaultPreset = true;
    // Deleting takes two callbacks: this one can refuse before the file is touched, and
    // OnDeletePreset below reacts afterwards.
    FPresetManager->OnBeforeDeletePreset = [](QObject *, bool &AAllow) {
        AAllow = MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Delete profile"),
                              MB_YESNO | MB_ICONWARNING) == IDYES;
    };
    FPresetManager->OnDeletePreset.connect([this](QObject *, const QString &AFileName) { ProfileDeleted(AFileName); });
    FPresetManager->UpdateMenus();
}

// ---- profile ---------------------------------------------------------------------------------

void TAdsMainFrm::Changed()
{
    // The flag means that the edits have not been exported yet, not that the file is unsaved;
    // closeEvent asks its question because of it. The cache is dropped as well, so that ads loaded
    // before the edit are not used again.
    FChangeFlag = true;
    ClearLoadedAdsCache();
}

// Writes the current settings to the file of the current profile. True leaves the change flag as
// it is, for a save that adds no edit of its own; false marks the window changed first. Neither
// value clears the flag, since saving does not export anything.
void TAdsMainFrm::SaveProfileSettings(bool AKeepFlag)
{
    if (!AKeepFlag)
        Changed();
    Settings()->Save(GetCurrentSettingsFileName());
}

// With the instance name "Studio 2" and the profile "Summer" the title is "Studio 2 - Spotwright -
// Summer"; the default profile without an instance name gives just "Spotwright". The message
// window gets the same text.
void TAdsMainFrm::UpdateTitle()
{
    QString t;
    if (!Settings()->InstanceName.isEmpty())
        t = Settings()->InstanceName + QStringLiteral(" - ");
    t += QStringLiteral("Spotwright");
    if (!IsDefaultProfile())
        t += QStringLiteral(" - ") + QFileInfo(GetCurrentSettingsFileName()).completeBaseName();
    setWindowTitle(t);
    if (FWnd)
        SetWindowText(FWnd, t);
}

// Redraws everything that depends on the settings object, so it follows each replacement of that
// object. The marks are refreshed after the list, once no ad of the former state is current.
void TAdsMainFrm::RefreshAll()
{
    SG->SetCurrentAd(nullptr);
    SG->BuildGrid();
    RebuildAdList();
    SG->RefreshMarks();
    UpdateTitle();
}

// An empty AFileName selects the default profile. The old settings are saved before
// SetCurrentProfile, because the current file name follows the profile: in the other order, the
// old ads would be written into the newly chosen profile's file.
void TAdsMainFrm::LoadProfile(const QString &AFileName)
{
    SG->SetCurrentAd(nullptr);
    Settings()->Save(GetCurrentSettingsFileName());
    ClearLoadedAdsCache();
    auto fresh = std::make_unique<TSpotwrightIni>();
    const QString name = AFileName.isEmpty() ? QString() : QFileInfo(AFileName).completeBaseName();
    SetCurrentProfile(name);
    fresh->Read(GetCurrentSettingsFileName());
    ReplaceSettings(std::move(fresh));
    RefreshAll();
}

// Returns false, with nothing changed, when no usable name is left or the profile exists.
// Otherwise the old profile is saved under its own name, and empty settings take its place.
bool TAdsMainFrm::NewProfile(const QString &AName)
{
    QString name = FileNameSafe(AName);
    // The name becomes a menu entry, where Qt would read the character as a shortcut mark. "R&B"
    // is stored as "RB".
    name.remove(u'&');
    if (name.isEmpty())
        return false;
    // A new profile never replaces one of the same name with empty settings.
    if (QFileInfo::exists(GetProfileFileName(name))) {
        MyMessageBox(QStringLiteral("A profile named \"%1\" exists already.").arg(name), QStringLiteral("Error"),
                     MB_OK | MB_ICONERROR);
        return false;
    }
    QDir().mkpath(GetProfileFolder());
    SG->SetCurrentAd(nullptr);
    Settings()->Save(GetCurrentSettingsFileName());
    ClearLoadedAdsCache();
    auto fresh = std::make_unique<TSpotwrightIni>();
    // Gives the profile a work folder of its own under AdPlaylists, named after it, so its output
    // does not land in another profile's folder.
    fresh->WorkFolder = WithSlash(QDir(GetDataFolder() + QStringLiteral("AdPlaylists")).filePath(name));
    ReplaceSettings(std::move(fresh));
    SetCurrentProfile(name);
    // Saved now, under the new name, so that the file exists when UpdateMenus below lists the
    // profiles.
    Settings()->Save(GetCurrentSettingsFileName());
    RefreshAll();
    FPresetManager->UpdateMenus();
    return true;
}

void TAdsMainFrm::ProfileDeleted(const QString &AFileName)
{
    if (QFileInfo::exists(AFileName))
        return; // the manager could not delete it
    // Absolute paths are compared, so two spellings of one path still match. Deleting a profile
    // that is not current needs no work here.
    if (QFileInfo(AFileName).absoluteFilePath() == QFileInfo(GetCurrentSettingsFileName()).absoluteFilePath()) {
        // Never written back: the deleted profile stays deleted.
        SG->SetCurrentAd(nullptr);
        ClearLoadedAdsCache();
        // The default profile has to be current before the read, since GetCurrentSettingsFileName
        // then names its file instead of the deleted one.
        SetCurrentProfile(QString());
        auto fresh = std::make_unique<TSpotwrightIni>();
        fresh->Read(GetCurrentSettingsFileName());
        ReplaceSettings(std::move(fresh));
        RefreshAll();
    }
}

void TAdsMainFrm::ShowSettingsDialog(int APage)
{
    // Cancelling leaves the window untouched. After OK the grid is rebuilt before marks and
    // counts, because the block setup decides which cells there are.
    if (ShowAdsSettingsDialog(this, APage) != QDialog::Accepted)
        return;
    SG->BuildGrid();
    SG->RefreshMarks();
    SG->ResetCellCounts();
    UpdateTitle();
}

void TAdsMainFrm::ExportNow()
{
    // The export reads profiles from their files, so edits that are still only in memory have to
    // be written first. The change flag stays up, because opening the dialog does not mean that an
    // export will take place.
    SaveProfileSettings(true);
    ::ShowExportDialog(this, this);
}

// ---- list ------------------------------------------------------------------------------------

void TAdsMainFrm::RebuildAdList()
{
    // Set until the new rows are in place, so that the collapse, expand and selection handlers
    // ignore what the rebuild triggers. The rebuild does not bring the selection back; callers
    // that want a row selected call SelectAdByIndex afterwards.
    FUpdatingList = true;
    SG->SetCurrentAd(nullptr);
    FModel->Dark = FIsDarkTheme;
    FModel->DefaultTextColor = FLV->palette().color(QPalette::Text);
    const int pos = FLV->verticalScrollBar()->value();
    FModel->Rebuild(Settings());
    const QStringList minimized = Settings()->GetMinimizedGroups();
    for (const auto &r : FModel->Roots())
        if (r->IsGroup())
            FLV->setExpanded(FModel->IndexOf(r.get()),
                             !minimized.contains(r->GroupName, Qt::CaseInsensitive));
    // Restored only after the groups are expanded or collapsed, because the scroll range depends
    // on the visible rows and a larger value would be cut off.
    FLV->verticalScrollBar()->setValue(pos);
    const int col = Settings()->SortColumn;
    // A negative column means unsorted, and index -1 removes the arrow from the header.
    if (col >= 0)
        FLV->header()->setSortIndicator(col, Settings()->SortDirection ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        FLV->header()->setSortIndicator(-1, Qt::AscendingOrder);
    SG->ResetCellCounts();
    // The rebuilt rows know nothing of the search text, so the filter is applied again.
    ApplySearch(edSearch->text());
    FUpdatingList = false;
    SG->RefreshMarks();
}

void TAdsMainFrm::HeaderClicked(int AColumn)
{
    // The right button belongs to the column menu and must not change the sorting. The arrow is
    // set again in both cases.
    if (!(QApplication::mouseButtons() & Qt::RightButton)) {
        TAdsListModel::NextSort(AColumn, Settings()->SortColumn, Settings()->SortDirection);
        FModel->Sort(Settings()->SortColumn, Settings()->SortDirection != 0);
    }
    if (Settings()->SortColumn >= 0)
        FLV->header()->setSortIndicator(Settings()->SortColumn,
                                        Settings()->SortDirection ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        FLV->header()->setSortIndicator(-1, Qt::AscendingOrder);
}

// Shows the rows whose display name contains the text, ignoring case; an empty text matches every
// ad. A group stays visible while one of its ads does: with "Bakery" and "Car wash" in a group,
// "car" hides the first and keeps the group. Group names themselves are not searched, and a group
// without ads is hidden.
void TAdsMainFrm::ApplySearch(const QString &AText)
{
    const QString t = AText.toLower();
    for (const auto &r : FModel->Roots()) {
        const QModelIndex ri = FModel->IndexOf(r.get());
        if (r->IsGroup()) {
            bool any = false;
            for (const auto &c : r->Children) {
                const bool vis = t.isEmpty() || c->Ad->DisplayName.toLower().contains(t);
                FLV->setRowHidden(FModel->IndexOf(c.get()).row(), ri, !vis);
                any = any || vis;
            }
            FLV->setRowHidden(ri.row(), QModelIndex(), !any);
        } else
            FLV->setRowHidden(ri.row(), QModelIndex(), !(t.isEmpty() || r->Ad->DisplayName.toLower().contains(t)));
    }
}

TAdTrackPar *TAdsMainFrm::CurrentAd() const { return SG->CurrentAd(); }

void TAdsMainFrm::SelectionChanged()
{
    // Exactly one selected ad row becomes the grid's current ad; no row, several rows or a group
    // row leave it empty. Selecting an ad also ends the warning display that TestAllBlocks
    // switched on.
    SG->SetCurrentAd(nullptr);
    const QModelIndexList rows = FLV->selectionModel()->selectedRows();
    if (rows.size() == 1) {
        const TAdNode *n = FModel->Node(rows.first());
        if (n && !n->IsGroup()) {
            SG->SetCurrentAd(n->Ad);
            SG->ShowWarnings = false;
        }
    }
    SG->RefreshMarks();
    ScheduleBlockDisplay();
}

// AIndex counts in the settings' ad collection, not in list rows, so it remains usable after
// sorting and grouping. The selection signal then makes the ad current in the grid. An index
// without a row changes nothing.
void TAdsMainFrm::SelectAdByIndex(int AIndex)
{
    const QModelIndex i = FModel->IndexOfAd(AIndex);
    if (!i.isValid())
        return;
    FLV->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FLV->scrollTo(i);
}

// Group rows are skipped, and selecting a group does not bring in its ads. The pointers belong to
// the settings and are valid only until those ads are deleted or the settings are replaced.
QList<TAdTrackPar *> TAdsMainFrm::SelectedAds() const
{
    QList<TAdTrackPar *> ads;
    for (const QModelIndex &i : FLV->selectionModel()->selectedRows())
        if (const TAdNode *n = FModel->Node(i); n && !n->IsGroup())
            ads << n->Ad;
    return ads;
}

void TAdsMainFrm::DeleteSelected()
{
    if (FLV->selectionModel()->selectedRows().isEmpty())
        return;
    if (MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Delete"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // The pointers are collected before anything changes, and the grid lets go of its ad before
    // that ad is deleted.
    const QList<TAdTrackPar *> ads = SelectedAds();
    SG->SetCurrentAd(nullptr);
    TAdTracks *tracks = Settings()->GetAdTracks();
    for (TAdTrackPar *a : ads) {
        // The index is looked up anew for each ad because deletions shift the rest: with ads 2 and
        // 5 selected, the second one is at index 4 once the first is gone.
        const int i = tracks->IndexOf(a);
        if (i >= 0)
            tracks->Delete(i);
    }
    Changed();
    RebuildAdList();
    ScheduleBlockDisplay();
    SelectAdByIndex(-1);
}

void TAdsMainFrm::AddTrack()
{
    // The dialog edits a local ad, so cancelling leaves no half-filled entry in the collection.
    // After OK the values are copied to a new entry at the end, which is why Count() - 1 finds it.
    TAdTrackPar fresh;
    fresh.PriorityUpdated = true;
    if (ShowAdParamsDialog(&fresh, GetGroupNames(*Settings()), this) != 1)
        return;
    Settings()->GetAdTracks()->AddNew()->Assign(fresh);
    Changed();
    RebuildAdList();
    SelectAdByIndex(Settings()->GetAdTracks()->Count() - 1);
}

void TAdsMainFrm::EditSelected()
{
    const QModelIndexList rows = FLV->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    if (rows.size() == 1) {
        TAdTrackPar *cur = CurrentAd();
        if (!cur)
            return;
        // The dialog changes the ad in place. Its index is noted because the rebuild clears the
        // selection and the same ad is to be selected again.
        const int idx = Settings()->GetAdTracks()->IndexOf(cur);
        if (ShowAdParamsDialog(cur, GetGroupNames(*Settings()), this) != 1)
            return;
        SaveProfileSettings(false);
        RebuildAdList();
        ScheduleBlockDisplay();
        SelectAdByIndex(idx);
        return;
    }
    // With several rows the bulk dialog collects the values once, and Apply gives them to the
    // selected ads; group rows in the selection are left out.
    TBulkEditFrm f(this);
    if (f.exec() != QDialog::Accepted)
        return;
    f.Apply(SelectedAds());
    Changed();
    RebuildAdList();
    ScheduleBlockDisplay();
}

void TAdsMainFrm::DuplicateCurrent()
{
    TAdTrackPar *cur = CurrentAd();
    if (!cur)
        return;
    TAdTrackPar *copy = Settings()->GetAdTracks()->AddNew();
    copy->Assign(*cur);
    RebuildAdList();
    SelectAdByIndex(Settings()->GetAdTracks()->Count() - 1);
    Changed();
}

void TAdsMainFrm::SetGroupOfSelected(const QString &AGroup)
{
    // An empty AGroup takes the ads out of their group. The list has to be rebuilt because the
    // rows move under other parents.
    for (TAdTrackPar *a : SelectedAds())
        a->DisplayGroup = AGroup;
    Changed();
    RebuildAdList();
}

void TAdsMainFrm::EnableGroup(const QString &AGroup, bool AActive)
{
    TAdTracks *tracks = Settings()->GetAdTracks();
    // Goes through the whole collection by group name, ignoring case, so ads hidden by the search
    // are switched too.
    for (int i = 0; i < tracks->Count(); ++i) {
        TAdTrackPar *a = tracks->GetItem(i)->GetValue();
        if (a->DisplayGroup.compare(AGroup, Qt::CaseInsensitive) == 0)
            a->Active = AActive;
    }
    // An edit like any other: the closing question must see it.
    Changed();
    ScheduleBlockDisplay();
    // A repaint is enough: the rows and groups stay the same, only their look changes.
    FLV->viewport()->update();
}

void TAdsMainFrm::ListPopup(const QPoint &APos)
{
    const QModelIndexList rows = FLV->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const TAdNode *first = FModel->Node(rows.first());
    QMenu m;
    // The first selected row decides which menu appears, for a group or for ads.
    if (first->IsGroup()) {
        const QString g = first->GroupName;
        m.addAction(QStringLiteral("Enable All"), this, [this, g] { EnableGroup(g, true); });
        m.addAction(QStringLiteral("Disable All"), this, [this, g] { EnableGroup(g, false); });
    } else {
        QMenu *groups = m.addMenu(QStringLiteral("Set group"));
        groups->addAction(Text("lbNoGroup"), this, [this] { SetGroupOfSelected(QString()); });
        groups->addAction(Text("lbNewGroup"), this, [this] {
            QString name;
            if (MyInputQuery(QStringLiteral("New group"), Text("lbEnterGroup"), name) && !name.isEmpty())
                SetGroupOfSelected(name);
        });
        groups->addSeparator();
        for (const QString &g : GetGroupNames(*Settings()))
            groups->addAction(g, this, [this, g] { SetGroupOfSelected(g); });
        m.addAction(QStringLiteral("Duplicate"), this, &TAdsMainFrm::DuplicateCurrent);
    }
    m.exec(FLV->viewport()->mapToGlobal(APos));
}

void TAdsMainFrm::AddDroppedPaths(const QStringList &APaths)
{
    for (const QString &p : APaths) {
        const QFileInfo fi(p);
        // Folders, supported audio files and M3U playlists each become one ad with that path as
        // its only track; other files are skipped without a message.
        if (!(fi.isDir() || IsSupportedExtension(vc::EntryFileExt(p)) || IsM3UFile(p)))
            continue;
        TAdTrackPar *ad = Settings()->GetAdTracks()->AddNew();
        ad->AltTracks << p;
        ad->DisplayName = ExtractFileNameNoExt(p, false);
    }
    // New advertisements are an edit: the closing question must see them.
    Changed();
    RebuildAdList();
    ScheduleBlockDisplay();
}

// Returning true ends the event here. Thus Enter and Delete do not reach the tree's own key
// handling, and drops do not reach its own row moving.
bool TAdsMainFrm::eventFilter(QObject *AObject, QEvent *AEvent)
{
    if (AObject == FLV && AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditSelected();
            return true;
        }
        if (key == Qt::Key_Delete) {
            DeleteSelected();
            return true;
        }
    }
    // Delayed to the next turn of the event loop: a mouse click that gives the focus goes on to
    // place the cursor, which would undo a selection made right now.
    if (AObject == edSearch && AEvent->type() == QEvent::FocusIn)
        QTimer::singleShot(0, edSearch, &QLineEdit::selectAll); // entering the box selects its text
    if (AObject != FLV->viewport())
        return QMainWindow::eventFilter(AObject, AEvent);
    switch (AEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(AEvent);
        // A drag from the list itself moves ads within it, while files from outside use the action
        // their source proposes. Anything else is rejected.
        if (e->source() == FLV) {
            e->setDropAction(Qt::MoveAction);
            e->accept();
        } else if (e->mimeData()->hasUrls()) {
            e->acceptProposedAction();
        } else
            e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(AEvent);
        if (e->source() == FLV)
            DropSelectionOn(FLV->indexAt(e->position().toPoint()));
        else
            dropEvent(e);
        // The tree moves no rows itself: the list is rebuilt from the collection.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        return true;
    }
    default:
        return QMainWindow::eventFilter(AObject, AEvent);
    }
}

void TAdsMainFrm::DropSelectionOn(const QModelIndex &ATarget)
{
    const TAdNode *target = FModel->Node(ATarget);
    if (!target)
        return;
    // With more than 500 selected rows the drop is ignored and nothing moves.
    if (FLV->selectionModel()->selectedRows().size() > 500)
        return;
    QString error;
    if (!DropAdsOnNode(*Settings(), SelectedAds(), *target, &error))
        MyMessageBox(error, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    Changed();
    // The tree is still inside its drop handling and may use its rows, so the rebuild is posted
    // and runs after that has finished.
    if (FWnd)
        PostMessage(FWnd, kUpdateListMessage, 0, 0);
    else
        RebuildAdList();
}

void TAdsMainFrm::dragEnterEvent(QDragEnterEvent *AEvent)
{
    if (AEvent->mimeData()->hasUrls())
        AEvent->acceptProposedAction();
}

// Also called by eventFilter for drops of outside files on the list. Addresses that are not local
// files, such as a link dragged from a browser, are left out.
void TAdsMainFrm::dropEvent(QDropEvent *AEvent)
{
    QStringList paths;
    for (const QUrl &u : AEvent->mimeData()->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    AddDroppedPaths(paths);
    AEvent->acceptProposedAction();
}

// ---- grid menu and presets -------------------------------------------------------------------

void TAdsMainFrm::GridMenu()
{
    // The manager is created the first time the menu opens and then kept; its menus are refreshed
    // at each opening.
    if (!FGridPresetManager) {
        FGridPresetManager = new TPresetManager(
            GetGridPresetFolder(), mnGridPreset, mnGridDelete, this,
            [this](QObject *, const QString &AFileName) { LoadGridPreset(AFileName); }, QStringLiteral("grid"));
        FGridPresetManager->OnBeforeDeletePreset = [](QObject *, bool &AAllow) {
            AAllow = MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Delete preset"),
                                  MB_YESNO | MB_ICONWARNING) == IDYES;
        };
    }
    FGridPresetManager->UpdateMenus();
}

void TAdsMainFrm::SaveGridPreset()
{
    QDir().mkpath(GetGridPresetFolder());
    QString name;
    if (!MyInputQuery(QStringLiteral("Save grid"), QStringLiteral("Name:"), name))
        return;
    // Cleaned before the empty check below, so a name made only of forbidden characters saves
    // nothing.
    name = FileNameSafe(name);
    if (!CurrentAd()) {
        MyMessageBox(QStringLiteral("Grid can not be saved. Please select one of the files in the list."),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    if (name.isEmpty())
        return;
    QString error;
    // The namespace has to be written out, because the member function of the same name would hide
    // the free one.
    if (!vc::sw::SaveGridPreset(name, *CurrentAd(), &error))
        MyMessageBox(error, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    if (FGridPresetManager)
        FGridPresetManager->UpdateMenus();
}

void TAdsMainFrm::LoadGridPreset(const QString &AFileName)
{
    TAdTrackPar *cur = CurrentAd();
    if (!cur || AFileName.isEmpty())
        return;
    // The preset is written into the current ad. If it cannot be loaded, the function ends before
    // the ad is marked as changed.
    if (!vc::sw::LoadGridPreset(QFileInfo(AFileName).completeBaseName(), *cur))
        return;
    Changed();
    SG->RefreshMarks();
    SG->ResetCellCounts();
}

// ---- block panel -----------------------------------------------------------------------------

void TAdsMainFrm::ScheduleBlockDisplay() { tmrUpdateBlockDisplay.start(); }

// Fills the panel for the top left cell of the grid's selection. If that is not a data cell, the
// last block shown stays.
void TAdsMainFrm::UpdateBlockDisplay()
{
    tmrUpdateBlockDisplay.stop();
    const QPoint tl = SG->TopLeftCell();
    const TCellData *cell = SG->Model()->Cell(tl.x(), tl.y());
    if (!cell || !SG->Model()->IsDataCell(tl.x(), tl.y()))
        return;
    gbBlock->setTitle(SG->Model()->CellTitle(tl.x(), tl.y()));
    BLV->clear();
    const QList<TAdTrackPar *> ads = CreateBlockTester(cell->H, cell->M, cell->D)->GetAds();
    int64_t total = 0;
    bool sameType = false;
    QTreeWidgetItem *prev = nullptr;
    for (int i = 0; i < ads.size(); ++i) {
        const TAdTrackPar *ad = ads.at(i);
        const int64_t d = AdDuration(*ad);
        total += d;
        auto *item = new QTreeWidgetItem(BLV, {ad->DisplayName, FormatAdDuration(d)});
        // The double click and PrelistenBlock find the ad again through this index; a pointer
        // could outlive the ad.
        item->setData(0, Qt::UserRole, Settings()->GetAdTracks()->IndexOf(ad));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // Only direct neighbours count, and an empty type never matches. For the types A, A, none,
        // none, A the first two rows turn bold and the last does not. prev is set here, since i >
        // 0 means one row has been added already.
        if (i > 0 && !ad->AType.isEmpty() && ad->AType == ads.at(i - 1)->AType) {
            sameType = true;
            for (QTreeWidgetItem *it : {prev, item}) {
                QFont f = it->font(0);
                f.setBold(true);
                it->setFont(0, f);
                it->setFont(1, f);
            }
        }
        prev = item;
    }
    lbTotal->setText(QStringLiteral("Total: ") + FormatAdDuration(total));
    QStringList hints;
    if (BlockTooLong(total, Settings()->WarnBlockSec))
        hints << Text("lbBlockTooLarge");
    if (sameType)
        hints << Text("lbSameTypeInRow");
    lbWarning->setVisible(!hints.isEmpty());
    lbWarning->setToolTip(hints.join(u'\n'));
}

void TAdsMainFrm::TestAllBlocks(bool ALog)
{
    std::unique_ptr<TLog> log;
    // Without a log the line() helper does nothing, so the test takes the same course either way.
    if (ALog)
        log = std::make_unique<TLog>(GetDataFolder() + QStringLiteral("Log/ads_test.log"), 0, QStringConverter::Utf8);
    const auto line = [&](const QString &AText) {
        if (log)
            log->Log(AText, true);
    };
    line(QStringLiteral("=============== Test blocks start ==============="));
    SaveProfileSettings(true);
    line(QStringLiteral("AdParams"));
    // Clearing the selection below calls SelectionChanged, which resets ShowWarnings only for a
    // single selected ad, so the warnings stay on for the result.
    SG->ShowWarnings = true;
    FLV->selectionModel()->clearSelection();
    SG->SetCurrentAd(nullptr);
    SG->RefreshMarks();
    // The cache is emptied so that the test loads the ads anew and does not judge blocks by
    // earlier data.
    ClearLoadedAdsCache();
    const int warned = SG->TestAllBlocks(log.get());
    line(QStringLiteral("=============== Test blocks end ==============="));
    // Closed before the message box, which waits for the user.
    if (log)
        log->Close();
    MyMessageBox(Text("sTestComplete").arg(warned),
                 QStringLiteral("Test"), MB_OK | MB_ICONINFORMATION);
    SG->viewport()->update();
}

void TAdsMainFrm::PrelistenBlock()
{
    // Takes the ads from the rows of the panel, so they play in the order shown. Each ad adds one
    // randomly picked track of its alternatives; an ad without tracks or with an outdated index is
    // passed over.
    QStringList files;
    TAdTracks *tracks = Settings()->GetAdTracks();
    for (int i = 0; i < BLV->topLevelItemCount(); ++i) {
        const int idx = BLV->topLevelItem(i)->data(0, Qt::UserRole).toInt();
        if (idx < 0 || idx >= tracks->Count())
            continue;
        const QStringList &alt = tracks->GetItem(idx)->GetValue()->AltTracks;
        if (!alt.isEmpty())
            files << alt.at(RandomInt(int(alt.size())));
    }
    ::ShowPrelistenBlock(files, FAudio, this);
}

// ---- styles, layout, closing -----------------------------------------------------------------

void TAdsMainFrm::SetStyle(const QString &AName)
{
    Settings()->Style = AName;
    if (FWnd)
        PostMessage(FWnd, kSetStyleMessage, 0, 0);
    else
        ApplyStyle();
}

void TAdsMainFrm::ApplyStyle()
{
    // The name goes to ApplyStyleName as a variable and is stored back afterwards, so the settings
    // and the menu's check mark follow the name it leaves there, also after an error.
    QString name = Settings()->Style;
    if (!ApplyStyleName(name))
        MyMessageBox(vc::StyleLoadErrorText(), QStringLiteral("Error"), MB_OK | MB_ICONWARNING);
    Settings()->Style = name;
    const TColor list = vc::QColorToTColor(FLV->palette().color(QPalette::Base));
    // Dark or light is decided by the brightness of the list's real background, not by the style's
    // name, so a style added later needs no entry here.
    FIsDarkTheme = ColorLuminance(list) < 100;
    FModel->Dark = FIsDarkTheme;
    FModel->DefaultTextColor = FLV->palette().color(QPalette::Text);
    FLV->viewport()->update();
}

void TAdsMainFrm::resizeEvent(QResizeEvent *AEvent)
{
    QMainWindow::resizeEvent(AEvent);
    const int a = ScaleByDPI(6), b = ScaleByDPI(8);
    // The block panel gets 30 percent of the width left beside the grid, but at least 220 scaled
    // pixels. Without scaling and with a grid of 228, a window of 900 leaves 644, and 30 percent
    // is 193, so 220 is used; a window of 1400 leaves 1144 and gives 343.
    const int e = width() - gbGrid->width() - 2 * a - 2 * b;
    const int block = std::max(ScaleByDPI(220), int(0.3 * e));
    gbBlock->setFixedWidth(block);
}

void TAdsMainFrm::closeEvent(QCloseEvent *AEvent)
{
    // After a refused start nothing is asked and nothing is written.
    if (FRefused) {
        AEvent->accept();
        return;
    }
    // FClosing makes the question appear only once, even if a second close event arrives while the
    // box or the export is open. Either answer lets the window close.
    if (FChangeFlag && !FClosing) {
        FClosing = true;
        if (MyMessageBox(QStringLiteral("Ads were changed but playlists and events were not updated. Update now?"),
                         QStringLiteral("Export"), MB_YESNO | MB_ICONQUESTION) == IDYES)
            ExportNow();
    }
    // Fetched only after the export, because that switches the current settings object while it
    // runs.
    TSpotwrightIni *s = Settings();
    if (isMaximized())
        s->State = 1;
    else {
        // The place is stored only for a window that is not maximised, so a maximised one keeps
        // its earlier normal rectangle in the file.
        s->State = 0;
        s->X = x();
        s->Y = y();
        s->W = width();
        s->H = height();
    }
    SaveTreeColumns(FLV, s->GetListCols());
    s->Save(GetCurrentSettingsFileName());
    // FProfile exists only once Init has got that far; without it the stored volume must stay as
    // it was.
    if (FProfile) {
        s->PrelistenVol = FProfile->RearVolume;
        s->Save(GetCurrentSettingsFileName());
    }
    AEvent->accept();
}

// Runs each second and once at the end of Init. The time is that of the set time zone, which may
// differ from the computer's own clock.
void TAdsMainFrm::UpdateClock()
{
    const QLocale loc;
    const QDateTime now = NowInTimeZone();
    lbClock->setText(loc.toString(now.date(), QLocale::ShortFormat) + u' ' + loc.toString(now.time(), QLocale::LongFormat));
}

void TAdsMainFrm::BringToFront()
{
    // A minimised window has to be restored first, since raising and activating it would not bring
    // it back to the screen.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}
