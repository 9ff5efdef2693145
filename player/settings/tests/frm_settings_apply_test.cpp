// What OK does beyond copying the pages: the file-type check that runs before anything
// changes, the start-up list "autoexec.ini" (read back by Python) and the log-in autostart
// entry (checked by desktop-file-validate and read back by Python).
#include "player/settings/frm_settings.h"
#include "player/settings/settings_apply.h"
#include "player/settings/tests/settings_testutil.h"

#include "audio/audio_main.h"
#include "core/exception.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstore.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib.h"
#include "player/panels/fr_auxplayer.h"
#include "player/playout/vc_resume.h"
#include "testsupport/testutil.h"

#include <QCheckBox>
#include <QSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QAbstractItemView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using settingstest::SavedKeys;

const bool GNullAlsa = settingstest::DefineNullAlsaDevices();

class SettingsApply : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        while (System.OutputDevice->Count() < 7)
            System.OutputDevice->Add();
    }
    void TearDown() override
    {
        vc::SetResumeStarted(false);
        if (geteuid() == 0)
            vc::ApplyProcessPriority(1);
    }
    std::unique_ptr<TfrmSettings> Open()
    {
        auto f = std::make_unique<TfrmSettings>(nullptr, settingstest::TargetsIn(Dir, Player, System, Prof));
        f->FormShow();
        return f;
    }
    // OK pressed as a user without rights: root reads any file and may raise the
    // priority, so as root OK runs as nobody, in a folder open to every user.
    bool OkWithoutRights(TfrmSettings &AForm)
    {
        if (geteuid() != 0)
            return AForm.Button1Click();
        chmod(QFile::encodeName(Dir.path()).constData(), 0777);
        if (seteuid(65534) != 0) {
            ADD_FAILURE() << "cannot become nobody";
            return false;
        }
        const bool ok = AForm.Button1Click();
        if (seteuid(0) != 0)
            ADD_FAILURE() << "cannot become root again";
        return ok;
    }
    QString Path(const char *AName) const { return Dir.filePath(QLatin1String(AName)); }
    QByteArray Bytes(const char *AName) const
    {
        QFile f(Path(AName));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void Write(const QString &APath, const QByteArray &AData)
    {
        QDir().mkpath(QFileInfo(APath).absolutePath());
        QFile f(APath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(AData), AData.size());
    }
    // The lines Python reads from a file.
    static QStringList PythonLines(const QString &APath)
    {
        QByteArray out;
        if (vctest::runProgram(QStringLiteral("python3"),
                               {QStringLiteral("-c"),
                                QStringLiteral("import sys\nfor l in open(sys.argv[1],encoding='utf-8').read().splitlines(): print(l)"),
                                APath},
                               &out) != 0)
            return {QStringLiteral("<unreadable>")};
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The program an entry's Exec line starts and its arguments, unquoted the way the
    // desktop entry rules say: the value's escapes first, then the shell-like quoting.
    static QStringList PythonExecArgs(const QString &APath)
    {
        const QString script = QStringLiteral(
            "import configparser,sys\n"
            "c=configparser.RawConfigParser(interpolation=None); c.optionxform=str\n"
            "c.read(sys.argv[1],encoding='utf-8')\n"
            "v=c['Desktop Entry']['Exec']\n"
            "esc={'s':' ','n':'\\n','t':'\\t','r':'\\r','\\\\':'\\\\'}\n"
            "u='';i=0\n"
            "while i<len(v):\n"
            "  if v[i]=='\\\\' and i+1<len(v) and v[i+1] in esc: u+=esc[v[i+1]];i+=2\n"
            "  else: u+=v[i];i+=1\n"
            "args=[];a=None;q=False;i=0\n"
            "while i<len(u):\n"
            "  ch=u[i]\n"
            "  if q and ch=='\\\\' and i+1<len(u) and u[i+1] in '\"`$\\\\': a+=u[i+1];i+=2;continue\n"
            "  if ch=='\"': q=not q;a=a or ''\n"
            "  elif ch==' ' and not q:\n"
            "    if a is not None: args.append(a)\n"
            "    a=None\n"
            "  else: a=(a or '')+ch\n"
            "  i+=1\n"
            "if a is not None: args.append(a)\n"
            "for x in args: print(x.replace('%%','%'))\n");
        QByteArray out;
        if (vctest::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, APath}, &out) != 0)
            return {QStringLiteral("<unreadable>")};
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir Dir;
    TPlayerIni Player;
    TSystemIni System;
    TProfileStd Prof;
    settingstest::BoxRecorder Boxes;
};

