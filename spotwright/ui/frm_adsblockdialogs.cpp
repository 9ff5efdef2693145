/*
 * Builds the three modal dialogs that edit how a block of advertisements is filled, using shared
 * helpers for named controls, the OK/Cancel row and the folder and file pickers. The Show
 * functions create a dialog on the stack and run it; showEvent translates it and copies the stored
 * values into the controls, and OkClicked copies them back before accept(). Cancel goes to
 * reject(), so the caller's values stay as they were. The sweeper and separator dialogs edit the
 * TSpotwrightIni object they are given in place, so it must outlive them; nothing here saves it.
 */
#include "spotwright/ui/frm_adsblockdialogs.h"

#include "controls/suaccessible.h"
#include "core/translations.h"
#include "playback/m3u.h"
#include "player/playout/ui/frm_addtracklist.h"
#include "spotwright/sw_program.h"
#include "spotwright/sw_settings.h"
#include "ui/sysutils_widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>

namespace vc::sw {

void TranslateAdsWindow(QWidget *AForm, const QString &ASection)
{
    SetDefaultFormFont(AForm);
    TranslateComponent(AForm, LanguageFileName(), ASection, QStringLiteral("Caption"), false);
}

void PickFolderInto(QLineEdit *AEdit)
{
    // dir goes in as the field's folder and comes back as the choice. When SelectFolder returns
    // false the field is left alone, so what was typed stays.
    QString dir = AEdit->text();
    if (SelectFolder(dir))
        AEdit->setText(dir);
}

} // namespace vc::sw

