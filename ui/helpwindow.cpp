/*
 * Shows local help pages in one reusable window with its own navigation. A registered callback
 * receives each requested page, fetches the single window, which is created on first use, and
 * hands the page over. The contents page is derived from the folder of the page last accepted, and
 * the browser's own signals keep the buttons and the title in step with its history.
 */
#include "ui/helpwindow.h"

#include "core/helppresenter.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

THelpWindow::THelpWindow(QWidget *AParent) : QWidget(AParent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Help"));
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btBack = new QPushButton(QStringLiteral("Back"), this);
    btBack->setObjectName(QStringLiteral("btBack"));
    btForward = new QPushButton(QStringLiteral("Forward"), this);
    btForward->setObjectName(QStringLiteral("btForward"));
    btContents = new QPushButton(QStringLiteral("Contents"), this);
    btContents->setObjectName(QStringLiteral("btContents"));
    btClose = new QPushButton(QStringLiteral("Close"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    bar->addWidget(btBack);
    bar->addWidget(btForward);
    bar->addWidget(btContents);
    bar->addStretch();
    bar->addWidget(btClose);
    root->addLayout(bar);
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // Pages of the help folder open here; addresses on the web go to the desktop.
    Browser->setOpenExternalLinks(true);
    root->addWidget(Browser, 1);
    btBack->setEnabled(false);
    btForward->setEnabled(false);
    connect(btBack, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(btForward, &QPushButton::clicked, Browser, &QTextBrowser::forward);
    // FContents is empty until ShowPage has accepted a page, so a click before that does nothing.
    connect(btContents, &QPushButton::clicked, this, [this] {
        if (FContents.isValid())
            Browser->setSource(FContents);
    });
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    connect(Browser, &QTextBrowser::backwardAvailable, btBack, &QWidget::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, btForward, &QWidget::setEnabled);
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : QStringLiteral("Help - ") + title);
    });
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize avail = s ? s->availableGeometry().size() : QSize(1024, 768);
    // An available area of 1920x1080 gives 900x700; at 1024x768 the three-quarter limit wins and
    // gives 768x576.
    resize(std::min(900, avail.width() * 3 / 4), std::min(700, avail.height() * 3 / 4));
}

bool THelpWindow::ShowPage(const QUrl &APage)
{
    // toLocalFile drops the fragment, so the tests look at the file itself. A refused page returns
    // before anything changes: the window keeps its page, history and contents button.
    const QFileInfo file(APage.toLocalFile());
    if (!APage.isLocalFile() || !file.isFile() || !file.isReadable())
        return false;
    // For /help/en/page.htm the contents page is /help/en/index.htm, so it follows the folder of
    // the topic.
    FContents = QUrl::fromLocalFile(file.absolutePath() + QStringLiteral("/index.htm"));
    btContents->setEnabled(QFileInfo(FContents.toLocalFile()).isFile());
    // The whole URL is passed on, fragment included, so that the browser scrolls to the anchor.
    Browser->setSource(APage);
    show();
    raise();
    activateWindow();
    return true;
}

namespace vc {

THelpWindow *HelpWindow()
{
    static QPointer<THelpWindow> w;
    if (!w && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        w = new THelpWindow;
        // Closing merely hides the window, so the next topic reuses it with its history.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // Gone with the program, not before: the pages stay loaded between topics.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, w, &QObject::deleteLater);
    }
    return w;
}

void InstallHelpWindow()
{
    SetHelpPagePresenter([](const QUrl &APage) {
        THelpWindow *w = HelpWindow();
        // False tells the caller that no page was shown, either for lack of a window or because
        // the page was refused.
        return w && w->ShowPage(APage);
    });
}

} // namespace vc
