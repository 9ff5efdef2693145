/*
 * Runs a browser tab whose web view is not built with the widget but on the first navigation or
 * reset. Typed text goes from the address box through NavigateToAddress, which asks EnsureBrowser
 * for the view and AddressForView for the URL to load; once the page has loaded, a queued callback
 * writes its address back into the box. FEdge and FFailed together hold the state: no view yet, a
 * view in use, or a failed engine with the hint in its place. The history is kept in the profile
 * as newline-separated text and mirrored in the box's list.
 */
#include "player/panels/fr_webbrowser.h"

#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/uihelpers.h"
#include "player/panels/vc_webengineloader.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace vc {

namespace {

constexpr int MaxHistory = 20;

bool ViewTakesScheme(const QString &AScheme)
{
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                        QStringLiteral("about"), QStringLiteral("data")};
    return schemes.contains(AScheme.toLower());
}

} // namespace

// ASettings is kept as a reference, so it must outlive the frame.
TWebBrowserFr::TWebBrowserFr(const IProgramSettings &ASettings, QWidget *AParent)
    : QWidget(AParent), FSettings(ASettings)
{
    setObjectName(QStringLiteral("WebBrowserFr"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *bar = new QHBoxLayout(Panel2);
    bar->setContentsMargins(2, 2, 2, 2);
    auto button = [&](const char *AName, const QString &AText, const QString &AHint) {
        auto *b = new TSuButtonAcc(AText, Panel2);
        b->setObjectName(QLatin1String(AName));
        b->setToolTip(AHint);
        b->setAccessibleName(AHint);
        b->setFixedWidth(ScaleByDPI(32));
        bar->addWidget(b);
        return b;
    };
    btBack = button("btBack", QStringLiteral("\u25c0"), QStringLiteral("Back"));
    btForward = button("btForward", QStringLiteral("\u25b6"), QStringLiteral("Forward"));
    btReset = button("btReset", QStringLiteral("\u21bb"), QStringLiteral("Reset"));
    cbURL = new QComboBox(Panel2);
    cbURL->setObjectName(QStringLiteral("cbURL"));
    cbURL->setAccessibleName(QStringLiteral("Address"));
    cbURL->setEditable(true);
    // Qt must not add typed text to the list on Enter, because EnterAddress rebuilds the list
    // itself with the newest line first.
    cbURL->setInsertPolicy(QComboBox::NoInsert);
    cbURL->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addWidget(cbURL, 1);
    l->addWidget(Panel2);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *area = new QVBoxLayout(Panel1);
    area->setContentsMargins(0, 0, 0, 0);
    mBrowserHint = new QPlainTextEdit(Panel1);
    mBrowserHint->setObjectName(QStringLiteral("mBrowserHint"));
    mBrowserHint->setReadOnly(true);
    mBrowserHint->setLineWrapMode(QPlainTextEdit::NoWrap);
    mBrowserHint->hide();
    area->addWidget(mBrowserHint);
    l->addWidget(Panel1, 1);

    connect(btBack, &QPushButton::clicked, this, [this] { Back(); });
    connect(btForward, &QPushButton::clicked, this, [this] { Forward(); });
    connect(btReset, &QPushButton::clicked, this, [this] { Reset(); });
    connect(cbURL->lineEdit(), &QLineEdit::returnPressed, this, [this] { EnterAddress(); });
}

TWebBrowserFr::~TWebBrowserFr()
{
    // The view goes here, while the frame's own members still exist; left to the QWidget
    // destructor, it would be deleted after them.
    if (FEdge)
        delete FEdge->Widget();
}

void TWebBrowserFr::Init()
{
    SetUseEdge(FSettings.Player().UseEdgeBrowser);
    const TProfileStd *p = FSettings.LoadedProfile();
    // Clearing an editable box empties its edit line too, so the text is saved first and put back
    // after the refill.
    const QString text = cbURL->currentText();
    cbURL->clear();
    if (p)
        cbURL->addItems(p->BrowserHistory.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    cbURL->setEditText(text);
}

void TWebBrowserFr::SetUseEdge(bool AValue)
{
    // An unchanged value leaves the loaded page alone. A change drops the view and the failure
    // mark, so the next EnsureBrowser tries the engine again.
    if (AValue == FUseEdge)
        return;
    if (FEdge)
        delete FEdge->Widget();
    FEdge = nullptr;
    FFailed = false;
    mBrowserHint->hide();
    FUseEdge = AValue;
}

void TWebBrowserFr::SetLastNavAddress(const QString &AValue)
{
    FLastNavAddress = AValue;
    cbURL->setEditText(AValue);
    // While the frame is hidden the address just waits in the box; Enter or Reset can open it
    // later.
    if (isVisible() && !AValue.isEmpty())
        NavigateToAddress();
}

QString TWebBrowserFr::AddressText() const
{
    return cbURL->currentText();
}

QStringList TWebBrowserFr::History() const
{
    QStringList l;
    for (int i = 0; i < cbURL->count(); ++i)
        l << cbURL->itemText(i);
    return l;
}

void TWebBrowserFr::EnsureBrowser()
{
    // After a failure the engine is not asked again on each navigation; FFailed holds until
    // SetUseEdge receives a different value.
    if (FEdge || FFailed)
        return;
    QString error;
    web::IWebEngine *engine = WebEngine(&error);
    if (!engine) {
        ShowEngineFailure(error);
        return;
    }
    // One profile for every web tab, its data in the data folder.
    FEdge = engine->CreateBrowserView(Panel1, GetDataFolder() + QStringLiteral("EdgeData"));
    QWidget *view = FEdge->Widget();
    view->setObjectName(QStringLiteral("EdgeBrowser1"));
    Panel1->layout()->addWidget(view);
    QPointer<TWebBrowserFr> self(this);
    FEdge->SetOnLoadFinished([self](bool AOk) {
        // The work is queued so that it runs from the event loop and not inside the view's
        // callback. Both pointers are tested again there, since the frame may be gone or
        // SetUseEdge may have dropped the view in between.
        if (!self)
            return;
        QMetaObject::invokeMethod(self.data(), [self, AOk] {
            if (!self || !self->FEdge)
                return;
            self->cbURL->setEditText(self->FEdge->Url().toString());
            self->FLastNavAddress = self->cbURL->currentText();
            emit self->NavigationCompleted(AOk);
        }, Qt::QueuedConnection);
    });
    // An engine whose page process cannot run shows the hint in the browser's place.
    FEdge->SetOnRenderProcessFailed([self] {
        if (self)
            self->ShowEngineFailure();
    });
    view->show();
}

void TWebBrowserFr::ShowEngineFailure(const QString &AReason)
{
    FFailed = true;
    // There is no view yet when the engine itself could not be had; after a page process failure
    // the view exists and is hidden, not deleted.
    if (FEdge)
        FEdge->Widget()->hide();
    QString hint = QStringLiteral("The web browser could not be initialized.\n\n");
    if (!AReason.isEmpty())
        hint += AReason + QStringLiteral("\n\n");
    hint += WebEngineInstallHint();
    const QString support = FSettings.Player().SupportURL.trimmed();
    if (!support.isEmpty())
        hint += QStringLiteral("\n\nFor more information please see this link\n") + support;
    mBrowserHint->setPlainText(hint);
    mBrowserHint->show();
}

QString TWebBrowserFr::AddressForView(const QString &AText)
{
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return QString();
    const QUrl u(text, QUrl::StrictMode);
    if (u.isValid() && ViewTakesScheme(u.scheme()))
        return text;
    const QString lower = text.toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")))
        return QString(); // refused with its scheme: not tried again
    return QStringLiteral("https://") + text;
}

void TWebBrowserFr::NavigateToAddress()
{
    EnsureBrowser();
    if (FEdge && !FFailed)
        if (const QString a = AddressForView(cbURL->currentText()); !a.isEmpty())
            FEdge->Load(QUrl(a));
    FLastNavAddress = cbURL->currentText();
}

QStringList TWebBrowserFr::AddToHistory(const QStringList &ALines, const QString &AAddress)
{
    QStringList l = ALines;
    l.prepend(AAddress);
    // A full list of 20 becomes 21 with the new line and loses its oldest; a longer stored list is
    // cut back as well.
    while (l.size() > MaxHistory)
        l.removeLast();
    return l;
}

void TWebBrowserFr::EnterAddress()
{
    // Navigation comes first because it sets FLastNavAddress, the line added to the history below.
    // Without a profile the box's own items serve as the old history.
    NavigateToAddress();
    TProfileStd *p = FSettings.LoadedProfile();
    const QStringList old = p ? p->BrowserHistory.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : History();
    const QStringList lines = AddToHistory(old, FLastNavAddress);
    const QString typed = cbURL->currentText();
    cbURL->clear();
    cbURL->addItems(lines);
    cbURL->setEditText(typed);
    if (p)
        p->BrowserHistory = lines.join(QLatin1Char('\n'));
}

void TWebBrowserFr::Back()
{
    if (FEdge)
        FEdge->Back();
}

void TWebBrowserFr::Forward()
{
    if (FEdge)
        FEdge->Forward();
}

void TWebBrowserFr::Reset()
{
    EnsureBrowser();
    // A view that has just been made has no URL to reload, so the box's address is opened instead.
    if (FEdge && !FEdge->Url().isEmpty())
        FEdge->Reload();
    else
        NavigateToAddress();
}

} // namespace vc
