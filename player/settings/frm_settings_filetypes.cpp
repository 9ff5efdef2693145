/*
 * Builds the file type editor and keeps it in step with the profile's list of types. Selecting a
 * row loads that type into the controls, and a change in a control writes the whole editor back
 * into the type and repaints its row. FileTypeEditorLoading separates the two directions: while it
 * is set, control signals store nothing. List rows are offset by two from the profile's entries,
 * so row 0 is entry 2, and code that crosses between them has to add that offset. Adding, deleting
 * and moving change the profile first, then refill the list, and then select a row, which reloads
 * the editor.
 */
#include "player/settings/frm_settings_filetypes.h"

#include "player/settings/frm_crossfades.h"
#include "player/settings/frm_ft_bed.h"
#include "player/settings/frm_ftselect.h"
#include "player/settings/frm_settings.h"
#include "player/settings/settings_dialog.h"

#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "player/panels/frm_defaultartwork.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace vc {

// Counts up from AN, or from 1 if AN is lower, until an id is free. The list is finite, so the
// loop ends. Numbers are padded to two digits but may grow longer: 7 gives ":FType07" and 100
// gives ":FType100". With AN at 5 and ":ftype05" already present, the result is ":FType06".
QString NewFileTypeId(const TFileTypesArray &ATypes, int AN)
{
    for (int n = std::max(AN, 1);; ++n) {
        const QString id = QString::asprintf(":FType%.2d", n);
        bool used = false;
        for (int i = 0; i < ATypes.Count() && !used; ++i)
            used = ATypes.Items(i)->Id.compare(id, Qt::CaseInsensitive) == 0;
        if (!used)
            return id;
    }
}

} // namespace vc

namespace {

QCheckBox *Check(QWidget *AParent, const char *AName, const QString &ACaption)
{
    auto *c = new QCheckBox(ACaption, AParent);
    c->setObjectName(QLatin1String(AName));
    return c;
}

QPushButton *Browse(QWidget *AParent, const char *AName, const QString &ASpoken)
{
    QPushButton *b = vc::NamedButton(AParent, AName, QStringLiteral("..."));
    // The visible caption is just "...", so a screen reader needs the spoken name to tell these
    // buttons apart.
    b->setAccessibleName(ASpoken);
    return b;
}

} // namespace

