#pragma once
// Counts the paints a widget gets (a widget with nothing new to show should ask for none)
// and the region they covered.
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

namespace vctest {

class TPaintCounter : public QObject
{
public:
    explicit TPaintCounter(QWidget *AWidget) { AWidget->installEventFilter(this); }
    int Count = 0;
    QRegion Region;

protected:
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint) {
            ++Count;
            Region += static_cast<QPaintEvent *>(AEvent)->region();
        }
        return false;
    }
};

} // namespace vctest