namespace {

// Like the three helpers after it, this returns a control already owned by AParent: callers keep
// the pointer but must not delete it.
TSuButtonAcc *Button(const QString &AName, const QString &ACaption, QWidget *AParent)
{
    auto *b = new TSuButtonAcc(ACaption, AParent);
    b->setObjectName(AName);
    return b;
}

QCheckBox *Check(const QString &AName, const QString &ACaption, QWidget *AParent)
{
    auto *c = new QCheckBox(ACaption, AParent);
    c->setObjectName(AName);
    return c;
}

QLabel *Label(const QString &AName, const QString &ACaption, QWidget *AParent)
{
    auto *l = new QLabel(ACaption, AParent);
    l->setObjectName(AName);
    return l;
}

QSpinBox *Spin(const QString &AName, int AMin, int AMax, QWidget *AParent)
{
    auto *s = new QSpinBox(AParent);
    s->setObjectName(AName);
    s->setRange(AMin, AMax);
    return s;
}

// "OK" and "Cancel" at the bottom right: OK runs AOnOk, Cancel closes.
void AddOkCancel(QDialog *AForm, QVBoxLayout *ARoot, QPushButton *&AOK, QPushButton *&ACancel,
                 const std::function<void()> &AOnOk)
{
    // Both buttons come back through the reference parameters, which sets the form's own members.
    // OK does nothing but run AOnOk, so that function has to call accept() itself or the dialog
    // would stay open.
    AOK = Button(QStringLiteral("btOK"), QStringLiteral("OK"), AForm);
    ACancel = Button(QStringLiteral("btCancel"), QStringLiteral("Cancel"), AForm);
    auto *row = new QHBoxLayout;
    row->addStretch();
    // Enter presses OK, also while a text field has the focus.
    AOK->setDefault(true);
    row->addWidget(AOK);
    row->addWidget(ACancel);
    ARoot->addLayout(row);
    QObject::connect(AOK, &QPushButton::clicked, AForm, AOnOk);
    QObject::connect(ACancel, &QPushButton::clicked, AForm, &QDialog::reject);
}

// A folder field with its "..." button, which opens the folder picker at the field.
QHBoxLayout *FolderRow(QWidget *AParent, QLineEdit *&AEdit, QPushButton *&AButton, const QString &AName)
{
    AEdit = new QLineEdit(AParent);
    AEdit->setObjectName(QStringLiteral("edFolder"));
    AButton = Button(QStringLiteral("btFolder"), QStringLiteral("..."), AParent);
    AButton->setAccessibleName(AName);
    // The lambda keeps its own copy of the pointer, because the click comes after this function
    // and its reference parameter are gone.
    QLineEdit *edit = AEdit;
    QObject::connect(AButton, &QPushButton::clicked, AParent, [edit] { vc::sw::PickFolderInto(edit); });
    // The row has no parent yet; the caller has to add it to a layout, which then owns it.
    auto *row = new QHBoxLayout;
    row->addWidget(AEdit);
    row->addWidget(AButton);
    return row;
}

// "desc|*.a;*.b|desc2|..." as Qt's name filters.
QString NameFilters(const QString &AFilter)
{
    // Descriptions sit at even positions and their patterns at odd ones. "M3U
    // Playlist|*.m3u;*.m3u8" splits into two parts and gives "M3U Playlist (*.m3u *.m3u8)";
    // further pairs are joined with ";;".
    const QStringList parts = AFilter.split(QLatin1Char('|'));
    QStringList out;
    // Testing i + 1 drops a last description that has no pattern, and an empty filter, which
    // splits into one empty part, gives no entry at all.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts.at(i) + QStringLiteral(" (") + QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                   QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

// Returns the chosen path, or an empty string when nothing was chosen. ASuffix is added to a name
// typed without one; an empty ASuffix adds nothing.
QString AskForFile(QWidget *AParent, const QString &AFilter, const QString &ASuffix)
{
    QFileDialog d(AParent);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setNameFilter(NameFilters(AFilter));
    d.setDefaultSuffix(ASuffix);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().constFirst();
}


} // namespace

// ---- Select Track ------------------------------------------------------------------------

TSelectTrackFrm::TSelectTrackFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("SelectTrackFrm"));
    setWindowTitle(QStringLiteral("Select Track"));
    auto *root = new QVBoxLayout(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    root->addWidget(Edit1);
    auto *pick = new QHBoxLayout;
    btTrackList = Button(QStringLiteral("btTrackList"), QStringLiteral("Track List"), this);
    btTrack = Button(QStringLiteral("btTrack"), QStringLiteral("Track"), this);
    btPlaylist = Button(QStringLiteral("btPlaylist"), QStringLiteral("Playlist"), this);
    btClear = Button(QStringLiteral("btClear"), QStringLiteral("Clear"), this);
    for (QPushButton *b : {btTrackList, btTrack, btPlaylist, btClear})
        pick->addWidget(b);
    pick->addStretch();
    root->addLayout(pick);
    chProcessTrackList = Check(QStringLiteral("chProcessTrackList"),
                               QStringLiteral("Process Track List while generating playlists"), this);
    root->addWidget(chProcessTrackList);
    AddOkCancel(this, root, btOK, btCancel, [this] { OkClicked(); });

    connect(btTrackList, &QPushButton::clicked, this, [this] { TrackListClicked(); });
    connect(btTrack, &QPushButton::clicked, this, [this] {
        // An empty result leaves the box as it was. The playlist button works the same way, unlike
        // the track list button, which empties the box on Cancel.
        const QString f = AskForFile(this, GetAudioFileFilter(), QString());
        if (!f.isEmpty())
            Edit1->setText(f);
    });
    connect(btPlaylist, &QPushButton::clicked, this, [this] {
        const QString f = AskForFile(this, QStringLiteral("M3U Playlist|*.m3u;*.m3u8"), QStringLiteral("m3u"));
        if (!f.isEmpty())
            Edit1->setText(f);
    });
    // Only the box is cleared; Res keeps the old entry until OK.
    connect(btClear, &QPushButton::clicked, Edit1, &QLineEdit::clear);
}

void TSelectTrackFrm::showEvent(QShowEvent *AEvent)
{
    vc::sw::TranslateAdsWindow(this, QStringLiteral("Ads.SelectTrack.Captions"));
    // The box is filled from Res at each show, so Res has to be set before exec(), and text left
    // from a cancelled show is dropped.
    Edit1->setText(Res);
    TFormEx::showEvent(AEvent);
}

void TSelectTrackFrm::TrackListClicked()
{
    // The track-list dialog is the player's own: it translates itself from the player's
    // language file ("lang.ini").
    TfrmAddTrackList f(this);
    f.FillPresetList();
    f.chIgnoreRepeat->setChecked(true);
    f.PrepareToShow();
    f.exec();
    // Empty after Cancel: the box is emptied too.
    Edit1->setText(f.result() == QDialog::Accepted ? f._res : QString());
}

void TSelectTrackFrm::OkClicked()
{
    // Res must be stored before accept(), since the caller reads it as soon as exec() returns.
    Res = Edit1->text();
    accept();
}

bool ShowSelectTrackDialog(QString &AEntry, bool &AProcessTL, QWidget *AOwner)
{
    // Both parameters are read before the dialog runs and written only after OK. The entry travels
    // through Res because showEvent overwrites the box, while the flag goes straight to its check
    // box, which showEvent does not touch.
    TSelectTrackFrm f(AOwner);
    f.Res = AEntry;
    f.chProcessTrackList->setChecked(AProcessTL);
    if (f.exec() != QDialog::Accepted)
        return false;
    AEntry = f.Res;
    AProcessTL = f.chProcessTrackList->isChecked();
    return true;
}

