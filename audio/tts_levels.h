#pragma once
// Helpers of the speech and time-announcement engines.
#include <QString>
#include <QStringList>

namespace vc {

// Levelling gain for synthesized speech with the given peak (dBFS): brings the peak to
// 0 dBFS but never boosts by more than AMaxBoostDb, so near-silent output is not blown
// up into noise. A file without a finite peak gets no gain.
double SpeechLevelGain(double APeakDb, double AMaxBoostDb = 20.0);
// The first announcement file in AFolder, in the listing sorted by name, whose name
// without extension contains AName ("voice_h07.mp3" for "h07"; case does not matter);
// empty when there is none.
QString FindAnnouncementFile(const QString &AFolder, const QString &AName);
// The two names for a time: "hHH" and "mMM", or "hHHo" and "-" on the full hour.
void AnnouncementNames(int AHour, int AMinute, QString &AFirst, QString &ASecond);

} // namespace vc
