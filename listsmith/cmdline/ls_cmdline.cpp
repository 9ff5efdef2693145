/*
 * Runs the playlist generator from command line arguments. RunCommandLineMode builds a
 * TCommandLineGen on the shared settings; its run creates the engine, parses the arguments,
 * connects an optional listener window and then works through the presets in order. Each preset is
 * loaded into the one settings object the engine was given, so a preset's playlists must be
 * finished before the next is loaded. Messages go through ReportLine, which needs the engine to
 * exist, and failures are gathered in an exit code the caller reads afterwards.
 */
#include "listsmith/cmdline/ls_cmdline.h"

#include "core/exception.h"
#include "core/gensettings.h"
#include "core/tracklisthandover.h"
#include "generator/gen.h"
#include "generator/gen_model.h"
#include "generator/gen_store.h"
#include "playback/m3u.h"
#include "platform/winapi/ipc_window.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <string>
#include <typeinfo>

namespace vc::ls {

namespace {

const QString KPreset = QStringLiteral("-preset="), KPlayer = QStringLiteral("-player="),
              KOut = QStringLiteral("-out="), KCount = QStringLiteral("-n="), KStart = QStringLiteral("-s="),
              KListener = QStringLiteral("-p=");

// An empty value is no entry at all; "a||b" keeps the empty one between.
QStringList SplitList(const QString &AValue)
{
    // Splitting an empty string would give a list with one empty entry, and a bare "-preset="
    // would then count as one preset.
    return AValue.isEmpty() ? QStringList() : AValue.split(u'|');
}

// Endpoint ids are 64-bit; anything that is no number is none.
uint64_t EndpointOr0(const QString &S)
{
    bool ok = false;
    const qulonglong v = S.trimmed().toULongLong(&ok);
    return ok ? uint64_t(v) : 0;
}

QString ClassName(const std::exception &E)
{
    int status = 0;
    // The demangled name is allocated with malloc and belongs to the caller, hence the free below,
    // after the text has been copied. If demangling fails, the raw type name is used; free accepts
    // the null pointer.
    char *name = abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &status);
    const QString r = QString::fromLatin1(status == 0 && name ? name : typeid(E).name());
    std::free(name);
    return r;
}

int IntOr(const QString &S, int ADefault)
{
    bool ok = false;
    const int v = S.trimmed().toInt(&ok);
    return ok ? v : ADefault;
}

void WriteStdout(const QString &S)
{
    const QByteArray b = S.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    // Flushed line by line, so a program reading through a pipe sees progress while the run goes
    // on.
    std::fflush(stdout);
}

} // namespace

QString ExpandPlaylistNumber(const QString &APattern, int N)
{
    // The longest mark goes first: replacing "%n" at the start would turn "%nnn" into "7nn". For N
    // = 7 the three give 007, 07 and 7; a number wider than its mark is not cut, so "%nn" with 123
    // gives 123.
    QString s = APattern;
    s.replace(QLatin1String("%nnn"), QString::asprintf("%.3d", N));
    s.replace(QLatin1String("%nn"), QString::asprintf("%.2d", N));
    s.replace(QLatin1String("%n"), QString::number(N));
    return s;
}

bool HasPresetArgument(const QStringList &AArguments)
{
    for (const QString &a : AArguments)
        if (a.startsWith(KPreset))
            return true;
    return false;
}

TCommandLineGen::TCommandLineGen(const QStringList &AArguments, TGenSettings *APreset)
    : OnConsole(WriteStdout), FArguments(AArguments), FPreset(APreset)
{
}

TCommandLineGen::~TCommandLineGen()
{
    if (FSenderWnd)
        DeallocateHWnd(FSenderWnd);
}

bool TCommandLineGen::Generate()
{
    return RunPresets();
}

// Returns whether a -preset= argument was there, even one with an empty value. When an option is
// repeated, the last one counts, and unknown arguments are skipped.
bool TCommandLineGen::ParseCommandLine()
{
    bool seen = false;
    QString presets, files, counts;
    FStartNumber = 0;
    for (const QString &a : FArguments) {
        if (a.startsWith(KPreset))
            presets = a.mid(KPreset.size()), seen = true;
        else if (a.startsWith(KPlayer))
            FPlayerWnd = EndpointOr0(a.mid(KPlayer.size()));
        else if (a.startsWith(KOut))
            files = a.mid(KOut.size());
        else if (a.startsWith(KCount))
            counts = a.mid(KCount.size());
        else if (a.startsWith(KStart))
            FStartNumber = IntOr(a.mid(KStart.size()), 0);
        else if (a.startsWith(KListener)) {
            FListenerWnd = EndpointOr0(a.mid(KListener.size()));
            // The sender window is made once, even if -p= is repeated, and is released in the
            // destructor.
            if (!FSenderWnd)
                FSenderWnd = AllocateHWnd(DefWindowProc);
        }
    }
    FPresets = SplitList(presets);
    FFiles = SplitList(files);
    FPlaylistCnt.clear();
    for (const QString &c : SplitList(counts))
        FPlaylistCnt.push_back(IntOr(c, 1));
    // Brings the counts to one per preset, as RunAll indexes them by preset. No -n= means 1 each;
    // "-n=3" with two presets gives 3 and 3; "-n=2|5" with three presets is reported and gives 2,
    // 2, 2. The list can only still be empty here when there are no presets, and then the sizes
    // match and front() is not reached.
    if (FPlaylistCnt.empty())
        FPlaylistCnt.assign(size_t(FPresets.size()), 1);
    if (FPlaylistCnt.size() != size_t(FPresets.size())) {
        if (FPlaylistCnt.size() != 1)
            ReportLine(QStringLiteral("Playlist count does not match preset count."));
        const int first = FPlaylistCnt.front();
        FPlaylistCnt.assign(size_t(FPresets.size()), first);
    }
    return seen;
}

