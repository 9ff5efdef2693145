#pragma once
// The scheduler wizard: builds an event's action text from a few guided choices. The
// pickers it opens come through ItemEditors(); one not registered leaves the wizard where
// it is, as a Cancel would. Main thread only.
#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace vc {

// The group names of the scheduled events without colour tags: empty ones skipped, each
// name once whatever its case, sorted.
QStringList GetEventGroupNames();

class TScheduleWizFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TScheduleWizFrm(QWidget *AParent = nullptr);

    // Multiple-actions mode (the wizard adds one action of a list): a "generate" command
    // cannot be produced, the playlist has to be saved to a file.
    void SetMultipleActionsMode();
    bool MultipleActionsMode() const { return FGenOnlyTag == 1; }

    // "Next >" on the visible page.
    void NextStep();
    // "< Prev": back to the choice of action.
    void PrevStep();
    // "Run Listsmith": starts the generator beside the program with the main window's
    // message endpoint, when the user holds the permission.
    void RunListsmith();
    // The message endpoint of this process's main window; 0 when it has none.
    static quint64 MainWindowEndpointId();

    // The action text; valid when the wizard closed with OK.
    QString Res;

    QStackedWidget *PageControl1;
    QPushButton *Button1, *Button2, *Button3;

    // Page 0: the choice of action.
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4, *RadioButton5, *RadioButton10,
        *RadioButton11, *RadioButton12, *RadioButton13, *RadioButton9, *RadioButton16, *rbWizRelay;

    // Page 1: an action.
    QLabel *Label103, *Label2;
    QRadioButton *RadioButton6, *RadioButton7, *RadioButton8, *rbSettingsBackup, *rbChangeEncoderSrc,
        *rbStopAllOverlays, *rbEventGroup;
    QSpinBox *Edit1, *Edit2;
    QLineEdit *edBackupFN;
    QToolButton *btBackupFN;
    QComboBox *cbEncSrc, *cbEvGroupAction, *cbEvGroup;

    // Page 2: an announcement.
    QLabel *Label8;
    QRadioButton *RadioButton14, *RadioButton15, *RadioButton17, *rbTeaser;

    // Page 3: one track.
    QLabel *Label7, *lbGetFileSelect, *lbGetFileFolder;
    QRadioButton *rbTrackList, *rbGetFile;
    QComboBox *cbGetFileMethod;
    QCheckBox *chGetFileDelete, *chGetfileMove;
    QLineEdit *edGetFileFolder, *edGetfileMoveFolder;
    QToolButton *btGetFileFolder, *btGetfileMoveFolder;

    // Page 4: a generated playlist.
    QLabel *Label6, *Label4, *Label5, *lbGenPlaylistFN;
    QPushButton *Preset;
    QToolButton *btPreset, *btGenFilename;
    QCheckBox *chGenOnly;
    QLineEdit *edGenFilename;

    // Page 5: a download.
    QLabel *lbURL;
    QCheckBox *chDownloadPodcast;
    QLineEdit *edDownloadUrl, *edDownloadSave;
    QToolButton *btDownloadSave;

    // Page 6: a relay.
    QLabel *lbRelayTitle, *lbRelayURL;
    QRadioButton *rbRelayStart, *rbRelayStop;
    QLineEdit *edRelayURL;

    QFileDialog *m3udlg;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    enum class TStep { Finish, Stay, Back };
    TStep Page0Step(QString &ARes);
    TStep ActionStep(QString &ARes);
    TStep AnnounceStep(QString &ARes);
    TStep OneTrackStep(QString &ARes);
    TStep GenerateStep(QString &ARes);
    void ShowPage(int AIndex);
    void SelectPresetFromList();
    bool SelectPlaylistFile(QString &ARes);
    bool SelectProgram(QString &ARes);
    void BuildPage0();
    void BuildActionPage();
    void BuildAnnouncePage();
    void BuildOneTrackPage();
    void BuildGeneratePage();
    void BuildDownloadPage();
    void BuildRelayPage();
    void ReadListTexts();

    QString FPresetName;
    int FGenOnlyTag = 0;
    bool FPrepared = false;
};

// Shows the wizard modally (in multiple-actions mode when asked); true on OK with the
// action text in ARes.
bool ShowScheduleWizard(QString &ARes, QWidget *AOwner, bool AMultipleActions = false);

} // namespace vc
