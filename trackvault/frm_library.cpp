/*
 * Runs the main window of the music library program: a filtered, sortable track list over one open
 * library in the database, with menus, imports, pre-listening and a link to an external track
 * editor. The constructor builds the widgets and a message window, and the database and rights
 * checks wait for the first show. List changes go through one path: the filter fields become a
 * query, the query fills the model, and row details are read when rows are about to be painted.
 * FCurLibrary.Id is the shared switch, with -1 for no open library. The editor and the player are
 * reached by window messages, so answers from outside arrive in WndProc.
 */
#include "trackvault/frm_library.h"

#include "trackvault/tv_utils.h"

#include "audio/audio_main.h"
#include "audio/funcs_bass.h"
#include "controls/accessibility.h"
#include "controls/formbase.h"
#include "controls/stylemenu.h"
#include "controls/tagslist.h"
#include "core/baseini.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/inifile.h"
#include "core/interfacestrings.h"
#include "core/libraryutils.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/trackfilehandover.h"
#include "core/tracklisthandover.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "playback/filetypes.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/fr_playlisthandoff.h"
#include "player/panels/fr_playlisttools.h"
#include "player/panels/frm_additem.h"
#include "player/panels/frm_prelisten.h"
#include "player/panels/frm_progress.h"
#include "player/playout/dm_player.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"
#include "platform/winapi/shell.h"
#include "ui/vc_styles.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QDebug>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vc::tv {

namespace {

// These values belong to the whole program, not to one window. Init fills the window handle and
// the profile from the command line, and the functions below are how they are read and changed. A
// zero handle means that there is no player to talk to.
HWND GPlayerWnd = 0;
QString GProfile;
QString GCuebench;
bool GCreateAudio = true;

} // namespace

// Reads the two known switches and passes over other arguments without complaint. When a switch is
// given twice, the later one wins.
TLibraryCommandLine ParseLibraryCommandLine(const QStringList &AArguments)
{
    TLibraryCommandLine c;
    for (const QString &a : AArguments) {
        if (a.startsWith(QLatin1String("-playerwnd="))) {
            bool ok = false;
            // 11 is the length of "-playerwnd=". The rest is read as a decimal number, so
            // "-playerwnd=1234" gives handle 1234, while "-playerwnd=abc" fails to convert and
            // gives 0, the same as no switch at all.
            const qulonglong v = a.mid(11).toULongLong(&ok);
            c.PlayerWnd = ok ? HWND(v) : 0;
        } else if (a.startsWith(QLatin1String("-profile="))) {
            // 9 is the length of "-profile=". What follows is kept as it stands, including spaces
            // and further equals signs.
            c.Profile = a.mid(9);
        }
    }
    return c;
}

HWND PlayerWindow() { return GPlayerWnd; }
void SetPlayerWindow(HWND AWnd) { GPlayerWnd = AWnd; }
QString ProfileText() { return GProfile; }
void SetProfileText(const QString &AProfile) { GProfile = AProfile; }

// Until a program has been set, the name is looked for in the application's own folder. Setting an
// empty string goes back to that default.
QString CuebenchProgram()
{
    return GCuebench.isEmpty() ? AppDir() + QStringLiteral("Cuebench") : GCuebench;
}

void SetCuebenchProgram(const QString &AProgram) { GCuebench = AProgram; }

// The handle goes out in decimal behind a fixed dash, so window 1234 becomes "--handle=-1234". The
// editor gets the file, the profile and the window it should report to, in that order.
QStringList CuebenchArguments(const QString &AFileName, const QString &AProfile, HWND AReportTo)
{
    return {AFileName, QStringLiteral("--profile=") + AProfile,
            QStringLiteral("--handle=-") + QString::number(qulonglong(AReportTo))};
}

// Starts the editor as a child process of AContext and blocks until it runs, for ten seconds at
// most. AOnEnd is called later, when the process finishes, from the event loop of this program.
bool StartCuebench(const QString &AFileName, HWND AReportTo, QObject *AContext, std::function<void()> AOnEnd)
{
    auto *p = new QProcess(AContext);
    p->setProgram(CuebenchProgram());
    p->setArguments(CuebenchArguments(AFileName, ProfileText(), AReportTo));
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    bool started = false;
    // AContext is the receiver, so the connection ends with it and AOnEnd is not called for a
    // window that is gone. The process object is the sender of this signal, which is why it is
    // released with deleteLater instead of being deleted inside its own slot.
    QObject::connect(p, &QProcess::finished, AContext, [p, AOnEnd] {
        p->deleteLater();
        if (AOnEnd)
            AOnEnd();
    });
    p->start();
    started = p->waitForStarted(10000);
    // A process that failed to start does not emit finished, so the handler above would not
    // release the object. It is released here instead, and the caller shows the message.
    if (!started) {
        p->deleteLater();
        return false;
    }
    return true;
}

} // namespace vc::tv

using namespace vc::tv;

namespace {

// The position is the key: TranslateWindow reads entry 0 as "s0", entry 1 as "s1" and so on, and
// the status texts pick their words by index. New words belong at the end, as inserting one would
// shift the translations.
QStringList DefaultWindowStrings()
{
    return {QStringLiteral("Tracks"), QStringLiteral("Duration"), QStringLiteral("Selected"),
            QStringLiteral("(clear)")};
}

// Red is in the lowest byte and blue in the third. 0x00FF8000 therefore gives red 0, green 128 and
// blue 255.
QColor ToQColor(TColor C)
{
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

} // namespace

// Init reads this flag once, when it decides whether to create the pre-listen engine, so it has to
// be set before the window is first shown.
void TLibraryFrm::SetCreateAudio(bool AValue)
{
    GCreateAudio = AValue;
}

// Builds the window without touching the database. The order matters in several places: the header
// and the model are put in before signals are connected to them, and the filter row exists before
// it is laid out. Handlers that use menus or settings read the members when they run, so those may
// be filled in further down.
TLibraryFrm::TLibraryFrm(QWidget *AParent) : QMainWindow(AParent)
{
    setObjectName(QStringLiteral("TLibraryFrm"));
    setWindowTitle(QStringLiteral("Trackvault"));
    resize(1100, 700); // the first start's size; the stored place wins afterwards
    setAcceptDrops(true);
    FStrings = DefaultWindowStrings();
    FCurLibrary.Id = -1;

    FModel = new TLibraryModel(this);
    FLV = new QTreeView;
    FLV->setObjectName(QStringLiteral("FLV"));
    FLV->setAccessibleName(QStringLiteral("Playlist"));
    // The header is replaced before anything is set on it or connected to it. Settings made on the
    // view's first header would be lost with that header.
    FLV->setHeader(new TLibraryHeader(FLV));
    FLV->setModel(FModel);
    auto *delegate = new TLibraryDelegate(FLV);
    FLV->setItemDelegate(delegate);
    connect(FModel, &QAbstractItemModel::modelReset, delegate, [delegate] { delegate->ForgetTexts(); });
    FLV->setRootIsDecorated(false);
    // The view takes the height of one row for the whole list. LoadShownRows relies on this when
    // it works out the visible rows from a single remembered height.
    FLV->setUniformRowHeights(true);
    FLV->setAllColumnsShowFocus(true);
    FLV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FLV->setSelectionBehavior(QAbstractItemView::SelectRows);
    FLV->setDragEnabled(true);
    FLV->setDragDropMode(QAbstractItemView::DragOnly);
    FLV->setDefaultDropAction(Qt::CopyAction);
    FLV->setContextMenuPolicy(Qt::CustomContextMenu);
    FLV->header()->setSectionsMovable(true);
    FLV->header()->setSectionsClickable(true);
    FLV->header()->setSortIndicatorShown(false);
    // Two filters are needed because the events arrive at different widgets: paint and mouse
    // events go to the viewport, key presses to the view itself. The eventFilter method tells them
    // apart by the watched object.
    FLV->viewport()->installEventFilter(this);
    FLV->installEventFilter(this);
    connect(FLV->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortClick(c); });
    connect(FLV, &QTreeView::customContextMenuRequested, this, [this](const QPoint &p) { ContextMenu(p); });
    FLV->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FLV->header(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint &p) { pmColumns->popup(FLV->header()->mapToGlobal(p)); });
    connect(FLV, &QTreeView::doubleClicked, this, [this](const QModelIndex &) { Prelisten(); });
    connect(FLV, &QTreeView::clicked, this, [this](const QModelIndex &i) {
        if (i.column() == colPrelisten)
            Prelisten();
        else if (i.column() == colLyrics)
            ShowFocusedLyrics();
    });

    // Each selection change restarts the 50 ms wait, so dragging over many rows or selecting the
    // whole list ends in one summing up instead of one per change.
    tmrSelChange = new QTimer(this);
    tmrSelChange->setInterval(50);
    tmrSelChange->setSingleShot(true);
    connect(tmrSelChange, &QTimer::timeout, this, [this] { UpdateSelectedTotals(); });
    // Setting a model gives the view a new selection model, so this connection has to come after
    // setModel.
    connect(FLV->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { tmrSelChange->start(); });

    auto *central = new QWidget;
    auto *lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(FLV, 1);
    BuildFilterRow();
    // BuildFilterRow leaves the row as a child of the window, which is how it is found by name
    // here. The layout then moves it into the central widget.
    lay->addWidget(findChild<QWidget *>(QStringLiteral("pnBottom")));
    setCentralWidget(central);

    FStatusLeft = new QLabel;
    FStatusLeft->setMinimumWidth(300);
    FStatusText = new QLabel;
    FStatusText->setObjectName(QStringLiteral("StatusText"));
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(FStatusLeft);
    statusBar()->addWidget(FStatusText, 1);

    // The questions to the user are kept as replaceable functions, and the commands below call
    // only these. A false result or an empty list or name means that the user cancelled.
    InputQuery = [](const QString &C, const QString &P, QString &V) { return MyInputQuery(C, P, V); };
    ChooseFiles = [this] {
        QFileDialog d(this, QString(), QString(), GetAudioFileFilter());
        d.setFileMode(QFileDialog::ExistingFiles);
        return d.exec() == QDialog::Accepted ? d.selectedFiles() : QStringList();
    };
    ChooseFolders = [this] {
        // The desktop's own folder dialog takes one folder; ours takes several.
        QFileDialog d(this, QString(), FBaseIni ? FBaseIni->LastDir : QString());
        d.setFileMode(QFileDialog::Directory);
        d.setOption(QFileDialog::ShowDirsOnly, true);
        // The item views searched for below are widgets of Qt's own dialog. With the native dialog
        // there would be none to find, and only one folder could be chosen.
        d.setOption(QFileDialog::DontUseNativeDialog, true);
        for (QAbstractItemView *v : d.findChildren<QAbstractItemView *>())
            v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return d.exec() == QDialog::Accepted ? d.selectedFiles() : QStringList();
    };
    ChooseImportFile = [this] {
        QFileDialog d(this, QString(), QString(),
                      QStringLiteral("M3U Playlist (*.m3u *.m3u8);;Legacy XML Database (*.xml)"));
        d.setFileMode(QFileDialog::ExistingFile);
        d.setDefaultSuffix(QStringLiteral("m3u"));
        // value(0) gives an empty string for an empty list, and ImportClick takes that as no
        // choice.
        return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
    };

    BuildMenus();

    vc::AllowTrackFileMessages();
    vc::AllowTrackListMessages();
    AllowMessageBetweenPrograms(WM_TV_PRELISTEN_MUTE);
    // This second window is the one other programs see and write to. The style change and the end
    // of the editor are also posted to it, so they are handled from the message loop after the
    // posting code has returned.
    FWnd = AllocateHWnd([this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return WndProc(w, m, wp, lp); },
                        QStringLiteral("TLibraryFrm"), windowTitle());
    FormCreate();
}

