#include "core/settingsstore.h"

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
