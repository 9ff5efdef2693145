/*
 * Carries a selected row's transition out to Fadecraft and its audio file out to Cuebench, and
 * brings the edits back. BuildCrossfadeParams gathers files and values both for the first start
 * and for each navigation request, so the editor gets one parameter format either way. Edited
 * transitions come in through HandleMessage and are matched to rows by file name, not by index, so
 * rows may have moved meanwhile. For Cuebench, the file is queued when the process ends and a
 * message is posted; TakeCuebenchRefreshList then empties the queue.
 */
#include "player/panels/fr_playlisthandoff.h"

#include "audio/engine_base.h"
#include "audio/engine_levels.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/formatting.h"
#include "core/services.h"
#include "core/settingscollections.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/utils.h"
#include "platform/winapi/cmdline.h"
#include "platform/winapi/oserror.h"
#include "platform/winapi/process.h"
#include "playback/playback.h"
#include "playback/playbacksettings.h"
#include "playback/playlist.h"
#include "playback/scheduling.h"
#include "playback/streammanager.h"
#include "player/playout/playerservices.h"

#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cmath>
#include <utility>

namespace {

QStringList GCuebenchRefreshList;
// Empty means the running program's own folder; any other value ends with "/", which
// SetCompanionFolder sees to.
QString GCompanionFolder;

// Gives null without settings and for indexes below 1 or past the end, so callers must have a
// fallback.
const TPlFileType *FileTypeAt(int AIndex)
{
    const IPlaybackSettings *s = GetPlaybackSettings();
    const TFileTypesArray *types = s ? s->FileTypes() : nullptr;
    if (!types || AIndex < 1 || AIndex >= types->Count())
        return nullptr;
    return types->Items(AIndex);
}

// Seconds of a file type as whole milliseconds, cut towards zero.
int32_t TruncMs(float ASeconds)
{
    // 0.7f is stored as slightly less than 0.7, so it becomes 699 and not 700; 2.5 becomes 2500.
    return int32_t(std::trunc(double(ASeconds) * 1000.0));
}

// -1 is the one mark for an unset value that BuildCrossfadeParams tests for on a row. A -5 stored
// as it came would count as a real fade there.
int32_t NoneIfNegative(int32_t AValue)
{
    return AValue < 0 ? -1 : AValue;
}

// QProcess tells only that the start failed; the error number is what the system would
// have said for that file.
int StartErrorCode(const QString &AProgram)
{
    const QFileInfo fi(AProgram);
    if (!fi.exists())
        return ENOENT;
    if (fi.isDir() || !fi.isExecutable())
        return EACCES;
    return ENOEXEC;
}

} // namespace

IPlaylistHandoffFrame::~IPlaylistHandoffFrame() = default;

TPlaylistHandoff::TPlaylistHandoff(IPlaylistHandoffFrame &AFrame) : FFrame(AFrame)
{
    AllowMessageBetweenPrograms(WM_CROSSFADE_NAVIGATE);
    AllowMessageBetweenPrograms(WM_PRELISTEN_MUTE);
}

int TPlaylistHandoff::NextPlayable(int AIndex, int ADelta) const
{
    return vc::GetNextPlayableIndex(FFrame.Playlist(), FFrame.Playback(), AIndex, ADelta);
}