// Creates the controls first and connects their signals last, so that filling the combo boxes here
// does not reach ed_NameChange. The page is a child of the form, which deletes it. The list is not
// filled here; that takes a call to FillFileTypeList.
TFileTypesPage::TFileTypesPage(TfrmSettings *AForm, QWidget *ACard, TProfile *AProfile)
    : QObject(AForm), PickColor([](QColor &AColor, QStringList &ACustom) {
          // The active window is looked up when the dialog opens, not when the page is built.
          return PickColorWithCustom(AColor, ACustom, QApplication::activeWindow());
      }),
      F(AForm), FProfile(AProfile)
{
    auto *root = qobject_cast<QVBoxLayout *>(ACard->layout());
    // A card that already has a vertical layout keeps it, and the page is appended to what is
    // there.
    if (!root)
        root = new QVBoxLayout(ACard);
    auto *note = vc::NamedLabel(ACard, "lbFileTypesAtOnce", QStringLiteral("Changes here apply at once."));
    root->addWidget(note);
    auto *listRow = new QHBoxLayout;
    ListView1 = new QListWidget(ACard);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("File types"));
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setItemDelegate(new vc::TFileTypeColorDelegate(ListView1));
    // The filter reports a target row, and MoveSelectedTo turns it into a profile index.
    new vc::TReorderFilter(ListView1, [this](int ATarget) { MoveSelectedTo(ATarget); });
    listRow->addWidget(ListView1, 1);
    auto *side = new QVBoxLayout;
    BitBtn8 = vc::NamedButton(ACard, "BitBtn8", QStringLiteral("+"));
    BitBtn8->setToolTip(QStringLiteral("Add"));
    BitBtn8->setAccessibleName(QStringLiteral("Add"));
    BitBtn9 = vc::NamedButton(ACard, "BitBtn9", QStringLiteral("-"));
    BitBtn9->setToolTip(QStringLiteral("Delete"));
    BitBtn9->setAccessibleName(QStringLiteral("Delete"));
    side->addWidget(BitBtn8);
    side->addWidget(BitBtn9);
    side->addStretch(1);
    listRow->addLayout(side);
    root->addLayout(listRow, 1);

    auto *gb = new QGroupBox(ACard);
    gb->setObjectName(QStringLiteral("gbFileTypes"));
    auto *form = new QFormLayout(gb);
    ed_Name = vc::SettingsRow(form, "ed_Name", QStringLiteral("Name"), new QLineEdit(gb));
    ed_ID = vc::SettingsRow(form, "ed_ID", QStringLiteral("Identifier"), new QLineEdit(gb));
    cbIdentSearch = vc::SettingsRow(form, "cbIdentSearch", QStringLiteral("Look for identifier in"), new QComboBox(gb));
    // The position of an entry is the value stored in IdentSearch, so the order must not change.
    cbIdentSearch->addItems({QStringLiteral("Artist, Title and Track Type tag"), QStringLiteral("Track Type tag only")});
    edFileTypeFolder = new QLineEdit(gb);
    btSelectFTFolder = Browse(gb, "btSelectFTFolder", QStringLiteral("Select file type folder"));
    {
        auto *row = new QHBoxLayout;
        row->addWidget(edFileTypeFolder, 1);
        row->addWidget(btSelectFTFolder);
        edFileTypeFolder->setObjectName(QStringLiteral("edFileTypeFolder"));
        edFileTypeFolder->setAccessibleName(QStringLiteral("File Type folder"));
        auto *l = vc::NamedLabel(gb, "lbFileTypeFolder", QStringLiteral("File Type folder:"));
        l->setBuddy(edFileTypeFolder);
        form->addRow(l, row);
    }
    Panel1 = vc::NamedLabel(gb, "Panel1", QStringLiteral("Abcd"));
    Panel1->setAutoFillBackground(true);
    // A label takes no keyboard focus by default; with this the colour sample can be reached by
    // Tab and opened by key.
    Panel1->setFocusPolicy(Qt::StrongFocus);
    Panel1->setAccessibleName(QStringLiteral("Colours"));
    Panel1->setMinimumWidth(F->DPISize(80));
    // A label has no clicked signal, so eventFilter turns mouse and key events on it into the
    // colour menu.
    Panel1->installEventFilter(this);
    Button8 = vc::NamedButton(gb, "Button8", QStringLiteral("Reset"));
    Button8->setAccessibleName(QStringLiteral("Reset colours"));
    {
        auto *row = new QHBoxLayout;
        row->addWidget(Panel1);
        row->addWidget(Button8);
        row->addStretch(1);
        form->addRow(vc::NamedLabel(gb, "Label2", QStringLiteral("Colours")), row);
    }
    tb_adamp = new QSlider(Qt::Horizontal, gb);
    tb_adamp->setRange(-30, 30);
    lbAmpValue = vc::NamedLabel(gb, "lbAmpValue", QStringLiteral("0 dB"));
    {
        auto *row = new QHBoxLayout;
        row->addWidget(tb_adamp, 1);
        row->addWidget(lbAmpValue);
        tb_adamp->setObjectName(QStringLiteral("tb_adamp"));
        tb_adamp->setAccessibleName(QStringLiteral("Amp"));
        auto *l = vc::NamedLabel(gb, "Label30", QStringLiteral("Amp"));
        l->setBuddy(tb_adamp);
        form->addRow(l, row);
    }
    cbFTTitle = vc::SettingsRow(form, "cbFTTitle", QStringLiteral("Broadcasting title:"), new QComboBox(gb));
    // The positions matter: 1 stands for CustomTitleFormat, 2 for DoNotSendTitle, and 0 for
    // neither. Loading and storing both rely on these numbers.
    cbFTTitle->addItems({QStringLiteral("Use track title"), QStringLiteral("Use custom title"), QStringLiteral("Do not send title")});
    edFTTitleFormat = new QLineEdit(gb);
    edFTTitleFormat->setObjectName(QStringLiteral("edFTTitleFormat"));
    edFTTitleFormat->setAccessibleName(QStringLiteral("Custom title"));
    form->addRow(QString(), edFTTitleFormat);
    chFileTypeReport = Check(gb, "chFileTypeReport", QStringLiteral("Include tracks of this type in report"));
    chFTVoiceTrack = Check(gb, "chFTVoiceTrack", QStringLiteral("Treat as a Voice Track"));
    chFTMusic = Check(gb, "chFTMusic", QStringLiteral("Treat as a music track"));
    chUseFTBed = Check(gb, "chUseFTBed", QStringLiteral("Use bed for playback"));
    btSelectFTBed = Browse(gb, "btSelectFTBed", QStringLiteral("Select bed"));
    chFTSetArtwork = Check(gb, "chFTSetArtwork", QStringLiteral("Set artwork"));
    btFTSelectArtwork = Browse(gb, "btFTSelectArtwork", QStringLiteral("Select artwork"));
    chFTDoNotUpdatePlaycount = Check(gb, "chFTDoNotUpdatePlaycount", QStringLiteral("Do not update playcount and last played"));
    chFTNoDSP = Check(gb, "chFTNoDSP", QStringLiteral("Do not process with main DSP"));
    chFTSkipAfterEvent = Check(gb, "chFTSkipAfterEvent", QStringLiteral("Skip after scheduled tracks"));
    chSkipAfterFT = Check(gb, "chSkipAfterFT", QStringLiteral("Skip after file types"));
    btSelectFT = Browse(gb, "btSelectFT", QStringLiteral("Select file types to skip after"));
    chSkipBeforeFT = Check(gb, "chSkipBeforeFT", QStringLiteral("Skip before file types"));
    btSelectFT2 = Browse(gb, "btSelectFT2", QStringLiteral("Select file types to skip before"));
    // Puts a check box, with its browse button if it has one, on a form row with an empty label.
    // The stretch keeps the button next to its check box.
    auto withButton = [form](QCheckBox *ACheck, QPushButton *AButton) {
        auto *row = new QHBoxLayout;
        row->addWidget(ACheck);
        if (AButton)
            row->addWidget(AButton);
        row->addStretch(1);
        form->addRow(QString(), row);
    };
    withButton(chFileTypeReport, nullptr);
    withButton(chFTVoiceTrack, nullptr);
    withButton(chFTMusic, nullptr);
    withButton(chUseFTBed, btSelectFTBed);
    withButton(chFTSetArtwork, btFTSelectArtwork);
    withButton(chFTDoNotUpdatePlaycount, nullptr);
    withButton(chFTNoDSP, nullptr);
    withButton(chFTSkipAfterEvent, nullptr);
    withButton(chSkipAfterFT, btSelectFT);
    withButton(chSkipBeforeFT, btSelectFT2);
    root->addWidget(gb);

    PopupMenu1 = new QMenu(ACard);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *font = PopupMenu1->addAction(QStringLiteral("Change font color..."));
    font->setObjectName(QStringLiteral("Changefontcolor1"));
    QAction *back = PopupMenu1->addAction(QStringLiteral("Change background color..."));
    back->setObjectName(QStringLiteral("Changebackcolor1"));
    connect(font, &QAction::triggered, this, [this] { ChangeColor(false); });
    connect(back, &QAction::triggered, this, [this] { ChangeColor(true); });

    EditorControls = {ed_Name, ed_ID, cbIdentSearch, edFileTypeFolder, btSelectFTFolder, Panel1, Button8, tb_adamp,
                      lbAmpValue, cbFTTitle, edFTTitleFormat, chFileTypeReport, chFTVoiceTrack, chFTMusic,
                      chUseFTBed, btSelectFTBed, chFTSetArtwork, btFTSelectArtwork, chFTDoNotUpdatePlaycount,
                      chFTNoDSP, chFTSkipAfterEvent, chSkipAfterFT, chSkipBeforeFT, btSelectFT, btSelectFT2};
    // The captions are enabled and disabled together with their fields. Panel1 and lbAmpValue are
    // labels too but are already in the list, so they are skipped to avoid a second entry.
    for (QLabel *l : gb->findChildren<QLabel *>())
        if (l != Panel1 && l != lbAmpValue)
            EditorControls << l;

    // These signals carry arguments that ed_NameChange does not take; Qt drops them. The slot
    // reads all controls afresh, so it need not know which one changed.
    for (QLineEdit *e : {ed_Name, ed_ID, edFTTitleFormat, edFileTypeFolder})
        connect(e, &QLineEdit::textChanged, this, &TFileTypesPage::ed_NameChange);
    for (QComboBox *c : {cbIdentSearch, cbFTTitle})
        connect(c, &QComboBox::currentIndexChanged, this, &TFileTypesPage::ed_NameChange);
    connect(tb_adamp, &QSlider::valueChanged, this, [this](int AValue) {
        // Positive values get an explicit plus sign: 5 shows as "+5 dB", 0 as "0 dB" and -5 as "-5
        // dB".
        lbAmpValue->setText(QStringLiteral("%1%2 dB").arg(AValue > 0 ? QStringLiteral("+") : QString()).arg(AValue));
        ed_NameChange();
    });
    for (QCheckBox *c : {chFileTypeReport, chFTVoiceTrack, chFTMusic, chUseFTBed, chFTSetArtwork,
                         chFTDoNotUpdatePlaycount, chFTNoDSP, chFTSkipAfterEvent, chSkipAfterFT, chSkipBeforeFT})
        connect(c, &QCheckBox::toggled, this, &TFileTypesPage::ed_NameChange);
    // Both signals are needed because Selected() goes by the selection, which can be cleared while
    // the current row stays the same. One click may load the editor twice, which does no more than
    // repeat the same values.
    connect(ListView1, &QListWidget::currentRowChanged, this, &TFileTypesPage::ShowSelectedFileType);
    connect(ListView1, &QListWidget::itemSelectionChanged, this, &TFileTypesPage::ShowSelectedFileType);
    connect(BitBtn8, &QPushButton::clicked, this, &TFileTypesPage::BitBtn8Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TFileTypesPage::BitBtn9Click);
    connect(Button8, &QPushButton::clicked, this, &TFileTypesPage::Button8Click);
    connect(btSelectFTFolder, &QPushButton::clicked, this, &TFileTypesPage::btSelectFTFolderClick);
    connect(btSelectFTBed, &QPushButton::clicked, this, &TFileTypesPage::btSelectFTBedClick);
    connect(btSelectFT, &QPushButton::clicked, this, [this] { btSelectFTClick(false); });
    connect(btSelectFT2, &QPushButton::clicked, this, [this] { btSelectFTClick(true); });
    connect(btFTSelectArtwork, &QPushButton::clicked, this, &TFileTypesPage::btFTSelectArtworkClick);
}

