// The crossfade and automatic-intro commands of the real main window, as the program
// composes it: the dialogs open under the settings right, their buttons reach the options
// dialog, and what they change reaches the profile file.
#include "core/datafolder.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "player/mainwindow/player_composition.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_profiles.h"
#include "player/settings/frm_autointro.h"
#include "player/settings/frm_crossfades.h"
#include "player/settings/frm_settings.h"
#include "controls/suaccessible.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace mainwindowtest;

namespace {

class CrossfadeAutoIntro : public UserWindowTest
{
protected:
    void SetUp() override
    {
        UserWindowTest::SetUp();
        vc::ComposeMainWindow(*Form);
        ASSERT_TRUE(Form->SaveProfile(Dir + QStringLiteral("/Work.prf")));
    }
    void TearDown() override
    {
        delete CrossfadeFrm();
        UserWindowTest::TearDown();
    }
};

// The options dialog once it is open: its heading kept, then closed with Cancel.
void CancelSettingsWhenOpen(QStringList &ATitles)
{
    QTimer::singleShot(10, [&ATitles] {
        auto *d = qobject_cast<TfrmSettings *>(QApplication::activeModalWidget());
        if (!d) {
            CancelSettingsWhenOpen(ATitles);
            return;
        }
        ATitles << d->GroupBox8->text();
        d->Button3->click();
    });
}

} // namespace

// Without the settings right nothing opens; with it the one dialog opens, its buttons open
// the options dialog at the fading and file-type pages, and its close starts the profile
// saver, which writes the music values into the profile file once, 2 s later.
TEST_F(CrossfadeAutoIntro, CrossfadesOpenUnderTheRightAndTheCloseSavesTheProfile)
{
    LoginWith(UACNewUserPerms & ~UACPermBit(ucSettings));
    Form->Crossfades2Click();
    EXPECT_EQ(CrossfadeFrm(), nullptr);
    LoginWith(UACNewUserPerms | UACPermBit(ucSettings));
    Form->Crossfades2Click();
    TCrossfadeFrm *f = CrossfadeFrm();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());

    QStringList titles;
    CancelSettingsWhenOpen(titles);
    f->btEditSettings->click();
    CancelSettingsWhenOpen(titles);
    f->btnEditTypes->click();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Playback - Fading"), QStringLiteral("File Types")}));

    Profile()->AutoSavePrf = true;
    Form->ProfileSaver().Stop();
    f->cbmusmix->setChecked(true);
    f->musmix->SetValue(3.5);
    int fired = 0;
    QObject::connect(&Form->ProfileSaver().Timer(), &QTimer::timeout, Form, [&fired] { ++fired; });
    f->Button2->click();
    EXPECT_EQ(CrossfadeFrm(), nullptr);
    EXPECT_TRUE(Form->ProfileSaver().IsActive());
    EXPECT_EQ(Form->ProfileSaver().Timer().interval(), 2000);
    ASSERT_TRUE(vctest::waitUntil([&] { return fired > 0; }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(Form->ProfileSaver().IsActive());
    TProfileStd saved;
    saved.Read(ProfileFileName());
    EXPECT_TRUE(saved.GetFileTypes()->Items(1)->IsMix);
    EXPECT_FLOAT_EQ(saved.GetFileTypes()->Items(1)->Mix, 3.5f);
}

// "Auto Intro" opens the rule list under the settings right; its close writes the switches
// into the current profile file.
TEST_F(CrossfadeAutoIntro, AutoIntroOpensUnderTheRightAndItsCloseWritesTheProfileFile)
{
    LoginWith(UACNewUserPerms & ~UACPermBit(ucSettings));
    bool opened = false;
    QTimer::singleShot(0, [&opened] { opened = qobject_cast<TAutoIntroFrm *>(QApplication::activeModalWidget()); });
    Form->Autointro1Click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);

    LoginWith(UACNewUserPerms | UACPermBit(ucSettings));
    Profile()->AutoJinglesEnabled = false;
    Profile()->AutoJingleCheckOrder = 0;
    std::function<void()> answer = [&] {
        auto *d = qobject_cast<TAutoIntroFrm *>(QApplication::activeModalWidget());
        if (!d) {
            QTimer::singleShot(10, answer);
            return;
        }
        d->chAutoIntroRules->setChecked(true);
        d->cbRuleCheckOrder->setCurrentIndex(1);
        d->btOK->click();
    };
    QTimer::singleShot(0, answer);
    Form->Autointro1Click();
    TProfileStd saved;
    saved.Read(ProfileFileName());
    EXPECT_TRUE(saved.AutoJinglesEnabled);
    EXPECT_EQ(saved.AutoJingleCheckOrder, 1);
}
