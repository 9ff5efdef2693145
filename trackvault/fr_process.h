#pragma once
// The frames of the batch window: TProcessFr runs one job's workers over the batch's track
// list, shows its progress under "Scanning file %d of %d (%d%%)" and keeps the per-file
// errors for the error log; TJobFr adds one analysis job's options (Normalize, Trim silence,
// Mix point, BPM, Mix Start), kept in base.ini.
//
// The frame never waits for its workers while a run goes on (Stop returns at once); it
// joins them when it is destroyed, so no worker outlives the window that made it.
#include "trackvault/thrd_process.h"
#include "trackvault/tv_jobs.h"

#include <QDialog>
#include <QFrame>

#include <functional>
#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TBaseIni;

namespace vc::tv {

// "Error Log": the errors of a run, three lines each (file, error, empty).
class TErrorLogFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TErrorLogFrm(QWidget *AParent = nullptr);
    void SetErrors(const std::vector<TErrorItem> &AErrors);
    QPlainTextEdit *Memo1;
};

using TScanThreadFactory = std::function<TScanThreadBase *()>;

class TProcessFr : public QFrame
{
    Q_OBJECT
public:
    explicit TProcessFr(QWidget *AParent = nullptr);
    ~TProcessFr() override;

    void Reset();
    void SetIdle(bool AIdle);
    // Starts a run over Tracks with one worker per processor from 50 tracks on.
    void StartThreads(const TScanThreadFactory &AFactory);
    // Tells the workers to stop and returns at once; their reports are dropped.
    void StopThreads();
    // Stops and waits for every worker this frame made.
    void JoinThreads();
    void Timer1Timer();
    void Button2Click();
    void btViewErrorsClick();

    bool Silent() const { return FSilent; }
    void SetSilent(bool AValue) { FSilent = AValue; }
    bool Done() const { return FDone; }
    void SetDone(bool AValue) { FDone = AValue; }
    void SetTracks(const QStringList *ATracks) { FTracks = ATracks; }
    const std::vector<TErrorItem> &Errors() const { return FErrors; }
    int WorkerCount() const { return FWorkers.Count(); }
    const TScanWorkers &Workers() const { return FWorkers; }
    // Whether a run is on (its progress timer runs).
    bool Running() const;
    // The error log's presenter; tests read the log instead of showing it.
    std::function<void(TErrorLogFrm &)> ShowErrorLog;

    QLabel *Label2;
    QProgressBar *pbProgress; // the run's share done, under Label2
    QPushButton *Button1, *Button2, *btViewErrors;
    QTimer *Timer1;

protected:
    // The job's start, bound to "Start".
    virtual void Button1Click() {}

private:
    void TakeErrors();
    bool FSilent = false;
    bool FDone = false;
    const QStringList *FTracks = nullptr;
    std::vector<TErrorItem> FErrors;
    TScanWorkers FWorkers;
    std::shared_ptr<TScanRun> FRun;
};

// One analysis job's frame.
class TJobFr : public TProcessFr
{
    Q_OBJECT
public:
    TJobFr(TBatchJob AJob, TBaseIni *AIni, QWidget *AParent = nullptr);

    TBatchJob Job() const { return FJob; }
    // Translates the frame and loads its settings.
    void Init();
    // Stores its settings and stops its workers.
    void Finish();
    void Button1Click() override;
    // A new suspended worker with the options the controls hold now.
    TScanThreadBase *CreateWorker();

    QLabel *Label1;
    QCheckBox *chSkip, *chRemove;
    QDoubleSpinBox *uValue = nullptr; // uTarget or uMixThreshold; none for two jobs
    QLabel *Label3 = nullptr, *lbUnit = nullptr;

protected:
    // A click on an empty spot of the Trim silence frame starts it, as its "Start" does.
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    const TBatchJob FJob;
    TBaseIni *FIni;
};

} // namespace vc::tv
