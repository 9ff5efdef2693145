#pragma once
// "Check music tracks": every track of the open library list tested on workers (four from
// 20 tracks on, each at the lowest priority), the problem files listed with their reasons,
// and the checked ones removed from the library, deleted, moved or copied.
//
// Result rows reach the window through the run: the workers add them under the run's lock
// and the window's 250 ms timer takes them, so a worker never waits for the window.
#include "controls/formbase.h"
#include "trackvault/thrd_validate.h"

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace vc::tv {

class TLibraryModel;

struct TValidateTrack
{
    QString FN;
    int64_t TrackId = -1;
};

class TValidateFrm : public TFormEx
{
    Q_OBJECT
public:
    TValidateFrm(QList<TValidateTrack> ATracks, int32_t ALibraryId, QWidget *AParent = nullptr);
    ~TValidateFrm() override;

    void SetIdle(bool AIdle);
    void StopAll();
    void Button1Click();
    void Button2Click();
    // The four actions on the checked rows: 0 delete from library, 1 delete from disk,
    // 2 move to a folder, 3 copy to a folder.
    void ActionClick(int ATag);
    void Timer1Timer();
    void Checkuncheck1Click();
    void Openinfolder1Click();
    void Cuebench1Click();
    void SortBy(int AColumn);

    const TValidateReasons &Reasons() const { return FReasons; }
    int WorkerCount() const { return FWorkers.Count(); }
    bool Running() const;
    // Whether the track is still in the window's list (actions drop the ones they handled).
    const QList<TValidateTrack> &Tracks() const { return FTracks; }
    // The folder of "Move to..." and "Copy to..." (false: none chosen); tests answer it.
    std::function<bool(QString &ADir)> ChooseFolder;

    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QTreeWidget *ListView1;
    QMenu *PopupMenu1;
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void done(int AResult) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void FormShow();
    void TakeRows();
    void AddRow(const TErrorItem &ARow);
    QTreeWidgetItem *SelectedRow() const;

    QList<TValidateTrack> FTracks;
    const int32_t FLibraryId;
    int FSortColumn = 0;
    bool FShown = false;
    TValidateReasons FReasons;
    TScanWorkers FWorkers;
    std::shared_ptr<TScanRun> FRun;
};

// Shows the window modally over the library list's rows; the caller reads its list again.
void ShowValidateFrm(const TLibraryModel &AList, int32_t ALibraryId, QWidget *AParent);

} // namespace vc::tv
