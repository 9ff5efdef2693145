#include "core/settingsstore.h"

#include "core/secrets.h"
#include "core/sysutils.h"
#include "core/threadassert.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QMutex>
#include <QRandomGenerator>
#include <QVariant>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ======================================================================================
// Colour and character-set names
// ======================================================================================

namespace {

struct IdentEntry
{
    qint32 Value;
    const char *Name;
};

constexpr qint32 Rgb(unsigned rgb)
{
    // Web colours are given as 0xRRGGBB; stored colours are 0x00BBGGRR.
    return qint32(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

constexpr qint32 C(TColor c)
{
    return qint32(c);
}

const IdentEntry kColors[] = {
    {C(clBlack), "clBlack"},
    {C(clMaroon), "clMaroon"},
    {C(clGreen), "clGreen"},
    {C(clOlive), "clOlive"},
    {C(clNavy), "clNavy"},
    {C(clPurple), "clPurple"},
    {C(clTeal), "clTeal"},
    {C(clGray), "clGray"},
    {C(clSilver), "clSilver"},
    {C(clRed), "clRed"},
    {C(clLime), "clLime"},
    {C(clYellow), "clYellow"},
    {C(clBlue), "clBlue"},
    {C(clFuchsia), "clFuchsia"},
    {C(clAqua), "clAqua"},
    {C(clWhite), "clWhite"},
    {C(clMoneyGreen), "clMoneyGreen"},
    {C(clSkyBlue), "clSkyBlue"},
    {C(clCream), "clCream"},
    {C(clMedGray), "clMedGray"},
    {C(clActiveBorder), "clActiveBorder"},
    {C(clActiveCaption), "clActiveCaption"},
    {C(clAppWorkSpace), "clAppWorkSpace"},
    {C(clBackground), "clBackground"},
    {C(clBtnFace), "clBtnFace"},
    {C(clBtnHighlight), "clBtnHighlight"},
    {C(clBtnShadow), "clBtnShadow"},
    {C(clBtnText), "clBtnText"},
    {C(clCaptionText), "clCaptionText"},
    {C(clDefault), "clDefault"},
    {C(clGradientActiveCaption), "clGradientActiveCaption"},
    {C(clGradientInactiveCaption), "clGradientInactiveCaption"},
    {C(clGrayText), "clGrayText"},
    {C(clHighlight), "clHighlight"},
    {C(clHighlightText), "clHighlightText"},
    {C(clHotLight), "clHotLight"},
    {C(clInactiveBorder), "clInactiveBorder"},
    {C(clInactiveCaption), "clInactiveCaption"},
    {C(clInactiveCaptionText), "clInactiveCaptionText"},
    {C(clInfoBk), "clInfoBk"},
    {C(clInfoText), "clInfoText"},
    {C(clMenu), "clMenu"},
    {C(clMenuBar), "clMenuBar"},
    {C(clMenuHighlight), "clMenuHighlight"},
    {C(clMenuText), "clMenuText"},
    {C(clNone), "clNone"},
    {C(clScrollBar), "clScrollBar"},
    {C(cl3DDkShadow), "cl3DDkShadow"},
    {C(cl3DLight), "cl3DLight"},
    {C(clWindow), "clWindow"},
    {C(clWindowFrame), "clWindowFrame"},
    {C(clWindowText), "clWindowText"},
    // web colours
    {Rgb(0xF0F8FF), "clAliceblue"},
    {Rgb(0xFAEBD7), "clAntiquewhite"},
    {Rgb(0x7FFFD4), "clAquamarine"},
    {Rgb(0xF0FFFF), "clAzure"},
    {Rgb(0xF5F5DC), "clBeige"},
    {Rgb(0xFFE4C4), "clBisque"},
    {Rgb(0xFFEBCD), "clBlanchedalmond"},
    {Rgb(0x8A2BE2), "clBlueviolet"},
    {Rgb(0xA52A2A), "clBrown"},
    {Rgb(0xDEB887), "clBurlywood"},
    {Rgb(0x5F9EA0), "clCadetblue"},
    {Rgb(0x7FFF00), "clChartreuse"},
    {Rgb(0xD2691E), "clChocolate"},
    {Rgb(0xFF7F50), "clCoral"},
    {Rgb(0x6495ED), "clCornflowerblue"},
    {Rgb(0xFFF8DC), "clCornsilk"},
    {Rgb(0xDC143C), "clCrimson"},
    {Rgb(0x00FFFF), "clCyan"},
    {Rgb(0x00008B), "clDarkblue"},
    {Rgb(0x008B8B), "clDarkcyan"},
    {Rgb(0xB8860B), "clDarkgoldenrod"},
    {Rgb(0xA9A9A9), "clDarkgray"},
    {Rgb(0x006400), "clDarkgreen"},
    {Rgb(0xA9A9A9), "clDarkgrey"},
    {Rgb(0xBDB76B), "clDarkkhaki"},
    {Rgb(0x8B008B), "clDarkmagenta"},
    {Rgb(0x556B2F), "clDarkolivegreen"},
    {Rgb(0xFF8C00), "clDarkorange"},
    {Rgb(0x9932CC), "clDarkorchid"},
    {Rgb(0x8B0000), "clDarkred"},
    {Rgb(0xE9967A), "clDarksalmon"},
    {Rgb(0x8FBC8F), "clDarkseagreen"},
    {Rgb(0x483D8B), "clDarkslateblue"},
    {Rgb(0x2F4F4F), "clDarkslategray"},
    {Rgb(0x2F4F4F), "clDarkslategrey"},
    {Rgb(0x00CED1), "clDarkturquoise"},
    {Rgb(0x9400D3), "clDarkviolet"},
    {Rgb(0xFF1493), "clDeeppink"},
    {Rgb(0x00BFFF), "clDeepskyblue"},
    {Rgb(0x696969), "clDimgray"},
    {Rgb(0x696969), "clDimgrey"},
    {Rgb(0x1E90FF), "clDodgerblue"},
    {Rgb(0xB22222), "clFirebrick"},
    {Rgb(0xFFFAF0), "clFloralwhite"},
    {Rgb(0x228B22), "clForestgreen"},
    {Rgb(0xDCDCDC), "clGainsboro"},
    {Rgb(0xF8F8FF), "clGhostwhite"},
    {Rgb(0xFFD700), "clGold"},
    {Rgb(0xDAA520), "clGoldenrod"},
    {Rgb(0xADFF2F), "clGreenyellow"},
    {Rgb(0x808080), "clGrey"},
    {Rgb(0xF0FFF0), "clHoneydew"},
    {Rgb(0xFF69B4), "clHotpink"},
    {Rgb(0xCD5C5C), "clIndianred"},
    {Rgb(0x4B0082), "clIndigo"},
    {Rgb(0xFFFFF0), "clIvory"},
    {Rgb(0xF0E68C), "clKhaki"},
    {Rgb(0xE6E6FA), "clLavender"},
    {Rgb(0xFFF0F5), "clLavenderblush"},
    {Rgb(0x7CFC00), "clLawngreen"},
    {Rgb(0xFFFACD), "clLemonchiffon"},
    {Rgb(0xADD8E6), "clLightblue"},
    {Rgb(0xF08080), "clLightcoral"},
    {Rgb(0xE0FFFF), "clLightcyan"},
    {Rgb(0xFAFAD2), "clLightgoldenrodyellow"},
    {Rgb(0xD3D3D3), "clLightgray"},
    {Rgb(0x90EE90), "clLightgreen"},
    {Rgb(0xD3D3D3), "clLightgrey"},
    {Rgb(0xFFB6C1), "clLightpink"},
    {Rgb(0xFFA07A), "clLightsalmon"},
    {Rgb(0x20B2AA), "clLightseagreen"},
    {Rgb(0x87CEFA), "clLightskyblue"},
    {Rgb(0x778899), "clLightslategray"},
    {Rgb(0x778899), "clLightslategrey"},
    {Rgb(0xB0C4DE), "clLightsteelblue"},
    {Rgb(0xFFFFE0), "clLightyellow"},
    {Rgb(0xC0C0C0), "clLtGray"},
    {Rgb(0x808080), "clDkGray"},
    {Rgb(0xA6CAF0), "clLegacySkyBlue"},
    {Rgb(0x32CD32), "clLimegreen"},
    {Rgb(0xFAF0E6), "clLinen"},
    {Rgb(0xFF00FF), "clMagenta"},
    {Rgb(0x66CDAA), "clMediumaquamarine"},
    {Rgb(0x0000CD), "clMediumblue"},
    {Rgb(0xBA55D3), "clMediumorchid"},
    {Rgb(0x9370DB), "clMediumpurple"},
    {Rgb(0x3CB371), "clMediumseagreen"},
    {Rgb(0x7B68EE), "clMediumslateblue"},
    {Rgb(0x00FA9A), "clMediumspringgreen"},
    {Rgb(0x48D1CC), "clMediumturquoise"},
    {Rgb(0xC71585), "clMediumvioletred"},
    {Rgb(0x191970), "clMidnightblue"},
    {Rgb(0xF5FFFA), "clMintcream"},
    {Rgb(0xFFE4E1), "clMistyrose"},
    {Rgb(0xFFE4B5), "clMoccasin"},
    {Rgb(0xFFDEAD), "clNavajowhite"},
    {Rgb(0xFDF5E6), "clOldlace"},
    {Rgb(0x6B8E23), "clOlivedrab"},
    {Rgb(0xFFA500), "clOrange"},
    {Rgb(0xFF4500), "clOrangered"},
    {Rgb(0xDA70D6), "clOrchid"},
    {Rgb(0xEEE8AA), "clPalegoldenrod"},
    {Rgb(0x98FB98), "clPalegreen"},
    {Rgb(0xAFEEEE), "clPaleturquoise"},
    {Rgb(0xDB7093), "clPalevioletred"},
    {Rgb(0xFFEFD5), "clPapayawhip"},
    {Rgb(0xFFDAB9), "clPeachpuff"},
    {Rgb(0xCD853F), "clPeru"},
    {Rgb(0xFFC0CB), "clPink"},
    {Rgb(0xDDA0DD), "clPlum"},
    {Rgb(0xB0E0E6), "clPowderblue"},
    {Rgb(0xBC8F8F), "clRosybrown"},
    {Rgb(0x4169E1), "clRoyalblue"},
    {Rgb(0x8B4513), "clSaddlebrown"},
    {Rgb(0xFA8072), "clSalmon"},
    {Rgb(0xF4A460), "clSandybrown"},
    {Rgb(0x2E8B57), "clSeagreen"},
    {Rgb(0xFFF5EE), "clSeashell"},
    {Rgb(0xA0522D), "clSienna"},
    {Rgb(0x87CEEB), "clSkyblue"},
    {Rgb(0x6A5ACD), "clSlateblue"},
    {Rgb(0x708090), "clSlategray"},
    {Rgb(0x708090), "clSlategrey"},
    {Rgb(0xFFFAFA), "clSnow"},
    {Rgb(0x00FF7F), "clSpringgreen"},
    {Rgb(0x4682B4), "clSteelblue"},
    {Rgb(0xD2B48C), "clTan"},
    {Rgb(0xD8BFD8), "clThistle"},
    {Rgb(0xFF6347), "clTomato"},
    {Rgb(0x40E0D0), "clTurquoise"},
    {Rgb(0xEE82EE), "clViolet"},
    {Rgb(0xF5DEB3), "clWheat"},
    {Rgb(0xF5F5F5), "clWhitesmoke"},
    {Rgb(0x9ACD32), "clYellowgreen"},
    {0, "clNull"},
};

const IdentEntry kCharsets[] = {
    {0, "ANSI_CHARSET"},          {1, "DEFAULT_CHARSET"},     {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},          {128, "SHIFTJIS_CHARSET"},  {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"},       {134, "GB2312_CHARSET"},    {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},       {162, "TURKISH_CHARSET"},   {177, "HEBREW_CHARSET"},
    {178, "ARABIC_CHARSET"},      {186, "BALTIC_CHARSET"},    {204, "RUSSIAN_CHARSET"},
    {222, "THAI_CHARSET"},        {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
};

template <size_t N>
bool ValueToIdent(const IdentEntry (&Table)[N], qint32 Value, QString &Ident)
{
    for (const IdentEntry &e : Table)
        if (e.Value == Value) {
            Ident = QLatin1String(e.Name);
            return true;
        }
    return false;
}

template <size_t N>
bool IdentToValue(const IdentEntry (&Table)[N], const QString &Ident, qint32 &Value)
{
    // Exact spelling first: "clSkyblue" (web) and "clSkyBlue" differ only in case.
    for (const IdentEntry &e : Table)
        if (Ident == QLatin1String(e.Name)) {
            Value = e.Value;
            return true;
        }
    for (const IdentEntry &e : Table)
        if (Ident.compare(QLatin1String(e.Name), Qt::CaseInsensitive) == 0) {
            Value = e.Value;
            return true;
        }
    return false;
}

} // namespace

bool ColorToIdent(TColor AColor, QString &AIdent) { return ValueToIdent(kColors, qint32(AColor), AIdent); }

bool IdentToColor(const QString &AIdent, TColor &AColor)
{
    qint32 v = 0;
    if (!IdentToValue(kColors, AIdent, v))
        return false;
    AColor = TColor(v);
    return true;
}
bool CharsetToIdent(qint32 ACharset, QString &AIdent) { return ValueToIdent(kCharsets, ACharset, AIdent); }
bool IdentToCharset(const QString &AIdent, qint32 &ACharset) { return IdentToValue(kCharsets, AIdent, ACharset); }

// ======================================================================================
// The stream tree: what both forms hold
// ======================================================================================

namespace {

enum VT : quint8 {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

struct Item;
struct Value
{
    VT Type = vaNull;
    qint64 Int = 0;    // integers; currency as value x 10000
    double Float = 0;  // extended, single, double, date
    QString Str;       // strings and identifiers
    QByteArray Bin;
    QStringList Set;
    std::vector<Value> List;
    std::vector<Item> Items;

    bool IsInt() const { return Type == vaInt8 || Type == vaInt16 || Type == vaInt32 || Type == vaInt64; }
    bool IsString() const
    {
        return Type == vaString || Type == vaLString || Type == vaWString || Type == vaUTF8String;
    }
    bool IsFloat() const
    {
        return Type == vaExtended || Type == vaDouble || Type == vaSingle || Type == vaDate;
    }
};

struct Property
{
    QString Name;
    Value V;
};

struct Item
{
    bool HasIndex = false;
    qint64 Index = 0;
    std::vector<Property> Props;
};

struct Object
{
    quint8 Flags = 0; // 1 inherited, 2 child position, 4 inline
    qint64 ChildPos = 0;
    QString ClassName;
    QString Name;
    std::vector<Property> Props;
    std::vector<Object> Children;
};

constexpr int kMaxDepth = 64;
constexpr qint64 kMaxFileSize = qint64(512) * 1024 * 1024;

Value MakeInt(qint64 v)
{
    Value r;
    r.Int = v;
    if (v >= -128 && v <= 127)
        r.Type = vaInt8;
    else if (v >= -32768 && v <= 32767)
        r.Type = vaInt16;
    else if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
        r.Type = vaInt32;
    else
        r.Type = vaInt64;
    return r;
}

Value MakeString(const QString &s)
{
    Value r;
    r.Str = s;
    bool ascii = true;
    for (QChar c : s)
        if (c.unicode() > 127) {
            ascii = false;
            break;
        }
    if (ascii)
        r.Type = s.size() < 256 ? vaString : vaLString;
    else
        r.Type = s.toUtf8().size() < 2 * s.size() ? vaUTF8String : vaWString;
    return r;
}

Value MakeIdent(const QString &s)
{
    Value r;
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        r.Type = vaFalse;
    else if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        r.Type = vaTrue;
    else if (s.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
        r.Type = vaNil;
    else {
        r.Type = vaIdent;
        r.Str = s;
    }
    return r;
}

Value MakeFloat(double d, VT t = vaExtended)
{
    Value r;
    r.Type = t;
    r.Float = d;
    return r;
}

// Windows-1252: the 8-bit code page of texts without a byte-order mark.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DecodeCp1252(const char *p, qsizetype n)
{
    QString s(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(p[i]);
        s[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return s;
}

} // namespace

// ======================================================================================
// Extended-precision numbers
// ======================================================================================

namespace vc {

void DoubleToExtended(double AValue, unsigned char AOut[10])
{
    quint64 bits;
    std::memcpy(&bits, &AValue, 8);
    const quint16 sign = quint16(bits >> 63);
    const int exp = int((bits >> 52) & 0x7FF);
    quint64 frac = bits & ((quint64(1) << 52) - 1);
    quint16 e = 0;
    quint64 mant = 0;
    if (exp == 0 && frac == 0) {
        // zero keeps only its sign
    } else if (exp == 0x7FF) {
        e = 0x7FFF;
        mant = (quint64(1) << 63) | (frac << 11);
    } else if (exp == 0) {
        int ee = 1 - 1023;
        while (!(frac & (quint64(1) << 52))) {
            frac <<= 1;
            --ee;
        }
        e = quint16(ee + 16383);
        mant = frac << 11;
    } else {
        e = quint16(exp - 1023 + 16383);
        mant = (quint64(1) << 63) | (frac << 11);
    }
    for (int i = 0; i < 8; ++i)
        AOut[i] = static_cast<unsigned char>(mant >> (8 * i));
    const quint16 se = quint16((sign << 15) | e);
    AOut[8] = static_cast<unsigned char>(se & 0xFF);
    AOut[9] = static_cast<unsigned char>(se >> 8);
}

double ExtendedToDouble(const unsigned char AIn[10])
{
    quint64 mant = 0;
    for (int i = 0; i < 8; ++i)
        mant |= quint64(AIn[i]) << (8 * i);
    const quint16 se = quint16(AIn[8] | (AIn[9] << 8));
    const bool neg = se & 0x8000;
    const int e = se & 0x7FFF;
    double r;
    if (e == 0x7FFF)
        r = (mant << 1) == 0 ? std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::quiet_NaN();
    else if (mant == 0)
        r = 0.0;
    else
        r = std::ldexp(double(mant), e - 16383 - 63);
    return neg ? -r : r;
}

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
// Binary form
// ======================================================================================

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

class BinWriter
{
public:
    QByteArray Out;

    void U8(quint8 b) { Out.append(char(b)); }
    void LE(quint64 v, int n)
    {
        for (int i = 0; i < n; ++i)
            U8(quint8(v >> (8 * i)));
    }
    void ShortStr(const QString &s)
    {
        QByteArray u = s.toUtf8();
        if (u.size() > 255)
            throw EStreamError(QStringLiteral("Name too long for the stream: %1").arg(s.left(40)));
        U8(quint8(u.size()));
        Out.append(u);
    }
    void IntValue(qint64 v)
    {
        const Value m = MakeInt(v);
        U8(m.Type);
        switch (m.Type) {
        case vaInt8: LE(quint64(v), 1); break;
        case vaInt16: LE(quint64(v), 2); break;
        case vaInt32: LE(quint64(v), 4); break;
        default: LE(quint64(v), 8); break;
        }
    }
    void WriteValue(const Value &v, int depth)
    {
        if (depth > kMaxDepth)
            throw EStreamError(QStringLiteral("Nesting too deep"));
        switch (v.Type) {
        case vaNull: U8(vaIdent); ShortStr(QStringLiteral("Null")); break;
        case vaList:
            U8(vaList);
            for (const Value &e : v.List)
                WriteValue(e, depth + 1);
            U8(0);
            break;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64: IntValue(v.Int); break;
        case vaExtended: {
            U8(vaExtended);
            unsigned char b[10];
            vc::DoubleToExtended(v.Float, b);
            Out.append(reinterpret_cast<const char *>(b), 10);
            break;
        }
        case vaDouble:
        case vaDate: {
            U8(v.Type);
            quint64 bits;
            std::memcpy(&bits, &v.Float, 8);
            LE(bits, 8);
            break;
        }
        case vaSingle: {
            U8(vaSingle);
            const float f = float(v.Float);
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            LE(bits, 4);
            break;
        }
        case vaCurrency: U8(vaCurrency); LE(quint64(v.Int), 8); break;
        case vaString:
        case vaLString:
        case vaWString:
        case vaUTF8String: {
            const Value s = MakeString(v.Str);
            U8(s.Type);
            if (s.Type == vaString) {
                U8(quint8(v.Str.size()));
                Out.append(v.Str.toLatin1());
            } else if (s.Type == vaLString) {
                LE(quint64(v.Str.size()), 4);
                Out.append(v.Str.toLatin1());
            } else if (s.Type == vaUTF8String) {
                const QByteArray u = v.Str.toUtf8();
                LE(quint64(u.size()), 4);
                Out.append(u);
            } else {
                LE(quint64(v.Str.size()), 4);
                for (QChar c : v.Str)
                    LE(c.unicode(), 2);
            }
            break;
        }
        case vaIdent: U8(vaIdent); ShortStr(v.Str); break;
        case vaFalse:
        case vaTrue:
        case vaNil: U8(v.Type); break;
        case vaBinary:
            U8(vaBinary);
            LE(quint64(v.Bin.size()), 4);
            Out.append(v.Bin);
            break;
        case vaSet:
            U8(vaSet);
            for (const QString &n : v.Set)
                ShortStr(n);
            U8(0);
            break;
        case vaCollection:
            U8(vaCollection);
            for (const Item &it : v.Items) {
                if (it.HasIndex)
                    IntValue(it.Index);
                U8(vaList);
                WriteProps(it.Props, depth + 1);
                U8(0);
            }
            U8(0);
            break;
        }
    }
    void WriteProps(const std::vector<Property> &props, int depth)
    {
        for (const Property &p : props) {
            ShortStr(p.Name);
            WriteValue(p.V, depth);
        }
    }
    void WriteObject(const Object &o, int depth)
    {
        if (depth > kMaxDepth)
            throw EStreamError(QStringLiteral("Nesting too deep"));
        if (o.Flags) {
            U8(quint8(0xF0 | (o.Flags & 0x0F)));
            if (o.Flags & 2)
                IntValue(o.ChildPos);
        }
        ShortStr(o.ClassName);
        ShortStr(o.Name);
        WriteProps(o.Props, depth + 1);
        U8(0);
        for (const Object &c : o.Children)
            WriteObject(c, depth + 1);
        U8(0);
    }
};

QByteArray TreeToBinary(const Object &root)
{
    BinWriter w;
    w.Out.append("TPF0", 4);
    w.WriteObject(root, 0);
    return w.Out;
}

class BinReader
{
public:
    explicit BinReader(const QByteArray &d) : D(d) {}

    Object ReadRoot()
    {
        if (D.size() < 4 || std::memcmp(D.constData(), "TPF0", 4) != 0)
            throw EReadError(QStringLiteral("Invalid stream format"));
        Pos = 4;
        return ReadObject(0);
    }

private:
    const QByteArray &D;
    qsizetype Pos = 0;

    [[noreturn]] void Truncated() { throw EReadError(QStringLiteral("Stream read error")); }
    void Need(qint64 n)
    {
        if (n < 0 || Pos + n > D.size())
            Truncated();
    }
    quint8 U8()
    {
        Need(1);
        return quint8(D[Pos++]);
    }
    quint8 Peek()
    {
        Need(1);
        return quint8(D[Pos]);
    }
    quint64 LE(int n)
    {
        Need(n);
        quint64 v = 0;
        for (int i = 0; i < n; ++i)
            v |= quint64(quint8(D[Pos + i])) << (8 * i);
        Pos += n;
        return v;
    }
    QString ShortStr()
    {
        const int n = U8();
        Need(n);
        QString s = QString::fromUtf8(D.constData() + Pos, n);
        Pos += n;
        return s;
    }
    qint64 ReadInt()
    {
        const quint8 t = U8();
        switch (t) {
        case vaInt8: return qint8(LE(1));
        case vaInt16: return qint16(LE(2));
        case vaInt32: return qint32(LE(4));
        case vaInt64: return qint64(LE(8));
        default: throw EReadError(QStringLiteral("Invalid stream format"));
        }
    }
    std::vector<Property> ReadProps(int depth)
    {
        std::vector<Property> props;
        while (Peek() != 0) {
            Property p;
            p.Name = ShortStr();
            p.V = ReadValue(depth);
            props.push_back(std::move(p));
        }
        ++Pos; // end of list
        return props;
    }
    Value ReadValue(int depth)
    {
        if (depth > kMaxDepth)
            throw EReadError(QStringLiteral("Invalid stream format"));
        Value v;
        const quint8 t = U8();
        v.Type = VT(t);
        switch (t) {
        case vaNull: v.Type = vaIdent; v.Str = QStringLiteral("Null"); break;
        case vaList:
            while (Peek() != 0)
                v.List.push_back(ReadValue(depth + 1));
            ++Pos;
            break;
        case vaInt8: v.Int = qint8(LE(1)); break;
        case vaInt16: v.Int = qint16(LE(2)); break;
        case vaInt32: v.Int = qint32(LE(4)); break;
        case vaInt64: v.Int = qint64(LE(8)); break;
        case vaExtended: {
            Need(10);
            v.Float = vc::ExtendedToDouble(reinterpret_cast<const unsigned char *>(D.constData() + Pos));
            Pos += 10;
            break;
        }
        case vaDouble:
        case vaDate: {
            const quint64 bits = LE(8);
            std::memcpy(&v.Float, &bits, 8);
            break;
        }
        case vaSingle: {
            const quint32 bits = quint32(LE(4));
            float f;
            std::memcpy(&f, &bits, 4);
            v.Float = f;
            break;
        }
        case vaCurrency: v.Int = qint64(LE(8)); break;
        case vaString: {
            const int n = U8();
            Need(n);
            v.Str = DecodeCp1252(D.constData() + Pos, n);
            Pos += n;
            break;
        }
        case vaLString: {
            const qint64 n = qint64(LE(4));
            Need(n);
            v.Str = DecodeCp1252(D.constData() + Pos, n);
            Pos += n;
            break;
        }
        case vaUTF8String: {
            const qint64 n = qint64(LE(4));
            Need(n);
            v.Str = QString::fromUtf8(D.constData() + Pos, n);
            Pos += n;
            break;
        }
        case vaWString: {
            const qint64 n = qint64(LE(4));
            Need(n * 2);
            v.Str.resize(n);
            for (qint64 i = 0; i < n; ++i)
                v.Str[i] = QChar(char16_t(LE(2)));
            break;
        }
        case vaIdent: v.Str = ShortStr(); break;
        case vaFalse:
        case vaTrue:
        case vaNil: break;
        case vaBinary: {
            const qint64 n = qint64(LE(4));
            Need(n);
            v.Bin = D.mid(Pos, n);
            Pos += n;
            break;
        }
        case vaSet:
            for (;;) {
                const QString n = ShortStr();
                if (n.isEmpty())
                    break;
                v.Set << n;
            }
            break;
        case vaCollection:
            while (Peek() != 0) {
                Item it;
                const quint8 b = Peek();
                if (b == vaInt8 || b == vaInt16 || b == vaInt32) {
                    it.HasIndex = true;
                    it.Index = ReadInt();
                }
                if (U8() != vaList)
                    throw EReadError(QStringLiteral("Invalid stream format"));
                it.Props = ReadProps(depth + 1);
                v.Items.push_back(std::move(it));
            }
            ++Pos;
            break;
        default: throw EReadError(QStringLiteral("Invalid stream format"));
        }
        return v;
    }
    Object ReadObject(int depth)
    {
        if (depth > kMaxDepth)
            throw EReadError(QStringLiteral("Invalid stream format"));
        Object o;
        if ((Peek() & 0xF0) == 0xF0) {
            o.Flags = U8() & 0x0F;
            if (o.Flags & 2)
                o.ChildPos = ReadInt();
        }
        o.ClassName = ShortStr();
        o.Name = ShortStr();
        o.Props = ReadProps(depth + 1);
        while (Peek() != 0)
            o.Children.push_back(ReadObject(depth + 1));
        ++Pos;
        return o;
    }
};

// ======================================================================================
// Text form: writer
// ======================================================================================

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

// ======================================================================================
// Text form: parser
// ======================================================================================

enum class Tok { Eof, Symbol, String, Integer, Float, Char };

class Parser
{
public:
    explicit Parser(const QString &s) : S(s) { Next(); }

    Object ParseRoot()
    {
        Object o = ParseObject(0);
        return o;
    }

private:
    const QString &S;
    qsizetype P = 0;
    int Line = 1;
    Tok T = Tok::Eof;
    QString Text;   // symbol text
    QString Str;    // string value
    qint64 IntVal = 0;
    double FloatVal = 0;
    QChar FloatType;
    QChar Ch;

    [[noreturn]] void Error(const QString &what) const
    {
        throw EParserError(QStringLiteral("%1 on line %2").arg(what).arg(Line));
    }

    static bool IdentStart(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }
    static bool IdentChar(QChar c) { return c == QLatin1Char('_') || c.isLetterOrNumber(); }

    void SkipBlanks()
    {
        while (P < S.size()) {
            const QChar c = S[P];
            if (c.unicode() == 0)
                Error(QStringLiteral("Invalid character #0"));
            if (c.unicode() > 32)
                return;
            if (c == QLatin1Char('\n'))
                ++Line;
            ++P;
        }
    }

    void Next()
    {
        SkipBlanks();
        if (P >= S.size()) {
            T = Tok::Eof;
            return;
        }
        const QChar c = S[P];
        if (IdentStart(c)) {
            const qsizetype start = P;
            while (P < S.size() && IdentChar(S[P]))
                ++P;
            Text = S.mid(start, P - start);
            T = Tok::Symbol;
            return;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            ReadString();
            return;
        }
        if (c == QLatin1Char('$')) {
            ++P;
            const qsizetype start = P;
            while (P < S.size() && isxdigit(S[P].toLatin1()) && S[P].unicode() < 128)
                ++P;
            bool ok = false;
            const quint64 v = S.mid(start, P - start).toULongLong(&ok, 16);
            if (!ok)
                Error(QStringLiteral("Invalid integer"));
            IntVal = qint64(v);
            T = Tok::Integer;
            return;
        }
        if (c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            const qsizetype start = P;
            ++P;
            while (P < S.size() && S[P] >= QLatin1Char('0') && S[P] <= QLatin1Char('9'))
                ++P;
            T = Tok::Integer;
            while (P < S.size() && QStringLiteral("0123456789.eE+-").contains(S[P])) {
                ++P;
                T = Tok::Float;
            }
            const QString num = S.mid(start, P - start);
            FloatType = QChar();
            if (P < S.size() && QStringLiteral("cCdDsSfF").contains(S[P])) {
                T = Tok::Float;
                FloatType = S[P].toLower();
                ++P;
            }
            bool ok = false;
            if (T == Tok::Integer) {
                IntVal = num.toLongLong(&ok);
                if (!ok)
                    Error(QStringLiteral("Invalid integer"));
            } else {
                const QByteArray a = num.toLatin1();
                char *end = nullptr;
                errno = 0;
                FloatVal = std::strtod(a.constData(), &end);
                if (a.isEmpty() || end != a.constData() + a.size())
                    Error(QStringLiteral("Invalid floating point number"));
            }
            return;
        }
        Ch = c;
        T = Tok::Char;
        ++P;
    }

    void ReadString()
    {
        Str.clear();
        for (;;) {
            if (P >= S.size())
                break;
            const QChar c = S[P];
            if (c == QLatin1Char('#')) {
                ++P;
                qint64 code = 0;
                bool any = false;
                if (P < S.size() && S[P] == QLatin1Char('$')) {
                    ++P;
                    while (P < S.size() && S[P].unicode() < 128 && isxdigit(S[P].toLatin1())) {
                        code = code * 16 + QString(S[P]).toInt(nullptr, 16);
                        any = true;
                        ++P;
                        if (code > 0xFFFF)
                            Error(QStringLiteral("Invalid string constant"));
                    }
                } else {
                    while (P < S.size() && S[P] >= QLatin1Char('0') && S[P] <= QLatin1Char('9')) {
                        code = code * 10 + (S[P].unicode() - '0');
                        any = true;
                        ++P;
                        if (code > 0xFFFF)
                            Error(QStringLiteral("Invalid string constant"));
                    }
                }
                if (!any)
                    Error(QStringLiteral("Invalid string constant"));
                Str += QChar(char16_t(code));
            } else if (c == QLatin1Char('\'')) {
                ++P;
                for (;;) {
                    if (P >= S.size() || S[P] == QLatin1Char('\r') || S[P] == QLatin1Char('\n'))
                        Error(QStringLiteral("Invalid string constant"));
                    if (S[P].unicode() == 0)
                        Error(QStringLiteral("Invalid character #0"));
                    if (S[P] == QLatin1Char('\'')) {
                        if (P + 1 < S.size() && S[P + 1] == QLatin1Char('\'')) {
                            Str += QLatin1Char('\'');
                            P += 2;
                            continue;
                        }
                        ++P;
                        break;
                    }
                    Str += S[P++];
                }
            } else {
                break;
            }
        }
        T = Tok::String;
    }

    QByteArray ReadBinary()
    {
        // P is just behind "{".
        QByteArray hex;
        for (;;) {
            if (P >= S.size())
                Error(QStringLiteral("Invalid binary value"));
            const QChar c = S[P++];
            if (c == QLatin1Char('}'))
                break;
            if (c == QLatin1Char('\n'))
                ++Line;
            if (c.unicode() <= 32)
                continue;
            if (c.unicode() > 127 || !isxdigit(c.toLatin1()))
                Error(QStringLiteral("Invalid binary value"));
            hex += c.toLatin1();
        }
        if (hex.size() % 2)
            Error(QStringLiteral("Invalid binary value"));
        return QByteArray::fromHex(hex);
    }

    bool IsChar(char c) const { return T == Tok::Char && Ch == QLatin1Char(c); }
    bool SymbolIs(const char *s) const
    {
        return T == Tok::Symbol && Text.compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
    }
    void CheckChar(char c) const
    {
        if (!IsChar(c))
            Error(QStringLiteral("'%1' expected").arg(QLatin1Char(c)));
    }
    void CheckSymbol() const
    {
        if (T != Tok::Symbol)
            Error(QStringLiteral("Identifier expected"));
    }

    Object ParseObject(int depth)
    {
        if (depth > kMaxDepth)
            Error(QStringLiteral("Nesting too deep"));
        Object o;
        if (SymbolIs("inherited"))
            o.Flags |= 1;
        else if (SymbolIs("inline"))
            o.Flags |= 4;
        else if (!SymbolIs("object"))
            Error(QStringLiteral("'object' expected"));
        Next();
        CheckSymbol();
        o.ClassName = Text;
        Next();
        if (IsChar(':')) {
            Next();
            CheckSymbol();
            o.Name = o.ClassName;
            o.ClassName = Text;
            Next();
        }
        if (IsChar('[')) {
            Next();
            if (T != Tok::Integer)
                Error(QStringLiteral("Number expected"));
            o.Flags |= 2;
            o.ChildPos = IntVal;
            Next();
            CheckChar(']');
            Next();
        }
        while (!(SymbolIs("end") || SymbolIs("object") || SymbolIs("inherited") || SymbolIs("inline")))
            o.Props.push_back(ParseProperty(depth + 1));
        while (!SymbolIs("end"))
            o.Children.push_back(ParseObject(depth + 1));
        Next();
        return o;
    }

    Property ParseProperty(int depth)
    {
        CheckSymbol();
        Property p;
        p.Name = Text;
        Next();
        while (IsChar('.')) {
            Next();
            CheckSymbol();
            p.Name += QLatin1Char('.') + Text;
            Next();
        }
        CheckChar('=');
        Next();
        p.V = ParseValue(depth);
        return p;
    }

    Value ParseValue(int depth)
    {
        if (depth > kMaxDepth)
            Error(QStringLiteral("Nesting too deep"));
        Value v;
        switch (T) {
        case Tok::Symbol: {
            QString ident = Text;
            Next();
            while (IsChar('.')) {
                Next();
                CheckSymbol();
                ident += QLatin1Char('.') + Text;
                Next();
            }
            return MakeIdent(ident);
        }
        case Tok::String: {
            QString s = Str;
            Next();
            while (IsChar('+')) {
                Next();
                if (T != Tok::String)
                    Error(QStringLiteral("String expected"));
                s += Str;
                Next();
            }
            return MakeString(s);
        }
        case Tok::Integer: v = MakeInt(IntVal); Next(); return v;
        case Tok::Float:
            if (FloatType == QLatin1Char('s'))
                v = MakeFloat(FloatVal, vaSingle);
            else if (FloatType == QLatin1Char('d'))
                v = MakeFloat(FloatVal, vaDate);
            else if (FloatType == QLatin1Char('c')) {
                v.Type = vaCurrency;
                v.Int = qint64(std::llround(FloatVal));
            } else
                v = MakeFloat(FloatVal);
            Next();
            return v;
        case Tok::Char:
            if (IsChar('[')) {
                v.Type = vaSet;
                Next();
                if (!IsChar(']')) {
                    for (;;) {
                        CheckSymbol();
                        v.Set << Text;
                        Next();
                        if (IsChar(']'))
                            break;
                        CheckChar(',');
                        Next();
                    }
                }
                Next();
                return v;
            }
            if (IsChar('(')) {
                v.Type = vaList;
                Next();
                while (!IsChar(')')) {
                    if (T == Tok::Eof)
                        Error(QStringLiteral("')' expected"));
                    v.List.push_back(ParseValue(depth + 1));
                }
                Next();
                return v;
            }
            if (IsChar('{')) {
                v.Type = vaBinary;
                v.Bin = ReadBinary();
                Next();
                return v;
            }
            if (IsChar('<')) {
                v.Type = vaCollection;
                Next();
                while (!IsChar('>')) {
                    if (!SymbolIs("item"))
                        Error(QStringLiteral("'item' expected"));
                    Next();
                    Item it;
                    if (IsChar('[')) {
                        Next();
                        if (T != Tok::Integer)
                            Error(QStringLiteral("Number expected"));
                        it.HasIndex = true;
                        it.Index = IntVal;
                        Next();
                        CheckChar(']');
                        Next();
                    }
                    while (!SymbolIs("end"))
                        it.Props.push_back(ParseProperty(depth + 1));
                    Next();
                    v.Items.push_back(std::move(it));
                }
                Next();
                return v;
            }
            break;
        default: break;
        }
        Error(QStringLiteral("Invalid property value"));
    }
};

QString DecodeText(const QByteArray &data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.constData() + 3, data.size() - 3);
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))
        throw EParserError(QStringLiteral("ANSI or UTF8 encoding expected"));
    return DecodeCp1252(data.constData(), data.size());
}

Object TextToTree(const QByteArray &data)
{
    const QString text = DecodeText(data);
    Parser p(text);
    return p.ParseRoot();
}

// ======================================================================================
// Objects: walking the meta-object
// ======================================================================================

enum class PKind { Unsupported, Bool, Int, Int64, Enum, Set, Double, Single, String, StringList, Bytes, Object };

struct PInfo
{
    QMetaProperty P;
    PKind K = PKind::Unsupported;
    QMetaEnum E;
    enum { NoTable, Colors, Charsets } Table = NoTable;
    bool HasDefault = false;
    qint64 Default = 0;
    bool NoDefault = false; // strings and floats that are always written
    bool Secret = false;
    bool Unsigned = false; // a 32-bit value kept in a uint (colours), written signed
    QByteArray StoredMethod;
};

const char *ClassInfo(const QMetaObject *mo, const QByteArray &key)
{
    // Searched from the most derived class down, so a derived class can override.
    for (int i = mo->classInfoCount() - 1; i >= 0; --i)
        if (key == mo->classInfo(i).name())
            return mo->classInfo(i).value();
    return nullptr;
}

QMetaEnum EnumFor(const QMetaProperty &p)
{
    if (p.isEnumType())
        return p.enumerator();
    const QMetaType mt = p.metaType();
    if ((mt.flags() & QMetaType::IsEnumeration) && mt.metaObject()) {
        QByteArray n = mt.name();
        n = n.mid(n.lastIndexOf(':') + 1);
        const int i = mt.metaObject()->indexOfEnumerator(n.constData());
        if (i >= 0)
            return mt.metaObject()->enumerator(i);
    }
    return {};
}

int EnumKeyValue(const QMetaEnum &e, const QString &name, bool *ok)
{
    for (int i = 0; i < e.keyCount(); ++i)
        if (name.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0) {
            *ok = true;
            return e.value(i);
        }
    *ok = false;
    return 0;
}

bool ParseNumber(const QString &t, qint64 &out)
{
    bool ok = false;
    QString s = t.trimmed();
    if (s.startsWith(QLatin1Char('$')))
        out = qint64(s.mid(1).toULongLong(&ok, 16));
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        out = qint64(s.mid(2).toULongLong(&ok, 16));
    else
        out = s.toLongLong(&ok);
    return ok;
}

bool ParseDefault(const PInfo &pi, const QString &txt, qint64 &out)
{
    const QString t = txt.trimmed();
    switch (pi.K) {
    case PKind::Bool:
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            out = 1;
            return true;
        }
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            out = 0;
            return true;
        }
        return ParseNumber(t, out);
    case PKind::Int: {
        qint32 v;
        TColor c;
        if (pi.Table == PInfo::Colors && IdentToColor(t, c)) {
            out = qint32(c);
            return true;
        }
        if (pi.Table == PInfo::Charsets && IdentToCharset(t, v)) {
            out = v;
            return true;
        }
        if (!ParseNumber(t, out))
            return false;
        out = qint32(quint32(out));
        return true;
    }
    case PKind::Int64: return ParseNumber(t, out);
    case PKind::Enum: {
        bool ok;
        const int v = EnumKeyValue(pi.E, t, &ok);
        if (ok) {
            out = v;
            return true;
        }
        return ParseNumber(t, out);
    }
    case PKind::Set: {
        if (!t.startsWith(QLatin1Char('[')))
            return ParseNumber(t, out);
        out = 0;
        const QStringList names = t.mid(1, t.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &n : names) {
            bool ok;
            const int v = EnumKeyValue(pi.E, n.trimmed(), &ok);
            if (!ok)
                return false;
            out |= v;
        }
        return true;
    }
    default: return false;
    }
}

PInfo Classify(const QMetaObject *mo, const QMetaProperty &p)
{
    PInfo pi;
    pi.P = p;
    const QMetaType mt = p.metaType();
    if (mt.flags() & QMetaType::PointerToQObject)
        pi.K = PKind::Object;
    else if (p.isFlagType()) {
        pi.K = PKind::Set;
        pi.E = p.enumerator();
    } else if (EnumFor(p).isValid()) {
        pi.E = EnumFor(p);
        pi.K = pi.E.isFlag() ? PKind::Set : PKind::Enum;
    } else {
        switch (mt.id()) {
        case QMetaType::Bool: pi.K = PKind::Bool; break;
        case QMetaType::Int: pi.K = PKind::Int; break;
        case QMetaType::UInt:
            pi.K = PKind::Int;
            pi.Unsigned = true;
            break;
        case QMetaType::LongLong: pi.K = PKind::Int64; break;
        case QMetaType::Double: pi.K = PKind::Double; break;
        case QMetaType::Float: pi.K = PKind::Single; break;
        case QMetaType::QString: pi.K = PKind::String; break;
        case QMetaType::QStringList: pi.K = PKind::StringList; break;
        case QMetaType::QByteArray: pi.K = PKind::Bytes; break;
        default: pi.K = PKind::Unsupported; break;
        }
    }
    const QByteArray name = p.name();
    if (const char *t = ClassInfo(mo, "type:" + name)) {
        if (qstrcmp(t, "TColor") == 0)
            pi.Table = PInfo::Colors;
        else if (qstrcmp(t, "TFontCharset") == 0)
            pi.Table = PInfo::Charsets;
    }
    if (const char *d = ClassInfo(mo, "default:" + name)) {
        pi.HasDefault = ParseDefault(pi, QString::fromUtf8(d), pi.Default);
        if (!pi.HasDefault)
            qWarning("Settings store: default of %s.%s cannot be read: %s", mo->className(), name.constData(), d);
    }
    pi.NoDefault = ClassInfo(mo, "nodefault:" + name) != nullptr;
    pi.Secret = ClassInfo(mo, "secret:" + name) != nullptr;
    if (const char *m = ClassInfo(mo, "stored:" + name))
        pi.StoredMethod = m;
    if (pi.K == PKind::Unsupported)
        qWarning("Settings store: %s.%s has a type the store cannot keep (%s)", mo->className(), name.constData(),
                 mt.name());
    return pi;
}

const QList<PInfo> &PropsOf(const QMetaObject *mo)
{
    // A map: its entries stay where they are while others are added, so a caller may
    // walk one class's list while a nested call adds another's.
    static QMutex lock;
    static std::map<const QMetaObject *, QList<PInfo>> cache;
    QMutexLocker locker(&lock);
    auto it = cache.find(mo);
    if (it != cache.end())
        return it->second;
    QList<PInfo> list;
    // QObject's own objectName is not a key.
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i)
        list.append(Classify(mo, mo->property(i)));
    return cache.emplace(mo, std::move(list)).first->second;
}

qint64 RawOf(const QVariant &v)
{
    const void *d = v.constData();
    switch (v.metaType().sizeOf()) {
    case 1: return *static_cast<const qint8 *>(d);
    case 2: return *static_cast<const qint16 *>(d);
    case 8: return *static_cast<const qint64 *>(d);
    default: return *static_cast<const qint32 *>(d);
    }
}

QVariant VariantOf(QMetaType mt, qint64 raw)
{
    switch (mt.sizeOf()) {
    case 1: {
        const qint8 b = qint8(raw);
        return QVariant(mt, &b);
    }
    case 2: {
        const qint16 b = qint16(raw);
        return QVariant(mt, &b);
    }
    case 8: return QVariant(mt, &raw);
    default: {
        const qint32 b = qint32(raw);
        return QVariant(mt, &b);
    }
    }
}

QString SecretRawKey(const QMetaProperty &p)
{
    return QStringLiteral("_vc_secret_raw_") + QLatin1String(p.name());
}

struct WriteCtx
{
    int Depth = 0;
};

void CollectProps(QObject *obj, const QString &prefix, std::vector<Property> &out, int depth);

Value CollectionValue(TCollection *c, int depth)
{
    Value v;
    v.Type = vaCollection;
    for (int i = 0; i < c->Count(); ++i) {
        Item it;
        CollectProps(c->GetItem(i), QString(), it.Props, depth + 1);
        v.Items.push_back(std::move(it));
    }
    return v;
}

bool IsStored(QObject *obj, const PInfo &pi)
{
    if (!pi.P.isStored())
        return false;
    if (!pi.StoredMethod.isEmpty()) {
        bool r = true;
        if (!QMetaObject::invokeMethod(obj, pi.StoredMethod.constData(), Qt::DirectConnection, Q_RETURN_ARG(bool, r)))
            return true;
        return r;
    }
    return true;
}

void CollectProps(QObject *obj, const QString &prefix, std::vector<Property> &out, int depth)
{
    if (depth > kMaxDepth)
        throw EStreamError(QStringLiteral("Settings objects nest too deep"));
    for (const PInfo &pi : PropsOf(obj->metaObject())) {
        if (pi.K == PKind::Unsupported || !IsStored(obj, pi))
            continue;
        const QString name = prefix + QLatin1String(pi.P.name());
        const QVariant val = pi.P.read(obj);
        if (pi.K == PKind::Object) {
            QObject *sub = val.value<QObject *>();
            if (!sub)
                continue;
            if (auto *coll = qobject_cast<TCollection *>(sub)) {
                CollectProps(coll, name + QLatin1Char('.'), out, depth + 1);
                out.push_back({name, CollectionValue(coll, depth + 1)});
            } else {
                CollectProps(sub, name + QLatin1Char('.'), out, depth + 1);
            }
            continue;
        }
        if (!pi.P.isWritable())
            continue;
        Value v;
        switch (pi.K) {
        case PKind::Bool: {
            const bool b = val.toBool();
            if (pi.HasDefault && qint64(b) == pi.Default)
                continue;
            v.Type = b ? vaTrue : vaFalse;
            break;
        }
        case PKind::Int: {
            const qint32 i = pi.Unsigned ? qint32(val.toUInt()) : val.toInt();
            if (pi.HasDefault && i == qint32(pi.Default))
                continue;
            QString ident;
            if ((pi.Table == PInfo::Colors && ColorToIdent(TColor(i), ident)) ||
                (pi.Table == PInfo::Charsets && CharsetToIdent(i, ident))) {
                v.Type = vaIdent;
                v.Str = ident;
            } else
                v = MakeInt(i);
            break;
        }
        case PKind::Int64: {
            const qint64 i = val.toLongLong();
            if (pi.HasDefault && i == pi.Default)
                continue;
            v = MakeInt(i);
            break;
        }
        case PKind::Enum: {
            const qint64 raw = RawOf(val);
            if (pi.HasDefault && raw == pi.Default)
                continue;
            const char *key = pi.E.valueToKey(int(raw));
            if (key) {
                v.Type = vaIdent;
                v.Str = QLatin1String(key);
            } else
                v = MakeInt(raw);
            break;
        }
        case PKind::Set: {
            const quint32 raw = quint32(RawOf(val));
            if (pi.HasDefault && qint64(raw) == pi.Default)
                continue;
            v.Type = vaSet;
            for (int bit = 0; bit < 32; ++bit)
                if (raw & (1u << bit))
                    if (const char *key = pi.E.valueToKey(int(1u << bit)))
                        v.Set << QLatin1String(key);
            break;
        }
        case PKind::Double:
        case PKind::Single: {
            const double d = val.toDouble();
            if (!pi.NoDefault && d == 0)
                continue;
            v = MakeFloat(d);
            break;
        }
        case PKind::String: {
            QString s = val.toString();
            if (pi.Secret) {
                if (s.isEmpty()) {
                    // A value this installation could not decrypt is kept as it was.
                    const QVariant raw = obj->property(SecretRawKey(pi.P).toUtf8().constData());
                    if (raw.isValid())
                        s = raw.toString();
                } else {
                    s = vc::ProtectSecret(s);
                }
            }
            if (!pi.NoDefault && s.isEmpty())
                continue;
            v = MakeString(s);
            break;
        }
        case PKind::StringList: {
            const QStringList l = val.toStringList();
            if (l.isEmpty())
                continue;
            v.Type = vaList;
            for (const QString &s : l)
                v.List.push_back(MakeString(s));
            out.push_back({name + QLatin1String(".Strings"), std::move(v)});
            continue;
        }
        case PKind::Bytes: {
            const QByteArray b = val.toByteArray();
            if (b.isEmpty())
                continue;
            v.Type = vaBinary;
            v.Bin = b;
            break;
        }
        default: continue;
        }
        out.push_back({name, std::move(v)});
    }
}

Object ObjectToTree(QObject *obj)
{
    Object o;
    o.ClassName = QLatin1String(obj->metaObject()->className());
    o.Name = obj->objectName();
    CollectProps(obj, QString(), o.Props, 0);
    return o;
}

// ---- applying a tree to an object ------------------------------------------------------

struct ApplyCtx
{
    QString RootClass;
    QStringList *Errors = nullptr;
    bool ClearSecrets = false;

    void Error(const QString &path, const QString &what)
    {
        if (Errors)
            Errors->append(QStringLiteral("Error reading %1.%2: %3").arg(RootClass, path, what));
    }
};

const PInfo *FindProp(QObject *obj, const QString &name)
{
    for (const PInfo &pi : PropsOf(obj->metaObject()))
        if (name.compare(QLatin1String(pi.P.name()), Qt::CaseInsensitive) == 0)
            return &pi;
    return nullptr;
}

void ApplyProps(QObject *obj, const std::vector<Property> &props, ApplyCtx &ctx, int depth);

bool ApplyValue(QObject *obj, const PInfo &pi, const Value &v, ApplyCtx &ctx, QString *why)
{
    QVariant out;
    switch (pi.K) {
    case PKind::Bool:
        if (v.Type == vaTrue)
            out = true;
        else if (v.Type == vaFalse)
            out = false;
        else
            return false;
        break;
    case PKind::Int: {
        qint32 i = 0;
        TColor c = 0;
        if (v.Type == vaIdent) {
            if (pi.Table == PInfo::Colors && IdentToColor(v.Str, c))
                i = qint32(c);
            else if (!(pi.Table == PInfo::Charsets && IdentToCharset(v.Str, i)))
                return false;
        } else if (v.IsInt()) {
            if (v.Int < std::numeric_limits<qint32>::min() || v.Int > qint64(std::numeric_limits<quint32>::max()))
                return false;
            i = qint32(quint32(v.Int));
        } else
            return false;
        out = pi.Unsigned ? QVariant(quint32(i)) : QVariant(i);
        break;
    }
    case PKind::Int64:
        if (!v.IsInt())
            return false;
        out = v.Int;
        break;
    case PKind::Enum: {
        if (v.Type != vaIdent && v.Type != vaTrue && v.Type != vaFalse)
            return false;
        const QString name = v.Type == vaIdent ? v.Str : (v.Type == vaTrue ? QStringLiteral("True") : QStringLiteral("False"));
        bool ok;
        const int raw = EnumKeyValue(pi.E, name, &ok);
        if (!ok)
            return false;
        out = VariantOf(pi.P.metaType(), raw);
        break;
    }
    case PKind::Set: {
        if (v.Type != vaSet)
            return false;
        qint64 raw = 0;
        for (const QString &n : v.Set) {
            bool ok;
            const int bit = EnumKeyValue(pi.E, n, &ok);
            if (!ok)
                return false;
            raw |= bit;
        }
        out = VariantOf(pi.P.metaType(), raw);
        break;
    }
    case PKind::Double:
    case PKind::Single: {
        double d;
        if (v.IsFloat())
            d = v.Float;
        else if (v.Type == vaCurrency)
            d = double(v.Int) / 10000.0;
        else if (v.IsInt())
            d = double(v.Int);
        else
            return false;
        out = pi.K == PKind::Single ? QVariant(float(d)) : QVariant(d);
        break;
    }
    case PKind::String: {
        if (!v.IsString())
            return false;
        QString s = v.Str;
        if (pi.Secret && !s.isEmpty()) {
            const QByteArray rawKey = SecretRawKey(pi.P).toUtf8();
            obj->setProperty(rawKey.constData(), QVariant());
            if (vc::IsProtectedSecret(s)) {
                try {
                    s = vc::UnprotectSecret(s);
                } catch (const Exception &e) {
                    // Keep the stored form so the next save writes it back unchanged.
                    obj->setProperty(rawKey.constData(), s);
                    *why = QStringLiteral("the secret cannot be decrypted (%1)").arg(e.Message());
                    return false;
                }
            } else {
                ctx.ClearSecrets = true;
            }
        }
        out = s;
        break;
    }
    case PKind::Bytes:
        if (v.Type != vaBinary)
            return false;
        out = v.Bin;
        break;
    default: return false;
    }
    return pi.P.write(obj, out);
}

void ApplyCollection(TCollection *coll, const Value &v, ApplyCtx &ctx, int depth)
{
    // "<>" leaves the items the object already holds.
    if (v.Items.empty())
        return;
    coll->Clear();
    for (const Item &it : v.Items) {
        TCollectionItem *item = coll->Add();
        ApplyProps(item, it.Props, ctx, depth + 1);
    }
}

void ApplyProperty(QObject *root, const Property &prop, ApplyCtx &ctx, int depth)
{
    const QStringList segs = prop.Name.split(QLatin1Char('.'));
    QObject *cur = root;
    for (int i = 0; i < segs.size(); ++i) {
        const PInfo *pi = FindProp(cur, segs[i]);
        if (!pi || pi->K == PKind::Unsupported) {
            ctx.Error(prop.Name, QStringLiteral("Property %1 does not exist").arg(segs[i]));
            return;
        }
        const bool last = i == segs.size() - 1;
        if (pi->K == PKind::Object) {
            QObject *sub = pi->P.read(cur).value<QObject *>();
            if (!sub) {
                ctx.Error(prop.Name, QStringLiteral("Invalid property value"));
                return;
            }
            if (last) {
                auto *coll = qobject_cast<TCollection *>(sub);
                if (coll && prop.V.Type == vaCollection)
                    ApplyCollection(coll, prop.V, ctx, depth);
                else
                    ctx.Error(prop.Name, QStringLiteral("Invalid property value"));
                return;
            }
            cur = sub;
            continue;
        }
        if (pi->K == PKind::StringList && i == segs.size() - 2 &&
            segs.last().compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0) {
            QStringList list;
            bool ok = prop.V.Type == vaList;
            for (const Value &e : prop.V.List) {
                if (!e.IsString()) {
                    ok = false;
                    break;
                }
                list << e.Str;
            }
            // A list with a value of another kind is skipped whole; the list stays.
            if (!ok || !pi->P.isWritable() || !pi->P.write(cur, list))
                ctx.Error(prop.Name, QStringLiteral("Invalid property value"));
            return;
        }
        if (!last) {
            ctx.Error(prop.Name, QStringLiteral("Property %1 does not exist").arg(segs.mid(i + 1).join(QLatin1Char('.'))));
            return;
        }
        if (!pi->P.isWritable()) {
            ctx.Error(prop.Name, QStringLiteral("Property is read-only"));
            return;
        }
        QString why;
        if (!ApplyValue(cur, *pi, prop.V, ctx, &why))
            ctx.Error(prop.Name, why.isEmpty() ? QStringLiteral("Invalid property value") : why);
        return;
    }
}

void ApplyProps(QObject *obj, const std::vector<Property> &props, ApplyCtx &ctx, int depth)
{
    if (depth > kMaxDepth)
        return;
    for (const Property &p : props)
        ApplyProperty(obj, p, ctx, depth);
}

bool ApplyTree(QObject *obj, const Object &tree, QStringList *errors)
{
    ApplyCtx ctx;
    ctx.RootClass = QLatin1String(obj->metaObject()->className());
    ctx.Errors = errors;
    // The class and object names of the stream are ignored: it goes to the object given.
    ApplyProps(obj, tree.Props, ctx, 0);
    return ctx.ClearSecrets;
}

// ======================================================================================
// Files
// ======================================================================================

QString SysError(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        const int e = errno;
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(QFileInfo(path).absoluteFilePath(), e ? SysError(e) : f.errorString()));
    }
    if (f.size() > kMaxFileSize)
        throw EReadError(QStringLiteral("The file \"%1\" is too large").arg(path));
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString()));
    return data;
}

