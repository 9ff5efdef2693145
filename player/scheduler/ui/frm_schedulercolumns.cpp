/*
 * Lets the user tick which columns of a scheduler frame's event list are visible. The constructor
 * makes one checkable row per header section from its hidden flag; the tree itself stays as it was
 * until ShowForm gets Accepted and calls ApplyColumns. Both loops use the section's logical index,
 * so row i must go on standing for section i.
 */
#include "player/scheduler/ui/frm_schedulercolumns.h"

#include "controls/suvirtualtree.h"
#include "core/interfacestrings.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "ui/interfacestrings_widgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc {

TSchedulerColumnsFrm::TSchedulerColumnsFrm(TSchedulerFr *AFrame, QWidget *AParent) : QDialog(AParent), FFrame(AFrame)
{
    setObjectName(QStringLiteral("SchedulerColumnsFrm"));
    setWindowTitle(QStringLiteral("Select scheduler columns"));
    auto *l = new QVBoxLayout(this);
    CL = new QListWidget(this);
    CL->setObjectName(QStringLiteral("CL"));
    l->addWidget(CL);
    auto *bl = new QHBoxLayout;
    bl->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    bl->addWidget(Button1);
    bl->addWidget(Button2);
    l->addLayout(bl);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    TranslateForm(this, QStringLiteral("SchedulerColumnEditor.Captions"), false);
    ApplyFormSettings(this);
    // Without a frame the dialog still opens, with an empty list, and ApplyColumns then does
    // nothing.
    if (!FFrame)
        return;
    CL->setUpdatesEnabled(false);
    const QHeaderView *h = FFrame->EventList->header();
    for (int i = 0; i < h->count(); ++i) {
        auto *it = new QListWidgetItem(FFrame->Model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), CL);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(h->isSectionHidden(i) ? Qt::Unchecked : Qt::Checked);
    }
    CL->setUpdatesEnabled(true);
}

void TSchedulerColumnsFrm::ApplyColumns()
{
    if (!FFrame)
        return;
    QHeaderView *h = FFrame->EventList->header();
    // Bounded by both counts: item() returns null past the end of the list, and the result is
    // dereferenced at once.
    for (int i = 0; i < h->count() && i < CL->count(); ++i)
        h->setSectionHidden(i, CL->item(i)->checkState() != Qt::Checked);
}

void TSchedulerColumnsFrm::ShowForm(TSchedulerFr *AFrame)
{
    TSchedulerColumnsFrm f(AFrame);
    const int r = SchedulerFrameHost().ExecDialog ? SchedulerFrameHost().ExecDialog(f) : f.exec();
    if (r == QDialog::Accepted)
        f.ApplyColumns();
}

} // namespace vc
