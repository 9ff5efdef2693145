#pragma once
// A choice of file types by name (a file type's skip lists): the profile's types from the
// third on, checked when the list names them. OK refills the list with the checked names
// in list order (a name whose type no longer exists goes); Cancel leaves it.
#include "controls/formbase.h"

#include <QStringList>

class QListWidget;
class QPushButton;
class TFileTypesArray;

class TSelectFTFrm : public TFormEx
{
    Q_OBJECT
public:
    TSelectFTFrm(TFileTypesArray *ATypes, QStringList *AFTList, QWidget *AParent = nullptr);

    QStringList *FTList;
    QListWidget *clbTypes;
    QPushButton *btOK, *btCancel;

    void accept() override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TFileTypesArray *FTypes;
    bool FShown = false;
};
