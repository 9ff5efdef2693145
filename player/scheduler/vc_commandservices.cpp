#include "player/scheduler/vc_commandservices.h"

#include "core/mainthread.h"
#include "audio/vc_dspmanager.h"
#include "audio/vc_plugins.h"
#include "core/boundedread.h"
#include "core/carts.h"
#include "core/datafolder.h"
#include "core/settingscollections.h"
#include "core/dspitems.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingbases.h"
#include "core/utils.h"
#include "core/settingsstartup.h"
#include "playback/reporting.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_execcmd.h"
#include "player/playout/vc_settingsdefaults.h"
#include "player/playout/vc_tracklist.h"
#include "player/scheduler/vc_getfile.h"
#include "player/scheduler/vc_schedulefields.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_scheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace vc {

namespace {

std::atomic<int> GRunningJobs{0};

using TReport = std::function<void(const QString &)>;

QString CommandLineText(const TCmdProgram &AProgram)
{
    QStringList l{AProgram.Program};
    l += AProgram.Args;
    return l.join(u' ');
}

// One worker per job; it counts as running until its last step on the main thread.
void StartJob(std::function<void()> AProc)
{
    ++GRunningJobs;
    std::thread([p = std::move(AProc)] {
        p();
    }).detach();
}

void EndJobInMainThread(std::function<void()> AProc)
{
    QueueInMainThread([p = std::move(AProc)] {
        p();
        --GRunningJobs;
    });
}

// The generator's result as a report, empty for a clean exit.
QString ListsmithReport(int ACode, const QString &APreset, bool AWithDot)
{
    QString msg;
    const TListsmithRes r = CheckListsmithExitCode(ACode, msg);
    if (r == TListsmithRes::rOK)
        return {};
    QString s = QStringLiteral("Listsmith %1: %2 (%3) preset: \"%4\"")
                    .arg(r == TListsmithRes::rError ? QStringLiteral("Error") : QStringLiteral("Warning"))
                    .arg(ACode)
                    .arg(msg, APreset);
    if (AWithDot)
        s += u'.';
    return s;
}

// A process that did not start: the system's text for it.
QString StartErrorText(const QProcess &AProcess, const QString &AProgram)
{
    if (AProgram.contains(u'/') ? !QFileInfo::exists(AProgram) : QStandardPaths::findExecutable(AProgram).isEmpty())
        return QString::fromLocal8Bit(std::strerror(ENOENT));
    return AProcess.errorString();
}

int StartErrno(const QString &AProgram)
{
    const QFileInfo fi(AProgram);
    return fi.exists() ? EACCES : ENOENT;
}

} // namespace

TListsmithRes CheckListsmithExitCode(int AExitCode, QString &AResMsg)
{
    switch (AExitCode) {
    case 0:
        AResMsg.clear();
        return TListsmithRes::rOK;
    case 1:
        AResMsg = QStringLiteral("error while creating a playlist; please see the log for details");
        return TListsmithRes::rWarning;
    case 2:
        AResMsg = QStringLiteral("timeout");
        return TListsmithRes::rError;
    case 3:
        AResMsg = QStringLiteral("preset not found");
        return TListsmithRes::rError;
    case 4:
        AResMsg = QStringLiteral("preset and file name count mismatch");
        return TListsmithRes::rError;
    default:
        AResMsg = QStringLiteral("unknown error");
        return TListsmithRes::rError;
    }
}

QByteArray ToWindows1252(const QString &AText)
{
    // 0x80..0x9F of the code page; 0 marks a byte with no character.
    static const char16_t High[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                      0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    QByteArray r;
    r.reserve(AText.size());
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            r += char(u);
            continue;
        }
        const auto *it = std::find(std::begin(High), std::end(High), u);
        r += it != std::end(High) && u != 0 ? char(0x80 + (it - std::begin(High))) : '?';
    }
    return r;
}