// Clears the results first, so an early return leaves nothing stale. When no playable row follows,
// AFile0 is already filled but AParams is still empty, so callers must test AParams.
void TPlaylistHandoff::BuildCrossfadeParams(QString &AParams, QString &AFile0, QString &AFile1, QString &AFile2)
{
    AParams.clear();
    AFile0.clear();
    AFile1.clear();
    AFile2.clear();
    TPlaylist *pl = FFrame.Playlist();
    const int i = FFrame.FirstSelectedIndex();
    if (!pl || i < 0 || i >= pl->Count())
        return;
    AFile0 = pl->GetPlaylistItem(i)->FN;
    const int j = NextPlayable(i, 1);
    if (j < 0)
        return;
    AFile1 = pl->GetPlaylistItem(j)->FN;
    if (const int k = NextPlayable(j, 1); k >= 0)
        AFile2 = pl->GetPlaylistItem(k)->FN;

    int32_t deffi = 0, defmx = 0, deffo = 0;
    if (const TPlFileType *music = FileTypeAt(1)) {
        deffi = music->IsFadeIn ? TruncMs(music->FadeIn) : 0;
        defmx = music->IsMix ? TruncMs(music->Mix) : 0;
        deffo = music->IsFadeOut ? TruncMs(music->FadeOut) : 0;
    }
    AParams = QStringLiteral("-deffi=%1 -defmx=%2 -deffo=%3 -handle=%4")
                  .arg(deffi)
                  .arg(defmx)
                  .arg(deffo)
                  .arg(quint64(FFrame.FrameWnd()));

    // Walks the same rows that gave the file names, so slot n of the values belongs to file n. It
    // stops early when fewer than three playable rows remain.
    int r = i;
    for (int n = 0; n < 3 && r >= 0; ++n, r = NextPlayable(r, 1)) {
        const TPlaylistItem *it = pl->GetPlaylistItem(r);
        const TPlFileType *ft = FileTypeAt(it->GetFileType());
        const auto typeMs = [ft](float TPlFileType::*AField) { return ft ? TruncMs(ft->*AField) : 0; };
        // The row's own value wins unless it is -1, then the track's value if not negative, then
        // the file type's. With the first two at -1 and a type fade of 1.5 seconds the result is
        // 1500; a row value of 0 is a real 0 and ends the search. Fade-out and mix follow the same
        // order.
        const int32_t fi = it->FadeIn != -1 ? it->FadeIn
                         : it->T.FadeIn >= 0 ? it->T.FadeIn
                                             : typeMs(&TPlFileType::FadeIn);
        const int32_t fo = it->FadeOut != -1 ? it->FadeOut
                         : it->T.FadeOut >= 0 ? it->T.FadeOut
                                              : typeMs(&TPlFileType::FadeOut);
        const int32_t mx = it->Mix != -1 ? it->Mix
                         : it->T.MixPoint >= 0 ? it->T.MixPoint
                                               : typeMs(&TPlFileType::Mix);
        AParams += QStringLiteral(" -fi%1=%2 -mx%1=%3 -fo%1=%4 -ci%1=%5 -co%1=%6 -lv%1=%7")
                       .arg(n)
                       .arg(fi)
                       .arg(mx)
                       .arg(fo)
                       .arg(it->CueIn)
                       .arg(it->CueOut)
                       .arg(vc::RoundHalfEven(it->Level * 100.0));
    }
}

QStringList TPlaylistHandoff::FadecraftArguments(bool AThreeTracks)
{
    QString params, f0, f1, f2;
    BuildCrossfadeParams(params, f0, f1, f2);
    if (params.isEmpty())
        return {};
    // Each file name is an argument of its own, so spaces in a path need no quoting. With three
    // tracks asked for but only two playable rows, -fn2= is sent with an empty name.
    QStringList args{QStringLiteral("-fn0=") + f0, QStringLiteral("-fn1=") + f1};
    if (AThreeTracks)
        args << QStringLiteral("-fn2=") + f2;
    // The parameter text holds numbers only; it is also what the editor gets on Next.
    args << vc::SplitCommandLine(params);
    return args;
}

