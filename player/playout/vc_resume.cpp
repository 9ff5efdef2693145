/*
 * Stores where the main playback is and takes it back there after a restart.
 * SetPlaylistResumePoint and StoreResumePosition build a point and hand it to WriteResumePoint;
 * ResumeLastPlayback reads it, looks the item up, plays it and then seeks. GResumeStarted gates
 * both stores: without the watchdog option nothing is written until a resume was attempted, so a
 * fresh start cannot replace the old point before it is read. ProcessAutoexecFile chooses at
 * start-up between playing from the top and the resume procedure it is given.
 */
#include "player/playout/vc_resume.h"

#include "audio/engine_base.h"
#include "core/boundedread.h"
#include "core/datafolder.h"
#include "core/inifile.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/startuplog.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "core/urlsafety.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "player/playout/playerservices.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace vc {

namespace {

const QString kSection = QStringLiteral("LastFile");
const QString kName = QStringLiteral("LastFileName");
const QString kPos = QStringLiteral("LastFilePos");
const QString kIdx = QStringLiteral("LastFileIdx");

bool GResumeStarted = false;
// A failing ".bak" copy is told once, not at every 20-second store.
bool GBackupFailureReported = false;

// A value reads back as written: blanks at either end or a pair of quotes would be taken
// off by the reader, so such a value goes in double quotes.
QString IniValue(const QString &AValue)
{
    // The value "a", quotes included, is written as ""a"", so the reader takes off only the outer
    // pair. A single quote character alone is no pair, hence the size test.
    const bool quoted = AValue.size() >= 2 &&
                        ((AValue.startsWith(QLatin1Char('"')) && AValue.endsWith(QLatin1Char('"'))) ||
                         (AValue.startsWith(QLatin1Char('\'')) && AValue.endsWith(QLatin1Char('\''))));
    if (quoted || AValue != AValue.trimmed())
        return QLatin1Char('"') + AValue + QLatin1Char('"');
    return AValue;
}

// Stored and compared without "user:password@".
QString StoredName(const QString &AFileName)
{
    return StripUrlCredentials(AFileName);
}

} // namespace

bool ResumeStarted() { return GResumeStarted; }
void SetResumeStarted(bool AValue) { GResumeStarted = AValue; }

QString ResumePlaybackIniFile() { return ResumeIniFile(); }

QString ResumePlaylistFileName(int ATabIdx)
{
    const QString profile = ProfileFileName();
    if (profile.isEmpty())
        return QString();
    const QFileInfo fi(profile);
    // Only the last suffix goes: "main.ini" with tab 2 gives "main_2.m3u", and "a.b.ini" gives
    // "a.b_2.m3u". In a name such as ".main" the part after the dot is the name itself, so it is
    // kept.
    QString base = profile;
    const QString suffix = fi.suffix();
    if (!suffix.isEmpty() && !fi.fileName().startsWith(QLatin1Char('.')))
        base.chop(suffix.size() + 1);
    return base + QStringLiteral("_%1.m3u").arg(ATabIdx);
}

QByteArray ResumePointBytes(const TResumePoint &APoint)
{
    QString name = APoint.LastFileName;
    // A line break cannot be stored in the file; such a name is not resumable anyway.
    if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        name.clear();
    const QString text = QLatin1Char('[') + kSection + QStringLiteral("]\r\n") + kName + QLatin1Char('=') +
                         IniValue(name) + QStringLiteral("\r\n") + kPos + QLatin1Char('=') +
                         QString::number(APoint.LastFilePos) + QStringLiteral("\r\n") + kIdx + QLatin1Char('=') +
                         QString::number(APoint.LastFileIdx) + QStringLiteral("\r\n");
    // Byte-order mark first, then each UTF-16 unit with its low byte first: "A" (0x0041) becomes
    // 41 00. Splitting the units by hand keeps the result independent of the machine's byte order.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    return bytes;
}

TResumePoint ReadResumePoint(const QString &AFileName)
{
    TResumePoint p;
    QByteArray data;
    // This read is only a gate: its bytes are not used, and Load opens the file itself. If either
    // fails, the caller gets the default point.
    if (!ReadRegularFileOk(AFileName, MaxIniFileBytes, data))
        return p;
    TIniFile ini;
    if (!ini.Load(AFileName))
        return p;
    // A missing key falls back to the same default as a new point. An empty name is what tells
    // ResumeLastPlayback that there is nothing to resume.
    p.LastFileName = ini.ReadString(kSection, kName, QString());
    p.LastFilePos = ini.ReadInteger(kSection, kPos, 0);
    p.LastFileIdx = ini.ReadInteger(kSection, kIdx, -1);
    return p;
}

