#pragma once
// The widget side of core/sysutils.h: the message box as a window, form fonts and the
// folder picker. A program with windows calls InstallWidgetPresenters() once at start-up,
// after its QApplication exists.
#include <QString>
#include <QStringList>

class QFont;
class QWidget;

// Gives a form or frame a new font, keeping each control's size difference and extra
// styles. Raises "SetFormFont: component type is not valid" for anything else.
void SetFormFont(QWidget *AControl, const QFont &AFont, bool AForce);
// SetFormFont with "Segoe UI", 12 pixels at 96 dots per inch scaled to the screen.
void SetDefaultFormFont(QWidget *AForm);

// The folder-picking dialog, starting in ADir; true and the chosen folder in ADir when
// the user confirmed.
bool SelectFolder(QString &ADir);

namespace vc {

// MyMessageBox as a QMessageBox with the flags' buttons, icon and default button; the
// logged line of vc::LogMessageBox when the program has no widget application.
int ShowWidgetMessageBox(const QString &Text, const QString &Caption, int Flags);
// Message boxes become windows (ShowWidgetMessageBox) and the monitor resolution follows
// the main window's screen; the stand-in fonts are loaded (LoadStandInFonts).
void InstallWidgetPresenters();
// The reports' and controls' font Tahoma: Wine's metric-compatible one (Debian's fonts-wine)
// when installed. Its folder lies outside fontconfig's, so the program loads it itself.
// The families loaded.
QStringList LoadStandInFonts(const QString &AFolder = QStringLiteral("/usr/share/wine/fonts"));

} // namespace vc