TLibraryFrm::~TLibraryFrm()
{
    // The list and its model go with the window's children, after the members: a row drawn
    // on the way down must not reach the profile freed before them.
    if (FModel)
        FModel->SetContext({});
    // The message window goes first, so that no message reaches WndProc while the engine and the
    // profile are being taken down.
    if (FWnd)
        DeallocateHWnd(FWnd);
    // The engine was created with a pointer to FProfile. It is freed here, in the body, because
    // the members are destroyed only after the body ends.
    FreePrelistenEngine(FAudio, FPlayback);
    // The program's current profile is cleared only if it is still this window's own. A profile
    // set by someone else in the meantime is left in place.
    if (Profile() == FProfile.get())
        SetProfile(nullptr);
}

// Builds the row of filter fields. A change in a field leads to FilterChanged, which runs the
// query again at once, so there is no button to apply the filter.
void TLibraryFrm::BuildFilterRow()
{
    auto *pn = new QWidget;
    pn->setObjectName(QStringLiteral("pnBottom"));
    auto *row = new QHBoxLayout(pn);
    row->setContentsMargins(4, 2, 4, 2);
    auto addLabel = [&](const QString &AName, const QString &AText) {
        auto *l = new QLabel(AText);
        l->setObjectName(AName);
        row->addWidget(l);
    };
    addLabel(QStringLiteral("lbTags"), QStringLiteral("Tags"));
    TagsList1 = new TTagsList;
    TagsList1->setObjectName(QStringLiteral("TagsList1"));
    TagsList1->SetShowIncludeExclude(true);
    TagsList1->SetAddButtonCaption(QStringLiteral("..."));
    TagsList1->SetDelButtonCaption(QStringLiteral("\U0001F5D9"));
    TagsList1->setMinimumWidth(120);
    row->addWidget(TagsList1, 2);
    TagsList1->OnTagsChanged.connect(this, [this](QObject *) { FilterChanged(); });
    TagsList1->OnDelButtonClick.connect(this, [this](QObject *) {
        TagsList1->SetTagsString(QString());
        FilterChanged();
    });
    // The table pairs the address of each member with its label, so one loop can create the fields
    // and store them in their members. The members are unset until the loop has passed them.
    const std::pair<QLineEdit **, const char *> edits[] = {
        {&edArtist, "Artist"}, {&edTitle, "Title"},       {&edAlbum, "Album"},       {&edYear, "Year"},
        {&edGenre, "Genre"},   {&edComment, "Comment"}, {&edDuration, "Duration"}, {&edFilename, "File name"}};
    for (const auto &[ed, label] : edits) {
        // The object names come from the label without its space: "File name" gives lbFilename and
        // edFilename, "Artist" gives lbArtist and edArtist.
        const QString text = QString::fromUtf8(label);
        addLabel(QStringLiteral("lb") + QString(text).remove(u' '), text);
        *ed = new QLineEdit;
        (*ed)->setObjectName(QStringLiteral("ed") + QString(text).remove(u' ').replace(QLatin1String("Filename"), QLatin1String("Filename")));
        (*ed)->setClearButtonEnabled(true);
        row->addWidget(*ed, 1);
        connect(*ed, &QLineEdit::textChanged, this, [this] { FilterChanged(); });
    }
    edFilename->setObjectName(QStringLiteral("edFilename"));
    chFilterEnabled = new QCheckBox(QStringLiteral("Enabled"));
    chFilterEnabled->setObjectName(QStringLiteral("chFilterEnabled"));
    row->addWidget(chFilterEnabled);
    connect(chFilterEnabled, &QCheckBox::clicked, this, [this] { FilterChanged(); });
    btReset = new QPushButton(QStringLiteral("Reset"));
    btReset->setObjectName(QStringLiteral("btReset"));
    row->addWidget(btReset);
    connect(btReset, &QPushButton::clicked, this, [this] {
        // Clearing a field that holds text fires its change signal, so eight filled fields would
        // mean eight queries. The flag makes FilterChanged return early, and one refresh follows
        // at the end. It is also lowered when something raises, as otherwise the filter would stay
        // dead. The tags and the Enabled box are left as they are.
        FChangingSearch = true;
        try {
            for (QLineEdit *e : {edArtist, edTitle, edAlbum, edYear, edGenre, edComment, edDuration, edFilename})
                e->clear();
        } catch (...) {
            FChangingSearch = false;
            throw;
        }
        FChangingSearch = false;
        FilterChanged();
    });
    // The parent is set here so that the constructor can find the row by its name.
    pn->setParent(this);
}

