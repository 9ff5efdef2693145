/*
 * Shows a set of tags as coloured chips and lets the user change it through dialogs that the
 * program installs once for all controls. A master list, loaded from a file or set directly,
 * supplies the colours, the spelling and the order. New tag sets pass through Ordered, which gives
 * FTags its order and drops blanks and duplicates, and then UpdateDisplayText refreshes the texts
 * and the painting. Names are compared without regard to case throughout. OnTagsChanged fires only
 * for changes made through the dialogs, not for those set by code.
 */
#include "controls/tagslist.h"

#include "core/exception.h"
#include "core/sysutils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

// The three hooks are function-local statics, created on first use and shared by every control;
// returning a reference lets the setters assign to them.
TTagsList::TTagListLoader &Loader()
{
    static TTagsList::TTagListLoader l;
    return l;
}
TTagsList::TTagSelectDialog &SelectDialog()
{
    static TTagsList::TTagSelectDialog d;
    return d;
}
TTagsList::TTagDeleteDialog &DeleteDialog()
{
    static TTagsList::TTagDeleteDialog d;
    return d;
}

// Gives 0 for an empty name or when no valid time is available, so such a file compares as
// unchanged until a time can be read.
qint64 FileTime(const QString &AFileName)
{
    if (AFileName.isEmpty())
        return 0;
    const QDateTime t = GetFileModifiedTime(AFileName);
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

// Light text on dark chips, dark text on light ones.
TColor TagFontColor(TColor ABackColor) { return ColorLuminance(ABackColor) < 150 ? 0xFFFFFF : 0x000000; }

// LayoutButtons and ChipArea both build on this width and have to agree, or chips would run under
// the buttons.
constexpr int ButtonWidth = 22;

} // namespace

void TTagsList::SetTagListLoader(TTagListLoader ALoader) { Loader() = std::move(ALoader); }

bool TTagsList::HasTagListLoader() { return bool(Loader()); }
// True when either dialog is set; each button still checks its own.
bool TTagsList::HasTagDialogs() { return SelectDialog() || DeleteDialog(); }

void TTagsList::SetTagDialogs(TTagSelectDialog ASelect, TTagDeleteDialog ADelete)
{
    SelectDialog() = std::move(ASelect);
    DeleteDialog() = std::move(ADelete);
}

TTagsList::TTagsList(QWidget *AParent) : QWidget(AParent)
{
    resize(width(), 21);
    FDelBtn = new QToolButton(this);
    FDelBtn->setText(FDelButtonCaption);
    FAddBtn = new QToolButton(this);
    FAddBtn->setText(FAddButtonCaption);
    // The delete button is created first, so without this Tab would reach it before the add
    // button.
    setTabOrder(FAddBtn, FDelBtn);
    connect(FAddBtn, &QToolButton::clicked, this, &TTagsList::AddButtonClick);
    connect(FDelBtn, &QToolButton::clicked, this, &TTagsList::DelButtonClick);
    UpdateButtonFonts();
    // A widget that is not shown yet gets its resize event later, so the buttons are placed here
    // as well.
    LayoutButtons();
}

// ---- master list and tags ------------------------------------------------------------------

void TTagsList::LoadMasterList()
{
    if (FTagsFN.isEmpty())
        throw Exception(QStringLiteral("Tags list source is not set"));
    // The time is taken before reading: if the file changes during the load, the next check sees a
    // different time and loads again.
    FTagsFileChanged = FileTime(FTagsFN);
    if (!Loader())
        return;
    // The old lists are cleared only after the loader has returned, so they survive if it throws.
    const QList<TTagDef> defs = Loader()(FTagsFN);
    FTagColors.clear();
    FTagList.clear();
    for (const TTagDef &d : defs) {
        // For a name listed twice the last colour wins, while Ordered uses the first spelling.
        FTagColors.insert(d.Name.toCaseFolded(), d.Color);
        FTagList << d.Name;
    }
}

void TTagsList::SetTagsFN(const QString &AValue)
{
    FTagsFN = AValue;
    LoadMasterList();
    FTags = Ordered(FTags);
    UpdateDisplayText();
}

void TTagsList::SetMasterTags(const QList<TTagDef> &ATags)
{
    // FTagsFN and its time stay as they are, so a later load from that file replaces these tags.
    FTagColors.clear();
    FTagList.clear();
    for (const TTagDef &d : ATags) {
        FTagColors.insert(d.Name.toCaseFolded(), d.Color);
        FTagList << d.Name;
    }
    FTags = Ordered(FTags);
    UpdateDisplayText();
}

void TTagsList::ReloadWhenChanged()
{
    // Any difference counts, not just a newer time, so putting back an older file also reloads.
    if (!FTagsFN.isEmpty() && FileTime(FTagsFN) != FTagsFileChanged)
        LoadMasterList();
}

