#include "controls/centerform.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vc {

QPoint CenteredFormPos(const QRect &AArea, bool AHasMonitor, int AFormWidth, int AFormHeight)
{
    int left = AArea.left() + AArea.width() / 2 - AFormWidth / 2;
    int top = AArea.top() + AArea.height() / 2 - AFormHeight / 2;
    if (!AHasMonitor) {
        // A work area that does not start at 0 (a panel on the left or top) still holds
        // the whole form.
        left = std::max(left, AArea.left());
        top = std::max(top, AArea.top());
    }
    return {left, top};
}

} // namespace vc

void CenterFormOnMonitor(QWidget *AForm, QScreen *AMonitor)
{
    if (!AForm)
        return;
    QRect area;
    if (AMonitor) {
        area = AMonitor->geometry();
    } else if (QScreen *primary = QGuiApplication::primaryScreen()) {
        area = primary->availableGeometry();
    } else {
        return;
    }
    const QSize size = AForm->frameGeometry().size();
    AForm->move(vc::CenteredFormPos(area, AMonitor != nullptr, size.width(), size.height()));
}
