/*
 * Supplies the user interface with screen resolution, colours, help pages and duration texts.
 * Scaling rests on GetMonitorDPI, which caches the resolution of the screen MainScreen picks.
 * ColorToRGB resolves system colours before ScaleColor, ContrastColor and ColorLuminance calculate
 * with them. ShowHelpFile has HelpFileTarget find the page and hands it to the installed
 * presenter, or to the web browser when there is none. The screen provider and the presenter are
 * process-wide and guarded by mutexes.
 */
#include "core/uihelpers.h"
#include "core/helppresenter.h"
#include "core/formatting.h"
#include "core/sysutils.h"
#include "core/utils.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPalette>
#include <QScreen>

#include <algorithm>

namespace {

// --- Monitor resolution cache ---

struct TDPICache
{
    QHash<QString, int32_t> DPI;   // by screen name
    // Tick count in milliseconds of the latest reading, one for all screens together.
    int64_t LastRefresh = 0;
};

TDPICache &DPICache()
{
    static TDPICache cache;
    return cache;
}

QMutex GScreenLock;
vc::TMainScreenProvider GScreenProvider;

QScreen *MainScreen()
{
    // Without a GUI application there is no screen to ask, and GetMonitorDPI falls back to 96.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    // Copied under the lock and called outside it: QMutex is not recursive, so a provider that
    // itself calls SetMainScreenProvider would otherwise deadlock.
    vc::TMainScreenProvider provider;
    {
        QMutexLocker lock(&GScreenLock);
        provider = GScreenProvider;
    }
    // A provider may return null to leave the choice to the primary screen.
    if (provider)
        if (QScreen *s = provider())
            return s;
    return QGuiApplication::primaryScreen();
}

// --- Colours ---

QPalette AppPalette()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette();
    // QPalette derives its other colours from this one button colour.
    return QPalette(QColor(0xF0, 0xF0, 0xF0));
}

// AIndex is the low byte of a system colour, as ColorToRGB passes it. An index without a case,
// such as 25, gives black.
QColor SystemColor(int AIndex)
{
    const QPalette p = AppPalette();
    using R = QPalette;
    switch (AIndex) {
    case 0: return p.color(R::Button);                              // scroll bar
    case 1: return p.color(R::Window);                              // desktop
    case 2: case 27: case 29: return p.color(R::Active, R::Highlight);  // active caption, menu highlight
    case 3: case 28: return p.color(R::Inactive, R::Highlight);     // inactive caption
    case 4: case 10: case 11: case 30: return p.color(R::Window);   // menu, borders, menu bar
    case 5: return p.color(R::Base);                                // window
    case 6: return p.color(R::Shadow);                              // window frame
    case 7: return p.color(R::WindowText);                          // menu text
    case 8: return p.color(R::Text);                                // window text
    case 9: return p.color(R::Active, R::HighlightedText);          // caption text
    case 12: return p.color(R::Mid);                                // application workspace
    case 13: return p.color(R::Active, R::Highlight);
    case 14: return p.color(R::Active, R::HighlightedText);
    case 15: return p.color(R::Button);
    case 16: return p.color(R::Dark);
    case 17: return p.color(R::Disabled, R::Text);
    case 18: return p.color(R::ButtonText);
    case 19: return p.color(R::Inactive, R::HighlightedText);
    case 20: return p.color(R::Light);
    case 21: return p.color(R::Shadow);
    case 22: return p.color(R::Midlight);
    case 23: return p.color(R::ToolTipText);
    case 24: return p.color(R::ToolTipBase);
    case 26: return p.color(R::Link);
    default: return QColor(0, 0, 0);
    }
}

// Hue, luminance and saturation run from 0 to HLSMAX. 240 divides evenly by 6, so the hue limits
// 40, 120 and 160 in HueToRGB are exact.
constexpr int HLSMAX = 240;
constexpr int RGBMAX = 255;
// The hue reported for greys. It has no effect on the way back, as ColorHLSToRGB ignores the hue
// at saturation 0.
constexpr int HUE_UNDEFINED = HLSMAX * 2 / 3;

int HueToRGB(int n1, int n2, int hue)
{
    // The caller shifts the hue by a third of the circle, 80 either way. One correction is enough
    // as long as AHue itself lies in 0..240.
    if (hue < 0)
        hue += HLSMAX;
    if (hue > HLSMAX)
        hue -= HLSMAX;
    // The channel rises from n1 to n2, stays there, falls and rests at n1. With n1 = 48, n2 = 192
    // and hue 20 it is 48 + (144 * 20 + 20) / 40 = 120; the added 20 rounds the division.
    if (hue < HLSMAX / 6)
        return n1 + (((n2 - n1) * hue + HLSMAX / 12) / (HLSMAX / 6));
    if (hue < HLSMAX / 2)
        return n2;
    if (hue < HLSMAX * 2 / 3)
        return n1 + (((n2 - n1) * (HLSMAX * 2 / 3 - hue) + HLSMAX / 12) / (HLSMAX / 6));
    return n1;
}

