/*
 * Edits the list of custom encoders in a copy that is loaded at the first show. FillList rebuilds
 * the visible list from the copy, SelectionChanged brings the chosen entry into the boxes, and
 * EditChanged writes each change of text straight back. List rows, FCustomEncoders and FLiveIndex
 * run in parallel, so whatever adds or removes an entry must do so in all three. InUpdate marks
 * text set by code, which must not be written back. On OK, FLiveIndex tells where each live
 * encoder went, and the outputs' format numbers are shifted to match before the copy replaces the
 * live list.
 */
#include "player/settings/frm_customencoder.h"

#include "player/settings/frm_customencoder_rtmp.h"
#include "player/settings/settings_dialog.h"

#include "core/sysutils.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QVBoxLayout>

TCustomEncodersFrm::TCustomEncodersFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("CustomEncoders"));
    setWindowTitle(QStringLiteral("Custom encoders"));
    auto *root = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    lbEncoders = new QListWidget(this);
    lbEncoders->setObjectName(QStringLiteral("lbEncoders"));
    lbEncoders->setAccessibleName(QStringLiteral("Custom encoders"));
    left->addWidget(lbEncoders, 1);
    auto *listButtons = new QHBoxLayout;
    btAdd = vc::NamedButton(this, "btAdd", QStringLiteral("+"));
    btAdd->setToolTip(QStringLiteral("Add"));
    btAdd->setAccessibleName(QStringLiteral("Add"));
    btDelete = vc::NamedButton(this, "btDelete", QStringLiteral("-"));
    btDelete->setToolTip(QStringLiteral("Delete"));
    btDelete->setAccessibleName(QStringLiteral("Delete"));
    listButtons->addWidget(btAdd);
    listButtons->addWidget(btDelete);
    listButtons->addStretch(1);
    left->addLayout(listButtons);
    root->addLayout(left);

    auto *right = new QVBoxLayout;
    auto *form = new QFormLayout;
    edName = vc::SettingsRow(form, "edName", QStringLiteral("Name"), new QLineEdit(this));
    edCommandLine = vc::SettingsRow(form, "edCommandLine", QStringLiteral("Command line"), new QLineEdit(this));
    edContentType = vc::SettingsRow(form, "edContentType", QStringLiteral("MIME type"), new QLineEdit(this));
    lbName = qobject_cast<QLabel *>(form->labelForField(edName));
    lbCommandLine = qobject_cast<QLabel *>(form->labelForField(edCommandLine));
    lbContentType = qobject_cast<QLabel *>(form->labelForField(edContentType));
    btRtmp = vc::NamedButton(this, "btRtmp", QStringLiteral("RTMP"));
    form->addRow(btRtmp);
    right->addLayout(form);
    right->addStretch(1);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, right, false);
    btOK = b.OK;
    btCancel = b.Cancel;
    root->addLayout(right, 1);

    connect(lbEncoders, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
    for (QLineEdit *e : {edName, edCommandLine, edContentType})
        connect(e, &QLineEdit::textChanged, this, [this] { EditChanged(); });
    connect(btAdd, &QPushButton::clicked, this, &TCustomEncodersFrm::btAddClick);
    connect(btDelete, &QPushButton::clicked, this, &TCustomEncodersFrm::btDeleteClick);
    connect(btRtmp, &QPushButton::clicked, this, &TCustomEncodersFrm::btRtmpClick);
    connect(btOK, &QPushButton::clicked, this, &TCustomEncodersFrm::btOKClick);
    // The list is still empty here, so this call greys out the boxes and the RTMP button until a
    // row is chosen.
    SelectionChanged();
}

void TCustomEncodersFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (FShown)
        return;
    // The copy is loaded once only: a later show of the same dialog would otherwise throw away the
    // edits made so far. Loading waits for the show because BroadcastSettings is set after
    // construction.
    FShown = true;
    if (TranslateSubFormCallback) {
        TranslateSubFormCallback(this, QStringLiteral("CustomEncoders.Caption"), false, QStringLiteral("Caption"));
        TranslateSubFormCallback(this, QStringLiteral("CustomEncoders.Hint"), false, QStringLiteral("Hint"));
    }
    FCustomEncoders.Clear();
    FLiveIndex.clear();
    if (BroadcastSettings) {
        TBroadcastLock lock;
        FCustomEncoders.Assign(BroadcastSettings->CustomEncoders);
        for (int i = 0; i < FCustomEncoders.Count(); ++i)
            FLiveIndex << i;
    }
    FillList();
    ApplyDefaultFormFont(this);
}

