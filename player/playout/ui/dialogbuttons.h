#pragma once
// The button row at the foot of the playout dialogs.
#include <initializer_list>

class QBoxLayout;
class QWidget;
class TSuButtonAcc;

namespace vc {

// Appends to ARoot a row of ALeading (left), a stretch, "OK" (the default button,
// "btOK") and "Cancel" ("btCancel"), all children of ADialog.
void AddOkCancelRow(QWidget *ADialog, QBoxLayout *ARoot, TSuButtonAcc *&AOK, TSuButtonAcc *&ACancel,
                    std::initializer_list<QWidget *> ALeading = {});

} // namespace vc
