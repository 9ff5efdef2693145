/*
 * Edits the tags, program data and artwork of the tracks selected in a library list. With one row
 * selected, LoadTrack reads the track into T and ShowEntry displays it; with several, the fields
 * stay blank and a blank field means "leave as it is". On saving, ReadControls turns the widgets
 * back into T, with special marks for "keep" and "clear", and must run before ApplyToSelected,
 * which merges T into freshly read data of each selected track. Artwork is held apart in memory
 * and written just when it was changed. Prev and Next save the current track first, then move the
 * selection and reload.
 */
#include "trackvault/frm_tagedit.h"

#include "controls/frm_querylist.h"
#include "controls/tagslist.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/inifile.h"
#include "core/interfacestrings.h"
#include "core/libraryutils.h"
#include "core/listfiles.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "player/broadcast/broadcast_artwork.h"
#include "player/broadcast/ui/artworksave.h"
#include "player/panels/frm_prelisten.h"
#include "player/panels/frm_progress.h"
#include "player/reports/ui/suconfirmcheckbox.h"
#include "trackvault/tv_model.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace vc::tv;

namespace {

// Marks of T between reading the window and saving.
const QString KeepMark = QString(QChar(1)); // keep each track's own value
// Used both for the box and for the bitmap made for it, so the picture can be painted without
// scaling.
constexpr int ArtSize = 124;

template <typename W> W *Named(W *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

// A field of T goes into E when filled in, or always for a single track.
bool Take(const QString &AValue, bool AOne)
{
    // With one track an emptied field is a deletion and has to be written. With several, the
    // fields started blank, so an empty one says nothing about the tracks and their own values
    // stay.
    return AOne || !AValue.isEmpty();
}

// Reads two digits of a "2000-mm-dd" date: for "2000-03-15", position 5 gives 3 and position 8
// gives 15. An empty, short or non-numeric text gives 0, which is the index of the blank entry in
// the month and day boxes.
int DatePart(const QString &ADate, int AFrom)
{
    bool ok = false;
    const int v = ADate.mid(AFrom, 2).toInt(&ok);
    return ok ? v : 0;
}

// Reads the form's image through a pointer at each paint. Whoever replaces the image just has to
// call update, but the image must exist for as long as the box can be painted.
class TArtworkBox : public QWidget
{
public:
    explicit TArtworkBox(const QImage *AImage) : FImage(AImage) { setFixedSize(ArtSize, ArtSize); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (!FImage->isNull())
            p.drawImage(0, 0, *FImage);
        else
            p.drawImage(0, 0, vc::CreatePlaceholderArtwork(width(), height()));
    }

private:
    // Not owned; it points to the form's FArtworkBmp.
    const QImage *FImage;
};

} // namespace

// Builds the window in its state for several tracks; the lists, translations and track data follow
// on the first show.
TTagEditFrm::TTagEditFrm(QWidget *AOwner) : TFormEx(AOwner)
{
    setObjectName(QStringLiteral("TTagEditFrm"));
    setWindowTitle(QStringLiteral("Tag editor"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // FormShow displays T before any track has been read, so it has to start out reset.
    T.Reset();

    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *grid = new QGridLayout;
    int row = 0;
    // Does not advance row, which lets a second field with ACol = 2 share the line. The ++row
    // between the pairs is therefore part of the layout.
    auto edit = [&](QLineEdit *&AEdit, const char *AName, const QString &ALabel, int ACol = 0) {
        AEdit = Named(new QLineEdit, AName);
        grid->addWidget(new QLabel(ALabel), row, ACol);
        grid->addWidget(AEdit, row, ACol + 1);
    };
    auto combo = [&](QComboBox *&ABox, const char *AName, bool AEditable) {
        ABox = Named(new QComboBox, AName);
        ABox->setEditable(AEditable);
        return ABox;
    };
    edit(artist, "artist", QStringLiteral("Artist"));
    edit(edAlbumArtist, "edAlbumArtist", QStringLiteral("Album Artist"), 2);
    ++row;
    edit(title, "title", QStringLiteral("Title"));
    edit(edPublisher, "edPublisher", QStringLiteral("Publisher"), 2);
    ++row;
    edit(album, "album", QStringLiteral("Album"));
    edit(edComposer, "edComposer", QStringLiteral("Composer"), 2);
    ++row;
    edit(year, "year", QStringLiteral("Year"));
    edit(edCopyright, "edCopyright", QStringLiteral("Copyright"), 2);
    ++row;
    edit(comm, "comm", QStringLiteral("Comment"));
    edit(edTrackNum, "edTrackNum", QStringLiteral("Track #"), 2);
    ++row;
    {
        grid->addWidget(new QLabel(QStringLiteral("Genre")), row, 0);
        auto *h = new QHBoxLayout;
        h->addWidget(combo(cbGenre, "cbGenre", true), 1);
        Button25 = Named(new QPushButton(QStringLiteral("...")), "Button25");
        h->addWidget(Button25);
        grid->addLayout(h, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("Rating")), row, 2);
        grid->addWidget(combo(ComboBox2, "ComboBox2", false), row, 3);
        // The blank entry makes the index equal to the rating, 1 to 10. FormShow later appends the
        // "clear" entry at index 11, which ReadControls tests by number.
        ComboBox2->addItem(QString());
        for (int i = 1; i <= 10; ++i)
            ComboBox2->addItem(QString::number(i));
        ++row;
        grid->addWidget(new QLabel(QStringLiteral("Language")), row, 0);
        auto *l = new QHBoxLayout;
        l->addWidget(combo(cbLanguage, "cbLanguage", true), 1);
        cbLanguage->addItems({QStringLiteral("English"), QStringLiteral("German"), QStringLiteral("Spanish"),
                              QStringLiteral("Russian"), QStringLiteral("Arabic"), QStringLiteral("Bengali"),
                              QStringLiteral("Chinese"), QStringLiteral("French"), QStringLiteral("Portuguese"),
                              QStringLiteral("Japanese")});
        // Filling an empty box selects its first item; without this the box would propose
        // "English" for tracks whose language nobody chose.
        cbLanguage->setCurrentIndex(-1);
        Button3 = Named(new QPushButton(QStringLiteral("...")), "Button3");
        Button3->setToolTip(QStringLiteral("Edit language list"));
        l->addWidget(Button3);
        grid->addLayout(l, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("Gender")), row, 2);
        grid->addWidget(combo(ComboBox3, "ComboBox3", false), row, 3);
        ++row;
        grid->addWidget(new QLabel(QStringLiteral("File Type")), row, 0);
        auto *ft = new QHBoxLayout;
        ft->addWidget(combo(cbFiletypeId, "cbFiletypeId", false), 1);
        chNoChangeFT = Named(new QCheckBox(QStringLiteral("No change")), "chNoChangeFT");
        // Checked from the start, so the file type of the tracks stays unless the user picks one.
        chNoChangeFT->setChecked(true);
        ft->addWidget(chNoChangeFT);
        grid->addLayout(ft, row, 1);
        edit(edPlaycount, "edPlaycount", QStringLiteral("Playcount"), 2);
        ++row;
        grid->addWidget(new QLabel(QStringLiteral("Start date")), row, 0);
        auto *sd = new QHBoxLayout;
        sd->addWidget(combo(cbStartMonth, "cbStartMonth", false), 1);
        sd->addWidget(combo(cbStartDay, "cbStartDay", false));
        grid->addLayout(sd, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("End date")), row, 2);
        auto *ed = new QHBoxLayout;
        ed->addWidget(combo(cbEndMonth, "cbEndMonth", false), 1);
        ed->addWidget(combo(cbEndDay, "cbEndDay", false));
        grid->addLayout(ed, row, 3);
        ++row;
        grid->addWidget(new QLabel(QStringLiteral("Tags")), row, 0);
        TagsList1 = Named(new TTagsList, "TagsList1");
        TagsList1->SetAddButtonCaption(QStringLiteral("..."));
        TagsList1->SetHideDelButton(true);
        TagsList1->setMinimumHeight(DPISize(26));
        for (QPushButton *b : {Button25, Button3})
            b->setFixedWidth(DPISize(28));
        grid->addWidget(TagsList1, row, 1, 1, 3);
    }
    top->addLayout(grid, 1);
    auto *art = new QVBoxLayout;
    PaintBox1 = Named(new TArtworkBox(&FArtworkBmp), "PaintBox1");
    art->addWidget(PaintBox1);
    auto *artButtons = new QHBoxLayout;
    auto tool = [&](QToolButton *&AButton, const char *AName, const QString &AHint, const QString &AText) {
        AButton = Named(new QToolButton, AName);
        AButton->setToolTip(AHint);
        AButton->setText(AText);
        artButtons->addWidget(AButton);
    };
    tool(btArtworkEdit, "btArtworkEdit", QStringLiteral("Change"), QStringLiteral("..."));
    tool(btArtworkSave, "btArtworkSave", QStringLiteral("Save to file"), QStringLiteral("\u2193"));
    tool(btArtworkRemove, "btArtworkRemove", QStringLiteral("Remove"), QStringLiteral("\u00D7"));
    art->addLayout(artButtons);
    art->addStretch(1);
    top->addLayout(art);
    root->addLayout(top);

