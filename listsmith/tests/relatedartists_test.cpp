/*
 * Drives the related-artists window over a TComGenSettings held on the stack and checks, step by
 * step, that the stored entries and the tree say the same. The editing tests fill the settings
 * before building the form from their address, so that the tree starts with those entries. Message
 * boxes are answered by the fixture: Told collects what was shown and Answer holds the reply. A
 * handler for a modal dialog has to be handed to OnNextModal before the call that opens it,
 * because it acts while that call is still running. The export test reads its file back both as
 * text and as a settings object.
 */
#include "controls/suaccessible.h"
#include "core/gensettings.h"
#include "listsmith/frm_relatedartists.h"
#include "ls_testutil.h"

#include <QTreeWidget>

namespace {

// The tree as "Artist: related|related" lines.
QStringList TreeLines(const QTreeWidget *ATree)
{
    QStringList out;
    for (int i = 0; i < ATree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *n = ATree->topLevelItem(i);
        QStringList rel;
        // An artist without related names still gives a line: the empty join leaves "Queen: " with
        // the blank at its end.
        for (int j = 0; j < n->childCount(); ++j)
            rel << n->child(j)->text(0);
        out << n->text(0) + QStringLiteral(": ") + rel.join(u'|');
        // A collapsed artist with children fails the calling test here, so comparing lines also
        // checks expansion. ASSERT_ can't be used, as it needs a function returning void.
        EXPECT_TRUE(n->isExpanded() || n->childCount() == 0);
    }
    return out;
}

} // namespace

TEST_F(ListsmithWindows, RelatedArtistsRefuseANameThatDiffersOnlyInBlanksAndCase)
{
    TComGenSettings s;
    TRelatedArtistsFrm f(&s);
    f.show();
    f.AddArtist(QStringLiteral(" abba "));
    ASSERT_EQ(s.GetRelatedArtists()->Count(), 1);
    EXPECT_EQ(s.GetRelatedArtists()->Items(0)->Artist, QStringLiteral(" abba ")); // kept as entered
    EXPECT_TRUE(Told.isEmpty());

    // The entry is changed behind the form's back, so " abba " now meets "ABBA": the two are equal
    // only once blanks are trimmed and case is ignored.
    s.GetRelatedArtists()->Items(0)->Artist = QStringLiteral("ABBA");
    f.AddArtist(QStringLiteral(" abba "));
    EXPECT_EQ(Told, QStringList{QStringLiteral("Error|Artist already presents in the list.")});
    EXPECT_EQ(s.GetRelatedArtists()->Count(), 1);
    // A longer name that begins with a stored one is still new: whole names are compared.
    EXPECT_TRUE(IsNewRelatedArtist(s.GetRelatedArtists(), QStringLiteral("ABBA Tribute")));
}

TEST_F(ListsmithWindows, RelatedArtistsEditTrimsTheMemoAndDeleteTakesOnlyArtistNodes)
{
    TComGenSettings s;
    // Points at the entry inside the collection, so it shows what the dialog stores. It is not
    // used again after the delete at the end of the test.
    TRelatedArtistItem *e = s.GetRelatedArtists()->Add();
    e->Artist = QStringLiteral("Queen");
    e->Related = QStringList{QStringLiteral("Freddie Mercury")};
    TRelatedArtistsFrm f(&s);
    f.show();
    EXPECT_EQ(TreeLines(f.tvArtists), QStringList{QStringLiteral("Queen: Freddie Mercury")});

    // Nothing selected: edit does nothing.
    f.EditSelected();
    // A related line selected: its artist's list is edited.
    f.tvArtists->setCurrentItem(f.tvArtists->topLevelItem(0)->child(0));
    OnNextModal([](QWidget *AW) {
        auto *d = qobject_cast<TArtistListFrm *>(AW);
        // ASSERT_ leaves only the lambda, not the test, but it keeps the lines below from using a
        // null dialog.
        ASSERT_TRUE(d);
        EXPECT_EQ(d->mArtists->toPlainText(), QStringLiteral("Freddie Mercury"));
        // Of these lines only two hold a name. The empty ones and the one made of blanks must not
        // become related artists.
        d->mArtists->setPlainText(QStringLiteral("\n  \nBrian May\nRoger Taylor\n\n"));
        d->btOK->click();
    });
    f.EditSelected();
    EXPECT_EQ(e->Related, (QStringList{"Brian May", "Roger Taylor"}));
    EXPECT_EQ(TreeLines(f.tvArtists), QStringList{QStringLiteral("Queen: Brian May|Roger Taylor")});

    // Cancel keeps the list.
    f.tvArtists->setCurrentItem(f.tvArtists->topLevelItem(0));
    OnNextModal([](QWidget *AW) {
        auto *d = qobject_cast<TArtistListFrm *>(AW);
        ASSERT_TRUE(d);
        d->mArtists->setPlainText(QStringLiteral("x"));
        d->btCancel->click();
    });
    f.EditSelected();
    // Still the two names from the first edit, so the "x" typed before Cancel was dropped.
    EXPECT_EQ(e->Related.size(), 2);

    // Delete on a related line asks and does nothing; on the artist it removes the entry.
    f.tvArtists->setCurrentItem(f.tvArtists->topLevelItem(0)->child(1));
    f.btDelete->click();
    EXPECT_EQ(Told, QStringList{QStringLiteral("|Are you sure?")});
    EXPECT_EQ(s.GetRelatedArtists()->Count(), 1);
    Answer = IDNO;
    f.tvArtists->setCurrentItem(f.tvArtists->topLevelItem(0));
    f.btDelete->click();
    EXPECT_EQ(s.GetRelatedArtists()->Count(), 1);
    // The refusal left the artist selected, so the click can be repeated without choosing the node
    // again.
    Answer = IDYES;
    f.btDelete->click();
    EXPECT_EQ(s.GetRelatedArtists()->Count(), 0);
    EXPECT_EQ(f.tvArtists->topLevelItemCount(), 0);
}

