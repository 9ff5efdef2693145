// The export dialog with the default and two named profiles: local runs handed to a window
// standing in for the player, and remote runs against a capture server.
#include "core/datafolder.h"
#include "core/eventshandover.h"
#include "platform/winapi/ipc_window.h"
#include "spotwright/sw_export.h"
#include "spotwright/ui/frm_adsexport.h"
#include "spotwright/ui/tests/swui_testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

using swtest::SpotwrightTest;

namespace {

// The section names of an events file, by Python's configparser.
const char *kSections = R"(
import configparser, sys
c = configparser.ConfigParser(interpolation=None, strict=False)
c.read(sys.argv[1], encoding='utf-8-sig')
print(','.join(sorted(c.sections())))
)";

// Answers each POST with the next status of its list (the last one repeats) and keeps
// every body as out.1, out.2, ...; the text goes with every status other than 200.
const char *kUploadServer = R"(
import http.server, sys
port, out, statuses, text = int(sys.argv[1]), sys.argv[2], [int(x) for x in sys.argv[3].split(',')], sys.argv[4]
n = [0]
class H(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get('Content-Length', '0'))
        body = self.rfile.read(length)
        n[0] += 1
        open('%s.%d' % (out, n[0]), 'wb').write(body)
        status = statuses[min(n[0], len(statuses)) - 1]
        answer = (b'OK' if status == 200 else text.encode())
        self.send_response(status)
        self.send_header('Content-Length', str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
    def log_message(self, *a): pass
s = http.server.HTTPServer(('127.0.0.1', port), H)
print('ready', flush=True)
s.serve_forever()
)";

// Counts the calls the dialog makes back to its host: one is expected after a successful local run
// and none after a remote run.
struct THost : IAdsExportHost
{
    int Resets = 0;
    void ResetChanged() override { ++Resets; }
};

} // namespace

// Each test gets a window that plays the player's part and collects what is handed over in
// Received. Tests of the remote part also start the Python server through Serve, which saves every
// upload as a numbered file for Uploads to count.
class ExportDialog : public SpotwrightTest
{
protected:
    QList<vc::TEventsHandOverData> Received;
    HWND Stand = 0;
    QProcess Server;
    THost Host;

