/*
 * Runs the settings window: a category tree selects a card in a stack, and the child rows of some
 * categories select a card in a second stack inside it. AddBinding collects pairs of load and save
 * functions; the first show runs the loads, and OK runs the saves. OK keeps a fixed order: check,
 * copy, immediate effects, files, device changes, and last the question about a restart.
 * CreateSettingsForm builds the window and translates it before it is shown.
 */
#include "player/settings/frm_settings.h"

#include "audio/funcs_bass.h"

#include "core/settingsfailures.h"
#include "player/settings/settings_apply.h"
#include "player/settings/settings_values.h"

#include "core/broadcastsettings.h"
#include "player/scheduler/vc_dtmfsource.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/settingscollections.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "platform/audiolib/audiolib.h"
#include "player/playout/vc_resume.h"
#include "ui/interfacestrings_widgets.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sys/resource.h>

namespace {

// One category row with up to three child rows; unused caption slots are null and BuildFrame skips
// them. Child j opens inner card j + 1, because inner card 0 belongs to the category row itself.
struct TCategory
{
    const char *Text;
    int Number; // the "GroupName" key and the card index
    const char *InnerCaption[3];
};

// Categories in tree order, with the captions of the inner cards their children open.
const TCategory kCategories[] = {
    {"General", 0, {}},
    {"File Types", 1, {}},
    {"Playback", 2, {"Miscellaneous", "Fading", "Voice Tracking"}},
    {"Recording", 4, {}},
    {"View", 5, {"Style"}},
    {"Silence Detector", 6, {}},
    {"Broadcast", 7, {"Metadata"}},
    {"Report", 8, {"Notifications"}},
    {"Video", 9, {}},
    {"Controls", 10, {}},
    {"DTMF", 11, {}},
    {"API", 12, {}},
    {"Scheduler", 13, {}},
    {"Relay", 14, {}},
};

// Indexed by card number, not by tree row: "fx.htm" sits at 3, a card no category opens, and
// "view.htm" at 5. When CardCount grows, an entry has to be added here, or the last one stays
// null.
const char *kHelpTopics[TfrmSettings::CardCount] = {
    "general.htm", "file_types.htm", "playback.htm", "fx.htm", "microphone___line-in.htm",
    "view.htm", "silence_detector.htm", "broadcast.htm", "log_files___reports.htm", "video.htm",
    "controls.htm", "dtmf.htm", "remote_control_api.htm", "schedule_settings.htm", "relay.htm"};

} // namespace

// Throws before any layout or page is built when one of the three settings objects is missing.
// File names and the data folder may be left empty and then fall back to the program's own, so a
// caller can point the window at other files.
TfrmSettings::TfrmSettings(QWidget *AOwner, const TSettingsTargets &ATargets) : TFormEx(AOwner), FTargets(ATargets)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    // This and ResizeDtmfBuffer are set before BuildPages(), so both are ready by the time the
    // pages are made.
    DeviceLists = [](vc::TSoundDeviceListKind AKind) { return GetSoundDeviceList(AKind); };
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (!FTargets.Player || !FTargets.System || !FTargets.Profile)
        throw Exception(QStringLiteral("The settings are not loaded"));
    if (FTargets.PlayerFile.isEmpty())
        FTargets.PlayerFile = TPlayerIni::FileName();
    if (FTargets.SystemFile.isEmpty())
        FTargets.SystemFile = TSystemIni::FileName();
    if (FTargets.DataFolder.isEmpty())
        FTargets.DataFolder = UsrDir();
    ResizeDtmfBuffer = [](int AMs) { vc::SetDTMFBufferLength(AMs); };
    BuildFrame();
    BuildPages();
}

TfrmSettings::~TfrmSettings() = default;

