// The tag editor offscreen on MP3, FLAC, Ogg and WAV files made by ffmpeg, over the real
// SQLite track database: what it writes, read back with mutagen and from the database.
#include "trackvault/tests/tv_window_fixture.h"

#include "controls/tagslist.h"
#include "player/reports/ui/suconfirmcheckbox.h"
#include "trackvault/frm_tagedit.h"
#include "trackvault/tv_model.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QTreeView>

namespace {

using dbtest::Backend;
using namespace vc::tv;

// Each test makes files, adds them with Library(), edits them through Editor() and then reads the
// result from outside the editor: Mutagen() for the file, Stored() for the database.
class TagEditor : public tvtest::LibraryWindow
{
protected:
    // A file made by ffmpeg with artist, title, album and one frame the editor never shows.
    QString Make(const QString &AName)
    {
        const QString fn = Media.filePath(AName);
        QStringList args{"-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=1"};
        // Names the encoder for Ogg files instead of leaving the codec to ffmpeg's default for the
        // container.
        if (AName.endsWith(".ogg"))
            args << "-c:a" << "libvorbis";
        // ffmpeg writes ID3v2.4 unless told otherwise; this gives the MP3 files version 2.3 tags.
        if (AName.endsWith(".mp3"))
            args << "-id3v2_version" << "3";
        // The mood entry is the one the editor has no field for; finding it after a save proves
        // that unknown tags were kept.
        args << "-metadata" << "artist=Old Artist" << "-metadata" << "title=Old Title" << "-metadata"
             << "album=Old Album" << "-metadata" << "mood=calm" << fn;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_EQ(vctest::runProgram("ffmpeg", args), 0) << AName.toStdString();
        return fn;
    }
    // What mutagen reads: the easy tags, the file's own keys and the pictures.
    QJsonObject Mutagen(const QString &AFile)
    {
        // The file is opened twice: the easy view gives the same key names for MP3, FLAC and Ogg,
        // the plain view gives the keys as stored. Pictures come from the pictures attribute or
        // from ID3 APIC frames, and are sent as base64 because JSON cannot carry raw bytes.
        const QString script = QStringLiteral(
            "import sys,json,base64,mutagen\n"
            "f=mutagen.File(sys.argv[1])\n"
            "e=mutagen.File(sys.argv[1],easy=True)\n"
            "easy={k:list(v) for k,v in (e.tags or {}).items()} if e is not None and e.tags is not None else {}\n"
            "keys=sorted(str(k).lower() for k in (f.tags.keys() if f.tags is not None else []))\n"
            "pics=[]\n"
            "if hasattr(f,'pictures'): pics=[p.data for p in f.pictures]\n"
            "if f.tags is not None and hasattr(f.tags,'getall'): pics+= [p.data for p in f.tags.getall('APIC')]\n"
            "print(json.dumps({'easy':easy,'keys':keys,'pics':[base64.b64encode(p).decode() for p in pics]}))\n");
        QByteArray out;
        EXPECT_EQ(vctest::runProgram(tvtest::Python(), {"-c", script, AFile}, &out), 0) << out.constData();
        return QJsonDocument::fromJson(out).object();
    }
    // A missing key and an empty list both give an empty string, so a check against QString()
    // accepts a title that was removed as well as one written empty.
    QString Easy(const QJsonObject &AO, const char *AKey)
    {
        const QJsonArray a = AO["easy"].toObject()[QLatin1String(AKey)].toArray();
        return a.isEmpty() ? QString() : a[0].toString();
    }
    // A substring is enough because a format may put a prefix before the name, as ID3 does with
    // TXXX:mood. The script has lowercased the keys, so AKey must be lower case too.
    bool HasKey(const QJsonObject &AO, const QString &AKey)
    {
        for (const QJsonValue &k : AO["keys"].toArray())
            if (k.toString().contains(AKey))
                return true;
        return false;
    }
    TPlaylistEntry Stored(const QString &AFN)
    {
        TPlaylistEntry t;
        bool valid = false;
        EXPECT_TRUE(dmSQLite->GetTrackParams(dmSQLite->GetTrackId(AFN, false), t, valid));
        return t;
    }
    // Rows are looked up by file name since the order in the list need not be the order of adding;
    // -1 means the file is not listed.
    int Row(const QString &AFN) const
    {
        for (int i = 0; i < Form->Model()->Count(); ++i)
            if (Form->Model()->Node(i).FN == AFN)
                return i;
        return -1;
    }
    // The editor on the rows of these files, loaded as the window loads it.
    std::unique_ptr<TTagEditFrm> Editor(const QStringList &AFiles)
    {
        // Rows are selected one by one below, so a selection left by an earlier editor would turn
        // a single-track edit into one of several tracks.
        Form->List()->selectionModel()->clearSelection();
        for (const QString &f : AFiles)
            Form->SelectRow(Row(f));
        auto e = std::make_unique<TTagEditFrm>(Form.get());
        e->SetLV(Form->List(), Form->Model());
        e->show();
        // No event loop runs inside a test, so work posted while the editor opens is handled here,
        // before the caller reads its fields.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return e;
    }
    void Library(const QStringList &AFiles)
    {
        const int32_t lib = NewLib("Rock");
        Open(lib);
        for (const QString &f : AFiles)
            ASSERT_TRUE(Form->AddTrack(f, -1)) << f.toStdString();
        Form->ReloadLibrary();
        ASSERT_EQ(Form->Model()->Count(), AFiles.size());
    }
};

TEST_P(TagEditor, SingleTracksAsShownAndTheExtendedFieldsByKind)
{
    const QString flac = Make("one.flac"), wav = Make("two.wav"), mp3 = Make("three.mp3");
    Library({flac, wav, mp3});
    {
        auto e = Editor({flac});
        EXPECT_EQ(e->title->text(), "Old Title");
        EXPECT_FALSE(e->edComposer->isReadOnly());
        EXPECT_TRUE(e->btNext->isEnabled());
        EXPECT_EQ(e->Label7->toolTip(), flac);
        e->title->clear(); // an emptied title is written empty
        e->album->setText("New Album");
        e->edComposer->setText("Bach");
        e->Button1->click();
        EXPECT_EQ(e->result(), QDialog::Accepted);
    }
    // Title, album and composer were changed; the artist was left alone and mood was never shown,
    // so the last two must come through the save unaltered.
    const QJsonObject f = Mutagen(flac);
    EXPECT_EQ(Easy(f, "title"), QString());
    EXPECT_EQ(Easy(f, "album"), "New Album");
    EXPECT_EQ(Easy(f, "artist"), "Old Artist");
    EXPECT_EQ(Easy(f, "composer"), "Bach");
    EXPECT_TRUE(HasKey(f, "mood")) << QJsonDocument(f).toJson().constData();
    {
        auto e = Editor({wav});
        for (QLineEdit *x : {e->edPublisher, e->edAlbumArtist, e->edComposer, e->edCopyright})
            EXPECT_TRUE(x->isReadOnly());
        e->Button2->click();
    }
    // "Music" chosen as the file type is stored as an empty text.
    {
        auto e = Editor({mp3});
        // "No change" is unchecked first so that the file type chosen next counts as an edit.
        e->chNoChangeFT->setChecked(false);
        e->cbFiletypeId->setCurrentIndex(0);
        e->Button1->click();
    }
    EXPECT_EQ(Stored(mp3).Identifier, QString());
}

TEST_P(TagEditor, SeveralTracksTakeOnlyWhatIsFilledIn)
{
    const QStringList files{Make("a.mp3"), Make("b.flac"), Make("c.ogg"), Make("d.wav")};
    Library(files);
    for (const QString &f : files) {
        // The whole entry is read, changed in one field and written back, so the other stored
        // values stay. The rating 7 is there to reveal an unwanted write to the database later.
        TPlaylistEntry t = Stored(f);
        t.Rating = 7;
        ASSERT_TRUE(dmSQLite->SetTrackParams(dmSQLite->GetTrackId(f, false), t));
    }
    // Whole files are compared, not just tags, so a rewrite that changes any byte is noticed even
    // if the tags read the same.
    QList<QByteArray> before;
    for (const QString &f : files)
        before << vctest::readFile(f);
    // Nothing filled in, "No change" checked: no file changes at all.
    {
        auto e = Editor(files);
        // The title is blank although the four files share "Old Title". With several tracks a
        // blank field means leave it alone, while for a single track it means write it empty.
        EXPECT_EQ(e->title->text(), QString());
        EXPECT_FALSE(e->TagsList1->isEnabled());
        EXPECT_FALSE(e->btNext->isEnabled());
        // The third state of the box stands for no change, as neither checked nor unchecked would
        // be right for all the tracks.
        EXPECT_EQ(e->chDisableSong->checkState(), Qt::PartiallyChecked);
        e->Button1->click();
    }
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_EQ(vctest::readFile(files[i]), before[i]) << files[i].toStdString();
        EXPECT_EQ(Stored(files[i]).Rating, 7);
    }
    // Only the album, on the MP3 and the Ogg file: the album is written, the rest stays.
    {
        auto e = Editor({files[0], files[2]});
        e->album->setText("Shared");
        e->Button1->click();
    }
    for (const QString &f : {files[0], files[2]}) {
        const QJsonObject m = Mutagen(f);
        EXPECT_EQ(Easy(m, "album"), "Shared") << f.toStdString();
        EXPECT_EQ(Easy(m, "title"), "Old Title");
        EXPECT_TRUE(HasKey(m, "mood")) << QJsonDocument(m).toJson().constData();
    }
    // The FLAC file was not selected for the album edit and serves as the control.
    EXPECT_EQ(Easy(Mutagen(files[1]), "album"), "Old Album");
    // Rating "(clear)", start date "(clear)", end date 29 February.
    {
        auto e = Editor({files[0], files[1]});
        e->ComboBox2->setCurrentIndex(11);
        // Index 0 is the empty entry and 1 to 12 are the months, which puts "(clear)" at 13.
        e->cbStartMonth->setCurrentIndex(13);
        // The month is chosen before the day because the day list depends on it. February offers
        // 29 days, which fits the leap year 2000 that the date is stored with.
        e->cbEndMonth->setCurrentIndex(2);
        ASSERT_EQ(e->cbEndDay->count(), 30); // empty entry and 29 days
        e->cbEndDay->setCurrentIndex(29);
        e->Button1->click();
    }
    for (const QString &f : {files[0], files[1]}) {
        const TPlaylistEntry t = Stored(f);
        EXPECT_EQ(t.Rating, 0);
        // A cleared date is stored as a single space, not as an empty text.
        EXPECT_EQ(t.StartDate, " ");
        EXPECT_EQ(t.EndDate, "2000-02-29");
    }
    EXPECT_EQ(Stored(files[2]).Rating, 7);
}

