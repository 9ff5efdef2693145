/*
 * Edits ten quick-jingle paths and their playback settings in a dialog, and reads and writes the
 * list files that hold such a set of paths. The constructor builds the controls, connects their
 * signals and then fills them from the profile. After that the tree is the working copy: choosing,
 * clearing and loading change its rows, and saving a list reads them back. OK copies the rows and
 * the settings to the profile and runs the static callback if one is set.
 */
#include "player/panels/frm_jinlist.h"

#include "core/boundedread.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "playback/m3u.h"
#include "player/panels/frm_prelisten.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStringDecoder>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace vc {

std::function<void()> TfrmJinList::CheckJingles;

namespace {

// The reader, the writer, the rows and the store loop all count to this, so a list has ten entries
// whatever its source.
constexpr int SlotCount = 10;
// 1,048,576 bytes, the size limit handed to the file read.
constexpr qint64 MaxListBytes = 1 << 20;

// mkpath also makes missing parent folders and succeeds when the folder is already there, so each
// list dialog can ask for it anew.
QString JinglesFolder()
{
    const QString d = UsrDir() + QStringLiteral("Presets/Jingles");
    QDir().mkpath(d);
    return d;
}

// A byte order mark decides the encoding; without one encodingForData returns nothing and the
// bytes are taken as ANSI text.
QString DecodeList(const QByteArray &ABytes)
{
    const auto bom = QStringConverter::encodingForData(ABytes);
    if (bom) {
        QStringDecoder dec(*bom, QStringDecoder::Flag::ConvertInitialBom);
        QString s = dec.decode(ABytes);
        // ConvertInitialBom passes the mark through as U+FEFF. Left in, it would become the first
        // character of the first slot's path.
        if (s.startsWith(QChar(0xFEFF)))
            s.remove(0, 1);
        return s;
    }
    return AnsiToString(ABytes);
}

} // namespace

// ASlots is cleared only after the read has succeeded, so on failure the caller's list is
// untouched.
bool ReadJingleList(const QString &AFileName, QStringList &ASlots, QString *AError)
{
    QByteArray data;
    if (!ReadRegularFileOk(AFileName, MaxListBytes, data, AError))
        return false;
    // Splitting at LF and then dropping a trailing CR accepts both line endings. "a\r\nb\r\n"
    // splits into "a\r", "b\r" and "", which ends as "a" and "b"; the other eight slots are empty.
    QStringList lines = DecodeList(data).split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // The line ending after the last line starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    ASlots.clear();
    // value() gives an empty string past the end, so a short file needs no check here.
    for (int i = 0; i < SlotCount; ++i)
        ASlots << lines.value(i);
    return true;
}