// Limits the value while it is still 64 bits wide, so a large one cannot wrap when narrowed.
int Clamp255(int64_t v)
{
    return int(std::clamp<int64_t>(v, 0, 255));
}

// Empty until SetDurationUnitNames is called; MinutesLabelText then shows numbers without words.
QString DurationWords[3];   // days, hours, minutes

} // namespace

// --- Resolution ------------------------------------------------------------------------------

int32_t GetMonitorDPI()
{
    QScreen *screen = MainScreen();
    if (!screen)
        return 96;
    TDPICache &cache = DPICache();
    const int64_t now = GetTickCountMS();
    const QString key = screen->name();
    auto it = cache.DPI.find(key);
    // Reading again after 30 seconds picks up a resolution changed while the program runs; until
    // then the stored value is returned.
    if (it == cache.DPI.end() || now - cache.LastRefresh > 30000) {
        const int32_t dpi = int32_t(vc::RoundHalfEven(screen->logicalDotsPerInch()));
        it = cache.DPI.insert(key, dpi > 0 ? dpi : 96);
        cache.LastRefresh = now;
    }
    return it.value();
}

int32_t ScaleByDPI(int32_t AValue)
{
    // 96 is the unscaled base: at 144 DPI a value of 10 becomes 15.
    return vc::MulDiv(AValue, GetMonitorDPI(), 96);
}

int32_t ScaleByDPIFactor(int32_t AValue, double AFactor)
{
    // The factor works on the whole number ScaleByDPI returns: 10 at 144 DPI with factor 1.5 is 15
    // * 1.5 = 22.5, rounded to 22.
    return int32_t(vc::RoundHalfEven(ScaleByDPI(AValue) * AFactor));
}

void ScaleFonts(const QList<QFont *> &AFonts, int32_t ASavedDPI)
{
    const int32_t current = GetMonitorDPI();
    if (ASavedDPI <= 0 || ASavedDPI == current)
        return;
    // The fonts are changed in place and nothing records it, so a second call with the same
    // ASavedDPI scales them again.
    for (QFont *f : AFonts) {
        // A font sized in points reports a pixel size of -1 and is left alone.
        if (!f || f->pixelSize() <= 0)
            continue;
        const int32_t px = vc::MulDiv(f->pixelSize(), current, ASavedDPI);
        if (px > 0)
            f->setPixelSize(px);
    }
}

// --- Colours ---------------------------------------------------------------------------------

TColor ColorToRGB(TColor AColor)
{
    if ((AColor & clSystemColor) == clSystemColor)
        return vc::QColorToTColor(SystemColor(int(AColor & 0xFF)));
    // Drops the top byte: 0x02112233 becomes 0x00112233.
    return AColor & 0x00FFFFFF;
}

TColor ScaleColor(TColor AColor, double AFactor)
{
    const TColor c = ColorToRGB(AColor);
    // AFactor is the change and not the multiplier: 0.5 turns 100 into 150, -0.5 turns it into 50,
    // and 200 with 0.5 would be 300 and is held at 255.
    auto scale = [AFactor](int v) { return Clamp255(vc::RoundHalfEven(v + v * AFactor)); };
    return vc::RGBToColor(scale(vc::ColorRed(c)), scale(vc::ColorGreen(c)), scale(vc::ColorBlue(c)));
}

TColor ContrastColor(TColor AColor)
{
    int h = 0, l = 0, s = 0;
    vc::ColorRGBToHLS(ColorToRGB(AColor), h, l, s);
    // Dark colours get lighter and light ones darker, with hue and saturation kept: luminance 99
    // becomes 189, and 100 becomes 30.
    l = l < 100 ? l + 90 : l - 70;
    return vc::ColorHLSToRGB(h, std::clamp(l, 0, HLSMAX), s);
}

double ColorLuminance(TColor AColor)
{
    const TColor c = ColorToRGB(AColor);
    // The weights add up to 1, so the result runs from 0 for black to 255 for white.
    return 0.2126 * vc::ColorRed(c) + 0.7152 * vc::ColorGreen(c) + 0.0722 * vc::ColorBlue(c);
}

namespace {
QMutex GHelpLock;
vc::THelpPagePresenter GHelpPresenter;
} // namespace

vc::THelpPagePresenter vc::SetHelpPagePresenter(THelpPagePresenter APresenter)
{
    QMutexLocker lock(&GHelpLock);
    // The swap leaves the former presenter in APresenter, so the caller gets it back and can
    // restore it later.
    std::swap(GHelpPresenter, APresenter);
    return APresenter;
}