// Writes the whole content to a new file beside the target, flushes it to disk and
// renames it over the target. Every write is checked in full: a short write (disk full,
// a size limit) fails the save instead of leaving a short file. 0 or an errno value.
int WriteAtomically(const QString &path, const QByteArray &data)
{
    QString target = path;
    const QFileInfo fi(path);
    if (fi.isSymLink() && !fi.symLinkTarget().isEmpty())
        target = fi.symLinkTarget(); // keep the link, replace what it points to
    const QByteArray tgt = QFile::encodeName(target);
    struct stat st;
    const bool had = ::stat(tgt.constData(), &st) == 0;
    if (had && S_ISDIR(st.st_mode))
        return EISDIR;
    const QByteArray tmp = tgt + ".vc" + QByteArray::number(::getpid()) + '-' +
                           QByteArray::number(QRandomGenerator::global()->generate(), 36);
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, had ? (st.st_mode & 07777) : 0666);
    if (fd < 0)
        return errno;
    int err = 0;
    if (had)
        ::fchmod(fd, st.st_mode & 07777);
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0 && !err) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno != EINTR)
                err = errno;
        } else if (n == 0) {
            err = EIO;
        } else {
            p += n;
            left -= n;
        }
    }
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err && ::rename(tmp.constData(), tgt.constData()) != 0)
        err = errno;
    if (err) {
        ::unlink(tmp.constData());
        return err;
    }
    // The rename itself reaches the disk with the folder.
    const int dfd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