void TfrmSettings::BuildFrame()
{
    auto *root = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    root->addLayout(body, 1);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setItemsExpandable(false);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setAccessibleName(QStringLiteral("Categories"));
    TreeView1->setIndentation(DPISize(12));
    TreeView1->setMinimumWidth(DPISize(170));
    TreeView1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    for (const TCategory &c : kCategories) {
        auto *node = new QTreeWidgetItem(TreeView1, {QLatin1String(c.Text)});
        // The card number travels with the row because position and card differ: Recording is the
        // category at position 3 but opens card 4.
        node->setData(0, Qt::UserRole, c.Number);
        for (const char *sub : c.InnerCaption)
            if (sub)
                new QTreeWidgetItem(node, {QLatin1String(sub)});
    }
    TreeView1->expandAll();
    body->addWidget(TreeView1);

    auto *right = new QVBoxLayout;
    body->addLayout(right, 1);
    GroupBox8 = new QLabel(QStringLiteral("CategoryTitle"), this);
    GroupBox8->setObjectName(QStringLiteral("GroupBox8"));
    QFont bold = GroupBox8->font();
    bold.setBold(true);
    GroupBox8->setFont(bold);
    right->addWidget(GroupBox8);
    pcSettings = new QStackedWidget(this);
    pcSettings->setObjectName(QStringLiteral("pcSettings"));
    right->addWidget(pcSettings, 1);
    // The order must agree with the numbers in kCategories and with kHelpTopics. tsSpare holds
    // place 3, so that the cards behind it keep their numbers.
    static const char *cardNames[CardCount] = {
        "ts00_General", "ts01_FileType", "ts02_Playback", "tsSpare", "ts03_Mic", "ts05_View", "ts06_silence",
        "ts08_Encoders", "ts09_Reports", "ts10_Video", "ts12_Control", "ts11_Dtmf", "ts14_Remote", "ts15_Scheduler",
        "ts16_Relay"};
    for (const char *n : cardNames) {
        auto *card = new QWidget;
        card->setObjectName(QLatin1String(n));
        new QVBoxLayout(card);
        card->layout()->setContentsMargins(0, 0, 0, 0);
        pcSettings->addWidget(card);
    }
    // Puts an inner stack on a card. The order of ACards is what the tree relies on: first the
    // card of the category row, then one for each child row in turn. Under Playback, the second
    // child, Fading, opens card 2.
    auto inner = [this](int ACard, const char *AName, std::initializer_list<std::pair<const char *, const char *>> ACards) {
        auto *panel = new QStackedWidget(pcSettings->widget(ACard));
        panel->setObjectName(QLatin1String(AName));
        pcSettings->widget(ACard)->layout()->addWidget(panel);
        for (const auto &[n, caption] : ACards) {
            auto *card = new TSettingsCard;
            card->setObjectName(QLatin1String(n));
            card->SetCaption(QLatin1String(caption));
            new QVBoxLayout(card);
            card->layout()->setContentsMargins(0, 0, 0, 0);
            panel->addWidget(card);
        }
        return panel;
    };
    PageControl1 = inner(2, "PageControl1",
                         {{"GroupNameSub0", "Devices"}, {"GroupNameSub1", "Miscellaneous"}, {"GroupNameSub2", "Fading"},
                          {"gbVoiceTracking", "Voice Tracking"}});
    SuPageControl1 = inner(5, "SuPageControl1", {{"tsGroupStyle", "Settings"}, {"TabSheet2", "Style"}});
    // The metadata card's caption comes from the language file alone.
    SuPageControl2 = inner(7, "SuPageControl2", {{"TabSheet1", ""}, {"tsMetadata", ""}});
    CardPanel1 = inner(8, "CardPanel1", {{"report_sub0", ""}, {"report_sub1", "Notifications"}});

    // Texts only carried for translation.
    sNoDevice = new QLabel(QStringLiteral("No device"), this);
    sNoDevice->setObjectName(QStringLiteral("sNoDevice"));
    lb006 = new QLabel(QStringLiteral("Bed level:"), this);
    lb006->setObjectName(QStringLiteral("lb006"));
    npTemplate = new QLabel(QStringLiteral("Template"), this);
    npTemplate->setObjectName(QStringLiteral("npTemplate"));
    for (QLabel *l : {sNoDevice, lb006, npTemplate})
        l->hide();

    auto *buttons = new QHBoxLayout;
    root->addLayout(buttons);
    Button9 = new QPushButton(QStringLiteral("?"), this);
    Button9->setObjectName(QStringLiteral("Button9"));
    Button9->setAccessibleName(QStringLiteral("Help"));
    buttons->addWidget(Button9);
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button3 = new QPushButton(QStringLiteral("Cancel"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button3);
    // A refused check or a failed save makes Button1Click return false, and the window stays open.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (Button1Click())
            accept();
    });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
    // Connected after the rows and stacks exist, because the handler uses the title label and the
    // panels.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *ANode, QTreeWidgetItem *) { TreeView1Change(ANode); });

    tmrStatusChecker = new QTimer(this);
    tmrStatusChecker->setObjectName(QStringLiteral("tmrStatusChecker"));
    // Only set up here; FormShow starts the timer and closeEvent stops it.
    tmrStatusChecker->setInterval(500);
}

