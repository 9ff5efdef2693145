/*
 * Builds the action text of a scheduler event in a wizard with one choice page and one level of
 * detail pages behind it. NextStep hands an empty string to the step of the current page, which
 * fills it and answers Stay, Back or Finish; only Finish copies it to Res and accepts the dialog,
 * and ShowScheduleWizard passes Res on. Texts need a fixed order: the builders set English
 * captions, the constructor translates them, and the first show copies captions into page titles
 * and adds the link markup.
 */
#include "player/scheduler/ui/frm_schedulewiz.h"

#include "core/colortag.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/schedule.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "platform/winapi/ipc_window.h"
#include "player/playout/vc_uac.h"
#include "player/scheduler/vc_itemeditors.h"
#include "player/scheduler/vc_schedulelist.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vc {

namespace {

// Shared by TranslateForm and ReadListTexts, so the captions and the combo box entries come from
// the same section.
const QString GCaptions = QStringLiteral("ScheduleWizard.Captions");

// The values are indexes into PageControl1, so they must follow the order in which the constructor
// calls the Build functions. Changing one order alone would make NextStep run the step of a
// different page.
enum TWizPage { pgChoice, pgAction, pgAnnounce, pgOneTrack, pgGenerate, pgDownload, pgRelay };

// Hands the widget back with its own type, so that it can be created, named and stored in one
// expression.
template <typename T>
T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QLatin1String(AName));
    return AWidget;
}

QToolButton *BrowseButton(QWidget *AParent, const char *AName)
{
    auto *b = Named(new QToolButton(AParent), AName);
    b->setText(QStringLiteral("..."));
    return b;
}

void SetBold(QLabel *ALabel)
{
    QFont f = ALabel->font();
    f.setBold(true);
    ALabel->setFont(f);
}

// A label that reads as a link and reports its click.
QLabel *LinkLabel(QWidget *AParent, const char *AName, const QString &AText)
{
    auto *l = Named(new QLabel(AParent), AName);
    l->setText(AText);
    l->setCursor(Qt::PointingHandCursor);
    // With these flags only links react, to mouse and keyboard, and the text cannot be selected.
    // linkActivated needs an anchor in the text, and that arrives later, when showEvent calls
    // SetLinkText.
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return l;
}

// Wraps whatever the label shows at the moment, so it must run after translation and only once per
// label: a second call would escape the first anchor and show its tags as text. Escaping keeps a
// "<" or "&" in a translated caption literal.
void SetLinkText(QLabel *ALabel)
{
    ALabel->setText(QStringLiteral("<a href=\"#\" style=\"color: navy\">%1</a>").arg(ALabel->text().toHtmlEscaped()));
}

// The names the generator and getfile get go between double quotes on one command line,
// where a quote inside a name would end the argument early.
bool NamesFitCommandLine(const QStringList &ANames)
{
    // Stops at the first name that does not fit, after telling the user which one it is. Empty
    // names pass; a caller that needs a name has to test that itself.
    for (const QString &n : ANames)
        if (n.contains(u'"')) {
            MyMessageBox(QStringLiteral("A name with a double quote (\") cannot be used here:\n%1").arg(n),
                         QStringLiteral("Error"), MB_ICONWARNING);
            return false;
        }
    return true;
}

// AFileName is both the suggestion and the result, and it keeps its value when the user cancels.
// Qt adds the default suffix only to a name that has none: with "zip", "week" becomes "week.zip"
// while "week.bak" stays as typed.
bool SaveFileDialog(QWidget *AOwner, const QString &ADefaultSuffix, const QString &AFilter, QString &AFileName)
{
    QFileDialog d(AOwner);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    if (!ADefaultSuffix.isEmpty())
        d.setDefaultSuffix(ADefaultSuffix);
    if (!AFilter.isEmpty())
        d.setNameFilter(AFilter);
    if (!AFileName.isEmpty())
        d.selectFile(AFileName);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return false;
    AFileName = d.selectedFiles().constFirst();
    return true;
}

// Each extension gets "*." in front, so the entries are used as bare extensions: "mp3" gives
// "*.mp3". Qt wants the patterns of one filter separated by spaces and the filters themselves by
// ";;".
QString MediaOpenFilter()
{
    QStringList pats;
    for (const QString &e : AudioFileExtensions())
        pats << QStringLiteral("*.") + e;
    for (const char *e : {"m3u", "m3u8", "pls", "xspf", "wpl", "asx", "cue"})
        pats << QStringLiteral("*.") + QLatin1String(e);
    return QStringLiteral("Media files (%1);;All files (*)").arg(pats.join(u' '));
}

} // namespace