TEST_F(ListsmithWindows, RelatedArtistsInPlaceEditRenamesEntriesAndLines)
{
    TComGenSettings s;
    TRelatedArtistItem *e = s.GetRelatedArtists()->Add();
    e->Artist = QStringLiteral("Queen");
    e->Related = QStringList{QStringLiteral("Freddie"), QStringLiteral("Brian")};
    TRelatedArtistsFrm f(&s);
    f.show();
    // setText makes the tree emit itemChanged, as an in-place edit does, so no editor has to be
    // opened.
    f.tvArtists->topLevelItem(0)->setText(0, QStringLiteral("Queen II"));
    // The position among the children is the position in Related: child 1 changes "Brian" and
    // leaves "Freddie" at 0.
    f.tvArtists->topLevelItem(0)->child(1)->setText(0, QStringLiteral("Brian May"));
    EXPECT_EQ(e->Artist, QStringLiteral("Queen II"));
    EXPECT_EQ(e->Related, (QStringList{"Freddie", "Brian May"}));
}

TEST_F(ListsmithWindows, RelatedArtistsExportHoldsOnlyTheListAndImportAppends)
{
    TComGenSettings s;
    s.ArtistSeparator = QStringList{QStringLiteral(" feat. ")};
    s.UrlHistory = QStringLiteral("http://secret.example/stream");
    s.LastPreset = QStringLiteral("Morning");
    TRelatedArtistItem *e = s.GetRelatedArtists()->Add();
    e->Artist = QStringLiteral("Queen");
    e->Related = QStringList{QStringLiteral("Brian May")};
    TRelatedArtistsFrm f(&s);
    f.show();
    const QString file = P + QStringLiteral("related.ini");
    f.ExportTo(file);

    // Read back as text: the list is there, the other settings are not.
    const QString text = QString::fromUtf8(vctest::readFile(file));
    EXPECT_TRUE(text.startsWith(QStringLiteral("object TComGenSettings"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("'Queen'")));
    EXPECT_TRUE(text.contains(QStringLiteral("'Brian May'")));
    EXPECT_FALSE(text.contains(QStringLiteral("feat.")));
    EXPECT_FALSE(text.contains(QStringLiteral("secret.example")));
    EXPECT_FALSE(text.contains(QStringLiteral("Morning")));
    EXPECT_FALSE(text.contains(QStringLiteral("playlist_%nn")));
    // A new TComGenSettings starts with separators of its own, so finding none after the read
    // shows that the file replaced them with an empty list.
    TComGenSettings back;
    ReadComponentTextFile(&back, file);
    EXPECT_TRUE(back.ArtistSeparator.isEmpty());
    EXPECT_TRUE(back.MultiGenFile.isEmpty());
    ASSERT_EQ(back.GetRelatedArtists()->Count(), 1);

    // Importing appends without looking for known names, unlike AddArtist: one entry and two
    // imports of the same one make three.
    f.ImportFrom(file);
    f.ImportFrom(file);
    ASSERT_EQ(s.GetRelatedArtists()->Count(), 3);
    EXPECT_EQ(s.GetRelatedArtists()->Items(2)->Artist, QStringLiteral("Queen"));
    EXPECT_EQ(s.GetRelatedArtists()->Items(2)->Related, QStringList{QStringLiteral("Brian May")});
    EXPECT_EQ(f.tvArtists->topLevelItemCount(), 3);

    // An empty export imports nothing; a damaged file raises and changes nothing.
    TComGenSettings empty;
    // g exports the empty settings it was built on, while f, still holding three entries, imports
    // the result.
    TRelatedArtistsFrm g(&empty);
    g.ExportTo(P + QStringLiteral("empty.ini"));
    f.ImportFrom(P + QStringLiteral("empty.ini"));
    EXPECT_EQ(s.GetRelatedArtists()->Count(), 3);
    // The text breaks off inside the collection, so reading has to fail. The count below shows
    // that nothing was added before the exception.
    ASSERT_TRUE(vctest::writeFile(P + QStringLiteral("bad.ini"), "object TComGenSettings\r\n  RelatedArtists = <\r\n"));
    EXPECT_ANY_THROW(f.ImportFrom(P + QStringLiteral("bad.ini")));
    EXPECT_ANY_THROW(f.ImportFrom(P + QStringLiteral("missing.ini")));
    EXPECT_EQ(s.GetRelatedArtists()->Count(), 3);
}
