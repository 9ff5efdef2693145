#include "fadecraft/fc_trackset.h"

#include "audio/scanner_trackscan.h"
#include "core/entrykinds.h"
#include "core/utils.h"

#include <cmath>

namespace vc::fadecraft {

QString TrackCaption(const TPlaylistEntry &AEntry)
{
    const QString text = (AEntry.Artist.trimmed() + AEntry.Title.trimmed()).isEmpty()
                             ? ExtractFileNameNoExt(AEntry.Filename, false)
                             : QStringLiteral(" %1 (%2) ").arg(AEntry.Title, AEntry.Artist);
    return EscapeAmpersands(text);
}

void FindSilenceCues(TPlaylistEntry &AEntry, double AThresholdStart, double AThresholdEnd)
{
    if (AEntry.CueIn >= 0 && AEntry.CueOut >= 0)
        return;
    TTrackScanner scanner(AThresholdStart, AThresholdEnd, 0, 0, true, 0, 0);
    const TTrackScanData d = scanner.Scan(AEntry.Filename, stSilence);
    if (d.length_sec <= 0)
        return; // nothing decoded: the points stay unset
    if (AEntry.CueIn < 0)
        AEntry.CueIn = int32_t(std::trunc(d.start_sec * 1000));
    if (AEntry.CueOut < 0)
        AEntry.CueOut = int32_t(std::trunc(d.length_sec * 1000 - d.end_sec * 1000));
}

} // namespace vc::fadecraft
