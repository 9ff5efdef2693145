/*
 * Writes an Object tree in the text form that TextToTree reads. TreeToText runs a TextWriter,
 * which walks objects, properties and values recursively and appends to one string, with Level
 * giving the indentation of each new line. Floats go through two formatters: FormatStoreFloat for
 * plain ones and FormatGeneral for singles and dates, which carry a suffix. The result is encoded
 * at the end, once it is known whether it holds more than ASCII.
 */
#include "core/settingsstore.h"
#include "core/settingsstore_tree.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vc {

namespace {

// The fewest significant digits that read back as exactly this value, and the power of
// ten of the first one.
void ShortestDigits(double AValue, QString &ADigits, int &AExp10)
{
    char buf[64];
    // Without a precision to_chars gives the shortest digits that read back exactly: 1500 becomes
    // "1.5e+03", so the digits are "15" and the exponent 3. The sign is dropped here and put back
    // by the caller. One byte stays free for the terminator that atoi needs.
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(AValue), std::chars_format::scientific);
    *r.ptr = '\0';
    const char *e = std::find(buf, r.ptr, 'e');
    ADigits.clear();
    for (const char *p = buf; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            ADigits += QLatin1Char(*p);
    AExp10 = e < r.ptr ? std::atoi(e + 1) : 0;
}

// Digits "15" with exponent 20 give "1.5E20"; a single digit gets no point, as in "1E20".
QString Scientific(bool ANegative, const QString &ADigits, int AExp10)
{
    QString m = ADigits.left(1);
    if (ADigits.size() > 1)
        m += QLatin1Char('.') + ADigits.mid(1);
    return (ANegative ? QStringLiteral("-") : QString()) + m + QLatin1Char('E') + QString::number(AExp10);
}

} // namespace

QString FormatStoreFloat(double AValue)
{
    if (std::isnan(AValue))
        return QStringLiteral("NAN");
    if (std::isinf(AValue))
        return AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // True for negative zero as well, so both zeros give the same text without a sign.
    if (AValue == 0)
        return QStringLiteral("0.000000000000000000");
    // Fixed notation with 18 decimals, or more where the value needs them to read back
    // exactly; scientific form for large numbers and for those beyond 10^-18.
    QString digits;
    int exp10 = 0;
    ShortestDigits(AValue, digits, exp10);
    const bool neg = AValue < 0;
    // For 0.25 the digits are "25" and exp10 is -1, so the last digit stands at 10^-2.
    const int lastPos = exp10 - int(digits.size()) + 1; // power of ten of the last digit
    if (exp10 >= 16 || exp10 < -18)
        return Scientific(neg, digits, exp10);
    // 1.2345E-17 has its last digit at 10^-21 and so gets 21 decimals instead of 18.
    const int decimals = qMax(18, -lastPos);
    QString intPart, frac;
    // Walks the powers of ten downwards and fills places outside the digits with zeros. 0.25
    // starts at pos 0, where i is -1, and gives "0", then "2", "5" and zeros. Starting at 0 or
    // above ensures a digit before the point; the parser does not take a leading "." as a number.
    for (int pos = qMax(exp10, 0); pos >= -decimals; --pos) {
        const int i = exp10 - pos;
        const QChar d = i >= 0 && i < digits.size() ? digits[i] : QLatin1Char('0');
        if (pos >= 0)
            intPart += d;
        else
            frac += d;
    }
    return (neg ? QStringLiteral("-") : QString()) + intPart + QLatin1Char('.') + frac;
}

} // namespace vc

// ======================================================================================
// Text form: writer
// ======================================================================================

namespace vc::store {

namespace {

// The shortest text that reads back as exactly this value (a single as a single).
template <class F>
QString FormatGeneral(F v)
{
    // The type matters: as a float 0.1 is written "0.1", while the same value widened to double
    // would need many more digits.
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    const int e = int(s.indexOf(QLatin1Char('e')));
    // Brings the exponent into the form Scientific uses, without "+" and leading zeros: "1e+20"
    // becomes "1E20" and "1e-07" becomes "1E-7".
    if (e >= 0) {
        QString ex = s.mid(e + 1);
        const bool neg = ex.startsWith(QLatin1Char('-'));
        if (ex.startsWith(QLatin1Char('+')) || neg)
            ex.remove(0, 1);
        while (ex.size() > 1 && ex.startsWith(QLatin1Char('0')))
            ex.remove(0, 1);
        s = s.left(e) + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + ex;
    }
    return s;
}

class TextWriter
{
public:
    QString Out;

    // Properties are written before child objects, the order ParseObject requires. An object
    // without a name gets its class alone, which the parser also takes as the class.
    void WriteObject(const Object &o)
    {
        Indent();
        if (o.Flags & 1)
            Out += QLatin1String("inherited ");
        else if (o.Flags & 4)
            Out += QLatin1String("inline ");
        else
            Out += QLatin1String("object ");
        if (!o.Name.isEmpty())
            Out += o.Name + QLatin1String(": ");
        Out += o.ClassName;
        if (o.Flags & 2)
            Out += QLatin1String(" [") + QString::number(o.ChildPos) + QLatin1Char(']');
        Out += QLatin1String("\r\n");
        ++Level;
        for (const Property &p : o.Props)
            WriteProperty(p);
        for (const Object &c : o.Children)
            WriteObject(c);
        --Level;
        Indent();
        Out += QLatin1String("end\r\n");
    }

private:
    int Level = 0;
    // Counts characters of the string value, not of the written text, where quotes and codes take
    // more room.
    static constexpr int LineLength = 64;

