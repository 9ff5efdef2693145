#pragma once
// Centres a program's main window on the monitor of its caller, or on the desktop's work
// area when no monitor is given. Every program of the suite uses it.
#include <QRect>

class QScreen;
class QWidget;

// With a monitor: the form's centre on the monitor's centre. Without: the centre of the
// primary screen's work area (its origin included), never above or left of the work area.
void CenterFormOnMonitor(QWidget *AForm, QScreen *AMonitor);

namespace vc {
// The top-left corner the form gets for that monitor (AHasMonitor) or work area.
QPoint CenteredFormPos(const QRect &AArea, bool AHasMonitor, int AFormWidth, int AFormHeight);
} // namespace vc
