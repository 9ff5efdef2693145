// The Help menu's "Getting started" and the product's web pages. Members of TForm1; main
// thread only.
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/uihelpers.h"
#include "player/mainwindow/plmain.h"
#include "player/onair/vc_formcommands.h"

#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace {

// A page address of the settings, opened only as a web page.
QUrl PageOf(QString TPlayerIni::*AField)
{
    const TPlayerIni *pl = PlayerIni();
    // Without settings the address is empty, so the result is an empty QUrl. StrictMode makes a
    // malformed address invalid instead of repairing it.
    const QUrl url(pl ? (pl->*AField).trimmed() : QString(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address typed without a scheme, or with one such as file or mailto, also gives an empty
    // QUrl, which the callers read as "no page".
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) ? url : QUrl();
}

void OpenPage(QString TPlayerIni::*AField)
{
    // Read again at each click, so a changed setting applies at once and an unusable one opens
    // nothing.
    const QUrl url = PageOf(AField);
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}

} // namespace

void TForm1::CreateHelpCommands()
{
    QMenu *help = menuBar()->findChild<QMenu *>(QStringLiteral("mHelp"));
    // N70 doubles as the "already built" mark: a second call adds no duplicates.
    if (!help || N70)
        return;
    QAction *first = help->actions().isEmpty() ? nullptr : help->actions().constFirst();
    // After "Contents", before the update items.
    QAction *before = help->actions().size() > 1 ? help->actions().at(1) : nullptr;
    // With aHelpContent, X and Y in the menu, the new items go before X. If aHelpContent is not
    // first, they go to the top; a null position appends them.
    if (first != aHelpContent)
        before = first;
    // Each item goes in front of the same action, so the order of the calls is the order in the
    // menu.
    const auto item = [&](const char *AName, const QString &ACaption, void (TForm1::*AHandler)()) {
        QAction *a = new QAction(ACaption, help);
        a->setObjectName(QLatin1String(AName));
        connect(a, &QAction::triggered, this, [this, AHandler] { (this->*AHandler)(); });
        help->insertAction(before, a);
        return a;
    };
    N70 = item("N70", QStringLiteral("Getting started"), &TForm1::N70Click);
    N68 = item("N68", QStringLiteral("Web site"), &TForm1::N68Click);
    CommunityForums1 = item("CommunityForums1", QStringLiteral("Community Forums"), &TForm1::CommunityForums1Click);
    Customerarea1 = item("Customerarea1", QStringLiteral("Customer area"), &TForm1::Customerarea1Click);
    N66_1 = new QMenu(QStringLiteral("Contact support"), help);
    N66_1->setObjectName(QStringLiteral("N66"));
    help->insertMenu(before, N66_1);
    Supportform1 = vc::AddFormMenuItem(*this, N66_1, "Supportform1", QStringLiteral("Support form"), QKeySequence(),
                                       &TForm1::N66_1Click);
    help->insertSeparator(before);
    // Checked at each opening, so the items follow the current settings without a rebuild.
    connect(help, &QMenu::aboutToShow, this, [this] {
        N68->setVisible(!PageOf(&TPlayerIni::WebSiteURL).isEmpty());
        CommunityForums1->setVisible(!PageOf(&TPlayerIni::ForumURL).isEmpty());
        Customerarea1->setVisible(!PageOf(&TPlayerIni::CustomerAreaURL).isEmpty());
        Supportform1->setVisible(!PageOf(&TPlayerIni::SupportURL).isEmpty());
        bool any = false;
        // Must come after Supportform1 is updated: a submenu with nothing visible left is hidden
        // too.
        for (const QAction *a : N66_1->actions())
            any = any || (a->isVisible() && !a->isSeparator());
        N66_1->menuAction()->setVisible(any);
    });
}

void TForm1::N70Click()
{
    ShowHelpFile(GetHelpFileName() + QStringLiteral("::/vellacast__quick_start.htm"));
}

void TForm1::N68Click() { OpenPage(&TPlayerIni::WebSiteURL); }

void TForm1::CommunityForums1Click() { OpenPage(&TPlayerIni::ForumURL); }

void TForm1::Customerarea1Click() { OpenPage(&TPlayerIni::CustomerAreaURL); }

// Triggered by the Supportform1 item; N66_1 itself is only the submenu holding it.
void TForm1::N66_1Click() { OpenPage(&TPlayerIni::SupportURL); }
