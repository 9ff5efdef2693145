/*
 * Shows an HTML report in a web view and sends it to a printer, a print preview, a PDF or a copy
 * on disk. The engine answers through callbacks, so LoadReport and PrintTo each run a local event
 * loop to turn that answer into a plain return value. FN and TemplateFN have to be set before the
 * window is first shown, because showEvent starts the load from FN. WB stays null when the engine
 * is not available; saving and opening the template work from the files alone and do not need it.
 */
#include "player/panels/frm_print.h"

#include "controls/suaccessible.h"
#include "core/exception.h"
#include "core/interfacestrings.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/utils.h"
#include "player/panels/panel_widgets.h"
#include "player/panels/vc_webengineloader.h"

#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

TPrintFrm::TPrintFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("PrintFrm"));
    setWindowTitle(QStringLiteral("Export/Print"));
    setSizeGripEnabled(true);
    resize(684, 512);
    auto *root = new QVBoxLayout(this);
    QString error;
    if (vc::web::IWebEngine *engine = vc::WebEngine(&error)) {
        // A report is a document: nothing in it runs.
        WB = engine->CreateDocumentView(this);
        WB->Widget()->setObjectName(QStringLiteral("WB"));
        // FLoaded is set before the signal goes out, so a LoadReport loop woken by ReportLoaded
        // already reads it as true.
        WB->SetOnLoadFinished([this](bool) {
            FLoaded = true;
            emit ReportLoaded();
        });
        root->addWidget(WB->Widget(), 1);
    } else {
        EngineHint = new QPlainTextEdit(this);
        EngineHint->setObjectName(QStringLiteral("EngineHint"));
        EngineHint->setReadOnly(true);
        EngineHint->setPlainText(QStringLiteral("The report cannot be shown or printed here: the web engine "
                                                "could not be loaded. It can still be saved.\n\n") +
                                 error + QStringLiteral("\n\n") + vc::WebEngineInstallHint());
        root->addWidget(EngineHint, 1);
    }
    auto *row = new QHBoxLayout;
    // The order of the calls is the order from left to right; the stretch added before the last
    // one pushes Save to the right edge.
    auto button = [&](TSuButtonAcc *&AButton, const char *AName, const QString &ACaption) {
        AButton = vc::NamedButton(this, AName, ACaption);
        row->addWidget(AButton);
    };
    button(Button1, "Button1", QStringLiteral("Print"));
    button(Button2, "Button2", QStringLiteral("Preview"));
    button(Button3, "Button3", QStringLiteral("Template..."));
    row->addStretch(1);
    button(Button4, "Button4", QStringLiteral("Save"));
    root->addLayout(row);
    // Button3 and Button4 stay enabled without a view, since they only work on files.
    Button1->setEnabled(WB != nullptr);
    Button2->setEnabled(WB != nullptr);

    connect(Button1, &QPushButton::clicked, this, [this] {
        QPrinter printer;
        QPrintDialog d(&printer, this);
        if (d.exec() == QDialog::Accepted)
            PrintTo(&printer);
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        QPrinter printer;
        QPrintPreviewDialog d(&printer, this);
        // The dialog asks for its pages again whenever its settings change, so PrintTo can run
        // several times for one preview, each time on the printer the dialog passes in.
        connect(&d, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *APrinter) { PrintTo(APrinter); });
        d.exec();
    });
    connect(Button3, &QPushButton::clicked, this, [this] {
        MyMessageBox(QStringLiteral("After the template file is edited, please "
                                    "close the Print window and open it "
                                    "again."),
                     QStringLiteral("Template"), MB_OK | MB_ICONINFORMATION);
        OpenTemplate();
    });
    connect(Button4, &QPushButton::clicked, this, [this] {
        const QString fn = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("HTML (*.html)"));
        if (fn.isEmpty())
            return;
        // A name typed without an extension gets one: "report" is saved as "report.html", while
        // "report.htm" stays as it is.
        SaveTo(QFileInfo(fn).suffix().isEmpty() ? fn + QStringLiteral(".html") : fn);
    });
}

TPrintFrm::~TPrintFrm() = default;

