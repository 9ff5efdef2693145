/*
 * Asks for a scheduler command and turns the text into an entry name. The constructor offers the
 * command templates in an editable combo box; OK passes the text through CommandEntry and leaves
 * the result in FName. ShowInsertCommandDialog runs the dialog modally and hands FName to its
 * caller.
 */
#include "player/scheduler/ui/frm_inscommand.h"

#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "playback/commands.h"
#include "player/scheduler/vc_commandtemplates.h"
#include "ui/interfacestrings_widgets.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc {

TInsCommandFrm::TInsCommandFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("AddCommand"));
    setWindowTitle(QStringLiteral("Insert command"));
    auto *root = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Command"), this);
    label->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // Typed text is used as it stands and is not added to the list when Enter is pressed.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMaxVisibleItems(15);
    ComboBox1->addItems(CommandTemplates());
    // Has to follow addItems: filling an empty combo box selects its first entry, which would
    // replace this text.
    ComboBox1->setEditText(QStringLiteral("stop"));
    ComboBox1->setMinimumWidth(320);
    label->setBuddy(ComboBox1);
    root->addWidget(label);
    root->addWidget(ComboBox1);

    auto *row = new QHBoxLayout;
    btHelp = new QPushButton(QStringLiteral("?"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btHelp->setAccessibleName(QStringLiteral("Help"));
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    row->addWidget(btHelp);
    row->addStretch();
    row->addWidget(btOK);
    row->addWidget(btCancel);
    root->addLayout(row);

    connect(btOK, &QPushButton::clicked, this, [this] {
        // FName is set before accept, because the caller reads it once exec returns.
        FName = CommandEntry(ComboBox1->currentText());
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this,
            [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/scheduler_commands.htm")); });
}

QString TInsCommandFrm::CommandEntry(const QString &AText)
{
    // A file or folder that exists is meant as itself even when its name starts with a
    // command word ("play list.mp3"). Only a full path is looked at: a relative one would
    // be resolved against wherever the player happens to run.
    const QFileInfo fi(AText);
    // With a relative "play list.mp3" this test fails, and the text goes on to the command check
    // even if such a file exists in the current folder.
    if (!AText.isEmpty() && fi.isAbsolute() && fi.exists())
        return AText;
    // The suffix marks the entry as a command: "stop", if recognised, becomes "stop.command". Text
    // of no known kind is returned unchanged.
    if (GetCommandKind(AText) != ckNone)
        return AText + QStringLiteral(".command");
    return AText;
}

void TInsCommandFrm::showEvent(QShowEvent *AEvent)
{
    // Translation and form settings are applied on the first show only; the flag keeps later shows
    // from repeating them.
    if (!FTranslated) {
        FTranslated = true;
        TranslateForm(this, QStringLiteral("AddCommand.Captions"), false);
        ApplyFormSettings(this);
    }
    QDialog::showEvent(AEvent);
}

bool ShowInsertCommandDialog(QString &AName, QWidget *AOwner)
{
    VC_ASSERT_MAIN_THREAD();
    TInsCommandFrm f(AOwner);
    // On Cancel or Escape AName keeps the value the caller passed in.
    if (f.exec() != QDialog::Accepted)
        return false;
    AName = f.FName;
    return true;
}

} // namespace vc
