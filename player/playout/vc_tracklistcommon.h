#pragma once
// The track lists' common base: one cache for the whole player that holds, per track-list
// entry text ("source*FLAGS|preset"), the playable files of the source, their tags as far
// as they were read and the list's selection state; a lock per list; change detection by
// hashing the source listing; serial numbers; the state file that keeps positions across
// restarts; and the optional diagnostic log ("tracklistlog" in the data folder switches
// it on).
//
// Locks: a per-list lock (EnterTLCS) is always taken before the list lock (FListCS),
// never while holding it. Listing a source runs under the per-list lock alone.
//
// Cache keys are the entry texts compared exactly: file names are case-sensitive here.
#include "core/formatting.h"
#include "core/playlistentry.h"
#include "core/services.h"
#include "core/settingsstore.h"
#include "core/suthread.h"
#include "playback/trackselector.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TLog;

// Entry flags (hex digits after "*").
constexpr int32_t tlRandom = 0x01;
constexpr int32_t tlSubfolders = 0x04;
constexpr int32_t tlIgnoreRepeat = 0x08;
constexpr int32_t tlSeries = 0x10; // wins over tlRandom

// True when the entry's flags hold every bit of AMask.
bool HasTLFlags(const QString &FN, int32_t AMask);

// 0: nothing pending. 1: the main thread waits to take a track; running selections stop
// testing candidates. 2: shutting down; no selection runs any more (never cleared).
std::atomic<int32_t> &SelectAbortState();

// Bob Jenkins' lookup3 hashlittle over AData.
uint32_t hashlittle(const void *AKey, size_t ALength, uint32_t AInitVal);

// Yields the current serial number.
using TTLSerialNumberCallback = std::function<void(int32_t &ASerial)>;

// One cached list.
class TTrackListItem
{
public:
    TTrackListItem() : Selector(TTrackSelectorAlgo::stWeighted) { Selector.SetTrackCount(0); }

    TTrackSelector Selector;
    bool Loading = false;
    TPlaylistEntryArr Tracks;
    // Per track: its information was read (a file outside the track database keeps
    // TrackId -1, so the id alone cannot tell).
    std::vector<uint8_t> InfoRead;
    uint32_t SrcHash = 0;
    TDateTime LastAccess = 0;
    QString LastSelectedFN;
    int32_t LastSelectedIdx = 0;
    bool IsTrackSelected = false;
    int32_t SerialNumber = 0;
};

// A per-list lock. Locked counts the threads inside it or waiting for it.
class TTLCriticalSection
{
public:
    std::recursive_mutex CS;
    int32_t Locked = 0; // guarded by TLCSLock
};

// The state file: "Temp/TrackList_v2.cache".
class TTrackListStateItem : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(QString Src MEMBER Src)
    Q_PROPERTY(double D MEMBER D)
    Q_PROPERTY(QString LastFN MEMBER LastFN)
    Q_PROPERTY(int LastIdx MEMBER LastIdx)

public:
    explicit TTrackListStateItem(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}
    QString Src;
    double D = 0;
    QString LastFN;
    int LastIdx = 0;
};

class TTrackListStateItemC : public TCollectionOf<TTrackListStateItem>
{
    Q_OBJECT
public:
    using TCollectionOf<TTrackListStateItem>::TCollectionOf;
};

class TTrackListState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TTrackListStateItemC *C READ C CONSTANT)

public:
    explicit TTrackListState(QObject *AOwner = nullptr) : QObject(AOwner), FC(new TTrackListStateItemC(this)) {}
    TTrackListStateItemC *C() const { return FC; }

private:
    TTrackListStateItemC *FC;
};

class TTrackListCommon : public TTrackListBase
{
public:
    TTrackListCommon();
    ~TTrackListCommon() override;
    TTrackListCommon(const TTrackListCommon &) = delete;
    TTrackListCommon &operator=(const TTrackListCommon &) = delete;

    // Raise ENotImplemented; TTrackList overrides them.
    QString GetNextTrack(const QString &FN, bool Del, bool NoMsg) override;
    QString PeekNextTrack(const QString &FN) override;
    QString GetAnyTrack(const QString &FN) override;
    void GetNextTrackThrd(uint64_t AWndHandle, const QString &AFN, bool ARemoveFromList, bool ANoErrMsg) override;

