#include "player/settings/frm_sqlite.h"

#include "player/settings/settings_dialog.h"

#include "core/datafolder.h"
#include "core/systemini.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TSQLiteFrm::TSQLiteFrm(TSystemIni *ASystem, QWidget *AParent) : TFormEx(AParent), FSystem(ASystem)
{
    setObjectName(QStringLiteral("SQLiteFrm"));
    setWindowTitle(QStringLiteral("SQLite"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    root->addLayout(form);
    auto readOnly = [this](const char *AName, const QString &AText, const QString &ASpoken) {
        auto *e = new QLineEdit(AText, this);
        e->setObjectName(QLatin1String(AName));
        e->setReadOnly(true);
        e->setAccessibleName(ASpoken);
        return e;
    };
    rbShared = new QRadioButton(QStringLiteral("Shared database"), this);
    rbShared->setObjectName(QStringLiteral("rbShared"));
    edShared = readOnly("edShared", GetTracksDBFileName(true), QStringLiteral("Shared database file"));
    rbDedicated = new QRadioButton(QStringLiteral("Dedicated database"), this);
    rbDedicated->setObjectName(QStringLiteral("rbDedicated"));
    edDedicated = readOnly("edDedicated", GetTracksDBFileName(false), QStringLiteral("Dedicated database file"));
    form->addRow(rbShared);
    form->addRow(edShared);
    form->addRow(rbDedicated);
    form->addRow(edDedicated);
    (FSystem->SQLitePathDedicated ? rbDedicated : rbShared)->setChecked(true);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, root);
    btOK = b.OK;
    btCancel = b.Cancel;
}

void TSQLiteFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (!FShown)
        ApplyDefaultFormFont(this);
    vc::PrepareFormOnce(this, QStringLiteral("Database.Captions"), FShown, false);
}

void TSQLiteFrm::accept()
{
    FSystem->SQLitePathDedicated = !rbShared->isChecked();
    TFormEx::accept();
}