    pnCF = Named(new QWidget, "pnCF");
    auto *cf = new QGridLayout(pnCF);
    cf->setContentsMargins(0, 0, 0, 0);
    // All five rows exist from the beginning but stay hidden; LoadTrack shows as many as there are
    // custom field names.
    for (int k = 0; k < 5; ++k) {
        lbCF[k] = new QLabel;
        edCF[k] = Named(new QLineEdit, "edCF");
        edCF[k]->setObjectName(QStringLiteral("edCF%1").arg(k + 1));
        cf->addWidget(lbCF[k], k, 0);
        cf->addWidget(edCF[k], k, 1);
        lbCF[k]->hide();
        edCF[k]->hide();
    }
    root->addWidget(pnCF);

    auto *checks = new QHBoxLayout;
    chDisableSong = Named(new QCheckBox(QStringLiteral("Disable song")), "chDisableSong");
    // The third state stands for "leave each track as it is" and is the start value. ShowEntry
    // takes it away for a single track, whose real state is known.
    chDisableSong->setTristate(true);
    chDisableSong->setCheckState(Qt::PartiallyChecked);
    CheckBox1 = Named(new TSuConfirmCheckBox(QStringLiteral("Remove Vellacast info from file")), "CheckBox1");
    chClearPlaycount = Named(new QCheckBox(QStringLiteral("Clear playcount and last played")), "chClearPlaycount");
    checks->addWidget(chDisableSong);
    checks->addWidget(CheckBox1);
    checks->addWidget(chClearPlaycount);
    checks->addStretch(1);
    root->addLayout(checks);

