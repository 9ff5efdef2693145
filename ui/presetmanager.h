#pragma once
// Named presets kept as files in one folder, loaded and deleted from two menus. Used by
// every settings window that keeps presets (track lists, teasers, level control,
// compressor, equalizer), each with its own folder and extension.
#include "core/signal.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;

class TPresetManager : public QObject
{
    Q_OBJECT
public:
    // Asked before a delete; AAllow false keeps the file.
    using TPresetManagerEventConfirm = std::function<void(QObject *ASender, bool &AAllow)>;
    using TPresetManagerEvent = std::function<void(QObject *ASender, const QString &AFileName)>;

    // Does not build the menus (UpdateMenus does). AOnLoadPreset, when given, is
    // connected to OnLoadPreset. AOwner, when given, is its parent and frees it.
    TPresetManager(const QString &APresetFolder, QMenu *ALoadMenu, QMenu *ADelMenu, QObject *AOwner,
                   const TPresetManagerEvent &AOnLoadPreset, const QString &APresetExt);
    ~TPresetManager() override;

    // Rebuilds both menus from the folder; "(no presets)" (disabled) when it holds none.
    void UpdateMenus();
    // The preset files (with their paths) of the folder, sorted by name; empty when the
    // folder is missing or an argument is empty.
    static QStringList GetPresetList(const QString &APresetFolder, const QString &APresetExt);

    // A Load entry was clicked: the sender is the menu entry; the file is empty for the
    // default entry.
    vc::Signal<QObject *, const QString &> OnLoadPreset;
    // After a delete attempt, whether it succeeded or not.
    vc::Signal<QObject *, const QString &> OnDeletePreset;
    TPresetManagerEventConfirm OnBeforeDeletePreset;
    bool IncludeDefaultPreset = false;
    QString DefaultPresetCaption = QStringLiteral("(Default)");

private:
    void LoadClicked(QAction *AItem);
    void DeleteClicked(QAction *AItem);
    static void ClearMenu(QMenu *AMenu);

    QMenu *FLoadMenu;
    QMenu *FDelMenu;
    QObject *FOwner;
    QString FPresetFolder;
    QString FPresetExt;
};
