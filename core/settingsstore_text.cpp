#include "core/settingsstore.h"
#include "core/settingsstore_tree.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vc {

QString FormatStoreFloat(double AValue)
{
    if (std::isnan(AValue))
        return QStringLiteral("NAN");
    if (std::isinf(AValue))
        return AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Round to 16 significant digits, but never beyond 18 decimals.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15e", AValue);
    const char *ep = std::strchr(buf, 'e');
    const int exp10 = ep ? std::atoi(ep + 1) : 0;
    if (AValue != 0 && exp10 >= 16) {
        // More digits before the point than the precision: scientific form.
        QString mant = QString::fromLatin1(buf, int(ep - buf));
        if (mant.contains(QLatin1Char('.'))) {
            while (mant.endsWith(QLatin1Char('0')))
                mant.chop(1);
            if (mant.endsWith(QLatin1Char('.')))
                mant.chop(1);
        }
        return mant + QLatin1Char('E') + QString::number(exp10);
    }
    QString digits; // significant digits, the first one before the point at 10^exp10
    int firstExp = exp10;
    if (15 - exp10 <= 18) {
        for (const char *p = buf; p < ep; ++p)
            if (*p >= '0' && *p <= '9')
                digits += QLatin1Char(*p);
    } else {
        std::snprintf(buf, sizeof buf, "%.18f", std::fabs(AValue));
        const char *dot = std::strchr(buf, '.');
        QString all = QString::fromLatin1(buf, int(dot - buf)) + QString::fromLatin1(dot + 1);
        firstExp = int(dot - buf) - 1;
        digits = all;
    }
    // Lay the digits out with 18 decimals.
    QString intPart, frac;
    for (int i = 0; i < digits.size(); ++i) {
        const int pos = firstExp - i;
        if (pos >= 0)
            intPart += digits[i];
        else if (pos >= -18)
            frac += digits[i];
    }
    // Leading zeros of the fraction when the first digit lies below the point.
    if (firstExp < -1)
        frac = QString(qMin(18, -firstExp - 1), QLatin1Char('0')) + frac;
    frac = frac.left(18);
    while (frac.size() < 18)
        frac += QLatin1Char('0');
    // Zeros of the integer part beyond the digits given.
    if (firstExp >= 0 && intPart.size() < firstExp + 1)
        intPart += QString(firstExp + 1 - intPart.size(), QLatin1Char('0'));
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    bool allZero = true;
    for (QChar c : intPart + frac)
        if (c != QLatin1Char('0'))
            allZero = false;
    return (AValue < 0 && !allZero ? QStringLiteral("-") : QString()) + intPart + QLatin1Char('.') + frac;
}

} // namespace vc

// ======================================================================================
// Text form: writer
// ======================================================================================

namespace vc::store {

namespace {

QString FormatGeneral(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(QLatin1Char('E'));
    if (e >= 0) {
        QString mant = s.left(e);
        QString ex = s.mid(e + 1);
        bool neg = ex.startsWith(QLatin1Char('-'));
        if (ex.startsWith(QLatin1Char('+')) || neg)
            ex.remove(0, 1);
        while (ex.size() > 1 && ex.startsWith(QLatin1Char('0')))
            ex.remove(0, 1);
        s = mant + QLatin1Char('E') + (neg ? QStringLiteral("-") : QString()) + ex;
    }
    return s;
}

class TextWriter
{
public:
    QString Out;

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
    static constexpr int LineLength = 64;

    void Indent() { Out += QString(Level * 2, QLatin1Char(' ')); }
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
        if (L == 0) {
            Out += QLatin1String("''");
            return;
        }
        ++Level;
        if (L > LineLength)
            NewLine();
        int i = 0, k = 0;
        do {
            bool lineBreak = false;
            const char16_t c = w[i].unicode();
            if (c >= 32 && c != '\'' && c <= 127) {
                const int j = i;
                do {
                    ++i;
                } while (!(i >= L || w[i].unicode() < 32 || w[i] == QLatin1Char('\'') || (i - k) >= LineLength ||
                           w[i].unicode() > 127));
                if (i - k >= LineLength)
                    lineBreak = true;
                Out += QLatin1Char('\'') + w.mid(j, i - j) + QLatin1Char('\'');
            } else {
                Out += QLatin1Char('#') + QString::number(c);
                ++i;
                if (i - k >= LineLength)
                    lineBreak = true;
            }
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
        case vaDouble: Out += vc::FormatStoreFloat(v.Float); break;
        case vaSingle: Out += FormatGeneral(double(float(v.Float))) + QLatin1Char('s'); break;
        case vaCurrency: Out += FormatGeneral(double(v.Int)) + QLatin1Char('c'); break;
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
    bool ascii = true;
    for (QChar c : w.Out)
        if (c.unicode() > 127) {
            ascii = false;
            break;
        }
    if (ascii)
        return w.Out.toLatin1();
    return QByteArray("\xEF\xBB\xBF", 3) + w.Out.toUtf8();
}

} // namespace vc::store
