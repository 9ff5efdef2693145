/*
 * Turns the dialog's controls into the text of a track-list entry and, for an existing entry, the
 * text back into controls. ShowAddTrackListDialog runs the steps in the order they need:
 * FillPresetList before PreFill, because PreFill looks the preset up in that list, then
 * PrepareToShow, which settles the enabled states and forgets position changes made by filling.
 * The result gathers in _res, set by OK or, in event mode, by the event button, and is handed out
 * only after the dialog was accepted. The list position isn't part of the entry text; OK stores it
 * separately.
 */
#include "player/playout/ui/frm_addtracklist.h"

#include "controls/suaccessible.h"
#include "player/playout/ui/dialogbuttons.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/interfacestrings.h"
#include "core/sysutils.h"
#include "core/tracklistpreset.h"
#include "core/utils.h"
#include "core/uihelpers.h"
#include "data/db_sqlite.h"
#include "player/playout/tracklistservices.h"
#include "player/playout/ui/frm_repeat.h"
#include "player/playout/ui/frm_tracklistpreset.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/presetmanager.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmAddTrackList::TfrmAddTrackList(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("frmAddTrackList"));
    setWindowTitle(QStringLiteral("Add Track List"));
    auto *root = new QVBoxLayout(this);

    auto *srcLabel = new QLabel(QStringLiteral("Playlist/folder:"), this);
    srcLabel->setObjectName(QStringLiteral("lbSource"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    srcLabel->setBuddy(Edit1);
    root->addWidget(srcLabel);
    root->addWidget(Edit1);
    auto *pick = new QHBoxLayout;
    btSelectPlaylist = new TSuButtonAcc(QStringLiteral("Select playlist..."), this);
    btSelectPlaylist->setObjectName(QStringLiteral("btSelectPlaylist"));
    btSelectFolder = new TSuButtonAcc(QStringLiteral("Select folder..."), this);
    btSelectFolder->setObjectName(QStringLiteral("btSelectFolder"));
    btSelectLibrary = new TSuButtonAcc(QStringLiteral("Select library"), this);
    btSelectLibrary->setObjectName(QStringLiteral("btSelectLibrary"));
    pmLibrary = new QMenu(this);
    pmLibrary->setObjectName(QStringLiteral("pmLibrary"));
    pick->addWidget(btSelectPlaylist);
    pick->addWidget(btSelectFolder);
    pick->addWidget(btSelectLibrary);
    pick->addStretch();
    root->addLayout(pick);

    lbDescription = new QLabel(QStringLiteral("A list of tracks is added to the program's playlist. Every time the track "
                                              "list is launched, one track is played from it (either randomly or in "
                                              "order)."),
                               this);
    lbDescription->setObjectName(QStringLiteral("lbDescription"));
    lbDescription->setWordWrap(true);
    root->addWidget(lbDescription);

    auto *selection = new QGroupBox(QStringLiteral("Track selection"), this);
    selection->setObjectName(QStringLiteral("gbSelection"));
    auto *selLayout = new QHBoxLayout(selection);
    rbRandom = new QRadioButton(QStringLiteral("Random"), selection);
    rbRandom->setObjectName(QStringLiteral("rbRandom"));
    rbInOrder = new QRadioButton(QStringLiteral("In order"), selection);
    rbInOrder->setObjectName(QStringLiteral("rbInOrder"));
    rbSeries = new QRadioButton(QStringLiteral("Series"), selection);
    rbSeries->setObjectName(QStringLiteral("rbSeries"));
    // PreFill counts on this start state: it has no branch that checks Random and only moves away
    // from it.
    rbRandom->setChecked(true);
    selLayout->addWidget(rbRandom);
    selLayout->addWidget(rbInOrder);
    selLayout->addWidget(rbSeries);
    root->addWidget(selection);

    auto *settings = new QGroupBox(QStringLiteral("Settings"), this);
    settings->setObjectName(QStringLiteral("gbSettings"));
    auto *setLayout = new QGridLayout(settings);
    chRecurse = new QCheckBox(QStringLiteral("Recurse subfolders"), settings);
    chRecurse->setObjectName(QStringLiteral("chRecurse"));
    chIgnoreRepeat = new QCheckBox(QStringLiteral("Ignore repeat protection rules"), settings);
    chIgnoreRepeat->setObjectName(QStringLiteral("chIgnoreRepeat"));
    btRepeatProtection = new TSuButtonAcc(QStringLiteral("Repeat protection..."), settings);
    btRepeatProtection->setObjectName(QStringLiteral("btRepeatProtection"));
    chUsePreset = new QCheckBox(QStringLiteral("Use a settings preset"), settings);
    chUsePreset->setObjectName(QStringLiteral("chUsePreset"));
    cbPresetList = new QComboBox(settings);
    cbPresetList->setObjectName(QStringLiteral("cbPresetList"));
    btPresets = new TSuButtonAcc(QStringLiteral("..."), settings);
    btPresets->setObjectName(QStringLiteral("btPresets"));
    btPresets->setAccessibleName(QStringLiteral("Track List Preset"));
    setLayout->addWidget(chRecurse, 0, 0, 1, 3);
    setLayout->addWidget(chIgnoreRepeat, 1, 0, 1, 2);
    setLayout->addWidget(btRepeatProtection, 1, 2);
    setLayout->addWidget(chUsePreset, 2, 0);
    setLayout->addWidget(cbPresetList, 2, 1);
    setLayout->addWidget(btPresets, 2, 2);
    root->addWidget(settings);

    auto *pos = new QHBoxLayout;
    lbPosition = new QLabel(QStringLiteral("Position"), this);
    lbPosition->setObjectName(QStringLiteral("lbPosition"));
    nbPosition = new QSpinBox(this);
    nbPosition->setObjectName(QStringLiteral("nbPosition"));
    nbPosition->setRange(1, 2000000);
    nbPosition->setValue(1);
    lbPosition->setBuddy(nbPosition);
    pos->addWidget(lbPosition);
    pos->addSpacing(DPISize(6));
    pos->addWidget(nbPosition);
    pos->addStretch();
    root->addLayout(pos);

    btHelp = new TSuButtonAcc(QStringLiteral("?"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btHelp->setAccessibleName(QStringLiteral("Help"));
    btCreateEvent = new TSuButtonAcc(QStringLiteral("Create event..."), this);
    btCreateEvent->setObjectName(QStringLiteral("btCreateEvent"));
    vc::AddOkCancelRow(this, root, btOK, btCancel, {btHelp, btCreateEvent});

    TranslateForm(this, QStringLiteral("TrackList.Captions"), false);
    ApplyFormSettings(this);

    connect(Edit1, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
    // The clicked signal comes from the user, not from setChecked, so PreFill changing these
    // buttons doesn't run UpdateControls; PrepareToShow makes up for that.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(rbRandom), static_cast<QAbstractButton *>(rbInOrder),
                               static_cast<QAbstractButton *>(rbSeries), static_cast<QAbstractButton *>(chRecurse)})
        connect(b, &QAbstractButton::clicked, this, [this] { UpdateControls(); });
    // Also fires for the setValue in PreFill, which is why PrepareToShow clears the flag
    // afterwards.
    connect(nbPosition, &QSpinBox::valueChanged, this, [this] { FPosChanged = true; });
    connect(btOK, &QPushButton::clicked, this, &TfrmAddTrackList::OkClicked);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btCreateEvent, &QPushButton::clicked, this, &TfrmAddTrackList::CreateEventClicked);
    connect(btSelectPlaylist, &QPushButton::clicked, this, &TfrmAddTrackList::SelectPlaylist);
    connect(btSelectFolder, &QPushButton::clicked, this, &TfrmAddTrackList::SelectFolderClicked);
    connect(btSelectLibrary, &QPushButton::clicked, this, [this] {
        FillLibraryMenu();
        PopupMenuBelow(btSelectLibrary, pmLibrary);
    });
    connect(btRepeatProtection, &QPushButton::clicked, this, [this] { TfrmRepeat::ShowForm(this); });
    connect(btPresets, &QPushButton::clicked, this, &TfrmAddTrackList::EditPresets);
    connect(btHelp, &QPushButton::clicked, this,
            [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/using_track_list.htm")); });
}

TfrmAddTrackList::~TfrmAddTrackList() = default;

void TfrmAddTrackList::FillPresetList()
{
    cbPresetList->clear();
    for (const QString &f : TPresetManager::GetPresetList(GetTrackListPresetFolder(), GetTrackListPresetExt()))
        cbPresetList->addItem(ExtractFileNameNoExt(f, false));
    // Adding the first item to an empty combo box selects it; without this reset the first preset
    // would look chosen.
    cbPresetList->setCurrentIndex(-1);
}

void TfrmAddTrackList::PreFill(const QString &S)
{
    Edit1->setText(GetTrackListSource(S));
    const QString preset = GetTrackListPreset(S);
    // MatchFixedString compares the whole name without regard to case. An entry without a preset,
    // or with one that isn't in the list, gives -1, which also leaves the preset box unticked.
    const int idx = preset.isEmpty() ? -1 : cbPresetList->findText(preset, Qt::MatchFixedString);
    cbPresetList->setCurrentIndex(idx);
    chUsePreset->setChecked(idx >= 0);
    const int32_t f = GetTrackListFlags(S);
    chRecurse->setChecked(f & tlSubfolders);
    // Series is tested last and so wins over the other two. Flags of 1C hex (10 + 8 + 4) lack the
    // random bit, so In order is checked first, then Series replaces it, and the subfolder and
    // ignore boxes are both ticked.
    if (!(f & tlRandom))
        rbInOrder->setChecked(true);
    if (f & tlSeries)
        rbSeries->setChecked(true);
    chIgnoreRepeat->setChecked(f & tlIgnoreRepeat);
    // Stored positions count from 0, the box from 1: a stored 4 shows as 5. FPosition keeps the
    // shown value so that OkClicked can tell a real change.
    FPosition = vc::GetTrackListPositionInList(S) + 1;
    nbPosition->setValue(FPosition);
}

void TfrmAddTrackList::PrepareToShow()
{
    UpdateControls();
    FPosChanged = false;
}

void TfrmAddTrackList::UpdateControls()
{
    const bool ordered = rbSeries->isChecked() || rbInOrder->isChecked();
    // An ordered list gets the ignore flag without a choice, so the box is forced on and locked.
    // Going back to Random unlocks it but leaves it ticked.
    if (ordered)
        chIgnoreRepeat->setChecked(true);
    chIgnoreRepeat->setEnabled(!ordered);
    // CreateEventClicked doesn't test the source or the mode itself; this condition is what keeps
    // the button from building a command with an empty source.
    btCreateEvent->setEnabled(ordered && !Edit1->text().isEmpty());
    lbPosition->setEnabled(ordered);
    nbPosition->setEnabled(ordered);
}

// Sums distinct bits, each added at most once, so the sum equals their OR. Series with both boxes
// ticked gives 10 + 4 + 8 = 1C hex. In order has no bit of its own and shows only as random and
// series both missing.
int32_t TfrmAddTrackList::GetFlags() const
{
    int32_t f = rbRandom->isChecked() ? tlRandom : 0;
    if (rbSeries->isChecked())
        f = tlSeries;
    if (chRecurse->isChecked())
        f += tlSubfolders;
    if (chIgnoreRepeat->isChecked())
        f += tlIgnoreRepeat;
    return f;
}

// For the source library:Jazz and flags 9 (random plus ignore repeat) the result is
// library:Jazz*9; flags of 28 decimal give *1C.
QString TfrmAddTrackList::MakeEntry(const QString &ASource, int32_t AFlags)
{
    return ASource + QLatin1Char('*') + QString::number(AFlags, 16).toUpper();
}

QString TfrmAddTrackList::MakeSeriesCommand(const QString &ASource, int32_t AFlags)
{
    return QStringLiteral("series advance ") + MakeEntry(ASource, AFlags);
}

void TfrmAddTrackList::OkClicked()
{
    if (Edit1->text().isEmpty()) {
        MyMessageBox(QStringLiteral("Please select playlist/folder."), QStringLiteral("Error"), MB_ICONERROR);
        return;
    }
    _res = MakeEntry(Edit1->text(), GetFlags());
    // A ticked box with no preset selected adds nothing, so the entry doesn't end in a bare
    // separator.
    if (chUsePreset->isChecked() && cbPresetList->currentIndex() >= 0)
        _res += QLatin1Char('|') + cbPresetList->currentText();
    // The position is written only for an ordered list and only when the number differs from the
    // one shown at the start: going from 5 to 8 stores 7, while typing 8 and returning to 5 stores
    // nothing. The call takes the entry text, so _res must be complete by now, preset included.
    if (FPosChanged && nbPosition->value() != FPosition && (rbInOrder->isChecked() || rbSeries->isChecked())) {
        // A failure only brings a warning; the dialog still closes with the entry as its result.
        if (!vc::SetTrackListPositionInList(_res, nbPosition->value() - 1))
            MyMessageBox(QStringLiteral("Setting position for the Track List failed. Possible causes: the Track List "
                                        "did not play yet ot track source is empty."),
                         QStringLiteral("Position"), MB_ICONWARNING);
    }
    accept();
}

void TfrmAddTrackList::CreateEventClicked()
{
    const QString cmd = MakeSeriesCommand(Edit1->text(), GetFlags());
    // In event mode the command becomes the dialog's result and OK isn't needed. Otherwise the
    // command goes to the scheduler and the dialog stays open, with _res untouched.
    if (EventRes) {
        _res = cmd;
        accept();
        return;
    }
    vc::CreateSchedulerEventWithCommand(cmd);
}

bool TfrmAddTrackList::FillLibraryMenu()
{
    // Cleared before the database test, so without a database both the list and the menu end up
    // empty.
    FLibraryList.clear();
    if (dmSQLite)
        dmSQLite->LibraryGetList(FLibraryList);
    pmLibrary->clear();
    for (const TLibraryListItem &l : std::as_const(FLibraryList)) {
        // A single & in an action text marks a shortcut letter, so the caption is escaped, while
        // the source gets the plain name.
        QAction *a = pmLibrary->addAction(EscapeAmpersands(l.Name));
        // Copied for the lambda, because the list it comes from is cleared at the next rebuild and
        // a reference would dangle.
        const QString name = l.Name;
        connect(a, &QAction::triggered, this, [this, name] { Edit1->setText(QStringLiteral("library:") + name); });
    }
    return dmSQLite != nullptr;
}

void TfrmAddTrackList::SelectPlaylist()
{
    QFileDialog d(this);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setNameFilter(QStringLiteral("M3U Playlist (*.m3u *.m3u8)"));
    d.setDefaultSuffix(QStringLiteral("m3u"));
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
        Edit1->setText(d.selectedFiles().constFirst());
}

void TfrmAddTrackList::SelectFolderClicked()
{
    QString dir = Edit1->text();
    if (SelectFolder(dir))
        Edit1->setText(dir);
}

void TfrmAddTrackList::EditPresets()
{
    TFrmTrackListPreset f(this);
    f.exec();
    FillPresetList();
}

bool ShowAddTrackListDialog(QString &ARes, const QString *AExisting, QWidget *AOwner, bool AEventRes)
{
    TfrmAddTrackList f(AOwner);
    f.EventRes = AEventRes;
    f.FillPresetList();
    if (AExisting)
        f.PreFill(*AExisting);
    f.PrepareToShow();
    if (f.exec() == QDialog::Accepted) {
        ARes = f._res;
        return true;
    }
    // Cancel empties ARes. A caller that passes the same string as ARes and AExisting therefore
    // loses the old entry on Cancel, so it should keep a copy.
    ARes.clear();
    return false;
}