// Keeps the selection at the same row, or at the last one when the list got shorter: with row 2 of
// three entries deleted, min(2, 1) selects row 1. An emptied list gives -1, no selection. The row
// signals sent meanwhile may run SelectionChanged on a half-built list, so it is called once more
// at the end.
void TCustomEncodersFrm::FillList()
{
    InUpdate = true;
    const int row = lbEncoders->currentRow();
    lbEncoders->clear();
    for (int i = 0; i < FCustomEncoders.Count(); ++i)
        lbEncoders->addItem(FCustomEncoders.Items(i)->Name);
    lbEncoders->setCurrentRow(std::min(row, lbEncoders->count() - 1));
    InUpdate = false;
    SelectionChanged();
}

void TCustomEncodersFrm::SelectionChanged()
{
    const int row = lbEncoders->currentRow();
    const bool on = row >= 0 && row < FCustomEncoders.Count();
    for (QWidget *w : std::initializer_list<QWidget *>{lbName, lbCommandLine, lbContentType, edName, edCommandLine,
                                                        edContentType, btRtmp})
        if (w)
            w->setEnabled(on);
    // The old value is put back instead of false, since FillList may be running with the flag
    // already set.
    const bool was = InUpdate;
    InUpdate = true;
    const TCustomEncoder *e = on ? FCustomEncoders.Items(row) : nullptr;
    edName->setText(e ? e->Name : QString());
    edCommandLine->setText(e ? e->CommandLine : QString());
    edContentType->setText(e ? e->ContentType : QString());
    InUpdate = was;
}

// Runs at every change of text in any of the three boxes and stores all three, which is harmless
// as they show the same entry. Without the InUpdate test, filling the first box would write the
// previous entry's other two texts into the newly chosen one.
void TCustomEncodersFrm::EditChanged()
{
    const int row = lbEncoders->currentRow();
    if (InUpdate || row < 0 || row >= FCustomEncoders.Count())
        return;
    TCustomEncoder *e = FCustomEncoders.Items(row);
    e->Name = edName->text();
    e->CommandLine = edCommandLine->text();
    e->ContentType = edContentType->text();
    lbEncoders->item(row)->setText(e->Name);
}

// Counts up from 1 and takes the first gap: with ENC1 and ENC3 present the result is ENC2. Names
// are compared exactly, so "enc1" does not occupy ENC1. The list is finite, so the loop ends.
QString TCustomEncodersFrm::NewEncoderName(const TCustomEncoders &AList)
{
    QSet<QString> names;
    for (int i = 0; i < AList.Count(); ++i)
        names.insert(AList.Items(i)->Name);
    for (int n = 1;; ++n)
        if (const QString s = QStringLiteral("ENC%1").arg(n); !names.contains(s))
            return s;
}

void TCustomEncodersFrm::btAddClick()
{
    const QString name = NewEncoderName(FCustomEncoders);
    FCustomEncoders.Add()->Name = name;
    // -1 marks an entry with no live counterpart: it can be deleted freely, and on OK no output is
    // moved to it.
    FLiveIndex << -1;
    FillList();
    lbEncoders->setCurrentRow(lbEncoders->count() - 1);
}

// Live encoder 2 is looked for as format 9 (7 + 2). The index must be one of the live list, not a
// row of the dialog, as the two differ once an entry has been deleted.
int TCustomEncodersFrm::OutputUsing(int ALive) const
{
    if (ALive < 0 || !BroadcastSettings)
        return -1;
    TBroadcastOutputs *outs = BroadcastSettings->BOutputs;
    for (int i = 0; i < outs->Count(); ++i)
        if (outs->Items(i)->iFormat == 7 + ALive)
            return i;
    return -1;
}