bool WriteResumePoint(const QString &AFileName, const TResumePoint &APoint)
{
    try {
        QDir().mkpath(QFileInfo(AFileName).absolutePath());
        WriteFileAtomically(AFileName, ResumePointBytes(APoint));
    } catch (const EStreamError &) {
        return false; // the next store tries again; the old file stays
    }
    try {
        // Copied after the new file is in place, so the copy holds the new point. A failed copy
        // does not change the result, because the point itself is already stored.
        MakeBackupCopy(AFileName);
        GBackupFailureReported = false;
    } catch (const EStreamError &e) {
        if (!GBackupFailureReported) {
            GBackupFailureReported = true;
            WriteMainLog(QStringLiteral("Copy failed: %1 (%2)").arg(AFileName + QStringLiteral(".bak"), e.Message()),
                         rtError);
        }
    }
    return true;
}

void SetPlaylistResumePoint(TPlayback *AMain, IPlaybackControlLink *ALink, bool AEmpty)
{
    VC_ASSERT_MAIN_THREAD();
    const TSystemIni *sys = SystemIni();
    if (!GResumeStarted && !(sys && sys->IsWatchdog))
        return;
    if (!AMain)
        return;
    try {
        TResumePoint p;
        TPlaylist *pl = AMain->CurrentPlaylist();
        // With AEmpty only the name stays empty; position and index are still stored. The empty
        // name alone keeps the next resume from playing.
        if (!AEmpty && pl) {
            if (const TPlaylistItem *t = pl->CurrentTrack())
                p.LastFileName = StoredName(t->FN);
        }
        if (TPlaybackEngine *s = AMain->MainStream())
            p.LastFilePos = s->GetPlaybackPos();
        if (pl)
            p.LastFileIdx = pl->GetCurrentTrackIndex();
        // Without a stored point the playlist is not saved either.
        if (!WriteResumePoint(ResumePlaybackIniFile(), p))
            return;
        if (ALink) {
            const int tab = ALink->CurPlaylistIdx();
            const QString m3u = ResumePlaylistFileName(tab);
            // No current tab or no profile file means there is no name to save under; the point is
            // stored all the same.
            if (tab >= 0 && !m3u.isEmpty())
                ALink->SaveCurPlaylist(m3u);
        }
    } catch (const Exception &) {
        // Called from timers and handlers: the next store tries again.
    }
}

void StoreResumePosition(TPlayback *AMain)
{
    VC_ASSERT_MAIN_THREAD();
    const TSystemIni *sys = SystemIni();
    if ((!GResumeStarted && !(sys && sys->IsWatchdog)) || !AMain)
        return;
    TPlaylist *pl = AMain->CurrentPlaylist();
    TPlaybackEngine *s = AMain->MainStream();
    const TPlaylistItem *t = pl ? pl->CurrentTrack() : nullptr;
    // Stores only while playing, so a pause or a stop leaves the last stored point untouched.
    if (!t || !s || s->PlaybackState() != TPlaybackState::psPlay)
        return;
    try {
        WriteResumePoint(ResumePlaybackIniFile(), {StoredName(t->FN), s->GetPlaybackPos(), pl->GetCurrentTrackIndex()});
    } catch (const Exception &) {
        // the next second tries again
    }
}

int FindResumeItem(TPlaylist &APlaylist, const QString &AName, int AIdx)
{
    const QString wanted = StoredName(AName);
    const int count = APlaylist.Count();
    // The stored index is tried first because a file may be listed twice: with it at 2 and 7 and
    // AIdx 7 the answer is 7, but 2 once row 7 holds something else. The range test covers -1 and
    // a playlist that has become shorter.
    if (AIdx >= 0 && AIdx < count && StoredName(APlaylist.GetPlaylistItem(AIdx)->FN) == wanted)
        return AIdx;
    for (int i = 0; i < count; ++i)
        if (StoredName(APlaylist.GetPlaylistItem(i)->FN) == wanted)
            return i;
    return -1;
}