    Label7 = Named(new QLabel(QStringLiteral("Parameters for all selected tracks")), "Label7");
    Label7->setContextMenuPolicy(Qt::CustomContextMenu);
    root->addWidget(Label7);
    auto *buttons = new QHBoxLayout;
    btPrev = Named(new QPushButton(QStringLiteral("Prev")), "btPrev");
    btNext = Named(new QPushButton(QStringLiteral("Next")), "btNext");
    btPrelisten = Named(new QPushButton(QStringLiteral("Prelisten")), "btPrelisten");
    Button1 = Named(new QPushButton(QStringLiteral("OK")), "Button1");
    Button1->setDefault(true);
    Button2 = Named(new QPushButton(QStringLiteral("Cancel")), "Button2");
    for (QPushButton *b : {btPrev, btNext, btPrelisten})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    root->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(btPrev, &QPushButton::clicked, this, [this] { StepClick(-1); });
    connect(btNext, &QPushButton::clicked, this, [this] { StepClick(1); });
    // The shortcuts do not depend on the Prev and Next buttons being enabled, so StepClick checks
    // the selection itself.
    for (const auto &[key, step] : {std::pair{Qt::Key_PageUp, -1}, std::pair{Qt::Key_PageDown, 1}}) {
        auto *s = new QShortcut(QKeySequence(key), this);
        connect(s, &QShortcut::activated, this, [this, step] { StepClick(step); });
    }
    // The exception is caught inside the slot, because Qt does not support exceptions passing
    // through its event loop.
    connect(btPrelisten, &QPushButton::clicked, this, [this] {
        try {
            ShowPrelisten(FFilename, nullptr);
        } catch (...) {
            ShowErrorMessage(DescribeException(std::current_exception()));
        }
    });
    // The label may show a shortened path, so the tool tip, which holds the full one, is copied. A
    // dismissed menu returns null and copies nothing.
    connect(Label7, &QLabel::customContextMenuRequested, this, [this](const QPoint &APos) {
        QMenu m;
        QAction *copy = m.addAction(QStringLiteral("Copy"));
        copy->setObjectName(QStringLiteral("Copy1"));
        if (m.exec(Label7->mapToGlobal(APos)) == copy)
            QApplication::clipboard()->setText(Label7->toolTip());
    });
    connect(Button25, &QPushButton::clicked, this,
            [] { EditListFile(QStringLiteral("Genre list"), GetGenreListFileName()); });
    connect(Button3, &QPushButton::clicked, this,
            [] { EditListFile(QStringLiteral("Language list"), GetLanguageListFileName()); });
    // The word lists fill the drop-downs when they open.
    cbGenre->view()->installEventFilter(this);
    cbLanguage->view()->installEventFilter(this);
    cbGenre->installEventFilter(this);
    cbLanguage->installEventFilter(this);
    // activated fires for a choice by the user, not for setCurrentIndex, so displaying a loaded
    // track leaves "No change" checked.
    connect(cbFiletypeId, &QComboBox::activated, this, [this] { chNoChangeFT->setChecked(false); });
    // The number of days on offer follows the month, also when the user changes it.
    connect(cbStartMonth, &QComboBox::currentIndexChanged, this, [this] { FillDays(cbStartMonth, cbStartDay); });
    connect(cbEndMonth, &QComboBox::currentIndexChanged, this, [this] { FillDays(cbEndMonth, cbEndDay); });
    connect(btArtworkEdit, &QToolButton::clicked, this, [this] {
        const QString fn = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                        QStringLiteral("JPEG Image File (*.jpg *.jpeg)"));
        if (!fn.isEmpty())
            ChangeArtwork(fn);
    });
    connect(btArtworkSave, &QToolButton::clicked, this, [this] { vc::SaveArtworkAs(this, FArtwork); });
    // Asks first, but even then the picture disappears just from the window; the file changes when
    // the tracks are saved.
    connect(btArtworkRemove, &QToolButton::clicked, this, [this] {
        if (MyMessageBox(InterfaceString(31), QStringLiteral("Remove artwork"), MB_YESNO | MB_ICONQUESTION) == IDYES)
            RemoveArtwork();
    });
    // Runs before the state changes; any answer but Yes clears AAllow.
    CheckBox1->OnBeforeChange = [](QObject *, bool &AAllow) {
        AAllow = MyMessageBox(InterfaceString(31), QStringLiteral("Delete"), MB_YESNO | MB_ICONWARNING) == IDYES;
    };
}

