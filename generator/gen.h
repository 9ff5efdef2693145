#pragma once
// The generation engine: loads the categories of the current preset, walks the rotation,
// fills each part with tracks that pass constraints and repeat protection, adds the
// outro parts, fits the result to the target length and saves it as extended M3U.
//
//   TGen gen(GenSettings());
//   gen.OnReportLine = [](const QString &S) { ... };   // a window: blocking queued call
//   const int64_t seconds = gen.GeneratePlaylist(path, true, true);
#include "generator/gen_loader.h"
#include "generator/gen_order.h"

#include <QString>
#include <array>
#include <memory>
#include <mutex>

class TLog;

class TGen
{
public:
    // APreset: the current preset (not owned). ACom and AGlobal: the common settings and
    // global categories; null for the program's instances.
    explicit TGen(TGenSettings *APreset, const TComGenSettings *ACom = nullptr, const TGenSettings *AGlobal = nullptr);
    ~TGen();
    TGen(const TGen &) = delete;
    TGen &operator=(const TGen &) = delete;

    // Where progress and report lines go: the window's progress and report messages
    // (never called in a preview), and one line to the console in command-line mode.
    TGenProgressEvent OnProgress;
    TGenerateReportEvent OnReportLine;
    TGenerateReportEvent OnConsole;

    void SetPreview(bool AValue) { FPreview = AValue; }
    int TempPlaylistId() const { return FTempPlaylistId; }
    // "Temp/PlaylistWindow_<id>.m3u8" in the data folder: where the player writes its
    // playlist window for this engine.
    QString PlaylistWindowFileName() const;

    // The playlist's length in whole seconds; AFN empty: not saved.
    int64_t GeneratePlaylist(const QString &AFN, bool ALoadParts, bool AFirstPlaylist);
    bool SaveM3UFile(const QString &AFN);
    void Report(const QString &S);
    void GeneratorLog(const QString &S);
    void LoadPlaylistWindowTracks(const QString &AFN);

    const TPlaylistEntryExList &Result() const { return FRes; }
    // 1 once a run found no suitable track for a category, else 0.
    int ExitCode() const { return FExitCode; }
    TGenRepeats &Repeats() { return FRepeats; }
    const std::vector<TCategory2 *> &Parts() const { return FParts; }

    // Total length in ms after deleting tracks from index AX backwards while the rest
    // still reaches the target.
    int64_t TrimToLength(int AX);
    void FitLastTrack(TCategory2 *C, int64_t &ATotal);

    static const char *const RuleNames[6];
    using TCounters = std::array<int, 6>;
    // The rule whose counter is highest, the earlier of equal ones.
    static QString TopRuleName(const TCounters &ACounters);

private:
    void LoadParts();
    TCategory2 *AddCategory(TCategory *ACat);
    TCategory2 *FindCategory2(const TCategory *ACat) const;
    int64_t GeneratePart(TCategory2 *APart, int64_t A);
    int64_t FillFromCategory(TCategory2 *C, int64_t A);
    int64_t FillFromSubCategories(TCategory2 *C, int64_t A);
    bool IsTrackFit(TCategory2 *C, int64_t S, int64_t A, TCounters &ACounters);
    void AddTrackToResult(TCategory2 *C, int &N, int64_t &ADur, int64_t A, bool AAddUsed);
    void AdvancePosition(TCategory2 *C);
    void GenerateOutroParts();
    void EmitLine(const QString &S);

    TGenSettings *GS;
    const TComGenSettings *FCom;
    const TGenSettings *FGlobal;
    int64_t FStartedMS = 0;
    TPlaylistEntryExList FRes;
    TCategory2 *FLastCategory = nullptr;
    double FMultiCurPos = 0;
    bool FErrFlag = false, FWarnFlag = false;
    bool FPreview = false;
    int FCategoriesInPlaylist = 0;
    TGenRepeats FRepeats;
    TGenConstraints FConstraints;
    int FTempPlaylistId = 0;
    int FExitCode = 0;
    std::vector<std::unique_ptr<TCategory2>> FCategories;
    std::vector<TCategory2 *> FParts;

    std::mutex FReportLock; // report lines come from the priority step's pool threads too
    QString FLastReported;
    int FRepeatCount = 0;
    std::unique_ptr<TLog> FLog;
};