// ---- Sweepers --------------------------------------------------------------------------------

TSweepersFrm::TSweepersFrm(TSpotwrightIni *ASettings, QWidget *AParent) : TFormEx(AParent), FSettings(ASettings)
{
    setObjectName(QStringLiteral("SweepersFrm"));
    setWindowTitle(QStringLiteral("Sweepers"));
    auto *root = new QVBoxLayout(this);
    chUseSweepers = Check(QStringLiteral("chUseSweepers"), QStringLiteral("Use sweepers"), this);
    root->addWidget(chUseSweepers);
    auto *grid = new QGridLayout;
    grid->addWidget(Label(QStringLiteral("lbDuration"), QStringLiteral("Desired block duration"), this), 0, 0);
    auto *dur = new QHBoxLayout;
    // The longest length that can be entered is 59 min 59 sec, that is 3599 seconds.
    uMinutes = Spin(QStringLiteral("uMinutes"), 0, 59, this);
    uSeconds = Spin(QStringLiteral("uSeconds"), 0, 59, this);
    dur->addWidget(uMinutes);
    dur->addWidget(Label(QStringLiteral("lbMin"), QStringLiteral("min"), this));
    dur->addWidget(uSeconds);
    dur->addWidget(Label(QStringLiteral("lbSec"), QStringLiteral("sec"), this));
    dur->addStretch();
    grid->addLayout(dur, 0, 1);
    grid->addWidget(Label(QStringLiteral("lbFolder"), QStringLiteral("Sweeper folder"), this), 1, 0);
    grid->addLayout(FolderRow(this, edFolder, btFolder, QStringLiteral("Sweeper folder")), 1, 1);
    rbBestMatch = new QRadioButton(QStringLiteral("Find best matching"), this);
    rbBestMatch->setObjectName(QStringLiteral("rbBestMatch"));
    rbRandom = new QRadioButton(QStringLiteral("Use random sweeper"), this);
    rbRandom->setObjectName(QStringLiteral("rbRandom"));
    // The group makes the two buttons exclude each other. The ids 0 and 1 equal the stored
    // SweeperSelection values, though loading and saving look at the buttons themselves.
    FSelection = new QButtonGroup(this);
    FSelection->addButton(rbBestMatch, 0);
    FSelection->addButton(rbRandom, 1);
    grid->addWidget(rbBestMatch, 2, 1);
    grid->addWidget(rbRandom, 3, 1);
    grid->addWidget(Label(QStringLiteral("lbMax"), QStringLiteral("Max. sweepers to insert"), this), 4, 0);
    // The range also limits stored values: on loading, 0 shows as 1 and 9 shows as 5, and OK then
    // writes the shown number back.
    uMaxSweepers = Spin(QStringLiteral("uMaxSweepers"), 1, 5, this);
    uMaxSweepers->setValue(1);
    grid->addWidget(uMaxSweepers, 4, 1, Qt::AlignLeft);
    grid->addWidget(Label(QStringLiteral("lbMargin"), QStringLiteral("Sweeper duration error margin"), this), 5, 0);
    auto *margin = new QHBoxLayout;
    uMargin = Spin(QStringLiteral("uMargin"), 0, 10000, this);
    margin->addWidget(uMargin);
    margin->addWidget(Label(QStringLiteral("lbMs"), QStringLiteral("ms"), this));
    margin->addStretch();
    grid->addLayout(margin, 5, 1);
    root->addLayout(grid);
    chGapKiller = Check(QStringLiteral("chGapKiller"), QStringLiteral("Calculate precise sweeper duration "), this);
    root->addWidget(chGapKiller);
    AddOkCancel(this, root, btOK, btCancel, [this] { OkClicked(); });
}

