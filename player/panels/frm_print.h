#pragma once
// "Export/Print": shows an HTML report its caller wrote to a file and prints
// it, previews the print, saves a copy or opens the template the report was
// made from. The page is shown by the web engine module; when it cannot be
// loaded, a text says so in its place and the report can still be saved.
#include "controls/formbase.h"

#include <QString>
#include <QUrl>
#include <functional>

class QPlainTextEdit;
class QPrinter;
class TSuButtonAcc;

namespace vc::web {
class IWebView;
}

class TPrintFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TPrintFrm(QWidget *AParent = nullptr);
    ~TPrintFrm() override;

    QString FN;         // the report's address ("file:///..." or a path)
    QString TemplateFN; // the template's path

    // Loads FN into the browser; true once the page has loaded (waits up to AMs).
    bool LoadReport(int AMs = 30000);
    // Prints the page on APrinter and waits for the end; false when printing
    // failed.
    bool PrintTo(QPrinter *APrinter);
    // The report's file: FN as a local path.
    QString ReportFile() const;
    // Copies the report to AFileName, replacing it only once the copy is whole.
    // False (and "Unable to save file.") when it failed.
    bool SaveTo(const QString &AFileName);
    // Opens the template with the desktop's editor; the started program's error,
    // if any.
    QString OpenTemplate();

    // The page's view; null, with EngineHint shown instead, when the engine
    // cannot be loaded.
    vc::web::IWebView *WB = nullptr;
    QPlainTextEdit *EngineHint = nullptr;
    TSuButtonAcc *Button1, *Button2, *Button3, *Button4;

signals:
    // The page finished loading.
    void ReportLoaded();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    QUrl ReportUrl() const;

    bool FShown = false;
    bool FLoaded = false;
};

void ShowPrintDialog(const QString &AFileUrl, const QString &ATemplateFileName);
