#include "ui/stopsignals_widgets.h"

#include "core/stopsignals.h"

#include <QApplication>

namespace vc {

void InstallWindowStopSignals(QObject *AOwner, std::function<QWidget *()> AWindow)
{
    InstallStopSignals(AOwner, [AWindow = std::move(AWindow)] {
        // A box up at the time goes first, so the window's close is not held by it.
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        QWidget *w = AWindow ? AWindow() : nullptr;
        if (w && w->isVisible())
            w->close();
        else
            QCoreApplication::quit();
    });
}

} // namespace vc
