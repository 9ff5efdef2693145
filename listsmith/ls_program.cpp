/*
 * Creates the generator's main window and tells the program entry whether it may run.
 */
#include "listsmith/ls_program.h"

#include "listsmith/listsmith_main.h"
#include "ui/dmcommon.h"

#include <QApplication>
#include <QSessionManager>

namespace vc::ls {

QWidget *MakeListsmithWindow(const QStringList &AArguments)
{
    auto *form = new TListsmithFrm(AArguments);
    CreateCommonDataModule(qApp);
    // With the form as context, the connection ends with it, and a late request cannot reach a
    // destroyed window.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, form, [form](QSessionManager &) { form->close(); });
    return form;
}

bool ListsmithStarted(QWidget *AWindow)
{
    const auto *form = qobject_cast<TListsmithFrm *>(AWindow);
    return form && form->StartAllowed();
}

} // namespace vc::ls
