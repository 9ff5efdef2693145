#include "spotwright/ui/frm_adsmain.h"

#include "spotwright/sw_program.h"

TAdsMainFrm::TAdsMainFrm(QWidget *AParent) : QMainWindow(AParent)
{
    setObjectName(QStringLiteral("AdsMainFrm"));
    setWindowTitle(QStringLiteral("Spotwright"));
    resize(900, 600);
    AllowMessageBetweenPrograms(vc::sw::kActivateMessage);
    FWnd = AllocateHWnd(
        [this](HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
            if (AMsg == vc::sw::kActivateMessage) {
                BringToFront();
                return 0;
            }
            return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
        },
        QStringLiteral("TAdsMainFrm"));
    if (FWnd)
        SetWindowText(FWnd, windowTitle());
}

TAdsMainFrm::~TAdsMainFrm()
{
    if (FWnd)
        DeallocateHWnd(FWnd);
}

void TAdsMainFrm::BringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}
