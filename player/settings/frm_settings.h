#pragma once
// The options dialog: a category tree on the left, one card per category on the right
// (four with inner cards of their own), the title of the shown page above it. Every page
// is filled from the live settings objects when the dialog is shown; OK copies the pages
// back in page order and saves "system.ini", then "player.ini" under the broadcast lock;
// Cancel copies nothing. The caller saves the profile.
//
//   auto *f = CreateSettingsForm(mainWindow, targets);
//   f->ItemSel = 2; f->ItemSelSub = 1;   // Playback - Fading
//   if (f->exec() == QDialog::Accepted) { ...read the change flags... }
//   delete f;
#include "controls/formbase.h"
#include "core/sounddevices.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TPlayerIni;
class TProfileStd;
class TSystemIni;

// An inner card, whose caption the language file can set ("Caption" as for the other
// controls) and the tree shows.
class TSettingsCard : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    using QWidget::QWidget;
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &AValue) { FCaption = AValue; }

private:
    QString FCaption;
};

// What the dialog edits (all three objects required) and where OK saves it (the program's
// own files by default).
struct TSettingsTargets
{
    TPlayerIni *Player = nullptr;
    TSystemIni *System = nullptr;
    TProfileStd *Profile = nullptr;
    QString PlayerFile; // empty: TPlayerIni::FileName()
    QString SystemFile; // empty: TSystemIni::FileName()
    QString AutostartFolder; // empty: $XDG_CONFIG_HOME/autostart
    QString DataFolder;      // with a trailing "/"; empty: UsrDir()
};

class TfrmSettings : public TFormEx
{
    Q_OBJECT
public:
    TfrmSettings(QWidget *AOwner, const TSettingsTargets &ATargets);
    ~TfrmSettings() override;

    // The number of cards of pcSettings, and the rows of the fully expanded tree.
    static constexpr int CardCount = 15;
    static constexpr int RowCount = 20;

    QTreeWidget *TreeView1 = nullptr;
    QLabel *GroupBox8 = nullptr; // the title of the shown page
    QStackedWidget *pcSettings = nullptr;
    // The inner card panels of Playback, View, Broadcast and Report.
    QStackedWidget *PageControl1 = nullptr, *SuPageControl1 = nullptr, *SuPageControl2 = nullptr,
                   *CardPanel1 = nullptr;
    QPushButton *Button1 = nullptr, *Button3 = nullptr, *Button9 = nullptr;
    QLabel *sNoDevice = nullptr, *lb006 = nullptr, *npTemplate = nullptr;
    QTimer *tmrStatusChecker = nullptr;

    // State (see the dialog's description of each).
    bool bInUpdateList = false;
    bool NeedRestart = false;
    bool InitFinished = false;
    QList<int> RestartDevicesIdx;
    bool Prv_NoRealOutDevices = false;
    bool FUpdatingHTTP = false;
    bool FResetClockLabelColor = false;
    int ItemSel = 0;
    int ItemSelSub = -1;
    bool NeedReinitDtmf = false;
    bool EncoderSrcChanged = false;
    bool FInputChanged = false;
    bool EncoderTitleFormatChanged = false;
    bool PlaylistTitleFormatChanged = false;
    // The now-playing bar's colours and switches, held until OK ("none" and -1: unchanged).
    TColor FNPWFColor = clNone, FNPSpectrumColor = clNone, FNPPlayedFillColor = clNone, FNPPlayedPosColor = clNone;
    int FNPHidePlayedFill = -1, FNPTitleOnTop = -1;
    // The Style card's samples, lists and commands.
    class TStylePage *StylePage = nullptr;
    // Sub-dialogs made on first use and kept while the dialog lives; OK takes their values.
    class TStartupOptionsFrm *StartupOptionsFrm = nullptr;
    class TSidechainFrm *SidechainFrm = nullptr;
    // The File Types card, which edits the profile's types at once.
    class TFileTypesPage *FileTypesPage = nullptr;
    // The notification requests and remote users, changed at once.
    class TSettingsLists *Lists = nullptr;

