/*
 * Runs the generator's main window: binds the current preset to the controls, handles its file,
 * and generates playlists on a worker thread. UpdateInterface carries the settings into the
 * controls and UpdateParams carries them back, so saving and generating both call UpdateParams
 * first. Generate gives the worker copies of the settings; its lines and progress come back
 * through ReportLine and GenProgress, and its list goes to a temporary file that
 * DeleteTempPlaylist removes once it no longer fits the preset. FModified decides whether
 * AskToSave asks, and FGenCount keeps Generate to one run at a time.
 */
#include "listsmith/listsmith_main.h"

#include "controls/centerform.h"
#include "controls/formbase.h"
#include "controls/stylemenu.h"
#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/suthread.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "generator/gen.h"
#include "generator/gen_channel.h"
#include "generator/gen_model.h"
#include "generator/gen_store.h"
#include "listsmith/frm_importpreset.h"
#include "listsmith/frm_multiple.h"
#include "listsmith/frm_progress.h"
#include "listsmith/frm_relatedartists.h"
#include "listsmith/frm_repeatdialogs.h"
#include "listsmith/frm_saveprsquery.h"
#include "listsmith/ls_exchange.h"
#include "core/tracklisthandover.h"
#include "listsmith/ls_intervalmenu.h"
#include "listsmith/ls_lang.h"
#include "listsmith/ls_structure.h"
#include "controls/frm_toplayer.h"
#include "player/playout/ui/frm_selectpreset.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"
#include "ui/vc_styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QThread>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Gives back the widget it names, so creating, naming and storing fit into one expression. The
// names matter later: ApplyEnabling finds the interval buttons by them, and FormShow finds the
// splitter by its own.
template <class T> T *Named(T *AWidget, const QString &AName)
{
    AWidget->setObjectName(AName);
    return AWidget;
}

TSuButtonAcc *Button(QWidget *AParent, const QString &AName, const QString &ACaption, const QString &AHint = {})
{
    auto *b = Named(new TSuButtonAcc(ACaption, AParent), AName);
    if (!AHint.isEmpty())
        b->setToolTip(AHint);
    b->setAutoDefault(false);
    return b;
}

// A click on the label opens the preset chooser.
class TClickFilter : public QObject
{
public:
    TClickFilter(QObject *AParent, std::function<void()> AOnClick) : QObject(AParent), F(std::move(AOnClick)) {}

protected:
    // Returning true ends the event here. A release on the preset label therefore does not travel
    // on to the panel behind it, whose own filter would open the chooser a second time.
    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton) {
            F();
            return true;
        }
        return QObject::eventFilter(AObject, AEvent);
    }

private:
    std::function<void()> F;
};

} // namespace


using namespace vc::ls;

TListsmithFrm::TListsmithFrm(const QStringList &AArguments, QWidget *AParent)
    : QMainWindow(AParent), FArguments(AArguments)
{
    setObjectName(QStringLiteral("ListsmithFrm"));
    setWindowTitle(QStringLiteral("Listsmith"));
    setMinimumSize(655, 497);
    resize(639, 458);
    AllowPlayerMessages();
    // The endpoint the records name as their sender.
    FWnd = AllocateHWnd([](HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); },
                        QStringLiteral("TListsmithFrm"), QStringLiteral("Listsmith"));
    BuildWindow();
    // FormCreate
    DoInitSecondaryForm();
    // Styles are registered before the stored one is applied, and both steps follow BuildWindow,
    // because SetStyle ends by colouring the frame of the Preset panel.
    RegisterListsmithStyles();
    SetStyle(ComGenSettings()->StyleName);
}

TListsmithFrm::~TListsmithFrm()
{
    // An estimate runs on its own copies but on the program's database: it ends first.
    SetGenAbort(true);
    // The wait is bounded: 3000 rounds of 10 ms, about 30 seconds. It covers estimates as well as
    // a generation run, and both are told to stop before it begins.
    for (int i = 0; i < 3000 && (RunningEstimates() > 0 || Generating()); ++i)
        QThread::msleep(10);
    CloseGenerationProgress();
    if (FWnd)
        DeallocateHWnd(FWnd);
}

void TListsmithFrm::DoInitSecondaryForm() { SetDefaultFormFont(this); }

// ---- building -----------------------------------------------------------------------------

