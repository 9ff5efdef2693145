#include "spotwright/ui/frm_adssettings.h"

#include "controls/suaccessible.h"
#include "controls/valuebars.h"
#include "core/datafolder.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "player/scheduler/ui/frm_event.h"
#include "player/scheduler/ui/frm_sweepers.h"
#include "spotwright/sw_program.h"
#include "spotwright/sw_settings.h"
#include "spotwright/ui/frm_adsblockdialogs.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using vc::ColorDialogCustomColors;
using vc::LoadColorDialogCustomColors;
using vc::QColorToTColor;
using vc::TColorToQColor;
using vc::TFillersFrm;

namespace {

const char *kFont = "FontColor";
const char *kBack = "BackColor";

template <class T> T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

QCheckBox *Check(QWidget *AParent, const char *AName, const QString &ACaption)
{
    return Named(new QCheckBox(ACaption, AParent), AName);
}

QSpinBox *Spin(QWidget *AParent, const char *AName, int AMin, int AMax)
{
    auto *s = Named(new QSpinBox(AParent), AName);
    s->setRange(AMin, AMax);
    return s;
}

QLabel *Label(QWidget *AParent, const QString &ACaption, const char *AName = nullptr)
{
    auto *l = new QLabel(ACaption, AParent);
    if (AName)
        l->setObjectName(QString::fromLatin1(AName));
    return l;
}

QLabel *ColorPanel(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *p = Named(new QLabel(AText, AParent), AName);
    p->setAlignment(Qt::AlignCenter);
    p->setFrameShape(QFrame::Box);
    p->setAutoFillBackground(true);
    p->setMinimumSize(80, 24);
    return p;
}

QHBoxLayout *Row(std::initializer_list<QWidget *> AWidgets, bool AStretch = true)
{
    auto *r = new QHBoxLayout;
    for (QWidget *w : AWidgets)
        r->addWidget(w);
    if (AStretch)
        r->addStretch();
    return r;
}

// The numbers 0 .. ACount-1 as checkable rows.
QListWidget *NumberList(QWidget *AParent, const char *AName, int ACount)
{
    auto *l = Named(new QListWidget(AParent), AName);
    for (int i = 0; i < ACount; ++i) {
        auto *item = new QListWidgetItem(QString::number(i), l);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return l;
}

// A folder as the work-folder check compares it: canonical where it exists, otherwise
// made absolute and clean; never with a trailing "/".
QString FolderKey(const QString &AFolder)
{
    if (AFolder.isEmpty())
        return {};
    const QFileInfo fi(AFolder);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

} // namespace

namespace vc::sw {

bool CheckWorkFolders(const QString &ACurrentWorkFolder)
{
    QStringList folders;
    bool current = false;
    const auto fromFile = [&](const QString &AFile) {
        if (AFile == GetCurrentSettingsFileName()) {
            folders << ACurrentWorkFolder;
            current = true;
            return;
        }
        TSpotwrightIni s;
        // A profile that cannot be read shares no folder with anyone.
        if (QFileInfo::exists(AFile) && s.Read(AFile))
            folders << s.WorkFolder;
    };
    fromFile(GetDefaultSettingsFileName());
    for (const QString &name : GetProfileList())
        fromFile(GetProfileFileName(name));
    if (!current)
        folders << ACurrentWorkFolder; // the current profile was never saved yet
    QSet<QString> seen;
    for (const QString &f : std::as_const(folders)) {
        const QString key = FolderKey(f);
        if (seen.contains(key))
            return false;
        seen.insert(key);
    }
    return true;
}

} // namespace vc::sw

TSettingsFrm::TSettingsFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("SettingsFrm"));
    setWindowTitle(QStringLiteral("Settings"));
    resize(DPISize(424), DPISize(506));
    auto *root = new QVBoxLayout(this);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    root->addWidget(PageControl1);