// Known tags come first, in the order and spelling of the master list, then unknown ones as given.
// With Rock, Jazz as the master list, the input jazz, Live, ROCK, live gives Rock, Jazz, Live.
// Blank entries are dropped, but spaces around a name count in the comparison.
QStringList TTagsList::Ordered(const QStringList &ATags) const
{
    QStringList known, unknown;
    QSet<QString> wanted, seen;
    for (const QString &t : ATags)
        if (!t.trimmed().isEmpty())
            wanted.insert(t.toCaseFolded());
    for (const QString &m : FTagList) {
        const QString key = m.toCaseFolded();
        if (wanted.contains(key) && !seen.contains(key)) {
            known << m;
            seen.insert(key);
        }
    }
    for (const QString &t : ATags) {
        const QString key = t.toCaseFolded();
        if (t.trimmed().isEmpty() || seen.contains(key))
            continue;
        unknown << t;
        seen.insert(key);
    }
    return known + unknown;
}

// Ordered again because the master list may have been reloaded since FTags was set.
QString TTagsList::TagsString() const { return Ordered(FTags).join(QLatin1Char('\t')); }

void TTagsList::SetTagsString(const QString &AValue)
{
    // Has to come before Ordered, which sorts by the master list. An empty string splits into one
    // blank entry, which Ordered drops, leaving no tags.
    ReloadWhenChanged();
    FTags = Ordered(AValue.split(QLatin1Char('\t')));
    UpdateDisplayText();
}

void TTagsList::UpdateDisplayText()
{
    // Holds the tags that do not fit on the control too, so the tooltip and screen readers give
    // the full set.
    QString text;
    for (const QString &t : std::as_const(FTags))
        text += t + QLatin1Char(' ');
    setAccessibleName(text);
    setToolTip(text);
    update();
}

// ---- buttons ------------------------------------------------------------------------------------

void TTagsList::SetHideDelButton(bool AValue)
{
    FHideDelButton = AValue;
    FDelBtn->setVisible(!AValue);
    LayoutButtons();
}

void TTagsList::SetAddButtonCaption(const QString &AValue)
{
    FAddButtonCaption = AValue;
    FAddBtn->setText(AValue);
}

void TTagsList::SetDelButtonCaption(const QString &AValue)
{
    FDelButtonCaption = AValue;
    FDelBtn->setText(AValue);
}

void TTagsList::SetFrameColor(TColor AValue)
{
    FFrameColor = AValue;
    update();
}

void TTagsList::SetColor(TColor AValue)
{
    FColor = AValue;
    update();
}

void TTagsList::ShowButtons(bool AShow)
{
    FDelBtn->setVisible(AShow && !FHideDelButton);
    FAddBtn->setVisible(AShow);
    LayoutButtons();
    update();
}

// Works from the right edge: at a width of 200 the delete button starts at 178 and the add button
// at 156, or at 178 when the delete button is hidden. isHidden() is used because isVisible() is
// also false while the parent is not shown.
void TTagsList::LayoutButtons()
{
    int right = width();
    if (!FDelBtn->isHidden()) {
        FDelBtn->setGeometry(right - ButtonWidth, 0, ButtonWidth, height());
        right -= ButtonWidth;
    }
    FAddBtn->setGeometry(right - ButtonWidth, 0, ButtonWidth, height());
}

void TTagsList::UpdateButtonFonts()
{
    QFont f(QStringLiteral("Tahoma"));
    // Half the height, so 10 at a height of 21; the lower limit is there because Qt rejects a
    // pixel size of 0.
    f.setPixelSize(std::max(1, height() / 2));
    FAddBtn->setFont(f);
    FDelBtn->setFont(f);
}

