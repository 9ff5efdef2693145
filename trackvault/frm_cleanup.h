#pragma once
// "Cleanup": the library program's two database clean-ups, each on a worker with a
// 200 ms progress timer: the tracks whose files no longer exist (listed first, the
// folders that could not be reached skipped and named, removed from every library only
// after the user agreed), and the tags no longer in the master tags list, dropped from
// every track of a library (the others kept, in their order).
#include "controls/formbase.h"
#include "core/suthread.h"
#include "data/db_sqlite.h"

#include <QMutex>
#include <QSet>
#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

enum class TCleanupType { ctNonExistent, ctTags };

// The missing-file job. Without a plan it lists (progress 0 to 75, then 100); with one
// (SetPlan) it removes the plan's tracks (then 101).
class TCleanupThread : public TSuThread
{
public:
    TCleanupThread();
    ~TCleanupThread() override;
    float GetProgress();
    void SetProgress(float AValue);
    void SetPlan(const TCleanupPlan &APlan);
    const TCleanupPlan &Plan() const { return FPlan; } // after the thread ended
    int32_t Removed() const { return FRemoved; }
    int32_t FLibraryId = -1;

protected:
    void Execute() override;
    QMutex CS;
    float FProgress = 0;

private:
    TCleanupPlan FPlan;
    bool FRemove = false;
    int32_t FRemoved = 0;
};

// The tag job over the tracks of FLibraryId; stops between tracks when told to.
class TCleanupTagsThread : public TCleanupThread
{
public:
    // AMasterTags: the names of the master tags list.
    explicit TCleanupTagsThread(const QStringList &AMasterTags);
    ~TCleanupTagsThread() override;
    // The tags of ATagsList (tab-separated) found in the master list, whatever their case,
    // in their order.
    QStringList FilterTags(const QString &ATagsList) const;
    virtual void CleanupTrackTags(int64_t ATrackId, const QString &AFileName);
    int Changed() const { return FChanged.load(); }

protected:
    void Execute() override;

private:
    QSet<QString> FTagsList; // lower case
    std::atomic<int> FChanged{0};
};

class TCleanupFrm : public TFormEx
{
    Q_OBJECT
public:
    TCleanupFrm(int32_t ALibraryId, TCleanupType AType, QWidget *AParent = nullptr);
    ~TCleanupFrm() override;

    void btStartClick();
    void btStopClick();
    void Timer1Timer();
    bool Running() const { return bool(FThread); }

    QLabel *Label1, *Label2, *lbProgress;
    QProgressBar *ProgressBar1;
    QPushButton *btStart, *btStop, *Button1;
    QTimer *Timer1;

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void StopThread();
    void Idle();
    // The listing ended: tells what was found and removes it when the user agrees.
    void ConfirmRemoval();
    int32_t FLibraryId;
    TCleanupType FCleanupType;
    std::unique_ptr<TCleanupThread> FThread;
    bool FRemoving = false;
};

namespace vc::tv {
// Shows the dialog modally for the library.
void ShowCleanup(int32_t ALibraryId, TCleanupType AType, QWidget *AParent);
// The master tags list's names; false, with AError, when the file cannot be read (a
// missing list would drop every tag).
bool LoadMasterTagNames(const QString &AFileName, QStringList &ANames, QString &AError);
} // namespace vc::tv
