#pragma once
// The insert-command dialog: one command of the command language, picked from the
// templates or typed. Main thread only.
#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;

namespace vc {

class TInsCommandFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TInsCommandFrm(QWidget *AParent = nullptr);

    // What OK makes of the typed text: a command gets ".command"; an existing file or
    // folder, or anything that is no command, comes back unchanged.
    static QString CommandEntry(const QString &AText);

    QComboBox *ComboBox1;
    QPushButton *btOK, *btCancel, *btHelp;
    // The result; set by OK only.
    QString FName;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FTranslated = false;
};

// Shows the dialog modally; true on OK with the entry (see CommandEntry) in AName.
bool ShowInsertCommandDialog(QString &AName, QWidget *AOwner);

} // namespace vc