TEST_P(TagEditor, ArtworkChangedAndRemoved)
{
    const QString mp3 = Make("art.mp3");
    Library({mp3});
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString jpg = Media.filePath("cover.jpg");
    ASSERT_TRUE(img.save(jpg, "JPEG"));
    {
        auto e = Editor({mp3});
        e->ChangeArtwork(jpg);
        EXPECT_TRUE(e->ArtworkModified());
        e->Button1->click();
    }
    QJsonArray pics = Mutagen(mp3)["pics"].toArray();
    ASSERT_EQ(pics.size(), 1);
    // The picture in the tag must equal the JPEG file byte for byte, so it may not be encoded
    // again on the way.
    EXPECT_EQ(QByteArray::fromBase64(pics[0].toString().toLatin1()), vctest::readFile(jpg));
    {
        auto e = Editor({mp3});
        EXPECT_TRUE(e->HasArtwork());
        // Removing artwork asks first, so the answer has to be queued before the click.
        Answers.push_back(IDYES);
        e->btArtworkRemove->click();
        EXPECT_FALSE(e->HasArtwork());
        e->Button1->click();
    }
    const QJsonObject m = Mutagen(mp3);
    EXPECT_TRUE(m["pics"].toArray().isEmpty());
    EXPECT_EQ(Easy(m, "title"), "Old Title");
}

