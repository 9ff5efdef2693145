#pragma once
// "Generate": several presets, each with a file name pattern, run as one batch by the
// program itself without a window. The batch reports into a log window of its own;
// closing that window ends the batch. Batch settings can be kept as ".prs" presets.
#include "controls/formbase.h"
#include "platform/winapi/ipc_window.h"
#include "platform/winapi/process.h"

#include <QStringList>

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class QToolButton;
class TPresetManager;
class TSuButtonAcc;

// One batch preset: the rows, the folder, the count and the start number.
class TMGPresetObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList PresetList MEMBER PresetList)
    Q_PROPERTY(QString SaveDir MEMBER SaveDir)
    Q_PROPERTY(int PlaylistCount MEMBER PlaylistCount)
    Q_PROPERTY(int StartNumber MEMBER StartNumber)
public:
    explicit TMGPresetObject(QObject *AParent = nullptr) : QObject(AParent) {}
    QStringList PresetList; // "preset=file name pattern"
    QString SaveDir;
    int PlaylistCount = 1;
    int StartNumber = 1;
};

// "Log": the report lines of one batch, which arrive as WM_COPYDATA records (UTF-16 with
// its zero, any dwData). It frees itself when closed; closing ends its batch (SIGTERM,
// so the batch stops through its abort flag and ends with 1).
class TfrmLog : public TFormEx
{
    Q_OBJECT
public:
    explicit TfrmLog(QWidget *AParent = nullptr);
    ~TfrmLog() override;
    HWND Handle() const { return FWnd; }
    // The batch this window reports; taken over.
    void SetProcess(const vc::ProcessHandle &AProcess) { FProcess = AProcess; }
    const vc::ProcessHandle &Process() const { return FProcess; }
    QPlainTextEdit *Memo1;
    TSuButtonAcc *Button1;
    // Run when the window closes, before it ends its batch (the handler it had before).
    std::function<void()> OnClosing;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    HWND FWnd = 0;
    vc::ProcessHandle FProcess;
    bool FShown = false;
};

namespace vc::ls {
// The file list of a batch: AFolder with a trailing "/" before the first file, the other
// files as they are; each file whose extension (lower case, first four characters) is not
// ".m3u" gets ".m3u8"; joined by "|".
QString BatchFileList(const QString &AFolder, const QStringList &AFiles);
// "Presets/ListsmithMultiple/" of the data folder.
QString BatchPresetFolder();
} // namespace vc::ls

class TMultiGenFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TMultiGenFrm(QWidget *AParent = nullptr);
    ~TMultiGenFrm() override;

    HWND PlayerWnd() const { return FPlayerWnd; }
    void SetPlayerWnd(HWND AValue);
    QString PresetName;

    // The batch's command line: the program (beside this one, or "Listsmith" alone
    // AForEvent), then "-preset=", "-out=", "-n=" and "-s=", each quoted as the command
    // line splitter reads it back.
    QString BuildCommandLine(bool AForEvent) const;
    // The arguments of the same batch, without the program.
    QStringList BuildArguments() const;
    bool CheckSavePath();

    void AddClick();
    void DeleteClick();
    void CopyCommandLine();
    void CreateEventClick();
    // Starts the batch with its own log window; the window, or null when none was made.
    TfrmLog *GenerateClick();
    void SavePresetClick();
    void LoadPresetClick(QObject *ASender, const QString &AFileName);
    void SetRows(const QStringList &ARows);
    QStringList Rows() const;

    QTableWidget *VL;
    QLineEdit *edPath;
    QSpinBox *UpDown1, *UpDown2;
    TSuButtonAcc *BitBtn8, *BitBtn9, *Button2, *btPreset, *btHelp, *btClose;
    QToolButton *btGenOpt, *btPath;
    QMenu *pmGen, *pmPreset, *mnLoad, *mnDelete;
    QAction *Copycommandline1, *Createevent1;
    // Asks for a batch preset's name ("Save preset", "Name:"); tests set their own.
    std::function<bool(QString &)> AskPresetName;
    TPresetManager *FPresetManager = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    HWND FPlayerWnd = 0;
    bool FShown = false;
    TSuPosSave *FPos;
};
