/*
 * Builds the filter dialog in code, loads it from the profile and writes it back on OK. The
 * constructor creates the widgets and then calls FillGroups, which collects the distinct group
 * names from the schedule list and ticks the saved ones. The accept method copies the widget
 * states into the same profile fields the constructor read, so Cancel leaves them as they were.
 * With no profile the groups are still listed, but nothing is loaded or stored.
 */
#include "player/scheduler/ui/frm_eventfilter.h"

#include "core/colortag.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "player/scheduler/vc_schedulelist.h"
#include "ui/interfacestrings_widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vc {

namespace {
// Hands the same pointer back, so a widget can be created, named and assigned in one expression.
template <class T>
T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QLatin1String(AName));
    return AWidget;
}
} // namespace

TEventFilterFrm::TEventFilterFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("EventFilterFrm"));
    setWindowTitle(QStringLiteral("Filters"));
    resize(478, 253);

    auto *groups = Named(new QGroupBox(QStringLiteral("Event groups"), this), "GroupBox1");
    rbAll = Named(new QRadioButton(QStringLiteral("Include all"), groups), "rbAll");
    rbSelect = Named(new QRadioButton(QStringLiteral("Select"), groups), "rbSelect");
    // This default stands when there is no profile, or when the stored group type is neither 0 nor
    // 1.
    rbAll->setChecked(true);
    ListView1 = Named(new QListWidget(groups), "ListView1");
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *gl = new QVBoxLayout(groups);
    gl->addWidget(rbAll);
    gl->addWidget(rbSelect);
    gl->addWidget(ListView1, 1);

    auto *texts = Named(new QGroupBox(QStringLiteral("Text filters"), this), "GroupBox2");
    chFilterAction = Named(new QCheckBox(QStringLiteral("Event action must contain:"), texts), "chFilterAction");
    edFilterAction = Named(new QLineEdit(texts), "edFilterAction");
    chFilterName = Named(new QCheckBox(QStringLiteral("Event name must contain:"), texts), "chFilterName");
    edFilterName = Named(new QLineEdit(texts), "edFilterName");
    // The line edits have no label of their own, so a screen reader is given the text of the check
    // box above each.
    edFilterAction->setAccessibleName(chFilterAction->text());
    edFilterName->setAccessibleName(chFilterName->text());
    auto *tl = new QVBoxLayout(texts);
    tl->addWidget(chFilterAction);
    tl->addWidget(edFilterAction);
    tl->addWidget(chFilterName);
    tl->addWidget(edFilterName);
    tl->addStretch();

    Button1 = Named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    Button2 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button2");
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TEventFilterFrm::accept);
    connect(Button2, &QPushButton::clicked, this, &TEventFilterFrm::reject);

    auto *root = new QVBoxLayout(this);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(groups, 1);
    boxes->addWidget(texts, 1);
    root->addLayout(boxes, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    root->addLayout(buttons);

    ApplyDefaultFormFont(this);
    TranslateForm(this, QStringLiteral("EventoverviewFilters.Captions"), false);

    if (const TProfileStd *p = Profile()) {
        FillGroups(p->EOFilterGroups);
        chFilterAction->setChecked(p->EOIsFilterAction);
        chFilterName->setChecked(p->EOIsFilterName);
        edFilterAction->setText(p->EOFilterAction);
        edFilterName->setText(p->EOFilterName);
        if (p->EOFilterGroupsType == 0)
            rbAll->setChecked(true);
        else if (p->EOFilterGroupsType == 1)
            rbSelect->setChecked(true);
    } else
        FillGroups(QString());
}

void TEventFilterFrm::FillGroups(const QString &ASaved)
{
    QStringList names;
    TScheduleList &list = ScheduleList();
    for (int i = 0; i < list.Count(); ++i) {
        QString g = list.At(i)->GroupName;
        if (g.isEmpty())
            continue;
        // The tag is cut from a local copy, so the event keeps its GroupName. Nothing may be left
        // after the cut, hence the second test for empty. Of "News" and "news" only the first one
        // met is kept.
        ExtractColorTag(g);
        if (!g.isEmpty() && !names.contains(g, Qt::CaseInsensitive))
            names << g;
    }
    names.sort(Qt::CaseInsensitive);
    // Empty parts are skipped, so an empty ASaved ticks nothing. A saved name that no event uses
    // now gets no row, and the next OK therefore leaves it out of the profile.
    const QStringList saved = ASaved.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    for (const QString &n : names) {
        // Passing the list to the constructor appends the item and makes the list its owner.
        auto *item = new QListWidgetItem(n, ListView1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(saved.contains(n, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
    ListView1->setUpdatesEnabled(true);
}

void TEventFilterFrm::accept()
{
    if (TProfileStd *p = Profile()) {
        p->EOIsFilterAction = chFilterAction->isChecked();
        p->EOIsFilterName = chFilterName->isChecked();
        p->EOFilterAction = edFilterAction->text();
        p->EOFilterName = edFilterName->text();
        // Both radio buttons share one parent, which makes them exclusive: if rbAll is off,
        // rbSelect is on.
        p->EOFilterGroupsType = rbAll->isChecked() ? 0 : 1;
        QStringList checked;
        // Ticks are collected even under "Include all", so the selection is still there when the
        // user returns to "Select".
        for (int i = 0; i < ListView1->count(); ++i)
            if (ListView1->item(i)->checkState() == Qt::Checked)
                checked << ListView1->item(i)->text();
        // TAB is the separator FillGroups splits at: ticking News and Sport stores News, a TAB,
        // then Sport.
        p->EOFilterGroups = checked.join(QLatin1Char('\t'));
    }
    QDialog::accept();
}

} // namespace vc
