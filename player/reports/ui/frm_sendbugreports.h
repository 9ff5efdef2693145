#pragma once
// The "Send Bug Reports" dialog: starts the sender once it is visible, shows its progress
// line by line, and on closing (OK or otherwise) asks it to stop without waiting for it.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class TBugreportSender;

class TSendBugReportsFrm : public QDialog
{
    Q_OBJECT
public:
    // ADataFolder, AURL: where the reports are and where they go; ACAFile: certificates to
    // trust instead of the system's (empty: the system's).
    TSendBugReportsFrm(const QString &ADataFolder, const QString &AURL, const QString &ACAFile = QString(),
                       QWidget *AParent = nullptr);
    ~TSendBugReportsFrm() override;

    void StartSender();
    void AddStatusLine(const QString &S);
    // The lines shown so far.
    QStringList Lines() const;

    QPlainTextEdit *Memo1;
    QPushButton *Button1;
    TBugreportSender *T = nullptr;

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void StopSender();

    QString FDataFolder, FURL, FCAFile;
    bool FStarted = false;
};

// Shows the dialog modally over the data folder with the system settings' service address.
void ShowSendBugReportsDialog(QWidget *AParent = nullptr);