// Maps the selected row to its profile entry, so row 0 gives entry 2. Returns null without a
// profile, without a selection, or when the row has no matching entry; callers use that as their
// test for "nothing to edit". The pointer belongs to the profile's list.
TPlFileType *TFileTypesPage::Selected() const
{
    const QList<QListWidgetItem *> sel = ListView1->selectedItems();
    if (sel.isEmpty() || !FProfile)
        return nullptr;
    const int i = ListView1->row(sel.first()) + 2;
    return i >= 2 && i < FProfile->FileTypes->Count() ? FProfile->FileTypes->Items(i) : nullptr;
}

// Repaints one row from its type's effective colours. ARow is a list row, not a profile index, and
// a row without an item or entry is ignored.
void TFileTypesPage::ColorRow(int ARow)
{
    QListWidgetItem *item = ListView1->item(ARow);
    if (!item || !FProfile || ARow + 2 >= FProfile->FileTypes->Count())
        return;
    const TPlFileType *t = FProfile->FileTypes->Items(ARow + 2);
    item->setData(Qt::BackgroundRole, QBrush(vc::FileTypeBackColor(*FProfile, *t)));
    item->setData(Qt::ForegroundRole, QBrush(vc::FileTypeFontColor(*FProfile, *t)));
}

// Rebuilds the rows from the profile and then loads the editor once. Clearing the list drops the
// selection, so with ASelectFirst false the editor ends up disabled until the caller selects a
// row.
void TFileTypesPage::FillFileTypeList(bool ASelectFirst)
{
    if (!FProfile)
        return;
    // The former value is put back afterwards, because the flag may already be set when this is
    // called with nothing selected.
    const bool loading = FileTypeEditorLoading;
    FileTypeEditorLoading = true;
    {
        // Stops the list from calling ShowSelectedFileType for half-built contents. The block ends
        // before the explicit call below, and callers that select a row afterwards do get the
        // signal.
        const QSignalBlocker block(ListView1);
        ListView1->clear();
        for (int i = 2; i < FProfile->FileTypes->Count(); ++i) {
            ListView1->addItem(FProfile->FileTypes->Items(i)->Name);
            ColorRow(ListView1->count() - 1);
        }
        QPalette pal = ListView1->palette();
        // The list takes the playlist's background, so the row colours are seen against the same
        // base as in the profile.
        pal.setColor(QPalette::Base, vc::TColorToQColor(FProfile->PlaylistBg));
        ListView1->setPalette(pal);
        if (ASelectFirst && ListView1->count() > 0)
            ListView1->setCurrentRow(0);
    }
    FileTypeEditorLoading = loading;
    ShowSelectedFileType();
}

