#pragma once
// The texts and numbers of the on-air display, apart from any window so each rule can be
// checked on its own: counters, the finishing-track warning, the hour label, the window
// caption, the status bar's panels and the intro countdown values.
#include "core/services.h"
#include "player/playout/commandhost.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

namespace vc {

// The counters' suffix: a narrow no-break space after the text of an italic font, so the
// slant is not cut off.
QString CounterSuffix(bool AItalic);
// The remaining-time counter: en dash, space, the time, the suffix.
QString RemainingCounterText(int64_t AEndLessPos, const QString &ASuffix);
// Whether the remaining-time counter flashes: E less P below the warning time plus 400 ms,
// E above 0, and the item not spared by the exclusion (0: none spared).
bool FinishingTrackFlashes(int64_t AEnd, int64_t APos, int AFlashMs, int AExcludeMs);
// The time left to the next full hour, "mm:ss" (60:00 at the full hour).
QString ThisHourText(const QTime &ANow);
// The weather text: every variable left over shown as "--".
QString WeatherDashes(QString AText);

// The window caption from its four parts, runs of spaces folded as the caption rule says.
QString FormCaptionText(const QString &ANowplaying, const QString &ABase, const QString &APlaylist,
                        const QString &AEvent);
// The caption's event part: "[file.sdl/name]" when the event file is named unlike the
// profile (exact compare of the base names), "[name]" when alike, empty without an event.
QString EventCaptionPart(const QString &AEventName, const QString &AScheduleFile, const QString &AProfileFile);

// The recording panel's text from the two recorders; empty when neither records.
// Elapsed times are whole seconds.
QString RecordingPanelText(bool AFirst, int64_t AFirstSec, bool ASecond, int64_t ASecondSec,
                           const QString &ALabel);
QString ElapsedText(int64_t ASec);
// The listeners panel: the numbers between "|" pairs, which the panel draws bold.
QString ListenersPanelText(const QString &ACurrent, int ACount, const QString &APeak, int APeakCount);
// The owner drawing's segments: (text, bold), bold first, toggled at each "|"; a text
// without any "|" is one bold segment.
QList<QPair<QString, bool>> BoldRuns(QString AText);
// The DTMF panel: the status text (empty: panel hidden) and the hint for a stream source.
QString DTMFStatusText(bool ARunning, int ASource, const QString &ASourceStatus, QString &AHint);
// The schedule panel: "<caption>: <on|off>[ [MAN]][ [OFF]]".
QString SchedulePanelText(const QString &ACaption, TSchedulerOnState AState, bool AManual,
                          const QString &AOnText, const QString &AOffText);

// The countdown at a start: the intro less the cue-in plus the auto-intro lead.
int64_t AfterPlayCountdown(double AIntro, int64_t ACueIn, int64_t AAJPosStart);
// The countdown at the outro: from the outro mark to the mix point, plus the next track's
// intro from its start.
int64_t OutroCountdown(int64_t AOutro, int64_t AMix, double ANextIntro, int64_t ANextStart, int64_t AAJPosStart);
// The seek position of a right click at AX on a bar AWidth wide showing ALen (0 reads 1).
int64_t SeekPosition(int64_t ALen, int AX, int AWidth);
TNPVisMode NextVisMode(TNPVisMode AMode);
// The focus text of the now-playing bar while playing.
QString RemainingFocusText(int64_t ARemainingMs, int AListeners);
// The bar's hint: the title, a space, two line breaks and the mouse help.
QString NowPlayingHint(const QString &ATitle);

} // namespace vc