    // ---- "Settings"
    auto *p1 = Named(new QWidget, "tsSettings");
    auto *l1 = new QVBoxLayout(p1);
    auto *wd = Label(p1, QStringLiteral("Working directory"), "lbWorkDir");
    QFont bold = wd->font();
    bold.setBold(true);
    wd->setFont(bold);
    l1->addWidget(wd);
    l1->addWidget(Label(p1, QStringLiteral("Folder where generated playlists and events are placed:"), "lbWorkFolder"));
    Edit1 = Named(new QLineEdit(p1), "Edit1");
    Button3 = Named(new TSuButtonAcc(QStringLiteral("..."), p1), "Button3");
    Button3->setAccessibleName(QStringLiteral("Working directory"));
    l1->addLayout(Row({Edit1, Button3}, false));
    chContainer = Check(p1, "chContainer", QStringLiteral("Pack all items into a container"));
    l1->addWidget(chContainer);
    auto *lbContainer = Label(p1, QStringLiteral("Name container"), "lbContainerName");
    edContainerName = Named(new QLineEdit(p1), "edContainerName");
    Button8 = Named(new TSuButtonAcc(QStringLiteral("?"), p1), "Button8");
    l1->addLayout(Row({lbContainer, edContainerName, Button8}, false));
    chGenerateEmpty = Check(p1, "chGenerateEmpty", QStringLiteral("Generate playlists for empty blocks"));
    chEmptyIntro = Check(p1, "chEmptyIntro", QStringLiteral("Include intro"));
    chEmptyOutro = Check(p1, "chEmptyOutro", QStringLiteral("Include outro"));
    chEmptySweeper = Check(p1, "chEmptySweeper", QStringLiteral("Include sweeper"));
    l1->addWidget(chGenerateEmpty);
    l1->addLayout(Row({chEmptyIntro, chEmptyOutro, chEmptySweeper}));
    cbResolveTypeConflicts = Check(p1, "cbResolveTypeConflicts",
                                   QStringLiteral("Resolve \"two ads of the same type\" conflicts automatically"));
    l1->addWidget(cbResolveTypeConflicts);
    l1->addWidget(Label(p1, QStringLiteral("Save playlist as"), "rgPlaylistFormat"));
    rbFormatM3U = Named(new QRadioButton(QStringLiteral("m3u (ANSI)"), p1), "rbFormatM3U");
    rbFormatM3U8 = Named(new QRadioButton(QStringLiteral("m3u8 (UTF-8)"), p1), "rbFormatM3U8");
    l1->addLayout(Row({rbFormatM3U, rbFormatM3U8}));
    l1->addWidget(Label(p1, QStringLiteral("Playlist filename template"), "lbFilenameTmplt"));
    edFilenameTmplt = Named(new QLineEdit(p1), "edFilenameTmplt");
    edFilenameTmplt->setToolTip(QStringLiteral("%n - week day number %d - week day %h - hour %m - minute"));
    l1->addWidget(edFilenameTmplt);
    l1->addWidget(Label(p1, QStringLiteral("Instance name"), "lbInstanceName"));
    edInstanceName = Named(new QLineEdit(p1), "edInstanceName");
    l1->addWidget(edInstanceName);
    lbProfileName = Label(p1, QStringLiteral("Profile name for reports"), "lbProfileName");
    edProfileName = Named(new QLineEdit(p1), "edProfileName");
    l1->addWidget(lbProfileName);
    l1->addWidget(edProfileName);
    l1->addStretch();
    PageControl1->addTab(p1, QStringLiteral("Settings"));

