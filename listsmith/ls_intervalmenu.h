#pragma once
// The menu of repeat intervals behind the minutes edits: ten entries from one hour to one
// week. It remembers the up-down it sets; after setting it runs that up-down's click
// handler (OnChosen), as a click on the up-down would.
#include <QMenu>

#include <functional>

class QSpinBox;

class TIntervalMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TIntervalMenu(QWidget *AParent = nullptr);

    static const int Minutes[10];

    QSpinBox *Target() const { return FTarget; }
    // Sets the target and its handler, then pops up below AButton.
    void PopupFor(QSpinBox *ATarget, std::function<void()> AOnChosen, QWidget *AButton);
    void SetTarget(QSpinBox *ATarget, std::function<void()> AOnChosen);
    // What a click on entry AIndex does.
    void Choose(int AIndex);

private:
    QSpinBox *FTarget = nullptr;
    std::function<void()> FOnChosen;
};
