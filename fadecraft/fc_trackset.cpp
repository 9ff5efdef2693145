/*
 * Builds the set being edited from a file list and a parameter list. ReadFiles first settles the
 * player window and the number of files, then takes each file through its stored record,
 * LoadTrack, the caption and the silence scan. The results gather in local arrays and replace the
 * members together after the loop, so a refused list leaves the tracks on the lanes as they were.
 * The waveform readers start last, and their number is kept to recognise this set's report.
 */
#include "fadecraft/fc_trackset.h"

#include "audio/scanner_trackscan.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/utils.h"
#include "data/tags_manager.h"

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
    // With both points known the file is not decoded at all.
    if (AEntry.CueIn >= 0 && AEntry.CueOut >= 0)
        return;
    TTrackScanner scanner(AThresholdStart, AThresholdEnd, 0, 0, true, 0, 0);
    const TTrackScanData d = scanner.Scan(AEntry.Filename, stSilence);
    if (d.length_sec <= 0)
        return; // nothing decoded: the points stay unset
    if (AEntry.CueIn < 0)
        AEntry.CueIn = int32_t(std::trunc(d.start_sec * 1000));
    // end_sec counts back from the end of the file: a length of 180 s with 2.5 s of trailing
    // silence gives 177500.
    if (AEntry.CueOut < 0)
        AEntry.CueOut = int32_t(std::trunc(d.length_sec * 1000 - d.end_sec * 1000));
}

bool TTrackSet::ReadFiles(const QStringList &AFiles, const QStringList &AParams, QString &AError)
{
    const TFadecraftParams params = ParseParams(AParams);
    // Stored before the files are checked, so a new handle stays even when the list is then
    // refused.
    if (params.Handle)
        PlayerWnd = HWND(params.Handle);
    if (!PlayerWnd) {
        AError = QStringLiteral("Unable to connect to player instance.");
        return false;
    }
    if (AFiles.size() < 2 || AFiles.size() > kMaxTracks) {
        AError = QStringLiteral("A transition has two or three tracks, not %1.").arg(AFiles.size());
        return false;
    }
    std::array<TTrack, kMaxTracks> tracks;
    std::array<QString, kMaxTracks> captions;
    const TPlayerIni *ini = PlayerIni();
    const double startThr = ini ? ini->Threshold : TTrackScanner::DefaultThresholdStart;
    const double endThr = ini ? ini->ThresholdEnd : TTrackScanner::DefaultThresholdEnd;
    for (int i = 0; i < int(AFiles.size()); ++i) {
        TPlaylistEntry own;
        try {
            GetTrackInfo(AFiles[i], own, rfAddInfo, nullptr);
        } catch (const Exception &) {
            own.Reset(); // no record: the file's own points stay unset
        }
        own.Filename = AFiles[i];
        TTrack &t = tracks[size_t(i)];
        t.TagLevel = Tracks[size_t(i)].TagLevel; // kept unless a level key sets it
        LoadTrack(t, own, i, params);
        captions[size_t(i)] = TrackCaption(t.T);
        // Fills only the T copy; ST keeps the unset points that LoadTrack gave it.
        FindSilenceCues(t.T, startThr, endThr);
    }
    Tracks = tracks;
    Captions = captions;
    Count = int(AFiles.size());
    ReadNumber = Readers.Start(AFiles);
    return true;
}

} // namespace vc::fadecraft
