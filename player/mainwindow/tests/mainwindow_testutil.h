#pragma once
// A real main window over the data module and the decoding outputs, made and torn down per
// test.
#include "core/profile.h"
#include "player/mainwindow/plmain.h"
#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/mainwindow/vc_overlays.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/panels/fr_overlayplayer.h"
#include "player/panels/overlay_manager.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_uac.h"
#include "player/scheduler/ui/frm_event.h"
#include "player/settings/frm_settings.h"
#include "player/station/vc_station.h"
#include "core/sysutils.h"
#include "playback/playback.h"
#include "core/uihelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace mainwindowtest {

// A picture file of ASize in one colour, as a paint program writes it.
inline void WritePicture(const QString &APath, QSize ASize, Qt::GlobalColor AColor)
{
    QImage img(ASize, QImage::Format_RGB32);
    img.fill(AColor);
    ASSERT_TRUE(img.save(APath)) << APath.toStdString();
}

// Runs AStep, which ends the process's life (a shutdown arms the forced exit), in a child
// process: the test run again up to here, in a data folder of its own that goes with it.
// AStep answers what went wrong, empty when nothing did.
inline void InChildProcess(const std::function<QString()> &AStep)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QString fault = AStep();
            std::fprintf(stderr, "%s\n", fault.isEmpty() ? "child step passed" : qPrintable(fault));
            std::fflush(stderr);
            QDir(UsrDir()).removeRecursively();
            std::_Exit(fault.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "child step passed");
}

// Runs ATrigger and names each modal dialog it opened, cancelling it: the options dialog
// by the title of the page it shows ("Settings: View - Style"), others by their class.
inline QStringList ModalsOpened(const std::function<void()> &ATrigger)
{
    QStringList seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || d->property("vcTestSeen").toBool())
            return;
        d->setProperty("vcTestSeen", true);
        if (auto *s = qobject_cast<TfrmSettings *>(d))
            seen << QStringLiteral("Settings: ") + s->GroupBox8->text();
        else
            seen << QString::fromLatin1(d->metaObject()->className());
        d->reject();
    });
    poll.start();
    ATrigger();
    QCoreApplication::processEvents();
    return seen;
}

// Which of AFiles an overlay player plays now (not stopped nor stopping), in AFiles' order.
inline QStringList OverlaysPlaying(const QStringList &AFiles)
{
    QCoreApplication::processEvents();
    QStringList out;
    if (const vc::TOverlayManager *m = vc::OverlayManager())
        for (const QString &f : AFiles)
            if (const vc::TOverlayItem *e = m->CheckIsPlaying(f); e && e->Frame && !e->Frame->StopPressed() && !e->Frame->StopCalled())
                out << f;
    return out;
}

// An answer for the scheduler lists' ExecDialog: the new-event editor is shown, the action
// it opened on kept in ASeen, and cancelled.
inline std::function<int(QDialog &)> CancelEventEditor(QString &ASeen)
{
    return [&ASeen](QDialog &D) {
        auto &f = static_cast<vc::TEventFrm &>(D);
        f.show();
        ASeen = f._file->currentText();
        f.reject();
        return f.result();
    };
}

class WindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        playouttest::UseDecodingOutputs();
        // The window over a station of its own that runs the data module alone.
        Station = std::make_unique<vc::TStation>(vc::TStation::TParts::DataModuleOnly);
        Station->Start();
        Dm = &Station->DataModule();
        Form = new TForm1(*Station);
        SetPlayerForm(Form);
        Station->StartPlayout();
    }
    void TearDown() override
    {
        // A test that gave the control tabs of its own: the window's tabs get it back, so the
        // control's end reaches them and they do not reach the freed control afterwards.
        if (PlaybackControl && Form->PlaylistZone())
            PlaybackControl->SetPageControl(Form->PlaylistZone());
        Dm->Deinit();
        SetPlayerForm(nullptr);
        delete Form;
        Station.reset();
        Dm = nullptr;
        TdmPlayer::SetPlaybackControlFactory(nullptr);
        TdmPlayer::SetExecCmdHook(nullptr);
        vc::audiolib::SetManualClock(false);
    }

    // Empties the data folder's "Profile" folder and loads the window's profile "Work" from
    // it; the folder's path.
    QString LoadFreshProfile()
    {
        const QString dir = UsrDir() + QStringLiteral("Profile");
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        Form->LoadProfile(dir + QStringLiteral("/Work.prf"));
        return dir;
    }

    // The loaded profile's file types play every item to its end, so lengths add up as the
    // files give them (a fresh profile mixes music into the next item).
    static void PlayWithoutMixing()
    {
        TFileTypesArray *types = Profile() ? Profile()->GetFileTypes() : nullptr;
        ASSERT_NE(types, nullptr);
        for (int i = 0; i < types->Count(); ++i)
            types->Items(i)->IsMix = false;
    }

    std::unique_ptr<vc::TStation> Station;
    TdmPlayer *Dm = nullptr;
    TForm1 *Form = nullptr;
};

// A window over a fresh profile whose user can be changed; message boxes are answered
// with OK and their texts kept in Boxes.
class UserWindowTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Dir = LoadFreshProfile();
        vc::SetMessageBoxPresenter([this](const QString &T, const QString &, int) {
            Boxes << T;
            return IDOK;
        });
    }
    void TearDown() override
    {
        if (MainPlayback)
            MainPlayback->Stop(0);
        UAC::Users()->Clear();
        UAC::ReadUsers();
        vc::SetMessageBoxPresenter(nullptr);
        WindowTest::TearDown();
    }
    // The one local user "op", with APerms, logs in.
    void LoginWith(TUACPerms APerms)
    {
        UAC::Users()->Clear();
        TUACUser *u = UAC::Users()->Add();
        u->Username = QStringLiteral("op");
        u->Password = QStringLiteral("pw");
        u->Permissions = APerms;
        ASSERT_TRUE(UAC::Login(QStringLiteral("op"), QStringLiteral("pw")));
    }

    QString Dir;
    QStringList Boxes;
};

} // namespace mainwindowtest
