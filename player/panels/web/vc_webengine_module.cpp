// The web engine module: QtWebEngine behind vc::web::IWebEngine. Built as a module loaded
// by path at run time; it links Qt only.
#include "player/panels/web/vc_webengine.h"

#include <QCoreApplication>
#include <QHash>
#include <QPageLayout>
#include <QPageRanges>
#include <QPointer>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

namespace {

using vc::web::IWebView;

// No Q_OBJECT: the view keeps its class name, which the key handling looks for.
class TEngineView final : public QWebEngineView, public IWebView
{
public:
    TEngineView(QWebEngineProfile *AProfile, QWidget *AParent) : QWebEngineView(AParent)
    {
        // The page must be in place before the connections below, which are made to the page
        // object and would not follow a later setPage. Without a profile the view uses the page it
        // creates itself, on Qt's default profile.
        if (AProfile)
            setPage(new QWebEnginePage(AProfile, this));
        connect(this, &QWebEngineView::loadFinished, this, [this](bool AOk) {
            if (FOnLoadFinished)
                FOnLoadFinished(AOk);
        });
        connect(page(), &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus AStatus, int) {
                    if (AStatus != QWebEnginePage::NormalTerminationStatus && FOnRenderProcessFailed)
                        FOnRenderProcessFailed();
                });
        connect(this, &QWebEngineView::printFinished, this, [this](bool AOk) { Finish(FPrintDone, AOk); });
        connect(page(), &QWebEnginePage::pdfPrintingFinished, this,
                [this](const QString &, bool AOk) { Finish(FPdfDone, AOk); });
    }
    QWidget *Widget() override { return this; }
    void Load(const QUrl &AUrl) override { load(AUrl); }
    void Back() override { back(); }
    void Forward() override { forward(); }
    void Reload() override { reload(); }
    QUrl Url() const override { return url(); }
    QString Title() const override { return title(); }
    qint64 RenderProcessPid() const override { return page()->renderProcessPid(); }
    void SetOnLoadFinished(std::function<void(bool)> AHandler) override { FOnLoadFinished = std::move(AHandler); }
    void SetOnRenderProcessFailed(std::function<void()> AHandler) override
    {
        FOnRenderProcessFailed = std::move(AHandler);
    }
    void Print(QPrinter *APrinter, std::function<void(bool)> ADone) override
    {
        // Stored before printing starts, as the result arrives through printFinished. There is one
        // slot per view, so wait for ADone before printing again; APrinter must stay alive until
        // then.
        FPrintDone = std::move(ADone);
        print(APrinter);
    }
    void PrintToPdf(const QString &AFileName, const QPageLayout &ALayout, const QPageRanges &ARanges,
                    std::function<void(bool)> ADone) override
    {
        FPdfDone = std::move(ADone);
        page()->printToPdf(AFileName, ALayout, ARanges);
    }

private:
    // Empties the slot before calling, so a handler runs at most once and may itself start the
    // next print without its new handler being wiped. An empty slot is skipped.
    static void Finish(std::function<void(bool)> &ADone, bool AOk)
    {
        if (auto done = std::exchange(ADone, {}))
            done(AOk);
    }

    std::function<void(bool)> FOnLoadFinished;
    std::function<void()> FOnRenderProcessFailed;
    std::function<void(bool)> FPrintDone, FPdfDone;
};

class TWebEngine final : public vc::web::IWebEngine
{
public:
    IWebView *CreateBrowserView(QWidget *AParent, const QString &AFolder) override
    {
        return new TEngineView(Profile(AFolder), AParent);
    }
    IWebView *CreateDocumentView(QWidget *AParent) override
    {
        // These settings belong to this view's page, so browser views keep theirs. They are set
        // before the view is handed out, and so before any document is loaded.
        auto *v = new TEngineView(nullptr, AParent);
        QWebEngineSettings *s = v->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        return v;
    }

private:
    // One profile per folder, owned by the application so that no page outlives it.
    QWebEngineProfile *Profile(const QString &AFolder)
    {
        // A reference into the hash: a new folder gets a null entry here, and the assignment below
        // fills it. The key is the text as given, so "/a" and "/a/" would be two profiles.
        QPointer<QWebEngineProfile> &p = FProfiles[AFolder];
        if (!p) {
            // The storage name makes this a profile that keeps its data on disk; one made without
            // a name keeps it in memory only. For the folder "/data/web" the cache goes to
            // "/data/web/Cache".
            p = new QWebEngineProfile(QStringLiteral("EdgeData"), QCoreApplication::instance());
            p->setPersistentStoragePath(AFolder);
            p->setCachePath(AFolder + QStringLiteral("/Cache"));
            p->setDownloadPath(AFolder + QStringLiteral("/Downloads"));
        }
        return p;
    }

    QHash<QString, QPointer<QWebEngineProfile>> FProfiles;
};

} // namespace

// The loader finds this function by the text in EntryPoint, so the two names must match, and
// extern "C" keeps the exported name unmangled.
extern "C" Q_DECL_EXPORT vc::web::IWebEngine *vc_web_engine(int AVersion)
{
    static TWebEngine engine;
    // InterfaceVersion is the value this module was built with, AVersion the caller's. A program
    // built with 2 gets null from a module built with 1, and no virtual call is made through a
    // mismatched interface.
    return AVersion == vc::web::InterfaceVersion ? &engine : nullptr;
}
