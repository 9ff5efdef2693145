/*
 * Converts between the values the options dialog shows and those the settings hold, and checks or
 * makes a few texts such as style names and passwords. The functions keep no state between calls
 * and need no call order; only the password generator gives a different result each time.
 */
#include "player/settings/settings_values.h"

#include "core/interfacestrings.h"

#include <algorithm>
#include <QRandomGenerator>

#include <cmath>

namespace vc {

double ThresholdToDb(double AAmplitude)
{
    // The limits give -80 dB for 0.0001 and +60 dB for 1000. Without the lower one an amplitude of
    // 0 would give minus infinity.
    return 20.0 * std::log10(std::clamp(AAmplitude, MinThresholdAmp, MaxThresholdAmp));
}

double DbToThreshold(double ADb)
{
    // The inverse within those limits: -20 dB gives 0.1.
    return std::pow(10.0, ADb / 20.0);
}

int SecondsToMs(double ASeconds)
{
    return int(std::lround(ASeconds * 1000.0));
}

double MsToSeconds(int AMs)
{
    return AMs / 1000.0;
}

int MsToWholeSeconds(int AMs)
{
    // Integer division, so 2999 ms gives 2 s.
    return AMs / 1000;
}

namespace {
int Number(const QString &AText)
{
    bool ok = false;
    const int v = AText.toInt(&ok);
    // Text that is no number counts as 0 rather than making the whole offset fail.
    return ok ? v : 0;
}
} // namespace

bool ParseTimeZoneOffset(const QString &AText, TTimeZoneParts &AParts)
{
    if (AText == QLatin1String("0")) {
        AParts = {};
        return true;
    }
    // Nine characters are read by position as "+hh:mm:ss": "-03:30:00" gives negative, 3, 30, 0.
    if (AText.size() == 9) {
        AParts.Negative = AText.startsWith(QLatin1Char('-'));
        AParts.Hours = Number(AText.mid(1, 2));
        AParts.Minutes = Number(AText.mid(4, 2));
        AParts.Seconds = Number(AText.mid(7, 2));
        return true;
    }
    if (AText.size() == 5 || AText.size() == 6) {
        const qsizetype colon = AText.indexOf(QLatin1Char(':'));
        AParts.Negative = AText.startsWith(QLatin1Char('-'));
        AParts.Seconds = 0;
        AParts.Minutes = AText.endsWith(QLatin1String("30")) ? 30 : 0;
        // The hour may have one or two digits, so the colon marks its end: "+5:30" gives 5 and
        // "-10:00" gives 10.
        AParts.Hours = colon > 1 ? Number(AText.mid(1, colon - 1)) : 0;
        return true;
    }
    return false;
}

QString FormatTimeZoneOffset(const TTimeZoneParts &AParts)
{
    return QStringLiteral("%1%2:%3:%4")
        .arg(AParts.Negative ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(AParts.Hours, 2, 10, QLatin1Char('0'))
        .arg(AParts.Minutes, 2, 10, QLatin1Char('0'))
        .arg(AParts.Seconds, 2, 10, QLatin1Char('0'));
}

int PercentEntryValue(const QString &AText, int AFallback)
{
    bool ok = false;
    // The last character is taken as the percent sign and cut off: "125%" gives 125.
    const int v = AText.left(AText.size() - 1).toInt(&ok);
    return ok ? v : AFallback;
}

void ConvertOldExportFormat(int AOldFormat, int &AFormat, int &AEncoding)
{
    switch (AOldFormat) {
    case 3:
        AFormat = 2;
        break;
    case 2:
        AFormat = 1;
        break;
    case 1:
        // Only this case sets the encoding; the others leave the caller's value.
        AFormat = 1;
        AEncoding = 2;
        break;
    default:
        break;
    }
}

bool IsReservedStyleName(const QString &AName)
{
    for (const char *n : {"Light", "Dark", "Flat", "Black"})
        if (AName.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsUsableStyleName(const QString &AName)
{
    // Trimmed before the checks, so " dark " is refused as reserved.
    const QString n = AName.trimmed();
    return !n.isEmpty() && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\'))
           && !n.contains(QLatin1String("..")) && !IsReservedStyleName(n);
}

QString GeneratePassword(int ALength)
{
    static const QString chars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    // A password must not follow from a seed: the system source, never the run-time one.
    QRandomGenerator *g = QRandomGenerator::system();
    QString r;
    for (int i = 0; i < ALength; ++i)
        r += chars.at(int(g->bounded(quint32(chars.size()))));
    return r;
}

QString DataFolderName(const QString &APath, const QString &ADataFolder)
{
    QString folder = ADataFolder;
    // Trailing slashes go first, so "/data/" and "/data" behave alike.
    while (folder.endsWith(u'/'))
        folder.chop(1);
    // The added slash keeps "/database/x" from counting as inside "/data". The folder itself, with
    // nothing after it, is returned whole.
    if (folder.isEmpty() || !APath.startsWith(folder + u'/') || APath.size() <= folder.size() + 1)
        return APath;
    // With folder "/data", "/data/a/b.txt" becomes "\a/b.txt".
    return u'\\' + APath.mid(folder.size() + 1);
}

QString SilenceIntervalText(int ASeconds)
{
    // 125 seconds show as 2 and 05.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(ASeconds / 60)
        .arg(InterfaceString(53))
        .arg(ASeconds % 60, 2, 10, QLatin1Char('0'))
        .arg(InterfaceString(66));
}

} // namespace vc
