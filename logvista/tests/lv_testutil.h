#pragma once
// Daily play reports for the report tests: written by the player's own report writer, or by
// Python as another program would, and a locale set for one test.
#include "core/log.h"
#include "core/playlistentry.h"
#include "logvista/lv_report.h"
#include "player/reports/vc_mainlog.h"
#include "testsupport/testutil.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QTime>
#include <memory>

#include <ostream>

inline void PrintTo(const QString &S, std::ostream *os)
{
    *os << '"' << S.toStdString() << '"';
}

namespace lvtest {

struct TPlay
{
    QDate Day;
    QTime Time;
    QString Title;   // the displayed title (the line's third field)
    QString FN;
    int DurationMs = 0; // 0: no track element
    bool Skip = false;
    QString Artist = QStringLiteral("Artist");
    QString Kind;    // "" for a play

    TPlay(QDate ADay, QTime ATime, const char *ATitle, const char *AFN, int ADuration, bool ASkip = false,
          const char *AArtist = "Artist", const char *AKind = "")
        : Day(ADay), Time(ATime), Title(QString::fromUtf8(ATitle)), FN(QString::fromUtf8(AFN)),
          DurationMs(ADuration), Skip(ASkip), Artist(QString::fromUtf8(AArtist)), Kind(QString::fromUtf8(AKind))
    {
    }
};

// Writes the plays into the day files of AFolder the way the player does: the line codec,
// the TRACK element, UTF-16LE through the queued log writer.
inline void WritePlays(const QString &AFolder, const std::vector<TPlay> &APlays, bool A24h = true)
{
    std::map<QDate, std::unique_ptr<TLog>> logs;
    for (const TPlay &p : APlays) {
        auto &log = logs[p.Day];
        if (!log) {
            const QString fn = QDir(AFolder).filePath(p.Day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".csv"));
            log = std::make_unique<TLog>(fn, 0, QStringConverter::Utf16LE);
        }
        QStringList fields{vc::ReportTimeText(p.Time, A24h), p.Kind, p.Title, p.FN};
        if (p.DurationMs > 0) {
            TPlaylistEntry e;
            e.Title = p.Title;
            e.Artist = p.Artist;
            e.Filename = p.FN;
            e.Duration = p.DurationMs;
            e.SkipReport = p.Skip;
            e.VcField[1] = QStringLiteral("custom two");
            fields << vc::ReportTrackElement(e, 7);
        }
        log->Log(vc::EncodeReportLine(fields), false);
    }
    logs.clear(); // writes everything
}

// Sets the default locale for the life of the object.
class TLocaleScope
{
public:
    explicit TLocaleScope(const QLocale &ALocale) : FOld(QLocale()) { QLocale::setDefault(ALocale); }
    ~TLocaleScope() { QLocale::setDefault(FOld); }

private:
    QLocale FOld;
};

inline vc::lv::TTrackSources NoSources()
{
    return {};
}

} // namespace lvtest