QString TPrintFrm::ReportFile() const
{
    if (FN.startsWith(QLatin1String("file:")))
        return QUrl(FN).toLocalFile();
    return FN;
}

QUrl TPrintFrm::ReportUrl() const
{
    // A plain path goes through fromLocalFile, so a "#" or "?" in a file name stays part of the
    // path instead of starting a fragment or a query.
    return FN.startsWith(QLatin1String("file:")) ? QUrl(FN) : QUrl::fromLocalFile(FN);
}

bool TPrintFrm::LoadReport(int AMs)
{
    // Cleared before Load, so a page that finished before this call does not count as the result.
    FLoaded = false;
    if (!WB)
        return false;
    WB->Load(ReportUrl());
    QEventLoop loop;
    QTimer t;
    t.setSingleShot(true);
    connect(&t, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &TPrintFrm::ReportLoaded, &loop, &QEventLoop::quit);
    t.start(AMs);
    // If the callback already ran inside Load, no further signal may come, and exec would sit out
    // the whole timeout.
    if (!FLoaded)
        loop.exec();
    // The timer and the signal both end the loop with quit; only FLoaded tells a loaded page from
    // a timeout.
    return FLoaded;
}

bool TPrintFrm::PrintTo(QPrinter *APrinter)
{
    if (!WB)
        return false;
    // The preview asks for its pages from inside its own loop: wait here for the
    // engine.
    // The result is shared with the engine's call: a loop left early (the program ending)
    // leaves it nothing of this frame to write to.
    QEventLoop loop;
    struct TResult
    {
        bool Done = false, Ok = false;
    };
    auto result = std::make_shared<TResult>();
    // The QPointer turns null when the loop goes out of scope, so a callback that comes after the
    // return only fills the shared result.
    auto finished = [result, wait = QPointer<QEventLoop>(&loop)](bool AOk) {
        result->Done = true;
        result->Ok = AOk;
        if (wait)
            wait->quit();
    };
    if (APrinter->outputFormat() == QPrinter::PdfFormat && !APrinter->outputFileName().isEmpty())
        // A PDF file keeps the report's text: the engine writes it itself.
        WB->PrintToPdf(APrinter->outputFileName(), APrinter->pageLayout(), APrinter->pageRanges(), finished);
    else
        WB->Print(APrinter, finished);
    // A callback that already ran called quit on a loop that was not running, which has no effect;
    // entering exec now would wait for a quit that does not come again.
    if (!result->Done)
        loop.exec();
    // Ok starts as false, so a loop that ended without an answer from the engine reports failure.
    return result->Ok;
}

bool TPrintFrm::SaveTo(const QString &AFileName)
{
    QFile src(ReportFile());
    bool ok = false;
    if (src.open(QIODevice::ReadOnly)) {
        const QByteArray data = src.readAll();
        // readAll returns whatever it got and reports a failure only through error(). Checking it
        // here keeps a partial read from replacing the target.
        if (src.error() == QFileDevice::NoError) {
            try {
                vc::WriteFileAtomically(AFileName, data);
                ok = true;
            } catch (const Exception &) {
            }
        }
    }
    if (!ok)
        MyMessageBox(QStringLiteral("Unable to save file."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    return ok;
}

QString TPrintFrm::OpenTemplate()
{
    // The desktop's editor for the file; the window neither waits nor reloads.
    return vc::StartProcessArgs(QStringLiteral("xdg-open"), {TemplateFN});
}

void TPrintFrm::showEvent(QShowEvent *AEvent)
{
    // Runs on the first show only, so hiding and showing the window again does not reload the
    // page. The load cannot sit in the constructor, because FN is assigned after it.
    if (!FShown) {
        FShown = true;
        TranslateForm(this, QStringLiteral("Print.Captions"), false);
        if (WB)
            WB->Load(ReportUrl());
    }
    TFormEx::showEvent(AEvent);
}

void ShowPrintDialog(const QString &AFileUrl, const QString &ATemplateFileName)
{
    // Both names are set before exec, which shows the window and so triggers the load. The call
    // returns once the window is closed.
    TPrintFrm f;
    f.FN = AFileUrl;
    f.TemplateFN = ATemplateFileName;
    f.exec();
}
