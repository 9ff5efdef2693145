#pragma once
// A date or time picker that answers screen readers as the accessible edit does: named
// after its associated label, else its accessibleName; its value and text are the text it
// shows, and a changed date or hour is announced.
#include "controls/suaccessible.h"

#include <QDateTimeEdit>

class TSuDateTimePicker : public QDateTimeEdit, public vc::TAccessibleLabelLink
{
    Q_OBJECT
public:
    explicit TSuDateTimePicker(QWidget *AParent = nullptr);

private:
    QString FSpoken; // the text last announced
};