// Counts the rows from the top as the expanded tree shows them, children included: 0 General, 1
// File Types, 2 Playback, 3 to 5 its children, 6 Recording. A negative number or one past the end
// gives null.
QTreeWidgetItem *TfrmSettings::RowNode(int ARow) const
{
    int row = 0;
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *c = TreeView1->topLevelItem(i);
        if (row++ == ARow)
            return c;
        for (int j = 0; j < c->childCount(); ++j)
            if (row++ == ARow)
                return c->child(j);
    }
    return nullptr;
}

// The numbers must match the cards given to inner() in BuildFrame. They are exactly the categories
// with child rows; the others give null.
QStackedWidget *TfrmSettings::InnerPanel(int ACard) const
{
    switch (ACard) {
    case 2: return PageControl1;
    case 5: return SuPageControl1;
    case 7: return SuPageControl2;
    case 8: return CardPanel1;
    default: return nullptr;
    }
}

// A child row opens its parent's card and the inner card one past its own position; a category row
// goes back to inner card 0. Choosing Fading under Playback shows card 2 with inner card 2 and the
// title "Playback - Fading".
void TfrmSettings::TreeView1Change(QTreeWidgetItem *ANode)
{
    // Qt passes null when the tree is left without a current item.
    if (!ANode)
        return;
    QTreeWidgetItem *category = ANode;
    QString suffix;
    if (QTreeWidgetItem *parent = ANode->parent()) {
        category = parent;
        if (QStackedWidget *inner = InnerPanel(parent->data(0, Qt::UserRole).toInt()))
            inner->setCurrentIndex(parent->indexOfChild(ANode) + 1);
        suffix = QStringLiteral(" - ") + ANode->text(0);
    } else if (QStackedWidget *inner = InnerPanel(ANode->data(0, Qt::UserRole).toInt())) {
        inner->setCurrentIndex(0);
    }
    GroupBox8->setText(category->text(0) + suffix);
    pcSettings->setCurrentIndex(category->data(0, Qt::UserRole).toInt());
}

QString TfrmSettings::HelpTopic() const
{
    const int card = pcSettings->currentIndex();
    // Metadata is the one inner card with a topic of its own; other inner cards share the topic of
    // the card around them.
    if (card == 7 && SuPageControl2->currentIndex() == 1)
        return QStringLiteral("metadata.htm");
    if (card < 0 || card >= CardCount)
        return {};
    return QLatin1String(kHelpTopics[card]);
}

void TfrmSettings::Button9Click()
{
    ShowHelpFile(GetHelpFileName() + QStringLiteral("::/") + HelpTopic());
}