void TCommandLineGen::ReportLine(const QString &S)
{
    // With a listener the engine's report sends the line and writes console and log.
    if (FListenerWnd && !FParsing) {
        // During parsing the listener may already be known, but the engine's line callback is not
        // connected yet, so such lines take the direct way below.
        G->Report(S);
        return;
    }
    if (OnConsole)
        OnConsole(S);
    G->GeneratorLog(S);
}

bool TCommandLineGen::RunPresets()
{
    // The engine exists from the start so that parse lines reach the log too; it writes
    // nothing until it is asked to.
    G = std::make_unique<TGen>(FPreset);
    G->OnConsole = [this](const QString &S) {
        if (OnConsole)
            OnConsole(S);
    };
    FParsing = true;
    const bool seen = ParseCommandLine();
    FParsing = false;
    if (!seen) {
        G.reset();
        return false;
    }
    if (FListenerWnd)
        G->OnReportLine = [this](const QString &S) {
            std::u16string text(reinterpret_cast<const char16_t *>(S.utf16()), size_t(S.size()));
            COPYDATASTRUCT cds;
            cds.dwData = 1;
            // The size is in bytes and includes the closing zero: "Done." is 5 characters and
            // gives 12 bytes. The text is a local copy, which lasts because SendMessage waits for
            // the receiver.
            cds.cbData = DWORD((text.size() + 1) * 2);
            cds.lpData = text.c_str();
            SendMessage(FListenerWnd, WM_COPYDATA, WPARAM(FSenderWnd), LPARAM(reinterpret_cast<intptr_t>(&cds)));
        };
    try {
        RunAll();
    } catch (const std::exception &E) {
        // A run that broke off is no success for the caller.
        if (FExitCode == 0)
            FExitCode = 1;
        ReportLine(QStringLiteral("Error: %1 (%2)\r\n").arg(QString::fromUtf8(E.what()), ClassName(E)));
    } catch (...) {
        if (FExitCode == 0)
            FExitCode = 1;
        ReportLine(QStringLiteral("Error: %1 (%2)\r\n").arg(DescribeException(std::current_exception()), QStringLiteral("unknown")));
    }
    // Released only after the catch blocks, since they still report through the engine.
    G.reset();
    return true;
}

void TCommandLineGen::RunAll()
{
    // Checked before any work, so FFiles[i] is valid for each preset in the loop.
    if (FPresets.size() != FFiles.size()) {
        FExitCode = 4;
        ReportLine(QStringLiteral("Preset and file name count mismatch."));
        return;
    }
    QString base;
    for (int i = 0; i < FPresets.size(); ++i) {
        const QString &name = FPresets[i];
        ReportLine(QStringLiteral("Preset: %1").arg(name));
        if (i == 0) {
            const int slash = FFiles[0].lastIndexOf(u'/');
            // The folder of the first file serves relative names of later presets too: after
            // "/music/a.m3u", "b.m3u" becomes "/music/b.m3u".
            base = slash < 0 ? QStringLiteral("/") : FFiles[0].left(slash + 1);
        }
        if (!LoadGenPreset(name, FPreset)) {
            FExitCode = 3;
            ReportLine(QStringLiteral("Preset \"%1\" not found").arg(name));
            return;
        }
        // The player writes its playlist window where the engine reads it, before it returns.
        if (FPreset->UsePlaylistWindowTracks && FPlayerWnd != 0) {
            RequestPlaylistWindow(FPlayerWnd, G->TempPlaylistId());
        }
        for (int j = 0; j < FPlaylistCnt[size_t(i)]; ++j) {
            QString fn = FFiles[i];
            if (IsRelativePlaylistPath(fn))
                fn = base + fn;
            // Numbers run on from the start value: "-s=5 -n=3" gives 5, 6 and 7. The folder is
            // created after this step because a mark may stand in the folder part as well.
            fn = ExpandPlaylistNumber(fn, j + FStartNumber);
            QDir().mkpath(QFileInfo(fn).absolutePath());
            G->GeneratePlaylist(fn, j == 0, i == 0 && j == 0);
            // A failed playlist does not end the run; the code is kept, and a later success does
            // not clear it.
            if (G->ExitCode() == 1)
                FExitCode = 1;
            ReportLine(QString());
            if (GenAborted()) {
                FExitCode = 1;
                ReportLine(QStringLiteral("Stopped."));
                return;
            }
        }
        // Sources that move on by themselves keep their place for the next run.
        TCategories *cats = FPreset->GetCategories();
        bool advance = false;
        for (int k = 0; k < cats->Count() && !advance; ++k)
            advance = cats->Items(k)->SrcPosAutoAdvance;
        // Saved once, after all playlists of the preset; a stopped run returns earlier and leaves
        // the stored preset as it was. Names that begin with a slash are not written back. A
        // failed save is reported but does not change the exit code.
        if (advance && !name.startsWith(u'/')) {
            QString err;
            if (!SaveGenPreset(name, FPreset, &err))
                ReportLine(err);
        }
    }
    ReportLine(QStringLiteral("Done."));
}

// False means there was no -preset= argument and nothing was generated. AExitCode is written in
// both cases.
bool RunCommandLineMode(const QStringList &AArguments, int &AExitCode)
{
    TCommandLineGen gen(AArguments, GenSettings());
    const bool ran = gen.Generate();
    AExitCode = gen.ExitCode();
    return ran;
}

} // namespace vc::ls
