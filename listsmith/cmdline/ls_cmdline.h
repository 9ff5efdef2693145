#pragma once
// Listsmith without a window: "-preset=" runs the named presets, writes their playlists and
// reports the run on standard output and in the generator log. The exit code tells the
// caller (the player's scheduler, a batch) how it went:
// With "-p=" every line also goes to that window as WM_COPYDATA (dwData 1, UTF-16 with its
// zero). "-player=" and "-p=" are endpoint ids: 64-bit, not window handles of 32 bits.
//   0 done, 1 the engine flagged an error (or the run was stopped), 3 a preset that cannot be
//   loaded (the run stops there), 4 presets and file names differ in number.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TGen;
class TGenSettings;

namespace vc::ls {

// "%nnn", then "%nn", then "%n" replaced by N with at least 3, 2 and 1 digits.
QString ExpandPlaylistNumber(const QString &APattern, int N);

class TCommandLineGen
{
public:
    // AArguments: without the program. APreset: the settings object presets are loaded into.
    TCommandLineGen(const QStringList &AArguments, TGenSettings *APreset);
    ~TCommandLineGen();
    TCommandLineGen(const TCommandLineGen &) = delete;
    TCommandLineGen &operator=(const TCommandLineGen &) = delete;

    // Where report lines are written besides the log; standard output by default.
    std::function<void(const QString &)> OnConsole;

    // False when there was no "-preset=": the window is the program's face then. The
    // calling thread runs no event loop: the listener's records are sent synchronously.
    bool Generate();
    int ExitCode() const { return FExitCode; }

private:
    bool ParseCommandLine();
    bool RunPresets();
    void RunAll();
    void ReportLine(const QString &S);

    QStringList FArguments;
    TGenSettings *FPreset;
    std::unique_ptr<TGen> G;
    std::vector<int> FPlaylistCnt;
    QStringList FPresets, FFiles;
    int FStartNumber = 0;
    uint64_t FPlayerWnd = 0;
    // "-p=": the window that gets every report line; FSenderWnd is ours, the sender the
    // records name.
    uint64_t FListenerWnd = 0, FSenderWnd = 0;
    bool FParsing = false;
    int FExitCode = 0;
};

// The program entry's call: true when a command-line run took place (AExitCode is set).
bool RunCommandLineMode(const QStringList &AArguments, int &AExitCode);
// True when the arguments select the mode without a window.
bool HasPresetArgument(const QStringList &AArguments);

} // namespace vc::ls