    void SetUp() override
    {
        SpotwrightTest::SetUp();
        // A fixed locale keeps locale-dependent texts and numbers the same on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(vctest::writeFile(Path("ad.wav"), QByteArray(2000, 'x')));
        ASSERT_TRUE(QDir().mkpath(vc::sw::GetProfileFolder()));
        // The window procedure captures this fixture, so TearDown has to destroy the window before
        // the fixture goes away.
        Stand = AllocateHWnd(
            [this](HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
                if (AMsg == WM_COPYDATA) {
                    const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(ALParam);
                    // The data of WM_COPYDATA is valid only while the message is being handled, so
                    // it is decoded here and the result kept. Messages of another kind, or ones
                    // that do not decode, are not recorded, so the size of Received counts
                    // complete hand-overs only.
                    if (cds->dwData == vc::kEventsHandOverKind)
                        if (const auto r = vc::DecodeEventsHandOver(cds->lpData, cds->cbData))
                            Received << *r;
                    return 0;
                }
                return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
            },
            QStringLiteral("TForm1"));
        vc::sw::SetPlayerWindow(Stand);
    }
    void TearDown() override
    {
        // The player window is unset before it is destroyed, so no later step can address a dead
        // handle.
        vc::sw::SetPlayerWindow(0);
        if (Stand)
            DeallocateHWnd(Stand);
        // The server loops until it is stopped, so it has to be killed; the wait keeps the
        // QProcess from being destroyed while its process still runs.
        if (Server.state() != QProcess::NotRunning) {
            Server.kill();
            Server.waitForFinished(20000);
        }
        SpotwrightTest::TearDown();
    }
    // A profile with one advertisement in the Monday 08:00 block; its own export options
    // differ from the default's.
    void WriteProfile(const QString &AName, const QString &AWork, int APort = 9000)
    {
        TSpotwrightIni s;
        // Hour 8 and minute 0 are switched on here and marked on the advertisement below; together
        // they give each profile its single block.
        s.SetHours(8, true);
        s.SetMinutes(0, true);
        s.WorkFolder = AWork;
        s.ExportEvents = true;
        // Switched on in every profile, so that an events file without the update event shows a
        // rule of the export and not a missing option.
        s.CreateUpdateEvent = true;
        s.UpdateEventPeriod = 60;
        s.RemoteAddress = QStringLiteral("127.0.0.1");
        s.RemotePort = APort;
        s.RemoteExportAudio = false;
        TAdTrackPar *ad = s.GetAdTracks()->AddNew();
        ad->AltTracks = {Path("ad.wav")};
        ad->GetMarks()->Add(8, 0, 2);
        ASSERT_TRUE(s.Save(AName.isEmpty() ? vc::sw::GetDefaultSettingsFileName() : vc::sw::GetProfileFileName(AName)));
    }
    // Writes the default profile and the named ones A and B, each with its own work folder.
    // AWorkOfA lets a test give A a folder that cannot be created. The named profiles get free
    // ports of their own, which differ from the default's 9000 and on which the tests start no
    // server.
    void ThreeProfiles(const QString &AWorkOfA = QString())
    {
        WriteProfile(QString(), Path("w/def"));
        WriteProfile(QStringLiteral("A"), AWorkOfA.isEmpty() ? Path("w/a") : AWorkOfA, vctest::freePort());
        WriteProfile(QStringLiteral("B"), Path("w/b"), vctest::freePort());
        // The default profile is read back from its file and becomes the current settings, so S()
        // and the file on disk agree when a test begins.
        auto s = std::make_unique<TSpotwrightIni>();
        ASSERT_TRUE(s->Read(vc::sw::GetDefaultSettingsFileName()));
        vc::sw::ReplaceSettings(std::move(s));
    }
    // Returns the sorted section names joined by commas, or what the script printed otherwise; the
    // tests look for a name inside that text.
    QString Sections(const QString &AWork)
    {
        return swtest::RunPython(QString::fromLatin1(kSections), {AWork + QStringLiteral("/Events.sdl")});
    }
    // Runs until the dialog has finished its run (the run's boxes have shown).
    bool WaitIdle(TExportFrm &F) { return vctest::waitUntil([&] { return !F.Running(); }, 60000); }
    // Starts the upload server and returns its port. The script prints "ready" only after its
    // socket is bound and listening, so waiting for that word means the first upload cannot arrive
    // too early.
    int Serve(const QString &AStatuses, const QString &AText)
    {
        const int port = vctest::freePort();
        Server.start(swtest::Py(), {"-c", QString::fromLatin1(kUploadServer), QString::number(port), Path("body"),
                                   AStatuses, AText});
        EXPECT_TRUE(Server.waitForReadyRead(30000));
        EXPECT_TRUE(Server.readAll().startsWith("ready"));
        return port;
    }
    // The server numbers the bodies from 1 without gaps, so the first missing file ends the count:
    // with body.1 to body.3 present the result is 3.
    int Uploads() const
    {
        int n = 0;
        while (QFile::exists(Path(QStringLiteral("body.%1").arg(n + 1))))
            ++n;
        return n;
    }
};

