#pragma once
// A check box that asks its owner before the user changes it: OnBeforeChange gets
// AllowChange = true and may clear it, and the box keeps its state when it does.
// Changes made in code (setChecked) are not asked about.
#include <QCheckBox>

#include <functional>

class TSuConfirmCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    using TBeforeChangeEvent = std::function<void(QObject *Sender, bool &AllowChange)>;

    explicit TSuConfirmCheckBox(const QString &AText = QString(), QWidget *AParent = nullptr);

    TBeforeChangeEvent OnBeforeChange;

protected:
    void nextCheckState() override;
};