// Changes the sample and the two remembered colours, but stores nothing in the type. FFont and
// FBack are what ed_NameChange later compares and saves, so a caller that wants the change kept
// has to call it afterwards.
void TFileTypesPage::SetSample(const QColor &AFont, const QColor &ABack)
{
    FFont = AFont;
    FBack = ABack;
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::WindowText, AFont);
    pal.setColor(QPalette::Window, ABack);
    Panel1->setPalette(pal);
}

// Narrows the states set by ShowSelectedFileType for controls that depend on another one. The
// custom title needs combo entry 1, and each skip list button needs its check box.
void TFileTypesPage::UpdateEnabledStates()
{
    const bool on = Selected() != nullptr;
    edFTTitleFormat->setEnabled(on && cbFTTitle->currentIndex() == 1);
    btSelectFT->setEnabled(on && chSkipAfterFT->isChecked());
    btSelectFT2->setEnabled(on && chSkipBeforeFT->isChecked());
}

// Loads the selected type into the editor, or disables the editor when there is none. The flag has
// to be set before the first setter: each one may fire ed_NameChange, which would otherwise save
// the previous type's remaining values into the newly selected type.
void TFileTypesPage::ShowSelectedFileType()
{
    FileTypeEditorLoading = true;
    TPlFileType *t = Selected();
    for (QWidget *w : EditorControls)
        w->setEnabled(t != nullptr);
    if (!t)
        return; // stays set: nothing is stored until a row is selected again
    ed_Name->setText(t->Name);
    ed_ID->setText(t->Id);
    // The combo box has two entries, so a stored number outside 0 to 1 is brought to the nearer
    // one rather than leaving the box empty.
    cbIdentSearch->setCurrentIndex(std::clamp(t->IdentSearch, 0, 1));
    edFileTypeFolder->setText(t->FileTypeFolders);
    SetSample(vc::FileTypeFontColor(*FProfile, *t), vc::FileTypeBackColor(*FProfile, *t));
    tb_adamp->setValue(t->Amp);
    lbAmpValue->setText(QStringLiteral("%1%2 dB").arg(t->Amp > 0 ? QStringLiteral("+") : QString()).arg(t->Amp));
    // DoNotSendTitle wins if both flags are stored: the box shows entry 2, and the next edit saves
    // CustomTitleFormat as false.
    cbFTTitle->setCurrentIndex(t->DoNotSendTitle ? 2 : t->CustomTitleFormat ? 1 : 0);
    edFTTitleFormat->setText(t->CustomTitleFormatStr);
    chFileTypeReport->setChecked(t->IncludeInReport);
    chFTVoiceTrack->setChecked(t->VoiceTrack);
    chFTMusic->setChecked(t->MusicTrack);
    chUseFTBed->setChecked(t->UseBed);
    chFTSetArtwork->setChecked(t->SetArtwork);
    chFTDoNotUpdatePlaycount->setChecked(t->DoNotUpdatePlaycount);
    chFTNoDSP->setChecked(t->NoDSP);
    chFTSkipAfterEvent->setChecked(t->SkipAfterScheduled);
    chSkipAfterFT->setChecked(t->SkipAfterFileTypes);
    chSkipBeforeFT->setChecked(t->SkipBeforeFileTypes);
    // Comes after the check boxes and the title box are set, since it reads them, and after the
    // loop above, which enabled everything.
    UpdateEnabledStates();
    FileTypeEditorLoading = false;
}

