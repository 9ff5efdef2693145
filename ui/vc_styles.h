#pragma once
// The program's look by name, shared by the player and the companion programs. "Windows"
// is the desktop's own look (the style Qt picked when the application started); any other
// name is a style Qt knows under that key, compared without regard to case.
#include <QPalette>
#include <QString>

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
// The message a caller shows (caption "Error", warning icon) when ApplyStyleName fails.
inline QString StyleLoadErrorText() { return QStringLiteral("Unable to load style."); }
// The key of the desktop's own look, remembered the first time the look is asked for.
QString DesktopStyleKey();
} // namespace vc
