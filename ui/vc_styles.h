#pragma once
// The program's look by name, shared by the player and the companion programs. "Windows"
// is the desktop's own look (the style Qt picked when the application started); any other
// name is a style Qt knows under that key, compared without regard to case.
#include <QPalette>
#include <QString>
#include <QStringList>
#include <functional>

// AName when Qt knows a style of that key (any letter case), else "Windows"; an empty name
// gives "Windows".
QString ValidStyleName(const QString &AName);
// Applies the style AName through ValidStyleName and hands back the name applied in AName.
// "Windows" (any case) always succeeds; false when Qt could not make the named style.
// Main thread only.
bool ApplyStyleName(QString &AName);

namespace vc {
// A look of the program's own under a name: a Qt style (BaseKey) with its colours and an
// optional style sheet. ValidStyleName and ApplyStyleName know the registered names (any
// letter case; the registered spelling is handed back). Main thread only.
struct TNamedStyle
{
    QString Name;
    QString BaseKey = QStringLiteral("Fusion");
    QPalette Palette;
    QString Sheet;
};
void RegisterNamedStyle(const TNamedStyle &AStyle);
// The palette of a look made of five colours; the texts are light on a dark window.
QPalette StylePalette(const QColor &AWindow, const QColor &ABase, const QColor &AText, const QColor &AButton,
                      const QColor &AHighlight);
// A look of a program's Style menu, made of five colours.
struct TColourLook
{
    const char *Name;
    QColor Window, Base, Text, Button, Highlight;
};
// Registers each look with its palette and, when ASheet is given, its style sheet; the
// names in order.
QStringList RegisterColourLooks(const TColourLook *ALooks, int ACount,
                                const std::function<QString(const TColourLook &)> &ASheet = {});
// The message a caller shows (caption "Error", warning icon) when ApplyStyleName fails.
inline QString StyleLoadErrorText() { return QStringLiteral("Unable to load style."); }
// The key of the desktop's own look, remembered the first time the look is asked for.
QString DesktopStyleKey();
} // namespace vc