// Creates the menus, the tool bar and the two popups. The library lists stay empty here and are
// filled by FillLibraryMenus. ConnectTrackCommands comes last, when the actions exist.
void TLibraryFrm::BuildMenus()
{
    auto named = [](QObject *AObj, const char *AName) { AObj->setObjectName(QString::fromUtf8(AName)); };
    // Commands of later work stay visible and disabled until they are built.
    auto later = [this, named](QMenu *AMenu, const char *AName, const QString &ACaption, const QKeySequence &AKey = {}) {
        QAction *a = AMenu->addAction(ACaption);
        named(a, AName);
        a->setShortcut(AKey);
        a->setEnabled(false);
        return a;
    };

    Library1 = menuBar()->addMenu(QStringLiteral("Library"));
    named(Library1, "Library1");
    New1 = Library1->addAction(QStringLiteral("New..."), this, [this] { NewLibrary(); });
    named(New1, "New1");
    Open1 = Library1->addMenu(QStringLiteral("Open"));
    named(Open1, "Open1");
    Rename1 = Library1->addAction(QStringLiteral("Rename..."), this, [this] { RenameLibrary(); });
    named(Rename1, "Rename1");
    Delete1 = Library1->addMenu(QStringLiteral("Delete"));
    named(Delete1, "Delete1");
    Library1->addSeparator();
    later(Library1, "ToPlayer1", QStringLiteral("Send to player..."), QKeySequence(Qt::CTRL | Qt::Key_E));
    later(Library1, "Saveasplaylist1", QStringLiteral("Export..."));
    later(Library1, "Saveselectedasplaylist1", QStringLiteral("Export selected..."));
    Library1->addSeparator();
    Style1 = Library1->addMenu(QStringLiteral("Style"));
    named(Style1, "Style1");
    const std::pair<const char *, const char *> styleItems[] = {{"Windows1", "Windows"},
                                                                {"AquaLightSlate1", "Aqua Light Slate"},
                                                                {"Carbon1", "Carbon"},
                                                                {"Windows10SlateGray1", "Windows10 SlateGray"},
                                                                {"Windows10Dark1", "Windows10 Dark"}};
    for (const auto &[name, caption] : styleItems) {
        QAction *a = Style1->addAction(QString::fromUtf8(caption));
        named(a, name);
        a->setCheckable(true);
        // The caption doubles as the style name, so an ampersand that marks a keyboard letter is
        // taken out first: "&Carbon" is stored as "Carbon".
        connect(a, &QAction::triggered, this, [this, a] { SetStyle(QString(a->text()).remove(u'&')); });
    }
    later(Library1, "Print1", QStringLiteral("Print"));
    Library1->addSeparator();
    Exit1 = Library1->addAction(QStringLiteral("Exit"), this, [this] { close(); });
    named(Exit1, "Exit1");
    // The libraries are read from the database again each time the menu opens, so the submenus
    // show what is there now. The settings may not be loaded yet when this is connected, hence the
    // test for FBaseIni.
    connect(Library1, &QMenu::aboutToShow, this, [this] {
        FillLibraryMenus();
        Rename1->setEnabled(FCurLibrary.Id != -1);
        CheckStyleMenu(Style1, FBaseIni ? FBaseIni->Style : QString());
    });

    QMenu *tracks = menuBar()->addMenu(QStringLiteral("Tracks"));
    named(tracks, "Tracks1");
    later(tracks, "TrackProperties2", QStringLiteral("Track Properties..."), QKeySequence(Qt::CTRL | Qt::Key_1));
    later(tracks, "Delete2", QStringLiteral("Delete"));
    later(tracks, "DeleteFromDisk1", QStringLiteral("Delete from disk"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    Clear1 = tracks->addAction(QStringLiteral("Clear"), this, [this] { ClearLibrary(); });
    named(Clear1, "Clear1");
    tracks->addSeparator();
    Selectall1 = tracks->addAction(QStringLiteral("Select all"), this, [this] { SelectAll(); });
    named(Selectall1, "Selectall1");
    Selectall1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    InvertSelection1 = tracks->addAction(QStringLiteral("Invert selection"), this, [this] { InvertSelection(); });
    named(InvertSelection1, "InvertSelection1");
    tracks->addSeparator();
    Addfolder1 = tracks->addAction(QStringLiteral("Add folder..."), this, [this] { AddFolderClick(); });
    named(Addfolder1, "Addfolder1");
    Addfile1 = tracks->addAction(QStringLiteral("Add file..."), this, [this] { AddFileClick(); });
    named(Addfile1, "Addfile1");
    Importfromplaylist1 = tracks->addAction(QStringLiteral("Import..."), this, [this] { ImportClick(); });
    named(Importfromplaylist1, "Importfromplaylist1");
    ImportFromLibrary1 = tracks->addMenu(QStringLiteral("Import from library"));
    named(ImportFromLibrary1, "ImportFromLibrary1");

    QMenu *tools = menuBar()->addMenu(QStringLiteral("Tools"));
    named(tools, "Tools1");
    later(tools, "Processmusictracks1", QStringLiteral("Process music tracks..."));
    later(tools, "RepeatProtectionTest1", QStringLiteral("Repeat Protection Test..."));
    later(tools, "Checkmusictracks1", QStringLiteral("Check music tracks..."));
    later(tools, "Scheduleautomaticupdate1", QStringLiteral("Schedule automatic update..."));
    later(tools, "RemoveNonExist", QStringLiteral("Remove entries for non-existent tracks"));
    later(tools, "Cleartagcache1", QStringLiteral("Rebuild tag cache"));
    QMenu *db = tools->addMenu(QStringLiteral("Database tools"));
    named(db, "Databasetools1");
    later(db, "Checkdatabase1", QStringLiteral("Analyze and optimize database"));
    later(db, "Backupdatabase1", QStringLiteral("Backup database..."));
    later(tools, "Convertadditionalinfo1", QStringLiteral("Convert additional info"));
    later(tools, "Cleanupmetadatafiles1", QStringLiteral("Cleanup metadata files"));
    later(tools, "Customfields1", QStringLiteral("User defined fields..."));
    later(tools, "Tagslist2", QStringLiteral("Tags list..."));
    later(tools, "Tagscleanup1", QStringLiteral("Tags cleanup..."));
    later(tools, "Settings1", QStringLiteral("Settings..."));

    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    named(help, "Help1");
    QAction *contents = help->addAction(QStringLiteral("Contents"), this, [] {
        vc::OpenWithDefaultApplication(GetHelpFileName());
    });
    named(contents, "Contents1");
    contents->setShortcut(QKeySequence(Qt::Key_F1));

    // The tool bar.
    QToolBar *tb = addToolBar(QStringLiteral("ToolBar1"));
    named(tb, "ToolBar1");
    tb->setMovable(false);
    QAction *btNew = tb->addAction(QStringLiteral("New..."), this, [this] { NewLibrary(); });
    named(btNew, "btNew");
    pmToolbarOpen = new QMenu(this);
    named(pmToolbarOpen, "pmToolbarOpen");
    auto *btOpen = new QToolButton;
    named(btOpen, "btOpen");
    btOpen->setText(QStringLiteral("Open"));
    btOpen->setMenu(pmToolbarOpen);
    btOpen->setPopupMode(QToolButton::InstantPopup);
    connect(pmToolbarOpen, &QMenu::aboutToShow, this, [this] { FillLibraryMenus(); });
    tb->addWidget(btOpen);
    tb->addSeparator();
    QAction *btAddFolder = tb->addAction(QStringLiteral("Add folder..."), this, [this] { AddFolderClick(); });
    named(btAddFolder, "btAddFolder");
    QAction *btAddFile = tb->addAction(QStringLiteral("Add file..."), this, [this] { AddFileClick(); });
    named(btAddFile, "btAddFile");
    QAction *btRefresh = tb->addAction(QStringLiteral("Refresh"), this, [this] {
        if (FCurLibrary.Id != -1)
            SelectLibrary(FCurLibrary.Id);
    });
    named(btRefresh, "btRefresh");
    QAction *btPlay = tb->addAction(QStringLiteral("Play"), this, [this] { Prelisten(); });
    named(btPlay, "btPlay");
    QAction *btExport = tb->addAction(QStringLiteral("Export to player"));
    named(btExport, "btExport");
    btExport->setEnabled(false);

    // The list's popup.
    pmList = new QMenu(this);
    named(pmList, "pmList");
    Prelisten1 = pmList->addAction(QStringLiteral("Prelisten"), this, [this] { Prelisten(); });
    named(Prelisten1, "Prelisten1");
    Prelisten1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));
    later(pmList, "Exporttoplayer1", QStringLiteral("Export to player"));
    later(pmList, "TrackProperties1", QStringLiteral("Track Properties..."));
    Cuebench1 = pmList->addAction(QStringLiteral("Cuebench..."), this, [this] { CuebenchClick(); });
    named(Cuebench1, "Cuebench1");
    Cuebench1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_1));
    pmList->addSeparator();
    later(pmList, "CopyFolder1", QStringLiteral("Copy to folder..."));
    later(pmList, "Movetofolder1", QStringLiteral("Move to folder..."));
    later(pmList, "Rename2", QStringLiteral("Rename..."));
    Movetolibrary1 = pmList->addMenu(QStringLiteral("Move to library"));
    named(Movetolibrary1, "Movetolibrary1");
    Copytolibrary1 = pmList->addMenu(QStringLiteral("Copy to library"));
    named(Copytolibrary1, "Copytolibrary1");
    later(pmList, "Openfilelocation1", QStringLiteral("Open file location"));
    later(pmList, "Addtags1", QStringLiteral("Add tags..."));
    later(pmList, "Removetags1", QStringLiteral("Remove tags..."));
    pmList->addSeparator();
    QAction *sa = pmList->addAction(QStringLiteral("Select all"), this, [this] { SelectAll(); });
    named(sa, "SelectAll2");
    later(pmList, "MenuItem2", QStringLiteral("Delete"));
    later(pmList, "Deletefile1", QStringLiteral("Delete from disk"));
    // The header's popup.
    pmColumns = new QMenu(this);
    named(pmColumns, "pmColumns");
    Sort1 = pmColumns->addMenu(QStringLiteral("Sort"));
    named(Sort1, "Sort1");
    Sort1->menuAction()->setVisible(false);
    Columns1 = pmColumns->addAction(QStringLiteral("Columns..."), this, [this] { vc::ShowColumnsForm(FLV); });
    named(Columns1, "Columns1");
    connect(pmColumns, &QMenu::aboutToShow, this, [this] {
        // A screen reader sorts through the menu instead of the header.
        if (!SystemIni() || !SystemIni()->ScreenReaderMode) {
            Sort1->menuAction()->setVisible(false);
            return;
        }
        FillSortMenu(FLV, Sort1, [this](QAction *AItem) { SortClick(AItem->data().toInt()); }, this);
    });

    // The window's shortcuts reach it wherever the focus is.
    for (QAction *a : {Prelisten1, Cuebench1})
        addAction(a);
    ConnectTrackCommands();
}

