#include "player/playout/vc_artworkupdate.h"

#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "data/tags_manager.h"
#include "playback/playback.h"
#include "playback/playlistitem.h"

#include <QBuffer>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace vc {

namespace {

INextArtworkExport *GNextArtworkExport = nullptr;

// Number of the newest start; a result carrying another number is dropped. Raised by
// every start and by FinishArtworkUpdates (which so drops the results still queued).
std::atomic<uint64_t> GNewestSerial{0};

// The threads alive, so that the data module can wait for them. Never freed: a reader
// still running while the process exits must find them.
std::mutex &GThreadsLock = *new std::mutex;
std::set<TArtworkUpdateThread *> &GThreads = *new std::set<TArtworkUpdateThread *>;

// Main thread: hands a finished read to the export unless a newer start came since.
void DeliverNextArtwork(uint64_t ASerial, const QByteArray &APicture)
{
    if (ASerial != GNewestSerial.load())
        return;
    INextArtworkExport *exp = GNextArtworkExport;
    if (!exp)
        return;
    exp->SetNextArtwork(APicture);
    const QByteArray prepared = exp->DoExportNext();
    exp->UploadArtwork(prepared);
}

} // namespace

INextArtworkExport::~INextArtworkExport() = default;

void SetNextArtworkExport(INextArtworkExport *AExport)
{
    GNextArtworkExport = AExport;
}

INextArtworkExport *NextArtworkExport()
{
    return GNextArtworkExport;
}

QString NextArtworkFileName(TPlayback *AMainPlayback)
{
    if (!AMainPlayback)
        return {};
    const TPlaylistItem *next = AMainPlayback->NextTrack();
    if (!next)
        return {};
    if (next == AMainPlayback->CurrentTrack() && next->NextTrackT)
        return next->NextTrackT->Filename;
    return next->T.Filename;
}

TArtworkUpdateThread::TArtworkUpdateThread(TPlayback *AMainPlayback)
    : TSuThread(true), FFN(NextArtworkFileName(AMainPlayback)), FSerial(++GNewestSerial)
{
    SetFreeOnTerminate(true);
    std::lock_guard<std::mutex> lock(GThreadsLock);
    GThreads.insert(this);
}

TArtworkUpdateThread::~TArtworkUpdateThread()
{
    std::lock_guard<std::mutex> lock(GThreadsLock);
    GThreads.erase(this);
}

void TArtworkUpdateThread::Execute()
{
    if (!FFN.isEmpty()) {
        QBuffer buf(&FArtwork);
        buf.open(QIODevice::WriteOnly);
        TPlaylistEntry scratch;
        GetTrackInfo(FFN, scratch, 0, &buf);
    }
    if (Terminated())
        return;
    const uint64_t serial = FSerial;
    QByteArray picture = FArtwork;
    QueueInMainThread([serial, picture] { DeliverNextArtwork(serial, picture); });
}

bool StartNextArtworkUpdate(TPlayback *AMainPlayback)
{
    VC_ASSERT_MAIN_THREAD();
    const TPlayerIni *ini = PlayerIni();
    if (!ini || !ini->ArtworkExport)
        return false;
    auto *t = new TArtworkUpdateThread(AMainPlayback);
    try {
        t->Start();
    } catch (const std::exception &e) {
        delete t;
        qWarning("Artwork update: %s", e.what());
        return false;
    }
    return true;
}

void FinishArtworkUpdates()
{
    VC_ASSERT_MAIN_THREAD();
    ++GNewestSerial;
    std::vector<TThreadWaitHandle> waits;
    {
        std::lock_guard<std::mutex> lock(GThreadsLock);
        for (TArtworkUpdateThread *t : GThreads) {
            t->Terminate();
            waits.push_back(t->WaitHandle());
        }
    }
    for (const TThreadWaitHandle &w : waits)
        w->WaitFor(-1);
}

int RunningArtworkUpdates()
{
    std::lock_guard<std::mutex> lock(GThreadsLock);
    return int(GThreads.size());
}

} // namespace vc