// Translates combo box entries, the tree's categories and captions that several controls share. It
// expects the controls to carry their translated captions already, since share() copies from them.
// Controls that are not found are skipped.
void TfrmSettings::TranslateLists(const QString &ALangFile, const QString &AScheduleCaption)
{
    const TSuMemIniFile ini(ALangFile);
    const QString other = QStringLiteral("Settings.Other");
    const QString captions = QStringLiteral("Settings.Captions");
    // Rebuilds a list from the language file, with "-" for a missing text; prefix "cl" and count 2
    // read "cl0" and "cl1". Clearing also drops the selection, so this belongs before FormShow
    // runs the load bindings.
    auto replaced = [&](const char *AList, const char *APrefix, int ACount) {
        auto *cb = Control<QComboBox>(AList);
        if (!cb)
            return;
        cb->clear();
        for (int i = 0; i < ACount; ++i)
            cb->addItem(ini.ReadString(other, QLatin1String(APrefix) + QString::number(i), QStringLiteral("-")));
    };
    // Renames the entries a list already has and keeps the old text where a key is missing. The
    // index replaces "%d" or, without one, goes to the end: "cfshape%d" gives "cfshape0", "ai"
    // gives "ai0".
    auto translated = [&](const char *AList, const QString &AKeyFormat) {
        auto *cb = Control<QComboBox>(AList);
        if (!cb)
            return;
        for (int i = 0; i < cb->count(); ++i) {
            const QString key = AKeyFormat.contains(QLatin1String("%d")) ? QString(AKeyFormat).replace(QLatin1String("%d"), QString::number(i))
                                                                          : AKeyFormat + QString::number(i);
            cb->setItemText(i, ini.ReadString(other, key, cb->itemText(i)));
        }
    };
    replaced("cbClose", "cl", 2);
    replaced("cbVolumeType", "vl", 2);
    replaced("cbFNColumn", "fncol", 3);
    replaced("cbPlayFunction", "pb", 2);
    replaced("cbMouseDblFunction", "mc", 5);
    replaced("cbMouseDoubleOtherLists", "dblother", 2);
    replaced("cbReplayGain", "rg", 3);
    replaced("cbDTMFChannelMode", "dtmfch", 4);
    replaced("cbTitleUpdatePeriod", "tu", 2);
    translated("cbAddInfoStorage", QStringLiteral("ai"));
    translated("cbFTTitle", QStringLiteral("fttitle"));
    translated("cbIdentSearch", QStringLiteral("ident"));
    translated("cbNPVis", QStringLiteral("npvis"));
    translated("cbCFShape", QStringLiteral("cfshape%d"));
    translated("cbNPBarTrackTitle", QStringLiteral("npbartitle%d"));
    translated("cbWaveformType", QStringLiteral("waveformtype%d"));

    // The DTMF source buttons and the encoder source list share the line inputs' captions.
    const char *inputs[3][3] = {{"chDTMFLineIn", "gbInput1", "Input 1 (LINE.IN)"},
                                {"chDtmfInput2", "gbInput2", "Input 2"},
                                {"chDtmfInput3", "gbInput3", "Input 3"}};
    auto *encSrc = Control<QComboBox>("cbEncSrc");
    for (int i = 0; i < 3; ++i) {
        const QString caption = ini.ReadString(captions, QLatin1String(inputs[i][1]), QLatin1String(inputs[i][2]));
        if (auto *b = Control<QAbstractButton>(inputs[i][0]))
            b->setText(caption);
        // Entry 0 of the source list is left alone, so input i stands at i + 1. The count is
        // tested because the list may be shorter.
        if (encSrc && encSrc->count() > i + 1)
            encSrc->setItemText(i + 1, caption);
    }

    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = TreeView1->topLevelItem(i);
        const int number = node->data(0, Qt::UserRole).toInt();
        // The key uses the card number, not the row: Recording reads "GroupName4".
        node->setText(0, ini.ReadString(captions, QStringLiteral("GroupName%1").arg(number), node->text(0)));
        // The Scheduler category prefers the text of the menu action. Its ampersands mark shortcut
        // keys and would show up in the tree.
        if (number == 13 && !AScheduleCaption.isEmpty())
            node->setText(0, RemoveAmpersands(AScheduleCaption));
    }

    // One translated text serves every copy.
    auto share = [this](const char *AFrom, std::initializer_list<const char *> ATo) {
        // Works through the "text" property, so source and copies may be widgets of different
        // classes. Without the source the copies keep their own texts.
        auto *from = findChild<QWidget *>(QLatin1String(AFrom));
        if (!from)
            return;
        const QString text = from->property("text").toString();
        for (const char *n : ATo)
            if (auto *w = findChild<QWidget *>(QLatin1String(n)))
                w->setProperty("text", text);
    };
    share("Button16", {"Button21", "Button22", "btJinDev", "btCartDev", "btAUX1", "btAUX2", "btMicInput", "btLine1Input",
                       "btLine2Input", "btLine3Input"});
    share("lbQThreshold", {"lbSilenceThresholdRelay"});
    share("lbIconSize", {"lbIconSizePlaylist"});
    share("chStyleSystemSelection", {"chStyleListsSelection"});
}

