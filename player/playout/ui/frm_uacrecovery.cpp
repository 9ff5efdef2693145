#include "player/playout/ui/frm_uacrecovery.h"

#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/secrets.h"
#include "core/systemini.h"
#include "player/playout/vc_uac.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *WrappedLabel(const QString &AText, QWidget *AParent, const char *AName)
{
    auto *l = new QLabel(AText, AParent);
    l->setObjectName(QLatin1String(AName));
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QString Native(const QString &APath) { return QDir::toNativeSeparators(APath); }

} // namespace

TUACRecoveryFrm::TUACRecoveryFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("UACRecoveryFrm"));
    setWindowTitle(QStringLiteral("Local users cannot be read"));
    const QString key = vc::SecretKeyFile();
    const bool keyThere = QFileInfo::exists(key);
    const QString why = keyThere
                            ? QStringLiteral("The local users in %1 cannot be opened with this data folder's key "
                                             "(%2): the settings were probably copied from another data folder "
                                             "without its \"secret.key\".")
                                  .arg(Native(TSystemIni::FileName()), Native(key))
                            : QStringLiteral("The local users in %1 are encrypted, but this data folder has no key "
                                             "(%2): the settings were probably copied without their "
                                             "\"secret.key\".")
                                  .arg(Native(TSystemIni::FileName()), Native(key));
    const QString reason = UAC::DamageReason();
    lbExplain = WrappedLabel(
        (UAC::CanRecoverUsers() ? why : QStringLiteral("The system settings could not be read, so neither are the "
                                                       "local users."))
            + QStringLiteral("\n\nUntil the users can be read, every permission is refused. Nothing has been "
                             "changed or saved over.")
            + (reason.isEmpty() ? QString() : QStringLiteral("\n\nDetails: ") + reason),
        this, "lbExplain");

    auto *root = new QVBoxLayout(this);
    root->addWidget(lbExplain);

    auto *restore = new QGroupBox(QStringLiteral("Restore from a backup"), this);
    restore->setObjectName(QStringLiteral("gbRestore"));
    auto *rl = new QVBoxLayout(restore);
    rl->addWidget(WrappedLabel(QStringLiteral("Choose the \"secret.key\" of the data folder these settings came from, "
                                              "or of a backup of it. Only a key that opens the stored users is put in "
                                              "place; a key already here is kept beside it as a .bak file."),
                               restore, "lbRestoreHint"));
    auto *row = new QHBoxLayout;
    edKeyFile = new QLineEdit(restore);
    edKeyFile->setObjectName(QStringLiteral("edKeyFile"));
    edKeyFile->setAccessibleName(QStringLiteral("Key file"));
    btBrowse = new TSuButtonAcc(QStringLiteral("Browse..."), restore);
    btBrowse->setObjectName(QStringLiteral("btBrowse"));
    btRestore = new TSuButtonAcc(QStringLiteral("Restore key"), restore);
    btRestore->setObjectName(QStringLiteral("btRestore"));
    row->addWidget(edKeyFile, 1);
    row->addWidget(btBrowse);
    row->addWidget(btRestore);
    rl->addLayout(row);
    lbRestoreResult = WrappedLabel(QString(), restore, "lbRestoreResult");
    rl->addWidget(lbRestoreResult);
    root->addWidget(restore);

    auto *reset = new QGroupBox(QStringLiteral("Reset the users"), this);
    reset->setObjectName(QStringLiteral("gbReset"));
    auto *gl = new QGridLayout(reset);
    gl->addWidget(WrappedLabel(QStringLiteral("Only when no backup of the key exists. This replaces every local user "
                                              "by one administrator \"Admin\" with the password given here; the present "
                                              "system settings are kept whole as a .bak file first. Passwords of streams "
                                              "and services stored with the lost key must be entered again."),
                               reset, "lbResetHint"),
                  0, 0, 1, 2);
    edPassword = new QLineEdit(reset);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword2 = new QLineEdit(reset);
    edPassword2->setObjectName(QStringLiteral("edPassword2"));
    edPassword2->setEchoMode(QLineEdit::Password);
    edConfirm = new QLineEdit(reset);
    edConfirm->setObjectName(QStringLiteral("edConfirm"));
    auto addRow = [&](int ARow, const QString &ACaption, QLineEdit *AEdit) {
        auto *l = new QLabel(ACaption, reset);
        l->setBuddy(AEdit);
        AEdit->setAccessibleName(QString(ACaption).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        gl->addWidget(l, ARow, 0);
        gl->addWidget(AEdit, ARow, 1);
    };
    addRow(1, QStringLiteral("New administrator password:"), edPassword);
    addRow(2, QStringLiteral("Repeat the password:"), edPassword2);
    addRow(3, QStringLiteral("Type %1 to confirm:").arg(ConfirmWord()), edConfirm);
    btReset = new TSuButtonAcc(QStringLiteral("Reset users"), reset);
    btReset->setObjectName(QStringLiteral("btReset"));
    gl->addWidget(btReset, 4, 1, Qt::AlignRight);
    lbResetResult = WrappedLabel(QString(), reset, "lbResetResult");
    gl->addWidget(lbResetResult, 5, 0, 1, 2);
    root->addWidget(reset);

    auto *foot = new QHBoxLayout;
    foot->addStretch(1);
    btClose = new TSuButtonAcc(QStringLiteral("Close"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setAccessibleDescription(QStringLiteral("Every permission stays refused"));
    foot->addWidget(btClose);
    root->addLayout(foot);

    restore->setEnabled(UAC::CanRecoverUsers());
    reset->setEnabled(UAC::CanRecoverUsers());

    connect(btBrowse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Key file"), edKeyFile->text(),
                                                       QStringLiteral("Key files (secret.key*);;All files (*)"));
        if (!f.isEmpty())
            edKeyFile->setText(f);
    });
    connect(btRestore, &QPushButton::clicked, this, [this] { Restore(); });
    connect(btReset, &QPushButton::clicked, this, [this] { Reset(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *e : {edKeyFile, edPassword, edPassword2, edConfirm})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
    resize(DPISize(560), sizeHint().height());
}

void TUACRecoveryFrm::ShowLater()
{
    QTimer::singleShot(0, [] {
        static QPointer<TUACRecoveryFrm> open;
        if (open || !UAC::UsersDamaged())
            return;
        auto *f = new TUACRecoveryFrm;
        f->setAttribute(Qt::WA_DeleteOnClose);
        open = f;
        f->show();
    });
}

bool TUACRecoveryFrm::ResetAllowed() const
{
    return !edPassword->text().isEmpty() && edPassword->text() == edPassword2->text()
           && edConfirm->text() == ConfirmWord();
}

void TUACRecoveryFrm::UpdateButtons()
{
    btRestore->setEnabled(!edKeyFile->text().trimmed().isEmpty());
    btReset->setEnabled(ResetAllowed());
}

bool TUACRecoveryFrm::Restore()
{
    QString error;
    if (!UAC::RestoreKeyFrom(edKeyFile->text().trimmed(), &error)) {
        lbRestoreResult->setText(error);
        return false;
    }
    accept();
    return true;
}

bool TUACRecoveryFrm::Reset()
{
    if (!ResetAllowed()) {
        lbResetResult->setText(edPassword->text() != edPassword2->text()
                                   ? QStringLiteral("The two passwords differ.")
                                   : QStringLiteral("Type %1 and a password to reset the users.").arg(ConfirmWord()));
        return false;
    }
    QString error;
    if (!UAC::ResetUsers(edPassword->text(), &error)) {
        lbResetResult->setText(error);
        return false;
    }
    edPassword->clear();
    edPassword2->clear();
    accept();
    return true;
}