void TCustomEncodersFrm::btDeleteClick()
{
    const int row = lbEncoders->currentRow();
    if (row < 0 || row >= FCustomEncoders.Count())
        return;
    if (MyMessageBox(StrConfirm, QStringLiteral("Delete"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    {
        TBroadcastLock lock;
        // The row is translated to its live index first. An entry added in this dialog has -1
        // here, for which OutputUsing reports no user.
        if (OutputUsing(FLiveIndex[row]) >= 0) {
            MyMessageBox(QStringLiteral("This encoder is in use and cannot be deleted. "), QStringLiteral("Error"),
                         MB_OK | MB_ICONERROR);
            return;
        }
    }
    FCustomEncoders.Delete(row);
    FLiveIndex.removeAt(row);
    FillList();
}

// The result goes into the edit box rather than into the entry: the box's textChanged signal then
// stores it through EditChanged. Leaving the RTMP dialog without OK keeps the old command line.
void TCustomEncodersFrm::btRtmpClick()
{
    const int row = lbEncoders->currentRow();
    if (row < 0 || row >= FCustomEncoders.Count())
        return;
    TEncoderRtmpFrm f(this);
    if (TranslateSubFormCallback)
        TranslateSubFormCallback(&f, QStringLiteral("CustomEncoders.Rtmp.Caption"), false, QStringLiteral("Caption"));
    f.UsrDir = UsrDir;
    f.SetInitial(edCommandLine->text());
    if (f.exec() == QDialog::Accepted)
        edCommandLine->setText(f.Res());
}

void TCustomEncodersFrm::btOKClick()
{
    if (BroadcastSettings) {
        TBroadcastLock lock;
        TCustomEncoders *live = BroadcastSettings->CustomEncoders;
        // Where each live encoder went (-1: deleted).
        QList<int> moved(live->Count(), -1);
        // Turns FLiveIndex round. With live encoders A, B, C, B deleted and D added, FLiveIndex is
        // {0, 2, -1} and moved becomes {0, -1, 1}.
        for (int i = 0; i < FLiveIndex.size(); ++i)
            if (FLiveIndex[i] >= 0 && FLiveIndex[i] < moved.size())
                moved[FLiveIndex[i]] = i;
        TBroadcastOutputs *outs = BroadcastSettings->BOutputs;
        // An output given a deleted encoder meanwhile keeps the dialog open.
        for (int live0 = 0; live0 < moved.size(); ++live0)
            if (moved[live0] < 0 && OutputUsing(live0) >= 0) {
                MyMessageBox(QStringLiteral("This encoder is in use and cannot be deleted. "), QStringLiteral("Error"),
                             MB_OK | MB_ICONERROR);
                return;
            }
        // Each output is visited once and its number computed from the old one, so a shifted
        // number is not shifted again. In the example above an output on C goes from format 9 to
        // 8. Formats below 7, or past the live list, stay as they are.
        for (int i = 0; i < outs->Count(); ++i) {
            TBroadcastOutput *o = outs->Items(i);
            const int old = o->iFormat - 7;
            if (old >= 0 && old < moved.size() && moved[old] >= 0)
                o->iFormat = 7 + moved[old];
        }
        live->Assign(&FCustomEncoders);
        // Copy and live list are now the same, so each entry's live index is its own position.
        for (int i = 0; i < FLiveIndex.size(); ++i)
            FLiveIndex[i] = i;
    }
    accept();
}

// The fields are set before exec because the first show reads them. The dialog's result is not
// needed: OK has already written to ASettings by the time exec returns.
void ShowCustomEncoders(QWidget *AOwner, TBroadcastSettings *ASettings, const QString &AUsrDir,
                        const TCustomEncodersFrm::TTranslateCallback &ATranslate)
{
    TCustomEncodersFrm f(AOwner);
    f.BroadcastSettings = ASettings;
    f.UsrDir = AUsrDir;
    f.StrConfirm = InterfaceString(31);
    f.TranslateSubFormCallback = ATranslate;
    f.exec();
}
