// The quick-jingle list dialog and its ".lst" files, read back by Python.
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "player/panels/frm_jinlist.h"
#include "player/panels/tests/panel_testutil.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using vc::TfrmJinList;

// Gives each test its own profile with the first and the tenth jingle filled, and counts the calls
// of the CheckJingles hook.
class JingleList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GetItem(9) below needs ten entries, however many the profile starts with.
        while (Prof.Jingles->Count() < 10)
            Prof.Jingles->Add();
        Prof.Jingles->GetItem(0)->Value = QStringLiteral("/j/one.wav");
        Prof.Jingles->GetItem(9)->Value = QStringLiteral("/j/ten.wav");
        Prof.JVol = 25;
        TfrmJinList::CheckJingles = [this] { ++Checks; };
    }
    void TearDown() override
    {
        // The hook is static and its lambda holds this fixture's address, so it must not outlive
        // the test.
        TfrmJinList::CheckJingles = nullptr;
    }
    // The local QFile closes on return, so the data is on file before the caller's reader opens
    // the path.
    QString Write(const QString &AName, const QByteArray &AData)
    {
        const QString f = Dir.filePath(AName);
        QFile file(f);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AData);
        return f;
    }
    TProfileStd Prof;
    QTemporaryDir Dir;
    int Checks = 0;
};

TEST_F(JingleList, ASavedListIsUtf16WithABomAndTenCrLfLines)
{
    // The dialog takes its slots from the profile, so those not set here stay empty, as they are
    // there.
    TfrmJinList d(&Prof);
    d.SetSlot(0, QStringLiteral("/j/Mühle.wav"));
    d.SetSlot(1, QString());
    d.SetSlot(4, QString());
    d.SetSlot(9, QStringLiteral("/j/ten.wav"));
    const QString f = Dir.filePath(QStringLiteral("a.lst"));
    ASSERT_TRUE(d.SaveList(f));
    QProcess py;
    // Python checks the raw bytes, so a mistake shared by SaveList() and LoadList() cannot hide.
    // The text ends with a line break, so splitting ten lines gives eleven parts, and [:-1] drops
    // the empty last one.
    py.start(paneltest::Python(),
             {QStringLiteral("-c"),
              QStringLiteral("import sys\n"
                             "b=open(sys.argv[1],'rb').read()\n"
                             "assert b[:2]==b'\\xff\\xfe', b[:2]\n"
                             "t=b[2:].decode('utf-16-le')\n"
                             "assert t.endswith('\\r\\n')\n"
                             "l=t.split('\\r\\n')[:-1]\n"
                             "print(len(l)); print('|'.join(l))"),
              f});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'));
    EXPECT_EQ(out.value(0), QStringLiteral("10"));
    // Nine bars separate ten fields: slot 0, eight empty ones and slot 9.
    EXPECT_EQ(out.value(1), QStringLiteral("/j/Mühle.wav|||||||||/j/ten.wav"));

    // This dialog starts with /j/one.wav from the profile in slot 0, so equal slots prove that the
    // load replaced them.
    TfrmJinList e(&Prof);
    ASSERT_TRUE(e.LoadList(f));
    EXPECT_EQ(e.Slots(), d.Slots());
    EXPECT_EQ(e.ListView1->topLevelItem(0)->text(1), QStringLiteral("Mühle.wav"));
    // The tenth row is labelled 0, not 10.
    EXPECT_EQ(e.ListView1->topLevelItem(9)->text(0), QStringLiteral("0"));
}