TEST_F(SettingsApply, TheStartUpListKeepsOtherLinesAndResumingWins)
{
    struct Case
    {
        const char *Name;
        const char *Before; // null: no file
        bool Start, Resume;
        QStringList After;
    };
    const Case cases[] = {
        {"both checked: resume only", "startplaylist\n", true, true, {QStringLiteral("resumeplaylist")}},
        {"missing file gets the checked line", nullptr, true, false, {QStringLiteral("startplaylist")}},
        {"other lines kept, any case removed", "cmd one\r\nSTARTPLAYLIST\r\nsecond line\r\n", false, true,
         {QStringLiteral("cmd one"), QStringLiteral("second line"), QStringLiteral("resumeplaylist")}},
        {"present lines stay once", "ResumePlaylist\nx\n", false, true, {QStringLiteral("ResumePlaylist"), QStringLiteral("x")}},
        {"both unchecked", "resumeplaylist\nstartplaylist\nkeep\n", false, false, {QStringLiteral("keep")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Path("autoexec.ini"));
        if (c.Before)
            Write(Path("autoexec.ini"), c.Before);
        auto f = Open();
        f->Control<QCheckBox>("cbStartPlay")->setChecked(c.Start);
        f->Control<QCheckBox>("cbResumePlay")->setChecked(c.Resume);
        ASSERT_TRUE(f->Button1Click());
        EXPECT_EQ(PythonLines(Path("autoexec.ini")), c.After);
        EXPECT_EQ(vc::ResumeStarted(), c.Resume);
        auto again = Open();
        EXPECT_EQ(again->Control<QCheckBox>("cbStartPlay")->isChecked(), c.Start && !c.Resume);
        EXPECT_EQ(again->Control<QCheckBox>("cbResumePlay")->isChecked(), c.Resume);
    }
    EXPECT_EQ(Boxes.Texts, QStringList());
}

TEST_F(SettingsApply, AnUnreadableStartUpListIsReportedAndLeftAlone)
{
    const QByteArray before = "resumeplaylist\nmy command\n";
    Write(Path("autoexec.ini"), before);
    ASSERT_EQ(chmod(QFile::encodeName(Path("autoexec.ini")).constData(), 0), 0);
    // The folder is open to the user OK runs as: only the failed read stops a rewrite.
    auto f = Open();
    f->Control<QCheckBox>("cbStartPlay")->setChecked(true);
    f->Control<QComboBox>("cbPriority")->setCurrentIndex(1);
    if (geteuid() == 0) {
        ASSERT_TRUE(vc::ApplyProcessPriority(1));
    }
    EXPECT_TRUE(OkWithoutRights(*f));
    EXPECT_EQ(Bytes("autoexec.ini"), before);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(Path("autoexec.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0u);
    ASSERT_EQ(Boxes.Texts.size(), 1) << Boxes.Texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Boxes.Texts[0].startsWith(QStringLiteral("Error: Unable to save autoexec.ini: "))) << Boxes.Texts[0].toStdString();
}

TEST_F(SettingsApply, ABlankFileTypeIdentifierStopsOkBeforeAnythingChanges)
{
    while (Prof.FileTypes->Count() < 7)
        Prof.FileTypes->Add()->Id = QStringLiteral(":FType%1").arg(Prof.FileTypes->Count());
    Write(Path("autoexec.ini"), "startplaylist\n");
    ASSERT_TRUE(Open()->Button1Click());
    const QByteArray system = Bytes("system.ini"), player = Bytes("player.ini"), autoexec = Bytes("autoexec.ini");
    ASSERT_NE(system, "<missing>");
    ASSERT_NE(player, "<missing>");
    const bool askOnExit = Player.AskOnExit;

    Prof.FileTypes->Items(5)->Id = QStringLiteral(" \t ");
    Prof.FileTypes->Items(6)->Id = QString();
    auto f = Open();
    f->Control<QCheckBox>("chAskOnclose")->setChecked(!askOnExit);
    f->Control<QCheckBox>("cbResumePlay")->setChecked(true);
    f->Control<QCheckBox>("cbAutostart")->setChecked(true);
    EXPECT_FALSE(f->Button1Click());
    EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral("Error: File type identifier can not be empty.")});
    EXPECT_EQ(f->TreeView1->currentItem(), f->RowNode(1));
    EXPECT_EQ(Player.AskOnExit, askOnExit);
    EXPECT_EQ(Bytes("system.ini"), system);
    EXPECT_EQ(Bytes("player.ini"), player);
    EXPECT_EQ(Bytes("autoexec.ini"), autoexec);
    EXPECT_FALSE(QFile::exists(f->AutostartFile()));
}