    // The device labels of the Playback and Recording cards, from DeviceLists.
    void UpdateOutputDeviceLabels();
    void UpdateInputDeviceLabels();
    // "Change..." of output slot ASlot and of input ASlot.
    void btJinDevClick(int ASlot);
    void btMicInputClick(int ASlot);
    // Where the microphone amplifier goes at once (tests); unset: the engine's microphone 0.
    std::function<void(int ADb)> MicAmpTarget;
    // The audio library's current device lists.
    std::function<vc::TSoundDeviceList(vc::TSoundDeviceListKind)> DeviceLists;
    // Runs the output device dialog (tests answer it); true for OK. Unset: exec().
    std::function<bool(class TDevicesFrm &)> OnDeviceDialog;

    // Resizes the running DTMF detector's delay (ms) before a changed delay is stored.
    std::function<void(int AMs)> ResizeDtmfBuffer;

    // Fills the item lists from the language file's "Settings.Other" and sets the
    // category texts (CreateSettingsForm calls it).
    void TranslateLists(const QString &ALangFile, const QString &AScheduleCaption);

    // Row (counted over the fully expanded tree) -> its node; null outside the tree.
    QTreeWidgetItem *RowNode(int ARow) const;
    // Switches the cards for a selected node (null: nothing).
    void TreeView1Change(QTreeWidgetItem *ANode);
    // The help topic of the card shown ("general.htm"...); empty for none.
    QString HelpTopic() const;
    void Button9Click();

    // Loads every page from the settings objects (run once when the dialog is shown).
    void FormShow();
    // OK: copies every page in order and saves; false (the dialog stays open) on a failure.
    bool Button1Click();
    // Offers the restart a change needs, through the guard (settings_apply.h).
    void AskRestart();
    // Re-creates the outputs of the auxiliary players on AUX slot ASlot (5 or 6).
    void ReinitAuxPlayers(int ASlot);

    // Controls by their names (tests and the page commands).
    template <class T> T *Control(const char *AName) const { return findChild<T *>(QLatin1String(AName)); }

    // The autostart entry of this installation.
    QString AutostartFile() const;
    // The start-up list in the data folder.
    QString AutoexecFile() const;

    const TSettingsTargets &Targets() const { return FTargets; }
    // The object and property of every row bound by name.
    QList<std::pair<QObject *, QByteArray>> BoundProperties;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    friend class TSettingsPage;
    struct TBinding
    {
        std::function<void()> Load;
        std::function<void()> Save;
    };
    void BuildFrame();
    void BuildPages();
    void BuildGeneral(QWidget *ACard);
    void BuildPlayback();
    void BuildRecording(QWidget *ACard);
    void BuildView();
    void BuildStyle(QWidget *ACard);
    void BuildSilence(QWidget *ACard);
    void BuildBroadcast();
    void BuildReport();
    void BuildVideo(QWidget *ACard);
    void BuildControls(QWidget *ACard);
    void BuildDtmf(QWidget *ACard);
    void BuildApi(QWidget *ACard);
    void BuildScheduler(QWidget *ACard);
    void BuildRelay(QWidget *ACard);
    // The handlers that act beyond holding a value (frm_settings_commands.cpp).
    void ConnectPageCommands();
    // The validation and immediate effects of OK that lie beyond copying the values.
    bool CheckBeforeCopy();
    void ApplyImmediateEffects();
    // The main window takes its taskbar button and the running engine the microphone
    // gain and local echo; after the saves the changed devices and the mixer flags
    // (settings_apply.cpp).
    void ApplyRunningEffects();
    void ApplyDeviceChanges();
    bool SaveSettings();
    void AddBinding(std::function<void()> ALoad, std::function<void()> ASave);

    TSettingsTargets FTargets;
    std::vector<TBinding> FBindings;
    bool FShown = false;
    int FPriorityBefore = -1; // the stored priority when OK was pressed
    QStackedWidget *InnerPanel(int ACard) const;
};

// A new dialog owned by AOwner, translated, its tree and item lists prepared. The Scheduler
// category takes the caption of AOwner's "Schedule1" action.
TfrmSettings *CreateSettingsForm(QWidget *AOwner, const TSettingsTargets &ATargets);
// True for the four built-in style names, whatever the letter case.
bool IsReservedStyleName(const QString &AName);
// Whether the main and the monitor outputs both have no real device.
bool OutputsOnDefaultDevice(const TSystemIni &ASystemIni);
