/*
 * Cuts a "[#...]" colour tag out of a text and turns it into a TColor. The first character after
 * "[#" picks the form: another # means hexadecimal, a digit means decimal, and anything else is a
 * name for ColorNameToColor, which tries the table before Qt's names. Numbers are taken as raw
 * TColor values with red in the lowest byte, so "[##FF0000]" is blue. A result of clNone can mean
 * no tag, an unreadable tag or the name "None".
 */
#include "core/colortag.h"

#include <QColor>

namespace {

struct TNamedColor
{
    const char *Name;
    TColor Color;
};

// Marks nn as a system colour index instead of an RGB value: Sys(5) is clSystemColor with 5 in its
// low bits.
constexpr TColor Sys(int nn) { return clSystemColor | TColor(nn); }

// The classic names first (they win over CSS names of the same spelling), then the
// system colours and the extra names.
const TNamedColor NamedColors[] = {
    {"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000}, {"Purple", 0x800080}, {"Teal", 0x808000}, {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF}, {"Lime", 0x00FF00}, {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000}, {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
    {"MoneyGreen", 0xC0DCC0}, {"SkyBlue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"MedGray", 0xA4A0A0},
    {"LtGray", 0xC0C0C0}, {"DkGray", 0x808080}, {"LegacySkyBlue", 0xF0CAA6}, {"Null", 0x000000},
    {"None", clNone}, {"Default", clDefault},
    {"ScrollBar", Sys(0)}, {"Background", Sys(1)}, {"ActiveCaption", Sys(2)},
    {"InactiveCaption", Sys(3)}, {"Menu", Sys(4)}, {"Window", Sys(5)}, {"WindowFrame", Sys(6)},
    {"MenuText", Sys(7)}, {"WindowText", Sys(8)}, {"CaptionText", Sys(9)},
    {"ActiveBorder", Sys(10)}, {"InactiveBorder", Sys(11)}, {"AppWorkSpace", Sys(12)},
    {"Highlight", Sys(13)}, {"HighlightText", Sys(14)}, {"BtnFace", Sys(15)},
    {"BtnShadow", Sys(16)}, {"GrayText", Sys(17)}, {"BtnText", Sys(18)},
    {"InactiveCaptionText", Sys(19)}, {"BtnHighlight", Sys(20)}, {"3DDkShadow", Sys(21)},
    {"3DLight", Sys(22)}, {"InfoText", Sys(23)}, {"InfoBk", Sys(24)}, {"HotLight", Sys(26)},
    {"GradientActiveCaption", Sys(27)}, {"GradientInactiveCaption", Sys(28)},
    {"MenuHighlight", Sys(29)}, {"MenuBar", Sys(30)},
};

// Keeps digits, spaces and # away from Qt's parser, which also accepts forms such as "#rgb". An
// empty name fails too.
bool OnlyLetters(const QString &S)
{
    for (QChar c : S)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    return !S.isEmpty();
}

} // namespace

namespace vc {

// AColor is written only on success. "None" is a success that yields clNone, so callers must look
// at the return value to tell it from an unknown name.
bool ColorNameToColor(const QString &AName, TColor &AColor)
{
    for (const TNamedColor &c : NamedColors)
        if (AName.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) {
            AColor = c.Color;
            return true;
        }
    // The CSS named colours (Qt knows them as SVG colour names).
    if (OnlyLetters(AName) && AName.compare(QLatin1String("transparent"), Qt::CaseInsensitive) != 0 &&
        QColor::isValidColorName(AName.toLower())) {
        // "transparent" never gets here: Qt accepts it as a name, but it means zero alpha, not a
        // plain colour.
        AColor = QColorToTColor(QColor::fromString(AName.toLower()));
        return true;
    }
    return false;
}

} // namespace vc

TColor ExtractColorTag(QString &AText)
{
    const qsizetype start = AText.indexOf(QLatin1String("[#"));
    if (start < 0)
        return clNone;
    QString colour = AText.mid(start + 2);
    // The text is cut at the tag even if the colour proves unreadable, and whatever followed the
    // tag goes too. "Song [#Red]" becomes "Song ", with its trailing space kept.
    AText.truncate(start);
    const qsizetype close = colour.indexOf(QLatin1Char(']'));
    // The bracket is optional, so "[#Red" works as well. Only the bracket is removed: "Red] x"
    // turns into "Red x", which is no known name.
    if (close >= 0)
        colour.remove(close, 1);
    if (colour.isEmpty())
        return clNone;
    const QChar first = colour.at(0);
    if (first == u'#') {
        const QString hex = colour.mid(1);
        // Eight hex digits fill 32 bits exactly, so the conversion cannot overflow. The digits are
        // checked one by one because toUInt also tolerates signs and leading spaces.
        bool ok = !hex.isEmpty() && hex.size() <= 8;
        for (QChar c : hex)
            ok = ok && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
        return ok ? TColor(hex.toUInt(nullptr, 16)) : clNone;
    }
    if (first >= u'0' && first <= u'9') {
        // The largest accepted value, 2147483647, has ten digits. Any ten digits fit a qlonglong,
        // so 9999999999 is parsed correctly and then refused by the range test.
        bool ok = colour.size() <= 10;
        for (QChar c : colour)
            ok = ok && c >= u'0' && c <= u'9';
        const qlonglong v = ok ? colour.toLongLong(&ok) : 0;
        // A decimal colour number must fit a signed 32-bit value.
        return ok && v <= 0x7FFFFFFF ? TColor(v) : clNone;
    }
    TColor c = clNone;
    return vc::ColorNameToColor(colour, c) ? c : clNone;
}
