/*
 * Asks for a preset's name and group before a save. ShowSavePresetDialog fills the form from the
 * preset folder, runs it modally and hands the typed texts back only after OK, so a cancel leaves
 * the caller's strings as they were. The names that FillPresetGroups gathers are what OkClick
 * looks through to ask before an overwrite.
 */
#include "listsmith/frm_saveprsquery.h"

#include "controls/suaccessible.h"
#include "core/gensettings.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "listsmith/ls_lang.h"
#include "player/playout/ui/dialogbuttons.h"
#include "ui/interfacestrings_widgets.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

TSavePresetFrm::TSavePresetFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("SavePresetFrm"));
    setWindowTitle(QStringLiteral("Save Preset"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edName = new TSuEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    cbGroup->setEditable(true);
    auto *lbName = new QLabel(QStringLiteral("Preset name:"), this);
    lbName->setObjectName(QStringLiteral("lbName"));
    auto *lbGroup = new QLabel(QStringLiteral("Preset group:"), this);
    lbGroup->setObjectName(QStringLiteral("lbGroup"));
    form->addRow(lbName, edName);
    form->addRow(lbGroup, cbGroup);
    root->addLayout(form);
    vc::AddOkCancelRow(this, root, btOK, btCancel);
    connect(btOK, &QPushButton::clicked, this, &TSavePresetFrm::OkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSavePresetFrm::showEvent(QShowEvent *AEvent)
{
    // The event comes again whenever a hidden dialog is shown; the flag keeps translation and font
    // to the first time.
    if (!FShown) {
        FShown = true;
        TranslateComponent(this, GenLangFileName(), QStringLiteral("SavePreset"), QStringLiteral("Caption"), false);
        ApplyDefaultFormFont(this);
    }
    TFormEx::showEvent(AEvent);
}

void TSavePresetFrm::OkClick()
{
    // Any answer but Yes leaves the dialog open with the typed name, so the user can change it.
    if (Presets.contains(edName->text()) &&
        MyMessageBox(QStringLiteral("Preset with this name already exists. Overwrite?"), QStringLiteral("Overwrite"),
                     MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    accept();
}

void FillPresetGroups(QComboBox *ACombo, QStringList &APresets)
{
    const QFileInfoList files = QDir(GetGenPresetFolder())
                                    .entryInfoList({QStringLiteral("*.genprs")}, QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files) {
        // ".genprs" has seven characters: "Rock.genprs" becomes "Rock".
        const QString name = fi.fileName().chopped(7);
        // A fresh object for each file, so a group read from one file cannot be taken for the next
        // file's.
        TGenSettings preset;
        // A preset that cannot be read gives its name but no group.
        if (LoadGenPreset(fi.absoluteFilePath(), &preset) && !preset.Group.isEmpty() &&
            ACombo->findText(preset.Group, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            ACombo->addItem(preset.Group);
        if (!APresets.contains(name))
            APresets << name;
    }
    APresets.sort();
}

bool ShowSavePresetDialog(QString &AName, QString &AGroup, QWidget *AParent)
{
    TSavePresetFrm f(AParent);
    f.edName->setText(AName);
    FillPresetGroups(f.cbGroup, f.Presets);
    // Saving under the current name asks nothing.
    f.Presets.removeAll(AName);
    // The first item added to an empty combo becomes the current one. The index is cleared before
    // the preset's own group goes into the edit field; that group need not be among the items.
    f.cbGroup->setCurrentIndex(-1);
    f.cbGroup->setEditText(AGroup);
    if (f.exec() != QDialog::Accepted)
        return false;
    AName = f.edName->text();
    AGroup = f.cbGroup->currentText();
    return true;
}