void WriteFileAtOnce(const QString &path, const QByteArray &data)
{
    const int e = WriteAtomically(path, data);
    if (e)
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), SysError(e)));
}

// Copies a file whole and at once; false with the error code and text on failure.
bool CopyFileAtOnce(const QString &from, const QString &to, int *code, QString *text)
{
    QFile in(from);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly)) {
        *code = errno ? errno : EIO;
        *text = errno ? SysError(errno) : in.errorString();
        return false;
    }
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        *code = EIO;
        *text = in.errorString();
        return false;
    }
    const int e = WriteAtomically(to, data);
    if (e) {
        *code = e;
        *text = SysError(e);
        return false;
    }
    return true;
}

QString AppTitle()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
        !QGuiApplication::applicationDisplayName().isEmpty())
        return QGuiApplication::applicationDisplayName();
    const QString n = QCoreApplication::applicationName();
    return n.isEmpty() ? QStringLiteral("Vellacast") : n;
}

void Tell(const vc::TSettingsMessageSink &sink, const QString &text, const QString &caption, int flags)
{
    if (sink)
        sink(text, caption, flags);
    else
        MyMessageBox(text, caption, flags);
}

const char *kUnloadable = "_vc_unloadable_files";

QString AbsPath(const QString &p)
{
    return QFileInfo(p).absoluteFilePath();
}