TSchedulerCommandServices::TSchedulerCommandServices() = default;
TSchedulerCommandServices::~TSchedulerCommandServices() = default;

int TSchedulerCommandServices::RunningJobs() { return GRunningJobs.load(); }

void TSchedulerCommandServices::Report(const QString &AText) const
{
    // A refusal while the command runs is its answer, which its caller reports.
    if (!AnswerCommandError(AText))
        Reporter()(AText);
}

std::function<void(const QString &)> TSchedulerCommandServices::Reporter() const
{
    // A copy: workers may outlive this object.
    if (ReportError)
        return ReportError;
    return [](const QString &t) { ReportPlaybackError(t); };
}

int TSchedulerCommandServices::TimeoutSeconds() const
{
    return GenerationTimeout ? GenerationTimeout() : PlayerIniOrDefaults().GenerationTimeout;
}

QString TSchedulerCommandServices::PickRandomPlaylist(const QString &ACmd, int32_t AEventIdx)
{
    return vc::PickRandomPlaylist(ACmd, AEventIdx);
}

QString TSchedulerCommandServices::ProcessGetfileCommand(const QString &ACmd)
{
    return GetfileList().ProcessGetfileCommand(ACmd);
}

void TSchedulerCommandServices::ProcessRunCommand(const TCmdProgram &AProgram, bool AIsListsmith,
                                                  const QString &APresetName)
{
    const TReport report = Reporter();
    const QString line = CommandLineText(AProgram);
    if (!AIsListsmith) {
        // Started on its own (no wait, nothing to reap here).
        QProcess p;
        p.setProgram(AProgram.Program);
        p.setArguments(AProgram.Args);
        p.setWorkingDirectory(QDir::currentPath());
        if (!p.startDetached())
            report(QStringLiteral("run command error: %1 (%2)").arg(StartErrorText(p, AProgram.Program), line));
        return;
    }
    const qint64 waitMs = std::min<qint64>(qint64(TimeoutSeconds()) * 10000, INT_MAX);
    StartJob([AProgram, APresetName, line, report, waitMs] {
        QProcess p;
        p.start(AProgram.Program, AProgram.Args);
        if (!p.waitForStarted(-1)) {
            report(QStringLiteral("run command error: %1 (%2)").arg(StartErrorText(p, AProgram.Program), line));
        } else if (p.waitForFinished(int(waitMs))) {
            const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
            if (const QString r = ListsmithReport(code, APresetName, false); !r.isEmpty())
                report(r);
        } else {
            // Left running; this worker stays to reap it.
            report(QStringLiteral("Listsmith still running after %1 s, preset: \"%2\"").arg(waitMs / 1000).arg(APresetName));
            while (!p.waitForFinished(-1) && p.state() != QProcess::NotRunning) {
            }
        }
        EndJobInMainThread([] {});
    });
}

