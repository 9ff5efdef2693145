/*
 * Turns a range of playlist rows into M3U text and writes it, with a side file of per-item
 * settings on request. One pass over the rows fills both lists, so the n-th state entry belongs to
 * the n-th saved row. The M3U file goes out first and the ".state" file only once that has
 * succeeded; a failure of either ends in one report and a false result.
 */
#include "playback/playlistfile.h"

#include "core/entrykinds.h"
#include "core/settingsstore.h"
#include "playback/playlist.h"
#include "playback/playliststate.h"
#include "playback/reporting.h"

TM3UWriteEntry M3UWriteEntryOf(const TPlaylistItem &AItem)
{
    // Seconds are whole and cut down: 215900 ms gives 215.
    TM3UWriteEntry e;
    e.Name = AItem.FN;
    // An item whose length is not known yet (or cut to nothing) has no negative length.
    e.Seconds = qMax(0, AItem.GetDuration() / 1000);
    // A broadcast title of nothing but blanks counts as none.
    const QString broadcast = AItem.BroadcastTitle.trimmed();
    if (!broadcast.isEmpty())
        e.Title = broadcast;
    else if (IsPauseEntry(AItem.FN))
        e.Title = AItem.FN.trimmed();
    else if (!IsURL(AItem.FN))
        e.Title = AItem.TrackTitle;
    return e;
}

bool SavePlaylistFile(const TPlaylist &APlaylist, const QString &AFileName, TPlaylistSaveFlags AFlags,
                      QString *AText, int AFrom, int ACount)
{
    const int from = qMax(0, AFrom);
    // The end is held to the list: from 10 with a count of 5 in a list of 12 saves items 10 and
    // 11.
    const int to = ACount < 0 ? APlaylist.Count() : qMin(APlaylist.Count(), from + ACount);
    QList<TM3UWriteEntry> entries;
    TPlaylistState state;
    for (int i = from; i < to; ++i) {
        const TPlaylistItem *item = APlaylist.GetPlaylistItem(i);
        entries << M3UWriteEntryOf(*item);
        if (AFlags.testFlag(psSaveState)) {
            // Every row gets an entry, even with all marks unset, or later entries would shift to
            // the wrong rows.
            TPlaylistStateItem *s = state.C()->Add();
            s->Played = item->Played;
            s->Scheduled = item->Scheduled;
            s->CueIn = item->CueIn;
            s->FadeIn = item->FadeIn;
            s->FadeOut = item->FadeOut;
            s->CueOut = item->CueOut;
            s->Mix = item->Mix;
            s->Level = item->Level;
        }
    }
    const QString text = MakeM3UText(entries, AFileName, AFlags.testFlag(psUseCommonPath));
    // Filled before the write, so the caller has the text even when saving fails.
    if (AText)
        *AText = text;
    QString error;
    QString errorClass = QStringLiteral("EFCreateError");
    bool ok = vc::SaveM3UFile(AFileName, text, AFlags.testFlag(psForceUTF8), &error);
    if (ok && AFlags.testFlag(psSaveState)) {
        // The M3U file is already on disk here, so false does not mean that the playlist itself
        // was not written.
        try {
            WriteComponentFile(&state, AFileName + QStringLiteral(".state"));
        } catch (const EFCreateError &e) {
            ok = false;
            error = e.Message();
        } catch (const Exception &e) {
            ok = false;
            errorClass = QStringLiteral("EStreamError");
            error = e.Message();
        }
    } else if (!ok && vc::IsPlaylistLoadFailed(AFileName)) {
        errorClass = QStringLiteral("EStreamError");
    }
    if (!ok)
        ReportPlaybackError(QStringLiteral("Error saving playlist [%1] %2").arg(errorClass, error));
    return ok;
}