    void Indent() { Out += QString(Level * 2, QLatin1Char(' ')); }
    // Uses the Level of the moment, so callers raise it before they break the line.
    void NewLine()
    {
        Out += QLatin1String("\r\n");
        Indent();
    }
    void WriteProperty(const Property &p)
    {
        Indent();
        Out += p.Name + QLatin1String(" = ");
        WriteValue(p.V);
        Out += QLatin1String("\r\n");
    }
    void WriteString(const QString &w)
    {
        const int L = int(w.size());
        // Must be handled first, since the loop below reads a character before it tests the
        // length.
        if (L == 0) {
            Out += QLatin1String("''");
            return;
        }
        ++Level;
        if (L > LineLength)
            NewLine();
        // i is the next character to write, k the first one on the current line.
        int i = 0, k = 0;
        do {
            bool lineBreak = false;
            const char16_t c = w[i].unicode();
            if (c >= 32 && c != '\'' && c <= 127) {
                const int j = i;
                // The first character is already tested, so the run holds at least one. It ends at
                // a quote, at a control or non-ASCII character, or when the line is full.
                do {
                    ++i;
                } while (!(i >= L || w[i].unicode() < 32 || w[i] == QLatin1Char('\'') || (i - k) >= LineLength ||
                           w[i].unicode() > 127));
                if (i - k >= LineLength)
                    lineBreak = true;
                Out += QLatin1Char('\'') + w.mid(j, i - j) + QLatin1Char('\'');
            } else {
                // Quotes are written as codes too, so it's becomes 'it'#39's'. With non-ASCII
                // characters as codes as well, string values add only ASCII to the output.
                Out += QLatin1Char('#') + QString::number(c);
                ++i;
                if (i - k >= LineLength)
                    lineBreak = true;
            }
            // The "+" is written only if more follows, because the parser demands a string behind
            // it. 100 plain letters give a line of 64, a "+" and a line of 36.
            if (lineBreak && i < L) {
                Out += QLatin1String(" +");
                NewLine();
                k = i;
            }
        } while (i < L);
        --Level;
    }
    void WriteValue(const Value &v)
    {
        switch (v.Type) {
        case vaList:
            Out += QLatin1Char('(');
            ++Level;
            for (const Value &e : v.List) {
                NewLine();
                WriteValue(e);
            }
            --Level;
            Out += QLatin1Char(')');
            break;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64: Out += QString::number(v.Int); break;
        case vaExtended:
        // Written without a suffix, so a vaDouble is read back as vaExtended.
        case vaDouble: Out += vc::FormatStoreFloat(v.Float); break;
        case vaSingle: Out += FormatGeneral(float(v.Float)) + QLatin1Char('s'); break;
        // The stored integer, already times 10000, goes out unscaled, as the parser expects it.
        case vaCurrency: Out += QString::number(v.Int) + QLatin1Char('c'); break;
        case vaDate: Out += FormatGeneral(v.Float) + QLatin1Char('d'); break;
        case vaString:
        case vaLString:
        case vaWString:
        case vaUTF8String: WriteString(v.Str); break;
        case vaIdent: Out += v.Str; break;
        case vaNull: Out += QLatin1String("Null"); break;
        case vaFalse: Out += QLatin1String("False"); break;
        case vaTrue: Out += QLatin1String("True"); break;
        case vaNil: Out += QLatin1String("nil"); break;
        case vaBinary: {
            Out += QLatin1Char('{');
            ++Level;
            // Values under 32 bytes stay on the line of the brace. From 32 bytes on, each group of
            // 32 gets its own line of 64 digits; 40 bytes give lines of 64 and 16.
            const bool multi = v.Bin.size() >= 32;
            for (qsizetype off = 0; off < v.Bin.size(); off += 32) {
                if (multi)
                    NewLine();
                Out += QString::fromLatin1(v.Bin.mid(off, 32).toHex().toUpper());
            }
            --Level;
            Out += QLatin1Char('}');
            break;
        }
        case vaSet: Out += QLatin1Char('[') + v.Set.join(QLatin1String(", ")) + QLatin1Char(']'); break;
        case vaCollection:
            Out += QLatin1Char('<');
            ++Level;
            for (const Item &it : v.Items) {
                NewLine();
                Out += QLatin1String("item");
                if (it.HasIndex)
                    Out += QLatin1String(" [") + QString::number(it.Index) + QLatin1Char(']');
                Out += QLatin1String("\r\n");
                // Properties stand one level deeper than their "item", and the "end" goes back to
                // its level.
                ++Level;
                for (const Property &p : it.Props)
                    WriteProperty(p);
                --Level;
                Indent();
                Out += QLatin1String("end");
            }
            --Level;
            Out += QLatin1Char('>');
            break;
        }
    }
};

} // namespace

QByteArray TreeToText(const Object &root)
{
    TextWriter w;
    w.WriteObject(root);
    // Only names, identifiers and set elements can bring in characters above 127.
    bool ascii = true;
    for (QChar c : w.Out)
        if (c.unicode() > 127) {
            ascii = false;
            break;
        }
    if (ascii)
        return w.Out.toLatin1();
    // The mark is required: without it DecodeText would read these bytes as Windows-1252.
    return QByteArray("\xEF\xBB\xBF", 3) + w.Out.toUtf8();
}

} // namespace vc::store