    // ---- "Event properties"
    auto *p2 = Named(new QWidget, "tsEvent");
    auto *g2 = new QGridLayout(p2);
    int r = 0;
    lbInsertPosition = Label(p2, QStringLiteral("Insert position"), "lbInsertPosition");
    cbInsertPosition = Named(new TSuComboBox(p2), "cbInsertPosition");
    cbInsertPosition->addItems({QStringLiteral("Queue after the playing track"), QStringLiteral("Replace playlist"),
                                QStringLiteral("Replace scheduled tracks"), QStringLiteral("Queue after the scheduled tracks"),
                                QStringLiteral("Insert at the end of the playlist")});
    g2->addWidget(lbInsertPosition, r, 0);
    g2->addWidget(cbInsertPosition, r++, 1, 1, 3);
    lbInsertType = Label(p2, QStringLiteral("Insert as"), "lbInsertType");
    cbInsertType = Named(new TSuComboBox(p2), "cbInsertType");
    cbInsertType->addItems({QStringLiteral("Scheduled tracks"), QStringLiteral("Regular playlist tracks")});
    g2->addWidget(lbInsertType, r, 0);
    g2->addWidget(cbInsertType, r++, 1, 1, 3);
    chImm = Check(p2, "chImm", QStringLiteral("Run without waiting for current track to finish"));
    chStartEarlier = Check(p2, "chStartEarlier", QStringLiteral("Start earlier to make it end at Start Time"));
    chDoNotActionWhenStop =
        Check(p2, "chDoNotActionWhenStop", QStringLiteral("Do not action this event when playlist is stopped"));
    cbShuffle = Check(p2, "cbShuffle", QStringLiteral("Shuffle the playlist before inserting"));
    chOverlay = Check(p2, "chOverlay", QStringLiteral("Overlay playback"));
    for (QCheckBox *c : {chImm, chStartEarlier, chDoNotActionWhenStop, cbShuffle, chOverlay})
        g2->addWidget(c, r++, 0, 1, 4);
    lbGain = Label(p2, QStringLiteral("Set music level to:"), "lbGain");
    tbgain = Named(new TTBar(p2), "tbgain");
    tbgain->setOrientation(Qt::Horizontal);
    tbgain->setRange(0, 100);
    tbgain->setToolTip(QStringLiteral("Reset: right click"));
    lbGainValue = Label(p2, QStringLiteral("0"), "lbGainValue");
    g2->addWidget(lbGain, r, 0);
    g2->addWidget(tbgain, r, 1, 1, 2);
    g2->addWidget(lbGainValue, r++, 3);
    chPause = Check(p2, "chPause", QStringLiteral("Pause the playlist while event is playing"));
    chOverrideRelay = Check(p2, "chOverrideRelay", QStringLiteral("Priority over the relay"));
    g2->addWidget(chPause, r++, 0, 1, 4);
    g2->addWidget(chOverrideRelay, r++, 0, 1, 4);
    chDTMF = Check(p2, "chDTMF", QStringLiteral("DTMF"));
    edDTMF = Named(new QLineEdit(p2), "edDTMF");
    chEndDTMF = Check(p2, "chEndDTMF", QStringLiteral("End DTMF"));
    edEndDTMF = Named(new QLineEdit(p2), "edEndDTMF");
    g2->addWidget(chDTMF, r, 0);
    g2->addWidget(edDTMF, r, 1);
    g2->addWidget(chEndDTMF, r, 2);
    g2->addWidget(edEndDTMF, r++, 3);
    chDTMFOnly = Check(p2, "chDTMFOnly", QStringLiteral("Start by DTMF only"));
    chDTMFOnly->setToolTip(QStringLiteral("Time, hours, date and days will be ignored!"));
    g2->addWidget(chDTMFOnly, r++, 0, 1, 4);
    chFillers = Check(p2, "chFillers", QStringLiteral("Insert a sweeper before event startup"));
    btFillers = Named(new TSuButtonAcc(QStringLiteral("Sweepers..."), p2), "btFillers");
    g2->addWidget(chFillers, r, 0, 1, 3);
    g2->addWidget(btFillers, r++, 3);
    g2->addWidget(Label(p2, QStringLiteral("Group"), "lbGroup"), r, 0);
    edGroup = Named(new QLineEdit(p2), "edGroup");
    g2->addWidget(edGroup, r++, 1, 1, 3);
    g2->addWidget(Label(p2, QStringLiteral("Colors"), "lbColors"), r, 0);
    Panel1 = ColorPanel(p2, "Panel1", QStringLiteral("Abcd"));
    g2->addWidget(Panel1, r++, 1);
    g2->addWidget(Label(p2, QStringLiteral("Waiting options"), "lbWaiting"), r++, 0, 1, 4);
    chMaxTimeWaitOn = Check(p2, "chMaxTimeWaitOn", QStringLiteral("Maximum time to wait in the queue"));
    g2->addWidget(chMaxTimeWaitOn, r++, 0, 1, 4);
    uMaxTimeWaitMin = Spin(p2, "uMaxTimeWaitMin", 0, 1440);
    uMaxTimeWaitSec = Spin(p2, "uMaxTimeWaitSec", 0, 60);
    g2->addLayout(Row({uMaxTimeWaitMin, Label(p2, QStringLiteral("min"), "lbWaitMin"), uMaxTimeWaitSec,
                       Label(p2, QStringLiteral("sec"), "lbWaitSec")}),
                  r++, 0, 1, 4);
    cbWaitAction = Named(new TSuComboBox(p2), "cbWaitAction");
    cbWaitAction->addItems({QStringLiteral("Delete"), QStringLiteral("Play")});
    g2->addWidget(Label(p2, QStringLiteral("Action"), "lbWaitAction"), r, 0);
    g2->addWidget(cbWaitAction, r++, 1);
    g2->setRowStretch(r, 1);
    PageControl1->addTab(p2, QStringLiteral("Event properties"));

