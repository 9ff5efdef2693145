/*
 * Carries out what pressing OK does beyond storing settings: it rewrites the start-up list and the
 * autostart entry, checks file type identifiers, re-opens sound devices and handles the restart
 * question. The file helpers report failures through a return value or a list of texts, while
 * steps on the running player go through RunOkStep or a local catch, so one failing step does not
 * stop the next. Text files are read whole up to MaxIniFileBytes, changed in memory and written
 * back in one atomic step. The dialog methods at the end read FTargets, so the new settings must
 * already be stored there when they run.
 */
#include "player/settings/settings_apply.h"

#include "player/settings/frm_settings.h"

#include "audio/audio_main.h"
#include "core/boundedread.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/interfacestrings.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/settingscollections.h"
#include "platform/audiolib/audiolib.h"
#include "playback/reporting.h"
#include "player/panels/fr_auxplayer.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/reports/vc_backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace vc {

namespace {

const QString kStart = QStringLiteral("startplaylist");
const QString kResume = QStringLiteral("resumeplaylist");

// Compares whole lines without trimming, so a line with extra blanks or a trailing remark does not
// count as the entry.
qsizetype IndexOfLine(const QStringList &ALines, const QString &ALine)
{
    for (qsizetype i = 0; i < ALines.size(); ++i)
        if (ALines[i].compare(ALine, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A line already present keeps its place and spelling; a missing one is added at the end.
void SetLine(QStringList &ALines, const QString &ALine, bool AOn)
{
    const qsizetype i = IndexOfLine(ALines, ALine);
    if (!AOn && i >= 0)
        ALines.removeAt(i);
    else if (AOn && i < 0)
        ALines << ALine;
}

// The value of the first "Exec" key of the entry's main group; empty when none.
QString DesktopExecValue(const QString &AFileName)
{
    // An unreadable or oversized entry yields an empty value. The caller compares with a quoted
    // path, which has at least its two quotes, so an empty value never matches.
    QByteArray data;
    if (!ReadRegularFileOk(AFileName, MaxIniFileBytes, data))
        return QString();
    bool inMain = false;
    for (const QString &raw : SplitTextLines(DecodeTextBytes(data))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each group header switches this anew, so an Exec in another group, such as a desktop
            // action, is passed over.
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain)
            continue;
        // Splits at the first "=" only; further ones, as in "Exec=app --delay=5", stay in the
        // value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == QLatin1String("Exec"))
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

} // namespace

bool ReadAutoexecLines(const QString &AFileName, QStringList &ALines, QString *AError)
{
    // Cleared before reading, so a failure cannot leave the caller with lines of an earlier read.
    ALines.clear();
    QByteArray data;
    switch (ReadRegularFile(AFileName, MaxIniFileBytes, data, AError)) {
    case TFileReadResult::frOk:
        ALines = SplitTextLines(DecodeTextBytes(data));
        return true;
    case TFileReadResult::frNotFound:
        return true;
    default:
        return false;
    }
}

TAutoexecState ReadAutoexecState(const QString &AFileName)
{
    QStringList lines;
    // The result is not looked at: a list that cannot be read leaves no lines, and both boxes show
    // as off.
    ReadAutoexecLines(AFileName, lines);
    return {IndexOfLine(lines, kStart) >= 0, IndexOfLine(lines, kResume) >= 0};
}

bool UpdateAutoexecFile(const QString &AFileName, bool AStartPlaylist, bool AResumePlaylist, QString *AError)
{
    QStringList lines;
    // Stopping here matters: going on with an empty list would write a file without the user's
    // other lines.
    if (!ReadAutoexecLines(AFileName, lines, AError))
        return false;
    // With both boxes set only "resumeplaylist" remains, and an existing "startplaylist" is taken
    // out; with neither set both go.
    SetLine(lines, kStart, AStartPlaylist && !AResumePlaylist);
    SetLine(lines, kResume, AResumePlaylist);
    QByteArray text;
    for (const QString &l : lines)
        text += l.toUtf8() + '\n';
    try {
        WriteFileAtomically(AFileName, text);
    } catch (const Exception &e) {
        if (AError)
            *AError = e.Message();
        return false;
    }
    return true;
}

QString DesktopExecQuoted(const QString &AProgram)
{
    // Inside quotes these four are backslash-escaped; the value's own escape rule then
    // doubles every backslash, and a field code's "%" is doubled.
    QString quoted;
    for (const QChar c : AProgram) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // Must follow the loop, which adds the first level of backslashes. A "$" becomes "\$" in the
    // loop and "\\$" here; a single backslash in the path ends up as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString AutostartExecLine(const QString &AProgram, const QString &ALauncher, int ADelaySeconds)
{
    const QFileInfo launcher(ALauncher);
    // The launcher is taken only if it is an existing file the user may execute; otherwise the
    // entry would start nothing at log-in.
    const QString program = !ALauncher.isEmpty() && launcher.isFile() && launcher.isExecutable() ? ALauncher : AProgram;
    // The option stays outside the quotes to be an argument of its own. The delay is filled into
    // the literal before joining, so a "%1" within the path is not taken for a place marker. A
    // program /opt/v/app with 20 seconds gives "/opt/v/app" --delay=20.
    return DesktopExecQuoted(program) + QStringLiteral(" --delay=%1").arg(ADelaySeconds);
}

void UpdateAutostartEntry(const QString &AEntryFile, bool AEnabled, const QString &AExecLine, const QString &AProgram,
                          QStringList *AErrors)
{
    auto fail = [AErrors](const QString &AText) {
        if (AErrors)
            *AErrors << AText;
    };
    const QFileInfo entry(AEntryFile);
    const QDir folder = entry.absoluteDir();
    // Quoted the same way as a written entry, so the values can be compared as text. An entry that
    // adds options after the path differs and is kept.
    const QString own = DesktopExecQuoted(AProgram).toLower();
    const QStringList others = folder.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden);
    for (const QString &name : others) {
        const QString path = folder.filePath(name);
        // The managed entry is skipped by name, as the steps below decide whether it is rewritten
        // or removed.
        if (name == entry.fileName() || DesktopExecValue(path).toLower() != own)
            continue;
        if (!QFile::remove(path))
            fail(QStringLiteral("%1: cannot be removed").arg(path));
    }
    if (!AEnabled) {
        // An entry that is already absent is no failure.
        if (QFileInfo::exists(AEntryFile) && !QFile::remove(AEntryFile))
            fail(QStringLiteral("%1: cannot be removed").arg(AEntryFile));
        return;
    }
    // Also succeeds when the folder exists already.
    if (!QDir().mkpath(folder.absolutePath())) {
        fail(QStringLiteral("%1: the folder cannot be created").arg(folder.absolutePath()));
        return;
    }
    // The Exec line goes in as given, so it must come quoted, as AutostartExecLine returns it.
    const QByteArray text = QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Vellacast\nExec=") +
                            AExecLine.toUtf8() + QByteArrayLiteral("\nTerminal=false\n");
    try {
        WriteFileAtomically(AEntryFile, text);
    } catch (const Exception &e) {
        fail(e.Message());
    }
}

int FirstRefusedFileTypeId(const TFileTypesArray &ATypes, QString *AText)
{
    // The first two types are never refused themselves, but the inner loop starts at 0, so a user
    // type may not take their identifiers either.
    for (int i = 2; i < ATypes.Count(); ++i) {
        const QString id = ATypes.Items(i)->Id.trimmed();
        if (id.isEmpty()) {
            if (AText)
                *AText = InterfaceString(48);
            return i;
        }
        // Looks only at earlier types, so of two equal identifiers the later one is reported: with
        // "A", "B", "C", "b" the answer is 3.
        for (int j = 0; j < i; ++j)
            if (ATypes.Items(j)->Id.trimmed().compare(id, Qt::CaseInsensitive) == 0) {
                if (AText)
                    *AText = QStringLiteral("File type identifier \"%1\" is used more than once.").arg(id);
                return i;
            }
    }
    return -1;
}

bool RunOkStep(const std::function<void()> &AStep)
{
    try {
        AStep();
        return true;
    } catch (...) {
        // The exception must be fetched inside the handler; outside it there is no current one.
        MyMessageBox(DescribeException(std::current_exception()), QStringLiteral("Error"), MB_ICONERROR);
        return false;
    }
}

TSettingsApplyHooks &SettingsApplyHooks()
{
    // One set for the whole program, created at the first call; whoever fills it and whoever calls
    // it share the same members.
    static TSettingsApplyHooks hooks;
    return hooks;
}

TRestartResult AskRestart(QObject *AWaitFor, const QString &AProgramFolder, const QString &AExecutable)
{
    if (MyMessageBox(InterfaceString(33), QStringLiteral("Restart required"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return TRestartResult::rrDeclined;
    const QString failed = QStringLiteral("Unable to restart Vellacast: ");
    // The guard gives the player only moments to end: nothing may start it without a
    // window that will close.
    if (!dynamic_cast<IPlayerWindow *>(GetPlayerForm())) {
        MyMessageBox(failed + QStringLiteral("no main window is open."), QStringLiteral("Error"), MB_ICONERROR);
        return TRestartResult::rrFailed;
    }
    if (IPlayerForm *form = GetPlayerForm()) {
        const QString profile = ProfileFileName();
        // Without a profile name there is nothing to save to, and the restart goes on.
        if (!profile.isEmpty())
            form->DoSaveProfile(profile, {}, true);
    }
    const QString error = StartRestartGuard(AProgramFolder, AExecutable);
    if (!error.isEmpty()) {
        MyMessageBox(failed + error, QStringLiteral("Error"), MB_ICONERROR);
        return TRestartResult::rrFailed;
    }
    TdmPlayer::KillWatchdogProcess();
    // Looks the window up again when it runs, since it is called later and the window may have
    // gone by then. CloseReason is set first so that it is in place when the window is asked to
    // close.
    auto close = [] {
        if (auto *w = dynamic_cast<IPlayerWindow *>(GetPlayerForm())) {
            CloseReason = 1;
            w->CloseMainWindow();
        }
    };
    // The application object is the receiver because AWaitFor is being destroyed when the signal
    // comes; the queued call then runs from the event loop, after the destructor has returned.
    if (AWaitFor)
        QObject::connect(AWaitFor, &QObject::destroyed, QCoreApplication::instance(), close, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), close, Qt::QueuedConnection);
    return TRestartResult::rrStarted;
}

} // namespace vc

void TfrmSettings::AskRestart()
{
    // The dialog passes itself as the object to wait for, so the main window is not asked to close
    // before this dialog is destroyed.
    vc::AskRestart(this, QCoreApplication::applicationDirPath() + QLatin1Char('/'), QCoreApplication::applicationFilePath());
}

void TfrmSettings::ApplyRunningEffects()
{
    // Comes before the audio check, so the taskbar button is brought up to date even without an
    // audio object.
    if (vc::SettingsApplyHooks().ApplyTaskbarButton)
        vc::RunOkStep(vc::SettingsApplyHooks().ApplyTaskbarButton);
    TAudio *audio = TAudio::Instance();
    if (!audio)
        return;
    vc::RunOkStep([&] {
        if (TSuInput *mic = audio->GetMic(0))
            mic->SetAmp(FTargets.System->MicPreamp);
    });
    // A zero handle means there is no such channel to set. Muting sets its volume to 0 and leaves
    // the channel itself in place.
    if (const uint32_t local = audio->MicMixerSplit())
        BASS_ChannelSetAttribute(local, BASS_ATTRIB_VOL, FTargets.System->MicLocalMute ? 0.0f : 1.0f);
}

void TfrmSettings::ReinitAuxPlayers(int ASlot)
{
    // A frame may go while another re-creates its output: walk a copy, test each again.
    const QList<vc::TAuxPlayerFr *> frames = vc::GetAuxPlayerFrames();
    for (vc::TAuxPlayerFr *f : frames) {
        // The membership test must come first: it compares pointers only, whereas reading Tab of a
        // frame that has gone would touch freed memory.
        if (!vc::GetAuxPlayerFrames().contains(f) || !f->Tab)
            continue;
        // Slot 5 serves frames whose AuxOutput is 2, slot 6 those with 3; other frames keep their
        // output.
        if ((ASlot == 5 && f->Tab->AuxOutput == 2) || (ASlot == 6 && f->Tab->AuxOutput == 3))
            vc::RunOkStep([f] { f->InitOutput(); });
    }
}

void TfrmSettings::ApplyDeviceChanges()
{
    TAudio *audio = TAudio::Instance();
    if (audio && !RestartDevicesIdx.isEmpty()) {
        for (int slot : std::as_const(RestartDevicesIdx)) {
            // Caught per slot, so one device that fails to open does not keep the remaining ones
            // closed. If the slot itself fails, its auxiliary players are not re-created.
            try {
                audio->InitMainOutputs(slot);
                if (slot == 5 || slot == 6)
                    ReinitAuxPlayers(slot);
            } catch (...) {
                MyMessageBox(QStringLiteral("Unable to reinit output device: ") + DescribeException(std::current_exception()),
                             QStringLiteral("Error"), MB_ICONERROR);
            }
        }
        // Once after the loop, when all slots have been tried, rather than once per slot.
        if (vc::SettingsApplyHooks().SetOutputVolumes)
            vc::RunOkStep(vc::SettingsApplyHooks().SetOutputVolumes);
        vc::RunOkStep([] { ReportDeviceInitErrors(-1); });
    }
    // The first real main or monitor device, or the last one gone: the mixers were built
    // for the other case.
    if (OutputsOnDefaultDevice(*FTargets.System) != Prv_NoRealOutDevices)
        NeedRestart = true;
    if (audio)
        vc::RunOkStep([audio] { audio->UpdateMixerFlags(); });
}
