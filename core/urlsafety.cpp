#include "core/urlsafety.h"

#include <QUrl>

namespace {

bool EndsAuthority(QChar c)
{
    return c == u'/' || c == u'?' || c == u'#' || c.isSpace();
}

} // namespace

QString StripUrlCredentials(const QString &AText)
{
    QString r = AText;
    qsizetype from = 0;
    for (;;) {
        const qsizetype sep = r.indexOf(QLatin1String("://"), from);
        if (sep < 0)
            break;
        const qsizetype start = sep + 3;
        qsizetype end = start;
        while (end < r.size() && !EndsAuthority(r.at(end)))
            ++end;
        // The host follows the last "@": a password may itself hold an "@".
        const qsizetype at = r.lastIndexOf(u'@', end - 1);
        if (at >= start) {
            r.remove(start, at + 1 - start);
            end -= at + 1 - start;
        }
        from = end;
    }
    return r;
}

bool IsNetworkStreamAddress(const QString &AAddress, QString *AError)
{
    const QString shown = StripUrlCredentials(AAddress);
    auto fail = [&](const QString &why) {
        if (AError)
            *AError = why;
        return false;
    };
    if (AAddress.isEmpty())
        return fail(QStringLiteral("The stream address is empty."));
    for (const QChar c : AAddress)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return fail(QStringLiteral("The stream address \"%1\" contains blanks or control characters.")
                            .arg(shown));
    const QUrl url(AAddress, QUrl::StrictMode);
    if (!url.isValid())
        return fail(QStringLiteral("The stream address \"%1\" is not a valid address.").arg(shown));
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    if (scheme != u"http" && scheme != u"https" && scheme != u"ftp" && scheme != u"mms")
        return fail(QStringLiteral("The stream address \"%1\" does not use a network protocol "
                                   "(http, https, ftp or mms).")
                        .arg(shown));
    if (url.host().isEmpty())
        return fail(QStringLiteral("The stream address \"%1\" names no server.").arg(shown));
    return true;
}
