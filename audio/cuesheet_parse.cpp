#include "audio/cuesheet_parse.h"

#include <QFile>
#include <QStringDecoder>

#include <cmath>

namespace vc {
namespace {

QString StripOneQuotePair(const QString &S)
{
    if (S.size() >= 2 && S.startsWith(u'"') && S.endsWith(u'"'))
        return S.mid(1, S.size() - 2);
    return S;
}

int FieldInt(const QString &S)
{
    bool ok = false;
    const int v = S.trimmed().toInt(&ok);
    return ok ? v : 0;
}

int64_t RoundHalfEven(double V)
{
    return int64_t(std::nearbyint(V)); // default rounding mode: halves to even
}

} // namespace

std::vector<TCueData> ParseCueSheet(const QStringList &ALines)
{
    std::vector<TCueData> list;
    for (const QString &raw : ALines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("TRACK "))) {
            list.emplace_back();
            continue;
        }
        if (list.empty())
            continue;
        TCueData &d = list.back();
        if (line.startsWith(QLatin1String("TITLE ")))
            d.Title = StripOneQuotePair(line.mid(6).trimmed());
        else if (line.startsWith(QLatin1String("PERFORMER ")))
            d.Artist = StripOneQuotePair(line.mid(10).trimmed());
        else if (line.startsWith(QLatin1String("INDEX 01 "))) {
            const QStringList f = line.mid(9).trimmed().split(u':');
            if (f.size() == 3) {
                const double secs = FieldInt(f[1]) + FieldInt(f[0]) * 60.0 + FieldInt(f[2]) / 75.0;
                d.Pos = RoundHalfEven(secs * 1000.0);
            }
        }
    }
    return list;
}

bool LoadCueSheetLines(const QString &AFileName, QStringList &ALines)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    QString text;
    if (data.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(data.mid(3));
    else if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder dec(data.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = dec.decode(data.mid(2));
    } else {
        QStringDecoder dec("windows-1252");
        text = dec.isValid() ? QString(dec.decode(data)) : QString::fromLatin1(data);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    ALines = text.split(u'\n');
    return true;
}

int FindCueIndex(const std::vector<TCueData> &AList, int AFrom, int64_t APos)
{
    int idx = -1;
    for (int i = std::max(AFrom, 0); i < int(AList.size()); ++i) {
        if (AList[size_t(i)].Pos < APos)
            idx = i;
        else
            break;
    }
    return idx;
}

} // namespace vc
