#include "listsmith/ls_program.h"

#include "core/stopsignals.h"
#include "listsmith/listsmith_main.h"
#include "ui/dmcommon.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>

namespace vc::ls {

int RunListsmithWindow(const QStringList &AArguments)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Listsmith"));
    auto *form = new TListsmithFrm(AArguments);
    CreateCommonDataModule(qApp);
    // SIGTERM, SIGINT and SIGHUP close the window as "Exit" does.
    const QPointer<TListsmithFrm> guarded(form);
    vc::InstallStopSignals(qApp, [guarded] {
        if (guarded && guarded->isVisible())
            guarded->close();
        else
            QCoreApplication::quit();
    });
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, form, [form](QSessionManager &) { form->close(); });
    QApplication::setQuitOnLastWindowClosed(true);
    form->show();
    const int rc = form->StartAllowed() ? QApplication::exec() : 0;
    delete form;
    return rc;
}

} // namespace vc::ls
