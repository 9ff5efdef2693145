#pragma once
// Where the event editor and the actions list open the insert-command dialog and the
// scheduler wizard. Both dialogs are built beside this room; until they are joined the
// calls answer false (as a cancelled dialog does).
#include <QString>

class QWidget;

namespace vc {

bool EditorInsertCommand(QString &AName, QWidget *AOwner);
// AMultiple: the wizard in multiple-actions mode (only the action is generated).
bool EditorScheduleWizard(QString &ARes, QWidget *AOwner, bool AMultiple);

} // namespace vc