TEST_F(ExportDialog, EveryProfileExportedAndHandedOverOnce)
{
    ThreeProfiles();
    // The run goes through the other profiles, so the pointer is kept to check at the end that the
    // very same settings object is current again.
    TSpotwrightIni *start = S();
    TExportFrm f(&Host);
    f.show();
    EXPECT_TRUE(f.CheckBox2->isEnabled());
    EXPECT_TRUE(f.CheckBox2->isChecked());
    EXPECT_TRUE(f.chCreateUpdateEvent->isChecked());
    EXPECT_EQ(f.DefAdSettings, start);
    // The click returns while the export is still going; everything up to WaitIdle is checked in
    // the middle of the run.
    f.Button1->click();
    ASSERT_TRUE(f.FWorking);
    EXPECT_TRUE(f.ActivityIndicator1->isVisible());
    // One run at a time, and no closing while it goes.
    EXPECT_FALSE(f.Button1->isEnabled());
    EXPECT_FALSE(f.btRemoteExport->isEnabled());
    EXPECT_FALSE(f.chRemote->isEnabled());
    // Called directly because the button is disabled: the method itself must refuse a second run
    // too.
    f.RunRemote();
    EXPECT_FALSE(f.FWorkingRemote);
    // Both ways of closing are ignored during the run. After it succeeds the dialog closes by
    // itself with Accepted.
    f.reject();
    f.close();
    EXPECT_TRUE(f.isVisible());
    ASSERT_TRUE(WaitIdle(f));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Host.Resets, 1);

    ASSERT_EQ(Received.size(), 3);
    const QString paths[] = {Path("w/def/Events.sdl"), Path("w/a/Events.sdl"), Path("w/b/Events.sdl")};
    // The hand-overs come in the order default, A, B, and only the first has Clear set, so the
    // expected flags are true, false, false.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Received.at(i).Path, paths[i]) << i;
        EXPECT_EQ(Received.at(i).Clear, i == 0) << i;
    }
    // Only the default profile writes the update event, whatever the named ones say.
    EXPECT_TRUE(Sections(Path("w/def")).contains(QStringLiteral("event_ads_update")));
    EXPECT_FALSE(Sections(Path("w/a")).contains(QStringLiteral("event_ads_update")));
    EXPECT_FALSE(Sections(Path("w/b")).contains(QStringLiteral("event_ads_update")));
    const QString work = Path("w/def") + QLatin1Char('/');
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Completed: Operation completed. 3 playlists were saved to %1 folder.\r\n\r\n"
                                                "Events were saved to %1Events.sdl file.")
                                     .arg(work)});
    EXPECT_EQ(S(), start);
    EXPECT_EQ(vc::sw::CurrentProfile(), QString());
    // The named profiles' files are left as they were.
    TSpotwrightIni a;
    ASSERT_TRUE(a.Read(vc::sw::GetProfileFileName(QStringLiteral("A"))));
    // A was saved with a free port. Finding 9000 here would mean the default's remote settings had
    // been written into A's file.
    EXPECT_NE(a.RemotePort, 9000);
    const QString log = UsrDir() + QStringLiteral("Log/ads_export_ui.log");
    // The log is polled until its last step appears, since it may reach the disk after the dialog
    // has finished.
    EXPECT_TRUE(vctest::waitUntil([&] { return vctest::readFile(log).contains("Export end"); }, 60000));
    const QByteArray text = vctest::readFile(log);
    for (const char *step : {"Export start", "Default-Done", "Default-ToPlayer", "Profile-Done", "Profile-ToPlayer"})
        EXPECT_TRUE(text.contains(step)) << step;
}

TEST_F(ExportDialog, WithoutAPlayerNothingIsHandedOver)
{
    ThreeProfiles();
    vc::sw::SetPlayerWindow(0);
    TExportFrm f(&Host);
    f.show();
    EXPECT_FALSE(f.CheckBox2->isEnabled());
    EXPECT_FALSE(f.chCreateUpdateEvent->isEnabled());
    EXPECT_FALSE(f.cbUpdatePeriod->isEnabled());
    f.Button1->click();
    ASSERT_TRUE(WaitIdle(f));
    EXPECT_TRUE(Received.isEmpty());
    EXPECT_TRUE(QFile::exists(Path("w/b/Events.sdl")));
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes.first().startsWith(QStringLiteral("Completed: Operation completed. 3 playlists")));
}

TEST_F(ExportDialog, EnableRulesAndTheRemotePart)
{
    ThreeProfiles();
    TExportFrm f(&Host);
    f.show();
    f.chCreateUpdateEvent->setChecked(false);
    EXPECT_FALSE(f.cbUpdatePeriod->isEnabled());
    EXPECT_FALSE(f.edUpdateEvGroup->isEnabled());
    f.chCreateUpdateEvent->setChecked(true);
    EXPECT_TRUE(f.edUpdateEvGroup->isEnabled());
    // The update event box is still ticked at this point, yet it and its group field are disabled:
    // the hand-over box overrides what lies beneath it.
    f.CheckBox2->setChecked(false);
    EXPECT_FALSE(f.chCreateUpdateEvent->isEnabled());
    EXPECT_FALSE(f.edUpdateEvGroup->isEnabled());
    f.CheckBox1->click();
    EXPECT_TRUE(f.CheckBox1->isChecked());

    // Measured while the remote part is hidden, so that unticking the box can be checked to bring
    // back exactly this height.
    const int small = f.height();
    f.chRemote->setChecked(true);
    EXPECT_GT(f.height(), small);
    EXPECT_TRUE(f.RemotePart->isVisible());
    EXPECT_FALSE(f.Button1->isEnabled());
    EXPECT_FALSE(f.Button2->isEnabled());
    EXPECT_TRUE(f.btRemoteExport->isEnabled());
    // The tick reaches the current settings at once, without a run or a closing button.
    EXPECT_TRUE(S()->Remote);
    f.chRemote->setChecked(false);
    EXPECT_EQ(f.height(), small);
    EXPECT_TRUE(f.Button1->isEnabled());
    EXPECT_FALSE(S()->Remote);
}

