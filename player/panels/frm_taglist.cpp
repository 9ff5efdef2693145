/*
 * Three dialogs for track tags: one edits a master list of coloured tags and ticks those that
 * apply, one edits a single tag, one picks tags to remove. In the first, FTags holds the master
 * list in file order and LV shows the part that matches the filter; each row carries its index
 * into FTags, so every change to FTags must be followed by FillList. SetTagsFN loads the list,
 * SetSelectedTags sets the ticks, and done writes the list back even after Cancel.
 * RegisterTagDialogs hands the first and last to TTagsList as callbacks.
 */
#include "player/panels/frm_taglist.h"

#include "controls/tagslist.h"
#include "core/boundedread.h"
#include "core/exception.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "core/utils.h"
#include "data/ui/tags_vctags_widgets.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStyledItemDelegate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc {

namespace {

// The largest tags file SetTagsFN accepts: 16 << 20 is 16,777,216 bytes, or 16 MiB.
constexpr qint64 MaxTagsFileBytes = 16 << 20;
const QString GNoSource = QStringLiteral("Tag list source not set");

// Square brackets enclose the name in the tags file, so a name must not contain them: "[Rock]
// live" becomes "Rock live".
QString StripBrackets(QString S)
{
    S.remove(QLatin1Char('['));
    S.remove(QLatin1Char(']'));
    return S;
}

// A check box picture: a square frame, with a tick when checked.
QPixmap CheckPicture(bool AChecked, bool ADark)
{
    const int side = ScaleByDPI(13);
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor frame = ADark ? QColor(0xC8, 0xC8, 0xC8) : QColor(0x50, 0x50, 0x50);
    p.setPen(QPen(frame, ScaleByDPI(1)));
    p.setBrush(ADark ? QColor(0x1E, 0x1E, 0x1E) : QColor(Qt::white));
    // The half-pixel inset puts a one-pixel pen on pixel centres, which keeps the antialiased
    // frame sharp. The tick below is given in fractions of the side, so it scales with the box.
    p.drawRect(QRectF(0.5, 0.5, side - 1.0, side - 1.0));
    if (AChecked) {
        p.setPen(QPen(ADark ? QColor(0x8C, 0xD2, 0xFF) : QColor(0x00, 0x5A, 0xB4), ScaleByDPI(2)));
        p.drawPolyline(QPolygonF({QPointF(side * 0.22, side * 0.52), QPointF(side * 0.42, side * 0.72),
                                  QPointF(side * 0.78, side * 0.28)}));
    }
    return pm;
}

// Rows drawn as chips (with the check picture fitting the list's background when the rows
// have boxes); a click on the picture toggles the row.
class TTagChipDelegate : public QStyledItemDelegate
{
public:
    // AColor: a row's chip colour.
    TTagChipDelegate(QObject *AParent, std::function<TColor(const QModelIndex &)> AColor)
        : QStyledItemDelegate(AParent), FColor(std::move(AColor))
    {
        // The checked picture goes first and the unchecked one second; paint relies on this order
        // for its indexes 0 and 1.
        for (bool dark : {false, true})
            (dark ? ilDark : ilLight) = {CheckPicture(true, dark), CheckPicture(false, dark)};
    }
    QList<QPixmap> ilLight, ilDark;

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        // Works on a copy, since the option passed in is const and initStyleOption has to fill in
        // the row's text, font and state.
        QStyleOptionViewItem opt = AOption;
        initStyleOption(&opt, AIndex);
        TTagsImageParams params;
        params.BgColor = QColorToTColor(opt.palette.color(QPalette::Base));
        // The pictures follow the list's actual background rather than a theme setting: a
        // luminance below 100 takes the set drawn for dark backgrounds.
        params.ImageList = ColorLuminance(params.BgColor) < 100 ? &ilDark : &ilLight;
        params.IdxChecked = 0;
        params.IdxUnchecked = 1;
        // The standard painting runs only if this is still true after the chip drawing.
        bool defaultDraw = true;
        TVcTagsWidgets::LVCustomDrawItemProc(APainter, opt, AIndex, defaultDraw, params, FColor(AIndex));
        if (defaultDraw)
            QStyledItemDelegate::paint(APainter, AOption, AIndex);
    }
    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        // Only the height is fixed; the width still follows the row's text.
        return {QStyledItemDelegate::sizeHint(AOption, AIndex).width(), ScaleByDPI(18)};
    }
    // Handles the mouse on checkable rows only. A press or double-click on the picture is consumed
    // without effect and the release does the toggling, so one click toggles once. A click
    // elsewhere in the row returns false and leaves the box alone.
    bool editorEvent(QEvent *AEvent, QAbstractItemModel *AModel, const QStyleOptionViewItem &AOption,
                     const QModelIndex &AIndex) override
    {
        const QEvent::Type t = AEvent->type();
        if (!(AIndex.flags() & Qt::ItemIsUserCheckable) ||
            (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick))
            return QStyledItemDelegate::editorEvent(AEvent, AModel, AOption, AIndex);
        const auto *me = static_cast<QMouseEvent *>(AEvent);
        if (me->button() != Qt::LeftButton || !InPicture(AOption, me->position().toPoint()))
            return false;
        if (t == QEvent::MouseButtonRelease) {
            const bool on = AIndex.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            AModel->setData(AIndex, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        return true;
    }
    // The picture's square at the row's left, as the chip drawing leaves it.
    static bool InPicture(const QStyleOptionViewItem &AOption, const QPoint &APos)
    {
        // The square is as wide as the font is high plus two scaled margins: at 100% scaling a
        // 15-pixel font gives 18, so the first 18 pixels of the row react. It has to match where
        // the chip drawing puts the picture, or clicks would miss it.
        const int side = QFontMetrics(AOption.font).height() + ScaleByDPI(2) + ScaleByDPI(1);
        return APos.x() >= AOption.rect.left() && APos.x() < AOption.rect.left() + side &&
               AOption.rect.contains(APos);
    }

private:
    std::function<TColor(const QModelIndex &)> FColor;
};

// The tags dialog's list: a row dropped on another row moves its tag there.
class TTagListView : public QListWidget
{
public:
    TTagListView(TTagListEditFrm *AForm) : QListWidget(AForm), FForm(AForm)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::InternalMove);
        setAutoScroll(true);
    }

