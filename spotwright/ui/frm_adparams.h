#pragma once
// The properties of one advertisement ("Ad Properties") and the bulk edit of several
// ("Editor"). Both write into the advertisement only on OK.
#include "core/services.h"
#include "core/uihelpers.h"
#include "platform/winapi/ipc_window.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TAdTrackPar;

namespace vc::sw {

// The stored priority (0..98) of a list entry, and back.
int PriorityFromIndex(int AIndex, bool AExtended);
int IndexFromPriority(int APriority, bool AExtended);
// The numbers 1..9 (1..99 with the extended range), the first and last with their words.
void GetPriorityList(QComboBox *ABox, const QString &AMinStr, const QString &AMaxStr);
// Every advertisement type of the profile, once each (any case), sorted.
void GetAdsTypeList(QComboBox *ABox);

// The track editor beside the program ("Cuebench"); tests point it elsewhere.
QString CuebenchProgram();
void SetCuebenchProgram(const QString &AProgram);
// The arguments: the file, "--profile=P" and "--handle=-H" (the endpoint's id negated).
QStringList CuebenchArguments(const QString &AFileName, const QString &AProfile, quint64 AHandle);
// Starts it and does not wait; "Cuebench error: ..." and false when it cannot start.
bool StartCuebench(const QString &AFileName, quint64 AHandle);
// The player's last profile path handed to the track editor (read at start).
void SetCuebenchProfile(const QString &AProfile);

// Supported audio files of a dropped path: a folder with all its subfolders, or the file.
QStringList SupportedFilesOf(const QString &APath);

class TAdParamsFrm : public QDialog, public IPrelistenTrackEnum
{
    Q_OBJECT
public:
    TAdParamsFrm(TAdTrackPar *AAd, const QStringList &AGroups, QWidget *AParent = nullptr);
    ~TAdParamsFrm() override;

    // The advertisement into the controls, and the controls into it (OK).
    void LoadAd();
    void btOkClick();
    // "..." chosen: asks for the new group; cancel goes back to the previous entry.
    void NewGroupChosen();
    void AddTracks(const QStringList &APaths);
    // "Delete from disk" of the selected entry: to the trash, then out of the list.
    void DeleteSelectedFromDisk();
    void OpenSelectedInFolder();
    void PrelistenSelected();
    void CuebenchSelected();

    bool PrelistenGetNextTrack(int32_t &AIndex, bool AUp, QString &AFileName) override;
    int32_t PrelistenGetInitialIndex() override;
    // The endpoint the track editor started from here asks for the neighbouring track.
    HWND Handle() const { return FWnd; }

    TAdTrackPar *A;
    QCheckBox *chActive, *chStart, *chEnd;
    QDateEdit *dtStart, *dtEnd;
    QComboBox *cbStartH, *cbEndH, *cbPriority, *cbType, *cbGroup;
    QLineEdit *edName;
    QPushButton *btColor;
    QPlainTextEdit *mmComment;
    QListWidget *lbTracks;
    QString FTempGroup;
    TColor FColor;

protected:
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;

private:
    void UpdateEnabled();
    void TracksMenu(const QPoint &APos);
    void PaintTrackColors();
    // The track editor's Next (+1) or Prev (-1): the neighbouring entry of the track list.
    void TrackFileRequest(int AStep, HWND AEditor);
    int FPrevGroup = 0;
    HWND FWnd = 0;
};

// Shows the dialog for AAd; the modal result (1 for OK), 0 without an advertisement.
int ShowAdParamsDialog(TAdTrackPar *AAd, const QStringList &AGroups, QWidget *AParent = nullptr);

class TBulkEditFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TBulkEditFrm(QWidget *AParent = nullptr);
    // The checked fields onto every advertisement.
    void Apply(const QList<TAdTrackPar *> &AAds) const;

    QCheckBox *chActive, *chStart, *chEnd;
    QDateEdit *dtStart, *dtEnd;
    QComboBox *cbStartH, *cbEndH, *cbPriority, *cbType;

private:
    void UpdateEnabled();
};

} // namespace vc::sw
