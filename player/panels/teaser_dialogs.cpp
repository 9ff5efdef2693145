/*
 * Lets the user edit a teaser entry, a text of the form TEASER= followed by fields joined with
 * "|", and the seconds-based settings that go with it. EditTeaser shows the first dialog modally:
 * SetTeaserString spreads an entry over the controls, TeaserString joins them into one again, and
 * the result goes to the caller and the profile when the dialog is accepted. Presets are files
 * holding that same text, so saving and loading run through the same two methods. The settings
 * dialog edits fields of a TPlayerIni and writes them back on OK, leaving unchanged boxes at their
 * stored values.
 */
#include "player/panels/teaser_dialogs.h"

#include "player/panels/panel_widgets.h"

#include "audio/teaser_entry.h"
#include "controls/tagslist.h"
#include "core/boundedread.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"
#include "playback/m3u.h"
#include "playback/reporting.h"
#include "playback/textfiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString HelpTopic = QStringLiteral("::/Teasers.htm");

TSuNumberBox *IntBox(QWidget *AParent, const char *AName, int AMin, int AMax, int AValue)
{
    auto *b = new TSuNumberBox(AParent);
    b->setObjectName(QLatin1String(AName));
    b->SetMode(TNumberBoxMode::nbmInteger);
    b->SetMinValue(AMin);
    b->SetMaxValue(AMax);
    b->SetValueInt(AValue);
    return b;
}

using vc::NamedButton;
using vc::NamedLabel;

// The "..." button of an edit: spoken as "Select".
TSuButtonAcc *SelectButton(QWidget *AParent, const char *AName)
{
    TSuButtonAcc *b = NamedButton(AParent, AName, QStringLiteral("..."));
    b->setAccessibleName(QStringLiteral("Select"));
    return b;
}

QCheckBox *Check(QWidget *AParent, const char *AName, const QString &ACaption)
{
    auto *c = new QCheckBox(ACaption, AParent);
    c->setObjectName(QLatin1String(AName));
    return c;
}

bool IsPlaylistName(const QString &S)
{
    return S.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive) ||
           S.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
}

// A preset name is one file name inside the preset folder.
bool ValidPresetName(const QString &S)
{
    // The name is put between the preset folder and ".prs", so a separator would lead out of that
    // folder: "a/b" is refused, "a.b" is fine. Blank names and names with a zero character are
    // refused too.
    return !S.trimmed().isEmpty() && !S.contains(u'/') && !S.contains(u'\\') && S != QLatin1String(".") &&
           S != QLatin1String("..") && !S.contains(QChar(0));
}

} // namespace

// ---- TTeaserFrm ---------------------------------------------------------------------------