    // ---- "Ad blocks"
    auto *p3 = Named(new QWidget, "tsBlocks");
    auto *g3 = new QGridLayout(p3);
    g3->addWidget(Label(p3, QStringLiteral("Hours"), "lbHours"), 0, 0);
    g3->addWidget(Label(p3, QStringLiteral("Minutes"), "lbMinutes"), 0, 1);
    clHours = NumberList(p3, "clHours", 24);
    clMinutes = NumberList(p3, "clMinutes", 60);
    g3->addWidget(clHours, 1, 0);
    g3->addWidget(clMinutes, 1, 1);
    Label3 = Label(p3, QString(), "Label3");
    Label4 = Label(p3, QString(), "Label4");
    Label3->setWordWrap(true);
    Label4->setWordWrap(true);
    g3->addWidget(Label3, 2, 0);
    g3->addWidget(Label4, 2, 1);
    uSecond = Spin(p3, "uSecond", 0, 59);
    g3->addLayout(Row({Label(p3, QStringLiteral("Second"), "lbSecond"), uSecond}), 3, 0, 1, 2);
    btIntro = Named(new TSuButtonAcc(QStringLiteral("Set block intro"), p3), "btIntro");
    btOutro = Named(new TSuButtonAcc(QStringLiteral("Set block outro"), p3), "btOutro");
    btSweepers = Named(new TSuButtonAcc(QStringLiteral("Sweepers..."), p3), "btSweepers");
    btSeparators = Named(new TSuButtonAcc(QStringLiteral("Separators..."), p3), "btSeparators");
    g3->addLayout(Row({btIntro, btOutro, btSweepers, btSeparators}), 4, 0, 1, 2);
    auto *explain = Label(p3,
                          QStringLiteral("Select the hours and minutes in hours where you want the adverticement "
                                         "blocks to be placed."),
                          "lbBlocksInfo");
    explain->setWordWrap(true);
    g3->addWidget(explain, 5, 0, 1, 2);
    PageControl1->addTab(p3, QStringLiteral("Ad blocks"));

    // ---- "Other"
    auto *p4 = Named(new QWidget, "tsOther");
    auto *l4 = new QVBoxLayout(p4);
    l4->addWidget(Label(p4, QStringLiteral("Warn when block is longer than (0=no warning)"), "lbWarnBlock"));
    UpDown1 = Spin(p4, "UpDown1", 0, 1440);
    UpDown2 = Spin(p4, "UpDown2", 0, 59);
    l4->addLayout(Row({UpDown1, Label(p4, QStringLiteral("min"), "lbWarnMin"), UpDown2,
                       Label(p4, QStringLiteral("sec"), "lbWarnSec")}));
    l4->addWidget(
        Label(p4, QStringLiteral("Warn when the number of ads in a block exceeds (0=no warning)"), "lbWarnAds"));
    uMaxAds = Spin(p4, "uMaxAds", 0, 1000);
    l4->addLayout(Row({uMaxAds}));
    pnColorChecked = ColorPanel(p4, "pnColorChecked", QStringLiteral("Text"));
    pnColorUnchecked = ColorPanel(p4, "pnColorUnchecked", QStringLiteral("Text"));
    l4->addLayout(Row({pnColorChecked, Label(p4, QStringLiteral("Grid - font color when checked"), "lbChecked")}));
    l4->addLayout(Row({pnColorUnchecked, Label(p4, QStringLiteral("Grid - font color when unchecked"), "lbUnchecked")}));
    chExtendedPriority = Check(p4, "chExtendedPriority", QStringLiteral("Extended prioity range (1-99) for ads"));
    chShowAdNumber =
        Check(p4, "chShowAdNumber", QStringLiteral("Grid - show number of ads in the block in each cell"));
    l4->addWidget(chExtendedPriority);
    l4->addWidget(chShowAdNumber);
    l4->addStretch();
    PageControl1->addTab(p4, QStringLiteral("Other"));

