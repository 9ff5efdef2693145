#include "controls/stylemenu.h"

#include <QAction>
#include <QMenu>

void CheckStyleMenu(QMenu *AMenu, const QString &AName)
{
    const QList<QAction *> items = AMenu->actions();
    QAction *hit = nullptr;
    if (AName.isEmpty() || AName.compare(QLatin1String("Windows"), Qt::CaseInsensitive) == 0)
        hit = items.value(0);
    for (QAction *a : items) {
        a->setCheckable(true);
        if (!hit && QString(a->text()).remove(u'&').compare(AName, Qt::CaseInsensitive) == 0)
            hit = a;
    }
    for (QAction *a : items)
        a->setChecked(a == hit);
}