QStringList GetEventGroupNames()
{
    QStringList names;
    TScheduleList &list = ScheduleList();
    for (int i = 0; i < list.Count(); ++i) {
        // A copy, so that taking the color tag off for the comparison leaves the event's own group
        // name alone.
        QString g = list.At(i)->GroupName;
        ExtractColorTag(g);
        // Names that differ only in case count as one group, and the first spelling in schedule
        // order wins: "News" followed by "news" yields just "News". Events without a group, or
        // with nothing but a color tag, add no entry.
        if (g.isEmpty() || names.contains(g, Qt::CaseInsensitive))
            continue;
        names << g;
    }
    std::sort(names.begin(), names.end(),
              [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    return names;
}

TScheduleWizFrm::TScheduleWizFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("ScheduleWizard"));
    setWindowTitle(QStringLiteral("Scheduler Wizard"));
    auto *root = new QVBoxLayout(this);
    PageControl1 = Named(new QStackedWidget(this), "PageControl1");
    root->addWidget(PageControl1);
    BuildPage0();
    BuildActionPage();
    BuildAnnouncePage();
    BuildOneTrackPage();
    BuildGeneratePage();
    BuildDownloadPage();
    BuildRelayPage();

    auto *row = new QHBoxLayout;
    Button1 = Named(new QPushButton(QStringLiteral("< Prev"), this), "Button1");
    Button2 = Named(new QPushButton(QStringLiteral("Next >"), this), "Button2");
    Button3 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button3");
    Button2->setDefault(true);
    row->addStretch();
    row->addWidget(Button1);
    row->addWidget(Button2);
    row->addSpacing(12);
    row->addWidget(Button3);
    root->addLayout(row);
    connect(Button1, &QPushButton::clicked, this, &TScheduleWizFrm::PrevStep);
    connect(Button2, &QPushButton::clicked, this, &TScheduleWizFrm::NextStep);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);

    m3udlg = Named(new QFileDialog(this), "m3udlg");
    m3udlg->setFileMode(QFileDialog::ExistingFile);
    m3udlg->setNameFilter(MediaOpenFilter());

    // Comes after the pages, the buttons and the file dialog, since it works on the widgets that
    // exist by then. The two lists with fixed entries are still empty here and are filled by
    // ReadListTexts.
    TranslateForm(this, GCaptions, false);
    ReadListTexts();
    ShowPage(pgChoice);
}

void TScheduleWizFrm::BuildPage0()
{
    auto *page = new QWidget(PageControl1);
    auto *lay = new QVBoxLayout(page);
    lay->addWidget(Named(new QLabel(QStringLiteral("Select action:"), page), "Label1"));
    // All these buttons have the page as their parent, which makes them one exclusive group in Qt
    // without a QButtonGroup. Page0Step relies on that when it tests them one after another.
    auto radio = [&](const char *AName, const QString &ACaption) {
        auto *r = Named(new QRadioButton(ACaption, page), AName);
        lay->addWidget(r);
        return r;
    };
    RadioButton1 = radio("RadioButton1", QStringLiteral("Play a track or playlist"));
    RadioButton2 = radio("RadioButton2", QStringLiteral("Play Internet stream"));
    RadioButton3 = radio("RadioButton3", QStringLiteral("Play one track from a playlist or folder"));
    RadioButton4 = radio("RadioButton4", QStringLiteral("Select random playlist a from folder"));
    RadioButton5 = radio("RadioButton5", QStringLiteral("Perform an action"));
    RadioButton10 = radio("RadioButton10", QStringLiteral("Play all tracks from a folder"));
    RadioButton11 = radio("RadioButton11", QStringLiteral("Play \"Line Input\""));
    RadioButton12 = radio("RadioButton12", QStringLiteral("Start a program"));
    RadioButton13 = radio("RadioButton13", QStringLiteral("Automatic announcement"));
    RadioButton9 = radio("RadioButton9", QStringLiteral("Generate a playlist"));
    RadioButton16 = radio("RadioButton16", QStringLiteral("Download a file or podcast"));
    rbWizRelay = radio("rbWizRelay", QStringLiteral("Relay"));
    RadioButton1->setChecked(true);
    lay->addStretch();
    PageControl1->addWidget(page);
}