void TListsmithFrm::BuildWindow()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *root = new QVBoxLayout(central);

    auto *top = new QHBoxLayout;
    Label27 = Named(new QLabel(QStringLiteral("Preset:"), central), QStringLiteral("Label27"));
    QFont bold = Label27->font();
    bold.setBold(true);
    Label27->setFont(bold);
    Preset = Named(new TSuPanel(central), QStringLiteral("Preset"));
    Preset->setCursor(Qt::PointingHandCursor);
    Preset->setMinimumHeight(24);
    auto *pl = new QHBoxLayout(Preset);
    pl->setContentsMargins(6, 2, 6, 2);
    PresetText = Named(new QLabel(Preset), QStringLiteral("PresetText"));
    pl->addWidget(PresetText);
    // The label covers part of the panel and receives the clicks made on it, so label and panel
    // each need a filter for the whole area to react.
    PresetText->installEventFilter(new TClickFilter(this, [this] { OpenPreset(); }));
    Preset->installEventFilter(new TClickFilter(this, [this] { OpenPreset(); }));
    pmPreset = new QMenu(this);
    Named(pmPreset->addAction(QStringLiteral("Rename..."), this, [this] { RenamePreset(); }), QStringLiteral("Rename1"));
    pmPreset->addSeparator();
    Named(pmPreset->addAction(QStringLiteral("Copy preset name"), this,
                              [this] { QApplication::clipboard()->setText(ShownPresetName()); }),
          QStringLiteral("Copypresetname1"));
    Preset->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Preset, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmPreset->popup(Preset->mapToGlobal(p)); });
    btNew = Button(central, QStringLiteral("btNew"), QString(), QStringLiteral("New"));
    btOpen = Button(central, QStringLiteral("btOpen"), QString(), QStringLiteral("Load"));
    btSave = Button(central, QStringLiteral("btSave"), QString(), QStringLiteral("Save"));
    btDelete = Button(central, QStringLiteral("btDelete"), QString(), QStringLiteral("Delete"));
    const std::pair<TSuButtonAcc *, QStyle::StandardPixmap> icons[] = {{btNew, QStyle::SP_FileIcon},
                                                                      {btOpen, QStyle::SP_DialogOpenButton},
                                                                      {btSave, QStyle::SP_DialogSaveButton},
                                                                      {btDelete, QStyle::SP_TrashIcon}};
    for (const auto &[b, icon] : icons)
        b->setIcon(style()->standardIcon(icon));
    connect(btNew, &QPushButton::clicked, this, [this] { NewPreset(); });
    connect(btOpen, &QPushButton::clicked, this, [this] { OpenPreset(); });
    connect(btSave, &QPushButton::clicked, this, [this] { FrSavePreset(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { DeletePreset(); });
    top->addWidget(Label27);
    top->addWidget(Preset, 1);
    for (auto *b : {btNew, btOpen, btSave, btDelete})
        top->addWidget(b);
    root->addLayout(top);

    PageControl1 = Named(new QTabWidget(central), QStringLiteral("PageControl1"));
    PageControl1->addTab(BuildStructurePage(), QStringLiteral("Structure"));
    PageControl1->addTab(BuildSettingsPage(), QStringLiteral("Settings"));
    mReport = Named(new QPlainTextEdit(PageControl1), QStringLiteral("mReport"));
    mReport->setReadOnly(true);
    mReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    PageControl1->addTab(mReport, QStringLiteral("Log"));
    // The pages get their names by position. The list must follow the order of the addTab calls
    // above, and a further tab needs a further name here, or the index runs past the end.
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->widget(i)->setObjectName(QStringList{"tsStructure", "tsSettings", "tsLog"}[i]);
    root->addWidget(PageControl1, 1);

    auto *bottom = new QHBoxLayout;
    btnGen = Button(central, QStringLiteral("btnGen"), QStringLiteral("Generate"));
    btnGen->setFont(bold);
    btRunNowOpt = Named(new QToolButton(central), QStringLiteral("btRunNowOpt"));
    btRunNowOpt->setArrowType(Qt::DownArrow);
    btRunNowOpt->setToolTip(QStringLiteral("Additional generate options"));
    pmGenerate = new QMenu(this);
    Generatemultipleplaylists1 = Named(pmGenerate->addAction(QStringLiteral("Generate multiple playlists..."), this,
                                                             [this] { GenerateMultiple(); }),
                                       QStringLiteral("Generatemultipleplaylists1"));
    Createevent1 = Named(pmGenerate->addAction(QStringLiteral("Create event"), this, [this] { CreateEvent(); }),
                         QStringLiteral("Createevent1"));
    // Stays disabled until FormShow has found a player endpoint among the arguments. The export
    // button also waits for a finished list, which GenProgress reports.
    Createevent1->setEnabled(false);
    connect(btRunNowOpt, &QToolButton::clicked, this,
            [this] { pmGenerate->popup(btRunNowOpt->mapToGlobal(QPoint(0, btRunNowOpt->height()))); });
    btnExport = Button(central, QStringLiteral("btnExport"), QStringLiteral("Export to player"));
    btnExport->setEnabled(false);
    btnSavePlaylist = Button(central, QStringLiteral("btnSavePlaylist"), QStringLiteral("Save playlist..."));
    btStyle = Button(central, QStringLiteral("btStyle"), QStringLiteral("Style"));
    pmStyle = new QMenu(this);
    for (const QString &n : QStringList{QStringLiteral("Windows")} + ListsmithStyleNames()) {
        QAction *a = pmStyle->addAction(n);
        a->setCheckable(true);
        // The action's text doubles as the style's name. Mnemonic marks are stripped before it is
        // used, so a style name must not hold an '&' of its own.
        connect(a, &QAction::triggered, this, [this, a] { SetStyle(QString(a->text()).remove(u'&')); });
        if (n == QStringLiteral("Windows"))
            pmStyle->addSeparator();
    }
    connect(btStyle, &QPushButton::clicked, this, [this] {
        // The menu is built once, so the check mark is set afresh at each opening, from the name
        // SetStyle stored last.
        CheckStyleMenu(pmStyle, ComGenSettings()->StyleName);
        pmStyle->popup(btStyle->mapToGlobal(QPoint(0, btStyle->height())));
    });
    Button3 = Button(central, QStringLiteral("Button3"), QStringLiteral("Help..."));
    btnExit = Button(central, QStringLiteral("btnExit"), QStringLiteral("Exit"));
    Button10 = Button(central, QStringLiteral("Button10"), QStringLiteral("About..."));
    Button10->hide();
    connect(btnGen, &QPushButton::clicked, this, [this] { Generate(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { ExportToPlayer(); });
    connect(btnSavePlaylist, &QPushButton::clicked, this, [this] { SavePlaylist(); });
    connect(Button3, &QPushButton::clicked, this,
            [] { ShowHelpFile(QStringLiteral("%1::/listsmith.htm").arg(GetHelpFileName())); });
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(btnGen);
    bottom->addWidget(btRunNowOpt);
    bottom->addWidget(btnExport);
    bottom->addWidget(btnSavePlaylist);
    bottom->addStretch();
    bottom->addWidget(btStyle);
    bottom->addWidget(Button3);
    bottom->addWidget(Button10);
    bottom->addWidget(btnExit);
    root->addLayout(bottom);

    // Never shown: the label only holds the question AskToSave puts, so that the translation of
    // the window's captions in FormShow can reach it like any other text.
    txSavePreset = Named(new QLabel(QStringLiteral("Save current preset?"), central), QStringLiteral("txSavePreset"));
    txSavePreset->hide();
}

QWidget *TListsmithFrm::BuildSettingsPage()
{
    // Made without a parent; addTab in BuildWindow makes the tab widget its owner.
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    // One menu serves all four repeat rows. Each row's button tells it through PopupFor which box
    // to fill and what to do after a choice.
    IntervalMenu = new TIntervalMenu(this);
    int row = 0;
    // Builds one row of the grid and hands the new widgets out through the reference parameters.
    // The button's name is the box's name plus "Menu", such as "uNoRptArtMenu", and ApplyEnabling
    // relies on that pattern.
    auto repeatRow = [&](QCheckBox *&ACheck, const QString &ACheckName, const QString &ACaption, TLsUpDown *&AUpDown,
                         const QString &AUpDownName, QLabel *&ALabel) {
        ACheck = Named(new QCheckBox(ACaption, page), ACheckName);
        AUpDown = Named(new TLsUpDown(page), AUpDownName);
        // In minutes: 100800 / 1440 makes 70 days the longest protection that can be entered.
        AUpDown->setRange(0, 100800);
        AUpDown->setSuffix(QStringLiteral(" min"));
        auto *menu = Named(new QToolButton(page), AUpDownName + QStringLiteral("Menu"));
        menu->setText(QStringLiteral("..."));
        ALabel = Named(new QLabel(page), AUpDownName + QStringLiteral("Label"));
        // The handlers below run long after this call has returned. They capture these plain
        // pointer copies, since the reference parameters and the lambda's other locals are gone by
        // then.
        TLsUpDown *ud = AUpDown;
        QLabel *lb = ALabel;
        // valueChanged also fires when UpdateInterface loads a preset, so this handler only
        // refreshes the label. The modified mark is left to OnStep and to the callback of the
        // interval menu.
        connect(ud, &QSpinBox::valueChanged, this, [ud, lb] { ShowUpDownMinutes(ud, lb); });
        ud->OnStep = [this] { SetModified(); };
        connect(menu, &QToolButton::clicked, this, [this, ud, menu, lb] {
            IntervalMenu->PopupFor(ud, [this, ud, lb] { ShowUpDownMinutes(ud, lb); SetModified(); }, menu);
        });
        g->addWidget(ACheck, row, 0);
        g->addWidget(AUpDown, row, 1);
        g->addWidget(menu, row, 2);
        g->addWidget(ALabel, row, 3);
        ++row;
    };
    repeatRow(cbNoRptArtist, QStringLiteral("cbNoRptArtist"), QStringLiteral("Do not repeat artist for:"), uNoRptArt,
              QStringLiteral("uNoRptArt"), lbNoRptArt);
    repeatRow(cbNoRptTrack, QStringLiteral("cbNoRptTrack"), QStringLiteral("Do not repeat track for:"), uNoRptTrack,
              QStringLiteral("uNoRptTrack"), lbNoRptTrack);
    repeatRow(chNoRptAlbum, QStringLiteral("chNoRptAlbum"), QStringLiteral("Do not repeat album for:"), uNoRptAlbum,
              QStringLiteral("uNoRptAlbum"), lbNoRptAlbum);
    chNoRepeatAlbumSameArtist = Named(new QCheckBox(QStringLiteral("Only compare albums from the same artist"), page),
                                      QStringLiteral("chNoRepeatAlbumSameArtist"));
    g->addWidget(chNoRepeatAlbumSameArtist, row++, 0, 1, 4, Qt::AlignLeft);
    chNoRepeatAlbumSameArtist->setContentsMargins(20, 0, 0, 0);
    repeatRow(chNoRptTitle, QStringLiteral("chNoRptTitle"), QStringLiteral("Do not repeat title for:"), uNoRptTitle,
              QStringLiteral("uNoRptTitle"), lbNoRptTitle);
    auto check = [&](QCheckBox *&ACheck, const QString &AName, const QString &ACaption) {
        ACheck = Named(new QCheckBox(ACaption, page), AName);
        g->addWidget(ACheck, row++, 0, 1, 4);
    };
    check(chRemoveRemix, QStringLiteral("chRemoveRemix"), QStringLiteral("Remove remix info"));
    check(chUseLastPlayed, QStringLiteral("chUseLastPlayed"), QStringLiteral("Take into account the Last Played tag"));
    chPlaylistWindow = Named(new QCheckBox(QStringLiteral("Repeat protection: Take into account tracks in the playlist window"),
                                           page),
                             QStringLiteral("chPlaylistWindow"));
    btPlaylistWindowOptions = Button(page, QStringLiteral("btPlaylistWindowOptions"), QStringLiteral("..."));
    btPlaylistWindowOptions->setMaximumWidth(32);
    auto *pw = new QHBoxLayout;
    pw->addWidget(chPlaylistWindow);
    pw->addSpacing(4);
    pw->addWidget(btPlaylistWindowOptions);
    pw->addStretch();
    g->addLayout(pw, row++, 0, 1, 4);
    check(chEmptyOnError, QStringLiteral("chEmptyOnError"), QStringLiteral("On error, create empty playlist"));
    check(chFilterNonPlayable, QStringLiteral("chFilterNonPlayable"), QStringLiteral("Filter non playable tracks"));
    auto *ov = new QHBoxLayout;
    ov->addWidget(Named(new QLabel(QStringLiteral("Amount of track overlap:"), page), QStringLiteral("Label13")));
    // The box shows seconds with one decimal while the setting is kept in milliseconds: 1200
    // appears as 1.2, and the upper limit of 100 stands for 100000.
    uOverlapAmount = Named(new TSuNumberBox(page), QStringLiteral("uOverlapAmount"));
    uOverlapAmount->SetMode(TNumberBoxMode::nbmFloat);
    uOverlapAmount->SetDecimal(1);
    uOverlapAmount->SetSmallStep(0.1);
    uOverlapAmount->SetMinValue(0);
    uOverlapAmount->SetMaxValue(100);
    ov->addWidget(uOverlapAmount);
    ov->addWidget(Named(new QLabel(QStringLiteral("sec"), page), QStringLiteral("Label14")));
    ov->addStretch();
    g->addLayout(ov, row++, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    Button6 = Button(page, QStringLiteral("Button6"), QStringLiteral("Related artists"));
    Button8 = Button(page, QStringLiteral("Button8"), QStringLiteral("Multiple artists"));
    Button7 = Button(page, QStringLiteral("Button7"), QStringLiteral("Matching rules"));
    for (auto *b : {Button6, Button8, Button7})
        buttons->addWidget(b);
    buttons->addStretch();
    g->addLayout(buttons, row++, 0, 1, 4);
    // The empty row after the last one and the unused column 4 take the spare room, which keeps
    // the controls together at the top left when the window grows.
    g->setRowStretch(row, 1);
    g->setColumnStretch(4, 1);

    // Clicking a check box is an edit of the preset (except the two below).
    for (QCheckBox *c : {cbNoRptArtist, cbNoRptTrack, chNoRptAlbum, chNoRepeatAlbumSameArtist, chNoRptTitle,
                         chRemoveRemix, chUseLastPlayed, chPlaylistWindow})
        connect(c, &QCheckBox::toggled, this, [this] {
            ApplyEnabling();
            // UpdateInterface ticks these boxes itself, and that fires toggled as well. Without
            // the test, loading a preset would count as an edit.
            if (!FLoadingInterface)
                SetModified();
        });
    for (QCheckBox *c : {chEmptyOnError, chFilterNonPlayable})
        connect(c, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
    connect(btPlaylistWindowOptions, &QPushButton::clicked, this, [this] {
        // The dialog works on the settings object and not on the controls, so what the controls
        // show is written there first. The two dialogs for multiple artists and matching rules
        // need the same step.
        UpdateParams();
        TPlaylistOptionsFrm f(GenSettings(), this);
        f.exec(); // its limits do not make the preset modified
    });
    connect(Button6, &QPushButton::clicked, this, [this] {
        TArtistListFrm f(this);
        f.exec();
        // Saved whichever way the dialog was closed. The preset's modified mark is left alone, as
        // the dialog was not given the preset.
        SaveComGenSettings();
    });
    connect(Button8, &QPushButton::clicked, this, [this] {
        UpdateParams();
        if (ShowGenMultipleArtists(GenSettings(), ComGenSettings(), this))
            SetModified();
    });
    connect(Button7, &QPushButton::clicked, this, [this] {
        UpdateParams();
        TMatchingFrm f(GenSettings(), this);
        if (f.exec() == QDialog::Accepted)
            SetModified();
    });
    return page;
}

void TListsmithFrm::ApplyEnabling()
{
    // The enabled states are worked out afresh from the check boxes, so this can run after any
    // change, a load included. A disabled box keeps its number, and UpdateParams still stores it:
    // unticking and ticking a row again loses nothing.
    const std::tuple<QCheckBox *, QSpinBox *, QLabel *> rows[] = {{cbNoRptArtist, uNoRptArt, lbNoRptArt},
                                                                 {cbNoRptTrack, uNoRptTrack, lbNoRptTrack},
                                                                 {chNoRptAlbum, uNoRptAlbum, lbNoRptAlbum},
                                                                 {chNoRptTitle, uNoRptTitle, lbNoRptTitle}};
    for (const auto &[c, ud, lb] : rows) {
        ud->setEnabled(c->isChecked());
        lb->setEnabled(c->isChecked());
        // The interval button has no field of its own and is found by name. If the name pattern
        // changes in BuildSettingsPage alone, nothing is found here and the button stays usable
        // beside a disabled box.
        if (auto *menu = findChild<QToolButton *>(ud->objectName() + QStringLiteral("Menu")))
            menu->setEnabled(c->isChecked());
    }
    chNoRepeatAlbumSameArtist->setEnabled(chNoRptAlbum->isChecked());
    chRemoveRemix->setEnabled(chNoRptTitle->isChecked());
    // These three make up the playlist length and follow Label32, which is a check box despite its
    // name.
    for (QSpinBox *s : {uLenD, uLenH, uLenM})
        s->setEnabled(Label32->isChecked());
}

// ---- settings binding -----------------------------------------------------------------------

void TListsmithFrm::UpdateInterface()
{
    const TGenSettings *s = GenSettings();
    // Up until the method returns, whichever way that happens, so the rebuilding of the category
    // list at the end still runs under it.
    FLoadingInterface = true;
    const auto done = qScopeGuard([this] { FLoadingInterface = false; });
    cbNoRptArtist->setChecked(s->DontRepeatArtist);
    uNoRptArt->setValue(s->DontRepeatArtistMin);
    cbNoRptTrack->setChecked(s->DontRepeatTrack);
    uNoRptTrack->setValue(s->DontRepeatTrackMin);
    chNoRptAlbum->setChecked(s->DontRepeatAlbum);
    uNoRptAlbum->setValue(s->DontRepeatAlbumMin);
    chNoRepeatAlbumSameArtist->setChecked(s->DontRepeatAlbumSameArtist);
    chNoRptTitle->setChecked(s->DontRepeatTitle);
    uNoRptTitle->setValue(s->DontRepeatTitleMin);
    chRemoveRemix->setChecked(s->DetectRemixes);
    chUseLastPlayed->setChecked(s->UseLastPlayed);
    chPlaylistWindow->setChecked(s->UsePlaylistWindowTracks);
    chEmptyOnError->setChecked(s->EmptyOnError);
    chFilterNonPlayable->setChecked(s->FilterNonPlayable);
    uOverlapAmount->SetValue(s->OverlapAmount / 1000.0);
    Label32->setChecked(s->UseLen);
    // Len counts minutes. 1565 gives 1565 / 1440 = 1 day, then 125 / 60 = 2 hours, then 1565 % 60
    // = 5 minutes; UpdateParams puts them together again as 1440 + 120 + 5.
    uLenD->setValue(s->Len / 1440);
    uLenH->setValue(s->Len % 1440 / 60);
    uLenM->setValue(s->Len % 60);
    // setValue emits nothing when the number stays the same, so a label could keep its old text,
    // or none at all for a first 0. The labels are therefore refreshed by hand.
    for (const auto &[ud, lb] : {std::pair{uNoRptArt, lbNoRptArt}, std::pair{uNoRptTrack, lbNoRptTrack},
                                 std::pair{uNoRptAlbum, lbNoRptAlbum}, std::pair{uNoRptTitle, lbNoRptTitle}})
        ShowUpDownMinutes(ud, lb);
    ApplyEnabling();
    UpdateCategoryList();
}

void TListsmithFrm::UpdateParams()
{
    // Takes over just what these controls hold. The group, the categories and the parts are not
    // touched here. A new control needs its line both here and in UpdateInterface, otherwise its
    // value is lost at the next load or save.
    TGenSettings *s = GenSettings();
    s->DontRepeatArtist = cbNoRptArtist->isChecked();
    s->DontRepeatArtistMin = uNoRptArt->value();
    s->DontRepeatTrack = cbNoRptTrack->isChecked();
    s->DontRepeatTrackMin = uNoRptTrack->value();
    s->DontRepeatAlbum = chNoRptAlbum->isChecked();
    s->DontRepeatAlbumMin = uNoRptAlbum->value();
    s->DontRepeatAlbumSameArtist = chNoRepeatAlbumSameArtist->isChecked();
    s->DontRepeatTitle = chNoRptTitle->isChecked();
    s->DontRepeatTitleMin = uNoRptTitle->value();
    s->DetectRemixes = chRemoveRemix->isChecked();
    s->UseLastPlayed = chUseLastPlayed->isChecked();
    s->UsePlaylistWindowTracks = chPlaylistWindow->isChecked();
    s->EmptyOnError = chEmptyOnError->isChecked();
    s->FilterNonPlayable = chFilterNonPlayable->isChecked();
    // The box holds tenths: counted in tenths, 0.7 s is 700 ms and not 699.
    s->OverlapAmount = int(std::lround(uOverlapAmount->Value() * 10)) * 100;
    s->UseLen = Label32->isChecked();
    s->Len = uLenD->value() * 1440 + uLenH->value() * 60 + uLenM->value();
}

// ---- start and end --------------------------------------------------------------------------

void TListsmithFrm::showEvent(QShowEvent *AEvent)
{
    QMainWindow::showEvent(AEvent);
    // Minimizing, hiding and showing can bring this event more than once. FormShow loads the last
    // preset, so a second run would replace what the user has edited since.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TListsmithFrm::FormShow()
{
    // A list left in the temporary file by an earlier session is not a result of this window.
    DeleteTempPlaylist();
    for (const QString &a : FArguments)
        if (a.startsWith(QStringLiteral("-plwnd="), Qt::CaseInsensitive)) {
            bool ok = false;
            // "-plwnd=" has seven characters; "-plwnd=1234" gives endpoint 1234. Text that is not
            // a plain decimal number gives 0, which stands for "no player" throughout this class.
            // With several such arguments the last one counts.
            const qulonglong v = a.mid(7).trimmed().toULongLong(&ok);
            PlayerHandle = ok ? HWND(v) : 0;
        }
    Createevent1->setEnabled(PlayerHandle != 0);
    if (!CheckStartRights(PlayerHandle)) {
        // The program ends without entering its loop (ListsmithStarted).
        FStartAllowed = false;
        // closeEvent looks at FStartAllowed too: without it, it neither asks nor writes settings,
        // since no preset was loaded and no place was set.
        hide();
        return;
    }
    btnExport->setEnabled(false);
    btnSavePlaylist->setEnabled(false);

    const QString lang = GenLangFileName();
    vc::LoadLanguageStringsFrom(PlayerLangFileName());
    SetTranslationStringsFileName(PlayerLangFileName());
    TranslateComponent(this, lang, QStringLiteral("MainForm"), QStringLiteral("Caption"), false);
    TranslateComponent(this, lang, QStringLiteral("Main.Hints"), QStringLiteral("Hint"), false);
    // Has to come after the translation, to copy translated hints, and before the shortcut is
    // added below. Copying afterwards would give the second pair "(Ctrl+Up) (Ctrl+Up)" and the
    // like.
    BitBtn3->setToolTip(BitBtn11->toolTip());
    BitBtn2->setToolTip(BitBtn12->toolTip());
    for (TSuButtonAcc *b : {BitBtn11, BitBtn3})
        b->setToolTip(QStringLiteral("%1 (Ctrl+Up)").arg(b->toolTip()));
    for (TSuButtonAcc *b : {BitBtn12, BitBtn2})
        b->setToolTip(QStringLiteral("%1 (Ctrl+Down)").arg(b->toolTip()));
    SetDurationUnitNames(QStringLiteral("d"), QStringLiteral("h"), QStringLiteral("m"));

    TComGenSettings *com = ComGenSettings();
    LoadPreset(com->LastPreset);
    PresetText->setText(com->LastPreset);
    Showindexnumber1->setChecked(com->ShowNumberInRotation);

    // closeEvent stores 1 for a maximized window and 0 for a normal one; with any other value the
    // window is centred. A stored size below the window's minimum is raised to it.
    if (com->State == 1)
        setWindowState(Qt::WindowMaximized);
    else if (com->State == 0)
        setGeometry(com->X, com->Y, std::max(com->W, minimumWidth()), std::max(com->H, minimumHeight()));
    else if (PlayerHandle != 0)
        // An endpoint has no place on the screen: the screen under the pointer stands for
        // the player's monitor.
        CenterFormOnMonitor(this, QGuiApplication::screenAt(QCursor::pos()));
    else
        SetPosition();
    // A stored place may lie on a monitor that is no longer attached.
    EnsureFormOnScreen(this);

    UpdateInterface();
    FModified = false;
    if (auto *split = findChild<QSplitter *>(QStringLiteral("Splitter1"))) {
        const int w = split->width();
        // The outer panes get equal sizes that already add up to the full width. QSplitter fits
        // the sizes to the room there is, so what counts is that both lists come out alike.
        split->setSizes({w / 2, btRight->sizeHint().width() + 8, w / 2});
    }
    PageControl1->setCurrentIndex(0);
    // With a strong focus policy the two lists can be reached with the Tab key as well as by a
    // click.
    if (SystemIni() && SystemIni()->ScreenReaderMode)
        for (QWidget *w : {static_cast<QWidget *>(ListView1), static_cast<QWidget *>(ListView2)})
            w->setFocusPolicy(Qt::StrongFocus);
    ActivityIndicator1->hide();
}

void TListsmithFrm::SetPosition() { CenterFormOnMonitor(this, nullptr); }

void TListsmithFrm::closeEvent(QCloseEvent *AEvent)
{
    // The worker's engine belongs to this window: it ends first.
    if (Generating()) {
        // The close is put off rather than refused. When the worker ends, its queued call finds
        // FCloseWhenDone set and closes the window again, and that second attempt gets past this
        // test.
        SetGenAbort(true);
        FCloseWhenDone = true;
        AEvent->ignore();
        return;
    }
    if (FStartAllowed) {
        UpdateParams();
        if (!AskToSave()) {
            AEvent->ignore();
            return;
        }
        TComGenSettings *com = ComGenSettings();
        // While maximized, the stored place and size keep their earlier values, so the measures of
        // the full screen never replace those of the normal window.
        if (isMaximized()) {
            com->State = 1;
        } else {
            com->State = 0;
            com->X = geometry().x();
            com->Y = geometry().y();
            com->W = width();
            com->H = height();
        }
        SaveComGenSettings();
    }
    FGen.reset();
    CloseGenerationProgress();
    AEvent->accept();
}

// ---- preset operations ------------------------------------------------------------------------

QString TListsmithFrm::ShownPresetName() const { return PresetText->text(); }
// The form in which the shown name can be a file name. RenamePreset and DeletePreset find the
// preset's file by it.
QString TListsmithFrm::CleanName() const { return RemoveInvalidFileNameChars(ShownPresetName()); }

void TListsmithFrm::DeleteTempPlaylist()
{
    // File and buttons go together: once the list is removed, neither button may offer it.
    // BuildWindow makes both buttons one after the other, so one null test serves for the two.
    QFile::remove(GetGeneratorTempFileName(0));
    if (btnExport) {
        btnExport->setEnabled(false);
        btnSavePlaylist->setEnabled(false);
    }
}

bool TListsmithFrm::AskToSave()
{
    if (!FModified)
        return true;
    // True tells the caller to go on. Yes passes on the answer of FrSavePreset, which is false for
    // an empty name or a failed write, so a close or a switch of preset stops there and the edits
    // stay.
    switch (MyMessageBox(txSavePreset->text(), QStringLiteral("Preset"), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return FrSavePreset();
    case IDNO:
        return true;
    default:
        return false;
    }
}

void TListsmithFrm::LoadPreset(const QString &PN)
{
    // An empty name, as on a first start, reads no file; the controls are then filled from the
    // settings as they stand.
    if (!PN.isEmpty())
        LoadGenPreset(PN, GenSettings());
    UpdateInterface();
    UpdatePartList(false);
    // Cleared last, because refreshing the controls and the part list above may run handlers that
    // set it.
    FModified = false;
}

void TListsmithFrm::OpenPreset()
{
    // FBusy is up while a preset file is being written or deleted. The question comes before
    // anything is changed, so Cancel leaves the present preset whole.
    if (FBusy || !AskToSave())
        return;
    TComGenSettings *com = ComGenSettings();
    TPresetListFrm f(this);
    if (com->PrsW > 0 && com->PrsH > 0)
        f.resize(com->PrsW, com->PrsH);
    const bool ok = f.exec() == QDialog::Accepted && !f.PresetName.isEmpty();
    // The chooser's size is kept after a cancel too.
    com->PrsW = f.width();
    com->PrsH = f.height();
    if (!ok)
        return;
    com->LastPreset = f.PresetName;
    // Back to the defaults first: a value that the new file leaves out must not stay over from the
    // preset before.
    GenSettings()->Assign(TGenSettings());
    LoadPreset(f.PresetName);
    PresetText->setText(RemoveInvalidFileNameChars(f.PresetName));
    DeleteTempPlaylist();
}

void TListsmithFrm::NewPreset()
{
    if (!AskToSave())
        return;
    PresetText->clear();
    ComGenSettings()->LastPreset.clear();
    TGenSettings *s = GenSettings();
    s->Group.clear();
    s->GetCategories()->Clear();
    s->GetParts()->Clear();
    s->Len = 0;
    s->UseLen = false;
    s->DontRepeatArtist = false;
    s->DontRepeatArtistMin = 0;
    s->DontRepeatArtistComparePercent = 100;
    s->DontRepeatTrack = false;
    s->DontRepeatTrackMin = 0;
    s->DontRepeatAlbum = false;
    s->DontRepeatAlbumMin = 0;
    s->DontRepeatTitle = false;
    s->DontRepeatTitleMin = 0;
    // In milliseconds; the settings page shows it as 2.5.
    s->OverlapAmount = 2500;
    s->UsePlaylistWindowTracks = false;
    s->UseLastPlayed = true;
    UpdateInterface();
    UpdatePartList(false);
    DeleteTempPlaylist();
    // Set after the refreshes, unlike in LoadPreset. A new preset counts as unsaved from the
    // start, so AskToSave asks about it and GenerateMultiple refuses it.
    FModified = true;
}

bool TListsmithFrm::FrSavePreset()
{
    QString name = CleanName();
    QString group = GenSettings()->Group;
    if (!ShowSavePresetDialog(name, group, this))
        return true;
    if (name.trimmed().isEmpty()) {
        MyMessageBox(QStringLiteral("Preset name cannot be empty"), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    FBusy = true;
    const auto idle = qScopeGuard([this] { FBusy = false; });
    // Done only after the dialog was accepted and the name found not empty, so a cancel leaves the
    // settings object as it was.
    UpdateParams();
    // The typed name may hold characters a file name cannot. From here on the file, the label and
    // LastPreset share the cleaned form.
    name = RemoveInvalidFileNameChars(name);
    GenSettings()->Group = group;
    QString error;
    // After a failed write the label, LastPreset and the modified mark stay as they were, so the
    // preset still counts as unsaved and can be saved again.
    if (!SaveGenPreset(name, GenSettings(), &error)) {
        MyMessageBox(error, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    FModified = false;
    PresetText->setText(name);
    ComGenSettings()->LastPreset = name;
    return true;
}

void TListsmithFrm::RenamePreset()
{
    const QString old = CleanName();
    // Renaming is saving under another name and then deleting the old file. In this order a failed
    // save never costs the old preset. When the save dialog is cancelled the shown name has not
    // changed, so the comparison below ends the method before anything is deleted.
    if (!FrSavePreset())
        return;
    // Preset files are named after presets, and their names do not tell case apart.
    if (old.isEmpty() || CleanName().compare(old, Qt::CaseInsensitive) == 0)
        return;
    FBusy = true;
    DeleteGenPreset(old);
    FBusy = false;
}

void TListsmithFrm::DeletePreset()
{
    if (MyMessageBox(QStringLiteral("Are you sure you want to delete preset?"), QStringLiteral("Question"),
                     MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    FBusy = true;
    // Empty for a preset that was never saved: there is no file to delete. The settings in the
    // window stay in either case; the file and the shown name go.
    const QString name = CleanName();
    if (!name.isEmpty())
        DeleteGenPreset(name);
    PresetText->clear();
    FBusy = false;
}

// ---- generation -------------------------------------------------------------------------------

void TListsmithFrm::ReportLine(const QString &S)
{
    // Appending and trimming are painted as one change, which avoids flicker while many lines come
    // in.
    mReport->setUpdatesEnabled(false);
    mReport->appendPlainText(S);
    // Trimmed in blocks, not line by line. At 2001 lines the cursor selects from the start over
    // 501 line ends, which leaves 1500, and the next trim comes only after 501 more lines.
    if (mReport->document()->blockCount() > 2000) {
        QTextCursor c(mReport->document());
        c.movePosition(QTextCursor::Start);
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 501);
        c.removeSelectedText();
    }
    mReport->setUpdatesEnabled(true);
}

void TListsmithFrm::GenProgress(int AWParam, int ALParam)
{
    // The kinds of message: 0 moves the bar to ALParam, 1 ends the run, 2 says that a list is
    // ready. Generate's worker sends 1 itself after an exception, so the progress window is closed
    // then too.
    switch (AWParam) {
    case 0:
        // Null while no progress window is open; such a message is dropped. Positions above 1000
        // are cut to it, and the taskbar takes its value from the bar, so both show the same.
        if (TProgressFrm *p = GenerationProgress()) {
            p->SetProgress(std::min(ALParam, 1000));
            SetTaskbarProgress(this, TBPF_NORMAL, p->pbProgress->value(), p->pbProgress->maximum());
        }
        break;
    case 1: {
        bool advanced = false;
        // One category with SrcPosAutoAdvance among the engine's parts is enough to take the
        // places over; parts without a category are passed by.
        if (FGen)
            for (const TCategory2 *c : FGen->Parts())
                advanced = advanced || (c->Cat && c->Cat->SrcPosAutoAdvance);
        if (advanced && FGenPreset) {
            // The run moved its sources on in its copy: the preset takes the new places.
            TCategories *cats = GenSettings()->GetCategories();
            TCategories *ran = FGenPreset->GetCategories();
            // Matched by id and not by position, so the two lists need not agree in order or
            // length, and a category known to only one of them is passed over.
            for (int i = 0; i < ran->Count(); ++i)
                for (int j = 0; j < cats->Count(); ++j)
                    if (cats->Items(j)->CategoryID == ran->Items(i)->CategoryID)
                        cats->Items(j)->SrcPos = ran->Items(i)->SrcPos;
            // The new places are in memory only; the mark makes sure the user is asked to save
            // them.
            FModified = true;
        }
        CloseGenerationProgress();
        break;
    }
    case 2:
        // Exporting also needs a player to send to, while saving to a file does not.
        btnExport->setEnabled(PlayerHandle != 0);
        btnSavePlaylist->setEnabled(true);
        break;
    default:
        break;
    }
}

void TListsmithFrm::Generate()
{
    if (FGenCount->load() != 0) {
        MyMessageBox(QStringLiteral("Please wait for the current operation to finish and try again later."),
                     QStringLiteral("Error"), MB_OK | MB_ICONWARNING);
        return;
    }
    UpdateParams();
    mReport->clear();
    // The engine holds plain pointers to the copies of the last run, so it has to go before they
    // are replaced. The new engine is made once all three new copies are in place.
    FGen.reset();
    // The worker reads these copies, so edits made in the window during the run do not reach it.
    // What the run changes in them comes back through GenProgress.
    TGenCopies copies = MakeGenCopies();
    FGenPreset = std::move(copies.Preset);
    FGenGlobal = std::move(copies.Global);
    FGenCom = std::move(copies.Com);
    FGen = std::make_unique<TGen>(FGenPreset.get(), FGenCom.get(), FGenGlobal.get());
    // Both handlers touch widgets, which Qt allows only on the GUI thread, while the engine
    // reports from the worker. That is why each is wrapped for this window's thread.
    FGen->OnReportLine = ReportOnThreadOf(this, [this](const QString &S) { ReportLine(S); });
    FGen->OnProgress = ProgressOnThreadOf(this, [this](int w, int l) { GenProgress(w, l); });
    if (FGenPreset->UsePlaylistWindowTracks && PlayerHandle != 0)
        vc::RequestPlaylistWindow(PlayerHandle, FGen->TempPlaylistId());
    PageControl1->setCurrentWidget(mReport);
    // An earlier run that was stopped may have left the flag up, and the new one would then end at
    // once.
    SetGenAbort(false);
    DeleteTempPlaylist();
    TGen *gen = FGen.get();
    QPointer<TListsmithFrm> self(this);
    // The plain engine pointer holds for the whole run: a second Generate is refused while the
    // count is up, and closeEvent puts the close off. The window may be gone when the queued call
    // arrives, so it is reached through a QPointer, and the counter through a pointer of the
    // worker's own.
    TThread *t = TSuThread::CreateAnonymousThread(
        [gen, self, counter = FGenCount] {
            // Runs after an exception as well. The count goes down before the close is posted, and
            // the close itself happens on the application's thread, since a worker must not touch
            // the window.
            const auto done = qScopeGuard([&] {
                --*counter;
                QMetaObject::invokeMethod(qApp, [self] {
                    if (self && self->FCloseWhenDone)
                        self->close();
                }, Qt::QueuedConnection);
            });
            try {
                gen->GeneratePlaylist(QString(), true, true);
                gen->SaveM3UFile(GetGeneratorTempFileName(0));
            } catch (const std::exception &e) {
                gen->Report(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
                // The engine may have stopped before its own end message, so the end is reported
                // here; otherwise the progress window would stay open.
                if (gen->OnProgress)
                    gen->OnProgress(1, 0);
            }
        },
        QStringLiteral("ListsmithGenerate"), false);
    // Counted from here, so a second "Generate" before the worker runs is refused too;
    // the worker counts its end.
    ++*FGenCount;
    t->Start();
    ShowGenerationProgress(this);
}

void TListsmithFrm::ExportToPlayer()
{
    if (PlayerHandle == 0)
        return;
    TToPlayerFrm f(this);
    f.SetInsPos(ComGenSettings()->ExportType);
    if (f.exec() != QDialog::Accepted)
        return;
    const int pos = f.InsPos();
    // Remembered only after OK, and offered first the next time. It reaches the file when
    // closeEvent saves the common settings.
    ComGenSettings()->ExportType = pos;
    if (!SendPlaylistToPlayer(PlayerHandle, pos))
        MyMessageBox(QStringLiteral("The player did not answer: the playlist was not sent."),
                     QStringLiteral("Export to player"), MB_OK | MB_ICONWARNING);
}

void TListsmithFrm::CreateEvent()
{
    if (PlayerHandle == 0)
        return;
    const QString name = ShownPresetName();
    if (name.isEmpty()) {
        MyMessageBox(QStringLiteral("Please save preset before using this feature."), QStringLiteral("Preset not saved"),
                     MB_OK | MB_ICONWARNING);
        return;
    }
    // The command carries the preset's name and none of its settings, as in "generate Morning".
    // That is why a preset without a name is refused above. FWnd is passed as the sender.
    SendNewEventCommand(PlayerHandle, FWnd, QStringLiteral("generate ") + name);
}

void TListsmithFrm::SavePlaylist()
{
    QString fn;
    // When set, this function stands in for the file dialog. An empty answer from it counts as a
    // cancel, just as with the dialog.
    if (ChooseSaveFile) {
        fn = ChooseSaveFile();
    } else {
        QFileDialog d(this);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setNameFilters({QStringLiteral("M3U Playlist (UTF-8) (*.m3u8)"), QStringLiteral("M3U Playlist (*.m3u)")});
        d.setDefaultSuffix(QStringLiteral("m3u8"));
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            fn = d.selectedFiles().constFirst();
    }
    // The list is written from the engine of the last run, which is kept until the next Generate
    // or the close. Before the first run there is none.
    if (fn.isEmpty() || !FGen)
        return;
    FGen->SaveM3UFile(fn);
}

void TListsmithFrm::GenerateMultiple()
{
    // The dialog gets the preset's name, not the settings, so edits that are not yet saved would
    // have no way into its runs.
    if (FModified) {
        MyMessageBox(QStringLiteral("Please save preset before using this feature."), QStringLiteral("Preset not saved"),
                     MB_OK | MB_ICONWARNING);
        return;
    }
    TMultiGenFrm f(this);
    f.PresetName = ShownPresetName();
    f.SetPlayerWnd(PlayerHandle);
    f.exec();
}

void TListsmithFrm::ImportCategories()
{
    TImportFrm f(GenSettings(), this);
    // The callback marks the change, not the result of exec, so an import counts however the
    // dialog is closed afterwards, and the category list is refreshed right after each one.
    f.OnImported = [this] {
        SetModified();
        UpdateCategoryList();
    };
    f.exec();
}

// ---- look -------------------------------------------------------------------------------------

void TListsmithFrm::SetStyle(const QString &AName)
{
    QString name = AName;
    if (!ApplyStyleName(name))
        MyMessageBox(vc::StyleLoadErrorText(), QStringLiteral("Error"), MB_OK | MB_ICONWARNING);
    // What is stored is the local name as it stands after ApplyStyleName, also when the load
    // failed and the message was shown. The menu takes its check mark from this value.
    ComGenSettings()->StyleName = name;
    // Comes last because it reads the application's palette, which the new style may have changed.
    ApplyFrameColor();
}

void TListsmithFrm::ApplyFrameColor()
{
    const TColor list = vc::QColorToTColor(QApplication::palette().color(QPalette::Base));
    // A light list background, from luminance 150 up, gets the dark grey frame 4144959 (63 in each
    // channel), a darker one the lighter grey 9868950 (150 in each). With equal channels the byte
    // order of red and blue makes no difference.
    Preset->SetFrameColor(ColorLuminance(list) >= 150 ? 4144959 : 9868950);
}
