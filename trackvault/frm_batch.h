#pragma once
// "Process Tracks": the five analysis jobs on pages, the jobs chosen in a check list and
// all or the selected tracks; "Start all" runs the chosen jobs one after another.
#include "controls/formbase.h"
#include "trackvault/fr_process.h"

#include <QStringList>

#include <array>
#include <functional>

class QComboBox;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTimer;
class TBaseIni;

namespace vc::tv {

// Appends the file names of every track of the list, or of the selected ones, in list order.
using TGetTracksCallback = std::function<void(QStringList &ATracks, bool ASelectedOnly)>;

class TBatchFrm : public TFormEx
{
    Q_OBJECT
public:
    TBatchFrm(TBaseIni *AIni, TGetTracksCallback ACallback, QWidget *AParent = nullptr);
    ~TBatchFrm() override;

    void LoadTracks();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Timer1Timer();
    void FinishBatch();
    bool JobChecked(int AJob) const;
    void SetJobChecked(int AJob, bool AChecked);
    TJobFr *Frame(int AJob) const { return FFrames[size_t(AJob)]; }
    const QStringList &Tracks() const { return FTracks; }
    int Item() const { return FItem; }

    QComboBox *cbTracks;
    QTabWidget *PC;
    QListWidget *clbProcess;
    QPushButton *Button1, *Button2, *Button3, *Button4;
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *AEvent) override;
    // Every way out (Close, Escape, the title bar) ends here.
    void done(int AResult) override;

private:
    void FormShow();
    void FormClose();
    void SetFramesEnabled(bool AEnabled);
    TBaseIni *FIni;
    TGetTracksCallback FTracksCb;
    QStringList FTracks;
    std::array<TJobFr *, BatchJobCount> FFrames{};
    int FItem = -1;
    bool FInTimer = false;
    bool FShown = false;
    bool FClosed = false;
};

// Shows the batch window modally over AParent.
void ShowBatchFrm(TBaseIni *AIni, const TGetTracksCallback &ACallback, QWidget *AParent);

} // namespace vc::tv