// Writes the complete editor into the selected type, whichever control changed. It does nothing
// while the editor is being loaded, without a selection, while the list has the keyboard focus, or
// before the form has finished its setup.
void TFileTypesPage::ed_NameChange()
{
    TPlFileType *t = Selected();
    if (FileTypeEditorLoading || !t || ListView1->hasFocus() || !F->InitFinished)
        return;
    t->Name = ed_Name->text();
    t->Id = ed_ID->text();
    t->IdentSearch = cbIdentSearch->currentIndex();
    t->FileTypeFolders = edFileTypeFolder->text();
    // A colour equal to the profile's own is stored as clNone, meaning no colour of its own, so
    // the type is not pinned to the present default. If the playlist font is black and the sample
    // font is black, Color becomes clNone; a red sample is stored as red.
    t->Color = FFont == vc::TColorToQColor(FProfile->MainFont->Color) ? clNone : vc::QColorToTColor(FFont);
    t->BackColor = FBack == vc::TColorToQColor(FProfile->PlaylistBg) ? clNone : vc::QColorToTColor(FBack);
    t->Amp = tb_adamp->value();
    t->CustomTitleFormat = cbFTTitle->currentIndex() == 1;
    t->DoNotSendTitle = cbFTTitle->currentIndex() == 2;
    t->CustomTitleFormatStr = edFTTitleFormat->text();
    t->IncludeInReport = chFileTypeReport->isChecked();
    t->VoiceTrack = chFTVoiceTrack->isChecked();
    t->MusicTrack = chFTMusic->isChecked();
    t->UseBed = chUseFTBed->isChecked();
    t->SetArtwork = chFTSetArtwork->isChecked();
    t->DoNotUpdatePlaycount = chFTDoNotUpdatePlaycount->isChecked();
    t->NoDSP = chFTNoDSP->isChecked();
    t->SkipAfterScheduled = chFTSkipAfterEvent->isChecked();
    t->SkipAfterFileTypes = chSkipAfterFT->isChecked();
    t->SkipBeforeFileTypes = chSkipBeforeFT->isChecked();
    UpdateEnabledStates();
    // Selected() returned a type above, so the selection holds at least one item here.
    const int row = ListView1->row(ListView1->selectedItems().first());
    // Only the row's text and colours change, and the blocker keeps the list from announcing that.
    // The row is updated in place, which keeps the selection and the text cursor in the edit
    // field.
    const QSignalBlocker block(ListView1);
    ListView1->item(row)->setText(t->Name);
    ColorRow(row);
}