TTagEditFrm::~TTagEditFrm() = default;

// Set both together and before the form is shown. Neither is owned, and both must stay alive while
// the form is open: saving looks up the selected rows in the model.
void TTagEditFrm::SetLV(QTreeView *ALV, TLibraryModel *AModel)
{
    FLV = ALV;
    FModel = AModel;
}

// Must come before the first show, because FormShow fills the file type box from the profile just
// once.
void TTagEditFrm::SetProfile(const TProfile *AProfile)
{
    FProfile = AProfile;
}

void TTagEditFrm::SetTagsColor(TColor AColor)
{
    TagsList1->SetColor(AColor);
}

// Sorted, because the selection model promises no row order and the tracks are to be saved from
// top to bottom. Without a view the list is empty.
QList<int> TTagEditFrm::SelectedRows() const
{
    QList<int> rows;
    if (!FLV)
        return rows;
    for (const QModelIndex &i : FLV->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Translates an entry of cbFiletypeId into the profile's list, which is shifted by one: entry 0,
// "Music", is item 1 and entry 1 is item 2. With 5 types the last entry is 3, item 4; anything
// beyond gives an empty id.
QString TTagEditFrm::FileTypeId(int AEntry) const
{
    const TFileTypesArray *types = FProfile ? FProfile->GetFileTypes() : nullptr;
    if (!types || AEntry + 1 >= types->Count())
        return QString();
    return types->Items(AEntry + 1)->Id;
}

void TTagEditFrm::showEvent(QShowEvent *AEvent)
{
    // Running FormShow twice would append a second "clear" entry to the rating box and throw away
    // the user's input.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
    TFormEx::showEvent(AEvent);
}

// Fills the boxes whose content depends on language or profile. The form first appears in its
// state for several tracks, and LoadTrack switches it over if a single one is selected.
void TTagEditFrm::FormShow()
{
    const QString lang = GetLangFileName(QStringLiteral("lang_b.ini"));
    TranslateComponent(this, lang, QStringLiteral("TagEdit.Captions"), QStringLiteral("Caption"), false);
    // The current text is passed as the default, so it remains when the language file has no such
    // entry.
    FClearText = vc::TIniFile(lang, vc::TIniFile::TQuotes::Raw).ReadString(QStringLiteral("Strings"), QStringLiteral("s3"),
                                                                            FClearText);
    ComboBox3->clear();
    // Added in numeric order, so that the index is the gender number stored in the track.
    for (int g = 0; g <= 6; ++g)
        ComboBox3->addItem(GetGenderName(g, false));
    SetDefaultFormFont(this);
    ShowEntry(true);
    cbFiletypeId->clear();
    cbFiletypeId->addItem(QStringLiteral("Music"));
    if (const TFileTypesArray *types = FProfile ? FProfile->GetFileTypes() : nullptr) {
        // Starts at 2 because "Music" already stands for item 1; FileTypeId depends on this shift.
        for (int i = 2; i < types->Count(); ++i) {
            const int entry = cbFiletypeId->count();
            cbFiletypeId->addItem(types->Items(i)->Name);
            const TPlFileType *ft = types->Items(i);
            // clNone means that no colour is set; the entry then keeps the colours of the box.
            if (ft->BackColor != clNone)
                cbFiletypeId->setItemData(entry, vc::TColorToQColor(ft->BackColor), Qt::BackgroundRole);
            if (ft->Color != clNone)
                cbFiletypeId->setItemData(entry, vc::TColorToQColor(ft->Color), Qt::ForegroundRole);
        }
    }
    // The index is the month: 0 is blank, 1 to 12 are the months and 13 is "clear". ReadControls
    // and FillDays test these numbers, so no entry may be put in between. Signals are blocked
    // because each change of index while filling would rebuild the day list.
    for (QComboBox *m : {cbStartMonth, cbEndMonth}) {
        const QSignalBlocker block(m);
        m->clear();
        m->addItem(QString());
        for (int i = 1; i <= 12; ++i)
            m->addItem(QLocale().standaloneMonthName(i, QLocale::LongFormat));
        m->addItem(FClearText);
    }
    ComboBox2->addItem(FClearText);
    TagsList1->SetTagsFN(GetTagsListFileName());
    // Queued, so it runs after this show event, when the layout has given Label7 the width to
    // which LoadTrack fits the path.
    QMetaObject::invokeMethod(this, [this] { LoadTrack(); }, Qt::QueuedConnection);
}

// Reloading the lists at these moments picks up words added since, by the edit buttons or by an
// earlier save. The event itself is passed on, so the box opens as usual.
bool TTagEditFrm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // On dropping down, the genre and language boxes offer their word lists.
    if (AEvent->type() == QEvent::Show || AEvent->type() == QEvent::MouseButtonPress) {
        for (auto [box, file] : {std::pair{cbGenre, GetGenreListFileName()}, std::pair{cbLanguage, GetLanguageListFileName()}}) {
            if (AWatched != box && AWatched != box->view())
                continue;
            // A mouse press counts on the box but not on its open list: there the user is choosing
            // a word, and rebuilding the list would remove it under the cursor.
            if (AEvent->type() == QEvent::Show || AWatched == box) {
                // clear also empties the edit line, so the typed text is saved here and put back
                // below. Index -1 keeps a list word from taking its place, and the blocker hides
                // the changes from listeners.
                const QString text = box->currentText();
                const QSignalBlocker block(box);
                box->clear();
                QStringList words = LoadListFileSorted(file).split(u'\n', Qt::SkipEmptyParts);
                box->addItems(words);
                box->setCurrentIndex(-1);
                box->setEditText(text);
            }
        }
    }
    return TFormEx::eventFilter(AWatched, AEvent);
}

// Rebuilds the day list for the chosen month and keeps the chosen day if it still exists. With
// index 0 for blank, the index is the day number.
void TTagEditFrm::FillDays(QComboBox *AMonth, QComboBox *ADay)
{
    if (AMonth->currentIndex() < 0)
        return;
    const int day = ADay->currentIndex();
    const int month = std::clamp(AMonth->currentIndex(), 1, 12);
    // Blank and "clear" name no month, so all 31 days are offered. Clamping month to 1 to 12 keeps
    // the date below valid for these two as well.
    const bool keepSpecial = AMonth->currentIndex() == 0 || AMonth->currentIndex() == 13;
    // 2000 is a leap year, so February offers 29 days; the stored dates use the same year.
    const int days = keepSpecial ? 31 : QDate(2000, month, 1).daysInMonth();
    ADay->clear();
    ADay->addItem(QString());
    for (int d = 1; d <= days; ++d)
        ADay->addItem(QString::number(d));
    // Going from March 31 to April leaves 31 entries, blank plus 30 days; index 31 no longer fits
    // and no day is selected.
    ADay->setCurrentIndex(day < ADay->count() ? day : -1);
}

// Reads the single selected track into T and shows it. With no row or several, the fields stay as
// they are and just the custom fields and the read-only states are updated.
void TTagEditFrm::LoadTrack()
{
    const QStringList names = LoadCustomFieldNames();
    CustomFieldCnt = int(names.size());
    for (int k = 0; k < 5; ++k) {
        const bool shown = k < CustomFieldCnt;
        lbCF[k]->setText(shown ? names[k] : QString());
        lbCF[k]->setVisible(shown);
        edCF[k]->setVisible(shown);
    }
    pnCF->setVisible(CustomFieldCnt > 0);

    const QList<int> rows = SelectedRows();
    if (rows.size() == 1 && FModel) {
        FFilename = FModel->Node(rows[0]).FN;
        // Resetting first keeps values of the previous track from showing through where this one
        // has none.
        T.Reset();
        QBuffer art;
        art.open(QIODevice::ReadWrite);
        GetTrackInfo(FFilename, T, rfAddInfo, &art);
        FArtwork = art.data();
        FHasArtwork = !FArtwork.isEmpty();
        // The picture now shown is the one from the file, so a save must not write it again.
        FArtworkModified = false;
        RedrawArtwork();
        // Just when both are blank are they derived from the file name. They then differ from what
        // the file holds, so saving writes them as changed tags.
        if (T.Title.trimmed().isEmpty() && T.Artist.trimmed().isEmpty())
            SplitArtistTitle(FFilename, T.Artist, T.Title);
        Label7->setText(Label7->fontMetrics().elidedText(FFilename, Qt::ElideMiddle, Label7->width() - DPISize(16)));
        Label7->setToolTip(FFilename);
        ShowEntry(false);
    }
    // These four fields can be edited for the listed formats. With several tracks, which may be of
    // mixed formats, they are left open.
    bool extended = rows.size() != 1;
    if (!extended) {
        const QString ext = QFileInfo(FFilename).suffix().toUpper();
        extended = QStringList{"OGG", "FLAC", "OPUS", "M4A", "M4B", "M4P", "MP4", "MP3"}.contains(ext);
    }
    for (QLineEdit *e : {edPublisher, edAlbumArtist, edComposer, edCopyright})
        e->setReadOnly(!extended);
}

// Copies T into the widgets. AMulti selects the state for several tracks, where controls that
// cannot stand for all of them are blanked, disabled or hidden.
void TTagEditFrm::ShowEntry(bool AMulti)
{
    const std::pair<QLineEdit *, const QString *> texts[] = {
        {artist, &T.Artist},          {title, &T.Title},         {album, &T.Album},
        {year, &T.Year},              {comm, &T.Comment},        {edAlbumArtist, &T.AlbumArtist},
        {edPublisher, &T.Publisher},  {edComposer, &T.Composer}, {edCopyright, &T.Copyright},
        {edTrackNum, &T.TrackNumber}};
    for (const auto &[e, v] : texts)
        e->setText(*v);
    cbGenre->setEditText(T.Genre);
    cbLanguage->setEditText(T.Language);
    for (int k = 0; k < 5; ++k)
        edCF[k]->setText(T.VcField[size_t(k)]);
    // A rating outside 0 to 10 must not reach index 11, which means "clear".
    ComboBox2->setCurrentIndex(std::clamp(T.Rating, 0, 10));
    ComboBox3->setCurrentIndex(T.Gender >= 0 && T.Gender < ComboBox3->count() ? T.Gender : -1);
    // An identifier that matches no entry leaves the box without a choice; letter case does not
    // matter.
    cbFiletypeId->setCurrentIndex(-1);
    for (int i = 0; i < cbFiletypeId->count(); ++i)
        if (FileTypeId(i).compare(T.Identifier, Qt::CaseInsensitive) == 0) {
            cbFiletypeId->setCurrentIndex(i);
            break;
        }
    // These states carry meaning for ReadControls: an empty play count is read as -1 and a
    // disabled tags list as KeepMark, so both are left alone in the tracks.
    if (AMulti) {
        edPlaycount->clear();
        chDisableSong->setTristate(true);
        chDisableSong->setCheckState(Qt::PartiallyChecked);
        TagsList1->setEnabled(false);
        btPrelisten->hide();
    } else {
        edPlaycount->setText(QString::number(T.PlayCount));
        chDisableSong->setTristate(false);
        chDisableSong->setChecked(T.DisableSong);
        TagsList1->setEnabled(true);
        TagsList1->SetTagsString(T.TagsList);
        btPrelisten->show();
    }
    // The days are filled before one is chosen. FillDays is called directly because
    // setCurrentIndex sends no signal when the month stays the same. For "2000-03-15" month entry
    // 3 and day entry 15 are selected.
    for (const auto &[date, month, day] :
         {std::tuple{&T.StartDate, cbStartMonth, cbStartDay}, std::tuple{&T.EndDate, cbEndMonth, cbEndDay}}) {
        month->setCurrentIndex(DatePart(*date, 5));
        FillDays(month, day);
        day->setCurrentIndex(DatePart(*date, 8) < day->count() ? DatePart(*date, 8) : -1);
    }
    btPrev->setEnabled(!AMulti);
    btNext->setEnabled(!AMulti);
}

// Without artwork the image is null, and the box paints the placeholder.
void TTagEditFrm::RedrawArtwork()
{
    FArtworkBmp = FHasArtwork ? vc::DrawArtworkToBitmap(FArtwork, ArtSize) : QImage();
    PaintBox1->update();
}

// Keeps the file's bytes unchanged for saving and scales just the preview. If the file cannot be
// opened, the present picture stays. Nothing is written to a track yet.
void TTagEditFrm::ChangeArtwork(const QString &APictureFile)
{
    QFile f(APictureFile);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowErrorMessage(f.errorString());
        return;
    }
    FArtwork = f.readAll();
    FHasArtwork = true;
    FArtworkModified = true;
    RedrawArtwork();
}