    bool TrackSelected(const QString &FN) override;
    void InvalidateTL(const QString &FN) override;
    int32_t GetSerialNumber() override;
    int32_t GetTLSerialNumber(const QString &FN) override;

    void EnterListCS() { FListCS.lock(); }
    void LeaveListCS() { FListCS.unlock(); }
    void EnterTLCS(const QString &FN);
    void LeaveTLCS(const QString &FN);
    // Never waits: true when the list's lock is taken or waited for, or when the table of
    // per-list locks is busy at this moment.
    bool InsideTLCS(const QString &FN);
    int32_t TLCSLockCount() const { return FTLCSLockCount.load(); }

    // Appends the playable files of the entry's source to SL.
    void LoadTrackList(const QString &FN, QStringList &SL);
    int32_t GetTrackListSourceHash(const QString &FN);

    void SetSerialNumberCallback(TTLSerialNumberCallback ACallback);
    bool HasSerialNumberCallback() const;

    // At start-up: the cache from the state file (entries of the last 14 days).
    void LoadState();
    void LoadStateAt(TDateTime ANow);
    // AThrd: in the background, skipped while one runs; otherwise now, as the shut-down
    // save (no selection starts afterwards).
    void SaveState(bool AThrd);
    // Whether a background save is running.
    int32_t ThreadCount() const { return FThreadCnt.load(); }

    void LogTL(const QString &S);
    bool LoggingOn() const { return FLogging; }
    static QString GetTrackListCacheFileName();
    static void ListFolderFiles(const QString &Dir, bool Recurse, QStringList &List);

    // A copy of the cached list, for callers that show it (and tests); false when not cached.
    bool GetCachedList(const QString &FN, TTrackListItem &AOut);

protected:
    // The station clock; TTrackList answers its GetTimeFunc.
    virtual QDateTime Now();
    // The background save works on this object (and calls Now): a derived class waits
    // for it before its own members go.
    void WaitForBackgroundSave();

    // Lists the source. AFailed is set when the source exists but could not be read
    // (the database or the playlist file), as opposed to holding no files.
    void ListSource(const QString &FN, QStringList &SL, bool *AFailed);
    static uint32_t HashListing(const QStringList &SL);
    // Under the list lock: advances asked for while the list was busy.
    void ApplyPendingAdvances(const QString &FN);
    // Under the list lock: whether a thread is inside or waiting for the list's lock.
    bool ListBusy(const QString &FN);
    TTrackListItem *FindItem(const QString &FN);
    // The index of AFN in ATracks: at AIdx when it is there, else its last place; -1.
    static int32_t FindLastSelected(const TPlaylistEntryArr &ATracks, const QString &AFN, int32_t AIdx);
    // Moves the list one place on (wrapping).
    static void StepPosition(TTrackListItem &AItem, TDateTime ANow);

    std::atomic<int32_t> FThreadCnt{0};
    std::mutex FListCS;
    std::map<QString, std::unique_ptr<TTLCriticalSection>> TLCS;
    std::mutex TLCSLock;
    std::map<QString, std::unique_ptr<TTrackListItem>> FTLS;
    std::atomic<int32_t> FTLCSLockCount{0};
    TTLSerialNumberCallback FSerialCB;
    mutable std::mutex FSerialLock;
    // Series advances waiting for their list to be free.
    std::map<QString, int32_t> FPendingAdvance;

private:
    void DoSaveState(bool AShutdown);

    bool FLogging = false;
    std::once_flag FLogOnce;
    std::unique_ptr<TLog> FLog;
    TThreadWaitHandle FSaveWait;
};

// Takes a per-list lock for a scope.
class TTLCSGuard
{
public:
    TTLCSGuard(TTrackListCommon *AOwner, const QString &FN) : FOwner(AOwner), FFN(FN) { FOwner->EnterTLCS(FFN); }
    ~TTLCSGuard() { FOwner->LeaveTLCS(FFN); }
    TTLCSGuard(const TTLCSGuard &) = delete;
    TTLCSGuard &operator=(const TTLCSGuard &) = delete;

private:
    TTrackListCommon *FOwner;
    QString FFN;
};

// Raised by the base for the operations only TTrackList implements.
class ENotImplemented : public Exception
{
public:
    using Exception::Exception;
};