TTeaserFrm::TTeaserFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("TeaserFrm"));
    setWindowTitle(QStringLiteral("Teaser"));
    auto *root = new QVBoxLayout(this);

    auto *files = new QGridLayout;
    // Takes the member pointers by reference, so one call creates label, edit and button, stores
    // them in the form's fields and puts them in one grid row.
    auto fileRow = [&](int ARow, QLabel *&ALabel, const char *ALabelName, const QString &ACaption, TSuEdit *&AEdit,
                       const char *AEditName, TSuButtonAcc *&AButton, const char *AButtonName) {
        ALabel = NamedLabel(this, ALabelName, ACaption);
        AEdit = new TSuEdit(this);
        AEdit->setObjectName(QLatin1String(AEditName));
        AEdit->SetAssociateLabel(ALabel);
        ALabel->setBuddy(AEdit);
        AButton = SelectButton(this, AButtonName);
        files->addWidget(ALabel, ARow, 0);
        files->addWidget(AEdit, ARow, 1);
        files->addWidget(AButton, ARow, 2);
    };
    fileRow(0, lbStart, "lbStart", QStringLiteral("Start"), edStart, "edStart", btFStart, "btFStart");
    fileRow(1, lbTransition, "lbTransition", QStringLiteral("Transition"), edTransition, "edTransition", btFTrans,
            "btFTrans");
    fileRow(2, lbEnd, "lbEnd", QStringLiteral("End"), edEnd, "edEnd", btFEnd, "btFEnd");
    root->addLayout(files);

    gbTracks = new QGroupBox(QStringLiteral("Tracks"), this);
    gbTracks->setObjectName(QStringLiteral("gbTracks"));
    auto *tracks = new QGridLayout(gbTracks);
    rbTracks0 = new QRadioButton(QStringLiteral("Coming up next"), gbTracks);
    rbTracks0->setObjectName(QStringLiteral("rbTracks0"));
    rbTracks1 = new QRadioButton(QStringLiteral("Tracks from a folder or playlist"), gbTracks);
    rbTracks1->setObjectName(QStringLiteral("rbTracks1"));
    // Set before the signals are connected, so no handler runs for it; the Update calls at the end
    // of the constructor set the enabled states instead.
    rbTracks0->setChecked(true);
    lbTracksAhead = NamedLabel(gbTracks, "lbTracksAhead", QStringLiteral("Max tracks to look ahead"));
    uTracksAhead = IntBox(gbTracks, "uTracksAhead", 1, 50, 10);
    uTracksAhead->SetAssociateLabel(lbTracksAhead);
    lbTracksAhead->setBuddy(uTracksAhead);
    edTrackFolder = new TSuEdit(gbTracks);
    edTrackFolder->setObjectName(QStringLiteral("edTrackFolder"));
    edTrackFolder->setAccessibleName(QStringLiteral("Playlist/folder path"));
    btFSrc = SelectButton(gbTracks, "btFSrc");
    chSubfolders = Check(gbTracks, "chSubfolders", QStringLiteral("Include subfolders"));
    tracks->addWidget(rbTracks0, 0, 0, 1, 3);
    tracks->addWidget(lbTracksAhead, 1, 0);
    tracks->addWidget(uTracksAhead, 1, 1);
    tracks->addWidget(rbTracks1, 2, 0, 1, 3);
    tracks->addWidget(edTrackFolder, 3, 0, 1, 2);
    tracks->addWidget(btFSrc, 3, 2);
    tracks->addWidget(chSubfolders, 4, 0, 1, 3);
    root->addWidget(gbTracks);

    auto *opts = new QGridLayout;
    lbTrackCnt = NamedLabel(this, "lbTrackCnt", QStringLiteral("Track count"));
    uTrackCnt = IntBox(this, "uTrackCnt", 1, 10, 4);
    uTrackCnt->SetAssociateLabel(lbTrackCnt);
    lbTrackCnt->setBuddy(uTrackCnt);
    chShuffle = Check(this, "chShuffle", QStringLiteral("Shuffle tracks"));
    chAutoHook = Check(this, "chAutoHook", QStringLiteral("AutoHook for tracks without hook points"));
    chAutoHook->setChecked(true);
    lbAutoHookLen = NamedLabel(this, "lbAutoHookLen", QStringLiteral("Duration"));
    uAutoHookLen = IntBox(this, "uAutoHookLen", 1, 20, 5);
    uAutoHookLen->SetAssociateLabel(lbAutoHookLen);
    lbAutoHookLen->setBuddy(uAutoHookLen);
    lbAutoHookSec = NamedLabel(this, "lbAutoHookSec", QStringLiteral("sec"));
    // The caption is borrowed from chShuffle, and showEvent copies it again once that has been
    // translated.
    chShuffleTransition = Check(this, "chShuffleTransition", chShuffle->text());
    chTagsFilter = Check(this, "chTagsFilter", QStringLiteral("Must contain any of the tags"));
    TagsList1 = new TTagsList(this);
    TagsList1->setObjectName(QStringLiteral("TagsList1"));
    TagsList1->SetReplaceOnSelect(true);
    TagsList1->SetFrameColor(0x808080);
    try {
        TagsList1->SetTagsFN(GetTagsListFileName());
    } catch (const Exception &) {
        // No data folder yet: the chips keep the tags they are given.
    }
    // Matches chTagsFilter, which starts unticked; from then on its toggled signal carries the
    // state over.
    TagsList1->setEnabled(false);
    opts->addWidget(lbTrackCnt, 0, 0);
    opts->addWidget(uTrackCnt, 0, 1);
    opts->addWidget(chShuffle, 1, 0, 1, 4);
    opts->addWidget(chAutoHook, 2, 0, 1, 4);
    opts->addWidget(lbAutoHookLen, 3, 0);
    opts->addWidget(uAutoHookLen, 3, 1);
    opts->addWidget(lbAutoHookSec, 3, 2);
    opts->addWidget(new QLabel(QStringLiteral("Transitions"), this), 4, 0);
    opts->addWidget(chShuffleTransition, 5, 0, 1, 4);
    opts->addWidget(chTagsFilter, 6, 0, 1, 4);
    opts->addWidget(TagsList1, 7, 0, 1, 4);
    root->addLayout(opts);

    auto *title = new QHBoxLayout;
    lbBroadcastTitle = NamedLabel(this, "lbBroadcastTitle", QStringLiteral("Broadcast title"));
    edBroadcastTitle = new TSuComboBox(this);
    edBroadcastTitle->setObjectName(QStringLiteral("edBroadcastTitle"));
    edBroadcastTitle->setEditable(true);
    edBroadcastTitle->setInsertPolicy(QComboBox::NoInsert);
    edBroadcastTitle->SetAssociateLabel(lbBroadcastTitle);
    lbBroadcastTitle->setBuddy(edBroadcastTitle);
    title->addWidget(lbBroadcastTitle);
    title->addWidget(edBroadcastTitle, 1);
    root->addLayout(title);

    auto *buttons = new QHBoxLayout;
    btHelp = NamedButton(this, "btHelp", QStringLiteral("?"));
    btSettings = NamedButton(this, "btSettings", QStringLiteral("Settings..."));
    btPreset = NamedButton(this, "btPreset", QStringLiteral("Preset \u25BE"));
    btOK = NamedButton(this, "btOK", QStringLiteral("OK"));
    btOK->SetModalResult(QDialog::Accepted);
    btOK->setDefault(true);
    Button7 = NamedButton(this, "Button7", QStringLiteral("Cancel"));
    connect(Button7, &QPushButton::clicked, this, &QDialog::reject); // a modal result of 0 is "none"
    buttons->addWidget(btHelp);
    buttons->addWidget(btSettings);
    buttons->addWidget(btPreset);
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(Button7);
    root->addLayout(buttons);

    pmPreset = new QMenu(this);
    pmPreset->setObjectName(QStringLiteral("pmPreset"));
    miLoad = pmPreset->addMenu(QStringLiteral("Load"));
    pmPreset->addAction(QStringLiteral("Save..."), this, [this] { AskSavePreset(); });
    miDelete = pmPreset->addMenu(QStringLiteral("Delete"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // One menu serves all four "..." buttons. Its actions work on CurEdit, which DropFileMenu sets
    // before it opens the menu.
    miSelectFolder = PopupMenu1->addAction(QStringLiteral("Select folder..."), this, [this] { SelectFolder(); });
    miSelectPlaylist = PopupMenu1->addAction(QStringLiteral("Select playlist..."), this, [this] { SelectPlaylist(); });
    miSelectFile = PopupMenu1->addAction(QStringLiteral("Select file..."), this, [this] { SelectFile(); });

    // Watching one button is enough: the two share a parent, so Qt unticks one when the other is
    // ticked, and rbTracks0 changes with each switch.
    connect(rbTracks0, &QRadioButton::toggled, this, [this] { UpdateSourceEnabled(); });
    connect(chAutoHook, &QCheckBox::toggled, this, [this] { UpdateAutoHookEnabled(); });
    connect(chTagsFilter, &QCheckBox::toggled, TagsList1, &QWidget::setEnabled);
    connect(btFStart, &QPushButton::clicked, this, [this] { DropFileMenu(btFStart, edStart); });
    connect(btFTrans, &QPushButton::clicked, this, [this] { DropFileMenu(btFTrans, edTransition); });
    connect(btFEnd, &QPushButton::clicked, this, [this] { DropFileMenu(btFEnd, edEnd); });
    connect(btFSrc, &QPushButton::clicked, this, [this] { DropFileMenu(btFSrc, edTrackFolder); });
    connect(btPreset, &QPushButton::clicked, this, [this] { PopupMenuBelow(btPreset, pmPreset); });
    connect(btHelp, &QPushButton::clicked, this, [] { ShowHelpFile(GetHelpFileName() + HelpTopic); });
    connect(btSettings, &QPushButton::clicked, this, [] { ShowTeaserSettings(); });
    rbTracks0->installEventFilter(this);
    rbTracks1->installEventFilter(this);
    UpdateSourceEnabled();
    UpdateAutoHookEnabled();
    RebuildPresetMenus();
}

TTeaserFrm::~TTeaserFrm() = default;

// The number and order of the fields must stay in step with vc::ParseTeaserEntry, which reads them
// back for SetTeaserString. A newly built form gives TEASER=|||P|10||4|S|5000|S|0 followed by the
// encoded tags: no files, 10 tracks ahead, no track source, 4 tracks, no shuffling, a 5 second
// hook and no tag filter.
QString TTeaserFrm::TeaserString() const
{
    // Joined piece by piece: typed texts may hold "%" and must reach the entry as they are.
    QString track = edTrackFolder->text();
    // A trailing "*" stands for "include subfolders": "/music" becomes "/music*".
    if (chSubfolders->isChecked())
        track += u'*';
    // Seconds become milliseconds and the sign carries the tick: 5 with the box ticked is 5000,
    // unticked -5000, so the length survives while the option is off. The range of the box starts
    // at 1, so a zero, which could not carry a sign, does not occur.
    const int hook = uAutoHookLen->ValueInt() * 1000;
    // Controls that are disabled are written too, so the values of the source not chosen are kept.
    // In the last field a 1 or 0 for the filter stands right before the tags, so the tags also
    // survive while the filter is off.
    const QStringList f{edStart->text(),
                        edTransition->text(),
                        edEnd->text(),
                        rbTracks0->isChecked() ? QStringLiteral("P") : QStringLiteral("F"),
                        QString::number(uTracksAhead->ValueInt()),
                        track,
                        QString::number(uTrackCnt->ValueInt()),
                        chShuffle->isChecked() ? QStringLiteral("R") : QStringLiteral("S"),
                        QString::number(chAutoHook->isChecked() ? hook : -hook),
                        chShuffleTransition->isChecked() ? QStringLiteral("R") : QStringLiteral("S"),
                        (chTagsFilter->isChecked() ? QStringLiteral("1") : QStringLiteral("0")) +
                            vc::TeaserURLEncode(TagsList1->TagsString())};
    return QStringLiteral("TEASER=") + f.join(u'|');
}

// Fills the controls from an entry. A text that cannot be parsed leaves the form as it was; an
// empty one ticks the two shuffle boxes and leaves the rest alone.
void TTeaserFrm::SetTeaserString(const QString &AValue)
{
    if (AValue.isEmpty()) {
        chShuffle->setChecked(true);
        chShuffleTransition->setChecked(true);
        return;
    }
    TTeaser t;
    if (!vc::ParseTeaserEntry(AValue, t))
        return;
    edStart->setText(t.S);
    edTransition->setText(t.T);
    edEnd->setText(t.E);
    // Ticking one radio button unticks the other, so each branch needs one call. Anything but "F"
    // is read as the upcoming tracks.
    if (t.TrackSrcType == QLatin1String("F"))
        rbTracks1->setChecked(true);
    else
        rbTracks0->setChecked(true);
    chShuffle->setChecked(t.Shuffle);
    chShuffleTransition->setChecked(t.ShuffleTransition);
    uTracksAhead->SetValueInt(t.TrackAhead);
    // Undoes what TeaserString adds: "/music*" ticks the subfolder box and leaves "/music" in the
    // edit.
    QString src = t.TrackSrc;
    chSubfolders->setChecked(src.endsWith(u'*'));
    if (src.endsWith(u'*'))
        src.chop(1);
    edTrackFolder->setText(src);
    uTrackCnt->SetValueInt(t.Cnt);
    // The size gives the length and the sign the tick: -7000 shows 7 sec and an unticked box.
    // Parts of a second are cut off, so 5500 shows 5.
    uAutoHookLen->SetValueInt(std::abs(t.AutoHook) / 1000);
    chAutoHook->setChecked(t.AutoHook > 0);
    // Called directly since toggled is sent on a change alone; if the box already had this state,
    // no handler ran. The same goes for the tags and the source below.
    UpdateAutoHookEnabled();
    chTagsFilter->setChecked(t.TagsFilter);
    TagsList1->setEnabled(t.TagsFilter);
    TagsList1->SetTagsString(t.TagsList);
    UpdateSourceEnabled();
}

void TTeaserFrm::UpdateSourceEnabled()
{
    const bool upcoming = rbTracks0->isChecked();
    lbTracksAhead->setEnabled(upcoming);
    uTracksAhead->setEnabled(upcoming);
    edTrackFolder->setEnabled(!upcoming);
    btFSrc->setEnabled(!upcoming);
    chSubfolders->setEnabled(!upcoming);
}

void TTeaserFrm::UpdateAutoHookEnabled()
{
    const bool on = chAutoHook->isChecked();
    lbAutoHookLen->setEnabled(on);
    uAutoHookLen->setEnabled(on);
    lbAutoHookSec->setEnabled(on);
}

// Lets the arrow keys move the focus from one source button to the other. A handled key is
// swallowed, so the radio button's own reaction to it does not run; this code moves the focus and
// ticks nothing. Other keys, such as Up on the first button, go on to the base class.
bool TTeaserFrm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        if (AWatched == rbTracks0 && (key == Qt::Key_Right || key == Qt::Key_Down)) {
            rbTracks1->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (AWatched == rbTracks1 && (key == Qt::Key_Left || key == Qt::Key_Up)) {
            rbTracks0->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return TFormEx::eventFilter(AWatched, AEvent);
}

void TTeaserFrm::showEvent(QShowEvent *AEvent)
{
    if (!FShown) {
        FShown = true;
        TranslateForm(this, QStringLiteral("Teaser.Captions"), false);
        // Has to follow TranslateForm, or the copy would keep the untranslated caption.
        chShuffleTransition->setText(chShuffle->text());
        ApplyFormSettings(this);
        for (TSuButtonAcc *b : {btFStart, btFTrans, btFEnd, btFSrc})
            b->setFixedHeight(edStart->sizeHint().height());
        RebuildPresetMenus();
    }
    TFormEx::showEvent(AEvent);
}

void TTeaserFrm::ShowError(const QString &AText)
{
    if (!OnErrorMessage.empty())
        OnErrorMessage(AText);
    else
        ShowErrorMessage(AText);
}

// ---- file buttons ---------------------------------------------------------------------------

void TTeaserFrm::DropFileMenu(TSuButtonAcc *AButton, TSuEdit *AEdit)
{
    // Kept until an action is picked, as the shared menu itself does not know which button opened
    // it.
    CurEdit = AEdit;
    // The track source takes a folder or a playlist only.
    miSelectFile->setVisible(AEdit != edTrackFolder);
    PopupMenuBelow(AButton, PopupMenu1);
}

void TTeaserFrm::SelectFile()
{
    if (!CurEdit)
        return;
    const QString cur = CurEdit->text();
    const QFileInfo fi(cur);
    // "/m/list.m3u" starts the dialog in "/m", while "/m/a.mp3" is passed whole, which lets the
    // dialog preselect the file.
    const QString start = IsPlaylistName(cur) || cur.isEmpty() ? fi.path() : cur;
    const QString f = QFileDialog::getOpenFileName(this, QString(), start, GetAudioFileFilter());
    if (!f.isEmpty())
        CurEdit->setText(QDir::toNativeSeparators(f));
}

void TTeaserFrm::SelectPlaylist()
{
    if (!CurEdit)
        return;
    const QString cur = CurEdit->text();
    const QString start = IsPlaylistName(cur) ? cur : QFileInfo(cur).path();
    const QString f = QFileDialog::getOpenFileName(this, QString(), start, QStringLiteral("Playlist (*.m3u *.m3u8)"));
    if (!f.isEmpty())
        CurEdit->setText(QDir::toNativeSeparators(f));
}

void TTeaserFrm::SelectFolder()
{
    if (!CurEdit)
        return;
    QString dir = CurEdit->text();
    // The leading "::" picks the global function; without it the name would mean this method. It
    // takes dir as the starting folder and, on success, returns the choice in it.
    if (::SelectFolder(dir))
        CurEdit->setText(dir);
}

// ---- presets --------------------------------------------------------------------------------

QString TTeaserFrm::PresetFolder() const
{
    // Ends in a slash in either case, since callers append the file name directly. A folder set in
    // FPresetFolder takes precedence over the default one.
    if (!FPresetFolder.isEmpty())
        return FPresetFolder.endsWith(u'/') ? FPresetFolder : FPresetFolder + u'/';
    return UsrDir() + QStringLiteral("Presets/Teasers/");
}

QStringList TTeaserFrm::PresetNames() const
{
    QStringList names;
    const QFileInfoList files =
        QDir(PresetFolder()).entryInfoList({QStringLiteral("*.prs")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // completeBaseName takes off the last ending alone: "a.b.prs" gives "a.b", so adding ".prs"
    // later leads back to the same file.
    for (const QFileInfo &f : files)
        names << f.completeBaseName();
    return names;
}

// Reads the folder anew each time; called after saving and deleting so the menus follow the disk.
// A missing folder gives no names and both submenus are greyed.
void TTeaserFrm::RebuildPresetMenus()
{
    miLoad->clear();
    miDelete->clear();
    for (const QString &name : PresetNames()) {
        const QString file = PresetFolder() + name + QStringLiteral(".prs");
        miLoad->addAction(name, this, [this, file] { LoadPreset(file); });
        miDelete->addAction(name, this, [this, file] { DeletePreset(file); });
    }
    miLoad->setEnabled(!miLoad->isEmpty());
    miDelete->setEnabled(!miDelete->isEmpty());
}

// A bad name and a folder that cannot be made are thrown as exceptions, so that they share one
// handler with write errors; it shows the message and leaves ok false. The menus are rebuilt in
// either case.
bool TTeaserFrm::SavePreset(const QString &AName)
{
    bool ok = false;
    try {
        if (!ValidPresetName(AName))
            throw Exception(QStringLiteral("\"%1\" is not a valid preset name.").arg(AName));
        const QString dir = PresetFolder();
        if (!QDir().mkpath(dir))
            throw Exception(QStringLiteral("Cannot create folder \"%1\".").arg(QDir::toNativeSeparators(dir)));
        // The text starts with a UTF-8 byte order mark, which LoadPreset takes off again.
        vc::WriteFileAtomically(dir + AName + QStringLiteral(".prs"),
                                QByteArray("\xEF\xBB\xBF") + TeaserString().toUtf8());
        ok = true;
    } catch (const Exception &e) {
        ShowError(QStringLiteral("Unable to save preset: ") + e.Message());
    }
    RebuildPresetMenus();
    return ok;
}

void TTeaserFrm::LoadPreset(const QString &AFileName)
{
    QByteArray bytes;
    QString error;
    if (!vc::ReadRegularFileOk(AFileName, vc::MaxTextSideFileBytes, bytes, &error)) {
        ShowError(QStringLiteral("Unable to load preset: ") + error);
        SetTeaserString(QString());
        return;
    }
    QString text = QString::fromUtf8(bytes);
    // If the mark is still there after decoding, it has to go before parsing, so that the text
    // begins with "TEASER=" again.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    SetTeaserString(text);
}

void TTeaserFrm::DeletePreset(const QString &AFileName)
{
    QFile f(AFileName);
    // A file that is already gone counts as deleted, and the rebuild then removes its menu entry.
    if (f.exists() && !f.remove())
        ShowError(QStringLiteral("Unable to delete preset: ") + f.errorString());
    RebuildPresetMenus();
}

void TTeaserFrm::AskSavePreset()
{
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, QStringLiteral("Save preset"), QStringLiteral("Name:"), QLineEdit::Normal, {}, &ok);
    // Tells cancelling from an empty name: cancelling does nothing, while an empty name goes to
    // SavePreset and is reported there.
    if (ok)
        SavePreset(name);
}

// ---- TTeaserSettingsFrm -----------------------------------------------------------------------

TTeaserSettingsFrm::TTeaserSettingsFrm(TPlayerIni *AIni, QWidget *AParent)
    : TFormEx(AParent), FIni(AIni ? AIni : PlayerIni())
{
    setObjectName(QStringLiteral("TeaserSettingsFrm"));
    setWindowTitle(QStringLiteral("Teaser settings"));
    auto *root = new QVBoxLayout(this);
    // Builds a box that shows seconds for a value kept in milliseconds: 2500 is shown as 2.5, in
    // steps of 0.1. The box starts as a child of the dialog and moves to its group when it is
    // added to the group's layout.
    auto secBox = [this](const char *AName, double AMax, QLabel *ALabel, int AValue) {
        auto *b = new TSuNumberBox(this);
        b->setObjectName(QLatin1String(AName));
        b->SetMode(TNumberBoxMode::nbmFloat);
        b->SetDecimal(1);
        b->SetSmallStep(0.1);
        b->SetMinValue(0);
        b->SetMaxValue(AMax);
        b->SetValue(AValue / 1000.0);
        // The box shows tenths; an untouched box keeps the exact stored value.
        b->setProperty("vcStoredMs", AValue);
        // Read back from the box rather than taken from AValue, so that any rounding or limiting
        // the box does is part of the comparison in StoreSettings.
        b->setProperty("vcShown", b->Value());
        b->SetAssociateLabel(ALabel);
        ALabel->setBuddy(b);
        return b;
    };
    // Without a TPlayerIni the dialog still opens, showing the default values; StoreSettings then
    // writes nothing.
    TPlayerIni defaults;
    const TPlayerIni &s = FIni ? *FIni : defaults;

    auto *trans = new QGroupBox(QStringLiteral("Transitions"), this);
    auto *tl = new QGridLayout(trans);
    lbFadeIn = NamedLabel(trans, "lbFadeIn", QStringLiteral("Fade In"));
    lbMix = NamedLabel(trans, "lbMix", QStringLiteral("Mix"));
    lbFadeOut = NamedLabel(trans, "lbFadeOut", QStringLiteral("Fade Out"));
    uFadeIn = secBox("uFadeIn", 60, lbFadeIn, s.VOFadeIn);
    uMix = secBox("uMix", 60, lbMix, s.VOMix);
    uFadeOut = secBox("uFadeOut", 60, lbFadeOut, s.VOFadeOut);
    int row = 0;
    for (auto [l, b] : {std::pair{lbFadeIn, uFadeIn}, std::pair{lbMix, uMix}, std::pair{lbFadeOut, uFadeOut}}) {
        tl->addWidget(l, row, 0);
        tl->addWidget(b, row, 1);
        tl->addWidget(new QLabel(QStringLiteral("sec"), trans), row, 2);
        ++row;
    }
    root->addWidget(trans);

    auto *exc = new QGroupBox(QStringLiteral("Track exceptions"), this);
    auto *el = new QGridLayout(exc);
    lbShort = NamedLabel(exc, "lbShort", QStringLiteral("Exclude tracks shorter than"));
    lbLong = NamedLabel(exc, "lbLong", QStringLiteral("Exclude tracks longer than"));
    uShort = secBox("uShort", 86400, lbShort, s.VOExcludeShort);
    uLong = secBox("uLong", 86400, lbLong, s.VOExcludeLong);
    chExcludeFT = Check(exc, "chExcludeFT", QStringLiteral("Exclude file types"));
    chExcludeFT->setChecked(s.VOExFileTypes);
    lbMinRating = NamedLabel(exc, "lbMinRating", QStringLiteral("Min track rating"));
    nbMinRating = IntBox(exc, "nbMinRating", 0, 10, s.VOMinTrackRating);
    nbMinRating->SetAssociateLabel(lbMinRating);
    lbMinRating->setBuddy(nbMinRating);
    el->addWidget(lbShort, 0, 0);
    el->addWidget(uShort, 0, 1);
    el->addWidget(new QLabel(QStringLiteral("sec"), exc), 0, 2);
    el->addWidget(lbLong, 1, 0);
    el->addWidget(uLong, 1, 1);
    el->addWidget(new QLabel(QStringLiteral("sec"), exc), 1, 2);
    el->addWidget(chExcludeFT, 2, 0, 1, 3);
    el->addWidget(lbMinRating, 3, 0);
    el->addWidget(nbMinRating, 3, 1);
    root->addWidget(exc);

    auto *buttons = new QHBoxLayout;
    btHelp = NamedButton(this, "btHelp", QStringLiteral("?"));
    btOK = NamedButton(this, "btOK", QStringLiteral("OK"));
    btOK->setDefault(true);
    btCancel = NamedButton(this, "btCancel", QStringLiteral("Cancel"));
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btHelp);
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    root->addLayout(buttons);
    // The values are stored before accept, so they are in place when exec returns. Cancel goes
    // straight to reject and leaves FIni as it was.
    connect(btOK, &QPushButton::clicked, this, [this] {
        StoreSettings();
        accept();
    });
    connect(btHelp, &QPushButton::clicked, this, [] { ShowHelpFile(GetHelpFileName() + HelpTopic); });
}

void TTeaserSettingsFrm::StoreSettings()
{
    if (!FIni)
        return;
    // nearbyint in the default rounding mode rounds halves to even.
    auto ms = [](const TSuNumberBox *b) {
        // A stored 1234 shows as 1.2 and, if the box still holds the value it had at the start,
        // goes back as 1234; converting the shown figure would make it 1200.
        if (b->property("vcShown").toDouble() == b->Value())
            return b->property("vcStoredMs").toInt();
        // Rounding takes care of products that land just beside a whole number: one a hair below
        // 2300 still gives 2300, not 2299.
        return int(std::nearbyint(b->Value() * 1000.0));
    };
    FIni->VOFadeIn = ms(uFadeIn);
    FIni->VOMix = ms(uMix);
    FIni->VOFadeOut = ms(uFadeOut);
    FIni->VOExcludeShort = ms(uShort);
    FIni->VOExcludeLong = ms(uLong);
    FIni->VOExFileTypes = chExcludeFT->isChecked();
    FIni->VOMinTrackRating = nbMinRating->ValueInt();
}

void TTeaserSettingsFrm::showEvent(QShowEvent *AEvent)
{
    if (!FShown) {
        FShown = true;
        TranslateForm(this, QStringLiteral("TeaserSettings.Captions"), false);
        ApplyFormSettings(this);
    }
    TFormEx::showEvent(AEvent);
}

// ---- module functions ---------------------------------------------------------------------

bool EditTeaser(QString &ATeaser, QString &ATitle, const QString &ATeaserIn, const QString &ATitleIn,
                uint32_t Flags)
{
    // Cleared first, so a caller sees two empty strings after a cancel. As the inputs are
    // references read further down, they must not be the same strings as the outputs.
    ATeaser.clear();
    ATitle.clear();
    TTeaserFrm f;
    // Bit 0 of Flags hides the settings button and bit 1 locks the title; 3 does both.
    f.btSettings->setVisible(!(Flags & 1));
    f.lbBroadcastTitle->setEnabled(!(Flags & 2));
    f.edBroadcastTitle->setEnabled(!(Flags & 2));
    TProfileStd *profile = Profile();
    // An empty input brings back the teaser accepted last. If there is none either,
    // SetTeaserString gets an empty text and ticks the shuffle boxes.
    QString in = ATeaserIn;
    if (in.isEmpty() && profile)
        in = profile->TeaserLast;
    f.SetTeaserString(in);
    if (profile)
        f.edBroadcastTitle->addItems(vc::SplitTextLines(profile->TitleHistory));
    // Has to come after addItems, because a combo box that was empty makes its first new entry
    // current and shows its text.
    f.edBroadcastTitle->setEditText(ATitleIn);
    if (f.exec() != QDialog::Accepted)
        return false;
    const QString title = f.edBroadcastTitle->currentText();
    ATeaser = f.TeaserString();
    ATitle = title;
    // Reached after OK alone. The title joins the history and the entry becomes the default for
    // the next call with an empty input.
    if (profile) {
        profile->TitleHistory = AddToRecentList(profile->TitleHistory, title);
        profile->TeaserLast = ATeaser;
    }
    return true;
}

void ShowTeaserSettings()
{
    TTeaserSettingsFrm f;
    f.exec();
}
