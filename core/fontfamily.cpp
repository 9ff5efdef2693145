#include "core/fontfamily.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>

namespace vc {

QString AvailableFontFamily(const QString &AFamily)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || AFamily.isEmpty())
        return AFamily;
    static QMutex lock;
    static QHash<QString, bool> known;
    QMutexLocker l(&lock);
    auto it = known.constFind(AFamily);
    if (it == known.constEnd())
        it = known.insert(AFamily, QFontDatabase::hasFamily(AFamily));
    return it.value() ? AFamily : QGuiApplication::font().family();
}

} // namespace vc
