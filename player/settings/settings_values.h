#pragma once
// The conversions between what the options dialog shows and what the settings hold:
// milliseconds shown as seconds, linear thresholds shown in dB, the time-zone offset,
// percentage lists and the older now-playing export format. Pure functions, no window.
#include <QString>
#include <QStringList>

namespace vc {

// Thresholds are linear amplitudes, shown in dB; the amplitude is kept within 0.0001..1000
// before it is converted.
constexpr double MinThresholdAmp = 0.0001;
constexpr double MaxThresholdAmp = 1000.0;
double ThresholdToDb(double AAmplitude);
double DbToThreshold(double ADb);

// Seconds typed in a box become whole milliseconds, rounded (a cut would turn 2.01 s,
// held as 2.00999..., into 2009 ms).
int SecondsToMs(double ASeconds);
double MsToSeconds(int AMs);
// The whole seconds of a time in milliseconds (the remainder dropped).
int MsToWholeSeconds(int AMs);

// The time-zone offset: "+hh:mm:ss" (always stored so), the older "+h:30" / "-hh:00", or "0".
struct TTimeZoneParts
{
    bool Negative = false;
    int Hours = 0;
    int Minutes = 0;
    int Seconds = 0;
};
// False when the text has none of the known forms (the boxes keep what they hold).
bool ParseTimeZoneOffset(const QString &AText, TTimeZoneParts &AParts);
QString FormatTimeZoneOffset(const TTimeZoneParts &AParts);

// The number of a "125%" entry; AFallback when the text is no number.
int PercentEntryValue(const QString &AText, int AFallback = 100);

// Older export settings: iExportFormat 3 is the template, 2 text, 1 text in ANSI; other
// values change nothing. Returns the format and encoding to show.
void ConvertOldExportFormat(int AOldFormat, int &AFormat, int &AEncoding);

// A new remote-control password: ALength characters, each drawn uniformly from the 62
// letters and digits by the system's random source.
QString GeneratePassword(int ALength = 10);
// A file picked for a setting that may name the data folder: inside ADataFolder (whole
// path components, case-sensitive) it is stored as "\" and the rest, else whole.
QString DataFolderName(const QString &APath, const QString &ADataFolder);

// The silence detector's interval: minutes, s53 ("m"), seconds with two digits, s66 ("s").
QString SilenceIntervalText(int ASeconds);

// The four built-in style names, whatever the letter case.
bool IsReservedStyleName(const QString &AName);
// A style name that can be a file name in the style folder: not empty, no path separator,
// no "..", not reserved.
bool IsUsableStyleName(const QString &AName);

} // namespace vc
