/*
 * Names the list file of a source and carries the probe, insert and playlist-window messages to
 * another program's window, keeping no state between calls.
 */
#include "core/tracklisthandover.h"

#include "core/datafolder.h"

namespace vc {

QString TrackListFileName(int ASource)
{
    switch (TTrackListSource(ASource)) {
    case TTrackListSource::tlGenerator: return GetGeneratorTempFileName(0);
    case TTrackListSource::tlLibrary: return GetLibraryTempPlaylistFileName();
    }
    // Numbers outside the enum, such as 2, survive the cast and end here.
    return {};
}

void AllowTrackListMessages()
{
    AllowMessageBetweenPrograms(kTrackListReady);
    AllowMessageBetweenPrograms(kTrackListInsert);
}

bool TrackListReceiverReady(HWND AReceiver)
{
    LRESULT r = 0;
    // Delivery alone is not enough: a window that does not know the message normally returns 0.
    return AReceiver != 0 &&
           SendMessageTimeout(AReceiver, kTrackListReady, 0, 0, SMTO_ABORTIFHUNG, kTrackListReadyTimeoutMs, &r) != 0 &&
           r == kTrackListReadyAnswer;
}

bool SendTrackListInsert(HWND AReceiver, TTrackListSource ASource, int APosition, bool AWait)
{
    if (AReceiver == 0)
        return false;
    // Here true only says the message was queued.
    if (!AWait)
        return PostMessage(AReceiver, kTrackListInsert, WPARAM(ASource), LPARAM(APosition));
    LRESULT r = 0;
    return SendMessageTimeout(AReceiver, kTrackListInsert, WPARAM(ASource), LPARAM(APosition), SMTO_ABORTIFHUNG,
                              kTrackListReadyTimeoutMs, &r) != 0;
}

void RequestPlaylistWindow(HWND APlayer, int ANumber)
{
    if (APlayer == 0)
        return;
    AllowMessageBetweenPrograms(kPlaylistWindowRequest);
    // SendMessage has no time limit, so the caller stands still until the player has returned.
    SendMessage(APlayer, kPlaylistWindowRequest, WPARAM(ANumber), 0);
}

} // namespace vc