// New files of saves that a crash cut short: "<file>.vc<pid>-<random>" of a process
// that no longer runs. They never replaced anything; they only take room.
void RemoveStaleSaveFiles(const QString &path)
{
    const QFileInfo fi(path);
    const QString prefix = fi.fileName() + QStringLiteral(".vc");
    const QStringList names = fi.dir().entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &n : names) {
        const QString rest = n.mid(prefix.size());
        const int dash = int(rest.indexOf(QLatin1Char('-')));
        bool ok = false;
        const qint64 pid = rest.left(dash).toLongLong(&ok);
        if (!ok || dash <= 0 || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(fi.dir().filePath(n));
    }
}

void MarkUnloadable(QObject *obj, const QString &path, bool on)
{
    QStringList l = obj->property(kUnloadable).toStringList();
    l.removeAll(AbsPath(path));
    if (on)
        l << AbsPath(path);
    obj->setProperty(kUnloadable, l.isEmpty() ? QVariant() : QVariant(l));
}

} // namespace

// ======================================================================================
// Public operations
// ======================================================================================

namespace vc {

void WriteFileAtomically(const QString &AFileName, const QByteArray &AData)
{
    WriteFileAtOnce(AFileName, AData);
}

QByteArray ComponentToText(QObject *AObject) { return TreeToText(ObjectToTree(AObject)); }
QByteArray ComponentToBinary(QObject *AObject) { return TreeToBinary(ObjectToTree(AObject)); }

void TextToComponent(QObject *AObject, const QByteArray &AText, QStringList *AErrors)
{
    const Object tree = TextToTree(AText);
    ApplyTree(AObject, tree, AErrors);
}

void BinaryToComponent(QObject *AObject, const QByteArray &AData, QStringList *AErrors)
{
    BinReader r(AData);
    const Object tree = r.ReadRoot();
    ApplyTree(AObject, tree, AErrors);
}

QByteArray ObjectTextToBinary(const QByteArray &AText) { return TreeToBinary(TextToTree(AText)); }

QByteArray ObjectBinaryToText(const QByteArray &AData)
{
    BinReader r(AData);
    return TreeToText(r.ReadRoot());
}

TSettingsLoadResult LoadSettingsFile(QObject *AObject, const QString &AFileName, const TSettingsLoadOptions &AOptions)
{
    TSettingsLoadResult res;
    const QString bak = AFileName + QStringLiteral(".bak");
    RemoveStaleSaveFiles(AFileName);
    RemoveStaleSaveFiles(bak);
    try {
        RestoreFromBackup(AFileName, AOptions.Raise);
    } catch (const EStreamError &) {
        if (AOptions.Raise)
            throw;
    }
    // A missing file, or an empty one with no backup to restore it from, holds nothing
    // to lose: the object keeps its defaults.
    if (!QFileInfo::exists(AFileName) || QFileInfo(AFileName).size() == 0) {
        res.Status = TSettingsLoadStatus::Missing;
        MarkUnloadable(AObject, AFileName, false);
        return res;
    }

    Object tree;
    bool damaged = false; // read but not parsed, as opposed to not readable at all
    try {
        const QByteArray data = ReadWholeFile(AFileName);
        damaged = true;
        tree = TextToTree(data);
        ApplyCtx ctx;
        ctx.RootClass = QLatin1String(AObject->metaObject()->className());
        ctx.Errors = &res.Skipped;
        ApplyProps(AObject, tree.Props, ctx, 0);
        res.ClearSecrets = ctx.ClearSecrets;
        res.Status = TSettingsLoadStatus::Loaded;
        MarkUnloadable(AObject, AFileName, false);
    } catch (const Exception &e) {
        res.ErrorText = e.Message();
    }

    if (res.Status != TSettingsLoadStatus::Loaded) {
        // The file is damaged or unreadable: the last good copy is the backup.
        QString bakError;
        bool bakOk = false;
        if (QFileInfo::exists(bak)) {
            try {
                const Object bakTree = TextToTree(ReadWholeFile(bak));
                ApplyCtx ctx;
                ctx.RootClass = QLatin1String(AObject->metaObject()->className());
                ctx.Errors = &res.Skipped;
                ApplyProps(AObject, bakTree.Props, ctx, 0);
                res.ClearSecrets = ctx.ClearSecrets;
                bakOk = true;
            } catch (const Exception &e) {
                bakError = e.Message();
            }
        } else {
            bakError = QStringLiteral("there is no backup copy");
        }
        if (bakOk) {
            res.Status = TSettingsLoadStatus::RestoredFromBackup;
            QString keptAs;
            bool replaced = false;
            if (damaged) {
                // Keep the damaged file for whoever wants to look at it, then put the
                // good copy back in its place.
                int code;
                QString text;
                const QString damagedCopy = AFileName + QStringLiteral(".damaged");
                if (CopyFileAtOnce(AFileName, damagedCopy, &code, &text)) {
                    keptAs = damagedCopy;
                    replaced = CopyFileAtOnce(bak, AFileName, &code, &text);
                }
            }
            MarkUnloadable(AObject, AFileName, !replaced);
            QString msg = QStringLiteral("The settings file %1 could not be read (%2). The last good settings were "
                                         "loaded from its backup copy %3.")
                              .arg(AFileName, res.ErrorText, bak);
            if (replaced)
                msg += QStringLiteral(" The damaged file was kept as %1.").arg(keptAs);
            else
                msg += QStringLiteral(" The file is left as it is and will not be overwritten.");
            Tell(AOptions.Sink, msg, QStringLiteral("Error"), MB_ICONERROR);
        } else {
            res.Status = TSettingsLoadStatus::Failed;
            MarkUnloadable(AObject, AFileName, true);
            Tell(AOptions.Sink,
                 QStringLiteral("Unable to load file %1 (%2). Its backup copy could not be loaded either (%3). "
                                "Default settings are in use; the file is left as it is and will not be overwritten.")
                     .arg(AFileName, res.ErrorText, bakError),
                 QStringLiteral("Error"), MB_ICONERROR);
            return res;
        }
    }

    if (res.ClearSecrets && AOptions.ResaveClearSecrets &&
        !AObject->property(kUnloadable).toStringList().contains(AbsPath(AFileName))) {
        try {
            SaveSettingsFile(AObject, AFileName, true, AOptions.Sink);
        } catch (const Exception &) {
            // The secrets stay in clear until the next save succeeds.
        }
    }
    return res;
}

void SaveSettingsFile(QObject *AObject, const QString &AFileName, bool AMakeBackup, const TSettingsMessageSink &ASink)
{
    VC_ASSERT_MAIN_THREAD();
    if (AObject->property(kUnloadable).toStringList().contains(AbsPath(AFileName))) {
        if (QFileInfo::exists(AFileName))
            throw EStreamError(QStringLiteral("%1 was not saved: the file could not be loaded and is kept as it is. "
                                              "Repair or remove it to save these settings again.")
                                   .arg(AFileName));
        MarkUnloadable(AObject, AFileName, false);
    }
    WriteComponentTextFile(AObject, AFileName);
    if (!AMakeBackup)
        return;
    try {
        MakeBackupCopy(AFileName);
    } catch (const EStreamError &e) {
        Tell(ASink, QStringLiteral("Copy failed: %1 (%2)").arg(AFileName + QStringLiteral(".bak"), e.Message()),
             AppTitle(), MB_ICONERROR);
    }
}

} // namespace vc