    lbSelected = Label(this, QStringLiteral("Selected"), "lbSelected");
    lbDelete = Label(this, QStringLiteral("Delete"), "lbDelete");
    lbPlay = Label(this, QStringLiteral("Play"), "lbPlay");
    for (QLabel *l : {lbSelected, lbDelete, lbPlay})
        l->hide();

    pmColor = Named(new QMenu(this), "pmColor");
    pmColor->addAction(QStringLiteral("Change font color..."), this, [this] { ChangePanelColor(true); })
        ->setObjectName(QStringLiteral("miFontColor"));
    pmColor->addAction(QStringLiteral("Change background color..."), this, [this] { ChangePanelColor(false); })
        ->setObjectName(QStringLiteral("miBackColor"));
    pmColor->addSeparator();
    pmColor->addAction(QStringLiteral("Reset to default"), this, [this] { ResetPanelColor(); })
        ->setObjectName(QStringLiteral("miResetColor"));

    Button1 = Named(new TSuButtonAcc(QStringLiteral("OK"), this), "Button1");
    Button2 = Named(new TSuButtonAcc(QStringLiteral("Cancel"), this), "Button2");
    Button1->setDefault(true);
    root->addLayout([&] {
        auto *row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(Button1);
        row->addWidget(Button2);
        return row;
    }());

    connect(Button1, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, [this] { vc::sw::PickFolderInto(Edit1); });
    connect(Button8, &QPushButton::clicked, this,
            [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/containers.htm")); });
    connect(tbgain, &QSlider::valueChanged, this, [this](int V) { lbGainValue->setText(QString::number(V)); });
    tbgain->OnMouseRight.connect(this, [this](QObject *) { tbgain->setValue(0); });
    connect(chOverlay, &QCheckBox::toggled, this, [this] { UpdateOverlay(); });
    connect(chFillers, &QCheckBox::toggled, btFillers, &QWidget::setEnabled);
    connect(btFillers, &QPushButton::clicked, this, [this] { EventSweepersClicked(); });
    for (QListWidget *l : {clHours, clMinutes})
        connect(l, &QListWidget::itemChanged, this, [this, l] { UpdateSelectionLabel(l); });
    const auto pickEntry = [this](QString TSpotwrightIni::*AEntry, bool TSpotwrightIni::*AProcess) {
        TSpotwrightIni *s = vc::sw::Settings();
        QString entry = s->*AEntry;
        bool process = s->*AProcess;
        if (ShowSelectTrackDialog(entry, process, this)) {
            s->*AEntry = entry;
            s->*AProcess = process;
        }
    };
    connect(btIntro, &QPushButton::clicked, this,
            [pickEntry] { pickEntry(&TSpotwrightIni::BlockIntro, &TSpotwrightIni::BlockIntroProcessTL); });
    connect(btOutro, &QPushButton::clicked, this,
            [pickEntry] { pickEntry(&TSpotwrightIni::BlockOutro, &TSpotwrightIni::BlockOutroProcessTL); });
    connect(btSweepers, &QPushButton::clicked, this, [this] { ShowSweepersDialog(vc::sw::Settings(), this); });
    connect(btSeparators, &QPushButton::clicked, this, [this] { ShowSeparatorsDialog(vc::sw::Settings(), this); });
    for (QLabel *p : {Panel1, pnColorChecked, pnColorUnchecked})
        p->installEventFilter(this);
    PageControl1->setCurrentIndex(0);
}

bool TSettingsFrm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonRelease)
        if (auto *p = qobject_cast<QLabel *>(AWatched); p && (p == Panel1 || p == pnColorChecked || p == pnColorUnchecked)) {
            OpenColorMenu(p);
            return true;
        }
    return TFormEx::eventFilter(AWatched, AEvent);
}

void TSettingsFrm::showEvent(QShowEvent *AEvent)
{
    vc::sw::TranslateAdsWindow(this, QStringLiteral("Ads.Settings.Captions"));
    const TSuMemIniFile lang(vc::sw::LanguageFileName());
    const QString section = QStringLiteral("Ads.Settings.Captions");
    for (int i = 0; i < cbInsertPosition->count(); ++i)
        cbInsertPosition->setItemText(
            i, lang.ReadString(section, QStringLiteral("inspos%1").arg(i), cbInsertPosition->itemText(i)));
    for (int i = 0; i < cbInsertType->count(); ++i)
        cbInsertType->setItemText(i,
                                  lang.ReadString(section, QStringLiteral("instype%1").arg(i), cbInsertType->itemText(i)));
    cbWaitAction->setItemText(0, lbDelete->text());
    cbWaitAction->setItemText(1, lbPlay->text());
    LoadFromSettings();
    TFormEx::showEvent(AEvent);
}

