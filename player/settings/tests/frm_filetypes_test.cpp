// The File Types card of the options dialog on a real profile: the editor stores into the
// selected type at once and nothing while it is filled or nothing is selected, colours
// follow the profile when they equal its own, add/delete/reorder, the pickers, and OK
// refusing blank and repeated identifiers; the profile read back by Python.
#include "player/settings/frm_ft_bed.h"
#include "player/settings/frm_ftselect.h"
#include "player/settings/frm_settings.h"
#include "player/settings/frm_settings_filetypes.h"
#include "player/settings/tests/settings_testutil.h"

#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/systemini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using settingstest::BoxRecorder;
using settingstest::WhenModal;

using settingstest::PropertyTexts;
auto Fields(const QObject *A) { return PropertyTexts(A); }

class FileTypesCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        while (System.OutputDevice->Count() < 7)
            System.OutputDevice->Add();
        ASSERT_GE(Prof.FileTypes->Count(), 5);
        F = std::make_unique<TfrmSettings>(nullptr, settingstest::TargetsIn(Dir, Player, System, Prof));
        F->ItemSel = 1;
        F->FormShow();
        Page = F->FileTypesPage;
        ASSERT_NE(Page, nullptr);
    }
    TPlFileType *Type(int AIndex) { return Prof.FileTypes->Items(AIndex); }
    QStringList Names() const
    {
        QStringList r;
        for (int i = 2; i < Prof.FileTypes->Count(); ++i)
            r << Prof.FileTypes->Items(i)->Name;
        return r;
    }
    QTemporaryDir Dir;
    TPlayerIni Player;
    TSystemIni System;
    TProfileStd Prof;
    std::unique_ptr<TfrmSettings> F;
    TFileTypesPage *Page = nullptr;
};

} // namespace

