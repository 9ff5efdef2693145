#pragma once
// The commands run once after start-up (AutostartCommands, one a line). Add takes a
// command from the insert-command dialog (without its ".command" ending), Edit changes the
// one selected line, Delete removes the selected lines after a question. OK stores the
// list in its order; Cancel stores nothing.
#include "controls/formbase.h"

class QListWidget;
class QPushButton;
class TPlayerIni;

class TAutoexecFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TAutoexecFrm(TPlayerIni *APlayer, QWidget *AParent = nullptr);

    QListWidget *lvCommands;
    QPushButton *btAdd, *btEdit, *btDelete, *btOK, *btCancel;

    void btAddClick();
    void btEditClick();
    void btDeleteClick();
    void accept() override;

    // A picked entry as it is stored: without a final ".command" in any letter case.
    static QString StoredCommand(const QString &AEntry);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TPlayerIni *FPlayer;
    bool FShown = false;
};

// Shows the dialog (owned by AOwner) modally on the program's player settings.
void ShowStartupCommands(QWidget *AOwner, TPlayerIni &APlayer);
