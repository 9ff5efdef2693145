#pragma once
// The MySQL server of the track database, with a login test. The test runs on a worker
// thread (a host that never answers keeps no window waiting); its answer comes back to the
// main thread and is dropped when the dialog has gone. OK stores the four values; the
// password box keeps the stored password unless something is typed.
#include "controls/formbase.h"

#include <QString>

class QLineEdit;
class QPushButton;
class TSecretEdit;
class TSystemIni;

class TMySqlFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TMySqlFrm(TSystemIni *ASystem, QWidget *AParent = nullptr);

    QLineEdit *edHost, *edUser, *edDatabase;
    TSecretEdit *edPass;
    QPushButton *btTest, *btOK, *btCancel;

    // Starts the test with the boxes' values unless one runs.
    void btTestClick();
    bool TestRunning() const { return FTesting; }

    void accept() override;

signals:
    // After the answer has been shown.
    void TestFinished(bool AOk, const QString &AError);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void ShowTestResult(bool AOk, const QString &AError);
    TSystemIni *FSystem;
    bool FTesting = false;
    bool FShown = false;
};

namespace vc {
// A server login test on a connection of its own (any thread).
bool TestMySqlLogin(const QString &AHost, const QString &AUser, const QString &APass, const QString &ADatabase,
                    QString &AError);
} // namespace vc