// Each editor control writes its own property into the selected type at once; the title
// list maps to the two switches; the custom title box follows "Use custom title".
TEST_F(FileTypesCard, EditorWritesIntoTheSelectedTypeAtOnce)
{
    ASSERT_EQ(Page->ListView1->count(), Prof.FileTypes->Count() - 2);
    ASSERT_EQ(Page->ListView1->currentRow(), 0);
    EXPECT_EQ(Page->ed_Name->text(), Type(2)->Name);
    struct Case
    {
        const char *Name;
        std::function<void()> Change;
        QStringList Fields;
    } cases[] = {
        {"name", [&] { Page->ed_Name->setText(QStringLiteral("Spots")); }, {QStringLiteral("Name")}},
        {"id", [&] { Page->ed_ID->setText(QStringLiteral("spots")); }, {QStringLiteral("Id")}},
        {"ident search", [&] { Page->cbIdentSearch->setCurrentIndex(1); }, {QStringLiteral("IdentSearch")}},
        {"folder", [&] { Page->edFileTypeFolder->setText(QStringLiteral("/spots")); }, {QStringLiteral("FileTypeFolders")}},
        {"amp", [&] { Page->tb_adamp->setValue(-6); }, {QStringLiteral("Amp")}},
        {"custom title", [&] { Page->cbFTTitle->setCurrentIndex(1); }, {QStringLiteral("CustomTitleFormat")}},
        {"title format", [&] { Page->edFTTitleFormat->setText(QStringLiteral("%artist")); }, {QStringLiteral("CustomTitleFormatStr")}},
        {"no title", [&] { Page->cbFTTitle->setCurrentIndex(2); },
         {QStringLiteral("CustomTitleFormat"), QStringLiteral("DoNotSendTitle")}},
        {"report", [&] { Page->chFileTypeReport->toggle(); }, {QStringLiteral("IncludeInReport")}},
        {"voice track", [&] { Page->chFTVoiceTrack->toggle(); }, {QStringLiteral("VoiceTrack")}},
        {"music", [&] { Page->chFTMusic->toggle(); }, {QStringLiteral("MusicTrack")}},
        {"bed", [&] { Page->chUseFTBed->toggle(); }, {QStringLiteral("UseBed")}},
        {"artwork", [&] { Page->chFTSetArtwork->toggle(); }, {QStringLiteral("SetArtwork")}},
        {"play count", [&] { Page->chFTDoNotUpdatePlaycount->toggle(); }, {QStringLiteral("DoNotUpdatePlaycount")}},
        {"dsp", [&] { Page->chFTNoDSP->toggle(); }, {QStringLiteral("NoDSP")}},
        {"after scheduled", [&] { Page->chFTSkipAfterEvent->toggle(); }, {QStringLiteral("SkipAfterScheduled")}},
        {"skip after", [&] { Page->chSkipAfterFT->toggle(); }, {QStringLiteral("SkipAfterFileTypes")}},
        {"skip before", [&] { Page->chSkipBeforeFT->toggle(); }, {QStringLiteral("SkipBeforeFileTypes")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto before = Fields(Type(2)), other = Fields(Type(3));
        c.Change();
        QStringList changed;
        for (const auto &[k, v] : Fields(Type(2)))
            if (before.at(k) != v)
                changed << k;
        EXPECT_EQ(changed, c.Fields);
        EXPECT_EQ(Fields(Type(3)), other);
    }
    EXPECT_EQ(Page->ListView1->item(0)->text(), QStringLiteral("Spots"));
    EXPECT_TRUE(Type(2)->DoNotSendTitle);
    EXPECT_FALSE(Type(2)->CustomTitleFormat);
    EXPECT_FALSE(Page->edFTTitleFormat->isEnabled());
    Page->cbFTTitle->setCurrentIndex(1);
    EXPECT_TRUE(Page->edFTTitleFormat->isEnabled());
    EXPECT_FALSE(Type(2)->DoNotSendTitle);
    EXPECT_EQ(Page->btSelectFT->isEnabled(), Page->chSkipAfterFT->isChecked());

    // Cancel keeps what the card changed: it applies at once.
    F->reject();
    EXPECT_EQ(Type(2)->Name, QStringLiteral("Spots"));
    const QString path = Dir.filePath(QStringLiteral("t.prf"));
    ASSERT_TRUE(Prof.Save(path, false));
    QByteArray out;
    ASSERT_EQ(vctest::runProgram(QStringLiteral("python3"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import sys\nt=open(sys.argv[1],encoding='utf-8').read()\n"
                                                 "print(\"Name = 'Spots'\" in t, \"Id = 'spots'\" in t, 'Amp = -6' in t)"),
                                  path},
                                 &out),
              0);
    EXPECT_EQ(out.trimmed(), QByteArray("True True True"));
}

// Selecting another row while the list has the focus fills the editor but stores nothing;
// without a selection the editor is off and stores nothing.
TEST_F(FileTypesCard, FillingAndNoSelectionStoreNothing)
{
    const auto two = Fields(Type(2)), three = Fields(Type(3));
    F->show();
    Page->ListView1->setFocus();
    QApplication::setActiveWindow(F.get());
    Page->ListView1->setCurrentRow(1);
    EXPECT_EQ(Page->ed_Name->text(), Type(3)->Name);
    EXPECT_EQ(Fields(Type(2)), two);
    EXPECT_EQ(Fields(Type(3)), three);
    Page->ListView1->clearSelection();
    for (QWidget *w : Page->EditorControls)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    Page->ed_Name->setText(QStringLiteral("Nothing"));
    Page->chFTNoDSP->toggle();
    EXPECT_EQ(Fields(Type(2)), two);
    EXPECT_EQ(Fields(Type(3)), three);
    EXPECT_FALSE(Names().contains(QStringLiteral("Nothing")));
}

// Colours equal to the profile's own are stored as clNone (and follow it later); the
// sample's menu opens by keyboard; the colour dialog's custom colours reach the profile.
TEST_F(FileTypesCard, ColoursFollowTheProfileWhenEqual)
{
    Page->ListView1->setCurrentRow(1); // "Station ID", navy text
    EXPECT_NE(Type(3)->Color, clNone);
    Page->PickColor = [](QColor &AColor, QStringList &ACustom) {
        AColor = QColor(Qt::yellow);
        ACustom = {QStringLiteral("#123456")};
        return true;
    };
    Page->ChangeColor(true);
    EXPECT_EQ(Type(3)->BackColor, vc::QColorToTColor(QColor(Qt::yellow)));
    EXPECT_EQ(Prof.CustomColors, QStringList{QStringLiteral("#123456")});
    Page->Button8->click();
    EXPECT_EQ(Type(3)->Color, clNone);
    EXPECT_EQ(Type(3)->BackColor, clNone);
    // Picked as the profile's own colour: clNone too.
    Page->PickColor = [this](QColor &AColor, QStringList &) {
        AColor = vc::TColorToQColor(Prof.MainFont->Color);
        return true;
    };
    Page->ChangeColor(false);
    EXPECT_EQ(Type(3)->Color, clNone);
    Page->PickColor = [](QColor &, QStringList &) { return false; };
    Page->ChangeColor(false);
    EXPECT_EQ(Type(3)->Color, clNone);

    F->show();
    Page->Panel1->setFocus();
    QTest::keyClick(Page->Panel1, Qt::Key_Space);
    EXPECT_TRUE(Page->PopupMenu1->isVisible());
    Page->PopupMenu1->hide();
}

// Add takes the first unused ":FTypeNN", so an add after a delete repeats no identifier;
// delete asks first; a drag of the last row onto the first moves that type to entry 2.
TEST_F(FileTypesCard, AddDeleteAndReorder)
{
    const int n0 = Prof.FileTypes->Count();
    Page->BitBtn8->click();
    ASSERT_EQ(Prof.FileTypes->Count(), n0 + 1);
    EXPECT_EQ(Prof.FileTypes->Items(n0)->Name, QStringLiteral("Type %1").arg(n0 + 1));
    EXPECT_EQ(Prof.FileTypes->Items(n0)->Id, QString::asprintf(":FType%.2d", n0 + 1));
    EXPECT_EQ(Page->ListView1->currentRow(), n0 - 2);
    Page->BitBtn8->click();
    const QString second = Prof.FileTypes->Items(n0 + 1)->Id;
    // Delete the first added; the next add must not take the second's identifier.
    Page->ListView1->setCurrentRow(n0 - 2);
    {
        BoxRecorder no(IDNO);
        Page->BitBtn9->click();
        EXPECT_EQ(no.Texts, QStringList{QStringLiteral("Delete: Are you sure?")});
    }
    EXPECT_EQ(Prof.FileTypes->Count(), n0 + 2);
    {
        BoxRecorder yes(IDYES);
        Page->BitBtn9->click();
    }
    ASSERT_EQ(Prof.FileTypes->Count(), n0 + 1);
    Page->BitBtn8->click();
    QStringList ids;
    for (int i = 2; i < Prof.FileTypes->Count(); ++i)
        ids << Prof.FileTypes->Items(i)->Id.toLower();
    EXPECT_EQ(ids.removeDuplicates(), 0) << ids.join(u' ').toStdString();
    EXPECT_NE(Prof.FileTypes->Items(Prof.FileTypes->Count() - 1)->Id, second);
    EXPECT_EQ(vc::NewFileTypeId(*Prof.FileTypes, 3), QStringLiteral(":FType03"));

    const QString last = Names().last();
    Page->ListView1->setCurrentRow(Page->ListView1->count() - 1);
    Page->MoveSelectedTo(0);
    EXPECT_EQ(Type(2)->Name, last);
    EXPECT_EQ(Page->ListView1->currentRow(), 0);
    EXPECT_EQ(Page->ListView1->item(0)->text(), last);
    const QStringList before = Names();
    Page->MoveSelectedTo(999); // outside: nothing
    EXPECT_EQ(Names(), before);
    QTest::keyClick(Page->ListView1, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Names().at(1), last);
}

// OK refuses a blank identifier and one that another type has (any case), selecting the
// type; nothing is written.
TEST_F(FileTypesCard, OkRefusesBlankAndRepeatedIdentifiers)
{
    struct Case
    {
        const char *Id;
        const char *Box;
    } cases[] = {{"  ", "Error: File type identifier can not be empty."},
                 {"COMMERCIAL", "Error: File type identifier \"COMMERCIAL\" is used more than once."}};
    ASSERT_EQ(Type(2)->Id, QStringLiteral("commercial"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Id);
        Type(3)->Id = QLatin1String(c.Id);
        BoxRecorder boxes;
        EXPECT_FALSE(F->Button1Click());
        EXPECT_EQ(boxes.Texts, QStringList{QLatin1String(c.Box)});
        EXPECT_EQ(Page->ListView1->currentRow(), 1);
        EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("system.ini"))));
    }
    Type(3)->Id = QStringLiteral("stationid");
    BoxRecorder boxes;
    EXPECT_TRUE(F->Button1Click());
}

