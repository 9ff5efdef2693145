/*
 * Prepares file dialogs: one helper preselects a path in a dialog the caller owns, the other runs
 * a modal save dialog of its own.
 */
#include "ui/fileutils_widgets.h"

#include <QFileDialog>
#include <QFileInfo>

void InitFileDialog(QFileDialog *ADialog, const QString &APath, bool AKeepExt)
{
    if (!ADialog || APath.isEmpty())
        return;
    const QFileInfo info(APath);
    ADialog->setDirectory(info.absolutePath());
    // Without the extension just the last suffix goes: "a.tar.gz" is offered as "a.tar".
    ADialog->selectFile(AKeepExt ? info.fileName() : info.completeBaseName());
}

QString AskCsvSaveFileName(QWidget *AParent)
{
    QFileDialog dlg(AParent);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("csv"));
    dlg.setNameFilter(QStringLiteral("CSV (*.csv)"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}
