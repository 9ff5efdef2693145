/*
 * Applies the current user's rights to the main window's controls and refreshes playlist items
 * after the track editor has worked on their files. UpdateVisibleControlsUAC asks for one right at
 * a time and pushes the answer into menus, buttons, the volume slider, the scheduler state and the
 * playlist frames; it remembers nothing, so it has to run again when the user changes.
 * UpdateTrackFromCuebench marks matching items as not loaded, brings the playing track up to date
 * directly and then has each playlist load its track information.
 */
#include "player/mainwindow/vc_rights.h"

#include "audio/engine_base.h"
#include "controls/sutrack.h"
#include "data/tags_manager.h"
#include "playback/playback.h"
#include "player/mainwindow/vc_additionalzone.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/playout/vc_uac.h"
#include "player/scheduler/vc_scheduler.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>

namespace vc {

IPlaylistRightsFrame::~IPlaylistRightsFrame() = default;

namespace {

void SetEnabled(QObject *AObject, bool AValue)
{
    // QMenu is tested first because it is also a QWidget: what gets disabled is its entry in the
    // parent menu, not the popup. A null object fails all three casts and nothing happens.
    if (auto *m = qobject_cast<QMenu *>(AObject))
        m->menuAction()->setEnabled(AValue);
    else if (auto *a = qobject_cast<QAction *>(AObject))
        a->setEnabled(AValue);
    else if (auto *w = qobject_cast<QWidget *>(AObject))
        w->setEnabled(AValue);
}

void SetAcceptsUserClicks(QAbstractButton &AButton, bool AValue)
{
    // The button keeps showing its state; only the user's clicks and keys stop.
    AButton.setAttribute(Qt::WA_TransparentForMouseEvents, !AValue);
    // Mouse transparency does not stop the keyboard, so a refused button gives up focus too. With
    // the right it gets StrongFocus, whatever policy it had before.
    AButton.setFocusPolicy(AValue ? Qt::StrongFocus : Qt::NoFocus);
    AButton.setProperty("vcAllowUserClick", AValue);
}

} // namespace

bool AcceptsUserClicks(const QAbstractButton &AButton)
{
    return !AButton.testAttribute(Qt::WA_TransparentForMouseEvents);
}

void UpdateVisibleControlsUAC(const TRightsView &AView)
{
    if (AView.User2) {
        const TUACUser *u = UAC::CurrentUser();
        // Both values go into one arg call, so a caption that itself contains %2 is not filled in
        // a second time. With the default caption and no user the text is "User []".
        AView.User2->setText(QStringLiteral("%1 [%2]").arg(AView.User1Caption, u ? u->Username : QString()));
    }
    const bool admin = UAC::HasPerm(ucAdmin, false);
    for (QObject *o : AView.AdminItems)
        SetEnabled(o, admin);
    const bool settings = UAC::HasPerm(ucSettings, false);
    for (QObject *o : AView.SettingsItems)
        SetEnabled(o, settings);
    const bool playback = UAC::HasPerm(ucPlayback, false);
    if (AView.tbVol)
        AView.tbVol->LockPos = !playback;
    for (QAbstractButton *b : AView.OptionButtons)
        if (b)
            SetAcceptsUserClicks(*b, playback);
    SchedulerState().SetUACAllowed(UAC::HasPerm(ucScheduler, false));
    if (AView.Playlists) {
        const bool layout = UAC::HasPerm(ucPlaylistLayout, false);
        const bool edit = UAC::HasPerm(ucEditPlaylist, false);
        // Pages whose frame does not implement the rights interface fail the cast and are skipped.
        for (int i = 0; i < AView.Playlists->PageCount(); ++i)
            if (auto *fr = dynamic_cast<IPlaylistRightsFrame *>(AView.Playlists->PageFrame(i)))
                fr->SetPlaylistRights(layout, edit);
    }
    const bool dsp = UAC::HasPerm(ucDSP, false);
    // The first DSP item is set before the additional zone refreshes itself and the others after
    // it, so the order within DSPItems matters.
    if (!AView.DSPItems.isEmpty())
        SetEnabled(AView.DSPItems.front(), dsp);
    if (AView.AdditionalZone)
        AView.AdditionalZone->ChangeUIUserRights();
    for (int i = 1; i < AView.DSPItems.size(); ++i)
        SetEnabled(AView.DSPItems[i], dsp);
}

void UpdateTrackFromCuebench(TPlaylistZone &AZone, TPlayback *AMainPlayback, const std::function<void()> &AMarksChanged)
{
    const QStringList files = ::TakeCuebenchRefreshList();
    for (int p = 0; p < AZone.PageCount(); ++p) {
        TPlaylist *pl = AZone.TabPlaylist(p);
        if (!pl)
            continue;
        // Set only for the playlist the main playback is on; items of other playlists are just
        // marked for loading.
        TPlayback *b = AMainPlayback && AMainPlayback->CurrentPlaylist() == pl ? AMainPlayback : nullptr;
        for (int i = 0; i < pl->Count(); ++i) {
            TPlaylistItem *it = pl->GetPlaylistItem(i);
            if (!it)
                continue;
            for (const QString &fn : files) {
                // The playlist holds the name the editor got: the same text, letter for letter.
                if (it->FN != fn)
                    continue;
                // Cleared before the playing-track test, so items that are not playing are picked
                // up by LoadTrackInfo below as well.
                it->InfoLoaded = false;
                if (!b || !b->MainStream() || b->CurrentTrack() != it)
                    continue;
                TPlaylistEntry e;
                // Without trAdd there are no new values to take, and the playing track keeps its
                // present level and marks.
                if (!GetTrackInfo(fn, e, rfAddInfo, nullptr).testFlag(TTagEditResultItem::trAdd))
                    continue;
                TPlaybackEngine *eng = b->MainStream();
                if (eng->Preamp())
                    eng->Preamp()->SetByIndex(TPreampValues::piTagLevel, e.Level);
                it->T.CueIn = e.CueIn;
                it->T.CueOut = e.CueOut;
                it->T.FadeIn = e.FadeIn;
                it->T.FadeOut = e.FadeOut;
                it->T.MixPoint = e.MixPoint;
                it->T.Level = e.Level;
                it->T.Intro = e.Intro;
                it->T.Outro = e.Outro;
                it->T.VoiceIns = e.VoiceIns;
                it->T.VoiceInsParams = e.VoiceInsParams;
                it->T.MixStart = e.MixStart;
                eng->SetTimeMark(TTimeMarkType::tmIntro, e.Intro);
                eng->SetTimeMark(TTimeMarkType::tmOutro, e.Outro);
                // Comes after the item and the engine have the new marks, so the mix and fade are
                // worked out from those.
                b->UpdateCurrentTrackMixFade(true);
                if (b == AMainPlayback && AMarksChanged)
                    AMarksChanged();
            }
        }
        pl->LoadTrackInfo();
    }
}

} // namespace vc