// Appends a type, gives it a name and a free identifier, and selects it, which loads it into the
// editor.
void TFileTypesPage::BitBtn8Click()
{
    if (!FProfile)
        return;
    TPlFileType *t = FProfile->FileTypes->Add();
    // Counted after Add, so the new entry is included. With five entries before, n is 6, the name
    // is "Type 6" and the search for an identifier starts at ":FType06".
    const int n = FProfile->FileTypes->Count();
    t->Name = QStringLiteral("Type %1").arg(n);
    // Ids are what items are matched by: a repeated one would make two types one.
    t->Id = vc::NewFileTypeId(*FProfile->FileTypes, n);
    FillFileTypeList(false);
    // The refill left nothing selected; this fires the signals that enable and fill the editor.
    ListView1->setCurrentRow(ListView1->count() - 1);
    ListView1->scrollToBottom();
}

// Deletes the selected type after a confirmation and selects the row that moved into its place.
void TFileTypesPage::BitBtn9Click()
{
    if (!Selected())
        return;
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Delete"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The row has to be read before the refill, which clears the selection.
    const int row = ListView1->row(ListView1->selectedItems().first());
    FProfile->FileTypes->Delete(row + 2);
    FillFileTypeList(false);
    // After the last row is deleted, the new last one is taken: deleting row 2 of three leaves
    // rows 0 and 1, and min(2, 1) selects row 1. An emptied list selects nothing and the editor
    // stays disabled.
    if (ListView1->count() > 0)
        ListView1->setCurrentRow(std::min(row, ListView1->count() - 1));
}