TEST_F(ExportDialog, AProfileThatCannotBeWrittenIsNamedAndTheOthersGoOn)
{
    // A folder cannot be created beneath a plain file, so A's export fails whatever rights the
    // test runs with.
    ASSERT_TRUE(vctest::writeFile(Path("plain"), "a file, not a folder"));
    ThreeProfiles(Path("plain/a"));
    TExportFrm f(&Host);
    f.show();
    f.Button1->click();
    ASSERT_TRUE(WaitIdle(f));
    EXPECT_TRUE(vctest::waitUntil([&] { return Boxes.size() >= 2; }, 20000)); // the export error shows later
    EXPECT_TRUE(QFile::exists(Path("w/def/Events.sdl")));
    EXPECT_TRUE(QFile::exists(Path("w/b/Events.sdl")));
    // The count covers the playlists that were written, here the default's and B's, and the
    // message ends with the name of the failed profile.
    const QString done = Boxes.filter(QStringLiteral("Completed: ")).value(0);
    EXPECT_TRUE(done.startsWith(QStringLiteral("Completed: Operation completed. 2 playlists were saved"))) << done.toStdString();
    EXPECT_TRUE(done.endsWith(QStringLiteral("These profiles failed: A"))) << done.toStdString();
    EXPECT_EQ(Boxes.filter(QStringLiteral("Export error: ")).size(), 1);
    EXPECT_EQ(Received.size(), 3); // A's previous events file, if any, is still whole
}

TEST_F(ExportDialog, RemoteRunStopsUploadingAfterTheFirstRefusal)
{
    ThreeProfiles();
    // One status in the list is repeated for every request, so a second upload would be refused as
    // well, but it would still leave a body for Uploads to count.
    const int port = Serve(QStringLiteral("400"), QStringLiteral("E: Incorrect password"));
    TExportFrm f(&Host);
    f.show();
    f.chRemote->setChecked(true);
    // The letter makes the port invalid. The click must end with the message alone: no run starts,
    // and the file keeps 9000.
    f.edRemotePort->setText(QStringLiteral("90a0"));
    f.btRemoteExport->click();
    EXPECT_FALSE(f.Running());
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Remote: The port must be a number from 1 to 65535.")});
    // Read from the file and not from S(), so the check covers what was really saved.
    TSpotwrightIni stored;
    ASSERT_TRUE(stored.Read(vc::sw::GetDefaultSettingsFileName()));
    EXPECT_EQ(stored.RemotePort, 9000);
    // Emptied so that the single box expected after the next run can only come from that run.
    Boxes.clear();

    f.edRemotePort->setText(QString::number(port));
    f.btRemoteExport->click();
    ASSERT_TRUE(f.FWorkingRemote);
    EXPECT_TRUE(f.ActivityIndicator2->isVisible());
    EXPECT_FALSE(f.Button4->isEnabled());
    f.reject();
    EXPECT_TRUE(f.isVisible());
    ASSERT_TRUE(WaitIdle(f));
    EXPECT_TRUE(f.isVisible()); // the dialog stays open after a failure
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes.first().startsWith(QStringLiteral("Remote: Error exporting ads: E: Incorrect password")))
        << Boxes.first().toStdString();
    // The refusal of the first upload stops the uploading only: A and B still get their events
    // files in their work folders.
    EXPECT_EQ(Uploads(), 1);
    EXPECT_TRUE(QFile::exists(Path("w/a/Events.sdl")));
    EXPECT_TRUE(QFile::exists(Path("w/b/Events.sdl")));
    EXPECT_TRUE(Received.isEmpty());
    // The valid port was saved although the upload failed.
    ASSERT_TRUE(stored.Read(vc::sw::GetDefaultSettingsFileName()));
    EXPECT_EQ(stored.RemotePort, port);
}

TEST_F(ExportDialog, RemoteRunUploadsEveryProfileToTheDefaultsServer)
{
    ThreeProfiles(); // the named profiles' own ports lead nowhere
    const int port = Serve(QStringLiteral("200"), QString());
    TExportFrm f(&Host);
    f.show();
    f.chRemote->setChecked(true);
    f.edRemotePort->setText(QString::number(port));
    f.btRemoteExport->click();
    ASSERT_TRUE(WaitIdle(f));
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Remote: Ads exported successfully.")});
    EXPECT_FALSE(f.isVisible());
    // Three bodies at this one server mean that A and B were sent to the default's port and not to
    // their own.
    EXPECT_EQ(Uploads(), 3);
    // Unlike the local run, a remote run does not report a reset to the host, even when it
    // succeeds.
    EXPECT_EQ(Host.Resets, 0);
}