void TfrmSettings::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    // Later show events, as after minimising, must not run the loads again, or they would
    // overwrite what the user has edited.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfrmSettings::closeEvent(QCloseEvent *AEvent)
{
    tmrStatusChecker->stop();
    TFormEx::closeEvent(AEvent);
}

// Either function may be empty, as both loops test before calling. Bindings run in the order they
// were added, and one added after FormShow has run is not loaded.
void TfrmSettings::AddBinding(std::function<void()> ALoad, std::function<void()> ASave)
{
    FBindings.push_back({std::move(ALoad), std::move(ASave)});
}

void TfrmSettings::FormShow()
{
    FShown = true;
    ApplyFormSettings(this);
    // Taken from the stored settings before the user can edit them, so it tells how the outputs
    // stood when the window opened.
    Prv_NoRealOutDevices = OutputsOnDefaultDevice(*FTargets.System);
    TreeView1->expandAll();
    // Sub-categories show the captions of the inner cards they open.
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = TreeView1->topLevelItem(i);
        QStackedWidget *inner = InnerPanel(node->data(0, Qt::UserRole).toInt());
        for (int j = 0; inner && j < node->childCount(); ++j) {
            // An empty caption leaves the row's text from kCategories, so Metadata keeps a name
            // even when its card got no caption.
            const QString caption = inner->widget(j + 1)->property("Caption").toString();
            if (!caption.isEmpty())
                node->child(j)->setText(0, caption);
        }
    }
    QTreeWidgetItem *start = nullptr;
    // ItemSel counts rows as RowNode does. ItemSelSub is -1 for that row itself or the position of
    // one of its children: 2 and 1 open Fading. A pair that fits no row selects nothing here.
    if (ItemSel >= 0 && ItemSel < RowCount) {
        QTreeWidgetItem *row = RowNode(ItemSel);
        if (ItemSelSub == -1)
            start = row;
        else if (row && ItemSelSub >= 0 && ItemSelSub < row->childCount())
            start = row->child(ItemSelSub);
    }
    if (start)
        TreeView1->setCurrentItem(start);
    InitFinished = true;
    for (const TBinding &b : FBindings)
        if (b.Load)
            b.Load();
    tmrStatusChecker->start();
    // Cleared after the loads, because filling a control can send the same change signals as an
    // edit by the user.
    NeedRestart = false;
    NeedReinitDtmf = false;
}

