#pragma once
// Counts the paints a widget gets: a widget with nothing new to show should ask for none.
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace vctest {

class TPaintCounter : public QObject
{
public:
    explicit TPaintCounter(QWidget *AWidget) { AWidget->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

} // namespace vctest