int TSettingsFrm::InsertPositionOf(const TSpotwrightIni &S)
{
    if (S.EvClearMainPlaylist)
        return 1;
    if (S.EvDelPrev)
        return 2;
    if (S.EvQueue)
        return 3;
    if (S.EvAddToPlaylistEnd)
        return 4;
    return 0;
}

void TSettingsFrm::SetInsertPosition(TSpotwrightIni &S, int AIndex)
{
    S.EvClearMainPlaylist = AIndex == 1;
    S.EvDelPrev = AIndex == 2;
    S.EvQueue = AIndex == 3;
    S.EvAddToPlaylistEnd = AIndex == 4;
}

TColor TSettingsFrm::PanelFont(const QLabel *APanel) { return TColor(APanel->property(kFont).toUInt()); }
TColor TSettingsFrm::PanelBack(const QLabel *APanel) { return TColor(APanel->property(kBack).toUInt()); }

void TSettingsFrm::SetPanelColors(QLabel *APanel, TColor AFont, TColor ABack)
{
    APanel->setProperty(kFont, uint(AFont));
    APanel->setProperty(kBack, uint(ABack));
    QPalette pal = APanel->palette();
    pal.setColor(QPalette::WindowText, TColorToQColor(ColorToRGB(AFont)));
    pal.setColor(QPalette::Window, TColorToQColor(ColorToRGB(ABack)));
    APanel->setPalette(pal);
}

