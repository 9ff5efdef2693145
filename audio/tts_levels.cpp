#include "audio/tts_levels.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vc {

double SpeechLevelGain(double APeakDb, double AMaxBoostDb)
{
    if (!std::isfinite(APeakDb))
        return 0;
    return std::min(-APeakDb, AMaxBoostDb);
}

QString FindAnnouncementFile(const QString &AFolder, const QString &AName)
{
    // Regular files only (no FIFOs or devices), in name order rather than the file
    // system's, so the same file is found on every machine.
    QFileInfoList files = QDir(AFolder).entryInfoList(QDir::Files, QDir::NoSort);
    std::sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return QString::compare(a.fileName(), b.fileName()) < 0;
    });
    for (const QFileInfo &fi : files)
        if (fi.completeBaseName().contains(AName, Qt::CaseInsensitive))
            return fi.absoluteFilePath();
    return {};
}

void AnnouncementNames(int AHour, int AMinute, QString &AFirst, QString &ASecond)
{
    const QString hh = QStringLiteral("%1").arg(AHour, 2, 10, QChar(u'0'));
    if (AMinute != 0) {
        AFirst = QStringLiteral("h") + hh;
        ASecond = QStringLiteral("m%1").arg(AMinute, 2, 10, QChar(u'0'));
    } else {
        AFirst = QStringLiteral("h") + hh + QStringLiteral("o");
        ASecond = QStringLiteral("-");
    }
}

} // namespace vc
