#pragma once
// A small progress window and the two jobs that run behind it on a worker
// thread: the folder search (every supported media file of a folder tree) and
// the file copy (a list of files into a folder, optionally numbered, each copy
// given its source's stored track parameters). The window also serves as a
// modeless display driven by its caller.
//
// The worker never touches the window: progress goes to the main thread as
// queued calls, and the copy question is asked there while the worker waits.
// Closing the window stops the worker without waiting for it: a pending
// question counts as Abort, a copy in progress stops at its next block and
// removes its partial file, and the thread ends on its own.
#include "controls/formbase.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

namespace vc {
struct TProgressJob;
} // namespace vc

// Receives the search's list of files; runs on the main thread.
using TPFSearchReadyCallback = std::function<void(QStringList AList)>;

class TProgressFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TProgressFrm(QWidget *AParent = nullptr);
    ~TProgressFrm() override;

    void SetTitle(const QString &AValue);
    void SetSubTitle(const QString &AValue);
    void SetProgressMax(int AValue);
    void SetProgressPos(int AValue);
    // A position of 0 or more moves the bar; the text becomes the subtitle.
    void SetProgress(int APosition, const QString &AText);
    // Stops the worker; without one, closes the window.
    void Cancel();
    // "Elapsed: 01:15" or "Elapsed: 1:02:05" (the prefix is Label5's caption).
    static QString FormatElapsed(const QString &APrefix, uint32_t AMs);

    // Modeless use: shown at once, AParentForm disabled until Finish.
    static TProgressFrm *Start(QWidget *AParentForm);
    static void Finish(TProgressFrm *AProgress);

    QLabel *lbTitle, *lbSubTitle, *Label5, *lbElapsed;
    QProgressBar *ProgressBar1;
    uint32_t StartTime = 0;
    TPFSearchReadyCallback Callback;
    std::unique_ptr<QStringList> List;
    QWidget *FParentForm = nullptr;
    std::shared_ptr<vc::TProgressJob> Job; // the worker's state, shared with it

    // What the worker's final message does: hands a search result over, then
    // closes.
    void JobDone();

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void done(int AResult) override;

private:
    void UpdateElapsed();
    void StopJob();
    bool FShown = false;
};

// Milliseconds of a monotonic clock (the window's StartTime is one).
uint32_t ProgressTickCount();

// Lists every supported media file under AFolder (depth first, each folder's
// entries sorted by name, extensions in any case, no link followed back into
// its own path) and hands the list to ACallback. Esc stops the search; nothing
// is handed over then.
void SearchDirWithProgress(const QString &ATitle, const QString &AFolder, TPFSearchReadyCallback ACallback);
// Copies AFiles into ATargetDir ("001. name" ... with ANumber), never over an
// existing file; each copy gets its source's stored track parameters. Errors
// ask Abort, Retry or Ignore.
void CopyFilesWithProgress(const QString &ATitle, const QStringList &AFiles, const QString &ATargetDir, bool ANumber);

namespace vc {
// The search itself, on the calling thread. AExts: lower-case extensions
// without the dot. AOnFolder is called with each folder as it is entered; AStop
// ends the search early.
QStringList SearchMediaFiles(const QString &AFolder, const QStringList &AExts,
                             const std::function<void(const QString &)> &AOnFolder = {},
                             const std::function<bool()> &AStop = {});
} // namespace vc
