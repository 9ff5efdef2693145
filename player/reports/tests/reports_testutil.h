#pragma once
// The settings module of a fresh installation, started once per test process for the
// reports' tests.
#include "core/settingsstartup.h"
#include "player/playout/playerservices.h"

#include "testsupport/testutil.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <mutex>

namespace reportstest {

inline TPlayerIni *EnsurePlayerSettings()
{
    if (!PlayerIni()) {
        static QTemporaryDir prog;
        vc::StartSettingsModule(prog.filePath(QStringLiteral("player")), {});
    }
    return PlayerIni();
}

// The main log's lines as "<kind> <text>", from any thread.
struct TLogSink : vc::IMainLogService
{
    std::mutex Lock;
    QStringList Lines;
    void WriteMainLog(const QString &AText, int AKind) override
    {
        std::lock_guard l(Lock);
        Lines << QStringLiteral("%1 %2").arg(AKind).arg(AText);
    }
    QStringList Take()
    {
        std::lock_guard l(Lock);
        QStringList r = Lines;
        Lines.clear();
        return r;
    }
    bool Has(const QString &AText)
    {
        std::lock_guard l(Lock);
        return Lines.contains(AText);
    }
    // The first line that starts with APrefix; empty when none.
    QString Starting(const QString &APrefix)
    {
        std::lock_guard l(Lock);
        for (const QString &s : Lines)
            if (s.startsWith(APrefix))
                return s;
        return {};
    }
};

// Integrated loudness (LUFS) as ffmpeg's own filter reads it; NaN when it cannot.
inline double FfmpegLoudness(const QString &AFile)
{
    QByteArray out;
    if (vctest::runProgram(QStringLiteral("ffmpeg"), {"-hide_banner", "-nostats", "-i", AFile, "-af", "ebur128",
                                                    "-f", "null", "-"}, &out, 120000) != 0)
        return NAN;
    const QRegularExpression re(QStringLiteral("I:\\s+(-?[0-9.]+) LUFS"));
    auto it = re.globalMatch(QString::fromUtf8(out));
    double v = NAN;
    while (it.hasNext())
        v = it.next().captured(1).toDouble(); // the summary comes last
    return v;
}

} // namespace reportstest
