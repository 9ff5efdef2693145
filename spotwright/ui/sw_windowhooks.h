#pragma once
// The dialogs the main window opens that live in files of their own: the program's
// composition sets them. One left unset tells the user it is not available rather than
// doing nothing.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vc::sw {

struct TAdsWindowHooks
{
    // The export dialog (modal); "Create playlists and events".
    std::function<void(QWidget *AOwner)> ShowExportDialog;
    // The settings dialog on a page (0 "Settings...", 2 "Block setup..."); true after OK.
    std::function<bool(QWidget *AOwner, int APage)> ShowSettingsDialog;
    // The block prelisten window with one file of each advertisement, in play order.
    std::function<void(QWidget *AOwner, const QStringList &AFiles)> ShowBlockPrelisten;
};

TAdsWindowHooks &AdsWindowHooks();
// A text a window formats into its messages, kept as a hidden label named AName so that
// the language file's section of the window replaces it as it does the captions.
QString HiddenText(QWidget *AOwner, const char *AName, const QString &ADefault);
// The box a window shows for a dialog no composition has set.
void ShowNotAvailable(const QString &AWhat);

} // namespace vc::sw