void TTagsList::AddButtonClick()
{
    // Listeners run in addition to the dialog here, whereas in DelButtonClick a listener replaces
    // it.
    OnAddButtonClick(this);
    if (!SelectDialog())
        return;
    TTagSelectRequest req;
    req.Font = font();
    req.TagsFN = FTagsFN;
    req.SelectedTags = TagsString();
    req.ShowIncludeExclude = FShowIncludeExclude;
    req.Exclude = FExclude;
    TTagSelectResult res;
    if (!SelectDialog()(this, req, res))
        return;
    QStringList chosen;
    for (const QString &t : res.SelectedTags.split(QLatin1Char('\t')))
        if (!t.isEmpty() && !chosen.contains(t, Qt::CaseInsensitive))
            chosen << t;
    // Unless FReplaceOnSelect is set, the dialog can only add: with Live present and Rock chosen,
    // the result holds both.
    if (!FReplaceOnSelect)
        for (const QString &t : std::as_const(FTags))
            if (!chosen.contains(t, Qt::CaseInsensitive))
                chosen << t;
    // SetTagsString puts known tags back into master order, so this sort decides only the order of
    // the unknown ones.
    std::sort(chosen.begin(), chosen.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Loaded without comparing times, so the ordering below uses the file as it is after the
    // dialog. The check is needed because LoadMasterList throws on an empty name.
    if (!FTagsFN.isEmpty())
        LoadMasterList();
    SetTagsString(chosen.join(QLatin1Char('\t')));
    // Set before OnTagsChanged, so listeners see the new tags and the new exclude state together.
    FExclude = res.Exclude;
    OnTagsChanged(this);
}

void TTagsList::DelButtonClick()
{
    if (!OnDelButtonClick.empty()) {
        OnDelButtonClick(this);
        return;
    }
    if (!DeleteDialog())
        return;
    QStringList remove;
    if (!DeleteDialog()(this, font(), FTags, FTagColors, remove))
        return;
    for (const QString &r : std::as_const(remove))
        for (int i = 0; i < FTags.size(); ++i)
            if (FTags[i].compare(r, Qt::CaseInsensitive) == 0) {
                // Removal keeps the remaining order, so Ordered is not needed. One match per name
                // is enough, as Ordered leaves no duplicates.
                FTags.removeAt(i);
                break;
            }
    UpdateDisplayText();
    OnTagsChanged(this);
    update();
}

// ---- painting -------------------------------------------------------------------------------

QColor TTagsList::BackColor() const { return vc::TColorToQColor(FColor); }

QRect TTagsList::ChipArea() const
{
    if (FAddBtn->isHidden())
        return rect();
    // From the width, so the area is right before the buttons are laid out.
    const int addLeft = width() - ButtonWidth - (FDelBtn->isHidden() ? 0 : ButtonWidth);
    return QRect(0, 0, addLeft, height());
}

// Places chips from left to right and stops at the first that does not fit; later, shorter tags
// are not tried. AEllipsis, if given, receives the point where that chip would have started. It
// stays (0, 0) when all fit, which cannot be mistaken for a real place because x starts at 3.
QList<TTagsList::TChip> TTagsList::ChipLayout(QPoint *AEllipsis) const
{
    QList<TChip> chips;
    if (AEllipsis)
        *AEllipsis = QPoint();
    const QFontMetrics fm(font());
    QRect area = ChipArea().adjusted(3, 2, -3, -2);
    // Room for the dots is kept even when every chip fits.
    area.setRight(area.right() - fm.horizontalAdvance(QStringLiteral("...")));
    const int th = fm.height(); // the height of "Wy"
    const int textTop = area.top() + (area.height() - th) / 2;
    int x = area.left();
    for (const QString &tag : FTags) {
        const QString text = QLatin1Char(' ') + tag.trimmed() + QLatin1Char(' ');
        const int w = fm.horizontalAdvance(text);
        // QRect's right edge is the last pixel inside, hence the + 1.
        if (x + w > area.right() + 1) {
            if (AEllipsis)
                *AEllipsis = QPoint(x, textTop);
            break;
        }
        // A tag missing from the master list takes the control's own colour, so only its text
        // stands out.
        const TColor c = FTagColors.value(tag.toCaseFolded(), FColor);
        // At a height of 21 the area's bottom is 18, so the chip is 14 high and covers y = 3 to
        // 16.
        chips.append({QRect(x, 3, w, std::max(0, area.bottom() - 2 - 3 + 1)), text, c});
        x += w + 5;
    }
    return chips;
}

void TTagsList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), BackColor());
    const QRect area = ChipArea();
    if (FFrameColor != clNone) {
        p.setPen(vc::TColorToQColor(FFrameColor));
        p.setBrush(Qt::NoBrush);
        // A one pixel pen draws the right and bottom lines just outside the rectangle, so it is
        // shrunk by one to keep them in view.
        p.drawRect(area.adjusted(0, 0, -1, -1));
    }
    p.setFont(font());
    QPoint ellipsis;
    const QList<TChip> chips = ChipLayout(&ellipsis);
    const QFontMetrics fm(font());
    for (const TChip &c : chips) {
        p.fillRect(c.Rect, vc::TColorToQColor(c.Color));
        p.setPen(vc::TColorToQColor(TagFontColor(c.Color)));
        p.drawText(c.Rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, c.Text);
    }
    if (!ellipsis.isNull()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(ellipsis, QSize(fm.horizontalAdvance(QStringLiteral(" ... ")), fm.height())),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral(" ... "));
    }
}

void TTagsList::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    LayoutButtons();
}

void TTagsList::changeEvent(QEvent *AEvent)
{
    QWidget::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange)
        UpdateButtonFonts();
}

void TTagsList::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton && ChipArea().contains(AEvent->position().toPoint())) {
        // The buttons appear before the listeners run, so an OnClick handler can still hide them;
        // the delete button stays hidden while FHideDelButton is set.
        ShowButtons(true);
        OnClick(this);
    }
}