void WriteComponentTextFile(QObject *AObject, const QString &AFileName)
{
    WriteFileAtOnce(AFileName, vc::ComponentToText(AObject));
}

void ReadComponentTextFile(QObject *AObject, const QString &AFileName, QStringList *AErrors)
{
    vc::TextToComponent(AObject, ReadWholeFile(AFileName), AErrors);
}

void WriteComponentFile(QObject *AObject, const QString &AFileName)
{
    WriteFileAtOnce(AFileName, vc::ComponentToBinary(AObject));
}

void ReadComponentFile(QObject *AObject, const QString &AFileName, QStringList *AErrors)
{
    vc::BinaryToComponent(AObject, ReadWholeFile(AFileName), AErrors);
}

void MakeBackupCopy(const QString &AFileName)
{
    int code = 0;
    QString text;
    if (!CopyFileAtOnce(AFileName, AFileName + QStringLiteral(".bak"), &code, &text))
        throw EStreamError(text);
}

void RestoreFromBackup(const QString &AFileName, bool ARaise)
{
    const QFileInfo fi(AFileName);
    // A file that is there but cannot be opened is not replaced: it may be intact.
    if (fi.exists() && fi.size() > 0)
        return;
    const QString bak = AFileName + QStringLiteral(".bak");
    if (!QFileInfo::exists(bak))
        return;
    int code = 0;
    QString text;
    if (CopyFileAtOnce(bak, AFileName, &code, &text))
        return;
    if (code == EIO || code == ENOENT || code == ENOTDIR || code == ENAMETOOLONG || code == EINVAL)
        return;
    if (ARaise)
        throw EFCreateError(text);
    MyMessageBox(QStringLiteral("Unable to load file %1 (%2). Failed to restore file from backup. Loading default "
                                "settings.")
                     .arg(AFileName, text),
                 QStringLiteral("Error"), MB_ICONERROR);
}

