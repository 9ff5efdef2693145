#pragma once
// The report made without a window for the player: "--silent=" with parts separated by ","
// or "--create=" with parts separated by "|": output path without extension, format
// ("csv", "pdf", "rtf"), first day, last day ("yyyy-mm-dd"; day "00" is the month's last),
// report type ("list", else play counts) and, optionally, the field numbers (",").
#include "logvista/lv_report.h"

#include <QChar>
#include <QString>

class TReportsIni;

namespace vc::lv {

struct TSilentRun
{
    bool Ok = false;
    QString Error;    // why it failed
    QString FileName; // the file written
    QString Warning;  // the days that could not be read, when others could
};

// The parts of a "--silent=" / "--create=" argument (empty parts kept).
QStringList SilentParts(const QString &AParams, QChar ASeparator);
// Builds and writes the report; every failure (too few parts, a day that cannot be read, a
// format it cannot write, a file that cannot be written) leaves Ok false. Nothing is ever
// shown.
TSilentRun RunSilentReport(const QStringList &AParts, const TReportsIni &AIni,
                           const TTrackSources &ASources = TTrackSources::Default());

} // namespace vc::lv