void TSettingsFrm::LoadFromSettings()
{
    const TSpotwrightIni &S = *vc::sw::Settings();
    const bool isDefault = vc::sw::IsDefaultProfile();
    lbProfileName->setVisible(isDefault);
    edProfileName->setVisible(isDefault);
    Edit1->setText(S.WorkFolder);
    chContainer->setChecked(S.PackIntoContainer);
    edContainerName->setText(S.ContainerName);
    chGenerateEmpty->setChecked(S.GenerateEmpty);
    chEmptyIntro->setChecked(S.EmptyIntro);
    chEmptyOutro->setChecked(S.EmptyOutro);
    chEmptySweeper->setChecked(S.EmptySweeper);
    cbResolveTypeConflicts->setChecked(S.ResolveTypeConflicts);
    rbFormatM3U->setChecked(S.PlaylistFormat == 0);
    rbFormatM3U8->setChecked(S.PlaylistFormat == 1);
    edFilenameTmplt->setText(S.FileNameTemplate);
    edInstanceName->setText(S.InstanceName);
    edProfileName->setText(S.ProfileReportName.isEmpty() ? QStringLiteral("(Default)") : S.ProfileReportName);

    cbInsertPosition->setCurrentIndex(InsertPositionOf(S));
    cbInsertType->setCurrentIndex(S.EvDoNotDel ? 1 : 0);
    chImm->setChecked(S.EvImmediately);
    chStartEarlier->setChecked(S.EvStartEarlier);
    chDoNotActionWhenStop->setChecked(S.EvDoNotRunIfStopped);
    cbShuffle->setChecked(S.EvShuffle);
    chOverlay->setChecked(S.EvOverlay);
    tbgain->setValue(S.EvMusicLev);
    lbGainValue->setText(QString::number(tbgain->value()));
    chPause->setChecked(S.EvPause);
    chOverrideRelay->setChecked(S.EvOverrideRelay);
    chDTMF->setChecked(S.EvIsDTMF);
    edDTMF->setText(S.EvDTMFString);
    chEndDTMF->setChecked(S.EvIsExitDTMF);
    edEndDTMF->setText(S.EvDTMFExitString);
    chDTMFOnly->setChecked(S.EvDTMFOnly);
    chFillers->setChecked(S.EvUseFillers);
    btFillers->setEnabled(S.EvUseFillers);
    edGroup->setText(S.EvGroup);
    SetPanelColors(Panel1, TColor(S.EvFontColor), TColor(S.EvBackColor));
    chMaxTimeWaitOn->setChecked(S.EvMaxTimeWaitOn);
    uMaxTimeWaitMin->setValue(S.EvMaxTimeWaitSec / 60);
    uMaxTimeWaitSec->setValue(S.EvMaxTimeWaitSec % 60);
    cbWaitAction->setCurrentIndex(S.EvMaxTimeWaitAction);
    UpdateOverlay();

    for (QListWidget *l : {clHours, clMinutes}) {
        const QSignalBlocker block(l);
        for (int i = 0; i < l->count(); ++i) {
            const bool on = l == clHours ? vc::sw::Settings()->GetHours(i) : vc::sw::Settings()->GetMinutes(i);
            l->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
        UpdateSelectionLabel(l);
    }
    BlocksChanged = false;
    uSecond->setValue(S.Second);

    UpDown1->setValue(S.WarnBlockSec / 60);
    UpDown2->setValue(S.WarnBlockSec % 60);
    uMaxAds->setValue(S.WarnAdsCnt);
    SetPanelColors(pnColorChecked, S.ColorFontChecked, S.ColorChecked);
    SetPanelColors(pnColorUnchecked, S.ColorFontUnchecked, S.ColorUnchecked);
    chExtendedPriority->setChecked(S.ExtendedPriorityRange);
    chShowAdNumber->setChecked(S.ShowAdCountInCells);
}

void TSettingsFrm::StoreToSettings(TSpotwrightIni &S) const
{
    for (int i = 0; i < clHours->count(); ++i)
        S.SetHours(i, clHours->item(i)->checkState() == Qt::Checked);
    for (int i = 0; i < clMinutes->count(); ++i)
        S.SetMinutes(i, clMinutes->item(i)->checkState() == Qt::Checked);
    S.Second = uSecond->value();

    S.WorkFolder = Edit1->text();
    S.PackIntoContainer = chContainer->isChecked();
    S.ContainerName = edContainerName->text();
    S.GenerateEmpty = chGenerateEmpty->isChecked();
    S.EmptyIntro = chEmptyIntro->isChecked();
    S.EmptyOutro = chEmptyOutro->isChecked();
    S.EmptySweeper = chEmptySweeper->isChecked();
    S.ResolveTypeConflicts = cbResolveTypeConflicts->isChecked();
    if (rbFormatM3U->isChecked() || rbFormatM3U8->isChecked())
        S.PlaylistFormat = rbFormatM3U->isChecked() ? 0 : 1;
    S.FileNameTemplate = edFilenameTmplt->text();
    S.InstanceName = edInstanceName->text();
    if (vc::sw::IsDefaultProfile())
        S.ProfileReportName = edProfileName->text();

    SetInsertPosition(S, cbInsertPosition->currentIndex());
    S.EvDoNotDel = cbInsertType->currentIndex() == 1;
    S.EvImmediately = chImm->isChecked();
    S.EvStartEarlier = chStartEarlier->isChecked();
    S.EvDoNotRunIfStopped = chDoNotActionWhenStop->isChecked();
    S.EvShuffle = cbShuffle->isChecked();
    S.EvOverlay = chOverlay->isChecked();
    S.EvMusicLev = tbgain->value();
    S.EvPause = chPause->isChecked();
    S.EvOverrideRelay = chOverrideRelay->isChecked();
    S.EvIsDTMF = chDTMF->isChecked();
    S.EvDTMFString = edDTMF->text();
    S.EvIsExitDTMF = chEndDTMF->isChecked();
    S.EvDTMFExitString = edEndDTMF->text();
    S.EvDTMFOnly = chDTMFOnly->isChecked();
    S.EvUseFillers = chFillers->isChecked();
    S.EvGroup = edGroup->text();
    S.EvFontColor = int(PanelFont(Panel1));
    S.EvBackColor = int(PanelBack(Panel1));
    S.EvMaxTimeWaitOn = chMaxTimeWaitOn->isChecked();
    S.EvMaxTimeWaitSec = uMaxTimeWaitMin->value() * 60 + uMaxTimeWaitSec->value();
    S.EvMaxTimeWaitAction = cbWaitAction->currentIndex();

    S.WarnBlockSec = UpDown1->value() * 60 + UpDown2->value();
    S.WarnAdsCnt = uMaxAds->value();
    S.ColorFontChecked = PanelFont(pnColorChecked);
    S.ColorChecked = PanelBack(pnColorChecked);
    S.ColorFontUnchecked = PanelFont(pnColorUnchecked);
    S.ColorUnchecked = PanelBack(pnColorUnchecked);
    S.ExtendedPriorityRange = chExtendedPriority->isChecked();
    S.ShowAdCountInCells = chShowAdNumber->isChecked();
}

void TSettingsFrm::UpdateOverlay()
{
    const bool on = chOverlay->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{lbGain, tbgain, chPause, chOverrideRelay})
        w->setEnabled(on);
}