// Modified without a picture is the combination that makes WriteArtwork delete the picture from
// each saved track.
void TTagEditFrm::RemoveArtwork()
{
    FArtwork.clear();
    FHasArtwork = false;
    FArtworkModified = true;
    RedrawArtwork();
}

// ApplyToSelected calls this when FArtworkModified is set; called without that test, it would
// remove the pictures of tracks whose artwork nobody touched.
bool TTagEditFrm::WriteArtwork(const QString &AFileName)
{
    TTagLibTagger tagger;
    if (!FHasArtwork)
        return tagger.RemoveArtwork(AFileName);
    tagger.SetPicture(FArtwork);
    return tagger.SaveArtwork(AFileName);
}

// Rebuilds T from the widgets alone. Some values are orders and not data: KeepMark and a play
// count of -1 mean "keep", a rating of -1 means "clear", and a date of one space means "clear".
void TTagEditFrm::ReadControls()
{
    T.Reset();
    const std::pair<QLineEdit *, QString *> texts[] = {
        {artist, &T.Artist},          {title, &T.Title},         {album, &T.Album},
        {year, &T.Year},              {comm, &T.Comment},        {edAlbumArtist, &T.AlbumArtist},
        {edPublisher, &T.Publisher},  {edComposer, &T.Composer}, {edCopyright, &T.Copyright},
        {edTrackNum, &T.TrackNumber}};
    for (const auto &[e, v] : texts)
        *v = e->text();
    T.Genre = cbGenre->currentText();
    // Index 11 is the "clear" entry. No selection (-1) and the blank entry both become 0, which
    // leaves the ratings alone when several tracks are saved.
    T.Rating = ComboBox2->currentIndex() == 11 ? -1 : std::max(0, ComboBox2->currentIndex());
    T.Gender = std::max(0, ComboBox3->currentIndex());
    T.Language = cbLanguage->currentText();
    // "Music" is stored as an empty file type.
    T.Identifier = cbFiletypeId->currentIndex() > 0 ? FileTypeId(cbFiletypeId->currentIndex()) : QString();
    // Must follow the assignment above, as it overrides whatever the box shows.
    if (chNoChangeFT->isChecked())
        T.Identifier = KeepMark;
    if (edPlaycount->text().isEmpty()) {
        T.PlayCount = -1;
    } else {
        // Text that is not a whole number is treated like an empty field and leaves the count
        // alone.
        bool ok = false;
        T.PlayCount = edPlaycount->text().toInt(&ok);
        if (!ok)
            T.PlayCount = -1;
    }
    T.TagsList = TagsList1->isEnabled() ? TagsList1->TagsString() : KeepMark;
    for (int k = 0; k < CustomFieldCnt; ++k)
        T.VcField[size_t(k)] = edCF[k]->text();
    // The third state cannot be held here; ApplyToSelected therefore looks at the check box
    // itself.
    T.DisableSong = chDisableSong->checkState() == Qt::Checked;
    for (const auto &[date, month, day] :
         {std::tuple{&T.StartDate, cbStartMonth, cbStartDay}, std::tuple{&T.EndDate, cbEndMonth, cbEndDay}}) {
        // An empty text would be skipped for several tracks, so clearing uses a space, which Take
        // accepts and DatePart reads as 0. A month without a day gives an empty date. March 5
        // gives "2000-03-05"; the leading zeros keep the positions DatePart expects.
        if (month->currentIndex() == 13)
            *date = QStringLiteral(" ");
        else if (month->currentIndex() > 0 && day->currentIndex() > 0)
            *date = QString::asprintf("2000-%.2d-%.2d", month->currentIndex(), day->currentIndex());
        else
            date->clear();
    }
}