// ======================================================================================
// Collections and fonts
// ======================================================================================

TCollectionItem::TCollectionItem(TCollection *ACollection)
{
    if (ACollection) {
        FCollection = ACollection;
        ACollection->FItems.append(this);
    }
}

TCollectionItem::~TCollectionItem()
{
    if (FCollection)
        FCollection->FItems.removeOne(this);
}

int TCollectionItem::Index() const
{
    return FCollection ? int(FCollection->FItems.indexOf(const_cast<TCollectionItem *>(this))) : -1;
}

void TCollectionItem::SetIndex(int AValue)
{
    if (FCollection && AValue != Index())
        FCollection->Move(Index(), AValue);
}

void TCollectionItem::Assign(const TCollectionItem *Source)
{
    if (!Source)
        throw Exception(QStringLiteral("Cannot assign a nil to a %1").arg(QLatin1String(metaObject()->className())));
    Source->AssignTo(this);
}

void TCollectionItem::AssignTo(TCollectionItem *Dest) const
{
    throw Exception(QStringLiteral("Cannot assign a %1 to a %2")
                        .arg(QLatin1String(metaObject()->className()),
                             QLatin1String(Dest ? Dest->metaObject()->className() : "nil")));
}

TCollection::TCollection(QObject *AParent) : QObject(AParent) {}

