/*
 * Mirrors a folder of preset files in a Load and a Delete menu. UpdateMenus scans the folder and
 * gives each entry the path of its file; a click reads that path back and reports it through the
 * signals. A delete rebuilds both menus before it is reported, so listeners already see the new
 * state. Options such as IncludeDefaultPreset take effect at the next UpdateMenus, which the
 * creator has to call.
 */
#include "ui/presetmanager.h"

#include "core/entrykinds.h"
#include "core/sysutils.h"
#include "core/utils.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>

namespace {
// Each menu entry keeps its file, so a caption (with "&" doubled to show it) is never
// turned back into a path.
constexpr const char *kPathProperty = "vcPresetPath";
} // namespace

TPresetManager::TPresetManager(const QString &APresetFolder, QMenu *ALoadMenu, QMenu *ADelMenu, QObject *AOwner,
                               const TPresetManagerEvent &AOnLoadPreset, const QString &APresetExt)
    : QObject(AOwner), FLoadMenu(ALoadMenu), FDelMenu(ADelMenu), FOwner(AOwner), FPresetFolder(APresetFolder),
      FPresetExt(APresetExt)
{
    if (AOnLoadPreset)
        OnLoadPreset.connect(AOnLoadPreset);
}

TPresetManager::~TPresetManager() = default;

QStringList TPresetManager::GetPresetList(const QString &APresetFolder, const QString &APresetExt)
{
    QStringList out;
    if (APresetFolder.isEmpty() || APresetExt.isEmpty())
        return out;
    const QDir dir(APresetFolder);
    if (!dir.exists())
        return out;
    // Hidden and system files are listed as well, so a preset with such an attribute still
    // appears.
    const QStringList names = dir.entryList({QStringLiteral("*.") + APresetExt},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &n : names)
        out << dir.filePath(n);
    return out;
}

// Actions leave the menu at once, so it can be refilled straight away, but stay alive until
// control is back in the event loop.
void TPresetManager::ClearMenu(QMenu *AMenu)
{
    if (!AMenu)
        return;
    // The clicked entry may be one of these: free them once its click is over.
    for (QAction *a : AMenu->actions()) {
        AMenu->removeAction(a);
        a->deleteLater();
    }
}

void TPresetManager::UpdateMenus()
{
    ClearMenu(FLoadMenu);
    ClearMenu(FDelMenu);
    // The menus don't own actions added this way; the owner frees whatever ClearMenu has not.
    // Actions may thus outlive this object, and the click connections use it as context so that
    // they end with it.
    QObject *owner = FOwner ? FOwner : this;
    const QStringList files = GetPresetList(FPresetFolder, FPresetExt);
    for (const QString &f : files) {
        const QString caption = EscapeAmpersands(ExtractFileNameNoExt(f, false));
        if (FLoadMenu) {
            auto *a = new QAction(caption, owner);
            a->setProperty(kPathProperty, f);
            connect(a, &QAction::triggered, this, [this, a] { LoadClicked(a); });
            FLoadMenu->addAction(a);
        }
        if (FDelMenu) {
            auto *a = new QAction(caption, owner);
            a->setProperty(kPathProperty, f);
            connect(a, &QAction::triggered, this, [this, a] { DeleteClicked(a); });
            FDelMenu->addAction(a);
        }
    }
    // The placeholder has no connection and no path, and it keeps a menu from being empty.
    if (files.isEmpty()) {
        for (QMenu *m : {FLoadMenu, FDelMenu}) {
            if (!m)
                continue;
            auto *a = new QAction(QStringLiteral("(no presets)"), owner);
            a->setEnabled(false);
            m->addAction(a);
        }
    }
    if (IncludeDefaultPreset && FLoadMenu) {
        // Something is there by now, a preset or the placeholder. Both inserts go before it, so
        // the order becomes default, separator, then the rest.
        QAction *first = FLoadMenu->actions().value(0);
        auto *def = new QAction(EscapeAmpersands(DefaultPresetCaption), owner);
        def->setProperty(kPathProperty, QString());
        connect(def, &QAction::triggered, this, [this, def] { LoadClicked(def); });
        auto *sep = new QAction(owner);
        sep->setSeparator(true);
        FLoadMenu->insertAction(first, def);
        FLoadMenu->insertAction(first, sep);
    }
}

void TPresetManager::LoadClicked(QAction *AItem)
{
    OnLoadPreset(AItem, AItem->property(kPathProperty).toString());
}

void TPresetManager::DeleteClicked(QAction *AItem)
{
    // Without a handler the delete goes ahead; a handler has to clear the flag to stop it.
    bool allow = true;
    if (OnBeforeDeletePreset)
        OnBeforeDeletePreset(this, allow);
    if (!allow)
        return;
    // Copied before UpdateMenus, which takes the clicked action out of its menu and schedules it
    // for deletion.
    const QString file = AItem->property(kPathProperty).toString();
    if (!QFile::remove(file))
        MyMessageBox(QStringLiteral("Unable to delete preset (%1)").arg(file), QStringLiteral("Error"), MB_ICONERROR);
    // Runs after a failed removal too, so the menus show what is really in the folder.
    UpdateMenus();
    OnDeletePreset(this, file);
}
