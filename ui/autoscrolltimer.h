#pragma once
// The drag auto-scroll timer of lists.
#include <QPointer>
#include <QTimer>

class QWidget;

// Scrolls a list while something is dragged near its top or bottom edge: every 150 ms,
// with the cursor within the control's width and above the top margin (or within the
// bottom margin or below it), one line up (down). The margin is a quarter of the height
// for controls below 204 pixels, else 50, scaled to the screen. Owned by the control;
// deletes itself at the first tick without a drag in progress.
class TAutoScrollTimer : public QTimer
{
    Q_OBJECT
public:
    explicit TAutoScrollTimer(QWidget *AControl);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void Tick();
    bool DragInProgress() const;

    QPointer<QWidget> FControl;
    bool FDragOver = true; // made when a drag reaches the control
};

TAutoScrollTimer *CreateAutoScrollTimer(QWidget *AControl);
