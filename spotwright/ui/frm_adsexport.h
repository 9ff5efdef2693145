#pragma once
// "Create playlists and events": one press exports every profile, the default first, then
// each named one with its own settings and work folder; locally (each events file handed
// to the player that started the program) or to a remote player. The work runs on a
// worker thread; every switch of the current profile, every read of a profile and every
// hand-over happen on the main thread while the worker waits.
#include "controls/formbase.h"
#include "core/suthread.h"

#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;
class TLog;
class TSpotwrightIni;

// What the export dialog needs of the main window.
class IAdsExportHost
{
public:
    virtual ~IAdsExportHost() = default;
    // The window's edits count as saved (after a local export).
    virtual void ResetChanged() = 0;
};

class TExportFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TExportFrm(IAdsExportHost *AHost, QWidget *AParent = nullptr);
    ~TExportFrm() override;

    QCheckBox *CheckBox1, *CheckBox2, *chCreateUpdateEvent, *chRemote, *chRemotePlaylists, *chRemoteAudio;
    QComboBox *cbUpdatePeriod;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QLineEdit *edUpdateEvGroup, *edRemoteAddress, *edRemotePort, *edRemotePassword;
    QPushButton *Button1, *Button2, *btRemoteExport, *Button4;
    QProgressBar *ActivityIndicator1, *ActivityIndicator2;
    QWidget *RemotePart;
    // Hidden labels whose captions the code uses.
    QLabel *period0, *period1, *lbFailed, *lbBadPort;

    bool FWorking = false;
    bool FWorkingRemote = false;
    // The default profile's settings that the dialog edits.
    TSpotwrightIni *DefAdSettings = nullptr;

    void SetWorking(bool B);
    void SetWorkingRemote(bool B);
    // The dialog's values into DefAdSettings, saved to the default profile file; false
    // (and nothing saved) when the port is not a number from 1 to 65535.
    bool SaveExportOptions();
    static void CopyExportOptions(TSpotwrightIni &ATarget, const TSpotwrightIni &ASource);
    bool Running() const { return FWorking || FWorkingRemote; }

    // The Run buttons.
    void RunLocal();
    void RunRemote();

    // Main-thread steps of the threads.
    void FinishLocalExport(int ACount, const QStringList &AFailed);
    void FinishRemoteExport(bool ASuccess, const QString &AErr, const QStringList &AFailed);
    bool HandOverWanted() const;

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void UpdateEventControls();
    void UpdateRemote();
    template <class TThrd> void StartRun(void (TExportFrm::*ASetWorking)(bool));
    IAdsExportHost *FHost;
    std::unique_ptr<TSpotwrightIni> FOwnDefault; // when a named profile is current
};

// The common part of both export threads: the profiles of the start, the switches of
// the current profile on the main thread, and the log.
class TExportThrdBase : public TSuThread
{
public:
    explicit TExportThrdBase(TExportFrm *AForm);
    ~TExportThrdBase() override;

protected:
    TExportFrm *F;
    int N = 0;
    QString FCurProfile;
    QString FProfile;
    QStringList Profiles;
    TSpotwrightIni *FAdSettings;
    std::unique_ptr<TLog> FLog;
    QStringList FFailed; // the names of the profiles whose export or hand-over failed

    void LogLine(const QString &AText);
    // The default profile current, read from its file; false when it could not be read.
    bool LoadDefaultSettings();
    // A named profile current with the default's export options; false when unreadable.
    bool LoadProfileSettings();
    // The settings object of the start current again (the profile's object is freed).
    void RestoreStartSettings();
    // All of the start again, the default's object freed.
    void RestoreAll();
    // One profile's export of the current settings; false after an error.
    bool ExportCurrent(bool ANoUpdateEvent, bool AForceTrackLists);
    static QString DisplayName(const QString &AProfile);
    // Every profile in turn, the default first; AStep (the hand-over or the upload) runs
    // after each profile's export and is logged with AStepLog.
    void ExportEveryProfile(bool ADefaultNoUpdateEvent, bool AForceTrackLists, const QString &AStepLog,
                            const std::function<void()> &AStep);

private:
    void Stash(std::unique_ptr<TSpotwrightIni> AObject);
    std::unique_ptr<TSpotwrightIni> FStart;   // the current object of the start, while not current
    std::unique_ptr<TSpotwrightIni> FDefault; // D, while not current
    TSpotwrightIni *FDefaultRaw = nullptr;
};

class TExportThrd : public TExportThrdBase
{
public:
    using TExportThrdBase::TExportThrdBase;

protected:
    void Execute() override;

private:
    bool FClear = true;
    void HandOverToPlayer();
};

class TRemoteExportThrd : public TExportThrdBase
{
public:
    using TExportThrdBase::TExportThrdBase;
    QString Err;
    bool Success = false;

protected:
    void Execute() override;
};

// Opens the dialog modally and frees it; its modal result.
int ShowExportDialog(QWidget *AOwner, IAdsExportHost *AHost);
