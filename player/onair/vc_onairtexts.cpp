/*
 * Computes the display's strings and countdown numbers from the arguments alone, keeping no state
 * between calls. Some functions build on each other: RecordingPanelText formats its times with
 * ElapsedText, and the "|" marks written by ListenersPanelText are of the kind BoldRuns splits
 * into segments. Times are in milliseconds except for the elapsed seconds, and fractions are cut
 * off, not rounded.
 */
#include "player/onair/vc_onairtexts.h"

#include "core/formatting.h"
#include "core/interfacestrings.h"

#include <QFileInfo>
#include <cmath>

namespace vc {

QString CounterSuffix(bool AItalic) { return AItalic ? QString(QChar(0x202F)) : QString(); }

QString RemainingCounterText(int64_t AEndLessPos, const QString &ASuffix)
{
    return QStringLiteral("\u2013 ") + FormatTimeTenths(AEndLessPos) + ASuffix;
}

bool FinishingTrackFlashes(int64_t AEnd, int64_t APos, int AFlashMs, int AExcludeMs)
{
    // With a warning time of 10000, 10399 ms left flashes and 10400 does not.
    if (AEnd - APos >= int64_t(AFlashMs) + 400 || AEnd <= 0)
        return false;
    // An exclusion of 30000 spares an item whose end is at 30000 or less; one ending at 30001
    // flashes.
    return AExcludeMs == 0 || AExcludeMs < AEnd;
}

QString ThisHourText(const QTime &ANow)
{
    // At 14:59:50 this is 3600 - 3540 - 50 = 10, shown as "00:10".
    const int s = 3600 - 60 * ANow.minute() - ANow.second();
    return QString::asprintf("%.2d:%.2d", s / 60, s % 60);
}

QString WeatherDashes(QString AText)
{
    // Longer names stand before their own beginnings: with "?temp" first, "?temp_f" would turn
    // into "--_f".
    for (const char *v : {"?temp_f", "?temp", "?humidity", "?wind_speed_km", "?wind_speed_m", "?wind_speed"})
        AText.replace(QLatin1String(v), QStringLiteral("--"));
    return AText;
}

QString FormCaptionText(const QString &ANowplaying, const QString &ABase, const QString &APlaylist,
                        const QString &AEvent)
{
    const bool pl = !APlaylist.isEmpty();
    // The playlist appears without its folder, and its dash only when there is one: base "Air"
    // with "/a/day.m3u" gives "Air - day.m3u " before the event part.
    QString s = ANowplaying + (ANowplaying.isEmpty() ? QString() : QStringLiteral(" - ")) + ABase + QLatin1Char(' ') +
                (pl ? QStringLiteral("- ") : QString()) + QFileInfo(APlaylist).fileName() +
                (pl ? QStringLiteral(" ") : QString()) + AEvent;
    // Three spaces are folded before two, so a run of four ends as one; in the reverse order it
    // would end as two.
    s.replace(QLatin1String("   "), QLatin1String(" "));
    s.replace(QLatin1String("  "), QLatin1String(" "));
    return s;
}

QString EventCaptionPart(const QString &AEventName, const QString &AScheduleFile, const QString &AProfileFile)
{
    if (AEventName.isEmpty())
        return {};
    const QFileInfo sched(AScheduleFile), prof(AProfileFile);
    const QString prefix = sched.completeBaseName() != prof.completeBaseName() ? sched.fileName() + QLatin1Char('/') : QString();
    // Both values go in through one arg call, so a "%2" inside a file name is not taken for a
    // placeholder.
    return QStringLiteral("[%1%2]").arg(prefix, AEventName);
}

QString ElapsedText(int64_t ASec)
{
    // 3599 gives "59:59" and 3600 gives "1:00:00"; the hours are not padded.
    if (ASec < 3600)
        return QString::asprintf("%.2d:%.2d", int(ASec / 60), int(ASec % 60));
    return QString::asprintf("%d:%.2d:%.2d", int(ASec / 3600), int(ASec / 60 % 60), int(ASec % 60));
}

QString RecordingPanelText(bool AFirst, int64_t AFirstSec, bool ASecond, int64_t ASecondSec, const QString &ALabel)
{
    QString s;
    if (AFirst)
        s = ALabel + QStringLiteral(": ") + ElapsedText(AFirstSec);
    // The label belongs to the first recorder; when just the second one records, its time stands
    // alone.
    if (ASecond) {
        if (!s.isEmpty())
            s += QStringLiteral(" | ");
        s += ElapsedText(ASecondSec);
    }
    return s;
}

QString ListenersPanelText(const QString &ACurrent, int ACount, const QString &APeak, int APeakCount)
{
    return QStringLiteral("%1: |%2|  %3: |%4|").arg(ACurrent).arg(ACount).arg(APeak).arg(APeakCount);
}

QList<QPair<QString, bool>> BoldRuns(QString AText)
{
    QList<QPair<QString, bool>> runs;
    bool bold = true;
    QString seg;
    do {
        const int p = AText.indexOf(QLatin1Char('|'));
        if (p > 0) {
            // The flag flips before the segment is stored, so text ahead of a "|" takes the new
            // state: "Now: |12|" gives "Now: " normal, then "12" bold.
            AText.remove(p, 1);
            bold = !bold;
            seg = AText.left(p);
        } else {
            if (p == 0) { // a "|" first: taken with the rest, the flag toggled
                AText.remove(0, 1);
                bold = !bold;
            }
            seg = AText;
        }
        if (!seg.isEmpty())
            runs.append({seg, bold});
        // Each pass removes what it stored, so the loop ends once the text is used up; an empty
        // text gives no segments.
        AText.remove(0, seg.size());
    } while (!seg.isEmpty() && !AText.isEmpty());
    return runs;
}

QString DTMFStatusText(bool ARunning, int ASource, const QString &ASourceStatus, QString &AHint)
{
    if (!ARunning)
        return QStringLiteral("error");
    // AHint is written for source 1 only; the other returns leave the caller's value as it was.
    if (ASource != 1)
        return {};
    AHint = ASourceStatus;
    return ASourceStatus.startsWith(QLatin1String("[OK]")) ? QString() : QStringLiteral("connecting");
}

QString SchedulePanelText(const QString &ACaption, TSchedulerOnState AState, bool AManual, const QString &AOnText,
                          const QString &AOffText)
{
    // The grayed state counts as on and adds its mark: caption "Events", on text "on" and manual
    // mode give "Events: on [MAN] [OFF]".
    return QStringLiteral("%1: %2%3%4")
        .arg(ACaption, AState != TSchedulerOnState::cbUnchecked ? AOnText : AOffText,
             AManual ? QStringLiteral(" [MAN]") : QString(),
             AState == TSchedulerOnState::cbGrayed ? QStringLiteral(" [OFF]") : QString());
}

int64_t AfterPlayCountdown(double AIntro, int64_t ACueIn, int64_t AAJPosStart)
{
    // Only a negative AAJPosStart adds time: intro 12000.7, cue-in 2000 and start -1500 give 10000
    // + 1500 = 11500.
    return int64_t(std::trunc(AIntro - double(ACueIn))) + (AAJPosStart < 0 ? -AAJPosStart : 0);
}

int64_t OutroCountdown(int64_t AOutro, int64_t AMix, double ANextIntro, int64_t ANextStart, int64_t AAJPosStart)
{
    // Outro 8000, mix 3000, next intro 10000 and next start 500 give 5000 + 9500 = 14500, plus the
    // lead of a negative AAJPosStart.
    return AOutro - AMix + int64_t(std::trunc(ANextIntro)) - ANextStart + (AAJPosStart < 0 ? -AAJPosStart : 0);
}

int64_t SeekPosition(int64_t ALen, int AX, int AWidth)
{
    if (ALen == 0)
        ALen = 1;
    if (AWidth <= 0)
        return 0;
    // A click at 150 on a bar 600 wide showing 200000 gives 50000. AX is not clamped, so a value
    // outside the bar gives a position outside the item.
    return int64_t(std::trunc(double(ALen) * AX / AWidth));
}

TNPVisMode NextVisMode(TNPVisMode AMode)
{
    // Cycles none, wave, spectrum and back to none; any other value also returns to none.
    switch (AMode) {
    case TNPVisMode::visNone:
        return TNPVisMode::visWave;
    case TNPVisMode::visWave:
        return TNPVisMode::visSpectrum;
    default:
        return TNPVisMode::visNone;
    }
}

QString RemainingFocusText(int64_t ARemainingMs, int AListeners)
{
    const int64_t m = ARemainingMs / 60000;
    // 125999 ms gives 2 minutes and 125 - 120 = 5 seconds.
    const int64_t s = ARemainingMs / 1000 - 60 * m;
    return QStringLiteral("Remaining: %1 minutes %2 seconds. %3 listeners").arg(m).arg(s).arg(AListeners);
}

QString NowPlayingHint(const QString &ATitle)
{
    return ATitle + QStringLiteral(" \r\n\r\n") + InterfaceString(46);
}

} // namespace vc