// Merges T into every selected track in turn. Each track is read anew, so fields the user left
// alone are written back with the track's own values.
void TTagEditFrm::ApplyToSelected()
{
    // The progress window may be closed and deleted while events are processed, so it is held by a
    // QPointer that then becomes null. The guard finishes it on every way out, exceptions
    // included.
    const QPointer<TProgressFrm> progress(TProgressFrm::Start(this));
    const auto finish = qScopeGuard([&progress] { TProgressFrm::Finish(progress); });
    const Qt::CheckState disable = chDisableSong->checkState();
    // The row list is taken once, before any events are processed in the loop.
    const QList<int> rows = SelectedRows();
    const int n = std::max(1, int(rows.size()));
    const bool one = n == 1;
    int done = 0;
    for (const int row : rows) {
        // Closing the progress window stops the run before the next track; those already saved
        // stay changed.
        if (!progress || !progress->isVisible())
            break;
        const QString fn = FModel->Node(row).FN;
        TPlaylistEntry E;
        E.Reset();
        GetTrackInfo(fn, E, rfAddInfo, nullptr);
        bool tagsChanged = false;
        const std::pair<const QString *, QString *> tags[] = {
            {&T.Title, &E.Title},         {&T.Artist, &E.Artist},         {&T.Album, &E.Album},
            {&T.Year, &E.Year},           {&T.Comment, &E.Comment},       {&T.Genre, &E.Genre},
            {&T.Publisher, &E.Publisher}, {&T.AlbumArtist, &E.AlbumArtist}, {&T.Composer, &E.Composer},
            {&T.Copyright, &E.Copyright}, {&T.TrackNumber, &E.TrackNumber}};
        // Just a real difference in these fields sets tagsChanged, and so decides between saving
        // tags and info or the info alone. Several tracks with nothing but a new genre keep their
        // titles, as the empty title is not taken.
        for (const auto &[from, to] : tags)
            if (Take(*from, one) && *from != *to) {
                *to = *from;
                tagsChanged = true;
            }
        // Language and dates are left out of tagsChanged: changing them alone leads to sfInfoOnly.
        for (const auto &[from, to] : {std::pair{&T.Language, &E.Language}, std::pair{&T.StartDate, &E.StartDate},
                                       std::pair{&T.EndDate, &E.EndDate}})
            if (Take(*from, one))
                *to = *from;
        // Gender 0 and rating 0 are valid values for one track but mean "not chosen" for several.
        if (T.Gender != 0 || one)
            E.Gender = T.Gender;
        // The "clear" mark -1 is stored as rating 0; for several tracks it is the way to remove
        // ratings.
        if (T.Rating != 0 || one)
            E.Rating = T.Rating == -1 ? 0 : T.Rating;
        if (T.Identifier != KeepMark)
            E.Identifier = T.Identifier;
        if (T.TagsList != KeepMark)
            E.TagsList = T.TagsList;
        if (T.PlayCount != -1)
            E.PlayCount = T.PlayCount;
        // The partially checked state matches neither branch, so the track keeps its own setting.
        if (disable == Qt::Checked)
            E.DisableSong = true;
        else if (disable == Qt::Unchecked)
            E.DisableSong = false;
        for (int k = 0; k < CustomFieldCnt; ++k)
            if (Take(T.VcField[size_t(k)], one))
                E.VcField[size_t(k)] = T.VcField[size_t(k)];
        // Comes after the play count from the edit field, so clearing wins when both are given.
        if (chClearPlaycount->isChecked()) {
            E.PlayCount = 0;
            E.DateLastPlayed.clear();
            E.LastPlayedHistory.clear();
        }
        // Removing the info takes precedence; tagsChanged plays no part then.
        if (CheckBox1->isChecked())
            SaveTrackInfo(fn, E, sfDeleteInfo);
        else
            SaveTrackInfo(fn, E, tagsChanged ? sfTagsAndInfo : sfInfoOnly);
        // The picture is not part of E and is written in a step of its own, with the same picture
        // or removal for each track.
        if (FArtworkModified)
            WriteArtwork(fn);
        FModel->DropEntry(row);
        ++done;
        // Checked again because the window can go away during a track. The third of eight shows
        // "Processed: 3 of 8 (37.5%)".
        if (progress)
            progress->SetTitle(QString::asprintf("Processed: %d of %d (%.1f%%)", done, n, double(done) * 100.0 / n));
        // Lets the progress window repaint and react to being closed, which the test at the top of
        // the loop then sees.
        QCoreApplication::processEvents();
    }
}