void ResumeLastPlayback(TPlayback *AMain)
{
    VC_ASSERT_MAIN_THREAD();
    // Set before anything can return, so storing begins even when there was nothing to resume.
    GResumeStarted = true;
    const TResumePoint p = ReadResumePoint(ResumePlaybackIniFile());
    if (p.LastFileName.isEmpty() || !AMain)
        return;
    TPlaylist *pl = AMain->CurrentPlaylist();
    if (!pl) {
        WriteMainLog(QStringLiteral("Resume playback failed: the playlist is empty"), rtError);
        return;
    }
    const int count = pl->Count();
    const int found = FindResumeItem(*pl, p.LastFileName, p.LastFileIdx);
    if (found >= 0) {
        pl->SetCurrentTrack(pl->GetPlaylistItem(found));
    } else if (count == 0) {
        WriteMainLog(QStringLiteral("Resume playback failed: the playlist is empty"), rtError);
    } else {
        WriteMainLog(
            QStringLiteral("Resume playback: unable to resume from the last playback point. Starting the first track."),
            rtError);
        // found stays -1 here, so the stored position, which belongs to another item, is not
        // applied below.
        pl->SetCurrentTrack(pl->GetPlaylistItem(0));
    }
    // Reached without a current track when the playlist is empty, for example; there is nothing to
    // play then.
    if (pl->GetCurrentTrackIndex() < 0)
        return;
    try {
        AMain->Play(0, false);
        if (found >= 0) {
            // The seek follows Play, as it applies to the item just started. For the log, 125000
            // ms becomes 125 s and reads "2:05"; the item number counts from 1.
            AMain->SetPlaybackPos(p.LastFilePos);
            const int s = std::max(0, p.LastFilePos) / 1000;
            WriteRestartLog(QStringLiteral("Resume playback: item %1, %2 at %3:%4")
                                .arg(found + 1)
                                .arg(p.LastFileName)
                                .arg(s / 60)
                                .arg(s % 60, 2, 10, QLatin1Char('0')),
                            rtSystem);
        }
    } catch (const Exception &e) {
        WriteMainLog(QStringLiteral("Resume playback failed: %1").arg(e.Message()), rtError);
    }
}

void WriteRestartLog(const QString &AText, int AKind)
{
    WriteMainLog(AText, AKind);
    WriteStartupLog(AText);
}

void ContinueAfterAiredRows(TPlayback *AMain)
{
    VC_ASSERT_MAIN_THREAD();
    TPlaylist *pl = AMain ? AMain->CurrentPlaylist() : nullptr;
    // Acts only on a playback that is stopped, has no current track and has not started one yet;
    // otherwise it would move a position already in use.
    if (!pl || pl->CurrentTrack() || AMain->LastStartedIndex() >= 0 ||
        AMain->PlaybackState() != TPlaybackState::psNone)
        return;
    // Searched from the end, so gaps do not matter: with rows 0, 1 and 3 played, playout goes on
    // after row 3 and row 2 is passed over. With no played row nothing changes.
    for (int i = pl->Count() - 1; i >= 0; --i)
        if (pl->GetPlaylistItem(i)->Played) {
            AMain->ContinueAfter(i);
            return;
        }
}

void ProcessAutoexecFile(TPlayback *AMain, IPlaybackControlLink *ALink, const std::function<void()> &AResumeProc,
                         bool AAfterGuardRestart)
{
    VC_ASSERT_MAIN_THREAD();
    QByteArray data;
    if (!ReadRegularFileOk(UsrDir() + QStringLiteral("autoexec.ini"), MaxIniFileBytes, data))
        return;
    // "\r\n" stands first so that a Windows line end counts as one break.
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = DecodeTextBytes(data).split(kLineBreak);
    for (const QString &line : lines) {
        // Must stay ahead of the plain "startplaylist" test below, which matches the same line.
        // Case is ignored but blanks are not: a line with a trailing blank is no command and is
        // passed over.
        if (line.compare(QLatin1String("startplaylist"), Qt::CaseInsensitive) == 0 && AAfterGuardRestart) {
            WriteRestartLog(QStringLiteral("Start playlist skipped: the watchdog restarted the player, which resumes"),
                            rtSystem);
            if (AResumeProc)
                AResumeProc();
            return;
        }
        if (line.compare(QLatin1String("startplaylist"), Qt::CaseInsensitive) == 0) {
            TPlaylist *pl = AMain ? AMain->CurrentPlaylist() : nullptr;
            if (pl && pl->Count() > 0)
                pl->SetCurrentTrack(pl->GetPlaylistItem(0));
            // The link's play is called even when the playlist is empty or null; the direct way
            // needs a current track first.
            if (ALink)
                ALink->DoPlay();
            else if (pl && pl->GetCurrentTrackIndex() >= 0)
                AMain->Play(0, false);
            return;
        }
        if (line.compare(QLatin1String("resumeplaylist"), Qt::CaseInsensitive) == 0) {
            if (AResumeProc)
                AResumeProc();
            return;
        }
    }
}

} // namespace vc
