#pragma once
// The login dialog: a stored user name and its password. In lock mode (AAllowClose false)
// it has no close button and neither closing nor Escape ends it until a login succeeds;
// after a failed try the next one waits a second. Main thread only.
#include <QDialog>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TUACLogin : public QDialog
{
public:
    TUACLogin(QWidget *AParent, bool AAllowClose);

    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QComboBox *cbUser = nullptr;
    QLineEdit *edPass = nullptr;
    QPushButton *Button1 = nullptr;
    bool FAllowClose = false;
    // The clock the retry wait is measured on (ms; GetTickCountMS unless a test sets it).
    std::function<int64_t()> TickCount;

    void FormShow();
    void Button1Click();

    // A failed try holds the next one back this long.
    static constexpr int RetryDelayMs = 1000;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void reject() override;

private:
    bool MayClose() const;
    bool FShown = false;
    int64_t FRetryAt = 0;
};

// Creates the dialog, shows it modally and frees it. Without AAllowClose only a successful
// login ends it.
void ShowLoginDialog(bool AAllowClose);
// The dialog ShowLoginDialog is showing; null otherwise (tests).
TUACLogin *LoginDialog();
