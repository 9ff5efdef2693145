/*
 * Switches the application between the desktop's Qt style, the other Qt styles and registered
 * looks, which lay a palette and a style sheet over a base style. ApplyStyleName first settles the
 * name through ValidStyleName, then follows one of three paths: registered look, desktop style,
 * plain Qt style. The list of looks and the flag GNamedActive are shared by these functions; the
 * flag decides whether colours and sheet must be cleared on leaving a look. DesktopStyleKey has to
 * run before the first style change, so ApplyStyleName calls it at its start.
 */
#include "ui/vc_styles.h"
#include "core/threadassert.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace {

const QString GWindowsName = QStringLiteral("Windows");

bool IsDesktopName(const QString &AName)
{
    return AName.compare(GWindowsName, Qt::CaseInsensitive) == 0;
}

QList<vc::TNamedStyle> &NamedStyles()
{
    static QList<vc::TNamedStyle> styles;
    return styles;
}

// The pointer leads into the shared list, so use it at once: a later registration may move the
// entries.
const vc::TNamedStyle *FindNamedStyle(const QString &AName)
{
    for (const vc::TNamedStyle &s : NamedStyles())
        if (s.Name.compare(AName, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

bool GNamedActive = false;

// Leaves a look of our own: its colours and sheet go with it. Nothing else is touched.
void ClearNamedLook(QStyle *AStyle)
{
    // Without this test a change between two plain styles would also wipe a palette or sheet set
    // elsewhere.
    if (!GNamedActive)
        return;
    GNamedActive = false;
    qApp->setStyleSheet(QString());
    QApplication::setPalette(AStyle->standardPalette());
}

} // namespace

namespace vc {

QString DesktopStyleKey()
{
    // Taken before the first change: afterwards style() is whatever was applied last.
    static const QString key = qApp && QApplication::style() ? QApplication::style()->name() : QString();
    return key;
}

} // namespace vc

void vc::RegisterNamedStyle(const TNamedStyle &AStyle)
{
    // A name registered twice replaces the whole earlier entry, so a lookup never has two
    // candidates.
    for (TNamedStyle &s : NamedStyles())
        if (s.Name.compare(AStyle.Name, Qt::CaseInsensitive) == 0) {
            s = AStyle;
            return;
        }
    NamedStyles().append(AStyle);
}

QString ValidStyleName(const QString &AName)
{
    if (AName.isEmpty())
        return GWindowsName;
    // Looks are searched before Qt's keys, so a look named like a Qt style hides that style.
    if (const vc::TNamedStyle *named = FindNamedStyle(AName))
        return named->Name;
    const QStringList keys = QStyleFactory::keys();
    for (const QString &k : keys)
        if (k.compare(AName, Qt::CaseInsensitive) == 0)
            return AName;
    return GWindowsName;
}

bool ApplyStyleName(QString &AName)
{
    VC_ASSERT_MAIN_THREAD();
    const QString desktop = vc::DesktopStyleKey();
    AName = ValidStyleName(AName);
    if (const vc::TNamedStyle *named = FindNamedStyle(AName)) {
        QStyle *s = QStyleFactory::create(named->BaseKey);
        if (!s)
            return false;
        // setStyle takes ownership of the style and may reset the palette, so the look's palette
        // is set after it.
        QApplication::setStyle(s);
        QApplication::setPalette(named->Palette);
        qApp->setStyleSheet(named->Sheet);
        GNamedActive = true;
        return true;
    }
    if (IsDesktopName(AName)) {
        AName = GWindowsName;
        if (desktop.isEmpty() || (QApplication::style() && QApplication::style()->name().compare(desktop, Qt::CaseInsensitive) == 0)) {
            if (QApplication::style())
                ClearNamedLook(QApplication::style());
            return true;
        }
        if (QStyle *s = QStyleFactory::create(desktop)) {
            QApplication::setStyle(s);
            ClearNamedLook(s);
        }
        return true;
    }
    QStyle *s = QStyleFactory::create(AName);
    if (!s)
        return false;
    QApplication::setStyle(s);
    ClearNamedLook(s);
    return true;
}

QPalette vc::StylePalette(const QColor &AWindow, const QColor &ABase, const QColor &AText, const QColor &AButton,
                          const QColor &AHighlight)
{
    QPalette p;
    const bool dark = AWindow.lightness() < 110;
    // Despite its name this is the label colour: a window of (40,40,40) has lightness 40, below
    // 110, and gets 235 grey; a white one gets 20 grey.
    const QColor light = dark ? QColor(235, 235, 235) : QColor(20, 20, 20);
    p.setColor(QPalette::Window, AWindow);
    p.setColor(QPalette::WindowText, light);
    p.setColor(QPalette::Base, ABase);
    // A factor below 100 makes darker() lighten: with 80 a brightness of 40 becomes 50.
    p.setColor(QPalette::AlternateBase, ABase.darker(dark ? 80 : 106));
    p.setColor(QPalette::Text, AText);
    p.setColor(QPalette::Button, AButton);
    p.setColor(QPalette::ButtonText, light);
    p.setColor(QPalette::Highlight, AHighlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, ABase);
    p.setColor(QPalette::ToolTipText, AText);
    p.setColor(QPalette::PlaceholderText, dark ? QColor(150, 150, 150) : QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::Text, dark ? QColor(120, 120, 120) : QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::WindowText, dark ? QColor(120, 120, 120) : QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, dark ? QColor(120, 120, 120) : QColor(150, 150, 150));
    return p;
}

QStringList vc::RegisterColourLooks(const TColourLook *ALooks, int ACount,
                                    const std::function<QString(const TColourLook &)> &ASheet)
{
    QStringList names;
    for (int i = 0; i < ACount; ++i) {
        const TColourLook &l = ALooks[i];
        // BaseKey keeps its default, so these looks are drawn by Fusion.
        TNamedStyle s;
        s.Name = QString::fromLatin1(l.Name);
        s.Palette = StylePalette(l.Window, l.Base, l.Text, l.Button, l.Highlight);
        if (ASheet)
            s.Sheet = ASheet(l);
        RegisterNamedStyle(s);
        names << s.Name;
    }
    return names;
}