bool vc::HasHelpPagePresenter()
{
    QMutexLocker lock(&GHelpLock);
    return bool(GHelpPresenter);
}

void ShowHelpFile(const QString &AFileAndTopic)
{
    const QUrl target = vc::HelpFileTarget(AFileAndTopic);
    if (target.isEmpty()) {
        // Without "::" indexOf gives -1, and left with a negative length returns the whole string.
        const QString file = AFileAndTopic.left(AFileAndTopic.indexOf(QLatin1String("::")));
        const QFileInfo info(file);
        MyMessageBox(QStringLiteral("The help is not installed: there is no \"index.htm\" in %1.")
                         .arg(QDir::toNativeSeparators(info.absolutePath() + QLatin1Char('/') + info.completeBaseName())),
                     QStringLiteral("Help"), MB_ICONWARNING);
        return;
    }
    // Copied under the lock and called after its release, so a presenter can run for long or
    // install another one without blocking on GHelpLock.
    const vc::THelpPagePresenter presenter = [] {
        QMutexLocker lock(&GHelpLock);
        return GHelpPresenter;
    }();
    if (presenter) {
        // A presenter that fails is reported, and the browser is not tried in its place.
        if (!presenter(target))
            MyMessageBox(QStringLiteral("The help page %1 could not be opened.").arg(QDir::toNativeSeparators(target.toLocalFile())),
                         QStringLiteral("Help"), MB_ICONWARNING);
        return;
    }
    if (!QDesktopServices::openUrl(target))
        MyMessageBox(QStringLiteral("The help page %1 could not be opened: no web browser answered.")
                         .arg(QDir::toNativeSeparators(target.toLocalFile())),
                     QStringLiteral("Help"), MB_ICONWARNING);
}

void SetDurationUnitNames(const QString &ADays, const QString &AHours, const QString &AMinutes)
{
    DurationWords[0] = ADays;
    DurationWords[1] = AHours;
    DurationWords[2] = AMinutes;
}

