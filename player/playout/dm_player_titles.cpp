// The stream title of what plays, the now-playing export, the played-tracks history of each
// start and the relay's titles and state changes.
#include "player/playout/dm_player.h"

#include "audio/engine_url.h"
#include "audio/relay_relay.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/settingscollections.h"
#include "core/utils.h"
#include "audio/funcs_bass.h"
#include "data/tags_manager.h"
#include "playback/commands.h"
#include "playback/filetypes.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/titlemacros.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_playedhistory.h"
#include "player/playout/vc_settingsdefaults.h"

#include <QFile>
#include <QRegularExpression>

// Turns a playlist item or a relay's text into the title sent with the broadcast, and passes it on
// to the now-playing service, the played history and the windows. For a track,
// UpdateTitleAndExportNowPlaying checks that a title may go out, has UpdateCastTitle build and
// send it, copies it to the front history record and exports the current, next and previous
// entries. The current title, the manual title and the format line index are shared, not held per
// player object. During a relay, history records come from RelayTitleReceived, not from
// AddCurrentTrackToPlayedTracks.
constexpr UINT WM_VC_SAVEPLAYED = WM_APP + 0xCE;
constexpr UINT WM_VC_OVERLAYTABS = WM_APP + 0x161;

namespace {

// Last title remembered as current. UpdateCastTitle does not put titles it sends during a relay
// here, so the local track's title survives the relay.
QString GCurrentCastTitle;
// The title the operator set by hand; kept until the next track starts.
QString GManualCastTitle;
// The format line the next title will use. UpdateCastTitle moves it on; GetItemCastTitle only
// reads it.
int GCastTitleFormatIndex = 0;

const TProfileStd &TProf() { return vc::ProfileOrDefaults(); }
const TPlayerIni &TIni() { return vc::PlayerIniOrDefaults(); }

// The file type at AIndex, or null for the built-in types and indexes outside the list.
const TPlFileType *UserType(int AIndex)
{
    const TFileTypesArray *types = TProf().FileTypes;
    if (!types || AIndex < 2 || AIndex >= types->Count())
        return nullptr;
    return types->GetItem(AIndex);
}

// A stream address is shown as the profile's stand-in text when the profile hides them.
QString HideAddress(const QString &S)
{
    if (TProf().HideStreamURL && IsURL(S))
        return TIni().StrStreamHideURL;
    return S;
}

QString NoEnDash(QString S) { return S.replace(QChar(0x2013), QLatin1Char('-')); }

// The non-blank lines of the title format; one empty line when there is none.
QStringList FormatLines()
{
    QStringList r;
    for (const QString &l : TIni().BroadcastTitleFormat.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        if (!l.trimmed().isEmpty())
            r << l;
    if (r.isEmpty())
        r << QString();
    return r;
}

TPlaylistItem *CurrentOf(const TPlayback *APlayback)
{
    TPlaylist *pl = APlayback ? APlayback->CurrentPlaylist() : nullptr;
    return pl ? pl->CurrentTrack() : nullptr;
}

// The message is only posted, so the caller does not wait for the work. Without a window handle
// nothing happens.
void PostToHiddenWindow(UINT AMsg)
{
    if (const uint64_t w = TdmPlayer::GetVcWndHandle())
        PostMessage(HWND(w), AMsg, 0, 0);
}

// Adds a record to the history; every 100th addition asks the hidden window to save it.
int32_t AddPlayed(std::unique_ptr<TPlayedTrack> APT)
{
    const int64_t tick = GetTickCountMS();
    // Ownership of the record passes to the history; the returned id is all the caller keeps.
    const int32_t id = PlayedTracks().Add(std::move(APT), tick);
    if (id % 100 == 0)
        PostToHiddenWindow(WM_VC_SAVEPLAYED);
    return id;
}

// Fills in names only when both artist and title are blank; an entry with just one of them is left
// as it is. The file name is handed over as a copy, so changes to that argument do not reach the
// entry.
void FillFromFileName(TPlaylistEntry &AEntry, const QString &AStreamTitle)
{
    if (!AEntry.Artist.trimmed().isEmpty() || !AEntry.Title.trimmed().isEmpty())
        return;
    QString fn = AEntry.Filename;
    QString artist;
    FillArtistTitleFromFileName(fn, artist, AEntry, AStreamTitle, TProf().HideStreamURL, TIni().StrStreamHideURL);
    AEntry.Artist = artist;
}

} // namespace

QString TdmPlayer::CurrentCastTitle() { return GCurrentCastTitle; }
QString TdmPlayer::ManualCastTitle() { return GManualCastTitle; }
void TdmPlayer::SetManualCastTitle(const QString &ATitle) { GManualCastTitle = ATitle; }
int TdmPlayer::CastTitleFormatIndex() { return GCastTitleFormatIndex; }

void TdmPlayer::DoSetCastTitle(const QString &ATitle)
{
    // On another thread the call queues itself with its own copy of the title and returns before
    // anything is set. The code below therefore runs on the main thread only.
    if (!IsMainThread()) {
        QueueInMainThread([ATitle] { DoSetCastTitle(ATitle); });
        return;
    }
    GCurrentCastTitle = ATitle;
    GManualCastTitle = ATitle;
    vc::INowPlayingService *np = vc::NowPlayingService();
    if (np)
        np->SetCastTitle(ATitle, nullptr);
    if (PlaybackControl)
        PlaybackControl->OnPlaybackEvent(PlaybackControl, TPlaybackNotifyType::plnPlayingTitleUpdate);
    if (!np)
        return;
    // The last export serves as the base, so the next and previous entries stay as they were and
    // only the current one takes the new title.
    const std::optional<vc::TNowPlayingRecord> last = np->GetLastExportData();
    vc::TNowPlayingRecord r = last ? *last : vc::TNowPlayingRecord{};
    // The given text is the whole title; a leftover artist would be shown along with it.
    r.Current.Artist.clear();
    r.Current.Title = ATitle;
    np->ExportNowPlaying(r.Current, r.Next ? &*r.Next : nullptr, r.Prev ? &*r.Prev : nullptr);
}

// Decides by the playback's current file type and the kind of entry. Each test can only refuse,
// and no current track is a refusal too.
bool TdmPlayer::CanSendCurrentTitle(TPlayback *APlayback)
{
    const TPlaylistItem *t = CurrentOf(APlayback);
    if (!t)
        return false;
    const QString fn = t->T.Filename.isEmpty() ? t->FN : t->T.Filename;
    const TPlFileType *ft = UserType(APlayback->CurrentFileType());
    if (ft && ft->DoNotSendTitle)
        return false;
    if (IsCommand(fn) || IsCommandFile(fn))
        return false;
    // A generated entry may send a title only if its user-defined type has its own title format.
    if (!(ft && ft->CustomTitleFormat) && IsGeneratedEntry(fn))
        return false;
    // A pause entry sends only a broadcast title that was set for it explicitly.
    if (IsPauseEntry(fn) && t->BroadcastTitle.isEmpty())
        return false;
    return !IsVoiceTrackItem(fn, t);
}

// Judges an item that need not be playing, so the type comes from the item's own entry and not
// from the playback. It is stricter than CanSendCurrentTitle: generated entries are refused even
// when their type has a custom format.
bool TdmPlayer::CanSendItemTitle(const TPlaylistItem *AItem)
{
    if (!AItem)
        return false;
    const int k = GetEntryFileTypeIndex(AItem->T, 1);
    if (k != 1)
        if (const TPlFileType *ft = UserType(k); ft && ft->DoNotSendTitle)
            return false;
    return !IsVoiceTrackItem(AItem->FN, AItem) && !IsGeneratedEntry(AItem->FN);
}

// Works out the title an item would get without sending it or moving the format index.
QString TdmPlayer::GetItemCastTitle(const TPlaylistItem *AItem)
{
    if (!AItem)
        return {};
    // Where a prepared next entry exists, it stands in for the item's own data.
    const TPlaylistEntry &e = AItem->NextTrackT ? *AItem->NextTrackT : AItem->T;
    const TPlFileType *ft = UserType(GetEntryFileTypeIndex(e, 1));
    // Tested before DoNotSendTitle, so an explicit broadcast title wins even for a type that sends
    // none.
    if (!AItem->BroadcastTitle.isEmpty())
        return AItem->BroadcastTitle;
    if (ft && ft->DoNotSendTitle)
        return {};
    if (ft && ft->CustomTitleFormat)
        return HideAddress(FormatTrackTitle(e, ft->CustomTitleFormatStr, true));
    if (IsURL(e.Filename))
        return HideAddress(NoEnDash(FormatTrackTitle(e, QString(), false)));
    const QStringList lines = FormatLines();
    const int i = GCastTitleFormatIndex >= 0 && GCastTitleFormatIndex < lines.size() ? GCastTitleFormatIndex : 0;
    return HideAddress(FormatTrackTitle(e, lines[i], true));
}

// Picks the title in order: the item's broadcast title, its type's custom format, the track title
// for a live stream or when there is no stream, and last the current format line. With AStoreOnly
// nothing is sent, but the title is still built and remembered.
void TdmPlayer::UpdateCastTitle(TPlaylistItem *AItem, TPlayback *APlayback, bool AStoreOnly)
{
    if (!AItem || !APlayback)
        return;
    TStreamManager *sm = APlayback->StreamManager();
    TPlaybackEngine *S = sm && !sm->List().empty() ? sm->List().front().get() : nullptr;
    const bool R = IsRelayActive();
    vc::INowPlayingService *np = vc::NowPlayingService();
    const auto isLiveStream = [S] {
        return S && S->Kind() == TPlayerKind::pkNetworkStream && S->PlaybackState() == TPlaybackState::psPlay;
    };
    const TPlFileType *K = nullptr;
    // During a relay the local stream's artwork and file type are left out, so they cannot shape
    // the relay's title.
    if (S && !R) {
        if (!AStoreOnly && isLiveStream())
            if (const auto *url = dynamic_cast<const TPlaybackEngineURL *>(S))
                if (const QByteArray *art = url->NSArtwork(); art && !art->isEmpty() && np)
                    np->SetBroadcastArtwork(*art);
        const TPlaylistItem *cur = CurrentOf(APlayback);
        // For a container the type is looked up from the container entry itself, not from the type
        // the playback reports.
        if (cur && IsContainerEntry(cur->FN))
            K = UserType(GetEntryFileTypeIndex(cur->T, 1));
        else
            K = UserType(APlayback->CurrentFileType());
        // A type without its own format is dropped, so that a non-null K below always means that a
        // custom format applies.
        if (K && !K->CustomTitleFormat)
            K = nullptr;
    }
    QString T;
    if (!AItem->BroadcastTitle.isEmpty()) {
        T = AItem->BroadcastTitle;
        if (!AStoreOnly && np)
            np->SetCastTitle(T, nullptr);
    } else if (K) {
        T = HideAddress(FormatTrackTitle(AItem->T, K->CustomTitleFormatStr, true));
        if (!AStoreOnly && np)
            np->SetCastTitle(T, nullptr);
    } else if (!S || isLiveStream()) {
        T = HideAddress(NoEnDash(AItem->TrackTitle));
        if (!AStoreOnly && np)
            np->SetCastTitle(T, nullptr);
    } else {
        const QStringList lines = FormatLines();
        if (GCastTitleFormatIndex < 0 || GCastTitleFormatIndex >= lines.size())
            GCastTitleFormatIndex = 0;
        T = HideAddress(R ? AItem->TrackTitle : FormatTrackTitle(AItem->T, lines[GCastTitleFormatIndex], true));
        if (!AStoreOnly && np)
            np->SetCastTitle(T, &AItem->T);
        // Steps to the next line and wraps: three lines are used as 0, 1, 2, 0. This happens in
        // store-only calls too.
        GCastTitleFormatIndex = (GCastTitleFormatIndex + 1) % int(lines.size());
    }
    // During a relay only a store-only call changes the remembered title; one that sends the
    // relay's title leaves it alone.
    if (AStoreOnly || !R)
        GCurrentCastTitle = T;
}

// Bit 1 of AFlags means store only, with no sending or export. Bit 2 skips the check of whether
// the current track may send a title.
void TdmPlayer::UpdateTitleAndExportNowPlaying(TPlaylistItem *AItem, int AFlags)
{
    if (!(AFlags & 2) && !CanSendCurrentTitle(MainPlayback))
        return;
    UpdateCastTitle(AItem, MainPlayback, AFlags & 1);
    {
        TPlayedTracks &h = PlayedTracks();
        // The history is guarded by its own lock, held only for this block so that it is released
        // before the export.
        std::unique_lock lock(h.FTracksCS);
        // The item is matched by address. A front record that belongs to another item keeps its
        // title.
        if (!h.FTracks.empty() && AItem && h.FTracks.front()->PlaylistItem == AItem)
            h.FTracks.front()->Title = GCurrentCastTitle;
    }
    vc::INowPlayingService *np = vc::NowPlayingService();
    if ((AFlags & 1) || !AItem || !np || !MainPlayback)
        return;
    // A copy, so the duration and the names filled in for the export do not change the playlist
    // item.
    TPlaylistEntry cur = AItem->T;
    cur.Duration = AItem->GetDuration();
    FillFromFileName(cur, AItem->TrackTitle);

    std::optional<TPlaylistEntry> next;
    if (TIni().IncludeNextTrack && MainPlayback->NextTrack() && !IsRelayActive()) {
        TPlaylistItem *n = MainPlayback->NextTrack();
        bool second = false;
        // If the next track may not send a title, the one after it is tried, and if that fails
        // too, no next entry is exported.
        if (!CanSendItemTitle(n)) {
            n = MainPlayback->NextTrack2();
            second = true;
        }
        if (n && CanSendItemTitle(n)) {
            if (!n->InfoLoaded) {
                TTagEditResult r;
                // A failed tag read is not fatal to the export. The result flags then stay empty,
                // so the length is measured from the file below.
                try {
                    r = GetTrackInfo(n->FN, n->T, rfAddInfo, nullptr);
                } catch (const std::exception &) {
                }
                if (!r.testFlag(TTagEditResultItem::trLength))
                    n->T.Duration = int32_t(GetMediaDuration(n->FN, 0));
            }
            next = n->T;
            if (n->T.Artist.isEmpty() && n->T.Title.isEmpty())
                FillFromFileName(n->T, n->TrackTitle);
            next->CastTitle = n->BroadcastTitle.isEmpty() ? n->TrackTitle : n->BroadcastTitle;
            // Addresses are hidden only in the exported copy; the playlist item keeps the real
            // one, which it needs for playing.
            if (TProf().HideStreamURL) {
                if (IsURL(next->Filename))
                    next->Filename = TIni().StrStreamHideURL;
                if (IsURL(next->CastTitle))
                    next->CastTitle = TIni().StrStreamHideURL;
            }
            next->Duration = n->GetDuration();
            next->IsNext = second ? 1 : 0;
        }
    }
    std::optional<TPlaylistEntry> prev;
    const TPlaybackStartedTrack &p = MainPlayback->PrevTrack();
    // The remembered pointers may outlast what they point to. Exists must come before IndexOf, and
    // IndexOf before the item is read; changing the order could touch a deleted playlist or item.
    if (p.Playlist && p.OriginalItem && TPlaylist::Exists(p.Playlist) && p.Playlist->IndexOf(p.OriginalItem) >= 0) {
        const TPlaylistItem *pi = p.OriginalItem;
        prev = pi->T;
        prev->CastTitle = pi->BroadcastTitle.isEmpty() ? pi->TrackTitle : pi->BroadcastTitle;
        prev->Duration = pi->GetDuration();
    }
    np->ExportNowPlaying(cur, next ? &*next : nullptr, prev ? &*prev : nullptr);
}

// During a relay this only remembers the local track's title, so the relay's title stays on air.
void TdmPlayer::RefreshCurrentCastTitle()
{
    UpdateTitleAndExportNowPlaying(CurrentOf(MainPlayback), IsRelayActive() ? 1 : 0);
}

void TdmPlayer::UpdateCurrentArtwork()
{
    const TPlaylistItem *cur = CurrentOf(MainPlayback);
    if (!cur)
        return;
    if (const TPlFileType *ft = UserType(MainPlayback->CurrentFileType()); ft && ft->DoNotSendTitle)
        return;
    if (IsGeneratedEntry(cur->FN) || IsVoiceTrackItem(cur->FN, cur))
        return;
    vc::INowPlayingService *np = vc::NowPlayingService();
    if (!np)
        return;
    // A track without artwork gives an empty array, which is passed on all the same, so that the
    // previous track's picture does not stay.
    const QByteArray art = MainPlayback->CurrentArtwork() ? *MainPlayback->CurrentArtwork() : QByteArray();
    const bool relay = IsRelayActive();
    if (MainPlayback->SendTrackArtwork && !relay)
        np->SetBroadcastArtwork(art);
    // Stored during a relay as well, while the broadcast and current pictures are left to the
    // relay.
    np->SetStoredCurrentArtwork(art);
    if (!relay)
        np->SetCurrentArtwork(art);
}

// Nothing is recorded while a relay is active, because the local track is not what listeners hear
// then.
void TdmPlayer::AddCurrentTrackToPlayedTracks()
{
    TPlaylistItem *cur = CurrentOf(MainPlayback);
    if (!cur || IsRelayActive())
        return;
    auto pt = std::make_unique<TPlayedTrack>();
    pt->T = cur->T;
    FillFromFileName(pt->T, QString());
    pt->TS = vc::ToTDateTime(NowInTimeZone());
    pt->TitleSent = CanSendCurrentTitle(MainPlayback);
    pt->PlaylistTitle = cur->TrackTitle;
    pt->Title = cur->BroadcastTitle.isEmpty() ? cur->TrackTitle : cur->BroadcastTitle;
    // UpdateTitleAndExportNowPlaying finds this record again by the address, to replace the title
    // set above with the one built for the broadcast.
    pt->PlaylistItem = cur;
    const int32_t id = AddPlayed(std::move(pt));
    if (PlayerIni() && PlayerIni()->ArtworkExportRecent)
        if (vc::INowPlayingService *np = vc::NowPlayingService())
            np->DoExportPlayed(MainPlayback->CurrentArtwork() ? *MainPlayback->CurrentArtwork() : QByteArray(), id);
}

void TdmPlayer::RelayTitleReceived(const QString &ATitle)
{
    QString T = TIni().RelayTitleFormat;
    // With the format "Live: %relaytitle" and the title "News" the result is "Live: News". A
    // format without the placeholder gives the same text for every title.
    T.replace(QLatin1String("%relaytitle"), ATitle);
    if (MainPlayback) {
        // The reset has to come before the title is set, or it could wipe it.
        MainPlayback->ResetRelayInfo();
        MainPlayback->RelayInfo()->TrackTitle = T;
        // Flag 2 skips the local track's check, which has no say in whether a relay title may go
        // out.
        UpdateTitleAndExportNowPlaying(MainPlayback->RelayInfo(), 2);
    }
    // An empty title makes no history record, though the main window is still told below.
    if (!T.isEmpty()) {
        auto pt = std::make_unique<TPlayedTrack>();
        pt->T.Reset();
        pt->T.Title = T;
        pt->TS = vc::ToTDateTime(NowInTimeZone());
        pt->Title = T;
        pt->TitleSent = true;
        const int32_t id = AddPlayed(std::move(pt));
        vc::INowPlayingService *np = vc::NowPlayingService();
        // A picture that came less than 5000 ms ago is taken to belong to this title: 4999 passes,
        // 5000 does not. The id test keeps the same record from being exported twice.
        if (np && TIni().ArtworkExportRecent && GetTickCountMS() - np->LastArtworkTS() < 5000 &&
            id != np->LastPlayedId())
            np->DoExportPlayed(np->CurrentTrackPicture(), id);
    }
    if (IPlayerForm *form = GetPlayerForm())
        form->UpdateRelayTitle(T);
}

// Unlike DoSetCastTitle, it does not move itself to the main thread but throws when called from
// another one.
void TdmPlayer::RelayStateReceived(int AState)
{
    if (!IsMainThread())
        throw Exception(QStringLiteral("RelayStateEvent call from background thread."));
    vc::INowPlayingService *np = vc::NowPlayingService();
    // Shared by states 1 and 3. If the next track is to follow the relay and playback is running,
    // only that request is posted and the old track's title is not sent again. Otherwise the
    // track's picture and title are put back.
    const auto relayEnd = [np] {
        if (TIni().RelayNextSongOnEnd && MainPlayback && MainPlayback->PlaybackState() == TPlaybackState::psPlay) {
            PostToHiddenWindow(WM_PLAYBACK_NEXTTRACK);
            return;
        }
        if (np) {
            const QByteArray pic = np->CurrentTrackPicture();
            np->SetBroadcastArtwork(pic);
            np->SetCurrentArtwork(pic);
        }
        UpdateTitleAndExportNowPlaying(CurrentOf(MainPlayback), 0);
    };
    switch (AState) {
    case 0:
        vc::WriteMainLog(QStringLiteral("Relay activated"), vc::rtSystem);
        break;
    case 1:
        vc::WriteMainLog(QStringLiteral("Relay deactivated"), vc::rtSystem);
        relayEnd();
        break;
    case 2: {
        vc::WriteMainLog(QStringLiteral("Relay connected"), vc::rtSystem);
        // Stays empty when no file is set or it cannot be opened. It is sent even so, so that the
        // local track's cover does not stay up during the relay.
        QByteArray pic;
        const QString noCover = GetTagEditorParams().NoCoverFN;
        if (!noCover.isEmpty()) {
            QFile f(noCover);
            if (f.open(QIODevice::ReadOnly))
                pic = f.readAll();
        }
        if (np) {
            np->SetBroadcastArtwork(pic);
            np->SetCurrentArtwork(pic);
            np->DoExportCurrent();
        }
        break;
    }
    case 3:
        vc::WriteMainLog(QStringLiteral("Relay disconnected"), vc::rtSystem);
        relayEnd();
        break;
    default:
        break;
    }
    // Posted for every state, unknown ones included.
    PostToHiddenWindow(WM_VC_OVERLAYTABS);
}
