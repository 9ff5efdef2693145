/*
 * Edits a switch and a list of separators that live in one of three places: a pair of caller
 * variables, a repeat-protection rule set, or the player settings. ShowValues and StoreValues pick
 * the place by the same tests in the same order, so a change to one needs the same change in the
 * other. Both constructors set their pointers before Build, which already calls ShowValues. The
 * targets are written on OK, so they have to outlive the dialog.
 */
#include "player/playout/ui/frm_artists.h"

#include "controls/suaccessible.h"
#include "player/playout/ui/dialogbuttons.h"
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "ui/interfacestrings_widgets.h"
#include "core/playedtracks.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/uihelpers.h"
#include "ui/uihelpers_widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TMultipleArtistsFrm::TMultipleArtistsFrm(TRepeatProtection *ARepeat, QWidget *AParent)
    : TFormEx(AParent), FRepeat(ARepeat)
{
    Build();
}

TMultipleArtistsFrm::TMultipleArtistsFrm(bool *AUseMultiple, QStringList *ASeparators, const QString &AHelpTopic,
                                         QWidget *AParent)
    : TFormEx(AParent), FUseMultiple(AUseMultiple), FSeparators(ASeparators), FHelpTopic(AHelpTopic)
{
    Build();
}

void TMultipleArtistsFrm::Build()
{
    setObjectName(QStringLiteral("MultipleArtists"));
    setWindowTitle(QStringLiteral("Multiple Artists"));
    auto *root = new QVBoxLayout(this);
    chUseMultiple = new QCheckBox(QStringLiteral("Extract individual artists for repeat protection"), this);
    chUseMultiple->setObjectName(QStringLiteral("chUseMultiple"));
    auto *label = new QLabel(QStringLiteral("Artist separators (one per line)"), this);
    label->setObjectName(QStringLiteral("lbArtistSeparator"));
    mArtistSeparator = new QPlainTextEdit(this);
    mArtistSeparator->setObjectName(QStringLiteral("mArtistSeparator"));
    label->setBuddy(mArtistSeparator);
    root->addWidget(chUseMultiple);
    root->addWidget(label);
    root->addWidget(mArtistSeparator);
    btHelp = new TSuButtonAcc(QStringLiteral("?"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btHelp->setAccessibleName(QStringLiteral("Help"));
    vc::AddOkCancelRow(this, root, btOK, btCancel, {btHelp});

    connect(chUseMultiple, &QCheckBox::toggled, mArtistSeparator, &QWidget::setEnabled);
    connect(btOK, &QPushButton::clicked, this, [this] {
        StoreValues();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, [this] {
        // The two-argument arg replaces both markers in one pass, so a percent sign in the file
        // name isn't taken for a marker.
        ShowHelpFile(QStringLiteral("%1::/%2").arg(GetHelpFileName(), FHelpTopic));
    });

    TranslateForm(this, QStringLiteral("MultipleArtists"), false);
    ApplyDefaultFormFont(this);
    ShowValues();
}

void TMultipleArtistsFrm::ShowValues()
{
    bool separate = false;
    QStringList seps;
    // Both pointers must be set for the pair to count. With none of the three places available the
    // dialog opens unticked and empty, and StoreValues writes nothing.
    if (FUseMultiple && FSeparators) {
        separate = *FUseMultiple;
        seps = *FSeparators;
    } else if (FRepeat) {
        separate = FRepeat->SeparateArtists;
        seps = FRepeat->ArtistSeparator;
    } else if (const TPlayerIni *p = PlayerIni()) {
        separate = p->SeparateArtists;
        seps = p->ArtistSeparator;
    }
    chUseMultiple->setChecked(separate);
    mArtistSeparator->setPlainText(seps.join(u'\n'));
    // The toggled signal fires only on a change: a false value leaves the fresh box as it was, and
    // without this line the editor would stay enabled.
    mArtistSeparator->setEnabled(separate);
}

void TMultipleArtistsFrm::StoreValues()
{
    QStringList seps = mArtistSeparator->toPlainText().split(u'\n');
    // Only empty lines at the end are dropped: "feat.", "&" and two blank lines give two
    // separators. Blank lines in between and spaces around a word stay, and an empty editor gives
    // an empty list.
    while (!seps.isEmpty() && seps.last().isEmpty())
        seps.removeLast();
    if (FUseMultiple && FSeparators) {
        *FUseMultiple = chUseMultiple->isChecked();
        *FSeparators = seps;
    } else if (FRepeat) {
        FRepeat->SeparateArtists = chUseMultiple->isChecked();
        FRepeat->ArtistSeparator = seps;
    } else if (TPlayerIni *p = PlayerIni()) {
        p->SeparateArtists = chUseMultiple->isChecked();
        p->ArtistSeparator = seps;
    }
}

void ShowMultipleArtists(TRepeatProtection *ARepeat, QWidget *AParent)
{
    TMultipleArtistsFrm f(ARepeat, AParent);
    // The result of exec isn't needed, since OK has already written the values through
    // StoreValues.
    f.exec();
}
