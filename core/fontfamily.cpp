/*
 * Asks the font database once for each family and remembers the answer, a missing family included,
 * until ForgetFontFamilies clears it. One lock guards the memory.
 */
#include "core/fontfamily.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>

namespace vc {

namespace {
QMutex GLock;
QHash<QString, bool> GKnown;
} // namespace

void ForgetFontFamilies()
{
    QMutexLocker l(&GLock);
    GKnown.clear();
}

QString AvailableFontFamily(const QString &AFamily)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || AFamily.isEmpty())
        return AFamily;
    QHash<QString, bool> &known = GKnown;
    QMutexLocker l(&GLock);
    auto it = known.constFind(AFamily);
    if (it == known.constEnd())
        it = known.insert(AFamily, QFontDatabase::hasFamily(AFamily));
    // The default family is not remembered, so a changed application font takes effect at once.
    return it.value() ? AFamily : QGuiApplication::font().family();
}

} // namespace vc