TEST_F(SettingsApply, ADuplicateFileTypeIdentifierIsRefusedLikeABlankOne)
{
    while (Prof.FileTypes->Count() < 7)
        Prof.FileTypes->Add();
    for (int i = 2; i < Prof.FileTypes->Count(); ++i)
        Prof.FileTypes->Items(i)->Id = QStringLiteral(":FType%1").arg(i);
    ASSERT_TRUE(Open()->Button1Click());
    const QByteArray system = Bytes("system.ini"), player = Bytes("player.ini");
    struct Case
    {
        const char *Name;
        int Index;
        QString Id;
        QString Text; // empty: accepted
    };
    const Case cases[] = {
        {"the same as an earlier one, other case", 5, QStringLiteral(" :ftype3 "),
         QStringLiteral("Error: File type identifier \":ftype3\" is used more than once.")},
        {"the first user type's", 4, QStringLiteral(":FTYPE2"),
         QStringLiteral("Error: File type identifier \":FTYPE2\" is used more than once.")},
        {"distinct", 5, QStringLiteral(":FType5b"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString kept = Prof.FileTypes->Items(c.Index)->Id;
        Prof.FileTypes->Items(c.Index)->Id = c.Id;
        Boxes.Texts.clear();
        auto f = Open();
        f->Control<QCheckBox>("chAskOnclose")->setChecked(!Player.AskOnExit);
        const bool ask = Player.AskOnExit;
        EXPECT_EQ(vc::FirstRefusedFileTypeId(*Prof.FileTypes) >= 0, !c.Text.isEmpty());
        if (c.Text.isEmpty()) {
            EXPECT_TRUE(f->Button1Click());
            EXPECT_EQ(Boxes.Texts, QStringList());
        } else {
            EXPECT_FALSE(f->Button1Click());
            EXPECT_EQ(Boxes.Texts, QStringList{c.Text});
            EXPECT_EQ(f->TreeView1->currentItem(), f->RowNode(1));
            if (auto *list = f->Control<QAbstractItemView>("ListView1")) {
                EXPECT_EQ(list->currentIndex().row(), c.Index - 2);
            }
            EXPECT_EQ(Player.AskOnExit, ask);
            EXPECT_EQ(Bytes("system.ini"), system);
            EXPECT_EQ(Bytes("player.ini"), player);
        }
        Prof.FileTypes->Items(c.Index)->Id = kept;
    }
}

TEST_F(SettingsApply, TheAutostartEntryStartsThePlayerWithItsDelayAndReplacesDirectEntries)
{
    if (!vctest::haveProgram(QStringLiteral("desktop-file-validate")))
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/install-deps)";
    const QString program = QCoreApplication::applicationFilePath();
    const QString folder = Path("autostart");
    const QString direct = folder + QStringLiteral("/old.desktop"), upper = folder + QStringLiteral("/upper.desktop");
    const QString withArgs = folder + QStringLiteral("/args.desktop"), other = folder + QStringLiteral("/other.desktop");
    auto writeForeign = [&] {
        const QByteArray quoted = vc::DesktopExecQuoted(program).toUtf8();
        Write(direct, "[Desktop Entry]\nType=Application\nName=x\nExec=" + quoted + "\n");
        Write(upper, "[Desktop Entry]\nType=Application\nName=x\nExec=" + quoted.toUpper() + "\n");
        Write(withArgs, "[Desktop Entry]\nType=Application\nName=x\nExec=" + quoted + " --min\n");
        Write(other, "[Desktop Entry]\nType=Application\nName=x\nExec=/usr/bin/true\n");
    };
    writeForeign();
    Player.UID = 4711;
    Player.StartupDelay = 30;
    auto f = Open();
    f->Control<QCheckBox>("cbAutostart")->setChecked(true);
    ASSERT_TRUE(f->Button1Click());
    const QString entry = folder + QStringLiteral("/Vellacast_4711.desktop");
    ASSERT_EQ(f->AutostartFile(), entry);
    QByteArray out;
    EXPECT_EQ(vctest::runProgram(QStringLiteral("desktop-file-validate"), {entry}, &out), 0) << out.toStdString();
    EXPECT_EQ(PythonExecArgs(entry).join(QLatin1Char('|')).toStdString(),
              (QStringList{program, QStringLiteral("--delay=30")}).join(QLatin1Char('|')).toStdString());
    EXPECT_FALSE(QFile::exists(direct));
    EXPECT_FALSE(QFile::exists(upper));
    EXPECT_TRUE(QFile::exists(withArgs));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(Open()->Control<QCheckBox>("cbAutostart")->isChecked());

    writeForeign();
    auto off = Open();
    off->Control<QCheckBox>("cbAutostart")->setChecked(false);
    ASSERT_TRUE(off->Button1Click());
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(QFile::exists(direct));
    EXPECT_TRUE(QFile::exists(withArgs));
    EXPECT_EQ(Boxes.Texts, QStringList());
}

TEST_F(SettingsApply, ALauncherBesideThePlayerAndOddPathsSurviveTheExecQuoting)
{
    if (!vctest::haveProgram(QStringLiteral("desktop-file-validate")))
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/install-deps)";
    const QString odd = Dir.filePath(QStringLiteral("my radio/50% \"best\" $HOME `x` back\\slash/player"));
    const QString launcher = QFileInfo(odd).absolutePath() + QStringLiteral("/vellacast_launcher");
    const QString entry = Path("autostart/Vellacast_1.desktop");
    struct Case
    {
        const char *Name;
        bool LauncherThere;
        QString Starts;
    };
    for (const Case &c : {Case{"no launcher: the player", false, odd}, Case{"the launcher", true, launcher}}) {
        SCOPED_TRACE(c.Name);
        if (c.LauncherThere) {
            Write(launcher, "#!/bin/sh\n");
            ASSERT_TRUE(QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        QStringList errors;
        vc::UpdateAutostartEntry(entry, true, vc::AutostartExecLine(odd, launcher, 7), odd, &errors);
        EXPECT_EQ(errors, QStringList());
        QByteArray out;
        EXPECT_EQ(vctest::runProgram(QStringLiteral("desktop-file-validate"), {entry}, &out), 0) << out.toStdString();
        EXPECT_EQ(PythonExecArgs(entry).join(QLatin1Char('|')).toStdString(),
                  (QStringList{c.Starts, QStringLiteral("--delay=7")}).join(QLatin1Char('|')).toStdString());
    }
}

// A player.ini whose load failed holds the station's real settings: OK never writes the
// defaults over it, says so, saves the rest, and offers no restart that would start from
// those defaults.
TEST_F(SettingsApply, APlayerIniThatFailedToLoadIsNotSavedOver)
{
    const QByteArray damaged = "object PlayerIni: TPlayerIni\n  AskOnExit = \x01\x02 broken\n";
    Write(Path("player.ini"), damaged);
    Write(Path("player.ini.bak"), damaged);
    const vc::TSettingsLoadResult r = vc::LoadSettingsFile(&Player, Path("player.ini"));
    ASSERT_EQ(r.Status, vc::TSettingsLoadStatus::Failed);
    ASSERT_EQ(Boxes.Texts.size(), 1);
    Boxes.Texts.clear();
    for (int slot : {0, 1})
        System.OutputDevice->GetItem(slot)->Method = -1;

    auto f = Open();
    f->Control<QCheckBox>("chAskOnclose")->setChecked(!Player.AskOnExit);
    f->Control<QComboBox>("cbVolumeType")->setCurrentIndex(System.Lg ? 0 : 1);
    System.OutputDevice->GetItem(0)->Method = 0;
    System.OutputDevice->GetItem(0)->DeviceID = QStringLiteral(":default");
    EXPECT_FALSE(f->Button1Click());
    EXPECT_EQ(Bytes("player.ini"), damaged);
    EXPECT_EQ(Bytes("player.ini.bak"), damaged);
    EXPECT_EQ(SavedKeys(Path("system.ini"))[QStringLiteral("Lg")], System.Lg ? QStringLiteral("True") : QStringLiteral("False"));
    ASSERT_EQ(Boxes.Texts.size(), 1) << Boxes.Texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Boxes.Texts[0].startsWith(QStringLiteral("Error: Error saving file (player.ini): "))) << Boxes.Texts[0].toStdString();
    EXPECT_TRUE(Boxes.Texts[0].contains(QStringLiteral("could not be loaded"))) << Boxes.Texts[0].toStdString();
    EXPECT_TRUE(f->NeedRestart);
}

TEST_F(SettingsApply, TheMainWindowsTaskbarButtonFollowsTheBoxAtOnce)
{
    QList<bool> seen;
    vc::SettingsApplyHooks().ApplyTaskbarButton = [&] { seen << Prof.Taskbar_btn; };
    for (bool on : {false, true}) {
        auto f = Open();
        f->Control<QCheckBox>("cbTaskbarBtn")->setChecked(on);
        ASSERT_TRUE(f->Button1Click());
    }
    vc::SettingsApplyHooks().ApplyTaskbarButton = {};
    EXPECT_EQ(seen, (QList<bool>{false, true}));
}

TEST_F(SettingsApply, PriorityAndVolumeCurveTakeEffectAtOnce)
{
    struct Case
    {
        int Entry, Nice;
        bool Logarithmic;
    };
    const bool root = geteuid() == 0;
    for (const Case &c : {Case{0, 19, true}, Case{1, 0, false}, Case{2, -10, true}, Case{1, 0, false}}) {
        SCOPED_TRACE(c.Entry);
        if (c.Nice < getpriority(PRIO_PROCESS, 0) && !root)
            continue; // raising needs the right, which only root is sure to have here
        auto f = Open();
        f->Control<QComboBox>("cbPriority")->setCurrentIndex(c.Entry);
        f->Control<QComboBox>("cbVolumeType")->setCurrentIndex(c.Logarithmic ? 1 : 0);
        ASSERT_TRUE(f->Button1Click());
        EXPECT_EQ(getpriority(PRIO_PROCESS, 0), c.Nice);
        EXPECT_EQ(System.GetPriority(), c.Entry);
        EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_CURVE_VOL), c.Logarithmic ? 1u : 0u);
    }
    EXPECT_EQ(Boxes.Texts, QStringList());
}

