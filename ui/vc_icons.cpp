/*
 * Looks icons up by name in the built-in resources, then in the desktop theme, and keeps each
 * result for later calls; both public functions register the resources first, because every lookup
 * under ":/icons" depends on it.
 */
#include "ui/vc_icons.h"

#include <QDir>
#include <QFile>
#include <QHash>

// Resources of a static library are registered by hand.
static void InitIconResources() { Q_INIT_RESOURCE(vc_icons); }

namespace {

const char *const GSizes[] = {"16", "22", "24", "32", "48"};

void EnsureResources()
{
    static const bool done = (InitIconResources(), true);
    (void)done;
}

} // namespace

namespace vc {

QIcon ProgramIcon(const QString &AName)
{
    EnsureResources();
    static QHash<QString, QIcon> GCache;
    if (auto it = GCache.constFind(AName); it != GCache.constEnd())
        return *it;
    QIcon icon;
    for (const char *size : GSizes) {
        const QString file = QStringLiteral(":/icons/%1/%2.png").arg(QLatin1String(size), AName);
        if (QFile::exists(file))
            icon.addFile(file);
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(AName);
    // A null icon is cached too, so a name found nowhere is searched for once and stays null from
    // then on.
    GCache.insert(AName, icon);
    return icon;
}

QStringList ProgramIconNames()
{
    EnsureResources();
    QStringList names;
    // A name shipped in several sizes is listed once.
    for (const char *size : GSizes)
        for (const QString &f : QDir(QStringLiteral(":/icons/") + QLatin1String(size)).entryList(QDir::Files))
            if (f.endsWith(QLatin1String(".png")) && !names.contains(f.chopped(4)))
                names << f.chopped(4);
    names.sort();
    return names;
}

} // namespace vc
