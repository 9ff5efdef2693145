#pragma once
// "Settings": the current profile's block times, work folder and playlist files, the
// properties of the events the export writes, and a few display options. OK writes every
// value into the current settings object and saves the profile file, unless two profiles
// would share one work folder.
#include "controls/formbase.h"
#include "core/uihelpers.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TSpotwrightIni;
class TSuComboBox;
class TTBar;

class TSettingsFrm : public TFormEx
{
    Q_OBJECT
public:
    enum TPage { spSettings = 0, spEventProperties = 1, spAdBlocks = 2, spOther = 3 };

    explicit TSettingsFrm(QWidget *AParent = nullptr);

    // True once a block hour or minute was clicked after the dialog showed.
    bool BlocksChanged = false;

    QTabWidget *PageControl1;
    // "Settings"
    QLineEdit *Edit1, *edContainerName, *edFilenameTmplt, *edInstanceName, *edProfileName;
    QPushButton *Button3, *Button8;
    QCheckBox *chContainer, *chGenerateEmpty, *chEmptyIntro, *chEmptyOutro, *chEmptySweeper, *cbResolveTypeConflicts;
    QRadioButton *rbFormatM3U, *rbFormatM3U8;
    QLabel *lbProfileName;
    // "Event properties"
    TSuComboBox *cbInsertPosition, *cbInsertType, *cbWaitAction;
    QLabel *lbInsertPosition, *lbInsertType, *lbGain, *lbGainValue;
    QCheckBox *chImm, *chStartEarlier, *chDoNotActionWhenStop, *cbShuffle, *chOverlay, *chPause, *chOverrideRelay,
        *chDTMF, *chEndDTMF, *chDTMFOnly, *chFillers, *chMaxTimeWaitOn;
    TTBar *tbgain;
    QLineEdit *edDTMF, *edEndDTMF, *edGroup;
    QPushButton *btFillers;
    QLabel *Panel1;
    QSpinBox *uMaxTimeWaitMin, *uMaxTimeWaitSec;
    // "Ad blocks"
    QListWidget *clHours, *clMinutes;
    QSpinBox *uSecond;
    QLabel *Label3, *Label4;
    QPushButton *btIntro, *btOutro, *btSweepers, *btSeparators;
    // "Other"
    QSpinBox *UpDown1, *UpDown2, *uMaxAds;
    QLabel *pnColorChecked, *pnColorUnchecked;
    QCheckBox *chExtendedPriority, *chShowAdNumber;
    // Hidden labels whose captions the code formats into texts.
    QLabel *lbSelected, *lbDelete, *lbPlay;
    QMenu *pmColor;
    QPushButton *Button1, *Button2;

    // The colour panel whose menu is open.
    QLabel *FColorPanel = nullptr;

    // Actions of the buttons and menus (the controls call these).
    void OkClicked();
    void OpenColorMenu(QLabel *APanel);
    void ChangePanelColor(bool AFont);
    void ResetPanelColor();
    void EventSweepersClicked();
    void UpdateSelectionLabel(QListWidget *AList);
    // The insert-position entry the four flags select, and the flags of an entry.
    static int InsertPositionOf(const TSpotwrightIni &ASettings);
    static void SetInsertPosition(TSpotwrightIni &ASettings, int AIndex);
    // A panel's text and background colours as stored.
    static TColor PanelFont(const QLabel *APanel);
    static TColor PanelBack(const QLabel *APanel);
    static void SetPanelColors(QLabel *APanel, TColor AFont, TColor ABack);

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void LoadFromSettings();
    void StoreToSettings(TSpotwrightIni &S) const;
    void UpdateOverlay();
};

namespace vc::sw {

// False when two profiles would share one work folder: the current profile with the
// folder given, every other one as its file on disk says. Folders are compared as
// canonical paths, case-sensitively ("/x/Ads" and "/x/Ads/" are one folder).
bool CheckWorkFolders(const QString &ACurrentWorkFolder);

} // namespace vc::sw

// Opens the dialog on a page; its modal result, and whether block times were clicked.
int ShowAdsSettingsDialog(QWidget *AOwner, int APage, bool *ABlocksChanged = nullptr);
