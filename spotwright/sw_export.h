#pragma once
// The export engine of one profile: the week's blocks, which advertisements each block
// gets and in which order (priorities, then type conflicts resolved), each block's
// playlist, the events file, and the hand-over of that file to the player.
#include "spotwright/sw_settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TLog;

namespace vc::sw {

// ---- draws -------------------------------------------------------------------------------

// Every random draw of the program comes from this one generator, seeded once at start;
// tests seed it to repeat a run.
void SeedRandom(uint32_t ASeed);
// 0 .. AN-1 (0 when AN <= 0).
int RandomInt(int AN);
// [0, 1).
double RandomReal();
void ShuffleList(QStringList &AList);
void ShuffleIndices(QList<int> &AList);

// ---- blocks and the engine -------------------------------------------------------------------

struct TBlock
{
    TBlock(int AHour, int AMinute, int ADay) : Hour(AHour), Minute(AMinute), Day(ADay) { Ads.reserve(10); }
    int Hour, Minute, Day; // Day 1 Sunday .. 7 Saturday
    QList<TAdTrackPar *> Ads; // not owned
    int AdsCount = 0;         // preview mode only
    void AddTrack(TAdTrackPar *AAd) { Ads.append(AAd); }
};

// The files one export writes, kept in memory until all of them are ready.
struct TExportFile
{
    QString Path;
    QByteArray Data;
};

class TExport
{
public:
    TExport();
    ~TExport();
    TExport(const TExport &) = delete;
    TExport &operator=(const TExport &) = delete;

    QList<TAdTrackPar *> AL;
    std::vector<std::unique_ptr<TBlock>> BL;
    QStringList IntroTL, OutroTL;
    QStringList SweeperList;
    QList<int64_t> SweeperLen;
    bool SweepersLoaded = false;
    bool Preview = false;
    double FNow = 0; // station clock as a day value
    bool FUseCache = false;
    bool EnableLog = false;
    TLog *CustomLogger = nullptr;
    bool ForceTrackLists = false; // every track-list intro and outro resolved into files

    void LoadAds();
    bool IsAdInDateRange(const TAdTrackPar &AAd) const;
    void CreateBlocks();
    void AddBlock(std::unique_ptr<TBlock> ABlock) { BL.push_back(std::move(ABlock)); }
    void AssignTracks();
    void ResolveBlockTypeConflicts(TBlock &ABlock);

    // The playlists and the events file (with the update event when asked), written beside
    // their targets and renamed in only when every one is ready; the files of the previous
    // export that this one did not write again are removed. The number of playlists.
    int CreatePlaylists(bool AUpdateEvent);
    // One block's playlist into AFiles; false when the block gets none.
    bool CreatePlaylistFromBlock(const TBlock &ABlock, QList<TExportFile> &AFiles);
    // The text of one block's event section.
    QString CreateEventFromBlock(const TBlock &ABlock, int AIndex) const;
    QString BuildPlaylistFileName(const TBlock &ABlock) const;

    void LogLine(const QString &AText);

private:
    std::unique_ptr<TLog> FLog;
};

// Type-conflict resolution of one block.
class TResolveTypeConflict
{
public:
    struct TSolution
    {
        QList<int> Indices;
        double Score = 0;
    };
    explicit TResolveTypeConflict(const TBlock &ABlock) : B(ABlock) {}
    int CountTypeConflicts(const TSolution &S) const;
    double CalculateSolutionScore(const TSolution &S) const { return -10.0 * CountTypeConflicts(S); }
    TSolution CreateNeighborSolution(const TSolution &S) const;
    TSolution CreateGreedySolution() const;
    TSolution CreateRandomSolution() const;

private:
    const TBlock &B;
    const QString &TypeAt(const TSolution &S, int P) const { return B.Ads.at(S.Indices.at(P))->AType; }
};

// The advertisements of one block for the main window.
class IBlockTester
{
public:
    virtual ~IBlockTester() = default;
    virtual int GetTrackCount() = 0;
    virtual QList<TAdTrackPar *> GetAds() = 0;
    virtual void SetCustomLogger(TLog *ALog) = 0;
};
std::shared_ptr<IBlockTester> CreateBlockTester(int AHour, int AMinute, int ADay);
void ClearLoadedAdsCache();

// ---- sweepers and the duration cache -------------------------------------------------------

struct TSweeperSearch
{
    QStringList Lst;
    QList<int64_t> Len;
    QList<QList<int>> P;
    // Appends the chosen sweepers to ATarget; their total length in ms, 0 when none fits.
    int64_t FindSweeper(const QStringList &AFiles, const QList<int64_t> &ALengths, QStringList &ATarget,
                        int64_t AAmount, int AMaxSweepers, int AMargin);
};

// Duration in ms through the program-wide cache (exact paths as keys; failures are not
// kept, so a file that appears later is measured then). -1 when it cannot be measured.
int64_t GetCachedDuration(const QString &AFileName);
// Who measures a file (null: the audio library); the cache starts empty again.
void SetDurationMeasure(std::function<int64_t(const QString &)> AMeasure);

// The two lines of a playlist packed into one container item.
QStringList WriteContainerPlaylist(const QStringList &ALines, const QString &AContainerName);

// ---- export run and hand-over -------------------------------------------------------------

QString GetEventsFileName();
// The export of the current profile: the number of playlists, -1 after an error (shown as
// "Export error: ..."; in the headless run it goes to the log and standard error).
int RunAdsExport(bool AAudioReady, bool ANoUpdateEvent, bool AForceTrackLists);

// The 0x8089 record for the path; false (and why) for a path that does not fit.
bool SendEventsToPlayer(const QString &AEventsFile, bool AClear, QString *AError = nullptr);
// The player's window (the command line's "-player="); 0 for none.
void SetPlayerWindow(uint64_t AHandle);
uint64_t PlayerWindow();

// Errors of the headless run are not shown in a box: they go to standard error and the
// export log, and the run's exit code tells of them.
void SetHeadless(bool AHeadless);
bool IsHeadless();
void ReportError(const QString &AText);

} // namespace vc::sw
