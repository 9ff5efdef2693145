#include "core/urlsafety.h"

#include <QUrl>

namespace {

bool EndsAuthority(QChar c)
{
    return c == u'/' || c == u'?' || c == u'#' || c.isSpace();
}

bool IsSchemeChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.';
}

// An address the URL parser reads the way every other reader does: a scheme, an
// authority, and no second authority hiding in the path ("http://a://u:pw@host/").
bool ParsesPlainly(const QUrl &AURL)
{
    return AURL.isValid() && !AURL.scheme().isEmpty() && !AURL.path().startsWith(QLatin1String("//"));
}

} // namespace

namespace {

// One pass over the text, each address once.
QString StripCredentialsOnce(const QString &AText)
{
    QString r = AText;
    qsizetype from = 0;
    for (;;) {
        const qsizetype sep = r.indexOf(QLatin1String("://"), from);
        if (sep < 0)
            break;
        const qsizetype start = sep + 3;
        qsizetype schemeStart = sep;
        while (schemeStart > 0 && IsSchemeChar(r.at(schemeStart - 1)))
            --schemeStart;
        qsizetype tokenEnd = start;
        while (tokenEnd < r.size() && !r.at(tokenEnd).isSpace())
            ++tokenEnd;
        qsizetype authEnd = start;
        while (authEnd < tokenEnd && !EndsAuthority(r.at(authEnd)))
            ++authEnd;
        qsizetype at = -1;
        if (ParsesPlainly(QUrl(r.mid(schemeStart, tokenEnd - schemeStart), QUrl::StrictMode))) {
            // The user part as the parser sees it: up to the last "@" of the authority (a
            // password may itself hold an "@"); an "@" further on is path, query or fragment.
            at = r.lastIndexOf(u'@', authEnd - 1);
        } else {
            // Not an address the parser reads: a "/", "?", "#" or blank may be part of a
            // password, so everything up to the last "@" before the next address or line
            // goes.
            qsizetype regionEnd = r.indexOf(QLatin1String("://"), start);
            if (regionEnd < 0)
                regionEnd = r.size();
            const qsizetype nl = r.indexOf(u'\n', start);
            if (nl >= 0 && nl < regionEnd)
                regionEnd = nl;
            at = r.lastIndexOf(u'@', regionEnd - 1);
        }
        if (at >= start)
            r.remove(start, at + 1 - start);
        from = start;
    }
    return r;
}

} // namespace

QString StripUrlCredentials(const QString &AText)
{
    // An address runs on to the next blank, so removing a later address's user part can
    // change how an earlier one reads; passes go on until nothing changes (each one only
    // removes), so a stripped text strips to itself.
    QString r = AText;
    for (;;) {
        QString next = StripCredentialsOnce(r);
        if (next.size() == r.size())
            return r;
        r = std::move(next);
    }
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
    if (!url.isValid() || (!url.scheme().isEmpty() && !ParsesPlainly(url)))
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
