/*
 * Lets the user tune how the generator avoids repeats, through small dialogs that work on the
 * caller's preset. The first show translates a form and copies the preset's fields into its
 * controls; the OK handler copies the controls back and then accepts, so Cancel has nothing to
 * undo. The preset is held by pointer and written on OK, so it must outlive the dialog. The name
 * comparison stands apart: it recomputes on each edit and stores nothing. The multiple-artists
 * dialog is given the addresses of the two settings it edits.
 */
#include "listsmith/frm_repeatdialogs.h"

#include "controls/suaccessible.h"
#include "core/translations.h"
#include "generator/gen_repeats.h"
#include "listsmith/ls_lang.h"
#include "player/playout/ui/dialogbuttons.h"
#include "player/playout/ui/frm_artists.h"
#include "ui/interfacestrings_widgets.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Called from a form's first showEvent, when the constructor has already built and named the
// controls. ASection selects the part of the generator's language file that holds the form's
// texts.
void Translate(QWidget *AForm, const char *ASection)
{
    TranslateComponent(AForm, GenLangFileName(), QString::fromLatin1(ASection), QStringLiteral("Caption"), false);
    ApplyDefaultFormFont(AForm);
}
} // namespace

// ---- the compare test -------------------------------------------------------------------------

TfrmCategories::TfrmCategories(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("frmCategories"));
    setWindowTitle(QStringLiteral("Compare"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    Edit1 = new TSuEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new TSuEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    auto *l1 = new QLabel(QStringLiteral("Artist 1:"), this);
    l1->setObjectName(QStringLiteral("Label1"));
    auto *l2 = new QLabel(QStringLiteral("Artist 2:"), this);
    l2->setObjectName(QStringLiteral("Label2"));
    form->addRow(l1, Edit1);
    form->addRow(l2, Edit2);
    root->addLayout(form);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    Label3->hide();
    root->addWidget(Label3);
    // Serves as a text holder rather than a visible label: as a child of the form it can be
    // translated along with it, and Compare() takes the word for the result line from it.
    sMatch = new QLabel(QStringLiteral("Match:"), this);
    sMatch->setObjectName(QStringLiteral("sMatch"));
    sMatch->hide();
    btOK = new TSuButtonAcc(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btOK);
    root->addLayout(row);
    // Either box triggers a full recomputation, so the result keeps step with the typing; OK
    // merely closes the dialog.
    connect(Edit1, &QLineEdit::textChanged, this, &TfrmCategories::Compare);
    connect(Edit2, &QLineEdit::textChanged, this, &TfrmCategories::Compare);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmCategories::showEvent(QShowEvent *AEvent)
{
    if (!FShown) {
        FShown = true;
        Translate(this, "ArtistCompare");
    }
    TFormEx::showEvent(AEvent);
}

// Joins the translated word and the engine's percentage. "Match:" loses its colon because the
// format adds its own, so a similarity of 80 reads "Match: 80%"; a word without a colon gives the
// same line. Label3 is hidden until the first edit, so an untouched dialog shows no result.
void TfrmCategories::Compare()
{
    // The caption carries its colon in the language files ("Match:").
    QString word = sMatch->text();
    if (word.endsWith(u':'))
        word.chop(1);
    Label3->setText(QStringLiteral("%1: %2%").arg(word).arg(SimilarityPercent(Edit1->text(), Edit2->text())));
    Label3->show();
}

// ---- artist matching --------------------------------------------------------------------------

TMatchingFrm::TMatchingFrm(TGenSettings *APreset, QWidget *AParent) : TFormEx(AParent), FPreset(APreset)
{
    setObjectName(QStringLiteral("MatchingFrm"));
    setWindowTitle(QStringLiteral("Matching artists"));
    auto *root = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    Label6 = new QLabel(QStringLiteral("Consider artists identical if their names match for:"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    uComparePercent = new QSpinBox(this);
    uComparePercent->setObjectName(QStringLiteral("Edit3"));
    uComparePercent->setRange(0, 100);
    Label6->setBuddy(uComparePercent);
    auto *pct = new QLabel(QStringLiteral("%"), this);
    pct->setObjectName(QStringLiteral("Label7"));
    Button2 = new TSuButtonAcc(QStringLiteral("Test"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    row->addWidget(Label6);
    row->addSpacing(4);
    row->addWidget(uComparePercent);
    row->addWidget(pct);
    row->addWidget(Button2);
    row->addStretch();
    root->addLayout(row);
    // This call fills in btOK and btCancel, so the connects to them have to come after it.
    vc::AddOkCancelRow(this, root, btOK, btCancel);
    // The test dialog is given neither the preset nor the percentage, so trying out names leaves
    // the value in this form as it is.
    connect(Button2, &QPushButton::clicked, this, [this] {
        TfrmCategories t(this);
        t.exec();
    });
    connect(btOK, &QPushButton::clicked, this, [this] {
        FPreset->DontRepeatArtistComparePercent = uComparePercent->value();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TMatchingFrm::showEvent(QShowEvent *AEvent)
{
    // Loading is limited to the first show. Showing the same object again would otherwise replace
    // what the user has entered with the preset's value.
    if (!FShown) {
        FShown = true;
        Translate(this, "MainForm");
        uComparePercent->setValue(FPreset->DontRepeatArtistComparePercent);
    }
    TFormEx::showEvent(AEvent);
}

// ---- playlist-window tracks -------------------------------------------------------------------

TPlaylistOptionsFrm::TPlaylistOptionsFrm(TGenSettings *APreset, QWidget *AParent) : TFormEx(AParent), FPreset(APreset)
{
    setObjectName(QStringLiteral("PlaylistOptionsFrm"));
    setWindowTitle(QStringLiteral("Playlist Tracks Repeat Protection"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto box = [this](const char *AName) {
        auto *b = new TSuNumberBox(this);
        b->setObjectName(QString::fromLatin1(AName));
        b->SetMinValue(0);
        b->SetMaxValue(10000);
        return b;
    };
    nbMaxTracks = box("nbMaxTracks");
    nbMaxMinutes = box("nbMaxMinutes");
    auto *l1 = new QLabel(QStringLiteral("Maximum number of playlist tracks to check"), this);
    l1->setObjectName(QStringLiteral("lbMaxTracks"));
    auto *l2 = new QLabel(QStringLiteral("Maximum number of minutes to check"), this);
    l2->setObjectName(QStringLiteral("lbMaxMinutes"));
    form->addRow(l1, nbMaxTracks);
    form->addRow(l2, nbMaxMinutes);
    root->addLayout(form);
    chStartTime = new QCheckBox(QStringLiteral("Take into account expected track start time"), this);
    chStartTime->setObjectName(QStringLiteral("chStartTime"));
    root->addWidget(chStartTime);
    vc::AddOkCancelRow(this, root, Button1, btCancel);
    // The button exists only once the helper above has created it, so it gets its name here and
    // not earlier.
    Button1->setObjectName(QStringLiteral("Button1"));
    // The three fields are written together before accept(), so a caller that sees Accepted finds
    // all of them stored.
    connect(Button1, &QPushButton::clicked, this, [this] {
        FPreset->PlaylistWindowTracksMaxTracks = nbMaxTracks->ValueInt();
        FPreset->PlaylistWindowTracksMaxMinutes = nbMaxMinutes->ValueInt();
        FPreset->PlaylistWindowTracksConsiderStartTime = chStartTime->isChecked();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPlaylistOptionsFrm::showEvent(QShowEvent *AEvent)
{
    if (!FShown) {
        FShown = true;
        Translate(this, "PlaylistWindowRepeat");
        nbMaxTracks->SetValueInt(FPreset->PlaylistWindowTracksMaxTracks);
        nbMaxMinutes->SetValueInt(FPreset->PlaylistWindowTracksMaxMinutes);
        chStartTime->setChecked(FPreset->PlaylistWindowTracksConsiderStartTime);
    }
    TFormEx::showEvent(AEvent);
}

// ---- multiple artists -------------------------------------------------------------------------

bool ShowGenMultipleArtists(TGenSettings *APreset, TComGenSettings *ACom, QWidget *AParent)
{
    // Both pointers are dereferenced here, so neither may be null, and both objects must live
    // until exec() returns. The flag is kept per preset, the separator is not.
    TMultipleArtistsFrm f(&APreset->DontRepeatArtistUseMultiple, &ACom->ArtistSeparator,
                          QStringLiteral("listsmith.htm#multiple_artists"), AParent);
    TranslateComponent(&f, GenLangFileName(), QStringLiteral("MultipleArtists"), QStringLiteral("Caption"), false);
    return f.exec() == QDialog::Accepted;
}
