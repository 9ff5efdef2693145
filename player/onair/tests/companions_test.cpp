// The companion programs the main window starts: stand-in programs in a folder with a blank
// in its name record the arguments they got, one file each.
#include "audio/audio_main.h"
#include "core/datafolder.h"
#include "core/sounddevices.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/onair/vc_companions.h"
#include "player/panels/fr_playlisthandoff.h"
#include "player/playout/dm_player.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_uac.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using vc::TCompanion;

class Companions : public mainwindowtest::UserWindowTest
{
protected:
    void SetUp() override
    {
        vc::SetMainLogService(&Log);
        UserWindowTest::SetUp();
        Folder = Tmp.path() + QStringLiteral("/companion programs/");
        ASSERT_TRUE(QDir().mkpath(Folder));
        vc::SetCompanionFolder(Folder);
    }
    void TearDown() override
    {
        vc::SetCompanionFolder(QString());
        UserWindowTest::TearDown();
        vc::SetMainLogService(nullptr);
    }
    // A stand-in under AName that writes its arguments, NUL-terminated, to "<AName>.args".
    void StandIn(const QString &AName)
    {
        QFile f(Folder + AName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n"
                "d=$(dirname \"$0\"); n=$(basename \"$0\")\n"
                "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$d/$n.tmp\" && mv \"$d/$n.tmp\" \"$d/$n.args\"\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // The arguments AName was started with; empty when it did not run within the wait.
    std::optional<QStringList> ArgsOf(const QString &AName)
    {
        const QString file = Folder + AName + QStringLiteral(".args");
        if (!vctest::waitUntil([&] { return QFile::exists(file); }, 30000))
            return std::nullopt;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        QStringList args;
        for (const QByteArray &a : f.readAll().split('\0'))
            args << QString::fromUtf8(a);
        args.removeLast(); // after the last terminator
        QFile::remove(file);
        return args;
    }
    QString Handle() const { return QString::number(Form->Handle()); }

    playouttest::TKeptMainLog Log;
    QTemporaryDir Tmp;
    QString Folder;
};

// Each action with and without its right: the exact arguments, or the refusal and no start.
TEST_F(Companions, ActionsStartTheirProgramUnderTheirRight)
{
    const QString profile = Tmp.path() + QStringLiteral("/Mor\"ning; show.prf");
    const QString kept = ProfileFileName();
    SetProfileFileName(profile);
    struct Case
    {
        QAction *Action;
        const char *Program;
        int Right; // -1: none needed
        QStringList Args;
    };
    const Case cases[] = {
        {Form->aModuleAds, "Spotwright", ucAds, {"-player=" + Handle()}},
        {Form->aModuleTrackvault, "Trackvault", ucLibrary, {"-playerwnd=" + Handle(), "-profile=" + profile}},
        {Form->aModuleListsmith, "Listsmith", ucListsmith, {"-plwnd=" + Handle()}},
        {Form->aModuleReportGen, "Logvista", -1, {"-profile=" + profile, "--handle=" + Handle()}},
        {Form->Recordvoicetrack1, "Voxtaker", -1, {Handle()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Program);
        ASSERT_NE(c.Action, nullptr);
        StandIn(QLatin1String(c.Program));
        for (const bool granted : {false, true}) {
            SCOPED_TRACE(granted ? "granted" : "refused");
            TUACPerms perms = UACNewUserPerms;
            if (c.Right >= 0 && !granted)
                perms &= ~UACPermBit(TUACPerm(c.Right));
            LoginWith(perms);
            Boxes.clear();
            c.Action->trigger();
            if (c.Right >= 0 && !granted) {
                // Refused on the spot, before any start.
                EXPECT_EQ(Boxes, QStringList{QStringLiteral("You don't have permission to perform this action.")});
                continue;
            }
            const auto args = ArgsOf(QLatin1String(c.Program));
            ASSERT_TRUE(args.has_value());
            EXPECT_EQ(*args, c.Args);
            EXPECT_TRUE(Boxes.isEmpty());
        }
    }
    // None of the refusals started anything later either (every granted run removed its file).
    for (const Case &c : cases)
        EXPECT_FALSE(QFile::exists(Folder + QLatin1String(c.Program) + QStringLiteral(".args"))) << c.Program;
    SetProfileFileName(kept);
}

// A program that is not there: one log line and one box, both saying it is not installed.
TEST_F(Companions, AMissingProgramIsLoggedAndShown)
{
    Form->aModuleReportGen->trigger();
    ASSERT_TRUE(vctest::waitUntil([&] { return !Boxes.isEmpty(); }, 30000));
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Logvista is not installed: "))) << Boxes[0].toStdString();
    EXPECT_TRUE(Boxes[0].contains(Folder + QStringLiteral("Logvista"))) << Boxes[0].toStdString();
    EXPECT_TRUE(Log.Lines.contains(QStringLiteral("%1 %2").arg(vc::rtError).arg(Boxes[0]))) << Log.Lines.join('\n').toStdString();
}

// Ctrl+H stays with a focused rich-text editor (the notepad's find).
TEST_F(Companions, ARichTextEditorKeepsTheAdvertisementKey)
{
    StandIn(QStringLiteral("Spotwright"));
    StandIn(QStringLiteral("Logvista"));
    QTextEdit edit;
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QCoreApplication::processEvents();
    if (QApplication::focusWidget() != &edit)
        GTEST_SKIP() << "the platform gives no focus";
    Form->aModuleAds->trigger();
    // Another start afterwards: once it ran, a start of the first would have been made too.
    Form->aModuleReportGen->trigger();
    ASSERT_TRUE(ArgsOf(QStringLiteral("Logvista")).has_value());
    EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("Spotwright.args")));
    EXPECT_EQ(Form->aModuleAds->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
}

// The recorder gets the microphone input only when the player holds an ALSA hardware device.
TEST_F(Companions, TheVoiceRecorderFreesAnExclusiveInputOnly)
{
    StandIn(QStringLiteral("Voxtaker"));
    TInputDevice *in = SystemIni()->Inputs->Items(0);
    const int keptMethod = in->Method;
    for (const int method : {vc::DeviceMethodDirectSound, vc::DeviceMethodAsio, vc::DeviceMethodWasapi}) {
        SCOPED_TRACE(method);
        in->Method = method;
        if (!::Audio->GetMic(0))
            ::Audio->InitMic(0, 0);
        const bool had = ::Audio->GetMic(0) != nullptr;
        Form->Recordvoicetrack1->trigger();
        ASSERT_TRUE(ArgsOf(QStringLiteral("Voxtaker")).has_value());
        if (method == vc::DeviceMethodWasapi) {
            EXPECT_EQ(::Audio->GetMic(0), nullptr);
        } else if (had) {
            EXPECT_NE(::Audio->GetMic(0), nullptr);
        }
        if (!had)
            GTEST_SKIP() << "no microphone input could be opened here";
    }
    in->Method = keptMethod;
}

} // namespace