// The bed and skip-list pickers work on the selected type; Cancel changes nothing.
TEST_F(FileTypesCard, PickersEditTheSelectedType)
{
    Page->ListView1->setCurrentRow(0);
    for (bool ok : {false, true}) {
        WhenModal<TFileTypeBedFrm>([ok](TFileTypeBedFrm *f) {
            EXPECT_EQ(f->lbLevelCaption->text(), QStringLiteral("Bed level:"));
            f->AddFiles({QStringLiteral("/beds/a.wav")});
            f->tbFTBedLevel->setValue(4);
            (ok ? f->btOK : f->btCancel)->click();
        });
        Page->btSelectFTBed->click();
        EXPECT_EQ(Type(2)->BedLevel, ok ? 4 : 0);
    }
    EXPECT_EQ(Type(2)->BedFilename, QStringLiteral("/beds/a.wav"));
    Page->chSkipAfterFT->setChecked(true);
    ASSERT_TRUE(Page->btSelectFT->isEnabled());
    WhenModal<TSelectFTFrm>([](TSelectFTFrm *f) {
        f->clbTypes->item(1)->setCheckState(Qt::Checked);
        f->btOK->click();
    });
    Page->btSelectFT->click();
    EXPECT_EQ(Type(2)->SkipFTList, QStringList{Type(3)->Name});
}

// The card's inputs are named and reached by Tab.
TEST_F(FileTypesCard, InputsAreNamedAndReachedByTab)
{
    Page->cbFTTitle->setCurrentIndex(1);
    Page->chSkipAfterFT->setChecked(true);
    Page->chSkipBeforeFT->setChecked(true);
    QWidget *card = F->pcSettings->widget(1);
    F->pcSettings->setCurrentWidget(card);
    const QStringList faults = settingstest::KeyboardFaults(F.get());
    QStringList mine;
    for (const QString &l : faults)
        for (QWidget *w : card->findChildren<QWidget *>())
            if (!w->objectName().isEmpty() && l.contains(QStringLiteral(": %1 (").arg(w->objectName())))
                mine << l;
    EXPECT_EQ(mine, QStringList());
}