// A line's position is its slot number, so empty slots are written as empty lines. A list shorter
// than ten is padded: an empty one gives the mark and ten line endings, 2 + 10 * 4 = 42 bytes.
void WriteJingleList(const QString &AFileName, const QStringList &ASlots)
{
    QString text;
    for (int i = 0; i < SlotCount; ++i)
        text += ASlots.value(i) + QStringLiteral("\r\n");
    // This mark is what lets DecodeList recognise the file as UTF-16LE.
    QByteArray out("\xFF\xFE", 2);
    for (const QChar c : text) {
        // Low byte first, whatever the machine's own byte order: "A" (U+0041) becomes 41 00. A
        // character outside the basic plane is two QChars and so takes four bytes.
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    WriteFileAtomically(AFileName, out);
}

TfrmJinList::TfrmJinList(TProfileStd *AProfile, QWidget *AOwner) : QDialog(AOwner), FProfile(AProfile)
{
    setObjectName(QStringLiteral("frmJinList"));
    setWindowTitle(QStringLiteral("Jingles list"));
    auto *g = new QGridLayout(this);
    auto *label1 = new QLabel(QStringLiteral("Джинглы:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto *label2 = new QLabel(QStringLiteral("Список:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(3);
    ListView1->setHeaderHidden(true);
    ListView1->setRootIsDecorated(false);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setColumnWidth(0, 20);
    ListView1->setColumnWidth(1, 259);
    // The hidden column holds the full path and is the one Slots() reads; column 1 shows just the
    // file name.
    ListView1->setColumnHidden(2, true);
    auto button = [this](const char *AName, const QString &AText) {
        auto *b = new QPushButton(AText, this);
        b->setObjectName(QLatin1String(AName));
        // Without this, Enter on a focused button would press that button instead of the dialog's
        // default one.
        b->setAutoDefault(false);
        return b;
    };
    Button1 = button("Button1", QStringLiteral("Выбрать..."));
    Button2 = button("Button2", QStringLiteral("Удалить"));
    Button3 = button("Button3", QStringLiteral("Прослушать"));
    Button4 = button("Button4", QStringLiteral("Загрузить..."));
    Button5 = button("Button5", QStringLiteral("Сохранить..."));
    auto *label3 = new QLabel(QStringLiteral("Уровень эфира при запуске джингла:"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    tbVolume = new QSlider(Qt::Horizontal, this);
    tbVolume->setObjectName(QStringLiteral("tbVolume"));
    tbVolume->setRange(0, 100);
    lbVol = new QLabel(this);
    lbVol->setObjectName(QStringLiteral("lbVol"));
    chOneJingle = new QCheckBox(QStringLiteral("Play only one jingle at a time"), this);
    chOneJingle->setObjectName(QStringLiteral("chOneJingle"));
    auto fadeBox = [this](const char *AName) {
        auto *b = new QDoubleSpinBox(this);
        b->setObjectName(QLatin1String(AName));
        b->setDecimals(1);
        b->setRange(0, 10);
        b->setSingleStep(0.1);
        return b;
    };
    nbJinFI = fadeBox("nbJinFI");
    nbJinFO = fadeBox("nbJinFO");
    auto *lbFI = new QLabel(QStringLiteral("Jingle fade in time"), this);
    lbFI->setObjectName(QStringLiteral("lbJinFI"));
    auto *lbFO = new QLabel(QStringLiteral("Jingle fade out time"), this);
    lbFO->setObjectName(QStringLiteral("lbJinFO"));
    auto *sec1 = new QLabel(QStringLiteral("sec"), this);
    sec1->setObjectName(QStringLiteral("lb003"));
    auto *sec2 = new QLabel(QStringLiteral("sec"), this);
    sec2->setObjectName(QStringLiteral("lb004"));
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bb->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Button6"));
    bb->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Button7"));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {Button1, Button2, Button3})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(label2);
    buttons->addWidget(Button4);
    buttons->addWidget(Button5);
    g->addWidget(label1, 0, 0);
    g->addWidget(ListView1, 1, 0);
    g->addLayout(buttons, 1, 1);
    auto *vol = new QHBoxLayout;
    vol->addWidget(label3);
    vol->addWidget(tbVolume, 1);
    vol->addWidget(lbVol);
    g->addLayout(vol, 2, 0, 1, 2);
    g->addWidget(chOneJingle, 3, 0, 1, 2);
    auto *fades = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(lbFI), static_cast<QWidget *>(nbJinFI), static_cast<QWidget *>(sec1)})
        fades->addWidget(w);
    fades->addSpacing(12);
    for (QWidget *w : {static_cast<QWidget *>(lbFO), static_cast<QWidget *>(nbJinFO), static_cast<QWidget *>(sec2)})
        fades->addWidget(w);
    fades->addStretch();
    g->addLayout(fades, 4, 0, 1, 2);
    g->addWidget(bb, 5, 0, 1, 2);

    // The profile is written before accept(), so it is up to date when exec() returns to the
    // caller.
    connect(bb, &QDialogButtonBox::accepted, this, [this] {
        StoreToProfile();
        accept();
    });
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TfrmJinList::UpdateButtons);
    // Both signals are needed: ChooseFile moves the current row without changing the selection,
    // and UpdateButtons depends on both.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, &TfrmJinList::UpdateButtons);
    // Shared by the button and the double click. A cancelled file dialog returns an empty name,
    // which leaves the slot alone.
    auto choose = [this] {
        const QString f = QFileDialog::getOpenFileName(this, {}, LastDir, GetAudioFileFilter());
        if (!f.isEmpty())
            ChooseFile(f);
        raise();
    };
    connect(Button1, &QPushButton::clicked, this, choose);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, choose);
    connect(Button2, &QPushButton::clicked, this, &TfrmJinList::ClearSelected);
    connect(Button3, &QPushButton::clicked, this, [this] {
        const QTreeWidgetItem *it = ListView1->currentItem();
        if (it && !it->text(2).isEmpty())
            ShowPrelisten(it->text(2), nullptr);
    });
    const QString filter = QStringLiteral("Jingles list (*.lst)");
    connect(Button4, &QPushButton::clicked, this, [this, filter] {
        const QString f = QFileDialog::getOpenFileName(this, {}, JinglesFolder(), filter);
        if (!f.isEmpty())
            LoadList(f);
        raise();
    });
    connect(Button5, &QPushButton::clicked, this, [this, filter] {
        QFileDialog d(this, {}, JinglesFolder(), filter);
        d.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets this one: "morning" is saved as "morning.lst".
        d.setDefaultSuffix(QStringLiteral("lst"));
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            SaveList(d.selectedFiles().first());
        raise();
    });
    // The on-air level is the profile's as soon as the bar moves, also when cancelled.
    connect(tbVolume, &QSlider::valueChanged, this, [this](int AValue) {
        lbVol->setText(QString::number(AValue));
        if (FProfile)
            FProfile->JVol = AValue;
    });

    // The design texts; the language file gives the station's own.
    TranslateForm(this, QStringLiteral("JinList.Captions"), false);
    QStringList files;
    if (const TProfileStd *p = FProfile) {
        // A profile with fewer than ten entries shows the rest as empty; it is not extended until
        // StoreToProfile.
        for (int i = 0; i < SlotCount; ++i)
            files << (i < p->Jingles->Count() ? p->Jingles->GetItem(i)->Value : QString());
        // The signal is already connected, so a changed value goes straight back to the profile. A
        // stored 120 is clipped to 100 by the bar, and JVol becomes 100.
        tbVolume->setValue(p->JVol);
        // Set by hand because a level of 0 equals the bar's initial value and emits no
        // valueChanged.
        lbVol->setText(QString::number(p->JVol));
        // The profile keeps milliseconds and the box shows seconds with one decimal: 1500 appears
        // as 1.5, while 1234 appears as 1.2 and is stored as 1200 on OK.
        nbJinFI->setValue(p->JingleFadeIn / 1000.0);
        nbJinFO->setValue(p->JingleFadeOut / 1000.0);
        chOneJingle->setChecked(p->JingleOnlyOne);
    }
    FillRows(files);
    UpdateButtons();
}

// Rebuilds all ten rows. clear() deletes the old items together with the current row and the
// selection, so no item pointer may be kept across this call.
void TfrmJinList::FillRows(const QStringList &ASlots)
{
    ListView1->clear();
    for (int i = 0; i < SlotCount; ++i) {
        const QString path = ASlots.value(i);
        auto *it = new QTreeWidgetItem(ListView1);
        // Rows 0 to 8 are labelled 1 to 9 and the tenth is labelled 0.
        it->setText(0, QString::number((i + 1) % 10));
        it->setText(1, path.isEmpty() ? QString() : QFileInfo(path).fileName());
        it->setText(2, path);
    }
}

// The current row must also be selected. After ChooseFile has moved on to an unselected row, the
// three buttons are therefore disabled.
void TfrmJinList::UpdateButtons()
{
    const bool sel = ListView1->currentItem() && ListView1->currentItem()->isSelected();
    for (QPushButton *b : {Button1, Button2, Button3})
        b->setEnabled(sel);
}

QStringList TfrmJinList::Slots() const
{
    QStringList l;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        l << ListView1->topLevelItem(i)->text(2);
    return l;
}

// Keeps the shown name and the hidden path in step. An index outside the list finds no item and
// does nothing.
void TfrmJinList::SetSlot(int AIndex, const QString &APath)
{
    if (QTreeWidgetItem *it = ListView1->topLevelItem(AIndex)) {
        it->setText(1, APath.isEmpty() ? QString() : QFileInfo(APath).fileName());
        it->setText(2, APath);
    }
}

// Works on the current row whether it is selected or not, unlike ClearSelected. On the last row
// the current row stays where it is.
void TfrmJinList::ChooseFile(const QString &AFile)
{
    QTreeWidgetItem *it = ListView1->currentItem();
    if (!it)
        return;
    const int row = ListView1->indexOfTopLevelItem(it);
    SetSlot(row, AFile);
    // The keyboard goes on to the next slot; the selection stays.
    if (row < SlotCount - 1) {
        // NoUpdate moves only the current index; the tree's setCurrentItem would select the next
        // row as well.
        ListView1->selectionModel()->setCurrentIndex(ListView1->model()->index(row + 1, 0),
                                                     QItemSelectionModel::NoUpdate);
    }
    // The next audio file dialog opens in this folder.
    LastDir = QFileInfo(AFile).absolutePath();
}

void TfrmJinList::ClearSelected()
{
    if (QTreeWidgetItem *it = ListView1->currentItem(); it && it->isSelected())
        SetSlot(ListView1->indexOfTopLevelItem(it), QString());
}

// Only the rows change here; the profile takes the loaded paths on OK.
bool TfrmJinList::LoadList(const QString &AFileName)
{
    QStringList files;
    QString err;
    // A list that cannot be read leaves the files as they are.
    if (!ReadJingleList(AFileName, files, &err)) {
        MyMessageBox(QStringLiteral("An error occurred: ") + err, QStringLiteral("Error"), MB_ICONERROR);
        return false;
    }
    FillRows(files);
    UpdateButtons();
    return true;
}

// Saves the rows as they stand, including changes not yet confirmed with OK.
bool TfrmJinList::SaveList(const QString &AFileName)
{
    try {
        WriteJingleList(AFileName, Slots());
    } catch (const Exception &e) {
        MyMessageBox(QStringLiteral("An error occurred: ") + e.Message(), QStringLiteral("Error"), MB_ICONERROR);
        return false;
    }
    return true;
}

void TfrmJinList::StoreToProfile()
{
    TProfileStd *p = FProfile;
    if (!p)
        return;
    while (ListView1->topLevelItemCount() < SlotCount) {
        auto *it = new QTreeWidgetItem(ListView1);
        // The new item is already counted, so the tenth row gives 10 % 10 and is labelled 0, as in
        // FillRows.
        it->setText(0, QString::number(ListView1->topLevelItemCount() % 10));
    }
    const QStringList files = Slots();
    // Entries must exist before the loop below asks for each index up to 9.
    while (p->Jingles->Count() < SlotCount)
        p->Jingles->Add();
    for (int i = 0; i < SlotCount; ++i)
        p->Jingles->GetItem(i)->Value = files.value(i);
    // Calling an empty std::function throws, so an unset callback is skipped.
    if (CheckJingles)
        CheckJingles();
    // Back to milliseconds. The small addition protects trunc from binary rounding: a product of
    // 1499.9999999 would be cut to 1499, but with it gives 1500.
    p->JingleFadeIn = int(std::trunc(nbJinFI->value() * 1000 + 1e-6));
    p->JingleFadeOut = int(std::trunc(nbJinFO->value() * 1000 + 1e-6));
    p->JingleOnlyOne = chOneJingle->isChecked();
}

bool ShowJingleListDialog(QWidget *AOwner, TProfileStd *AProfile)
{
    TfrmJinList d(AProfile, AOwner);
    return d.exec() == QDialog::Accepted;
}

} // namespace vc