protected:
    // Replaces the list widget's own row move: the order lives in FTags, so the form moves the tag
    // there and rebuilds the rows. Drops from other widgets are refused.
    void dropEvent(QDropEvent *AEvent) override
    {
        if (AEvent->source() != this) {
            AEvent->ignore();
            return;
        }
        // A drop below the last row gives -1 here, which DropRow takes as the last row.
        const int target = indexAt(AEvent->position().toPoint()).row();
        const int dragged = currentRow();
        // The view removes the dragged row itself after a drag that ends as a move. Reporting
        // IgnoreAction prevents that, since DropRow has already rebuilt the list.
        AEvent->setDropAction(Qt::IgnoreAction);
        AEvent->accept();
        if (dragged >= 0)
            FForm->DropRow(dragged, target);
    }

private:
    TTagListEditFrm *FForm;
};

} // namespace

// Each tag becomes two lines: a tag "Rock" with colour 255 gives "[Rock]" and "Color=255". The
// three leading bytes are the UTF-8 byte order mark; an empty list gives just these.
QByteArray TagsListFileText(const TVcTrackTags &ATags)
{
    QString text;
    for (const TVcTrackTag &t : ATags)
        text += QStringLiteral("[%1]\r\nColor=%2\r\n").arg(StripBrackets(t.Name)).arg(qint64(t.Color));
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// ---- the tag editor -----------------------------------------------------------------------

TEditTagFrm::TEditTagFrm(const TVcTrackTags &ATags, int AEditIdx, QWidget *AOwner)
    : QDialog(AOwner), FTags(ATags), FEditIdx(AEditIdx)
{
    setObjectName(QStringLiteral("EditTagFrm"));
    setWindowTitle(QStringLiteral("Tag"));
    auto *root = new QVBoxLayout(this);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    cbColor = new QPushButton(this);
    cbColor->setObjectName(QStringLiteral("cbColor"));
    auto *more = new QPushButton(QStringLiteral("..."), this);
    more->setObjectName(QStringLiteral("Button3"));
    auto *row = new QHBoxLayout;
    row->addWidget(cbColor, 1);
    row->addWidget(more);
    root->addWidget(edName);
    root->addLayout(row);
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bb->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Button1"));
    bb->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Button2"));
    root->addWidget(bb);
    // Cancelling the colour dialog yields an invalid colour, and the present one is kept.
    auto pick = [this] {
        const QColor c = QColorDialog::getColor(TColorToQColor(FColor), this);
        if (c.isValid())
            SetColor(QColorToTColor(c));
    };
    connect(cbColor, &QPushButton::clicked, this, pick);
    connect(more, &QPushButton::clicked, this, pick);
    // OK goes through AcceptedName, which shows its own message, so the dialog stays open until
    // the name is usable.
    connect(bb, &QDialogButtonBox::accepted, this, [this] {
        if (!AcceptedName().isEmpty())
            accept();
    });
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    SetColor(0xFFFFFF);
    TVcTags::CallInitFormCallback(this);
}

void TEditTagFrm::SetColor(TColor AValue)
{
    // FColor is the value that counts; the button only displays it, as "#rrggbb" on that colour,
    // with a text colour chosen to go with it.
    FColor = AValue;
    const QColor c = TColorToQColor(AValue);
    cbColor->setText(c.name());
    cbColor->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2}")
                               .arg(c.name(), TColorToQColor(TVcTags::GetTrackTagFontColor(AValue)).name()));
}