namespace vc {

bool HasMainScreenProvider()
{
    QMutexLocker lock(&GScreenLock);
    return bool(GScreenProvider);
}

TMainScreenProvider SetMainScreenProvider(TMainScreenProvider AProvider)
{
    QMutexLocker lock(&GScreenLock);
    TMainScreenProvider old = std::move(GScreenProvider);
    GScreenProvider = std::move(AProvider);
    return old;
}

QColor TColorToQColor(TColor AColor)
{
    const TColor c = ColorToRGB(AColor);
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

TColor QColorToTColor(const QColor &AColor)
{
    // TColor has no place for the alpha channel, so it is lost here.
    const QColor rgb = AColor.toRgb();
    return RGBToColor(rgb.red(), rgb.green(), rgb.blue());
}

void ColorRGBToHLS(TColor AColor, int &AHue, int &ALuminance, int &ASaturation)
{
    const int r = ColorRed(AColor), g = ColorGreen(AColor), b = ColorBlue(AColor);
    const int cMax = std::max({r, g, b});
    const int cMin = std::min({r, g, b});
    // The mean of the largest and smallest channel, rescaled from 0..255 to 0..240 and rounded:
    // for (200, 100, 50) it is (250 * 240 + 255) / 510 = 118.
    ALuminance = ((cMax + cMin) * HLSMAX + RGBMAX) / (2 * RGBMAX);
    // Greys have to leave here: diff is 0 for them, and the divisions below would fail.
    if (cMax == cMin) {
        ASaturation = 0;
        AHue = HUE_UNDEFINED;
        return;
    }
    const int sum = cMax + cMin, diff = cMax - cMin;
    if (ALuminance <= HLSMAX / 2)
        ASaturation = (diff * HLSMAX + sum / 2) / sum;
    else
        ASaturation = (diff * HLSMAX + (2 * RGBMAX - sum) / 2) / (2 * RGBMAX - sum);
    // Each delta is a channel's distance from the largest one, in sixths of the hue circle. For
    // (200, 100, 50) they are 0, 27 and 40, so red leads and the hue is 40 - 27 = 13.
    const int rDelta = ((cMax - r) * (HLSMAX / 6) + diff / 2) / diff;
    const int gDelta = ((cMax - g) * (HLSMAX / 6) + diff / 2) / diff;
    const int bDelta = ((cMax - b) * (HLSMAX / 6) + diff / 2) / diff;
    int h;
    if (r == cMax)
        h = bDelta - gDelta;
    else if (g == cMax)
        h = HLSMAX / 3 + rDelta - bDelta;
    else
        h = 2 * HLSMAX / 3 + gDelta - rDelta;
    // Happens when red leads and blue exceeds green: (200, 50, 100) gives 27 - 40 = -13, which
    // becomes 227.
    if (h < 0)
        h += HLSMAX;
    if (h > HLSMAX)
        h -= HLSMAX;
    AHue = h;
}

TColor ColorHLSToRGB(int AHue, int ALuminance, int ASaturation)
{
    const int l = std::clamp(ALuminance, 0, HLSMAX);
    const int s = std::clamp(ASaturation, 0, HLSMAX);
    if (s == 0) {
        const int v = l * RGBMAX / HLSMAX;
        return RGBToColor(v, v, v);
    }
    // m2 is the highest and m1 the lowest channel level, with the luminance halfway between.
    // Luminance 118 and saturation 144 give 189 and 47; with hue 13 the result is (201, 99, 50).
    // That began as (200, 100, 50), so a round trip can move a channel by one.
    const int m2 = l <= HLSMAX / 2 ? (l * (HLSMAX + s) + HLSMAX / 2) / HLSMAX
                                   : l + s - (l * s + HLSMAX / 2) / HLSMAX;
    const int m1 = 2 * l - m2;
    const int r = (HueToRGB(m1, m2, AHue + HLSMAX / 3) * RGBMAX + HLSMAX / 2) / HLSMAX;
    const int g = (HueToRGB(m1, m2, AHue) * RGBMAX + HLSMAX / 2) / HLSMAX;
    const int b = (HueToRGB(m1, m2, AHue - HLSMAX / 3) * RGBMAX + HLSMAX / 2) / HLSMAX;
    return RGBToColor(Clamp255(r), Clamp255(g), Clamp255(b));
}

QString MinutesLabelText(int32_t AMinutes)
{
    // 1505 minutes give one day, one hour and 5 minutes. Less than an hour, such as 45, gives an
    // empty text, because minutes are added only after a larger unit.
    QString text = QStringLiteral("(");
    bool written = false;
    int32_t rest = AMinutes;
    auto add = [&](int32_t n, const QString &word) {
        text += QString::number(n) + QLatin1Char(' ') + word + QLatin1Char(' ');
        written = true;
    };
    if (rest >= 1440) {
        add(rest / 1440, DurationWords[0]);
        rest %= 1440;
    }
    if (rest >= 60) {
        add(rest / 60, DurationWords[1]);
        rest %= 60;
    }
    if (written && rest != 0)
        add(rest, DurationWords[2]);
    if (!written)
        return {};
    // add leaves a blank at the end, and two when the unit's word is empty.
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text + QLatin1Char(')');
}

QUrl HelpFileTarget(const QString &AFileAndTopic)
{
    const qsizetype sep = AFileAndTopic.indexOf(QLatin1String("::"));
    const QString file = sep < 0 ? AFileAndTopic : AFileAndTopic.left(sep);
    QString topic = sep < 0 ? QString() : AFileAndTopic.mid(sep + 2);
    if (file.isEmpty())
        return {};
    const QFileInfo info(file);
    // The help file's name stands for a folder beside it: "Help/De/Guide.chm" leads to
    // "Help/De/Guide".
    QString folder = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    // A language without pages of its own shows the English ones.
    if (!QFileInfo(folder + QStringLiteral("/index.htm")).isFile()) {
        // One level up and into "En": "Help/De/Guide" becomes "Help/En/Guide". Without an index
        // there too, the first folder is kept.
        const QString english = QFileInfo(info.absolutePath()).absolutePath() + QStringLiteral("/En/")
                                + info.completeBaseName();
        if (QFileInfo(english + QStringLiteral("/index.htm")).isFile())
            folder = english;
    }
    QString fragment;
    // The fragment is no part of the file's path, so it is taken off before the file is looked for
    // and put on the finished URL.
    const qsizetype hash = topic.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        fragment = topic.mid(hash + 1);
        topic.truncate(hash);
    }
    // A topic of slashes alone becomes empty and opens the index.
    while (topic.startsWith(QLatin1Char('/')))
        topic.remove(0, 1);
    // The topic must stay inside the help folder; a missing page opens the index.
    const QString page = QDir::cleanPath(folder + QLatin1Char('/') + topic);
    // cleanPath has resolved any "..", so a page outside the folder fails the prefix test. The
    // slash in the prefix keeps "Guide2" from passing as "Guide".
    if (!topic.isEmpty() && page.startsWith(folder + QLatin1Char('/')) && QFileInfo(page).isFile()) {
        QUrl url = QUrl::fromLocalFile(page);
        if (!fragment.isEmpty())
            url.setFragment(fragment);
        return url;
    }
    const QString index = folder + QStringLiteral("/index.htm");
    // An empty URL is how ShowHelpFile learns that there is no help to show.
    return QFileInfo(index).isFile() ? QUrl::fromLocalFile(index) : QUrl();
}

} // namespace vc