TEST_P(TagEditor, NextOnTheLastRowSavesAndReloadsIt)
{
    const QString a = Make("x1.mp3"), b = Make("x2.mp3");
    Library({a, b});
    // The last row is taken from the model, because the list's order decides whether it is x1 or
    // x2.
    const int last = std::max(Row(a), Row(b));
    const QString lastFile = Form->Model()->Node(last).FN;
    auto e = Editor({lastFile});
    e->title->setText("Saved On Next");
    e->btNext->click();
    QCoreApplication::processEvents();
    // No row follows, so the selection has to stay where it is. The title read below then shows
    // the reloaded track, and mutagen confirms that the file was saved.
    const QList<QModelIndex> sel = Form->List()->selectionModel()->selectedRows();
    ASSERT_EQ(sel.size(), 1);
    EXPECT_EQ(sel[0].row(), last);
    EXPECT_EQ(e->title->text(), "Saved On Next");
    EXPECT_EQ(Easy(Mutagen(lastFile), "title"), "Saved On Next");
    // "Prev" saves too and moves up.
    e->title->setText("Again");
    e->btPrev->click();
    QCoreApplication::processEvents();
    // value(0) yields an invalid index with row -1 if nothing is selected, so an empty selection
    // fails the comparison instead of reading past the list. With two tracks the expected row is
    // 0.
    EXPECT_EQ(Form->List()->selectionModel()->selectedRows().value(0).row(), last - 1);
    EXPECT_EQ(Easy(Mutagen(lastFile), "title"), "Again");
    EXPECT_EQ(e->FileName(), Form->Model()->Node(last - 1).FN);
    e->Button2->click();
}

// The tests above run once for each backend, so what they expect from the database must hold for
// SQLite and MySQL alike.
INSTANTIATE_TEST_SUITE_P(Db, TagEditor, ::testing::Values(Backend::SQLite, Backend::MySQL), dbtest::BackendName);

} // namespace