// Shows one of two popups. Empty space, or a click with Shift held, gives the column menu, which
// keeps the columns within reach when the rows fill the view. Otherwise the track menu appears for
// the selection.
void TLibraryFrm::ContextMenu(const QPoint &APos)
{
    const QModelIndex i = FLV->indexAt(APos);
    if (!i.isValid() || (QApplication::keyboardModifiers() & Qt::ShiftModifier)) {
        pmColumns->popup(FLV->viewport()->mapToGlobal(APos));
        return;
    }
    // A click inside the selection keeps it, so a command can act on several tracks. A click on a
    // row outside it makes that row the whole selection.
    if (!FLV->selectionModel()->isRowSelected(i.row(), QModelIndex())) {
        FLV->selectionModel()->clearSelection();
        SelectRow(i.row());
    }
    for (QMenu *m : {Movetolibrary1, Copytolibrary1})
        for (QAction *a : m->actions()) {
            // The item's data is an index into FLibraryList, not a library id. The open library is
            // hidden as a target, since moving a track into the library it came from would add it
            // and then delete it.
            const int idx = a->data().toInt();
            a->setVisible(idx >= 0 && idx < FLibraryList.size() && FLibraryList[idx].Id != FCurLibrary.Id);
        }
    pmList->popup(FLV->viewport()->mapToGlobal(APos));
}

// ---- life cycle -----------------------------------------------------------------------------

void TLibraryFrm::FormCreate()
{
    FCurLibrary.Id = -1;
    FBaseIni = std::make_unique<TBaseIni>();
    FBaseIni->Read();
}

