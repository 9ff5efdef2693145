#pragma once
// What the program asks of the web engine. The engine lives in a module of its own,
// "vellacast_webengine.so" beside the executable, loaded the first time a page is shown
// (player/panels/vc_webengineloader.h): the program itself links no web engine, so its
// start neither maps nor relocates it. Both sides are built in one tree; the module links
// nothing of ours, so this header is all they share. Main thread.
#include <QString>
#include <QUrl>

#include <functional>

class QPageLayout;
class QPageRanges;
class QPrinter;
class QWidget;

namespace vc::web {

// Raised whenever this interface changes: a module of another build is refused.
constexpr int InterfaceVersion = 1;
// The entry point the module exports: the engine, or null for another version.
constexpr const char *EntryPoint = "vc_web_engine";

// One page view. It is a widget (Widget()) owned by its parent like any other; deleting the
// widget ends the view.
class IWebView
{
public:
    virtual QWidget *Widget() = 0;
    virtual void Load(const QUrl &AUrl) = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void Reload() = 0;
    virtual QUrl Url() const = 0;
    virtual QString Title() const = 0;
    // The page process's id; 0 while none runs.
    virtual qint64 RenderProcessPid() const = 0;
    // A page finished loading, well or not.
    virtual void SetOnLoadFinished(std::function<void(bool AOk)> AHandler) = 0;
    // The page process ended other than normally (crashed, killed, failed to start).
    virtual void SetOnRenderProcessFailed(std::function<void()> AHandler) = 0;
    // Prints the page on APrinter; ADone gets the result once the engine is through.
    virtual void Print(QPrinter *APrinter, std::function<void(bool AOk)> ADone) = 0;
    // Writes the page as a PDF file the engine makes itself (its text kept).
    virtual void PrintToPdf(const QString &AFileName, const QPageLayout &ALayout, const QPageRanges &ARanges,
                            std::function<void(bool AOk)> ADone) = 0;

protected:
    ~IWebView() = default;
};

class IWebEngine
{
public:
    // A browser view whose pages keep their data (storage, cache, downloads) in AFolder;
    // every view of one folder shares one profile, which lives as long as the program.
    virtual IWebView *CreateBrowserView(QWidget *AParent, const QString &AFolder) = 0;
    // A view for a document of ours: no scripts, no plug-ins, no remote content.
    virtual IWebView *CreateDocumentView(QWidget *AParent) = 0;

protected:
    ~IWebEngine() = default;
};

using TEntryPoint = IWebEngine *(*)(int AVersion);

} // namespace vc::web