// Returns true when both files were written. After a failed save the new values are already in
// memory and the effects have been tried, so the user can press OK again or cancel the window, but
// cancelling does not bring the old values back.
bool TfrmSettings::Button1Click()
{
    if (!CheckBeforeCopy())
        return false;
    // Read before the save bindings can overwrite it; ApplyImmediateEffects compares the new
    // choice with it.
    FPriorityBefore = FTargets.System->GetPriority();
    // Every page is copied and every effect tried: one that fails is told, the rest go on.
    for (const TBinding &b : FBindings)
        if (b.Save)
            vc::RunOkStep(b.Save);
    vc::RunOkStep([this] { ApplyImmediateEffects(); });
    const bool saved = SaveSettings();
    // Runs after a failed save too, since the settings in memory have changed either way.
    ApplyDeviceChanges();
    // A restart would lose settings that did not reach their files.
    if (NeedRestart && saved)
        AskRestart();
    return saved;
}

// Runs ahead of every save binding, so a refusal leaves OK without effect. Besides the message it
// opens File Types, row 1 of the tree, and marks the refused entry.
bool TfrmSettings::CheckBeforeCopy()
{
    QString text;
    if (const int i = vc::FirstRefusedFileTypeId(*FTargets.Profile->FileTypes, &text); i >= 0) {
        MyMessageBox(text, QStringLiteral("Error"), MB_ICONWARNING | MB_OK);
        if (QTreeWidgetItem *row = RowNode(1))
            TreeView1->setCurrentItem(row);
        // The list runs two behind the file type index, so type 5 is row 3. The row count is
        // tested before the entry is selected.
        if (auto *list = Control<QAbstractItemView>("ListView1"))
            if (list->model() && i - 2 < list->model()->rowCount())
                list->setCurrentIndex(list->model()->index(i - 2, 0));
        return false;
    }
    return true;
}

QString TfrmSettings::AutoexecFile() const
{
    // Joined without a separator, so DataFolder has to end with one.
    return FTargets.DataFolder + QStringLiteral("autoexec.ini");
}

// Carries out the choices that act outside the settings files. Failures are shown and the
// remaining steps still run. The check boxes and cbPriority are used without a null test, so the
// pages must create them under these names.
void TfrmSettings::ApplyImmediateEffects()
{
    auto *start = Control<QCheckBox>("cbStartPlay"), *resume = Control<QCheckBox>("cbResumePlay");
    // The two start options exclude each other; when both are ticked, resuming wins.
    if (start->isChecked() && resume->isChecked())
        start->setChecked(false);
    QString error;
    if (!vc::UpdateAutoexecFile(AutoexecFile(), start->isChecked(), resume->isChecked(), &error))
        MyMessageBox(QStringLiteral("Unable to save autoexec.ini: ") + error, QStringLiteral("Error"), MB_ICONERROR);
    vc::SetResumeStarted(resume->isChecked());

    const QString program = QCoreApplication::applicationFilePath();
    const QString launcher = QCoreApplication::applicationDirPath() + QStringLiteral("/vellacast_launcher");
    QStringList errors;
    // Called at every OK with the state of the box, not just after a change, so a new start-up
    // delay reaches the entry as well.
    vc::UpdateAutostartEntry(AutostartFile(), Control<QCheckBox>("cbAutostart")->isChecked(),
                             vc::AutostartExecLine(program, launcher, FTargets.Player->StartupDelay), program, &errors);
    for (const QString &e : errors)
        MyMessageBox(QStringLiteral("Error setting registry value: %1.").arg(e), QStringLiteral("Error"), MB_ICONERROR);

    // Only a changed choice is applied: start-up applied the stored one already, and a
    // station without the right to raise it is told once, not at every OK. A refused
    // raise keeps the stored choice for the next start.
    const int priority = Control<QComboBox>("cbPriority")->currentIndex();
    // An index of -1 means the box has no current entry. The nice value is compared too, so
    // nothing is attempted when the process already runs at the wanted level.
    if (priority >= 0 && priority != FPriorityBefore &&
        ::getpriority(PRIO_PROCESS, 0) != vc::NiceValueOfPriority(priority) &&
        !vc::ApplyProcessPriority(priority, &error))
        MyMessageBox(error, QStringLiteral("Error"), MB_ICONERROR);
    // A setting for the whole BASS library: 1 selects the logarithmic volume curve, 0 the linear
    // one.
    BASS_SetConfig(BASS_CONFIG_CURVE_VOL, FTargets.System->Lg ? 1 : 0);
    ApplyRunningEffects();
}