// Gives the sample the profile's own colours. ed_NameChange finds them equal to the defaults and
// so stores clNone for both.
void TFileTypesPage::Button8Click()
{
    if (!FProfile)
        return;
    SetSample(vc::TColorToQColor(FProfile->MainFont->Color), vc::TColorToQColor(FProfile->PlaylistBg));
    ed_NameChange();
}

void TFileTypesPage::ChangeColor(bool ABackground)
{
    if (!FProfile)
        return;
    QColor c = ABackground ? FBack : FFont;
    // The dialog works on copies, so a cancelled choice changes neither the sample nor the
    // profile's custom colours.
    QStringList custom = FProfile->CustomColors;
    if (PickColor && PickColor(c, custom)) {
        FProfile->CustomColors = custom;
        if (ABackground)
            SetSample(FFont, c);
        else
            SetSample(c, FBack);
    }
    // ed_NameChange stores nothing while the list has the focus, so the focus is moved to the name
    // field first.
    ed_Name->setFocus();
    ed_NameChange();
}

// ATo is a list row. Negative rows are refused, which keeps the first two entries in place, as are
// rows past the end. Dropping row 3 on row 0 moves entry 5 to index 2.
void TFileTypesPage::MoveSelectedTo(int ATo)
{
    TPlFileType *t = Selected();
    if (!t || ATo < 0 || ATo + 2 >= FProfile->FileTypes->Count())
        return;
    t->SetIndex(ATo + 2);
    FillFileTypeList(false);
    // The refill dropped the selection, so the moved type is selected again at its new row.
    ListView1->setCurrentRow(ATo);
}

void TFileTypesPage::btSelectFTFolderClick()
{
    TPlFileType *t = Selected();
    if (FileTypeEditorLoading || !t || !F->InitFinished)
        return;
    // The current folder is passed in, and the same variable brings back the chosen one; a false
    // result leaves the type untouched.
    QString dir = t->FileTypeFolders;
    if (!SelectFolder(dir))
        return;
    // Stored directly, because the text change below goes through ed_NameChange, which may decline
    // to store, for instance while the list has the focus.
    t->FileTypeFolders = dir;
    edFileTypeFolder->setText(dir);
}

void TFileTypesPage::btSelectFTBedClick()
{
    // The type is passed to the dialog directly, so nothing has to be copied back into the editor.
    // The level caption comes from the form's label, with a fixed text if the form has none.
    if (TPlFileType *t = Selected())
        EditFileTypeBed(F, t, F->lb006 ? F->lb006->text() : QStringLiteral("Bed level:"));
}

void TFileTypesPage::btSelectFTClick(bool ABefore)
{
    TPlFileType *t = Selected();
    if (!t)
        return;
    // ABefore picks which of the type's two lists is edited. The dialog gets a pointer to that
    // list, so its result is not needed here.
    TSelectFTFrm f(FProfile->FileTypes, ABefore ? &t->SkipBeforeFTList : &t->SkipFTList, F);
    f.exec();
}

void TFileTypesPage::btFTSelectArtworkClick()
{
    // SetArtworkFN is the type's own field and has no control in this editor, so no reload
    // follows.
    if (TPlFileType *t = Selected())
        SelectDefaultArtwork(F, QStringLiteral("File type artwork"), t->SetArtworkFN);
}

// Opens the colour menu below the sample on a mouse release or on Space, Return, Enter or Menu.
// Such an event is consumed; anything else goes on to the default handling.
bool TFileTypesPage::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == Panel1) {
        const bool click = AEvent->type() == QEvent::MouseButtonRelease;
        bool key = false;
        if (AEvent->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(AEvent)->key();
            key = k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Menu;
        }
        // An event filter sees events before the widget can reject them, so the disabled state has
        // to be checked here. Without it the menu could open with no type selected.
        if ((click || key) && Panel1->isEnabled()) {
            PopupMenu1->popup(Panel1->mapToGlobal(Panel1->rect().bottomLeft()));
            return true;
        }
    }
    return QObject::eventFilter(AWatched, AEvent);
}