void TPlaylistHandoff::Segueeditor1Click(int ATag)
{
    VC_ASSERT_MAIN_THREAD();
    if (!FFrame.CheckEditRight() || FFrame.FirstSelectedIndex() < 0)
        return;
    const QStringList args = FadecraftArguments(ATag == 1);
    if (args.isEmpty())
        return;
    const QString prog = vc::CompanionFolder() + QStringLiteral("Fadecraft");
    const int err = vc::StartProcessArgv(prog, args);
    if (err != 0)
        MyMessageBox(vc::CompanionStartFailure(
                         prog, QStringLiteral("Unable to start Fadecraft. Error: %1").arg(vc::SysErrorMessage(err))),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

void TPlaylistHandoff::Cuebench1Click()
{
    VC_ASSERT_MAIN_THREAD();
    if (!FFrame.CheckEditRight())
        return;
    TPlaylist *pl = FFrame.Playlist();
    const int i = FFrame.FirstSelectedIndex();
    if (!pl || i < 0 || i >= pl->Count())
        return;
    const TPlaylistItem *it = pl->GetPlaylistItem(i);
    QString fn = it->FN;
    // The row names a track list, not an audio file. If it is the current track, the file already
    // picked for it is opened; otherwise the list is asked for one. Without a track list object
    // nothing starts.
    if (IsTrackListEntry(fn)) {
        const TPlayback *pb = FFrame.Playback();
        if (pb && pb->CurrentPlaylist() == pl && pl->CurrentTrack() == it)
            fn = it->T.Filename;
        else if (TTrackListBase *tl = FFrame.TrackList())
            fn = tl->GetNextTrack(fn, false, false);
        else
            fn.clear();
    }
    if (fn.isEmpty())
        return;
    LaunchCuebench(fn, FFrame.MainWnd());
}

bool TPlaylistHandoff::HandleMessage(UINT AMsg, WPARAM AWParam, LPARAM ALParam, LRESULT &AResult)
{
    AResult = 0;
    switch (AMsg) {
    case WM_COPYDATA: {
        const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(intptr_t(ALParam));
        // Other kinds of WM_COPYDATA are refused here, so the frame's window procedure can still
        // handle them.
        if (!cds || cds->dwData != vc::kCrossfadeResultKind)
            return false;
        WMCopyData(*cds);
        return true;
    }
    case WM_CROSSFADE_NAVIGATE:
        WMCrossfadeNavigate(AWParam, ALParam);
        return true;
    case WM_PRELISTEN_MUTE:
        WMPrelistenMute(AWParam, ALParam);
        return true;
    default:
        return false;
    }
}

void TPlaylistHandoff::WMCopyData(const COPYDATASTRUCT &AData)
{
    if (AData.dwData != vc::kCrossfadeResultKind)
        return;
    // A record of another size, or whose count would index past its three slots, is
    // ignored.
    if (const auto rec = vc::DecodeCrossfadeResult(AData.lpData, qsizetype(AData.cbData)))
        ApplyCrossfadeResult(*rec);
}

void TPlaylistHandoff::WMCrossfadeNavigate(WPARAM AWParam, LPARAM ALParam)
{
    TPlaylist *pl = FFrame.Playlist();
    const int sel = FFrame.FirstSelectedIndex();
    if (!pl || sel < 0 || sel >= pl->Count())
        return;
    // A low word of 1 means next, anything else previous; a value from 0x30000 up asks for three
    // files. 0x30001 is next with three, 0x20000 is previous with two.
    const bool next = (AWParam & 0xFFFF) == 1;
    const bool three = AWParam >= 0x30000;
    // Must come before BuildCrossfadeParams, which reads the selection again. With no playable row
    // in that direction the selection stays and the same row's transition is used.
    if (const int j = NextPlayable(sel, next ? 1 : -1); j >= 0)
        FFrame.SelectRow(j);

    QString params, f0, f1, f2;
    BuildCrossfadeParams(params, f0, f1, f2);
    vc::TCrossfadeFilesData files;
    if (!params.isEmpty()) {
        files.File0 = f0;
        files.File1 = f1;
        if (three)
            files.File2 = f2;
        files.Params = params;
    }
    // A path cut to its field would open another file: no further set, and the reason.
    for (const QString *t : {&files.File0, &files.File1, &files.File2, &files.Params})
        if (!vc::CrossfadeTextFits(*t)) {
            vc::WriteMainLog(QStringLiteral("The path \"%1\" is too long to be sent to the transition editor.").arg(*t),
                             vc::rtError);
            files = {};
            break;
        }
    // block must live until the send returns, because cds points into its bytes.
    const QByteArray block = vc::EncodeCrossfadeFiles(files);
    COPYDATASTRUCT cds;
    cds.dwData = vc::kCrossfadeFilesKind;
    cds.cbData = DWORD(block.size());
    cds.lpData = block.constData();
    LRESULT res = 0;
    SendMessageTimeout(HWND(ALParam), WM_COPYDATA, WPARAM(FFrame.FrameWnd()), LPARAM(reinterpret_cast<intptr_t>(&cds)),
                       SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &res);
}

void TPlaylistHandoff::WMPrelistenMute(WPARAM AWParam, LPARAM ALParam)
{
    if (const HWND main = FFrame.MainWnd())
        SendMessage(main, WM_PRELISTEN_MUTE, AWParam, ALParam);
}

void TPlaylistHandoff::ApplyCrossfadeResult(const vc::TCrossfadeResultData &AData)
{
    TPlaylist *pl = FFrame.Playlist();
    const int n = AData.Count;
    if (!pl || n < 1 || n > 3)
        return;
    TPlayback *pb = FFrame.Playback();
    bool changed = false;
    int lastMatched = -1;
    // A start needs at least n rows from it to the end: with 5 rows and n = 3 the starts are 0 to
    // 2, and a list shorter than n gives no pass at all.
    for (int i = 0; i <= pl->Count() - n; ++i) {
        // A row inside the previous match cannot start another. For playable rows A A A A and a
        // record of A A, rows 0-1 and 2-3 match, not 1-2.
        if (i <= lastMatched || !pl->GetPlaylistItem(i)->Playable())
            continue;
        int matched[3] = {-1, -1, -1};
        bool match = true;
        // File names compare exactly: two paths that differ in case are two files here.
        for (int k = 0, r = i; k < n && r >= 0; ++k, r = NextPlayable(r, 1)) {
            if (pl->GetPlaylistItem(r)->FN != AData.FileName[k]) {
                match = false;
                break;
            }
            matched[k] = r;
        }
        if (!match)
            continue;
        int lastSlot = i;
        for (int k = 0; k < n && matched[k] >= 0; ++k) {
            TPlaylistItem *it = pl->GetPlaylistItem(matched[k]);
            it->CueIn = NoneIfNegative(AData.CueIn[k]);
            it->FadeIn = NoneIfNegative(AData.FadeIn[k]);
            it->FadeOut = NoneIfNegative(AData.FadeOut[k]);
            it->CueOut = NoneIfNegative(AData.CueOut[k]);
            it->Mix = NoneIfNegative(AData.Mix[k]);
            it->Level = AData.Level[k];
            it->InfoLoaded = false;
            changed = true;
            lastSlot = matched[k];
            // The current track needs its new values in the running playback too, not just in the
            // row. The main window is told by a posted message, so this loop does not wait for it.
            if (pb && pb->CurrentPlaylist() == pl && pl->CurrentTrack() == it) {
                pb->UpdateCurrentTrackMixFade(true);
                if (TPlaybackEngine *e = pb->StreamManager()->MainStream())
                    e->Preamp()->SetByIndex(TPreampValues::piSegueLevel, AData.Level[k]);
                if (const HWND main = FFrame.MainWnd())
                    PostMessage(main, WM_TRANSITION_CHANGED, 0, 0);
            }
        }
        // Skipped rows count as part of the match: files at rows 0 and 2 with an unplayable row 1
        // give 2, so the next possible start is 3.
        lastMatched = std::max(lastSlot, i + n - 1);
    }
    if (changed) {
        pl->LoadTrackInfo();
        FFrame.RefreshRows();
    }
}

void LaunchCuebench(const QString &AFN, HWND AWnd)
{
    VC_ASSERT_MAIN_THREAD();
    const QString folder = vc::CompanionFolder();
    // No parent: the editor outlives a closing player instead of being killed with it.
    auto *proc = new QProcess;
    proc->setProgram(folder + QStringLiteral("Cuebench"));
    proc->setArguments({AFN, QStringLiteral("--profile=") + ProfileFileName(),
                        QStringLiteral("--handle=") + QString::number(quint64(AWnd))});
    proc->setWorkingDirectory(folder);
    proc->setProcessChannelMode(QProcess::ForwardedChannels); // nothing piles up unread
    proc->setStandardInputFile(QProcess::nullDevice());
    // AFN and AWnd are copied because this runs after LaunchCuebench has returned. The file is
    // listed before the message is posted, so the receiver finds it there.
    QObject::connect(proc, &QProcess::finished, proc, [proc, AFN, AWnd](int, QProcess::ExitStatus) {
        if (AWnd != 0) {
            AddCuebenchRefreshFile(AFN);
            PostMessage(AWnd, WM_CUEBENCH_ENDED, 0, 0);
        }
        proc->deleteLater();
    });
    QObject::connect(proc, &QProcess::errorOccurred, proc, [proc](QProcess::ProcessError AError) {
        if (AError != QProcess::FailedToStart)
            return; // a crash still ends in finished
        const int code = StartErrorCode(proc->program());
        const QString text = vc::CompanionStartFailure(
            proc->program(), QStringLiteral("Unable to start Cuebench. Error code: %1").arg(code));
        // finished does not follow a failed start, so the object must be released here.
        proc->deleteLater();
        MyMessageBox(text, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    });
    proc->start();
}

void AddCuebenchRefreshFile(const QString &AFN)
{
    VC_ASSERT_MAIN_THREAD();
    if (!AFN.isEmpty() && !GCuebenchRefreshList.contains(AFN))
        GCuebenchRefreshList << AFN;
}

QStringList TakeCuebenchRefreshList()
{
    VC_ASSERT_MAIN_THREAD();
    // Takes and empties in one step. If two editors end before the first message is handled, the
    // first call gets both files and the second gets an empty list.
    return std::exchange(GCuebenchRefreshList, {});
}

namespace vc {

QString CompanionFolder()
{
    if (GCompanionFolder.isEmpty())
        return AppDir();
    return GCompanionFolder;
}

void SetCompanionFolder(const QString &AFolder)
{
    GCompanionFolder = AFolder;
    // An empty name stays empty to keep the fallback to AppDir; a bare "/" would be the root
    // folder. "/opt/tools" becomes "/opt/tools/".
    if (!GCompanionFolder.isEmpty() && !GCompanionFolder.endsWith(QLatin1Char('/')))
        GCompanionFolder += QLatin1Char('/');
}

} // namespace vc
