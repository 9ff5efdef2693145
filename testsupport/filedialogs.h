#pragma once
// Answers a shown file dialog as a user would, by its name box.
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace vctest {

// Picks APath (a file or folder, absolute or relative to the dialog's folder) and accepts.
// QFileDialog::selectFile leaves the name box as it is while the box has the focus, and a
// shown dialog's box takes the focus whenever its window is activated, so the text is put
// into the box as well: else accept() finds it empty and the dialog stays open.
inline void ChooseInFileDialog(QFileDialog &D, const QString &APath)
{
    D.selectFile(APath);
    if (auto *edit = D.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); edit && edit->hasFocus())
        edit->setText(QDir::isRelativePath(APath) ? APath : QFileInfo(APath).fileName());
    static_cast<QDialog &>(D).accept(); // QFileDialog checks the choice first
}

} // namespace vctest
