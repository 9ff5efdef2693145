/*
 * Fills a modal list with the action text of each entry from GetRunningEvents, first when the
 * dialog appears and then on every timer tick. The dialog lives on the stack of ShowRunningTasks,
 * so the timer and the list end with that call.
 */
#include "player/scheduler/ui/frm_runningtasks.h"

#include "player/scheduler/ui/fr_scheduler.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace vc {

TRunningTasksFrm::TRunningTasksFrm(QWidget *AParent) : QDialog(AParent)
{
    setWindowTitle(QStringLiteral("Tasks in progress"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(6, 6, 6, 6);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    l->addWidget(ListBox1);
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { Refresh(); });
    Timer1.start();
}

void TRunningTasksFrm::Refresh()
{
    // clear() drops the selection, so the row is saved first. It is set again only if the new list
    // still reaches that far.
    const int sel = ListBox1->currentRow();
    ListBox1->setUpdatesEnabled(false);
    ListBox1->clear();
    for (const TSchedulerRunningEvent &e : GetRunningEvents())
        ListBox1->addItem(e.Action);
    if (sel >= 0 && sel < ListBox1->count())
        ListBox1->setCurrentRow(sel);
    ListBox1->setUpdatesEnabled(true);
}

void TRunningTasksFrm::showEvent(QShowEvent *AEvent)
{
    Refresh();
    QDialog::showEvent(AEvent);
}

void ShowRunningTasks()
{
    TRunningTasksFrm f;
    if (SchedulerFrameHost().ExecDialog)
        SchedulerFrameHost().ExecDialog(f);
    else
        f.exec();
}

} // namespace vc