TCollection::~TCollection()
{
    Clear();
}

TCollectionItem *TCollection::Add()
{
    return CreateItem();
}

TCollectionItem *TCollection::Insert(int Index)
{
    TCollectionItem *it = CreateItem();
    Move(Count() - 1, qBound(0, Index, Count() - 1));
    return it;
}

TCollectionItem *TCollection::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[Index];
}

void TCollection::Delete(int Index)
{
    delete GetItem(Index); // the item takes itself out
}

void TCollection::Clear()
{
    const QList<TCollectionItem *> items = FItems;
    FItems.clear();
    for (TCollectionItem *it : items) {
        it->FCollection = nullptr;
        delete it;
    }
}

void TCollection::Move(int CurIndex, int NewIndex)
{
    GetItem(CurIndex);
    GetItem(NewIndex);
    FItems.move(CurIndex, NewIndex);
}

void TCollection::Assign(const TCollection *Source)
{
    if (!Source || Source == this)
        return;
    Clear();
    for (int i = 0; i < Source->Count(); ++i)
        Add()->Assign(Source->GetItem(i));
}

void TFont::Assign(const TFont &Source)
{
    Charset = Source.Charset;
    Color = Source.Color;
    Height = Source.Height;
    Name = Source.Name;
    Orientation = Source.Orientation;
    Pitch = Source.Pitch;
    Style = Source.Style;
    Quality = Source.Quality;
}

QFont TFont::ToQFont() const
{
    QFont f(Name);
    f.setPixelSize(qMax(1, qAbs(Height)));
    f.setBold(Style.testFlag(fsBold));
    f.setItalic(Style.testFlag(fsItalic));
    f.setUnderline(Style.testFlag(fsUnderline));
    f.setStrikeOut(Style.testFlag(fsStrikeOut));
    if (Pitch == TFontPitch::fpFixed)
        f.setFixedPitch(true);
    return f;
}

void TFont::FromQFont(const QFont &AFont)
{
    Name = AFont.family();
    if (AFont.pixelSize() > 0)
        Height = -AFont.pixelSize();
    else if (AFont.pointSizeF() > 0)
        Height = -qRound(AFont.pointSizeF() * 96.0 / 72.0);
    TFontStyles s;
    if (AFont.bold())
        s |= fsBold;
    if (AFont.italic())
        s |= fsItalic;
    if (AFont.underline())
        s |= fsUnderline;
    if (AFont.strikeOut())
        s |= fsStrikeOut;
    Style = s;
}
