#include "player/scheduler/ui/frm_editor_pending.h"

namespace vc {

// The insert-command dialog and the wizard are not in this tree yet: these answer as a
// cancelled dialog. Joining them means calling vc::ShowInsertCommandDialog and
// vc::ShowScheduleWizard here.
bool EditorInsertCommand(QString &AName, QWidget *AOwner)
{
    Q_UNUSED(AOwner);
    AName.clear();
    return false;
}

bool EditorScheduleWizard(QString &ARes, QWidget *AOwner, bool AMultiple)
{
    Q_UNUSED(AOwner);
    Q_UNUSED(AMultiple);
    ARes.clear();
    return false;
}

} // namespace vc
