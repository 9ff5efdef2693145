/*
 * Turns a command line into arguments and quotes single arguments back, as two inverse halves. The
 * splitter walks the text once, building one argument at a time; the quoter doubles backslashes
 * just where the splitter would halve them, so the two must change together.
 */
#include "platform/winapi/cmdline.h"

namespace {

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

} // namespace

namespace vc {

QStringList SplitCommandLine(const QString &ACmdLine)
{
    QStringList args;
    QString cur;
    bool inQuotes = false;
    // Kept apart from cur being empty, so that "" still yields an empty argument.
    bool haveArg = false;
    const qsizetype n = ACmdLine.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = ACmdLine.at(i);
        if (c == QLatin1Char('\\')) {
            qsizetype k = 0;
            while (i + k < n && ACmdLine.at(i + k) == QLatin1Char('\\'))
                ++k;
            haveArg = true;
            // Three backslashes and a quote give one backslash and a literal quote, four
            // characters consumed. Two give one backslash, and the quote is left for the next
            // round.
            if (i + k < n && ACmdLine.at(i + k) == QLatin1Char('"')) {
                cur += QString(k / 2, QLatin1Char('\\'));
                if (k % 2 == 1) {
                    cur += QLatin1Char('"');
                    i += k + 1;
                } else {
                    i += k;   // the quote opens or closes a group
                }
            } else {
                cur += QString(k, QLatin1Char('\\'));
                i += k;
            }
        } else if (c == QLatin1Char('"')) {
            haveArg = true;
            if (inQuotes && i + 1 < n && ACmdLine.at(i + 1) == QLatin1Char('"')) {
                cur += QLatin1Char('"');
                i += 2;
            } else {
                inQuotes = !inQuotes;
                ++i;
            }
        } else if (!inQuotes && IsBlank(c)) {
            if (haveArg) {
                args << cur;
                cur.clear();
                haveArg = false;
            }
            ++i;
        } else {
            cur += c;
            haveArg = true;
            ++i;
        }
    }
    // The last argument has no blank after it; an unclosed quote simply ends with the text.
    if (haveArg)
        args << cur;
    return args;
}

QString QuoteCommandLineArg(const QString &AArg)
{
    // An empty argument must be quoted or it would vanish from the line.
    bool plain = !AArg.isEmpty();
    for (const QChar c : AArg)
        if (IsBlank(c) || c == QLatin1Char('"'))
            plain = false;
    if (plain)
        return AArg;
    QString out = QStringLiteral("\"");
    qsizetype slashes = 0;
    for (const QChar c : AArg) {
        if (c == QLatin1Char('\\')) {
            ++slashes;
            continue;
        }
        if (c == QLatin1Char('"')) {
            out += QString(slashes * 2 + 1, QLatin1Char('\\'));
            out += QLatin1Char('"');
        } else {
            out += QString(slashes, QLatin1Char('\\'));
            out += c;
        }
        slashes = 0;
    }
    out += QString(slashes * 2, QLatin1Char('\\'));
    out += QLatin1Char('"');
    return out;
}

} // namespace vc