// The genre and language go into the word lists, from which eventFilter fills the boxes later. The
// dialog closes even if the user stopped the run early.
void TTagEditFrm::Button1Click()
{
    ReadControls();
    ApplyToSelected();
    AddToListFile(GetGenreListFileName(), cbGenre->currentText());
    AddToListFile(GetLanguageListFileName(), cbLanguage->currentText());
    accept();
}

// Saves the shown track without asking, then moves on by one row. Unlike OK, it does not add the
// genre and language to the word lists.
void TTagEditFrm::StepClick(int AStep)
{
    // Kept from before the save, so the step starts from the row that was edited.
    const QList<int> rows = SelectedRows();
    if (rows.size() != 1 || !FLV)
        return;
    ReadControls();
    ApplyToSelected();
    const int next = rows[0] + AStep;
    // At either end the selection stays: from row 0 with step -1, next is -1. The track has been
    // saved all the same and is loaded again below.
    if (next >= 0 && next < FModel->Count()) {
        FLV->selectionModel()->clearSelection();
        const QModelIndex i = FModel->index(next, 0);
        FLV->selectionModel()->setCurrentIndex(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        FLV->scrollTo(i);
        FLV->viewport()->update();
    }
    // Queued, so the new track is read once the current event, with the selection change, has been
    // handled.
    QMetaObject::invokeMethod(this, [this] { LoadTrack(); }, Qt::QueuedConnection);
}
