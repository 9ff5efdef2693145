#include "ui/vc_styles.h"
#include "core/threadassert.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace {

const QString GWindowsName = QStringLiteral("Windows");

bool IsDesktopName(const QString &AName)
{
    return AName.compare(GWindowsName, Qt::CaseInsensitive) == 0;
}

} // namespace

namespace vc {

QString DesktopStyleKey()
{
    // Taken before the first change: afterwards style() is whatever was applied last.
    static const QString key = qApp && QApplication::style() ? QApplication::style()->name() : QString();
    return key;
}

} // namespace vc

QString ValidStyleName(const QString &AName)
{
    if (AName.isEmpty())
        return GWindowsName;
    const QStringList keys = QStyleFactory::keys();
    for (const QString &k : keys)
        if (k.compare(AName, Qt::CaseInsensitive) == 0)
            return AName;
    return GWindowsName;
}

bool ApplyStyleName(QString &AName)
{
    VC_ASSERT_MAIN_THREAD();
    const QString desktop = vc::DesktopStyleKey();
    AName = ValidStyleName(AName);
    if (IsDesktopName(AName)) {
        AName = GWindowsName;
        if (desktop.isEmpty() || (QApplication::style() && QApplication::style()->name().compare(desktop, Qt::CaseInsensitive) == 0))
            return true;
        if (QStyle *s = QStyleFactory::create(desktop))
            QApplication::setStyle(s);
        return true;
    }
    QStyle *s = QStyleFactory::create(AName);
    if (!s)
        return false;
    QApplication::setStyle(s);
    return true;
}
