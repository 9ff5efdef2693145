/*
 * Decides whether an address may be opened and whether an answer is a playlist, and turns a
 * playlist body into a list of addresses. The functions keep no state. parseRemotePlaylist()
 * collects candidate lines in one of two formats, then passes each through isNetworkUrl(), so both
 * formats share one filter.
 */
#include "platform/audiolib/net_playlist.h"

#include <QUrl>

#include <algorithm>
#include <map>

namespace vc::net {

bool isNetworkUrl(const QByteArray &url)
{
    const QUrl u(QString::fromUtf8(url.trimmed()), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool looksLikePlaylist(const QByteArray &contentType, const QByteArray &url)
{
    QByteArray type = contentType;
    const qsizetype semi = type.indexOf(';');
    if (semi >= 0)
        type.truncate(semi);
    type = type.trimmed().toLower();
    static const char *const kTypes[] = {"audio/x-scpls", "audio/scpls", "application/pls+xml",
                                         "audio/x-mpegurl", "audio/mpegurl", "application/x-mpegurl"};
    for (const char *t : kTypes)
        if (type == t)
            return true;
    // Reached when the Content-Type matched nothing. Taking the path drops the query, so
    // "/live.pls?id=3" still counts.
    const QString path = QUrl(QString::fromUtf8(url)).path().toLower();
    return path.endsWith(QLatin1String(".pls")) || path.endsWith(QLatin1String(".m3u"));
}

PlaylistEntries parseRemotePlaylist(const QByteArray &body)
{
    PlaylistEntries result;
    const QByteArray text = body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body;
    const QList<QByteArray> lines = text.split('\n');
    if (text.contains("#EXT-X-")) {
        result.kind = PlaylistKind::Hls;
        return result;
    }
    std::map<int, QByteArray> pls;
    bool plsSection = false;
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.compare("[playlist]", Qt::CaseInsensitive) == 0)
            plsSection = true;
        const qsizetype eq = line.indexOf('=');
        // "File1=x" has its "=" at 5, so the number is the one character from 4. "File=" fails the
        // test, as it has no number.
        if (eq > 4 && line.left(4).compare("File", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int n = line.mid(4, eq - 4).toInt(&ok);
            // For a repeated number the first entry stays. The map sorts by number, so File10
            // comes after File2.
            if (ok && pls.find(n) == pls.end())
                pls[n] = line.mid(eq + 1).trimmed();
        }
    }
    QList<QByteArray> candidates;
    // A "[playlist]" line without any entry still means PLS, so its other lines are not taken for
    // M3U addresses.
    if (plsSection || !pls.empty()) {
        result.kind = PlaylistKind::Pls;
        for (const auto &[n, entry] : pls)
            candidates.append(entry);
    } else {
        result.kind = PlaylistKind::M3u;
        for (QByteArray line : lines) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            candidates.append(line);
        }
    }
    for (const QByteArray &c : candidates) {
        if (isNetworkUrl(c))
            result.entries.append(c);
        else
            ++result.refused;
    }
    return result;
}

} // namespace vc::net
