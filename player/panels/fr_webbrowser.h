#pragma once
// A web page tab: an address box with the shared history, back, forward and reset, and a
// browser view made on first use, when the web engine module is loaded (a hint in its place
// when it cannot be). Its pages keep their data in "EdgeData" of the data
// folder; nothing is filled in or remembered from forms. Main thread.
#include "player/playout/vc_programsettings.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QPlainTextEdit;
class TSuButtonAcc;

namespace vc {

namespace web {
class IWebView;
}

class TWebBrowserFr : public QWidget
{
    Q_OBJECT
public:
    explicit TWebBrowserFr(const IProgramSettings &ASettings, QWidget *AParent = nullptr);
    ~TWebBrowserFr() override;

    // The engine setting and the history's lines.
    void Init();
    bool UseEdge() const { return FUseEdge; }
    // Either value shows pages in the same view; a change makes it anew on next use.
    void SetUseEdge(bool AValue);

    const QString &LastNavAddress() const { return FLastNavAddress; }
    // Into the address box; shown at once while the frame is on screen.
    void SetLastNavAddress(const QString &AValue);

    // The address box's text: an address without a scheme is opened over https.
    void NavigateToAddress();
    // Enter in the address box: navigate, then the address heads the history (repeats
    // kept, at most 20 lines).
    void EnterAddress();
    void Back();
    void Forward();
    // Reloads the page shown, or opens the box's address when none is.
    void Reset();

    // The address the box shows, and the history's lines.
    QString AddressText() const;
    QStringList History() const;
    web::IWebView *View() const { return FEdge; }
    QPlainTextEdit *BrowserHint() const { return mBrowserHint; }

    // The history as the profile keeps it: newest first, at most 20 lines, repeats kept.
    static QStringList AddToHistory(const QStringList &ALines, const QString &AAddress);
    // The address the view is given for AText: as typed when it has a scheme the view
    // takes, else "https://" before it; empty when a typed scheme is no web address.
    static QString AddressForView(const QString &AText);

signals:
    // A page finished loading (the box shows its address by then).
    void NavigationCompleted(bool AOk);

private:
    const IProgramSettings &FSettings;
    void EnsureBrowser();
    void ShowEngineFailure(const QString &AReason = QString());

    QWidget *Panel1 = nullptr;
    QWidget *Panel2 = nullptr;
    QPlainTextEdit *mBrowserHint = nullptr;
    TSuButtonAcc *btBack = nullptr;
    TSuButtonAcc *btForward = nullptr;
    TSuButtonAcc *btReset = nullptr;
    QComboBox *cbURL = nullptr;
    web::IWebView *FEdge = nullptr;
    bool FFailed = false;
    QString FLastNavAddress;
    bool FUseEdge = true;
};

} // namespace vc