TEST_F(SettingsApply, AHighPriorityWithoutTheRightIsToldAndOkGoesOn)
{
    if (geteuid() == 0) {
        ASSERT_TRUE(vc::ApplyProcessPriority(1));
    } else if (getpriority(PRIO_PROCESS, 0) <= -10) {
        GTEST_SKIP() << "the priority is already high";
    }
    const int before = getpriority(PRIO_PROCESS, 0);
    System.SetPriority(1);
    auto f = Open();
    f->Control<QComboBox>("cbPriority")->setCurrentIndex(2);
    EXPECT_TRUE(OkWithoutRights(*f));
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), before);
    EXPECT_EQ(System.GetPriority(), 2);
    EXPECT_EQ(SavedKeys(Path("system.ini"))[QStringLiteral("Priority")], QStringLiteral("2"));
    ASSERT_EQ(Boxes.Texts.size(), 1);
    EXPECT_TRUE(Boxes.Texts[0].startsWith(QStringLiteral("Error: Cannot set the process priority"))) << Boxes.Texts[0].toStdString();

    // The stored choice unchanged: not tried again at the next OK.
    auto again = Open();
    EXPECT_TRUE(OkWithoutRights(*again));
    EXPECT_EQ(Boxes.Texts.size(), 1);
}

TEST_F(SettingsApply, TheFirstRealMainDeviceAsksForARestartAnotherDoesNot)
{
    struct Case
    {
        const char *Name;
        int MethodBefore;
        QString IdBefore;
        int MethodAfter;
        QString IdAfter;
        bool Restart;
    };
    const Case cases[] = {
        {"none to a real device", -1, QString(), 0, QStringLiteral(":default"), true},
        {"no-sound to a real device", 0, QStringLiteral(":decode"), 1, QStringLiteral("hw:1"), true},
        {"a real device to another", 0, QStringLiteral(":default"), 0, QStringLiteral("hw:1"), false},
        {"none stays none", -1, QString(), 0, QStringLiteral(":decode"), false},
        {"a real device to none", 0, QStringLiteral("hw:1"), -1, QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        for (int slot : {0, 1}) {
            System.OutputDevice->GetItem(slot)->Method = slot == 0 ? c.MethodBefore : -1;
            System.OutputDevice->GetItem(slot)->DeviceID = slot == 0 ? c.IdBefore : QString();
        }
        auto f = Open();
        System.OutputDevice->GetItem(0)->Method = c.MethodAfter;
        System.OutputDevice->GetItem(0)->DeviceID = c.IdAfter;
        ASSERT_TRUE(f->Button1Click());
        EXPECT_EQ(f->NeedRestart, c.Restart);
    }
}

// The running engine on the private ALSA null devices: outputs and the default recorder.
class SettingsEngine : public SettingsApply
{
public:
    void SetUp() override
    {
        SettingsApply::SetUp();
        ASSERT_TRUE(GNullAlsa);
        for (int i = 0; i < System.OutputDevice->Count(); ++i)
            SetSlot(i, -1, QString());
        System.PadDevices();
        for (int i = 0; i < System.Inputs->Count(); ++i) {
            TInputDevice *d = System.Inputs->Items(i);
            d->Method = 0;
            d->SetIsDefault();
            d->Stereo = true;
        }
        TSuInput::SetSettings(&System, &Player);
        vc::SettingsApplyHooks().SetOutputVolumes = [this] { ++VolumeRuns; };
    }
    void TearDown() override
    {
        Audio.reset();
        vc::SettingsApplyHooks().SetOutputVolumes = {};
        TSuInput::SetSettings(nullptr, nullptr);
        SettingsApply::TearDown();
    }
    void SetSlot(int ASlot, int AMethod, const QString &AId)
    {
        TOutputDevice *d = System.OutputDevice->Items(ASlot);
        d->Method = AMethod;
        d->DeviceID = AId;
        d->DeviceName2.clear();
        d->DevType = TOutputDevType::odMixer;
    }
    void Start()
    {
        Audio = std::make_unique<TAudio>(&System, [this](const QString &S) { Reports << S; }, &Player);
        Audio->InitInputs();
        Audio->InitMixer();
        Audio->InitMainOutputs(-1);
    }
    // The description of the sound device a channel plays on.
    static QString DeviceName(uint32_t AHandle)
    {
        BASS_DEVICEINFO info{};
        if (!BASS_GetDeviceInfo(BASS_ChannelGetDevice(AHandle), &info) || !info.name)
            return QString();
        return QString::fromUtf8(info.name);
    }
    std::unique_ptr<TAudio> Audio;
    QStringList Reports;
    int VolumeRuns = 0;
};

// Only the slots the device buttons named are re-opened; then every volume is set again.
// The jingle slot has a device of its own (its players open it), so handing it over
// re-opens none of the main mixer's outputs.
TEST_F(SettingsEngine, OnlyTheChangedSlotsAreReopenedAndEveryVolumeSetAgain)
{
    SetSlot(0, 0, QStringLiteral("vcstudio"));
    SetSlot(1, 0, QStringLiteral("vcstudio"));
    Start();
    const TSplitterArray first = Audio->Outputs();
    if (first[0].InitResult != 0)
        GTEST_SKIP() << "the ALSA null device cannot be opened here";
    ASSERT_NE(first[0].Handle, 0u);
    ASSERT_NE(first[1].Handle, 0u);
    ASSERT_EQ(DeviceName(first[1].Handle).toStdString(), "vcstudio");

    struct Case
    {
        const char *Name;
        QList<int> Slots;
        int Volumes;          // volume handler runs afterwards
        const char *Monitor;  // the monitor's device afterwards
        bool MonitorReopened;
    };
    const Case cases[] = {
        {"no device changed", {}, 0, "vcstudio", false},
        {"the jingle device", {3}, 1, "vcstudio", false},
        {"the monitor", {1}, 2, "vcbooth", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const TSplitterArray before = Audio->Outputs();
        ASSERT_TRUE(BASS_ChannelSetAttribute(before[0].Handle, BASS_ATTRIB_VOL, 0.25f));
        auto f = Open();
        if (c.MonitorReopened)
            SetSlot(1, 0, QStringLiteral("vcbooth"));
        f->RestartDevicesIdx = c.Slots;
        ASSERT_TRUE(f->Button1Click());
        const TSplitterArray after = Audio->Outputs();
        EXPECT_EQ(after[0].Handle, before[0].Handle);
        EXPECT_EQ(DeviceName(after[0].Handle).toStdString(), "vcstudio");
        ASSERT_NE(after[1].Handle, 0u);
        EXPECT_EQ(after[1].InitResult, 0u);
        EXPECT_EQ(DeviceName(after[1].Handle).toStdString(), c.Monitor);
        if (!c.MonitorReopened) {
            EXPECT_EQ(after[1].Handle, before[1].Handle);
        }
        // A channel made anew would have its slot's volume again: the marker shows it is
        // the same one.
        float mark = 0;
        EXPECT_TRUE(BASS_ChannelGetAttribute(after[0].Handle, BASS_ATTRIB_VOL, &mark));
        EXPECT_FLOAT_EQ(mark, 0.25f);
        EXPECT_EQ(VolumeRuns, c.Volumes);
        EXPECT_FALSE(f->NeedRestart); // a real main device before and after
    }
    EXPECT_EQ(Boxes.Texts, QStringList());
}

TEST_F(SettingsEngine, MicrophoneGainLocalEchoAndSilentOutputTakeEffectAtOnce)
{
    Start();
    TSuInput *mic = Audio->GetMic(0);
    ASSERT_NE(mic, nullptr);
    ASSERT_NE(mic->Input(), nullptr);
    struct Case
    {
        int Gain;
        bool NoEcho, Silence;
    };
    for (const Case &c : {Case{12, true, true}, Case{-7, false, false}, Case{0, true, false}}) {
        SCOPED_TRACE(c.Gain);
        auto f = Open();
        f->Control<QSlider>("tbMicAmp2")->setValue(c.Gain);
        f->Control<QCheckBox>("chMicLocalMute")->setChecked(c.NoEcho);
        f->Control<QCheckBox>("chProduceSilence")->setChecked(c.Silence);
        ASSERT_TRUE(f->Button1Click());
        EXPECT_EQ(System.MicPreamp, c.Gain);
        EXPECT_EQ(mic->Input()->Amp(), c.Gain);
        float vol = -1;
        ASSERT_TRUE(BASS_ChannelGetAttribute(Audio->MicMixerSplit(), BASS_ATTRIB_VOL, &vol));
        EXPECT_FLOAT_EQ(vol, c.NoEcho ? 0.0f : 1.0f);
        EXPECT_EQ((BASS_ChannelFlags(Audio->MusicMixer(), 0, 0) & BASS_MIXER_NONSTOP) != 0, c.Silence);
    }
}

// A step that fails is told; the steps after it still run and the files are written.
TEST_F(SettingsEngine, AFailingStepIsToldAndTheOthersStillRun)
{
    SetSlot(0, 0, QStringLiteral("vcstudio"));
    Start();
    vc::SettingsApplyHooks().ApplyTaskbarButton = [] { throw Exception(QStringLiteral("the taskbar is gone")); };
    vc::SettingsApplyHooks().SetOutputVolumes = [] { throw Exception(QStringLiteral("the slider is gone")); };
    auto f = Open();
    f->Control<QSlider>("tbMicAmp2")->setValue(9);
    f->Control<QCheckBox>("chProduceSilence")->setChecked(!System.ProduceSilence);
    const bool silence = !System.ProduceSilence;
    f->RestartDevicesIdx = {1};
    EXPECT_TRUE(f->Button1Click());
    vc::SettingsApplyHooks().ApplyTaskbarButton = {};
    EXPECT_EQ(Boxes.Texts, (QStringList{QStringLiteral("Error: the taskbar is gone"), QStringLiteral("Error: the slider is gone")}));
    EXPECT_EQ(Audio->GetMic(0)->Input()->Amp(), 9);
    EXPECT_EQ((BASS_ChannelFlags(Audio->MusicMixer(), 0, 0) & BASS_MIXER_NONSTOP) != 0, silence);
    EXPECT_EQ(SavedKeys(Path("system.ini"))[QStringLiteral("MicPreamp")], QStringLiteral("9"));
}

// AUX 1 and AUX 2 are played by the auxiliary players themselves: a changed AUX device
// re-creates the output of the players on that output only.
TEST_F(SettingsEngine, AChangedAuxDeviceRecreatesThePlayersOnItsOutput)
{
    Start();
    QList<int> asked;
    vc::AuxServices().OutputMixer = [&asked](int AAuxOutput) {
        asked << AAuxOutput;
        return 0u;
    };
    TPlaylistTab tabs[3];
    const vc::TModuleSettings settings;
    std::vector<std::unique_ptr<vc::TAuxPlayerFr>> players;
    for (int i = 0; i < 3; ++i) {
        tabs[i].AuxOutput = i + 1; // the main mixer, AUX 1, AUX 2
        players.push_back(std::make_unique<vc::TAuxPlayerFr>(settings));
        players.back()->Tab = &tabs[i];
        players.back()->Init();
    }
    struct Case
    {
        QList<int> Slots;
        QList<int> Asked;
    };
    for (const Case &c : {Case{{5}, {2}}, Case{{6}, {3}}, Case{{6, 5}, {3, 2}}, Case{{3}, {}}}) {
        SCOPED_TRACE(c.Slots.size());
        asked.clear();
        auto f = Open();
        f->RestartDevicesIdx = c.Slots;
        ASSERT_TRUE(f->Button1Click());
        EXPECT_EQ(asked, c.Asked);
    }
    players.clear();
    vc::AuxServices().OutputMixer = {};
    EXPECT_EQ(Boxes.Texts, QStringList());
}

} // namespace
