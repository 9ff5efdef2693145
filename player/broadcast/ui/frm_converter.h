#pragma once
// The file converter: the dialog that picks an encoder preset and the output folder
// (TConverterFrm, "Converter"), and the window that converts the chosen files one after
// another through vellacast_helper's encoder mode (TProgFrm, "Encoding files...").
#include "controls/formbase.h"
#include "player/broadcast/encoderpresets.h"
#include "platform/winapi/ipc_window.h"
#include "platform/winapi/process.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TProfile;

class TConverterFrm : public TFormEx
{
    Q_OBJECT
public:
    // Presets come from ADataFolder + "Presets/Encoder.prs"; the choice is remembered in
    // the profile's "enc_" keys.
    TConverterFrm(TProfile &AProfile, const QString &ADataFolder, QWidget *AParent = nullptr);

    // Reads the preset file; a file that cannot be read whole is never saved over.
    void LoadPresets();
    // The preset names into the list, keeping the selected position.
    void FillPresetList();
    // Writes every preset (the file replaced as a whole); false, reported, when it failed.
    bool SavePresets();

    void AddPreset();    // a preset made of the three edits, at the end
    void SavePreset();   // the edits over the selected preset
    void DeletePreset(); // the selected preset
    void SelectFolderClick();
    void OkClick();

    QList<vc::TEncoderPreset> encprs;
    QString PrsFile;
    bool dontsaveenc = false;

    QComboBox *cbcodec;
    QLineEdit *prsname, *prscomm, *prsext, *edto;
    QPushButton *Button5, *Button8, *Button6, *Button7, *Button1, *Button2;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void PresetSelected(int AIndex);
    // The preset of the three edits; false (the user told why) when the file cannot hold it.
    bool EditedPreset(vc::TEncoderPreset &APreset);

    TProfile &FProfile;
    bool FShown = false;
};

// To the progress window: wParam 0 = the decoded length (lParam), 1 = the position reached
// (answer 1 to stop the helper), 2 = the file is finished (or the run starts).
constexpr UINT WM_ENCODER_PROGRESS = WM_APP + 0x6C;

class TProgFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TProgFrm(TProfile &AProfile, QWidget *AParent = nullptr);
    ~TProgFrm() override;

    // The window endpoint the helper reports to.
    HWND Handle() const { return FHandle; }
    // One progress message; the answer the helper gets.
    LRESULT OnProgress(WPARAM AKind, LPARAM AValue);
    void StartEncoding();
    void UpdateCaption();

    QStringList FilesList;
    int curfile = 0;
    int maxfile = 0;
    QString FN, cmd, outdir, ext, preset;
    bool EncStopFlag = false;
    bool Interrupted = false;
    // The helper program; by default vellacast_helper beside this program.
    QString HelperPath;

    QLabel *Label1, *Label2;
    QProgressBar *ProgressBar1;

protected:
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void SetBar(qint64 APosition, qint64 ATotal);
    void CheckHelper();

    TProfile &FProfile;
    HWND FHandle = 0;
    qint64 FTotal = 10;
    vc::ProcessHandle FHelper;
    bool FEndSeen = true; // the helper in work has sent its end notice
    QTimer *FHelperWatch;
};

namespace vc {

// "Convert file...": the converter dialog for the files; after OK a progress window
// (freeing itself when done) converts them with the vellacast_helper of AProgramFolder.
// Returns the window, or null when the user cancelled.
TProgFrm *ConvertFiles(QWidget *AParent, const QStringList &AFiles, TProfile &AProfile, const QString &ADataFolder,
                       const QString &AProgramFolder);

} // namespace vc