void TSchedulerCommandServices::ProcessSendCommand(const QString &ACmd)
{
    const QString rest = ACmd.mid(5);
    const qsizetype sp = rest.indexOf(u' ');
    if (sp < 0) {
        Report(QStringLiteral("send: Invalid command syntax"));
        return;
    }
    const QString name = rest.left(sp);
    const QString dev = ComPortDevice(name);
    if (dev.isEmpty()) {
        // Only the ports of the port table: a name never becomes an arbitrary path.
        Report(QStringLiteral("send command error: unknown port \"%1\"").arg(name));
        return;
    }
    const QByteArray buf = ToWindows1252(rest.mid(sp + 1)) + "\r\n";
    QString err;
    if (WriteKeptComPort(name, buf, err)) {
        if (!err.isEmpty())
            Report(QStringLiteral("send command error: ") + err);
        return;
    }
    // A port without its device fails now, as the command's answer; the write itself may
    // wait on the line, so it runs on a worker that reports its own failure.
    if (!QFileInfo::exists(dev)) {
        Report(QStringLiteral("send command error: no device %1 for port \"%2\"").arg(dev, name));
        return;
    }
    const TReport report = Reporter();
    StartJob([dev, buf, report] {
        const int fd = ::open(QFile::encodeName(dev).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        QString e;
        if (fd < 0) {
            e = QString::fromLocal8Bit(std::strerror(errno));
        } else {
            if (::write(fd, buf.constData(), size_t(buf.size())) != buf.size())
                e = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
        }
        if (!e.isEmpty())
            report(QStringLiteral("send command error: ") + e);
        EndJobInMainThread([] {});
    });
}

void TSchedulerCommandServices::RunSeriesCommand(const QString &ACmd)
{
    QString r = ACmd.mid(7);
    if (!r.toLower().startsWith(QLatin1String("advance "))) {
        Report(QStringLiteral("series: invalid command syntax"));
        return;
    }
    r.remove(0, 8);
    if (r.size() >= 2 && r.startsWith(u'\'') && r.endsWith(u'\''))
        r = r.mid(1, r.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    CommonTrackList().AdvanceSeries(r);
}

namespace {
// A notepad tab is tab type 7; the first whose caption matches, ignoring case.
int FindNotepadTab(const TPlaylistTabs *ATabs, const QString &ACaption)
{
    for (int i = 0; ATabs && i < ATabs->Count(); ++i) {
        const TPlaylistTab *t = ATabs->Items(i);
        if (t->TabType == 7 && t->Caption.compare(ACaption, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
} // namespace

QString TSchedulerCommandServices::LoadNotepadText(const QString &ACmd)
{
    const QString syntax = QStringLiteral("Invalid command syntax");
    QString r = ACmd.mid(10);
    if (r.isEmpty())
        return syntax;
    int zone = 0;
    if (r.startsWith(u'z', Qt::CaseInsensitive)) {
        r.remove(0, 1);
        if (!r.isEmpty() && r[0] >= u'0' && r[0] <= u'9')
            zone = r[0].unicode() - u'0';
        r.remove(0, 2);
    }
    const int semi = r.indexOf(u';');
    if (semi < 0)
        return syntax;
    const QString caption = r.left(semi);
    const QString content = r.mid(semi + 1).trimmed();
    TProfileStd *prof = Profile();
    int tabZone = 0, tab = -1;
    for (int z : {2, 3}) {
        if (zone != z && zone != 0)
            continue;
        tab = prof ? FindNotepadTab(z == 2 ? prof->GetZone2Tabs() : prof->GetZone3Tabs(), caption) : -1;
        if (tab >= 0) {
            tabZone = z;
            break;
        }
    }
    if (tab < 0)
        return QStringLiteral("Specified notepad tab does not exist.");
    if (!ShowNotepadText)
        return QStringLiteral("Notepad tabs are not available.");
    QString text = content;
    // A file is read only where remote file access is allowed; else the command says so.
    if (!content.isEmpty() && QFileInfo(content).isFile()) {
        if (!IsFileAccessAllowed(content, true))
            return QStringLiteral("File access denied: ") + content;
        QByteArray data;
        QString why;
        if (!ReadRegularFileOk(content, MaxTextSideFileBytes, data, &why))
            return why;
        text = DecodeTextBytes(data);
    }
    ShowNotepadText(tabZone, tab, text);
    return {};
}

void TSchedulerCommandServices::RunWeatherCommand(const QString &ACmd)
{
    if (!Weather) {
        Report(QStringLiteral("weather: not available"));
        return;
    }
    const TPlayerIni &ini = PlayerIniOrDefaults();
    const bool ownKey = (ini.WeatherDataSource == 0 && !ini.OpenWeatherMapApiKey.isEmpty()) ||
                        (ini.WeatherDataSource == 1 && !ini.AccuWeatherApiKey.isEmpty());
    const int64_t now = TickMs ? TickMs() : GetTickCountMS();
    // The shared key allows one update per half hour.
    if (!ownKey && FLastWeather != 0 && now - FLastWeather < 1800000) {
        WriteMainLog(QStringLiteral("Weather command skipped: rate limitation."), rtSystem);
        return;
    }
    FLastWeather = now;
    Weather(ACmd, [this] {
        Report(QStringLiteral("Weather update failed."));
        FLastWeather = 0;
    });
}

void TSchedulerCommandServices::RunAutoIntroCommand(const QString &ACmd)
{
    QString r = ACmd.mid(10);
    bool on;
    if (r.startsWith(QLatin1String("enable"))) {
        on = true;
        r.remove(0, 7);
    } else if (r.startsWith(QLatin1String("disable"))) {
        on = false;
        r.remove(0, 8);
    } else {
        Report(QStringLiteral("autintro: invalid command cyntax"));
        return;
    }
    TProfileStd *prof = Profile();
    TAutoJingles *rules = prof ? prof->GetAutoJingles() : nullptr;
    if (!rules)
        return;
    for (const QString &n : r.split(u',')) {
        const QString name = n.trimmed();
        for (int i = 0; i < rules->Count(); ++i)
            if (rules->Items(i)->Name.trimmed().compare(name, Qt::CaseInsensitive) == 0)
                rules->Items(i)->Enabled = on;
    }
}

TDSPManager *TSchedulerCommandServices::Chain() const { return DSPManager ? DSPManager() : MainDSPManager; }

void TSchedulerCommandServices::SetDSPItemState(int AIndex, bool AEnable)
{
    TDSPManager *m = Chain();
    if (!m || !m->DSPList() || AIndex < 0 || AIndex >= m->DSPList()->Count())
        return;
    TDSPItemC *d = m->DSPList()->Items(AIndex);
    d->State = AEnable ? TPluginState::psActive : TPluginState::psOff;
    if (AEnable)
        m->StartDSP(AIndex);
    else
        m->StopDSP(AIndex);
}

void TSchedulerCommandServices::RunDSPCommand(const QString &ACmd)
{
    const QStringList w = ACmd.split(u' ');
    if (w.size() < 2) {
        Report(QStringLiteral("\"dsp\" command not enough parameters"));
        return;
    }
    if (w[1] != QLatin1String("enable") && w[1] != QLatin1String("disable")) {
        Report(QStringLiteral("\"dsp\" command invalid parameter"));
        return;
    }
    const bool on = w[1] == QLatin1String("enable");
    TDSPManager *m = Chain();
    const int count = m && m->DSPList() ? m->DSPList()->Count() : 0;
    if (w.size() >= 3) {
        const int n = w[2].toInt();
        if (n <= 0) {
            Report(QStringLiteral("\"dsp\" command: invalid index\""));
            return;
        }
        if (n <= count)
            SetDSPItemState(n - 1, on);
        return;
    }
    for (int i = 0; i < count; ++i)
        SetDSPItemState(i, on);
}

void TSchedulerCommandServices::RunEqPresetCommand(const QString &ACmd)
{
    const QString name = ACmd.mid(9);
    TDSPManager *m = Chain();
    TDSPItemC *eq = nullptr;
    for (int i = 0; m && m->DSPList() && i < m->DSPList()->Count() && !eq; ++i) {
        TDSPItemC *d = m->DSPList()->Items(i);
        if (d->T == TDSPType::dspIntegrated && d->IntDSPKind == TIntDSPKind::dspEqualizer)
            eq = d;
    }
    if (!eq)
        return;
    // The name stays inside the presets folder; the file matches exactly, else ignoring case.
    QString file = name;
    QList<int> bands;
    bool found = false;
    if (!name.isEmpty() && !name.contains(u'/') && name != QLatin1String("..")) {
        found = LoadEqualizerPreset(file, bands);
        if (!found) {
            const QStringList l = QDir(GetEqualizerPresetsFolder()).entryList(QDir::Files);
            for (const QString &f : l)
                if (f.compare(name + QStringLiteral(".eqp"), Qt::CaseInsensitive) == 0) {
                    file = f.left(f.size() - 4);
                    found = LoadEqualizerPreset(file, bands);
                    break;
                }
        }
    }
    if (!found) {
        Report(QStringLiteral("Equalizer preset \"%1\" not found.").arg(name));
        return;
    }
    const TSystemIniBase *sys = GetPluginsSystemIni();
    const int n = std::clamp(sys ? sys->BandsNum : 10, 0, 12);
    QStringList p;
    for (int i = 0; i < n && i < bands.size(); ++i)
        p << QString::number(bands[i]);
    eq->Params = p;
    eq->PresetName = name;
    if (UpdateEqualizer)
        UpdateEqualizer();
    if (eq->IntDsp)
        eq->IntDsp->UpdateDSP();
}

void TSchedulerCommandServices::SetComPortLine(const QString &AText, bool AOn) { vc::SetComPortLine(AText, AOn); }

void TSchedulerCommandServices::RestartDTMFChecker() { vc::RestartDTMFChecker(); }

void TSchedulerCommandServices::StartPlaylistGenerator(const TCmdProgram &AProgram, const QString &APreset,
                                                       uint32_t, const QString &AOutFile, int32_t AEventIdx)
{
    // The event by its id: the user may delete it while the generator runs.
    const TSchedule *ev = AEventIdx >= 0 ? ScheduleList().At(AEventIdx) : nullptr;
    const bool hasEvent = ev != nullptr;
    const QString eventId = ev ? ev->Id : QString();
    const int runningId = AddRunningEvent(QStringLiteral("generate ") + APreset);
    const TReport report = Reporter();
    const int timeoutMs = int(std::min<qint64>(qint64(std::max(1, TimeoutSeconds())) * 1000, INT_MAX));
    StartJob([AProgram, APreset, AOutFile, hasEvent, eventId, runningId, report, timeoutMs] {
        TListsmithRes res = TListsmithRes::rNone;
        {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            p.start(AProgram.Program, AProgram.Args);
            if (!p.waitForStarted(-1)) {
                report(QStringLiteral("Listsmith Error/Timeout: %1 preset: \"%2\". ")
                           .arg(StartErrno(AProgram.Program))
                           .arg(APreset));
            } else {
                int code;
                if (p.waitForFinished(timeoutMs)) {
                    code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
                } else {
                    // Ended through its own QProcess, never by a bare process id.
                    p.terminate();
                    if (!p.waitForFinished(5000)) {
                        p.kill();
                        p.waitForFinished(-1);
                    }
                    code = 2;
                }
                QString msg;
                res = CheckListsmithExitCode(code, msg);
                if (QString r = ListsmithReport(code, APreset, true); !r.isEmpty()) {
                    if (code == 2)
                        r += QStringLiteral(" Please try increasing the timeout in Settings->Scheduler.");
                    report(r);
                }
            }
        }
        EndJobInMainThread([=] {
            RemoveRunningEvent(runningId);
            if (res == TListsmithRes::rOK || res == TListsmithRes::rWarning) {
                if (!hasEvent) {
                    TSchedule temp;
                    InsertEventItems(&temp, QStringLiteral("*api_temp*") + AOutFile, -1, false);
                } else {
                    TSchedule *e = nullptr;
                    for (int i = 0; i < ScheduleList().Count() && !e; ++i)
                        if (ScheduleList().At(i)->Id == eventId)
                            e = ScheduleList().At(i);
                    if (e)
                        InsertEventItems(e, AOutFile, -1, false);
                    else
                        WriteMainLog(QStringLiteral("Unable to load generated playlist: Event does not exist"),
                                     rtError);
                }
            }
            // The hand-over file was made for this job alone.
            QFile::remove(AOutFile);
        });
    });
}

} // namespace vc
