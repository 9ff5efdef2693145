#pragma once
// "Insert command": a player command typed as a source line of a category. Kept apart
// from the player's dialog of the same name.
#include "controls/formbase.h"

class QComboBox;
class TSuButtonAcc;

namespace vc::ls {

class TInsCommandFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TInsCommandFrm(QWidget *AParent = nullptr);
    QComboBox *cbCommand;
    TSuButtonAcc *btOK, *btCancel;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

// True and the command as typed after OK; false and an empty text after Cancel.
bool ShowInsertCommandDialog(QString &ACommand, QWidget *AParent = nullptr);

} // namespace vc::ls
