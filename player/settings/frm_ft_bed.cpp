/*
 * Edits the bed files and bed level of one file type in a modal dialog. The files travel as a
 * single text with one name per line: SetFiles splits it into list entries and Files joins them
 * again. EditFileTypeBed copies the values in, runs the dialog and copies them back only after it
 * is accepted.
 */
#include "player/settings/frm_ft_bed.h"

#include "player/settings/settings_dialog.h"

#include "core/settingscollections.h"
#include "playback/m3u.h"

#include <QFileDialog>
#include <QListWidget>
#include <QRegularExpression>
#include <QSlider>
#include <QVBoxLayout>

TFileTypeBedFrm::TFileTypeBedFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("FileTypeBedFrm"));
    setWindowTitle(QStringLiteral("File type bed"));
    auto *root = new QVBoxLayout(this);
    lbBedFilename = new QListWidget(this);
    lbBedFilename->setObjectName(QStringLiteral("lbBedFilename"));
    lbBedFilename->setAccessibleName(QStringLiteral("Bed files"));
    root->addWidget(lbBedFilename, 1);
    auto *listRow = new QHBoxLayout;
    btAdd = vc::NamedButton(this, "btAdd", QStringLiteral("+"));
    btAdd->setAccessibleName(QStringLiteral("Add files"));
    btDelete = vc::NamedButton(this, "btDelete", QStringLiteral("-"));
    btDelete->setAccessibleName(QStringLiteral("Delete file"));
    listRow->addWidget(btAdd);
    listRow->addWidget(btDelete);
    listRow->addStretch(1);
    root->addLayout(listRow);
    auto *levelRow = new QHBoxLayout;
    lbLevelCaption = vc::NamedLabel(this, "lbLevelCaption", QStringLiteral("Bed level:"));
    tbFTBedLevel = new QSlider(Qt::Horizontal, this);
    tbFTBedLevel->setObjectName(QStringLiteral("tbFTBedLevel"));
    // The slider clamps to this range, so a stored level of 40 would show as 30 and be stored as
    // 30 on OK.
    tbFTBedLevel->setRange(-30, 30);
    tbFTBedLevel->setValue(0);
    lbLevelCaption->setBuddy(tbFTBedLevel);
    lbLevelValue = vc::NamedLabel(this, "lbLevelValue", QString());
    // Only positive levels need a sign added: 5 gives "+5 dB", 0 gives "0 dB" and -5 brings its
    // own minus.
    auto showLevel = [this](int AValue) {
        lbLevelValue->setText(QStringLiteral("%1%2 dB").arg(AValue > 0 ? QStringLiteral("+") : QString()).arg(AValue));
        tbFTBedLevel->setAccessibleName(lbLevelCaption->text().remove(u':').trimmed());
    };
    connect(tbFTBedLevel, &QSlider::valueChanged, this, showLevel);
    // Called by hand because the slider already stands at 0 and emits no valueChanged, which would
    // leave the label empty.
    showLevel(0);
    levelRow->addWidget(lbLevelCaption);
    levelRow->addWidget(tbFTBedLevel, 1);
    levelRow->addWidget(lbLevelValue);
    root->addLayout(levelRow);
    connect(btAdd, &QPushButton::clicked, this, [this] {
        // A cancelled file dialog returns an empty list, so nothing is added.
        AddFiles(QFileDialog::getOpenFileNames(this, QString(), QString(), GetAudioFileFilter()));
    });
    connect(btDelete, &QPushButton::clicked, this, &TFileTypeBedFrm::btDeleteClick);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, root);
    btOK = b.OK;
    btCancel = b.Cancel;
}

QString TFileTypeBedFrm::Files() const
{
    QStringList l;
    for (int i = 0; i < lbBedFilename->count(); ++i)
        l << lbBedFilename->item(i)->text();
    return l.join(QStringLiteral("\r\n"));
}

void TFileTypeBedFrm::SetFiles(const QString &AText)
{
    lbBedFilename->clear();
    // Accepts all three line endings and drops blank lines: "a.mp3\n\nb.mp3" becomes two entries,
    // which Files returns as "a.mp3\r\nb.mp3".
    static const QRegularExpression lines(QStringLiteral("\r\n|\n|\r"));
    for (const QString &f : AText.split(lines, Qt::SkipEmptyParts))
        lbBedFilename->addItem(f);
}

void TFileTypeBedFrm::AddFiles(const QStringList &AFiles)
{
    lbBedFilename->addItems(AFiles);
}

// Deleting a QListWidgetItem also takes it out of its list. With no current item the pointer is
// null and delete does nothing.
void TFileTypeBedFrm::btDeleteClick()
{
    delete lbBedFilename->currentItem();
}

// Returns true once the values are stored, even if the user changed none; false leaves AType
// untouched.
bool EditFileTypeBed(QWidget *AOwner, TPlFileType *AType, const QString &ALevelCaption)
{
    TFileTypeBedFrm f(AOwner);
    f.lbLevelCaption->setText(ALevelCaption);
    f.SetFiles(AType->BedFilename);
    f.tbFTBedLevel->setValue(AType->BedLevel);
    if (f.exec() != QDialog::Accepted)
        return false;
    AType->BedFilename = f.Files();
    AType->BedLevel = f.tbFTBedLevel->value();
    return true;
}