void TSweepersFrm::showEvent(QShowEvent *AEvent)
{
    vc::sw::TranslateAdsWindow(this, QStringLiteral("Ads.Sweepers.Captions"));
    // The boxes bring a stored length of an hour or more to 59 minutes at most.
    uMinutes->setValue(FSettings->DesiredBlockLength / 60);
    // The length is stored in seconds: 125 shows as 2 min 5 sec. A stored 3700 gives 61 min and 40
    // sec, is shown as 59 min 40 sec, and OK would then store 3580.
    uSeconds->setValue(FSettings->DesiredBlockLength % 60);
    edFolder->setText(FSettings->SweeperFolder);
    chUseSweepers->setChecked(FSettings->UseSweepers);
    // A stored value other than 0 and 1 checks neither button.
    FSelection->setExclusive(false);
    // An exclusive group refuses to uncheck its checked button, so with the group still exclusive
    // a button checked by an earlier show could stay checked here.
    rbBestMatch->setChecked(FSettings->SweeperSelection == 0);
    rbRandom->setChecked(FSettings->SweeperSelection == 1);
    // Switched back on before the user can click, so that choosing one button clears the other
    // again.
    FSelection->setExclusive(true);
    uMaxSweepers->setValue(FSettings->MaxSweepers);
    // Milliseconds; the box limits a stored margin to 0..10000.
    uMargin->setValue(FSettings->SweeperMargin);
    chGapKiller->setChecked(FSettings->SweeperUseGapKiller);
    TFormEx::showEvent(AEvent);
}

void TSweepersFrm::OkClicked()
{
    // The reverse of the split in showEvent: 2 min 5 sec becomes 2 * 60 + 5 = 125.
    FSettings->DesiredBlockLength = uMinutes->value() * 60 + uSeconds->value();
    FSettings->SweeperFolder = edFolder->text();
    FSettings->UseSweepers = chUseSweepers->isChecked();
    // Whatever is not "best matching" is stored as 1, also when neither button is checked.
    FSettings->SweeperSelection = rbBestMatch->isChecked() ? 0 : 1;
    FSettings->MaxSweepers = uMaxSweepers->value();
    FSettings->SweeperMargin = uMargin->value();
    FSettings->SweeperUseGapKiller = chGapKiller->isChecked();
    accept();
}

bool ShowSweepersDialog(TSpotwrightIni *ASettings, QWidget *AOwner)
{
    // The result only tells whether OK was pressed; the new values are already in ASettings by
    // then.
    TSweepersFrm f(ASettings, AOwner);
    return f.exec() == QDialog::Accepted;
}

// ---- Separators -----------------------------------------------------------------------------

TSeparatorsFrm::TSeparatorsFrm(TSpotwrightIni *ASettings, QWidget *AParent) : TFormEx(AParent), FSettings(ASettings)
{
    setObjectName(QStringLiteral("SeparatorsFrm"));
    setWindowTitle(QStringLiteral("Separators"));
    auto *root = new QVBoxLayout(this);
    chUseSeparators = Check(QStringLiteral("chUseSeparators"), QStringLiteral("Add separators between ads"), this);
    root->addWidget(chUseSeparators);
    root->addWidget(Label(QStringLiteral("lbFolder"), QStringLiteral("Folder with separators"), this));
    root->addLayout(FolderRow(this, edFolder, btFolder, QStringLiteral("Folder with separators")));
    auto *prob = new QHBoxLayout;
    prob->addWidget(Label(QStringLiteral("lbProbability"), QStringLiteral("Probability"), this));
    nbProbability = new TSuNumberBox(this);
    nbProbability->setObjectName(QStringLiteral("nbProbability"));
    // The probability is a whole percentage from 0 to 100.
    nbProbability->SetMinValue(0);
    nbProbability->SetMaxValue(100);
    // Only a starting value: showEvent replaces it with the stored probability before the dialog
    // appears.
    nbProbability->SetValueInt(1);
    prob->addWidget(nbProbability);
    prob->addWidget(Label(QStringLiteral("lbPercent"), QStringLiteral("%"), this));
    prob->addStretch();
    root->addLayout(prob);
    AddOkCancel(this, root, btOK, btCancel, [this] { OkClicked(); });
}

void TSeparatorsFrm::showEvent(QShowEvent *AEvent)
{
    vc::sw::TranslateAdsWindow(this, QStringLiteral("Ads.Separators.Captions"));
    chUseSeparators->setChecked(FSettings->UseSeparators);
    edFolder->setText(FSettings->SeparatorsFolder);
    nbProbability->SetValueInt(FSettings->SeparatorProbability);
    TFormEx::showEvent(AEvent);
}

void TSeparatorsFrm::OkClicked()
{
    // The settings object changes only here, so closing the dialog in another way leaves it
    // untouched.
    FSettings->UseSeparators = chUseSeparators->isChecked();
    FSettings->SeparatorsFolder = edFolder->text();
    FSettings->SeparatorProbability = nbProbability->ValueInt();
    accept();
}

bool ShowSeparatorsDialog(TSpotwrightIni *ASettings, QWidget *AOwner)
{
    TSeparatorsFrm f(ASettings, AOwner);
    return f.exec() == QDialog::Accepted;
}