// Returns the name without brackets, or an empty text after telling the user what is wrong. The
// brackets go first, so "[]" counts as empty. edName itself is not changed.
QString TEditTagFrm::AcceptedName()
{
    const QString name = StripBrackets(edName->text());
    if (name.isEmpty()) {
        MyMessageBox(QStringLiteral("Tag name can not be empty."), QStringLiteral("Add tag"), MB_ICONWARNING);
        return {};
    }
    // Names are compared without case. The tag being edited is left out, so "rock" can be changed
    // to "Rock"; for a new tag FEditIdx is -1 and all entries are compared.
    for (int i = 0; i < FTags.size(); ++i)
        if (i != FEditIdx && FTags[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
            MyMessageBox(QStringLiteral("A tag with this name already exists."), QStringLiteral("Add tag"),
                         MB_ICONWARNING);
            return {};
        }
    return name;
}

// ---- the tags dialog ------------------------------------------------------------------------

TTagListEditFrm::TTagListEditFrm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("TagListEditFrm"));
    setWindowTitle(QStringLiteral("Tags"));
    setMinimumSize(290, 200);
    resize(300, 320);
    auto *root = new QVBoxLayout(this);
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    // The selector's texts are the two hidden labels' (translated) captions.
    auto *s0 = new QLabel(QStringLiteral("Include"), this);
    s0->setObjectName(QStringLiteral("s0"));
    s0->hide();
    auto *s1 = new QLabel(QStringLiteral("Exclude"), this);
    s1->setObjectName(QStringLiteral("s1"));
    s1->hide();
    // Must run before addItems: the callback may change the labels' captions, and the selector
    // copies them only once.
    TVcTags::CallInitFormCallback(this);
    // The order matters, as RegisterTagDialogs uses index 0 for Include and 1 for Exclude.
    cbType->addItems({s0->text(), s1->text()});
    cbType->setVisible(false);
    root->addWidget(cbType);
    LV = new TTagListView(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    root->addWidget(LV, 1);
    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setClearButtonEnabled(true);
    root->addWidget(edFilter);
    auto *tools = new QHBoxLayout;
    auto tool = [this, tools](const char *AName, const QString &AText) {
        auto *b = new QPushButton(AText, this);
        b->setObjectName(QLatin1String(AName));
        // An auto-default button takes over Enter while it has the focus; without this, Enter
        // would press a tool instead of OK.
        b->setAutoDefault(false);
        tools->addWidget(b);
        return b;
    };
    btAdd = tool("btAdd", QStringLiteral("+"));
    btEdit = tool("btEdit", QStringLiteral("Edit"));
    btDelete = tool("btDelete", QStringLiteral("Delete"));
    tools->addStretch();
    btCheckAll = tool("btCheckAll", QStringLiteral("Check all"));
    root->addLayout(tools);
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bb->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Button1"));
    bb->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Button2"));
    root->addWidget(bb);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edFilter, &QLineEdit::textChanged, this, &TTagListEditFrm::FillList);
    connect(btAdd, &QPushButton::clicked, this, [this] { AddOrEdit(false); });
    connect(btEdit, &QPushButton::clicked, this, [this] { AddOrEdit(true); });
    connect(btDelete, &QPushButton::clicked, this, &TTagListEditFrm::DeleteSelected);
    connect(btCheckAll, &QPushButton::clicked, this, &TTagListEditFrm::CheckAll);
    // The colour is looked up in FTags at each painting through the row's stored index. An index
    // outside the list falls back to white instead of reading past the end.
    LV->setItemDelegate(new TTagChipDelegate(LV, [this](const QModelIndex &AIndex) {
        const int i = AIndex.data(Qt::UserRole).toInt();
        return i >= 0 && i < FTags.size() ? FTags[i].Color : TColor(0xFFFFFF);
    }));
    // Rows are refilled with signals blocked: what reaches here is a box toggled.
    connect(LV, &QListWidget::itemChanged, this, [this] { FLastCheck = TickCount(); });
    connect(LV, &QListWidget::itemDoubleClicked, this, &TTagListEditFrm::RowDoubleClicked);
}

