#pragma once
// What the main window's playlist, settings and tool commands share: their menu items (named
// as the language file knows them, with their keys) and the active playlist's frame.
#include "player/mainwindow/plmain.h"
#include "player/panels/fr_playlist.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace vc {

inline QAction *AddFormMenuItem(TForm1 &AForm, QMenu *AMenu, const char *AName, const QString &ACaption,
                                const QKeySequence &AKey, void (TForm1::*AHandler)())
{
    QAction *a = AMenu->addAction(ACaption);
    a->setObjectName(QLatin1String(AName));
    if (!AKey.isEmpty())
        a->setShortcut(AKey);
    QObject::connect(a, &QAction::triggered, &AForm, [&AForm, AHandler] { (AForm.*AHandler)(); });
    return a;
}

// The frame of the active playlist tab; null while another page is active.
inline TPlaylistFr *ActivePlaylistFrame()
{
    if (!::PlaybackControl || ::PlaybackControl->GetPlaylistIdx() == -1)
        return nullptr;
    return dynamic_cast<TPlaylistFr *>(::PlaybackControl->PlaylistFr());
}

} // namespace vc