// Writes the system file first and stops if that fails, leaving the player file as it was. An
// Exception becomes a message and false; exceptions of other types pass on to the caller.
bool TfrmSettings::SaveSettings()
{
    auto save = [](QObject *AObject, const QString &AFile, const char *AName) {
        try {
            vc::SaveSettingsFile(AObject, AFile);
            return true;
        } catch (const Exception &e) {
            vc::ReportSettingsSaveError(
                QStringLiteral("Error saving file (%1): %2").arg(QLatin1String(AName), vc::WithFullStop(e.Message())), e);
            return false;
        }
    };
    if (!save(FTargets.System, FTargets.SystemFile, "system.ini"))
        return false;
    // Held until the function returns, so it covers the writing of the player file but not that of
    // the system file.
    TBroadcastLock lock;
    return save(FTargets.Player, FTargets.PlayerFile, "player.ini");
}

// Takes the folder from the targets, else from XDG_CONFIG_HOME, else from ".config" in the home
// folder. With XDG_CONFIG_HOME set to /cfg and UID 7 the result is
// /cfg/autostart/Vellacast_7.desktop. The UID keeps the entries of different players apart.
QString TfrmSettings::AutostartFile() const
{
    QString folder = FTargets.AutostartFolder;
    if (folder.isEmpty()) {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (config.isEmpty())
            config = QDir::homePath() + QStringLiteral("/.config");
        folder = config + QStringLiteral("/autostart");
    }
    return folder + QStringLiteral("/Vellacast_%1.desktop").arg(FTargets.Player->UID);
}

// Captions and hints are translated first and the lists last, because TranslateLists copies
// captions that must already be translated.
TfrmSettings *CreateSettingsForm(QWidget *AOwner, const TSettingsTargets &ATargets)
{
    auto *f = new TfrmSettings(AOwner, ATargets);
    try {
        TranslateForm(f, QStringLiteral("Settings.Captions"), true, QStringLiteral("Caption"));
        TranslateComponent(f, GetLangFileName(), QStringLiteral("Settings.Hints"), QStringLiteral("Hint"), true);
        // Stays empty without an owner or without its Schedule1 action; the Scheduler row then
        // keeps the text from the language file.
        QString schedule;
        if (AOwner)
            if (auto *a = AOwner->findChild<QAction *>(QStringLiteral("Schedule1")))
                schedule = a->text();
        f->TranslateLists(GetLangFileName(), schedule);
    } catch (...) {
        // The form is held by a plain pointer, so it is freed here before the exception goes on to
        // the caller.
        delete f;
        throw;
    }
    return f;
}

bool IsReservedStyleName(const QString &AName)
{
    // The vc:: prefix is essential: without it the function would call itself.
    return vc::IsReservedStyleName(AName);
}

// True when neither of the first two output slots names a device of its own. A slot counts as
// unset when its method is -1, or when its method is 0 and the device is the silent one. One real
// device in either slot makes the result false.
bool OutputsOnDefaultDevice(const TSystemIni &ASystemIni)
{
    const TOutputDevicesList *list = ASystemIni.OutputDevice;
    auto none = [list](int ASlot) {
        // A missing or short list counts as unset, and testing that first keeps GetItem within
        // range: with one entry, slot 1 is unset.
        if (!list || ASlot >= list->Count())
            return true;
        const TOutputDevice *d = list->GetItem(ASlot);
        return d->Method == -1 || (d->Method == 0 && d->IsNoSound());
    };
    return none(0) && none(1);
}