void TScheduleWizFrm::BuildActionPage()
{
    auto *page = new QWidget(PageControl1);
    auto *grid = new QGridLayout(page);
    Label103 = Named(new QLabel(page), "Label103");
    grid->addWidget(Label103, 0, 0, 1, 4);
    RadioButton6 = Named(new QRadioButton(QStringLiteral("Stop playback"), page), "RadioButton6");
    RadioButton7 = Named(new QRadioButton(QStringLiteral("Next track"), page), "RadioButton7");
    RadioButton8 = Named(new QRadioButton(QStringLiteral("Set volume (0-100)"), page), "RadioButton8");
    grid->addWidget(RadioButton6, 1, 0, 1, 4);
    grid->addWidget(RadioButton7, 2, 0, 1, 4);
    grid->addWidget(RadioButton8, 3, 0);
    Edit1 = Named(new QSpinBox(page), "Edit1");
    Edit1->setRange(0, 100);
    Edit1->setValue(100);
    grid->addWidget(Edit1, 3, 1);
    auto *fade = new QHBoxLayout;
    fade->addWidget(Named(new QLabel(QStringLiteral("fade"), page), "Label9"));
    Edit2 = Named(new QSpinBox(page), "Edit2");
    Edit2->setRange(0, 30000);
    Edit2->setSingleStep(100);
    fade->addWidget(Edit2);
    fade->addWidget(Named(new QLabel(QStringLiteral("ms"), page), "Label10"));
    grid->addLayout(fade, 3, 2, 1, 2);

    rbSettingsBackup = Named(new QRadioButton(QStringLiteral("Create settings backup"), page), "rbSettingsBackup");
    grid->addWidget(rbSettingsBackup, 4, 0, 1, 4);
    grid->addWidget(Named(new QLabel(QStringLiteral("Save backup to"), page), "lbBackupFN"), 5, 0);
    edBackupFN = Named(new QLineEdit(page), "edBackupFN");
    grid->addWidget(edBackupFN, 5, 1, 1, 2);
    btBackupFN = BrowseButton(page, "btBackupFN");
    grid->addWidget(btBackupFN, 5, 3);

    rbChangeEncoderSrc =
        Named(new QRadioButton(QStringLiteral("Change streaming encoder source"), page), "rbChangeEncoderSrc");
    grid->addWidget(rbChangeEncoderSrc, 6, 0);
    cbEncSrc = Named(new QComboBox(page), "cbEncSrc");
    // The position of an entry is the number ActionStep puts into the command: "Input 1" gives
    // "setencodersource 1". Reordering the entries would change what the command selects.
    cbEncSrc->addItems({QStringLiteral("Audio mix"), QStringLiteral("Input 1"), QStringLiteral("Input 2")});
    grid->addWidget(cbEncSrc, 6, 1, 1, 3);

    rbStopAllOverlays =
        Named(new QRadioButton(QStringLiteral("Stop all overlay playback events"), page), "rbStopAllOverlays");
    grid->addWidget(rbStopAllOverlays, 7, 0, 1, 4);

    rbEventGroup = Named(new QRadioButton(QStringLiteral("Event group"), page), "rbEventGroup");
    grid->addWidget(rbEventGroup, 8, 0);
    cbEvGroupAction = Named(new QComboBox(page), "cbEvGroupAction");
    grid->addWidget(cbEvGroupAction, 8, 1);
    cbEvGroup = Named(new QComboBox(page), "cbEvGroup");
    // Editable, so that a group no event uses yet can be typed as well. NoInsert keeps such typed
    // text from becoming a list entry.
    cbEvGroup->setEditable(true);
    cbEvGroup->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(cbEvGroup, 8, 2, 1, 2);

    Label2 = LinkLabel(page, "Label2", QStringLiteral("You can find additional commands in the help system"));
    grid->addWidget(Label2, 9, 0, 1, 4);
    grid->setRowStretch(10, 1);
    RadioButton6->setChecked(true);
    PageControl1->addWidget(page);

    // Changing the volume, the fade or the encoder source ticks the option it belongs to. The
    // connections are made after the initial values and entries are set, so building the page does
    // not move the tick away from "Stop playback".
    connect(Edit1, &QSpinBox::valueChanged, RadioButton8, [this] { RadioButton8->setChecked(true); });
    connect(Edit2, &QSpinBox::valueChanged, RadioButton8, [this] { RadioButton8->setChecked(true); });
    connect(cbEncSrc, &QComboBox::currentIndexChanged, rbChangeEncoderSrc,
            [this] { rbChangeEncoderSrc->setChecked(true); });
    connect(btBackupFN, &QToolButton::clicked, this, [this] {
        // The archive createbackup writes is a zip file, whatever name it is given.
        QString fn = edBackupFN->text();
        // The current text of the field goes in as the suggestion. Picking a file also ticks the
        // backup option; a cancelled dialog changes neither the field nor the option.
        if (SaveFileDialog(this, QStringLiteral("zip"),
                           QStringLiteral("Vellacast Settings Backup Archive (*.zip)"), fn)) {
            edBackupFN->setText(fn);
            rbSettingsBackup->setChecked(true);
        }
    });
    connect(Label2, &QLabel::linkActivated, this,
            [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/scheduling_playback.htm")); });
}

void TScheduleWizFrm::BuildAnnouncePage()
{
    auto *page = new QWidget(PageControl1);
    auto *lay = new QVBoxLayout(page);
    Label8 = Named(new QLabel(page), "Label8");
    lay->addWidget(Label8);
    RadioButton14 = Named(new QRadioButton(QStringLiteral("Time announcement"), page), "RadioButton14");
    RadioButton15 = Named(new QRadioButton(QStringLiteral("Text-to-Speech"), page), "RadioButton15");
    RadioButton17 = Named(new QRadioButton(QStringLiteral("DTMF"), page), "RadioButton17");
    rbTeaser = Named(new QRadioButton(QStringLiteral("Teaser"), page), "rbTeaser");
    for (QRadioButton *r : {RadioButton14, RadioButton15, RadioButton17, rbTeaser})
        lay->addWidget(r);
    rbTeaser->setChecked(true);
    lay->addStretch();
    PageControl1->addWidget(page);
}

void TScheduleWizFrm::BuildOneTrackPage()
{
    auto *page = new QWidget(PageControl1);
    auto *grid = new QGridLayout(page);
    Label7 = Named(new QLabel(page), "Label7");
    grid->addWidget(Label7, 0, 0, 1, 3);
    rbTrackList = Named(new QRadioButton(page), "rbTrackList");
    grid->addWidget(rbTrackList, 1, 0, 1, 3);
    rbGetFile = Named(new QRadioButton(QStringLiteral("Select one track from a folder"), page), "rbGetFile");
    grid->addWidget(rbGetFile, 2, 0, 1, 3);
    lbGetFileSelect = Named(new QLabel(QStringLiteral("Select"), page), "lbGetFileSelect");
    grid->addWidget(lbGetFileSelect, 3, 0);
    cbGetFileMethod = Named(new QComboBox(page), "cbGetFileMethod");
    grid->addWidget(cbGetFileMethod, 3, 1, 1, 2);
    lbGetFileFolder = Named(new QLabel(QStringLiteral("Folder"), page), "lbGetFileFolder");
    grid->addWidget(lbGetFileFolder, 4, 0);
    edGetFileFolder = Named(new QLineEdit(page), "edGetFileFolder");
    grid->addWidget(edGetFileFolder, 4, 1);
    btGetFileFolder = BrowseButton(page, "btGetFileFolder");
    grid->addWidget(btGetFileFolder, 4, 2);
    chGetFileDelete = Named(new QCheckBox(QStringLiteral("Delete after playback"), page), "chGetFileDelete");
    grid->addWidget(chGetFileDelete, 5, 0, 1, 3);
    chGetfileMove = Named(new QCheckBox(QStringLiteral("Move to folder after playback"), page), "chGetfileMove");
    grid->addWidget(chGetfileMove, 6, 0, 1, 3);
    edGetfileMoveFolder = Named(new QLineEdit(page), "edGetfileMoveFolder");
    grid->addWidget(edGetfileMoveFolder, 7, 1);
    btGetfileMoveFolder = BrowseButton(page, "btGetfileMoveFolder");
    grid->addWidget(btGetfileMoveFolder, 7, 2);
    grid->setRowStretch(8, 1);
    PageControl1->addWidget(page);

    auto enable = [this] {
        // The state depends on rbGetFile alone. Its toggled signal is enough for both directions,
        // because ticking rbTrackList clears it.
        const bool on = rbGetFile->isChecked();
        for (QWidget *w : std::initializer_list<QWidget *>{lbGetFileSelect, cbGetFileMethod, chGetFileDelete,
                                                           lbGetFileFolder, edGetFileFolder, btGetFileFolder,
                                                           chGetfileMove, edGetfileMoveFolder, btGetfileMoveFolder})
            w->setEnabled(on);
    };
    connect(rbGetFile, &QRadioButton::toggled, this, enable);
    rbTrackList->setChecked(true);
    // rbGetFile starts unticked, so no toggled signal has come yet. Without this call the folder
    // controls would start enabled next to a ticked rbTrackList.
    enable();
    // This handler and the next make the two check boxes exclude each other while still allowing
    // both to be off, which radio buttons would not. Clearing the other box sends toggled(false),
    // which its handler ignores, so the two do not call each other in a loop.
    connect(chGetFileDelete, &QCheckBox::toggled, this, [this](bool AOn) {
        if (AOn)
            chGetfileMove->setChecked(false);
    });
    connect(chGetfileMove, &QCheckBox::toggled, this, [this](bool AOn) {
        if (AOn)
            chGetFileDelete->setChecked(false);
    });
    connect(btGetFileFolder, &QToolButton::clicked, this, [this] {
        QString d = edGetFileFolder->text();
        if (SelectFolder(d))
            edGetFileFolder->setText(d);
    });
    connect(btGetfileMoveFolder, &QToolButton::clicked, this, [this] {
        QString d = edGetFileFolder->text();
        if (SelectFolder(d))
            edGetfileMoveFolder->setText(d);
    });
}

void TScheduleWizFrm::BuildGeneratePage()
{
    auto *page = new QWidget(PageControl1);
    auto *grid = new QGridLayout(page);
    Label6 = Named(new QLabel(page), "Label6");
    grid->addWidget(Label6, 0, 0, 1, 3);
    Label4 = Named(new QLabel(QStringLiteral("Select template:"), page), "Label4");
    grid->addWidget(Label4, 1, 0);
    Preset = Named(new QPushButton(page), "Preset");
    Preset->setFlat(true);
    // The button gets its text only once a preset is chosen, so a fixed name tells screen readers
    // what it is before that.
    Preset->setAccessibleName(QStringLiteral("Preset"));
    grid->addWidget(Preset, 1, 1);
    btPreset = BrowseButton(page, "btPreset");
    grid->addWidget(btPreset, 1, 2);
    Label5 = LinkLabel(page, "Label5", QStringLiteral("Run Listsmith"));
    grid->addWidget(Label5, 2, 0, 1, 3);
    chGenOnly = Named(new QCheckBox(QStringLiteral("Save generated playlist to a file (do not start playback)"), page),
                      "chGenOnly");
    grid->addWidget(chGenOnly, 3, 0, 1, 3);
    lbGenPlaylistFN = Named(new QLabel(QStringLiteral("File name"), page), "lbGenPlaylistFN");
    grid->addWidget(lbGenPlaylistFN, 4, 0);
    edGenFilename = Named(new QLineEdit(page), "edGenFilename");
    grid->addWidget(edGenFilename, 4, 1);
    btGenFilename = BrowseButton(page, "btGenFilename");
    grid->addWidget(btGenFilename, 4, 2);
    grid->setRowStretch(5, 1);
    PageControl1->addWidget(page);

    auto enable = [this] {
        const bool on = chGenOnly->isChecked();
        lbGenPlaylistFN->setEnabled(on);
        edGenFilename->setEnabled(on);
        btGenFilename->setEnabled(on);
    };
    connect(chGenOnly, &QCheckBox::toggled, this, enable);
    // chGenOnly starts unticked without sending a signal, so the file name row has to be disabled
    // by hand once. Later changes, including the one SetMultipleActionsMode makes, arrive through
    // toggled.
    enable();
    connect(Preset, &QPushButton::clicked, this, &TScheduleWizFrm::SelectPresetFromList);
    connect(btPreset, &QToolButton::clicked, this, &TScheduleWizFrm::SelectPresetFromList);
    connect(Label5, &QLabel::linkActivated, this, &TScheduleWizFrm::RunListsmith);
    connect(btGenFilename, &QToolButton::clicked, this, [this] {
        QString fn = edGenFilename->text();
        if (SaveFileDialog(this, QStringLiteral("m3u8"), QStringLiteral("Playlist (*.m3u8)"), fn))
            edGenFilename->setText(fn);
    });
}

void TScheduleWizFrm::BuildDownloadPage()
{
    auto *page = new QWidget(PageControl1);
    auto *grid = new QGridLayout(page);
    lbURL = Named(new QLabel(QStringLiteral("URL"), page), "lbURL");
    grid->addWidget(lbURL, 0, 0, 1, 3);
    edDownloadUrl = Named(new QLineEdit(page), "edDownloadUrl");
    grid->addWidget(edDownloadUrl, 1, 0, 1, 3);
    chDownloadPodcast = Named(new QCheckBox(QStringLiteral("Podcast"), page), "chDownloadPodcast");
    grid->addWidget(chDownloadPodcast, 2, 0, 1, 3);
    grid->addWidget(Named(new QLabel(QStringLiteral("Save to"), page), "lbDownloadSave"), 3, 0);
    edDownloadSave = Named(new QLineEdit(page), "edDownloadSave");
    grid->addWidget(edDownloadSave, 3, 1);
    btDownloadSave = BrowseButton(page, "btDownloadSave");
    grid->addWidget(btDownloadSave, 3, 2);
    grid->setRowStretch(4, 1);
    PageControl1->addWidget(page);
    connect(btDownloadSave, &QToolButton::clicked, this, [this] {
        QString fn = edDownloadSave->text();
        // With an empty suffix and filter SaveFileDialog sets neither, so the name comes back with
        // whatever extension the user gave it.
        if (SaveFileDialog(this, {}, {}, fn))
            edDownloadSave->setText(fn);
    });
}

void TScheduleWizFrm::BuildRelayPage()
{
    auto *page = new QWidget(PageControl1);
    auto *grid = new QGridLayout(page);
    lbRelayTitle = Named(new QLabel(QStringLiteral("Relay"), page), "lbRelayTitle");
    grid->addWidget(lbRelayTitle, 0, 0, 1, 2);
    rbRelayStart = Named(new QRadioButton(QStringLiteral("Start relay"), page), "rbRelayStart");
    grid->addWidget(rbRelayStart, 1, 0, 1, 2);
    lbRelayURL = Named(new QLabel(QStringLiteral("URL"), page), "lbRelayURL");
    grid->addWidget(lbRelayURL, 2, 0);
    edRelayURL = Named(new QLineEdit(page), "edRelayURL");
    grid->addWidget(edRelayURL, 2, 1);
    rbRelayStop = Named(new QRadioButton(QStringLiteral("Stop relay"), page), "rbRelayStop");
    grid->addWidget(rbRelayStop, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    PageControl1->addWidget(page);
    // Ticking "Stop relay" clears this button, so one handler covers both choices: the URL can be
    // edited only while a relay is to be started.
    connect(rbRelayStart, &QRadioButton::toggled, this, [this](bool AOn) {
        lbRelayURL->setEnabled(AOn);
        edRelayURL->setEnabled(AOn);
    });
    // Ticked after the connection, so the handler runs once and the URL row matches the initial
    // choice.
    rbRelayStart->setChecked(true);
}

// Appends to the combo boxes without clearing them, so it may run only once per dialog; the
// constructor does that.
void TScheduleWizFrm::ReadListTexts()
{
    // A language file that cannot be read leaves the built-in texts.
    TSuMemIniFile lang;
    const QString fn = GetLangFileName();
    if (!fn.isEmpty())
        lang.Load(fn, vc::TIniFile::TQuotes::Raw);
    // Only the visible text is translated, under the keys GetFile0 to GetFile3; the command comes
    // from the position. OneTrackStep turns entry 1 into "/newest" in any language, so this order
    // and its own table must change together.
    const char *methods[] = {"Random", "Newest", "Oldest", "First"};
    for (int i = 0; i < 4; ++i)
        cbGetFileMethod->addItem(
            lang.ReadString(GCaptions, QStringLiteral("GetFile%1").arg(i), QLatin1String(methods[i])));
    // ActionStep reads entry 1 as disable and any other as enable, so these two must keep their
    // places.
    const char *actions[] = {"Enable", "Disable"};
    for (int i = 0; i < 2; ++i)
        cbEvGroupAction->addItem(
            lang.ReadString(GCaptions, QStringLiteral("GroupAction%1").arg(i), QLatin1String(actions[i])));
    cbGetFileMethod->setCurrentIndex(0);
    cbEvGroupAction->setCurrentIndex(0);
}

// The box is ticked but not locked. GenerateStep tests it again in this mode and refuses to go on
// if the user has cleared it.
void TScheduleWizFrm::SetMultipleActionsMode()
{
    chGenOnly->setChecked(true);
    FGenOnlyTag = 1;
}

void TScheduleWizFrm::showEvent(QShowEvent *AEvent)
{
    // The preparation must run once per dialog, not once per show: a second pass would put link
    // markup around text that is already a link.
    if (!FPrepared) {
        FPrepared = true;
        ApplyFormSettings(this);
        // The page titles are copied from the choice buttons here, not in the builders, because
        // only now do the buttons carry their translated captions.
        Label6->setText(RadioButton9->text());
        Label7->setText(RadioButton3->text());
        Label8->setText(RadioButton13->text());
        Label103->setText(RadioButton5->text());
        for (QLabel *l : {Label6, Label7, Label8, Label103, lbURL, lbRelayTitle})
            SetBold(l);
        rbTrackList->setText(RadioButton3->text() + QStringLiteral(" (Track List)"));
        RadioButton2->setEnabled(true);
        SetLinkText(Label2);
        SetLinkText(Label5);
        // clear() empties the edit field and addItems() would select the first group, so the text
        // is kept and put back. In a fresh dialog that text is empty, and the field therefore
        // starts empty instead of naming the first group.
        const QString group = cbEvGroup->currentText();
        cbEvGroup->clear();
        cbEvGroup->addItems(GetEventGroupNames());
        cbEvGroup->setEditText(group);
    }
    QDialog::showEvent(AEvent);
}

// Page changes go through here, which keeps "< Prev" disabled on the choice page, where there is
// nothing to go back to.
void TScheduleWizFrm::ShowPage(int AIndex)
{
    PageControl1->setCurrentIndex(AIndex);
    Button1->setEnabled(AIndex != pgChoice);
}

void TScheduleWizFrm::PrevStep()
{
    // Detail pages lie one level deep, so the way back is the choice page from each of them. What
    // was entered on a page stays there, because nothing resets it.
    ShowPage(pgChoice);
}

void TScheduleWizFrm::NextStep()
{
    VC_ASSERT_MAIN_THREAD();
    // Collected in a local, so Res changes only when a step finishes; a step that stays or goes
    // back leaves no half-built text in it.
    QString res;
    TStep step = TStep::Stay;
    switch (PageControl1->currentIndex()) {
    case pgChoice:
        step = Page0Step(res);
        break;
    case pgAction:
        step = ActionStep(res);
        break;
    case pgAnnounce:
        step = AnnounceStep(res);
        break;
    case pgOneTrack:
        step = OneTrackStep(res);
        break;
    case pgGenerate:
        step = GenerateStep(res);
        break;
    case pgDownload:
        // The parts follow in a fixed order separated by spaces, and the optional ones are left
        // out entirely. With "Podcast" ticked, URL U and target D the text is "download podcast U
        // D"; without both options it is "download U".
        res = QStringLiteral("download ");
        if (chDownloadPodcast->isChecked())
            res += QStringLiteral("podcast ");
        res += edDownloadUrl->text();
        if (!edDownloadSave->text().isEmpty())
            res += u' ' + edDownloadSave->text();
        step = TStep::Finish;
        break;
    case pgRelay:
        if (rbRelayStart->isChecked()) {
            res = QStringLiteral("relaystart ") + edRelayURL->text();
            step = TStep::Finish;
        } else if (rbRelayStop->isChecked()) {
            res = QStringLiteral("relaystop");
            step = TStep::Finish;
        } else {
            step = TStep::Back;
        }
        break;
    default:
        break;
    }
    // Stay has to leave before ShowPage below. Page0Step answers Stay after it has already opened
    // a detail page, and going on would throw the user straight back to the choice page.
    if (step == TStep::Stay)
        return;
    // Back and Finish both return to the choice page, but Back leaves the dialog open for another
    // choice.
    ShowPage(pgChoice);
    if (step == TStep::Finish) {
        Res = res;
        accept();
    }
}

TScheduleWizFrm::TStep TScheduleWizFrm::Page0Step(QString &ARes)
{
    auto open = [this](int APage) {
        ShowPage(APage);
        return TStep::Stay;
    };
    // A cancelled picker gives Stay, so the wizard remains on the choice page and another option
    // can be tried.
    auto done = [](bool AOk) { return AOk ? TStep::Finish : TStep::Stay; };
    if (RadioButton1->isChecked())
        return done(SelectPlaylistFile(ARes));
    if (RadioButton2->isChecked()) {
        const TItemEditors &e = ItemEditors();
        QString item, title;
        QStringList history;
        // The profile keeps the history as one string with an entry per line. Blank lines are
        // dropped and the rest trimmed, and without a profile the history is simply empty.
        if (TProfileStd *p = Profile())
            for (const QString &l : p->UrlHistory.split(u'\n', Qt::SkipEmptyParts))
                if (!l.trimmed().isEmpty())
                    history << l.trimmed();
        // The editors are looked up at run time and may be unset. An unset editor is treated like
        // a cancelled one: the wizard stays where it is.
        if (!e.AddURL || !e.AddURL(item, title, history, true, {}, {}))
            return TStep::Stay;
        ARes = item;
        return TStep::Finish;
    }
    if (RadioButton9->isChecked())
        return open(pgGenerate);
    if (RadioButton3->isChecked())
        return open(pgOneTrack);
    if (RadioButton4->isChecked() || RadioButton10->isChecked()) {
        QString dir;
        if (!SelectFolder(dir))
            return TStep::Stay;
        // Both options need just a folder and differ only in the prefix. For folder D the random
        // playlist gives "getrandomplaylist D", while playing all tracks gives D itself.
        ARes = RadioButton4->isChecked() ? QStringLiteral("getrandomplaylist ") + dir : dir;
        return TStep::Finish;
    }
    if (RadioButton5->isChecked())
        return open(pgAction);
    if (RadioButton11->isChecked()) {
        const TItemEditors &e = ItemEditors();
        QString item, title;
        if (!e.AddLineIn || !e.AddLineIn(item, title, true, {}, {}))
            return TStep::Stay;
        // Keeps what follows the last slash: "a/b/c" becomes "c". Without a slash lastIndexOf
        // gives -1, so mid starts at 0 and the whole item is kept.
        ARes = item.mid(item.lastIndexOf(u'/') + 1);
        return TStep::Finish;
    }
    if (RadioButton12->isChecked())
        return done(SelectProgram(ARes));
    if (RadioButton13->isChecked())
        return open(pgAnnounce);
    if (RadioButton16->isChecked())
        return open(pgDownload);
    if (rbWizRelay->isChecked())
        return open(pgRelay);
    return TStep::Stay;
}

// Turns the ticked option into one command with its arguments separated by spaces. Volume 40 with
// a fade of 2000 gives "setvol 40 2000", and group entry 1 with the name Night gives "disablegroup
// Night".
TScheduleWizFrm::TStep TScheduleWizFrm::ActionStep(QString &ARes)
{
    if (RadioButton6->isChecked())
        ARes = QStringLiteral("stop");
    else if (RadioButton7->isChecked())
        ARes = QStringLiteral("next");
    else if (RadioButton8->isChecked())
        ARes = QStringLiteral("setvol %1 %2").arg(Edit1->value()).arg(Edit2->value());
    else if (rbSettingsBackup->isChecked())
        ARes = QStringLiteral("createbackup ") + edBackupFN->text();
    else if (rbChangeEncoderSrc->isChecked())
        ARes = QStringLiteral("setencodersource ") + QString::number(cbEncSrc->currentIndex());
    else if (rbStopAllOverlays->isChecked())
        ARes = QStringLiteral("stopoverlays");
    else if (rbEventGroup->isChecked())
        ARes = (cbEvGroupAction->currentIndex() == 1 ? QStringLiteral("disablegroup ")
                                                     : QStringLiteral("enablegroup ")) +
               cbEvGroup->currentText();
    // NextStep passes in an empty string and each option writes to it, so text that is still empty
    // means no option was ticked.
    return ARes.isEmpty() ? TStep::Back : TStep::Finish;
}

TScheduleWizFrm::TStep TScheduleWizFrm::AnnounceStep(QString &ARes)
{
    const TItemEditors &e = ItemEditors();
    QString item, title;
    // Stays false when the editor for the ticked option is unset or was cancelled. The page then
    // remains open with its choice intact. The title the teaser editor fills in is not used; only
    // the item becomes the result.
    bool ok = false;
    if (RadioButton14->isChecked())
        ok = e.AddSayTime && e.AddSayTime(item);
    else if (RadioButton15->isChecked())
        ok = e.AddTTS && e.AddTTS(item, {});
    else if (RadioButton17->isChecked())
        ok = e.DTMFGen && e.DTMFGen(item, {});
    else if (rbTeaser->isChecked())
        ok = e.Teaser && e.Teaser(item, title, {}, {}, 0);
    if (!ok)
        return TStep::Stay;
    ARes = item;
    return TStep::Finish;
}

TScheduleWizFrm::TStep TScheduleWizFrm::OneTrackStep(QString &ARes)
{
    if (rbTrackList->isChecked()) {
        const TItemEditors &e = ItemEditors();
        QString item;
        if (!e.AddTrackListEvent || !e.AddTrackListEvent(item))
            return TStep::Stay;
        ARes = item;
        return TStep::Finish;
    }
    if (!rbGetFile->isChecked())
        return TStep::Back;
    // Delete takes precedence over move, the same order the command is built in below.
    const bool move = !chGetFileDelete->isChecked() && chGetfileMove->isChecked();
    QStringList names{edGetFileFolder->text()};
    // The target folder is checked only if it will be part of the command, so a leftover entry in
    // the disabled option cannot stop the wizard.
    if (move)
        names << edGetfileMoveFolder->text();
    if (!NamesFitCommandLine(names))
        return TStep::Stay;
    static const char *const methods[] = {"/random", "/newest", "/oldest", "/first"};
    // currentIndex is -1 when nothing is selected, and the clamp turns that into 0, "/random". The
    // upper limit is the last index of the table.
    const int m = std::clamp(cbGetFileMethod->currentIndex(), 0, 3);
    // The quotes enclose the whole move switch, not just its folder. Folder A, entry 1 and target
    // B give: getfile "A" /newest "/move=B".
    ARes = QStringLiteral("getfile \"%1\" ").arg(edGetFileFolder->text()) + QLatin1String(methods[m]);
    if (chGetFileDelete->isChecked())
        ARes += QStringLiteral(" /delete");
    else if (move)
        ARes += QStringLiteral(" \"/move=%1\"").arg(edGetfileMoveFolder->text());
    return TStep::Finish;
}

TScheduleWizFrm::TStep TScheduleWizFrm::GenerateStep(QString &ARes)
{
    // In this mode the wizard accepts only the variant that writes a file, so the test comes
    // before the branch that builds a plain "generate" command.
    if (MultipleActionsMode() && !chGenOnly->isChecked()) {
        MyMessageBox(QStringLiteral("The \"Save generated playlist to a file\" option must be checked when using "
                                    "a multiple actions event."),
                     QStringLiteral("Error"), MB_ICONWARNING);
        return TStep::Stay;
    }
    if (!chGenOnly->isChecked()) {
        ARes = QStringLiteral("generate ") + FPresetName;
        return TStep::Finish;
    }
    // text() returns a copy, so the marker disappears from the command but stays visible in the
    // field. A field holding nothing but the marker counts as empty in the test below.
    const QString fn = edGenFilename->text().remove(QStringLiteral("[pro] "));
    // The preset is tested before the file name, so the user gets one message at a time and stays
    // on the page with the entries kept.
    if (FPresetName.isEmpty()) {
        MyMessageBox(QStringLiteral("Please select a preset."), QStringLiteral("Error"), MB_ICONWARNING);
        return TStep::Stay;
    }
    if (fn.isEmpty()) {
        MyMessageBox(QStringLiteral("Please specify the playlist file name."), QStringLiteral("Error"),
                     MB_ICONWARNING);
        return TStep::Stay;
    }
    if (!NamesFitCommandLine({FPresetName, fn}))
        return TStep::Stay;
    // The two-argument form of arg fills both places in one pass, so a "%2" inside the preset name
    // is not replaced by the file name, as it would be with chained calls. Preset P and file F
    // give: run Listsmith.exe "-preset=P" "-out=F".
    ARes = QStringLiteral("run Listsmith.exe \"-preset=%1\" \"-out=%2\"").arg(FPresetName, fn);
    return TStep::Finish;
}

void TScheduleWizFrm::SelectPresetFromList()
{
    const TItemEditors &e = ItemEditors();
    QString name;
    if (!e.SelectPreset || !e.SelectPreset(name))
        return;
    // The cleaned name is both stored and shown, so the button displays exactly what GenerateStep
    // puts into the command. Cancelling the selection returns earlier and keeps the previous
    // preset.
    FPresetName = RemoveInvalidFileNameChars(name);
    Preset->setText(FPresetName);
}

bool TScheduleWizFrm::SelectPlaylistFile(QString &ARes)
{
    // The dialog is created once by the constructor and reused, so a second attempt starts from
    // the state the first one left. ARes is written only when a file was picked.
    if (m3udlg->exec() != QDialog::Accepted || m3udlg->selectedFiles().isEmpty())
        return false;
    ARes = m3udlg->selectedFiles().constFirst();
    return true;
}

bool TScheduleWizFrm::SelectProgram(QString &ARes)
{
    const TItemEditors &e = ItemEditors();
    QString cmd;
    if (!e.SelectProgram || !e.SelectProgram(cmd))
        return false;
    // The editor returns the command line alone; the "run " prefix makes it a command, the same
    // one GenerateStep uses to start the generator.
    ARes = QStringLiteral("run ") + cmd;
    return true;
}

quint64 TScheduleWizFrm::MainWindowEndpointId()
{
    return FindOwnWindow(QStringLiteral("TForm1"));
}

void TScheduleWizFrm::RunListsmith()
{
    // The permission is tested before anything is started, and without it the click has no further
    // effect here.
    if (!UAC::HasPerm(ucListsmith, true))
        return;
    const QString prog = AppDir() + QStringLiteral("Listsmith");
    // The window id travels as a decimal number: id 4660 gives the argument "-plwnd=4660". The
    // arguments go in as a list, so nothing has to be quoted by hand.
    const QString err =
        StartProcessArgs(prog, {QStringLiteral("-plwnd=") + QString::number(MainWindowEndpointId())});
    // An empty string means the program was started. Any other text is the reason for the failure
    // and goes into the message together with the program path.
    if (!err.isEmpty())
        ShowErrorMessage(vc::CompanionStartFailure(prog, QStringLiteral("Unable to start %1: %2").arg(prog, err)));
}

bool ShowScheduleWizard(QString &ARes, QWidget *AOwner, bool AMultipleActions)
{
    VC_ASSERT_MAIN_THREAD();
    TScheduleWizFrm f(AOwner);
    // Has to happen before exec(), which does not return until the dialog is closed.
    if (AMultipleActions)
        f.SetMultipleActionsMode();
    // After a cancel ARes keeps the value the caller gave it. On OK the result is copied out
    // before the dialog is destroyed with this scope.
    if (f.exec() != QDialog::Accepted)
        return false;
    ARes = f.Res;
    return true;
}

} // namespace vc
