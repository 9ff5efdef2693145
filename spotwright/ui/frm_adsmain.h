#pragma once
// The advertisement scheduler's main window. Its endpoint of class "TAdsMainFrm" is what a
// second start finds and asks to come to the front.
#include "platform/winapi/ipc_window.h"

#include <QMainWindow>

class TAdsMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TAdsMainFrm(QWidget *AParent = nullptr);
    ~TAdsMainFrm() override;
    HWND Handle() const { return FWnd; }
    // Shows the window and puts it in front (the second start's request).
    void BringToFront();

private:
    HWND FWnd = 0;
};