void TSettingsFrm::UpdateSelectionLabel(QListWidget *AList)
{
    QStringList on;
    for (int i = 0; i < AList->count(); ++i)
        if (AList->item(i)->checkState() == Qt::Checked)
            on << AList->item(i)->text();
    QString text = lbSelected->text();
    if (!on.isEmpty())
        text += QStringLiteral(": ") + on.join(QStringLiteral(", "));
    (AList == clHours ? Label3 : Label4)->setText(text);
    BlocksChanged = true;
}

void TSettingsFrm::OpenColorMenu(QLabel *APanel)
{
    FColorPanel = APanel;
    PopupMenuBelow(APanel, pmColor);
}

void TSettingsFrm::ChangePanelColor(bool AFont)
{
    if (!FColorPanel)
        return;
    TSpotwrightIni *S = vc::sw::Settings();
    LoadColorDialogCustomColors(S->CustomColors, true);
    const TColor start = AFont ? PanelFont(FColorPanel) : PanelBack(FColorPanel);
    const QColor c = QColorDialog::getColor(TColorToQColor(ColorToRGB(start)), this);
    if (!c.isValid())
        return;
    const TColor chosen = QColorToTColor(c);
    if (AFont)
        SetPanelColors(FColorPanel, chosen, PanelBack(FColorPanel));
    else
        SetPanelColors(FColorPanel, PanelFont(FColorPanel), chosen);
    QStringList custom = ColorDialogCustomColors();
    for (QString &line : custom)
        line = line.trimmed();
    S->CustomColors = custom;
}

void TSettingsFrm::ResetPanelColor()
{
    if (!FColorPanel)
        return;
    SetPanelColors(FColorPanel, FColorPanel == pnColorUnchecked ? TColor(0x808080) : clWindowText, clWindow);
}

void TSettingsFrm::EventSweepersClicked()
{
    // The player's own dialog, translated from the player's language file ("lang.ini").
    TSpotwrightIni *S = vc::sw::Settings();
    TFillersFrm f(this);
    f.btRepeat->hide();
    f.edFillers->setText(S->EvFillersSource);
    f.uFillerAmt->setValue(S->EvFillerMaxAmount);
    f.chSubfolders->setChecked(S->EvFillersRecurse);
    f.chAllowMax->setChecked(S->EvFillerAllowMax);
    if (f.exec() != QDialog::Accepted)
        return;
    S->EvFillersSource = f.edFillers->text();
    S->EvFillerMaxAmount = f.uFillerAmt->value();
    S->EvFillersRecurse = f.chSubfolders->isChecked();
    S->EvFillerAllowMax = f.chAllowMax->isChecked();
}

void TSettingsFrm::OkClicked()
{
    // The folders are checked before anything is written, so that a refused OK leaves the
    // settings and the profile file as they were.
    if (!vc::sw::CheckWorkFolders(Edit1->text())) {
        MyMessageBox(QStringLiteral("One or more profiles use the same working folder. Please change the folder to "
                                    "avoid incorrect operation."),
                     QStringLiteral("Work folder conflict"), MB_ICONWARNING);
        return;
    }
    TSpotwrightIni *S = vc::sw::Settings();
    StoreToSettings(*S);
    if (!S->Save(vc::sw::GetCurrentSettingsFileName()))
        return; // the save told why; the dialog stays open
    accept();
}

int ShowAdsSettingsDialog(QWidget *AOwner, int APage, bool *ABlocksChanged)
{
    TSettingsFrm f(AOwner);
    f.PageControl1->setCurrentIndex(APage);
    const int result = f.exec();
    if (ABlocksChanged)
        *ABlocksChanged = f.BlocksChanged;
    return result;
}