// Show events can come again after the window was hidden. FShown lets the start-up work run for
// the first one only.
void TLibraryFrm::showEvent(QShowEvent *AEvent)
{
    QMainWindow::showEvent(AEvent);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Start-up in order: the database, the form's defaults, Init, then the style. A failed database
// test, or a refusal inside Init, sets FTerminating, and the remaining steps are skipped because
// they would work on a half-prepared window.
void TLibraryFrm::FormShow()
{
    if (!dmSQLite || !dmSQLite->PingResult()) {
        MyMessageBox(QStringLiteral("Unable to connect to the database. Please check the connection parameters in "
                                    "Vellacast Settings."),
                     QStringLiteral("Database error"), MB_OK | MB_ICONERROR);
        // Nothing runs on a window without its database, and nothing is written at the end.
        FTerminating = true;
        emit ProgramEnd();
        return;
    }
    DoInitSecondaryForm();
    Init();
    // Init returns nothing, so a refusal shows only in this flag.
    if (FTerminating)
        return;
    SetStyle(FBaseIni->Style);
    // When the setting is off, or the player's settings are missing, empty handlers are installed,
    // so a mute handler set earlier does not stay in force.
    if (PlayerIni() && PlayerIni()->MutePlaybackOnPrelistenSecondary)
        SetPrelistenMuteHandlers([this] { return FPrelistenMute; }, {}, [this] { TogglePlayerMute(); }, {});
    else
        SetPrelistenMuteHandlers({}, {}, {}, {});
}

void TLibraryFrm::DoInitSecondaryForm()
{
    SetDefaultFormFont(this);
}

// Prepares the window once. FInitDone is set only on the last line, so a refusal on the way leaves
// it false, and closeEvent then writes no settings.
void TLibraryFrm::Init()
{
    if (FInitDone)
        return;
    if (!IsProgramAllowed(QStringLiteral("pd3"))) {
        MyMessageBox(QStringLiteral("Application launch blocked due to insufficient user rights."),
                     QStringLiteral("User"), MB_OK | MB_ICONWARNING | MB_TASKMODAL);
        FTerminating = true;
        emit ProgramEnd();
        return;
    }
    TranslateWindow();

    SuPosSave1 = new TSuPosSave(this);
    SuPosSave1->SetKey(QStringLiteral("Trackvault"));
    SuPosSave1->SetIniFileName(UsrDir() + QStringLiteral("windowpos.ini"));
    SuPosSave1->RestorePos();
    // A stored position can lie on a screen that is no longer connected, so the place is checked
    // after it has been restored, not before.
    EnsureFormOnScreen(this);
    RestoreTreeColumns(FLV, FBaseIni->ListColumns);

    // The first argument is the program's own path and is dropped.
    const TLibraryCommandLine cmd = ParseLibraryCommandLine(QCoreApplication::arguments().mid(1));
    SetPlayerWindow(cmd.PlayerWnd);
    SetProfileText(cmd.Profile);
    // Without a profile on the command line, the one used last is taken. The name must be settled
    // before LoadLibraryProfile reads the file below.
    if (ProfileText().isEmpty()) {
        LoadLastProfileName();
        SetProfileText(ProfileFileName());
    }

    FLV->setFont(FBaseIni->ListViewFont->ToQFont());
    FModel->SetMarkEmptyTags(FBaseIni->MarkEmptyTags);
    ApplyListColor();
    FillLibraryMenus();
    try {
        TagsList1->SetTagsFN(GetTagsListFileName());
    } catch (const std::exception &) {
        // no tags list: the filter offers none
    }
    vc::LoadTagsList();

    // There are always five user columns. A missing name gets a numbered one counted from 1: with
    // two names stored, the third column reads "(user field 3)". This runs after TranslateWindow,
    // so these captions replace the ones set there.
    const QStringList fields = LoadCustomFieldNames();
    for (int i = 0; i < 5; ++i)
        FModel->SetCaption(colFirstUserField + i,
                           i < fields.size() ? fields[i] : QStringLiteral("(user field %1)").arg(i + 1));

    // The pre-listen engine: plug-ins of the audio library are not loaded here, the
    // decoder reads every format itself.
    FProfile = std::make_unique<TProfileStd>();
    SetProfile(FProfile.get());
    LoadLibraryProfile(false);
    // The model keeps working with this profile pointer, so the profile must outlive its use
    // there. The destructor clears the context for that reason.
    FModel->SetContext({FBaseIni->FilenameColumn != 0, FProfile.get()});
    if (GCreateAudio)
        CreatePrelistenEngine(FProfile.get(), FAudio, FPlayback);

    if (FBaseIni->LastBaseId != -1) {
        // The library stored last may have been deleted since. The refresh would then reach
        // CheckLibraryOpen with no library open and ask about creating one in the middle of
        // start-up. The flag makes it answer false silently.
        FNoCreatePrompt = true;
        SelectLibrary(FBaseIni->LastBaseId);
        FNoCreatePrompt = false;
    } else {
        UpdateCaption();
        UpdateStatus();
    }
    FInitDone = true;
}

// Reads the profile but keeps the pre-listen volume out of its control. Reading can overwrite
// RearVolume, so the value is set again afterwards: the one from before the read when AKeepVolume
// is set, else the one stored in this program's settings. A missing file leaves the profile as it
// was.
void TLibraryFrm::LoadLibraryProfile(bool AKeepVolume)
{
    const int volume = FProfile->RearVolume;
    if (!ProfileText().isEmpty() && QFileInfo::exists(ProfileText()))
        FProfile->Read(ProfileText());
    FProfile->RearVolume = AKeepVolume ? volume : FBaseIni->LastVolume;
}

// The present text is passed as the default of each lookup, so a missing key keeps the built-in
// wording. Columns are looked up by number, "c0" for the first, so the keys follow the column
// order of the model and not the order on screen.
void TLibraryFrm::TranslateWindow()
{
    const QString lang = GetLangFileName(QStringLiteral("lang_b.ini"));
    TranslateComponent(this, lang, QStringLiteral("Main.Captions"), QStringLiteral("Caption"), false);
    TranslateComponent(this, lang, QStringLiteral("Main.Menus"), QStringLiteral("Caption"), false);
    const vc::TIniFile ini(lang, vc::TIniFile::TQuotes::Raw);
    for (int i = 0; i < ColumnCount; ++i)
        FModel->SetCaption(i, ini.ReadString(QStringLiteral("Main.ListColumns"), QStringLiteral("c%1").arg(i),
                                             FModel->Caption(i)));
    for (int i = 0; i < FStrings.size(); ++i)
        FStrings[i] = ini.ReadString(QStringLiteral("Strings"), QStringLiteral("s%1").arg(i), FStrings[i]);
    LoadLanguageStrings();
}

void TLibraryFrm::closeEvent(QCloseEvent *AEvent)
{
    // Settings are written only after a complete start. A window that stopped early has no
    // restored columns or volume, and saving it would overwrite the good values with defaults. The
    // columns and the volume are put into FBaseIni first, and Save then writes them together.
    if (FInitDone && !FTerminating) {
        SuPosSave1->SavePos();
        SaveTreeColumns(FLV, FBaseIni->ListColumns);
        if (FProfile)
            FBaseIni->LastVolume = FProfile->RearVolume;
        FBaseIni->Save();
    }
    ClosePrelisten();
    AEvent->accept();
    emit ProgramEnd();
}

// ---- styles ----------------------------------------------------------------------------------

void TLibraryFrm::SetStyle(const QString &AName)
{
    FBaseIni->Style = AName;
    // Only the name is stored now. The style is applied when the posted message arrives, after the
    // calling menu handler has returned. Two quick changes post two messages, and both apply the
    // name stored last.
    PostMessage(FWnd, WM_TV_APPLY_STYLE, 0, 0);
}

void TLibraryFrm::ApplyStoredStyle()
{
    // Works on a copy of the name and stores it back after the attempt, so the setting and the
    // menu's check mark follow the name that came out of it. The list colour depends on the style
    // and is set last.
    QString name = FBaseIni->Style;
    if (!ApplyStyleName(name))
        MyMessageBox(vc::StyleLoadErrorText(), QStringLiteral("Error"), MB_OK | MB_ICONWARNING);
    FBaseIni->Style = name;
    ApplyListColor();
}

void TLibraryFrm::ApplyListColor()
{
    // clWindow stands for no colour of the user's own. In that case the list takes the base colour
    // of the current palette, under any style, and a chosen colour is used as it is. The model is
    // told the same colour as the view, so the two do not drift apart.
    const bool system = ValidStyleName(FBaseIni->Style).compare(QLatin1String("Windows"), Qt::CaseInsensitive) == 0;
    QPalette p = FLV->palette();
    if (FBaseIni->ListColor != clWindow || system) {
        const QColor c = FBaseIni->ListColor == clWindow ? QApplication::palette().color(QPalette::Base)
                                                          : ToQColor(FBaseIni->ListColor);
        p.setColor(QPalette::Base, c);
        FModel->SetListColor(c);
    } else {
        p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
        FModel->SetListColor(p.color(QPalette::Base));
    }
    FLV->setPalette(p);
}

// ---- the list ----------------------------------------------------------------------------------

QString TLibraryFrm::BuildOrderClause() const
{
    // A column without sort keys, or a missing database, gives an empty clause, and the rows then
    // come in the order the plain query returns.
    const QStringList keys = ColumnSortKeys(FSortColumn, FBaseIni->TitleSortArtist);
    if (keys.isEmpty() || !dmSQLite)
        return QString();
    return dmSQLite->LibraryOrderBy(keys, FSortDescending);
}

QString TLibraryFrm::BuildSelectQuery()
{
    // Besides returning the text, this fills FQueryParams and FFiltered. RefreshList passes the
    // same FQueryParams on to LibrarySelect, so the query and its parameters must come from the
    // same call. It can also open a dialog, through CheckLibraryOpen.
    if (!CheckLibraryOpen())
        return QString();
    // Starting from a fresh set matters for the tags: only one of the two tag fields is filled
    // below, and the other must not keep its value from the last query.
    FQueryParams = TLibraryBuildQueryParams();
    FQueryParams.LibraryId = FCurLibrary.Id;
    FQueryParams.Artist = edArtist->text();
    FQueryParams.Title = edTitle->text();
    FQueryParams.Album = edAlbum->text();
    FQueryParams.Genre = edGenre->text();
    FQueryParams.Year = edYear->text();
    FQueryParams.Comment = edComment->text();
    FQueryParams.Duration = edDuration->text();
    FQueryParams.Filename = edFilename->text();
    FQueryParams.Enabled = chFilterEnabled->isChecked();
    if (TagsList1->Exclude())
        FQueryParams.ExcludeTagsString = TagsList1->TagsString();
    else
        FQueryParams.TagsString = TagsList1->TagsString();
    FFiltered = false;
    for (const QString *s : {&FQueryParams.Artist, &FQueryParams.Title, &FQueryParams.Album, &FQueryParams.Year,
                             &FQueryParams.Genre, &FQueryParams.Comment, &FQueryParams.Duration,
                             &FQueryParams.Filename, &FQueryParams.TagsString})
        if (!s->isEmpty())
            FFiltered = true;
    const QString base = dmSQLite ? dmSQLite->LibraryBuildQuery(FQueryParams) : QString();
    // An empty query is how failure is reported, so the order clause must not be added to it:
    // RefreshList would take the result for a real query.
    if (base.isEmpty())
        return QString();
    return base + u' ' + BuildOrderClause();
}

// Runs the current query and replaces the rows. The result tells whether the library's total
// length came with it. If it did not, FTotalDuration still holds the old value and ReloadLibrary
// asks for it separately. When there is no query, the list is emptied.
bool TLibraryFrm::RefreshList()
{
    // The selection and the scroll position are lost when the model gets new rows, so they are
    // noted first. They are kept as row numbers, not as tracks: after a new sort order, row 5 is
    // selected again even if another track now stands there.
    const QList<int> sel = SelectedRows();
    const int first = sel.isEmpty() ? -1 : sel.first();
    const int vScroll = FLV->verticalScrollBar()->value(), hScroll = FLV->horizontalScrollBar()->value();
    FTotalTracks = 0;
    FLV->setUpdatesEnabled(false);
    QList<TLibraryTrack> rows;
    bool totalRead = false;
    FSelectQuery = BuildSelectQuery();
    if (!FSelectQuery.isEmpty() && dmSQLite) {
        int64_t total = FTotalDuration;
        if (dmSQLite->LibrarySelect(FSelectQuery, rows, FQueryParams, total)) {
            FTotalDuration = total;
            totalRead = true;
        }
    }
    FModel->SetRows(rows);
    FTotalTracks = int(rows.size());
    FLV->setUpdatesEnabled(true);
    FLV->verticalScrollBar()->setValue(vScroll);
    FLV->horizontalScrollBar()->setValue(hScroll);
    // This follows the scroll bars because SelectRow scrolls by itself if the row is out of sight.
    // A list that became shorter than the old row is left without a selection.
    if (first >= 0 && first < FModel->Count())
        SelectRow(first);
    return totalRead;
}

void TLibraryFrm::ReloadLibrary()
{
    // The list's query answers the library's total as well; it is asked for alone only
    // when that query did not run or failed.
    if (!RefreshList())
        FTotalDuration = dmSQLite && FCurLibrary.Id != -1 ? dmSQLite->LibraryGetDuration(FCurLibrary.Id) : -1;
    UpdateStatus();
}

void TLibraryFrm::FilterChanged()
{
    // Set while the Reset button clears the fields, which ends with one call of its own.
    if (FChangingSearch)
        return;
    RefreshList();
    UpdateStatus();
}

QString TLibraryFrm::StatusText() const
{
    return FStatusText->text();
}

void TLibraryFrm::UpdateStatus()
{
    // The last part is empty unless several rows are selected, and trimmed removes the space left
    // before it. With twelve tracks the text begins "Tracks: 12 Duration:".
    FStatusText->setText(QStringLiteral("%1: %2 %3: %4 %5")
                             .arg(FStrings[0])
                             .arg(FTotalTracks)
                             .arg(FStrings[1], FormatDurationMS(FTotalDuration, InterfaceString(51)), FSelectedTotals)
                             .trimmed());
}

// Adds up the playing time of the selection when it has at least two rows; otherwise the extra
// text disappears. It runs from the timer, after the selection has settled.
void TLibraryFrm::UpdateSelectedTotals()
{
    FSelectedTotals.clear();
    const QList<int> rows = SelectedRows();
    if (rows.size() > 1) {
        int64_t sum = 0;
        bool missing = false;
        for (int r : rows) {
            const TLibraryNodeData &n = FModel->Node(r);
            // A row's details may not have been read yet. Such a row is left out of the sum and is
            // not fetched for it, which keeps a large selection quick. The plus sign after the
            // time then says that the real length is greater than shown.
            if (!n.Entry) {
                missing = true;
                continue;
            }
            // A negative cue point means that it is not set, and the track's start or full length
            // stands in for it. With CueIn 2000, CueOut -1 and Duration 180000 the row counts
            // 178000. A CueIn or CueOut of 0 counts as set.
            const int64_t start = n.Entry->CueIn >= 0 ? n.Entry->CueIn : 0;
            const int64_t end = n.Entry->CueOut >= 0 ? n.Entry->CueOut : n.Entry->Duration;
            sum += end - start;
        }
        FSelectedTotals = QStringLiteral("| %1 %2: %3 %4: %5%6")
                              .arg(FStrings[2], FStrings[0])
                              .arg(rows.size())
                              .arg(FStrings[1], FormatDurationMS(sum, InterfaceString(51)),
                                   missing ? QStringLiteral("+") : QString());
    }
    UpdateStatus();
}

void TLibraryFrm::UpdateCaption()
{
    const QString t = FCurLibrary.Id == -1 ? QStringLiteral("Trackvault")
                                           : QStringLiteral("%1 - %2").arg(QStringLiteral("Trackvault"), FCurLibrary.Name);
    setWindowTitle(t);
    // The message window carries the same title as the visible one, so both are changed together.
    if (FWnd)
        SetWindowText(FWnd, t);
}

void TLibraryFrm::SortClick(int AColumn)
{
    // Clicks on one column go round in three steps: ascending, descending, unsorted. Another
    // column starts again at ascending. The file type column cannot be sorted by, so a click on it
    // takes any sorting away.
    if (AColumn == FSortColumn || AColumn == colFileType) {
        if (FSortDescending) {
            FSortColumn = -1;
            FSortDescending = false;
        } else {
            FSortDescending = true;
        }
        if (AColumn == colFileType)
            FSortColumn = -1;
    } else {
        FSortColumn = AColumn;
        FSortDescending = false;
    }
    FLV->header()->setSortIndicatorShown(FSortColumn >= 0);
    if (FSortColumn >= 0)
        FLV->header()->setSortIndicator(FSortColumn, FSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    RefreshList();
}

QList<int> TLibraryFrm::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : FLV->selectionModel()->selectedRows())
        rows << i.row();
    // The selection model returns rows in no promised order. Callers take the first element as the
    // topmost row, so the list is sorted here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TLibraryFrm::FocusedRow() const
{
    const QModelIndex i = FLV->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TLibraryFrm::SelectRow(int ARow)
{
    // Adds the row to the selection and makes it current, but does not clear the rest. Callers
    // that want a single row selected clear the selection first. A row out of range is ignored.
    if (ARow < 0 || ARow >= FModel->Count())
        return;
    const QModelIndex i = FModel->index(ARow, 0);
    FLV->selectionModel()->setCurrentIndex(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FLV->scrollTo(i);
}

void TLibraryFrm::SelectAll()
{
    FLV->selectAll();
}

void TLibraryFrm::InvertSelection()
{
    // Without rows there is no first or last cell to span the range between.
    if (FModel->Count() == 0)
        return;
    const QItemSelection all(FModel->index(0, 0), FModel->index(FModel->Count() - 1, ColumnCount - 1));
    FLV->selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

void TLibraryFrm::Prelisten()
{
    const int r = FocusedRow();
    if (r < 0)
        return;
    // TogglePlayerMute flips this flag, so each new pre-listen has to start from the unmuted
    // state.
    FPrelistenMute = false;
    try {
        ShowPrelisten(FModel->Node(r).FN, this);
    } catch (const std::exception &E) {
        ShowErrorMessage(QStringLiteral("An error has occurred: ") + QString::fromUtf8(E.what()));
    }
}

void TLibraryFrm::ShowFocusedLyrics()
{
    const int r = FocusedRow();
    if (r < 0)
        return;
    const TLibraryNodeData &n = FModel->Node(r);
    if (n.Entry && !n.Entry->Lyrics.isEmpty())
        vc::ShowLyrics(n.Entry->Lyrics, this);
}

bool TLibraryFrm::PrelistenGetNextTrack(int32_t &AIndex, bool, QString &AFileName)
{
    // Moves the list along with the pre-listen window: the given row becomes the only one
    // selected, and its file name is handed back. False at either end of the list says that there
    // is no such track.
    if (AIndex < 0 || AIndex >= FModel->Count())
        return false;
    FLV->selectionModel()->clearSelection();
    SelectRow(AIndex);
    AFileName = FModel->Node(AIndex).FN;
    return true;
}

int32_t TLibraryFrm::PrelistenGetInitialIndex()
{
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void TLibraryFrm::EnumBatchTracks(QStringList &AList, bool ASelectedOnly)
{
    // Adds the file names to AList without clearing it. The loaded details of those rows are
    // dropped at the same time, so they are read afresh after the batch and do not show values
    // from before it.
    QList<int> rows;
    if (ASelectedOnly) {
        rows = SelectedRows();
    } else {
        for (int i = 0; i < FModel->Count(); ++i)
            rows << i;
    }
    for (int r : rows) {
        AList << FModel->Node(r).FN;
        FModel->DropEntry(r);
    }
}

void TLibraryFrm::LoadShownRows()
{
    // The rows about to be drawn are read together; a row the view asks for otherwise is
    // read alone.
    if (FModel->Count() == 0)
        return;
    // A new list is laid out first, and that reads row 0 for the height of every row: it is
    // read with the rows the screen will show, by the row height of the screen before.
    if (!FModel->Node(0).Entry && FRowHeight > 0) {
        // When scrolling goes by rows, the bar's value already is the top row. When it goes by
        // pixels, it is divided by the row height: a value of 440 with rows of 22 gives row 20.
        int top = std::max(0, FLV->verticalScrollBar()->value());
        if (FLV->verticalScrollMode() == QAbstractItemView::ScrollPerPixel)
            top /= FRowHeight;
        // The division rounds up so that a partly visible last row is included. With a view of 600
        // and rows of 22, (600 + 21) / 22 is 28, so rows 20 to 47 are read.
        FModel->LoadRows(top, top + (FLV->viewport()->height() + FRowHeight - 1) / FRowHeight - 1, 0);
    }
    QHeaderView *h = FLV->header();
    // Columns can be moved and scrolled sideways, so the probe uses whichever column is at the
    // left edge and does not assume column 0.
    const int column = h->logicalIndexAt(0);
    if (column < 0)
        return;
    const int x = h->sectionViewportPosition(column) + 1;
    const int first = FLV->indexAt(QPoint(x, 0)).row();
    if (first < 0)
        return;
    int last = FLV->indexAt(QPoint(x, FLV->viewport()->height() - 1)).row();
    // A list shorter than the view has empty space at the bottom, where no row is found. The last
    // row is then the end of the range.
    if (last < 0)
        last = FModel->Count() - 1;
    FModel->LoadRows(first, last);
    // Kept for the next new list, whose first rows are read before it has been laid out. Until a
    // list has been painted once, the height is 0 and that early read is skipped.
    FRowHeight = FLV->visualRect(FModel->index(first, column)).height();
}

bool TLibraryFrm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Returning true keeps the event from the view, so Enter and Alt+click start the pre-listen
    // and do nothing else.
    if (AWatched == FLV && AEvent->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(AEvent);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            Prelisten();
            return true;
        }
    }
    // The rows are read before the paint event is passed on, and the event is not swallowed. The
    // view then finds the details loaded together and does not ask for them row by row.
    if (AWatched == FLV->viewport() && AEvent->type() == QEvent::Paint)
        LoadShownRows();
    if (AWatched == FLV->viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
        auto *m = static_cast<QMouseEvent *>(AEvent);
        if (m->button() == Qt::LeftButton && (m->modifiers() & Qt::AltModifier)) {
            Prelisten();
            return true;
        }
    }
    return QMainWindow::eventFilter(AWatched, AEvent);
}

// ---- libraries -----------------------------------------------------------------------------------

bool TLibraryFrm::CheckLibraryOpen()
{
    // The gate in front of commands that need a library. It offers to create one when none is
    // open. NewLibrary reports no result, and the user may cancel it, so the id is tested again
    // afterwards.
    if (FCurLibrary.Id != -1)
        return true;
    if (FNoCreatePrompt)
        return false;
    if (MyMessageBox(QStringLiteral("No music library is open. Please create or open a library using the Library "
                                    "menu. Do you want to create a new library now?"),
                     QStringLiteral("Library"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    NewLibrary();
    return FCurLibrary.Id != -1;
}

void TLibraryFrm::SelectLibrary(int32_t AId)
{
    // Starts from no library, so an id that is not in the list ends with none open. The list is
    // fetched here only when it is empty; a library created since the last fetch would not be
    // found.
    FCurLibrary.Id = -1;
    FCurLibrary.Name.clear();
    if (AId != -1) {
        if (FLibraryList.isEmpty() && dmSQLite)
            dmSQLite->LibraryGetList(FLibraryList);
        for (const TLibraryListItem &l : FLibraryList)
            if (l.Id == AId) {
                FCurLibrary = l;
                break;
            }
    }
    // The reload also runs when no library was found, which empties the list. On that path
    // CheckLibraryOpen asks about creating one, unless FNoCreatePrompt is set.
    ReloadLibrary();
    UpdateCaption();
    // The id that was really opened is stored, not the one asked for. A library that no longer
    // exists is thus remembered as -1, and the next start does not look for it.
    FBaseIni->LastBaseId = FCurLibrary.Id;
}

void TLibraryFrm::FillLibraryMenus()
{
    // Menu items carry positions in FLibraryList, so the menus and the list are always rebuilt
    // together. Refilling one alone would let an item open or delete a different library.
    for (QMenu *m : {Open1, Delete1, pmToolbarOpen, ImportFromLibrary1, Movetolibrary1, Copytolibrary1})
        m->clear();
    FLibraryList.clear();
    if (dmSQLite)
        dmSQLite->LibraryGetList(FLibraryList);
    if (FLibraryList.isEmpty()) {
        QAction *none = Open1->addAction(QStringLiteral("(none)"));
        none->setData(-1);
        none->setEnabled(false);
        for (QMenu *m : {pmToolbarOpen, ImportFromLibrary1, Delete1})
            CopyMenuItem(m->addAction(QString()), none);
        return;
    }
    for (int i = 0; i < FLibraryList.size(); ++i) {
        const QString name = FLibraryList[i].Name;
        QAction *open = Open1->addAction(name);
        open->setData(i);
        // The position is captured, not the id, so it is checked against the list again when the
        // item is chosen.
        connect(open, &QAction::triggered, this, [this, i] {
            if (i < FLibraryList.size())
                SelectLibrary(FLibraryList[i].Id);
        });
        CopyMenuItem(pmToolbarOpen->addAction(QString()), open);
        QAction *imp = ImportFromLibrary1->addAction(name);
        imp->setData(i);
        connect(imp, &QAction::triggered, this, [this, i] { ImportFromLibrary(i); });
        QAction *del = Delete1->addAction(name);
        del->setData(i);
        connect(del, &QAction::triggered, this, [this, i] { DeleteLibrary(i); });
        QAction *mv = Movetolibrary1->addAction(name);
        mv->setData(i);
        connect(mv, &QAction::triggered, this, [this, i] {
            if (i < FLibraryList.size())
                CopySelectionToLibrary(FLibraryList[i].Id, false);
        });
        QAction *cp = Copytolibrary1->addAction(name);
        cp->setData(i);
        connect(cp, &QAction::triggered, this, [this, i] {
            if (i < FLibraryList.size())
                CopySelectionToLibrary(FLibraryList[i].Id, true);
        });
    }
}

void TLibraryFrm::NewLibrary()
{
    QString name;
    if (!InputQuery(QStringLiteral("New library"), QStringLiteral("Name"), name))
        return;
    if (name.trimmed().isEmpty()) {
        MyMessageBox(QStringLiteral("Please specify library name"), QStringLiteral("New library"),
                     MB_OK | MB_ICONINFORMATION);
        return;
    }
    int32_t id = -1;
    if (dmSQLite && dmSQLite->LibraryCreate(name, id)) {
        // The menus come first because this also refreshes FLibraryList, where SelectLibrary looks
        // up the new id. In the opposite order the new library would not be found and none would
        // be open.
        FillLibraryMenus();
        SelectLibrary(id);
    } else {
        MyMessageBox(QStringLiteral("An error occurred while creating a music library. Please ensure that the name is "
                                    "not already in use and database configuration is correct."),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    }
}

void TLibraryFrm::RenameLibrary()
{
    if (FCurLibrary.Id == -1)
        return;
    QString name = FCurLibrary.Name;
    if (!InputQuery(QStringLiteral("Rename library"), QString(), name))
        return;
    // A name of blanks only is refused, but an accepted name is passed on with its outer blanks.
    if (name.trimmed().isEmpty()) {
        MyMessageBox(QStringLiteral("Library name can not be empty."), QStringLiteral("New library"),
                     MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (dmSQLite && dmSQLite->LibraryRename(FCurLibrary.Id, name)) {
        // FCurLibrary is a copy of a list item, so refilling the list does not change its name. It
        // is set here before the caption is built from it.
        FCurLibrary.Name = name;
        UpdateCaption();
        FillLibraryMenus();
    } else {
        MyMessageBox(QStringLiteral("An error occurred while creating a music library. Please ensure that the name is "
                                    "not already in use and database configuration is correct."),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    }
}

void TLibraryFrm::DeleteLibrary(int AIndex)
{
    if (AIndex < 0 || AIndex >= FLibraryList.size())
        return;
    // The id is taken before the question is asked. The position is good only until the list is
    // refilled, while the id keeps naming the same library.
    const int32_t id = FLibraryList[AIndex].Id;
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Delete library"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (dmSQLite && dmSQLite->LibraryDelete(id)) {
        // Only the deletion of the open library closes it; when another one is deleted, the shown
        // tracks stay.
        if (id == FCurLibrary.Id)
            SelectLibrary(-1);
        FillLibraryMenus();
    } else {
        MyMessageBox(QStringLiteral("An error occurred while deleting a library. Please check database settings"),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    }
}

void TLibraryFrm::ClearLibrary()
{
    if (!CheckLibraryOpen())
        return;
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Clear library"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (dmSQLite)
        dmSQLite->LibraryClear(FCurLibrary.Id);
    ReloadLibrary();
}

void TLibraryFrm::CopySelectionToLibrary(int32_t ATargetId, bool AKeep)
{
    if (!dmSQLite)
        return;
    // Copies the selected tracks, or moves them when AKeep is false. A track is deleted from the
    // open library only after the target has taken it, so a failed one stays where it was and is
    // counted. The rows are not reloaded inside the loop, which keeps the row numbers valid.
    int errors = 0;
    for (int r : SelectedRows()) {
        const TLibraryNodeData &n = FModel->Node(r);
        if (!dmSQLite->LibraryAddTrack(ATargetId, n.TrackId, n.FN))
            ++errors;
        else if (!AKeep)
            dmSQLite->LibraryDeleteTrack(FCurLibrary.Id, n.TrackId);
    }
    if (!AKeep) {
        // The open library's length changed with its rows.
        ReloadLibrary();
    }
    if (errors > 0)
        MyMessageBox(QStringLiteral("Operation complete with errors (number of errors: %1)").arg(errors),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

void TLibraryFrm::ImportFromLibrary(int AIndex)
{
    if (AIndex < 0 || AIndex >= FLibraryList.size() || !CheckLibraryOpen())
        return;
    const TLibraryListItem source = FLibraryList[AIndex];
    if (MyMessageBox(QStringLiteral("Add tracks from music library \"%1\"?").arg(source.Name), QStringLiteral("Import"),
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QList<TLibraryTrack> tracks;
    if (dmSQLite)
        dmSQLite->LibrarySelect(source.Id, tracks);
    RunImport(tracks);
}

void TLibraryFrm::RunImport(const QList<TLibraryTrack> &ATracks)
{
    // Only the file names are used. Passing -1 makes AddTrack find the id by name. The title
    // counts processed tracks, so a track that AddTrack refused is counted as well.
    RunWithProgress(int(ATracks.size()), [&](TProgressFrm &P, int I) {
        AddTrack(ATracks[I].FN, -1);
        P.SetTitle(QStringLiteral("Processed: %1 of %2").arg(I + 1).arg(ATracks.size()));
        P.SetProgressPos(I + 1);
        P.SetSubTitle(QString());
    });
}

void TLibraryFrm::RunWithProgress(int ACount, const std::function<void(TProgressFrm &, int)> &AStep)
{
    // The guard reloads the list however the run ends, including when a step raises, so tracks
    // added up to then are shown. By that time RunSteps has already closed its progress window.
    const auto reload = qScopeGuard([this] { ReloadLibrary(); });
    RunSteps(ACount, AStep);
}

void TLibraryFrm::RunSteps(int ACount, const std::function<void(TProgressFrm &, int)> &AStep)
{
    // The window can be closed and destroyed while events are processed, and the pointer then
    // becomes null. The loop tests it before each step for that reason.
    const QPointer<TProgressFrm> progress(TProgressFrm::Start(this));
    progress->SetProgressMax(ACount);
    const auto finish = qScopeGuard([&progress] { TProgressFrm::Finish(progress); });
    // Closing the window stops the run after the current file.
    for (int i = 0; i < ACount && progress && progress->isVisible(); ++i) {
        AStep(*progress, i);
        // Without this the progress window would neither repaint nor notice that it is being
        // closed, and the run could not be stopped.
        QCoreApplication::processEvents();
    }
}

// ---- adding tracks ---------------------------------------------------------------------------

bool TLibraryFrm::AddTrack(const QString &AFileName, int64_t ATrackId)
{
    // Adds one file to the open library and says whether the database took it. The cheap tests on
    // the type come first, so an unsuitable file gets no track id. An id of -1 asks for it to be
    // looked up by name.
    if (FCurLibrary.Id == -1 || !dmSQLite)
        return false;
    // Only the last suffix counts, in lower case and with its dot: "Song.MP3" gives ".mp3".
    const QString ext = QStringLiteral(".") + QFileInfo(AFileName).suffix().toLower();
    const bool video = IsVideoFile(AFileName);
    if (!FBaseIni->IncludeAudio && !video)
        return false;
    if (!FBaseIni->IncludeVideo && video)
        return false;
    if (!IsSupportedExtension(ext))
        return false;
    int64_t id = ATrackId;
    if (id == -1)
        id = dmSQLite->GetTrackId(AFileName, true);
    if (id == -1)
        return false;
    TPlaylistEntry t;
    t.Reset();
    const TTagEditResult r = GetTrackInfo(AFileName, t, rfAddInfo, nullptr);
    if (r.testFlag(TTagEditResultItem::trAdd)) {
        bool changed = false;
        if (t.DateAdded.trimmed().isEmpty()) {
            // One fixed form in every locale.
            t.DateAdded = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            changed = true;
        }
        // The tempo from the tag is used only when none is stored, so a value entered earlier is
        // not overwritten.
        if (t.BPM.trimmed().isEmpty() && !t.BPM_Tag.trimmed().isEmpty()) {
            t.BPM = RoundBPMText(t.BPM_Tag);
            changed = true;
        }
        // Files whose information was already complete are not written to.
        if (changed)
            SaveTrackInfo(AFileName, t, sfInfoOnly);
    }
    if (!r.testFlag(TTagEditResultItem::trLength))
        GetMediaDuration(AFileName, t.TrackId >= 0 ? t.TrackId : id);
    return dmSQLite->LibraryAddTrack(FCurLibrary.Id, id, AFileName);
}

void TLibraryFrm::AddFiles(const QStringList &AFiles)
{
    // The title shows both counts, but the second one only once something has failed, for example
    // "Added: 3 unable to add: 1".
    int added = 0, failed = 0;
    RunWithProgress(int(AFiles.size()), [&](TProgressFrm &P, int I) {
        if (AddTrack(AFiles[I], -1))
            ++added;
        else
            ++failed;
        P.SetTitle(QStringLiteral("Added: %1 %2")
                       .arg(added)
                       .arg(failed > 0 ? QStringLiteral("unable to add: %1").arg(failed) : QString()));
        P.SetSubTitle(AFiles[I]);
    });
}

void TLibraryFrm::AddFolder(const QString &APath)
{
    if (!CheckLibraryOpen() || APath.isEmpty())
        return;
    QString path = APath;
    if (path.endsWith(u'*'))
        path.chop(1);
    // Keeps the text up to the last slash. "/music/rock" stores "/music/", so the dialog next
    // opens where the neighbouring folders are; a path that ends in a slash is stored whole.
    FBaseIni->LastDir = path.left(path.lastIndexOf(u'/') + 1);
    try {
        SearchDirWithProgress(QStringLiteral("Adding tracks..."), path, [this](QStringList AList) { AddFiles(AList); });
    } catch (const std::exception &E) {
        ShowErrorMessage(QStringLiteral("An error has occurred: ") + QString::fromUtf8(E.what()));
    }
}

void TLibraryFrm::AddFileClick()
{
    // Asked before the dialog opens, so nobody chooses files that then have no library to go to.
    if (!CheckLibraryOpen())
        return;
    const QStringList files = ChooseFiles();
    if (!files.isEmpty())
        AddFiles(files);
}

void TLibraryFrm::AddFolderClick()
{
    if (!CheckLibraryOpen())
        return;
    // Each folder is a search and a run of its own, and the list is reloaded after each run.
    for (const QString &f : ChooseFolders())
        AddFolder(f);
}

void TLibraryFrm::ImportClick()
{
    if (!CheckLibraryOpen())
        return;
    const QString fn = ChooseImportFile();
    if (!fn.isEmpty())
        ImportPlaylistFile(fn);
}

void TLibraryFrm::ImportPlaylistFile(const QString &AFileName)
{
    QList<TLibraryTrack> tracks;
    QString error;
    // The suffix decides the reader: "xml" goes to the XML one, anything else is read as M3U. Both
    // only collect names with the id -1, and the import itself starts after the error test. A list
    // that fails half-way therefore adds nothing.
    if (QFileInfo(AFileName).suffix().toLower() != QLatin1String("xml")) {
        TPlaylistEntryArr entries;
        if (!QFileInfo(AFileName).isReadable()) {
            error = QStringLiteral("Unable to read file: ") + AFileName;
        } else {
            const int rc = LoadM3U(AFileName, entries, false);
            if (rc != 0)
                error = QStringLiteral("Unable to read the playlist (error %1): %2").arg(rc).arg(AFileName);
        }
        for (const TPlaylistEntry &e : entries)
            tracks.append({-1, e.Filename});
    } else {
        QList<TPlaylistEntry> entries;
        error = LoadXmlTrackList(AFileName, entries);
        for (const TPlaylistEntry &e : entries)
            tracks.append({-1, e.Filename});
    }
    // A list that cannot be read says why instead of adding nothing without a word.
    if (!error.isEmpty()) {
        ShowErrorMessage(QStringLiteral("An error has occurred: ") + error);
        return;
    }
    RunImport(tracks);
}

void TLibraryFrm::AddDroppedPaths(const QStringList &APaths)
{
    QStringList files;
    // Folders are searched and added as they come, while single files are gathered and added in
    // one run at the end.
    for (const QString &p : APaths) {
        if (QFileInfo(p).isDir())
            AddFolder(p);
        else
            files << p;
    }
    if (!files.isEmpty())
        AddFiles(files);
}

void TLibraryFrm::dragEnterEvent(QDragEnterEvent *AEvent)
{
    // A drag from within this program has a source widget and is refused. The list allows
    // dragging, so without this test its own tracks could be dropped back on it.
    if (AEvent->mimeData()->hasUrls() && AEvent->source() == nullptr)
        AEvent->acceptProposedAction();
}

void TLibraryFrm::dropEvent(QDropEvent *AEvent)
{
    // Only files on this computer are taken; links to web pages and the like are passed over.
    QStringList paths;
    for (const QUrl &u : AEvent->mimeData()->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    AEvent->acceptProposedAction();
    // The drop's source waits for it to end; the tracks are added afterwards.
    QMetaObject::invokeMethod(this, [this, paths] { AddDroppedPaths(paths); }, Qt::QueuedConnection);
}

// ---- the track editor and the player ---------------------------------------------------------

void TLibraryFrm::CuebenchClick()
{
    const int r = FocusedRow();
    if (r < 0)
        return;
    // The id and the window handle are copied into the closing handler. The editor can stay open
    // for a long time, and by then the list may hold other rows, so the row must not be referred
    // to.
    const TLibraryNodeData &n = FModel->Node(r);
    const int64_t id = n.TrackId;
    const HWND self = FWnd;
    if (!StartCuebench(n.FN, FWnd, this, [self, id] { PostMessage(self, WM_TV_CUEBENCH_ENDED, WPARAM(id), 0); }))
        MyMessageBox(QStringLiteral("Error starting Cuebench."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

void TLibraryFrm::CuebenchEnded(int64_t ATrackId)
{
    // Drops the loaded details of the tracks that the editor may have changed: the one it was
    // started with, found by id, and those it moved through, found by name regardless of case. The
    // rows themselves stay in the list.
    const QStringList files = TakeCuebenchRefreshList();
    for (int i = 0; i < FModel->Count(); ++i) {
        const TLibraryNodeData &n = FModel->Node(i);
        bool hit = n.TrackId == ATrackId;
        for (const QString &f : files)
            if (!hit && f.compare(n.FN, Qt::CaseInsensitive) == 0)
                hit = true;
        if (hit)
            FModel->DropEntry(i);
    }
}

// Answers the editor's request for another track: -1 for the one before the first selected row, 1
// for the one after it. With row 4 selected, a step of 1 sends row 5 and selects it. A step of 0,
// no selection, a row beyond either end or a failed sending is answered with the message that
// there is no track, so the editor gets an answer on each path.
void TLibraryFrm::TrackRequest(int AStep, HWND ACuebench)
{
    const QList<int> sel = SelectedRows();
    if (AStep == 0 || sel.isEmpty()) {
        vc::SendNoTrackFile(ACuebench);
        return;
    }
    // The track being left is noted first, since it may have been edited. CuebenchEnded reads the
    // noted names and refreshes their rows.
    AddCuebenchRefreshFile(FModel->Node(sel.first()).FN);
    int target = sel.first();
    if (AStep == -1)
        target = sel.first() - 1;
    else if (AStep == 1)
        target = sel.first() + 1;
    bool sent = false;
    if (target >= 0 && target < FModel->Count()) {
        FModel->Entry(target);
        const QString fn = FModel->Node(target).FN;
        QString err;
        if (vc::SendTrackFile(ACuebench, FWnd, fn, err)) {
            AddCuebenchRefreshFile(fn);
            sent = true;
            FLV->selectionModel()->clearSelection();
            SelectRow(target);
            FLV->viewport()->update();
        } else {
            // Told after this message, not inside it: the editor gets its answer first.
            qWarning().noquote() << err;
            QTimer::singleShot(0, this, [err] { MyMessageBox(err, QStringLiteral("Error"), MB_OK | MB_ICONERROR); });
        }
    }
    if (!sent)
        vc::SendNoTrackFile(ACuebench);
}

void TLibraryFrm::TogglePlayerMute()
{
    // The flag changes even without a player, because the pre-listen window reads it through the
    // handler set in FormShow. The player is told 0 while the flag is on and 1 while it is off.
    FPrelistenMute = !FPrelistenMute;
    const HWND player = PlayerWindow();
    if (!player)
        return;
    if (!vc::TrackListReceiverReady(player))
        return;
    LRESULT answer = 0;
    // A plain send would wait for the player without end. This one gives up after five seconds, or
    // at once if the player hangs, and the answer is not used.
    SendMessageTimeout(player, WM_TV_PRELISTEN_MUTE, FPrelistenMute ? 0 : 1, 0, SMTO_ABORTIFHUNG, 5000, &answer);
}

LRESULT TLibraryFrm::WndProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    switch (AMsg) {
    // The step travels as an unsigned parameter, so a step of -1 arrives as the largest value.
    // Going through the signed 64-bit type brings it back to -1.
    case vc::kTrackFileRequest: TrackRequest(int(int64_t(AWParam)), HWND(ALParam)); return 0;
    case WM_TV_CUEBENCH_ENDED: CuebenchEnded(int64_t(AWParam)); return 0;
    case WM_TV_APPLY_STYLE: ApplyStoredStyle(); return 0;
    case WM_TV_PRELISTEN_MUTE: {
        // The track editor's pre-listen notice goes on to the player as it came.
        if (const HWND player = PlayerWindow()) {
            LRESULT r = 0;
            SendMessageTimeout(player, WM_TV_PRELISTEN_MUTE, AWParam, ALParam, SMTO_ABORTIFHUNG, 5000, &r);
        }
        return 0;
    }
    default: return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
    }
}