void TTagListEditFrm::RowDoubleClicked()
{
    // The second click of a double-click on a box only follows the toggle the first made.
    if (TickCount() - FLastCheck <= 200)
        return;
    QListWidgetItem *sel = LV->currentItem();
    // The current item can exist without being selected, so both are checked.
    if (!sel || !sel->isSelected())
        return;
    // The row is ticked before accept, because done collects the ticked rows: a double-click adds
    // this tag to those already ticked.
    sel->setCheckState(Qt::Checked);
    accept();
}

void TTagListEditFrm::SetTagsFN(const QString &AValue)
{
    // Thrown before any member changes, so a refused call leaves the form as it was.
    if (AValue.isEmpty())
        throw Exception(GNoSource);
    FTagsFN = AValue;
    FFileUnreadable = false;
    FTags.clear();
    QByteArray probe;
    QString err;
    // The probe reads the file only to learn whether that works; its bytes are not used. A file
    // that does not exist is not counted as unreadable, so SaveTags may create it later.
    if (QFileInfo::exists(AValue) && !ReadRegularFileOk(AValue, MaxTagsFileBytes, probe, &err)) {
        // The file stays as it is: what could not be read is never written over.
        FFileUnreadable = true;
        MyMessageBox(QStringLiteral("Unable to load list of tags: ") + err, QStringLiteral("Error"), MB_ICONERROR);
    } else {
        FTags = TVcTags::LoadVcTrackTags(AValue);
    }
    FillList();
    TVcTagsWidgets::ReadFormPos(this, QStringLiteral("Tags.Add"));
}

void TTagListEditFrm::SetSelectedTags(const QString &AValue)
{
    // Tag names separated by tabs, the form CollectSelection also produces.
    FSelectedTags = AValue;
    FillList();
}

void TTagListEditFrm::SetShowIncludeExclude(bool AValue) { cbType->setVisible(AValue); }