TEST_F(JingleList, ShortLongAnsiAndUnreadableLists)
{
    TfrmJinList d(&Prof);
    QStringList got;
    ASSERT_TRUE(vc::ReadJingleList(Write(QStringLiteral("3.lst"), "\xEF\xBB\xBF/a\r\n/b\r\n/c\r\n"), got));
    // Three lines are padded with seven empty strings, so a short list still fills ten slots. The
    // byte order mark must not end up in the first name.
    EXPECT_EQ(got, QStringList({"/a", "/b", "/c", "", "", "", "", "", "", ""}));
    QByteArray twelve;
    for (int i = 1; i <= 12; ++i)
        twelve += "/f" + QByteArray::number(i) + "\r\n";
    ASSERT_TRUE(vc::ReadJingleList(Write(QStringLiteral("12.lst"), twelve), got));
    EXPECT_EQ(got.size(), 10);
    // Lines eleven and twelve are dropped, which leaves /f10 as the last.
    EXPECT_EQ(got.last(), QStringLiteral("/f10"));
    // No byte order mark: Windows-1252.
    ASSERT_TRUE(vc::ReadJingleList(Write(QStringLiteral("ansi.lst"), "/j/M\xFChle.wav\r\n"), got));
    // The byte FC is ü in Windows-1252 and never occurs in valid UTF-8, so reading the file as
    // UTF-8 would spoil the name.
    EXPECT_EQ(got.first(), QStringLiteral("/j/Mühle.wav"));

    const QStringList before = d.Slots();
    paneltest::BoxRecorder boxes;
    EXPECT_FALSE(d.LoadList(Dir.filePath(QStringLiteral("missing.lst"))));
    EXPECT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts.value(0).startsWith(QStringLiteral("Error: An error occurred: ")));
    EXPECT_EQ(d.Slots(), before) << "a list that cannot be read keeps the slots";
    // Storing after the failed load writes back the slots that were kept, so the profile's first
    // jingle survives.
    d.StoreToProfile();
    EXPECT_EQ(Prof.Jingles->GetItem(0)->Value, QStringLiteral("/j/one.wav"));
}

TEST_F(JingleList, OkStoresSlotsAndFadesAndTheBarWritesAtOnce)
{
    {
        TfrmJinList d(&Prof);
        // The fixture set the volume to 25, so 60 is a real change of the slider.
        d.tbVolume->setValue(60);
        EXPECT_EQ(Prof.JVol, 60) << "written as the bar moves";
        d.reject();
    }
    EXPECT_EQ(Prof.JVol, 60) << "kept after Cancel";
    EXPECT_EQ(Checks, 0);

    TfrmJinList d(&Prof);
    EXPECT_EQ(d.ListView1->topLevelItem(9)->text(2), QStringLiteral("/j/ten.wav"));
    // The box holds seconds and the profile milliseconds: 1.5 is stored as 1500.
    d.nbJinFI->setValue(1.5);
    d.nbJinFO->setValue(0);
    d.ListView1->setCurrentItem(d.ListView1->topLevelItem(9));
    // ChooseFile() fills the current row and moves on to the next one, as from row 3 to row 4
    // below. Row 9 has no next row, so the selection stays.
    d.ChooseFile(Dir.filePath(QStringLiteral("x.wav")));
    EXPECT_EQ(d.ListView1->currentItem(), d.ListView1->topLevelItem(9)) << "the last slot keeps the focus";
    d.ListView1->setCurrentItem(d.ListView1->topLevelItem(3));
    d.ChooseFile(QStringLiteral("/j/four.wav"));
    EXPECT_EQ(d.ListView1->currentItem(), d.ListView1->topLevelItem(4));
    // The folder of the file chosen last is remembered, replacing that of x.wav.
    EXPECT_EQ(d.LastDir, QStringLiteral("/j"));
    d.ListView1->setCurrentItem(d.ListView1->topLevelItem(0));
    // Row 0 held /j/one.wav from the profile, so the empty value checked below comes from this
    // call.
    d.ClearSelected();
    d.StoreToProfile();
    // One store runs the hook once, while the cancelled dialog above did not run it.
    EXPECT_EQ(Checks, 1);
    EXPECT_EQ(Prof.JingleFadeIn, 1500);
    EXPECT_EQ(Prof.JingleFadeOut, 0);
    EXPECT_EQ(Prof.Jingles->GetItem(0)->Value, QString());
    EXPECT_EQ(Prof.Jingles->GetItem(3)->Value, QStringLiteral("/j/four.wav"));
    EXPECT_EQ(Prof.Jingles->GetItem(9)->Value, Dir.filePath(QStringLiteral("x.wav")));
}

} // namespace