void TTagListEditFrm::FillList()
{
    // Without the block, setting the ticks below would reach the itemChanged handler and count as
    // boxes the user just toggled.
    const QSignalBlocker block(LV);
    LV->clear();
    const QString filter = edFilter->text().toLower();
    QStringList selected;
    for (const QString &s : FSelectedTags.split(QLatin1Char('\t')))
        selected << s.trimmed();
    int widest = 0;
    for (int i = 0; i < FTags.size(); ++i) {
        const TVcTrackTag &t = FTags[i];
        if (!filter.isEmpty() && !t.Name.toLower().contains(filter))
            continue;
        auto *it = new QListWidgetItem(t.Name, LV);
        // The index in FTags, not the row number: with "Jazz" and "Rock" and the filter "ro", the
        // only row is 0 but stores 1. Editing, deleting, moving and colouring all go through it.
        it->setData(Qt::UserRole, i);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        // Ticks ignore case and surrounding blanks, so a selected "rock " still ticks "Rock".
        it->setCheckState(selected.contains(t.Name.trimmed(), Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
        widest = std::max(widest, LV->fontMetrics().horizontalAdvance(t.Name));
    }
    // The width of the longest name is kept between 100 and 300 before 32 is added: at 100%
    // scaling 250 gives 282, 500 gives 332 and an empty list 132.
    LV->setMinimumWidth(std::clamp(widest, ScaleByDPI(100), ScaleByDPI(300)) + ScaleByDPI(32));
}

void TTagListEditFrm::CollectSelection()
{
    QStringList names;
    for (int i = 0; i < LV->count(); ++i)
        if (LV->item(i)->checkState() == Qt::Checked)
            names << LV->item(i)->text().trimmed();
    FSelectedTags = names.join(QLatin1Char('\t'));
}

void TTagListEditFrm::CheckAll()
{
    // Unticks the rows only when all of them are ticked; with two of three ticked, all three end
    // up ticked. Only the rows in LV count, so a filter limits the change.
    bool all = true;
    for (int i = 0; i < LV->count(); ++i)
        all = all && LV->item(i)->checkState() == Qt::Checked;
    for (int i = 0; i < LV->count(); ++i)
        LV->item(i)->setCheckState(all ? Qt::Unchecked : Qt::Checked);
}

void TTagListEditFrm::DeleteSelected()
{
    if (MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Delete tag"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    const QListWidgetItem *it = LV->currentItem();
    if (!it || !it->isSelected())
        return;
    FTags.removeAt(it->data(Qt::UserRole).toInt());
    // Removing an entry shifts the indexes of those after it, so the rows have to be rebuilt
    // before they are used again. The file changes only when the dialog closes.
    FillList();
}

// AEditor, when given, takes the place of the modal run: it fills in the editor and its result
// decides whether the change is taken over.
void TTagListEditFrm::AddOrEdit(bool AEdit, const std::function<bool(TEditTagFrm &)> &AEditor)
{
    const QListWidgetItem *sel = LV->currentItem() && LV->currentItem()->isSelected() ? LV->currentItem() : nullptr;
    if (AEdit && !sel)
        return;
    // -1 marks a new tag, which lets the editor compare its name with all existing ones.
    const int idx = AEdit ? sel->data(Qt::UserRole).toInt() : -1;
    TEditTagFrm e(FTags, idx, this);
    if (AEdit) {
        e.edName->setText(FTags[idx].Name);
        e.SetColor(FTags[idx].Color);
    } else {
        // A new tag starts with the colour of the selected tag, or with a fixed one when nothing
        // is selected.
        e.SetColor(sel ? FTags[sel->data(Qt::UserRole).toInt()].Color : TColor(0xFF0000));
    }
    const bool ok = AEditor ? AEditor(e) : e.exec() == QDialog::Accepted;
    if (!ok)
        return;
    // Stripped again here, because AcceptedName returns the cleaned name without writing it back
    // to edName.
    const QString name = StripBrackets(e.edName->text());
    if (AEdit)
        FTags[idx] = {name, e.Color()};
    else
        FTags.append({name, e.Color()});
    FillList();
}

void TTagListEditFrm::DropRow(int ADragged, int ATarget)
{
    if (ADragged < 0 || ADragged >= LV->count() || LV->count() == 0)
        return;
    // Rows are turned into FTags indexes first, since the two differ while a filter is set.
    const int from = LV->item(ADragged)->data(Qt::UserRole).toInt();
    // A target outside the rows means the last row shown. The count check above guarantees there
    // is one.
    const int to = LV->item(ATarget >= 0 && ATarget < LV->count() ? ATarget : LV->count() - 1)->data(Qt::UserRole).toInt();
    if (from == to)
        return;
    // The tag ends up at index "to" and those between close up: moving 0 to 2 turns A, B, C, D
    // into B, C, A, D.
    FTags.move(from, to);
    FillList();
    // FillList made new rows, so the moved tag is found again by its new index and becomes the
    // current row.
    for (int i = 0; i < LV->count(); ++i)
        if (LV->item(i)->data(Qt::UserRole).toInt() == to)
            LV->setCurrentRow(i);
}

bool TTagListEditFrm::SaveTags()
{
    if (FTagsFN.isEmpty())
        throw Exception(GNoSource);
    // After a failed read FTags started out empty, so writing it would replace the file's tags
    // with just the few added since.
    if (FFileUnreadable) {
        MyMessageBox(QStringLiteral("The tags list \"%1\" could not be read, so the changes to it are not saved.")
                         .arg(FTagsFN),
                     QStringLiteral("Error"), MB_ICONWARNING);
        return false;
    }
    try {
        WriteFileAtomically(FTagsFN, TagsListFileText(FTags));
    } catch (const Exception &e) {
        MyMessageBox(e.Message(), QStringLiteral("Error"), MB_ICONERROR);
        return false;
    }
    return true;
}

void TTagListEditFrm::done(int AResult)
{
    // Collected only on OK; after Cancel the selection remains what SetSelectedTags set.
    if (AResult == QDialog::Accepted)
        CollectSelection();
    // The master list's edits stay, whichever way the dialog closes.
    if (!FSaved) {
        // Set before saving, so a further done, for instance while SaveTags shows a message, does
        // not save a second time.
        FSaved = true;
        SaveTags();
        TVcTagsWidgets::WriteFormPos(this, QStringLiteral("Tags.Add"));
    }
    QDialog::done(AResult);
}

// ---- the delete dialog ----------------------------------------------------------------------

TTagDeleteFrm::TTagDeleteFrm(const QStringList &ATags, const QHash<QString, TColor> &AColors, QWidget *AOwner)
    : QDialog(AOwner)
{
    setObjectName(QStringLiteral("TagDeleteFrm"));
    setWindowTitle(QStringLiteral("Delete tags"));
    setMinimumSize(200, 150);
    resize(208, 243);
    auto *root = new QVBoxLayout(this);
    LV = new QListWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keys are lowered here and names are lowered on lookup, so a tag finds its colour whatever
    // the case. A tag without a colour gets white.
    QHash<QString, TColor> colors;
    for (auto it = AColors.cbegin(); it != AColors.cend(); ++it)
        colors.insert(it.key().toLower(), it.value());
    for (const QString &t : ATags)
        (new QListWidgetItem(t, LV))->setData(Qt::UserRole, uint(colors.value(t.toLower(), 0xFFFFFF)));
    // In this dialog Qt::UserRole holds a row's colour and not an index as in the tags dialog, so
    // the callback has no list to look into and returns clNone.
    LV->setItemDelegate(new TTagChipDelegate(LV, [](const QModelIndex &) { return clNone; }));
    root->addWidget(LV, 1);
    auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bb->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Button3"));
    bb->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Button4"));
    root->addWidget(bb);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(LV, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // finished is emitted for OK and Cancel alike, so the window's position is kept either way.
    connect(this, &QDialog::finished, this, [this] { TVcTagsWidgets::WriteFormPos(this, QStringLiteral("Tags.Delete")); });
    TVcTags::CallInitFormCallback(this);
    TVcTagsWidgets::ReadFormPos(this, QStringLiteral("Tags.Delete"));
}

// Returns the highlighted rows in list order; nothing is ticked in this dialog. The list is empty
// when no row is selected.
QStringList TTagDeleteFrm::SelectedTags() const
{
    QStringList l;
    for (int i = 0; i < LV->count(); ++i)
        if (LV->item(i)->isSelected())
            l << LV->item(i)->text();
    return l;
}

void RegisterTagDialogs()
{
    TTagsList::SetTagDialogs(
        [](TTagsList *AOwner, const TTagSelectRequest &ARequest, TTagSelectResult &AResult) {
            TTagListEditFrm f(AOwner ? AOwner->window() : nullptr);
            f.setFont(ARequest.Font);
            try {
                // An empty file name throws. The error is shown here and the call returns false
                // with AResult untouched.
                f.SetTagsFN(ARequest.TagsFN);
            } catch (const Exception &e) {
                ShowErrorMessage(e.Message());
                return false;
            }
            f.SetSelectedTags(ARequest.SelectedTags);
            f.SetShowIncludeExclude(ARequest.ShowIncludeExclude);
            f.cbType->setCurrentIndex(ARequest.Exclude ? 1 : 0);
            // Cancel discards only the selection: by now done has already tried to save the edits
            // to the master list.
            if (f.exec() != QDialog::Accepted)
                return false;
            AResult.SelectedTags = f.SelectedTags();
            AResult.Exclude = f.cbType->currentIndex() == 1;
            return true;
        },
        [](TTagsList *AOwner, const QFont &AFont, const QStringList &ATags, const QHash<QString, TColor> &AColors,
           QStringList &ARemove) {
            TTagDeleteFrm f(ATags, AColors, AOwner ? AOwner->window() : nullptr);
            f.setFont(AFont);
            if (f.exec() != QDialog::Accepted)
                return false;
            // ARemove is written only after OK, so a cancelled dialog leaves the caller's list
            // alone.
            ARemove = f.SelectedTags();
            return true;
        });
}

} // namespace vc
