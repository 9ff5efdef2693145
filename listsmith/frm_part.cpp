/*
 * Edits one category in a dialog with six pages, working on copies until OK is pressed. At the
 * first show with Part set, the form translates itself, fills the repeat combos and loads the
 * category; rules and sub-categories are copied into collections owned by the form, while other
 * values sit in the widgets. The list pages change those copies and redraw from them, so a row
 * number always has to match the index in the collection. OkClick writes everything back and
 * accepts, whereas Cancel leaves the category as it was. Address history, custom colours and rule
 * files are outside this scheme and are written as soon as they are used.
 */
#include "listsmith/frm_part.h"

#include "controls/suaccessible.h"
#include "controls/tagslist.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/interfacestrings.h"
#include "core/libraryutils.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "data/db_sqlite.h"
#include "data/tags_vctags.h"
#include "generator/gen_model.h"
#include "generator/gen_store.h"
#include "listsmith/frm_inscommand.h"
#include "listsmith/frm_rules.h"
#include "listsmith/ls_intervalmenu.h"
#include "listsmith/ls_lang.h"
#include "listsmith/ls_ruletexts.h"
#include "playback/reporting.h"
#include "playback/textfiles.h"
#include "player/panels/frm_additem.h"
#include "player/panels/teaser_dialogs.h"
#include "player/reports/ui/suconfirmcheckbox.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

using vc::QColorToTColor;
using vc::TColorToQColor;

// "Rock" with the lines "Pop", "" and "Jazz" becomes "Rock, Pop, Jazz". Blank lines are skipped,
// and duplicates are kept.
QString AppendFilterValues(const QString &AText, const QStringList &ALines)
{
    QString s = AText;
    for (const QString &l : ALines)
        if (!l.trimmed().isEmpty())
            s += QStringLiteral(", ") + l;
    // With an empty start text the loop leaves ", Pop"; the leading separator is cut off here,
    // which spares the loop a special case for the first value.
    if (s.startsWith(QStringLiteral(", ")))
        s.remove(0, 2);
    return s;
}

namespace {

// The object names are part of how the form works. UpdateDurationFilter and ApplyScreenReaderMode
// find labels by name, so renaming one silently drops it from their work.
template <class T> T *Named(T *AWidget, const QString &AName)
{
    AWidget->setObjectName(AName);
    return AWidget;
}

QLabel *MakeLabel(const QString &AName, const QString &AText, QWidget *AParent)
{
    return Named(new QLabel(AText, AParent), AName);
}

QSpinBox *MakeSpin(const QString &AName, int AMin, int AMax, QWidget *AParent)
{
    auto *s = Named(new QSpinBox(AParent), AName);
    s->setRange(AMin, AMax);
    return s;
}

// Captions such as "+" or "..." say little when read aloud, so the spoken name is given separately
// and doubles as the tooltip.
TSuButtonAcc *MakeButton(const QString &AName, const QString &AText, const QString &AAccName, QWidget *AParent)
{
    auto *b = Named(new TSuButtonAcc(AText, AParent), AName);
    b->setAccessibleName(AAccName);
    b->setToolTip(AAccName);
    return b;
}

// A button's failure (a file that cannot be written, a dialog that raised) is told, not
// carried out of the event loop.
void Guarded(const std::function<void()> &AAction)
{
    try {
        AAction();
    } catch (const std::exception &e) {
        MyMessageBox(QString::fromUtf8(e.what()), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    }
}

// Asked by DeleteRule and ClearRules before they touch the collection. An answer other than Yes
// counts as no.
bool AskSure()
{
    return MyMessageBox(InterfaceString(31), QStringLiteral("Question"), MB_YESNO | MB_ICONWARNING) == IDYES;
}

// This table and the two below are indexed by TRuleList and must keep the same order. The name
// part goes into widget names, so "Pr" gives "lvPrRules" and "btPrAdd". The tag entries of the
// other two are empty because the tag list is built without Load and Save buttons.
const char *const RuleNames[4] = {"Tag", "Pr", "Sep", "Cn"};
const char *const RuleFilters[4] = {"", "Priority rules (*.rules)", "Separation Rules (*.rules2)",
                                    "Constraints Rules (*.rules3)"};
const char *const RuleExts[4] = {"", "rules", "rules2", "rules3"};

// Tag rule rows: the caption, then each tag as a chip in its colour.
class TTagRuleDelegate : public QStyledItemDelegate
{
public:
    TTagRuleDelegate(const std::unique_ptr<TTagColorDictionary> &AColors, QObject *AParent)
        : QStyledItemDelegate(AParent), FColors(AColors)
    {
    }
    // Draws the whole row into a pixmap of its own and copies that to the view in one step. The
    // base class is not called, so background, selection and hover frame have to be drawn here as
    // well.
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        const QRect r = AOption.rect;
        const auto *w = qobject_cast<const QWidget *>(AOption.widget);
        // Distances are given for 96 dpi and scaled to the widget's screen. At 144 dpi the scale
        // is 1.5, so px(6) is 9 and px(4) is 6. Without a widget the scale stays 1.
        const double scale = w ? w->logicalDpiX() / 96.0 : 1.0;
        auto px = [scale](int V) { return int(std::lround(V * scale)); };
        QPixmap pm(r.size());
        QPainter p(&pm);
        p.setFont(AOption.font);
        const bool selected = AOption.state & QStyle::State_Selected;
        const QColor base = AOption.palette.color(QPalette::Base);
        QColor back = base, text = AOption.palette.color(QPalette::Text);
        if (selected) {
            // The selection colour follows the brightness of the list background: a light
            // background gets the brighter blue, a dark one the deeper blue.
            back = ColorLuminance(QColorToTColor(base)) >= 150 ? QColor(0, 182, 255) : QColor(0, 120, 215);
            text = AOption.palette.color(QPalette::HighlightedText);
        }
        p.fillRect(pm.rect(), back);
        const QFontMetrics fm(AOption.font);
        // Measured on fixed letters, one tall and one with a descender, so that rows in the same
        // font get the same text height whatever they contain.
        const int th = fm.boundingRect(QStringLiteral("Wy")).height();
        const int top = (r.height() - th) / 2;
        const QString caption = AIndex.data(Qt::DisplayRole).toString();
        p.setPen(text);
        int x = px(1);
        p.drawText(QRect(x, top, r.width(), th), Qt::AlignLeft | Qt::AlignVCenter, caption);
        x += fm.horizontalAdvance(caption) + px(6);
        // The chips come from the item's UserRole, where RefreshRuleList puts the tags of the
        // rule. A rule without tags shows its caption alone.
        for (const QString &tag : AIndex.data(Qt::UserRole).toStringList()) {
            const QString chip = QStringLiteral(" %1 ").arg(tag);
            // White is the chip colour as long as no dictionary has been loaded.
            TColor c = 0xFFFFFF;
            if (FColors)
                FColors->TryGetValue(tag, c);
            const QRect cr(x, top, fm.horizontalAdvance(chip), th);
            p.fillRect(cr, TColorToQColor(c));
            p.setPen(TColorToQColor(TVcTags::GetTrackTagFontColor(c)));
            p.drawText(cr, Qt::AlignCenter, chip);
            // QRect::right() is the last pixel inside the rectangle, so 1 is added to get past it.
            // A chip at 10 with width 20 ends at 29, and at 96 dpi the next one starts at 34.
            x = cr.right() + 1 + px(4);
        }
        if (selected) {
            // A one pixel pen draws the right and bottom edges just outside the given size, so the
            // rectangle is made one pixel smaller to keep the frame inside the pixmap.
            p.setPen(Qt::black);
            p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
        } else if (AOption.state & QStyle::State_MouseOver) {
            p.setPen(QColor(150, 150, 150));
            p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
        }
        // The painter has to let go of the pixmap before it is drawn elsewhere.
        p.end();
        APainter->drawPixmap(r.topLeft(), pm);
    }

private:
    // A reference to the owner's pointer, not to the dictionary behind it. RefreshRuleList
    // replaces the dictionary each time it redraws the tag list, and through the reference the
    // delegate sees the new one. The form's member must therefore live as long as the delegate
    // paints.
    const std::unique_ptr<TTagColorDictionary> &FColors;
};

// Reads the rules of a storage file and appends copies of them.
template <class TStorage, class TRules> void AppendRulesFrom(const QString &AFile, TRules *ARules)
{
    TStorage s;
    ReadComponentTextFile(&s, AFile);
    // The storage object and its rules end with this function, so their contents are copied into
    // newly added rules that the target collection owns. Rules already there stay in front.
    for (int i = 0; i < s.GetRules()->Count(); ++i)
        ARules->Add()->Assign(s.GetRules()->Items(i));
}

// The writer takes a whole storage object, so the rules are copied into a temporary one. The
// form's own collection is not changed by saving.
template <class TStorage, class TRules> void WriteRulesTo(const QString &AFile, const TRules *ARules)
{
    TStorage s;
    s.GetRules()->Assign(ARules);
    WriteComponentTextFile(&s, AFile);
}

// The colour dialog's custom colours as "ColorA=BBGGRR" lines.
void LoadCustomColors(const QString &AText)
{
    for (const QString &line : vc::SplitTextLines(AText)) {
        const QString l = line.trimmed();
        // Eight characters are the least that can hold "ColorX=" and one digit, which also makes
        // the fixed positions 5 and 6 valid to read. Lines of another shape are passed over.
        if (l.size() < 8 || !l.startsWith(QStringLiteral("Color")) || l[6] != u'=')
            continue;
        // The letter is the index: "ColorB=0000FF" gives index 1 and the value 255, which is red,
        // as the lowest byte holds red. Letters outside the dialog's range and text that is not
        // hexadecimal leave the colour slot alone.
        const int idx = l[5].unicode() - 'A';
        bool ok = false;
        const uint v = l.mid(7).toUInt(&ok, 16);
        if (ok && idx >= 0 && idx < QColorDialog::customCount())
            QColorDialog::setCustomColor(idx, TColorToQColor(TColor(v)));
    }
}

QString StoreCustomColors()
{
    QStringList out;
    // Sixteen entries at most, which gives the letters A to P.
    for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i)
        out << QStringLiteral("Color") + QChar(u'A' + i) + u'=' +
                   QString::number(QColorToTColor(QColorDialog::customColor(i)) & 0xFFFFFF, 16)
                       .toUpper()
                       .rightJustified(6, u'0');
    return out.join(QStringLiteral("\r\n")).trimmed();
}

} // namespace

// ---- building ------------------------------------------------------------------------------

TfrmPart::TfrmPart(const TPartEditorContext &AContext, QWidget *AParent)
    : TFormEx(AParent), FContext(AContext), FPriorityRules(new TPriorityRules(this)),
      FConstraintRules(new TConstraintRules(this)), FTagRules(new TTagRules(this)),
      FSeparationRules(new TSeparationRules(this)), FSrcCategories(new TIntList(this))
{
    setObjectName(QStringLiteral("PartForm"));
    setWindowTitle(QStringLiteral("Category"));
    setMinimumSize(528, 440);
    auto *root = new QVBoxLayout(this);
    Tabs = Named(new QTabWidget(this), QStringLiteral("Tabs"));
    root->addWidget(Tabs);
    // The page order is relied on elsewhere: SetSelectionType hides the pages from index 2 on, and
    // the help button puts the current index into the topic name. A new page in the middle would
    // shift both.
    const char *const pages[6] = {"General", "Tracks", "Filters", "Priority", "Separation", "Constraints"};
    QWidget *page[6];
    for (int i = 0; i < 6; ++i) {
        page[i] = Named(new QWidget(Tabs), QStringLiteral("ts%1").arg(QString::fromLatin1(pages[i])));
        Tabs->addTab(page[i], QString::fromLatin1(pages[i]));
    }
    BuildGeneral(page[0]);
    BuildTracks(page[1]);
    BuildFilters(page[2]);
    BuildPriority(page[3]);
    BuildSeparation(page[4]);
    BuildConstraints(page[5]);

    auto *buttons = new QHBoxLayout;
    btHelp = MakeButton(QStringLiteral("btHelp"), QStringLiteral("?"), QStringLiteral("Help"), this);
    btOK = MakeButton(QStringLiteral("btOK"), QStringLiteral("OK"), QStringLiteral("OK"), this);
    btOK->setDefault(true);
    btCancel = MakeButton(QStringLiteral("btCancel"), QStringLiteral("Cancel"), QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btHelp);
    buttons->addWidget(btCancel);
    root->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &TfrmPart::OkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, [this] {
        // The topic follows the open page, so on Filters, index 2, it is "listsmith-cat2.htm".
        ShowHelpFile(QStringLiteral("%1::/listsmith-cat%2.htm").arg(GetHelpFileName()).arg(Tabs->currentIndex()));
    });
    ApplyDefaultFormFont(this);
}

TfrmPart::~TfrmPart() = default;

void TfrmPart::BuildGeneral(QWidget *APage)
{
    auto *g = new QGridLayout(APage);
    g->addWidget(MakeLabel(QStringLiteral("lbName"), QStringLiteral("Name"), APage), 0, 0);
    edName = Named(new QLineEdit(APage), QStringLiteral("edName"));
    g->addWidget(edName, 0, 1, 1, 4);
    rbTracks = Named(new QRadioButton(APage), QStringLiteral("rbTracks"));
    rbTracks->setToolTip(QStringLiteral("Tracks"));
    rbTracks->setAccessibleName(QStringLiteral("Tracks"));
    edLength0 = MakeSpin(QStringLiteral("edLength0"), 1, 1000, APage);
    lbTracks = MakeLabel(QStringLiteral("lbTracks"), QStringLiteral("tracks"), APage);
    g->addWidget(rbTracks, 1, 0);
    g->addWidget(edLength0, 1, 1);
    g->addWidget(lbTracks, 1, 2);
    rbDuration = Named(new QRadioButton(APage), QStringLiteral("rbDuration"));
    rbDuration->setToolTip(QStringLiteral("Duration"));
    rbDuration->setAccessibleName(QStringLiteral("Duration"));
    edHours = MakeSpin(QStringLiteral("edHours"), 0, 500, APage);
    lbHours = MakeLabel(QStringLiteral("lbHours"), QStringLiteral("hours"), APage);
    // Sixty is allowed on purpose of the range: 1 hour and 60 minutes is saved as 120 and comes
    // back as 2 hours and 0 minutes.
    edMinutes = MakeSpin(QStringLiteral("edMinutes"), 0, 60, APage);
    lbMinutes = MakeLabel(QStringLiteral("lbMinutes"), QStringLiteral("minutes"), APage);
    g->addWidget(rbDuration, 2, 0);
    g->addWidget(edHours, 2, 1);
    g->addWidget(lbHours, 2, 2);
    g->addWidget(edMinutes, 2, 3);
    g->addWidget(lbMinutes, 2, 4);
    rbAll = Named(new QRadioButton(QStringLiteral("Use all tracks from the source"), APage), QStringLiteral("rbAll"));
    g->addWidget(rbAll, 3, 0, 1, 5);
    chDoNotLoop = Named(new QCheckBox(QStringLiteral("Use this category only once (do not loop)"), APage),
                        QStringLiteral("chDoNotLoop"));
    chOutro = Named(new QCheckBox(QStringLiteral("Outro - add only at the end of the playlist"), APage),
                    QStringLiteral("chOutro"));
    g->addWidget(chDoNotLoop, 4, 0, 1, 5);
    g->addWidget(chOutro, 5, 0, 1, 5);
    pnColor = MakeLabel(QStringLiteral("pnColor"), QStringLiteral("Text"), APage);
    pnColor->setAlignment(Qt::AlignCenter);
    pnColor->setAutoFillBackground(true);
    pnColor->setMinimumSize(80, 24);
    pnColor->setFrameShape(QFrame::Box);
    // A label has no click signal, so the form watches its mouse events and opens the colour menu
    // from eventFilter.
    pnColor->installEventFilter(this);
    pnColor->setAccessibleName(QStringLiteral("Colors"));
    g->addWidget(pnColor, 6, 0, 1, 2);
    chGlobal = Named(new TSuConfirmCheckBox(QStringLiteral("Global category"), APage), QStringLiteral("chGlobal"));
    g->addWidget(chGlobal, 7, 0, 1, 5);
    g->setRowStretch(8, 1);
    g->setColumnStretch(5, 1);

    pmColor = Named(new QMenu(this), QStringLiteral("pmColor"));
    QAction *miText = Named(pmColor->addAction(QStringLiteral("Text color...")), QStringLiteral("miTextColor"));
    QAction *miBack = Named(pmColor->addAction(QStringLiteral("Background color...")), QStringLiteral("miBackColor"));
    pmColor->addSeparator();
    QAction *miReset = Named(pmColor->addAction(QStringLiteral("Reset")), QStringLiteral("miResetColor"));
    connect(miText, &QAction::triggered, this, [this] { PickColor(false); });
    connect(miBack, &QAction::triggered, this, [this] { PickColor(true); });
    connect(miReset, &QAction::triggered, this, &TfrmPart::ResetColors);

    // Switching from one choice to another sends toggled twice, once for each button involved.
    // UpdateLengthInputs reads the buttons afresh, so the repeated call does no harm. The filter
    // adds the arrow keys.
    for (QRadioButton *rb : {rbTracks, rbDuration, rbAll}) {
        connect(rb, &QRadioButton::toggled, this, [this] { UpdateLengthInputs(); });
        rb->installEventFilter(this);
    }
    // Called before the box changes, so a checked box means that the user is about to remove the
    // category from the global list. Only that direction asks; ticking the box leaves AAllow as it
    // came.
    chGlobal->OnBeforeChange = [this](QObject *, bool &AAllow) {
        if (chGlobal->isChecked())
            AAllow = MyMessageBox(QStringLiteral("Removing a category from the global list may cause presets that "
                                                 "used that category to not work properly. Continue?"),
                                  QStringLiteral("Global category"), MB_YESNO | MB_ICONWARNING) == IDYES;
    };
}

void TfrmPart::BuildTracks(QWidget *APage)
{
    auto *v = new QVBoxLayout(APage);
    auto *top = new QHBoxLayout;
    cbSrcType = Named(new QComboBox(APage), QStringLiteral("cbSrcType"));
    cbSrcType->addItems({QStringLiteral("Tracks"), QStringLiteral("Categories")});
    cbSrcType->setAccessibleName(QStringLiteral("Source"));
    top->addWidget(cbSrcType);
    top->addStretch();
    v->addLayout(top);
    // The card index equals the index of cbSrcType, 0 for source lines and 1 for categories, and
    // the same number is stored as SrcType. The cards must be added in this order.
    SrcCards = new QStackedWidget(APage);
    v->addWidget(SrcCards, 1);

    auto *src = new QWidget(SrcCards);
    auto *sg = new QGridLayout(src);
    sg->setContentsMargins(0, 0, 0, 0);
    lbSources = Named(new QListWidget(src), QStringLiteral("lbSources"));
    lbSources->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbSources->setDragDropMode(QAbstractItemView::InternalMove);
    // Dragging starts switched off and is turned on by the selection handler further down. The
    // order of the lines is meaningful, since OkClick writes them from top to bottom.
    lbSources->setDragEnabled(false);
    lbSources->setMouseTracking(true);
    lbSources->setAccessibleName(QStringLiteral("Sources"));
    sg->addWidget(lbSources, 0, 0, 1, 7);
    btFolder = MakeButton(QStringLiteral("btFolder"), QStringLiteral("Folder"), QStringLiteral("Folder"), src);
    btTrack = MakeButton(QStringLiteral("btTrack"), QStringLiteral("Track"), QStringLiteral("Track"), src);
    btPlaylist = MakeButton(QStringLiteral("btPlaylist"), QStringLiteral("Playlist"), QStringLiteral("Playlist"), src);
    btLibrary = MakeButton(QStringLiteral("btLibrary"), QStringLiteral("Library"), QStringLiteral("Library"), src);
    btMore = MakeButton(QStringLiteral("btMore"), QStringLiteral("..."), QStringLiteral("More options"), src);
    btSrcDelete = MakeButton(QStringLiteral("btSrcDelete"), QStringLiteral("Delete"), QStringLiteral("Delete"), src);
    int col = 0;
    for (QWidget *b : {btFolder, btTrack, btPlaylist, btLibrary, btMore, btSrcDelete})
        sg->addWidget(b, 1, col++);
    chIncludeSubfolders = Named(new QCheckBox(QStringLiteral("Include subfolders"), src),
                                QStringLiteral("chIncludeSubfolders"));
    sg->addWidget(chIncludeSubfolders, 2, 0, 1, 3);
    cbSrcSelect = Named(new QComboBox(src), QStringLiteral("cbSrcSelect"));
    // The position in this list is the number stored in SrcInsertType: 0, 1 and 2. Reordering the
    // entries would change the meaning of saved categories, and a further entry also needs the
    // clamp in LoadControls widened.
    cbSrcSelect->addItems({QStringLiteral("Random"), QStringLiteral("In order"), QStringLiteral("Random (fast)")});
    cbSrcSelect->setAccessibleName(QStringLiteral("Selection"));
    sg->addWidget(cbSrcSelect, 3, 0, 1, 2);
    auto *lbPos = MakeLabel(QStringLiteral("lbStartPos"), QStringLiteral("Start position:"), src);
    nbStartPos = Named(new TSuNumberBox(src), QStringLiteral("nbStartPos"));
    nbStartPos->SetMinValue(1);
    nbStartPos->SetMaxValue(500000);
    lbPos->setBuddy(nbStartPos);
    sg->addWidget(lbPos, 3, 2);
    sg->addWidget(nbStartPos, 3, 3);
    chAutoAdvance = Named(new QCheckBox(QStringLiteral("Advance on each generation"), src),
                          QStringLiteral("chAutoAdvance"));
    sg->addWidget(chAutoAdvance, 3, 4, 1, 3);
    SrcCards->addWidget(src);

    auto *cats = new QWidget(SrcCards);
    auto *cg = new QVBoxLayout(cats);
    cg->setContentsMargins(0, 0, 0, 0);
    lvSubCats = Named(new QTreeWidget(cats), QStringLiteral("lvSubCats"));
    lvSubCats->setColumnCount(2);
    lvSubCats->setHeaderLabels({QStringLiteral("Category"), QStringLiteral("Weight")});
    lvSubCats->setRootIsDecorated(false);
    lvSubCats->setAccessibleName(QStringLiteral("Categories"));
    cg->addWidget(lvSubCats, 1);
    auto *cb = new QHBoxLayout;
    btCatAdd = MakeButton(QStringLiteral("btCatAdd"), QStringLiteral("+"), QStringLiteral("Add"), cats);
    btCatDelete = MakeButton(QStringLiteral("btCatDelete"), QStringLiteral("\u2212"), QStringLiteral("Delete"), cats);
    btCatEdit = MakeButton(QStringLiteral("btCatEdit"), QStringLiteral("Edit..."), QStringLiteral("Edit"), cats);
    cb->addWidget(btCatAdd);
    cb->addWidget(btCatDelete);
    cb->addWidget(btCatEdit);
    cb->addStretch();
    cg->addLayout(cb);
    SrcCards->addWidget(cats);

    pmLibrary = Named(new QMenu(this), QStringLiteral("pmLibrary"));
    pmMore = Named(new QMenu(this), QStringLiteral("pmMore"));
    miNetworkStream = Named(pmMore->addAction(QStringLiteral("Network Stream")), QStringLiteral("miNetworkStream"));
    miTeaser = Named(pmMore->addAction(QStringLiteral("Teaser")), QStringLiteral("miTeaser"));
    miCommand = Named(pmMore->addAction(QStringLiteral("Command")), QStringLiteral("miCommand"));
    pmMore->addSeparator();
    miComment = Named(pmMore->addAction(QStringLiteral("Comment")), QStringLiteral("miComment"));
    pmMore->addSeparator();
    miEditItem = Named(pmMore->addAction(QStringLiteral("Edit item...")), QStringLiteral("miEditItem"));

    connect(cbSrcType, &QComboBox::currentIndexChanged, this, [this](int AIndex) { SetSelectionType(AIndex); });
    connect(btFolder, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Folder"));
        // A cancelled folder dialog returns an empty string, which would otherwise become an empty
        // line. The file dialogs return an empty list instead, and AddSourceLines then adds
        // nothing.
        if (!dir.isEmpty())
            AddSourceLines({dir});
    });
    connect(btTrack, &QPushButton::clicked, this, [this] {
        static const char *const exts[] = {"wav", "mp3", "ogg", "wma", "wmv", "cda", "spx", "aac", "mp4", "ac3",
                                           "alac", "mpc", "ofr", "tta", "wv", "mp2", "m4a", "m4b", "flac", "ape",
                                           "mac", "mp+", "mpp", "ofs", "fla", "oga", "midi", "mid", "rmi", "kar",
                                           "3gp", "avi", "divx", "flv", "mkv", "mov", "mpeg", "mpg", "vob", "cmd"};
        // Turns the extensions into one filter text of the form "*.wav *.mp3 ...", as the file
        // dialog expects patterns separated by blanks.
        QStringList pats;
        for (const char *e : exts)
            pats << QStringLiteral("*.") + QString::fromLatin1(e);
        AddSourceLines(QFileDialog::getOpenFileNames(
            this, QStringLiteral("Track"), QString(), QStringLiteral("Audio files (%1)").arg(pats.join(u' '))));
    });
    connect(btPlaylist, &QPushButton::clicked, this, [this] {
        AddSourceLines(QFileDialog::getOpenFileNames(this, QStringLiteral("Playlist"), QString(),
                                                     QStringLiteral("M3U Playlists (*.m3u *.m3u8)")));
    });
    connect(btLibrary, &QPushButton::clicked, this, [this] { PopupMenuBelow(btLibrary, pmLibrary); });
    connect(btMore, &QPushButton::clicked, this, [this] {
        // EditItem works on exactly one selected line, so the menu entry is offered only then. The
        // state is set just before the menu opens and needs no tracking in between.
        miEditItem->setEnabled(lbSources->selectedItems().size() == 1);
        PopupMenuBelow(btMore, pmMore);
    });
    connect(btSrcDelete, &QPushButton::clicked, this, &TfrmPart::DeleteSelectedSources);
    // The widget context limits the key to the list itself. With a wider context, Delete pressed
    // in another field of the form would remove source lines.
    auto *del = new QShortcut(QKeySequence::Delete, lbSources, nullptr, nullptr, Qt::WidgetShortcut);
    connect(del, &QShortcut::activated, this, &TfrmPart::DeleteSelectedSources);
    // These entries open further dialogs. An exception must not leave a Qt slot, so Guarded turns
    // it into a message box.
    connect(miNetworkStream, &QAction::triggered, this, [this] { Guarded([this] { AddNetworkStream(); }); });
    connect(miTeaser, &QAction::triggered, this, [this] { Guarded([this] { AddTeaser(); }); });
    connect(miCommand, &QAction::triggered, this, [this] { Guarded([this] { AddCommand(); }); });
    connect(miComment, &QAction::triggered, this, [this] { Guarded([this] { AddComment(); }); });
    connect(miEditItem, &QAction::triggered, this, [this] { Guarded([this] { EditItem(); }); });
    connect(lbSources, &QListWidget::itemDoubleClicked, this, [this] { Guarded([this] { EditItem(); }); });
    // Only a single line can be dragged to a new place.
    connect(lbSources, &QListWidget::itemSelectionChanged, this,
            [this] { lbSources->setDragEnabled(lbSources->selectedItems().size() == 1); });
    connect(btCatAdd, &QPushButton::clicked, this, &TfrmPart::AddSubCategory);
    connect(btCatEdit, &QPushButton::clicked, this, &TfrmPart::EditSubCategory);
    connect(lvSubCats, &QTreeWidget::itemDoubleClicked, this, [this] { EditSubCategory(); });
    connect(btCatDelete, &QPushButton::clicked, this, &TfrmPart::DeleteSubCategory);
}

// Builds the list and its buttons for any of the four rule kinds and stores them in arrays indexed
// by AList. Some entries stay null: Clear for separation rules, Load and Save when AFiles is
// false. Code that loops over these arrays has to allow for that.
QWidget *TfrmPart::BuildRuleList(TRuleList AList, QWidget *AParent, bool AFiles)
{
    auto *box = new QWidget(AParent);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    const QString n = QString::fromLatin1(RuleNames[AList]);
    lvRules[AList] = Named(new QListWidget(box), QStringLiteral("lv%1Rules").arg(n));
    lvRules[AList]->setMouseTracking(true);
    h->addWidget(lvRules[AList], 1);
    auto *b = new QVBoxLayout;
    btRuleAdd[AList] = MakeButton(QStringLiteral("bt%1Add").arg(n), QStringLiteral("+"), QStringLiteral("Add"), box);
    btRuleDelete[AList] =
        MakeButton(QStringLiteral("bt%1Delete").arg(n), QStringLiteral("\u2212"), QStringLiteral("Delete"), box);
    btRuleEdit[AList] =
        MakeButton(QStringLiteral("bt%1Edit").arg(n), QStringLiteral("Edit..."), QStringLiteral("Edit"), box);
    btRuleClear[AList] = AList == rlSeparation ? nullptr
                                               : MakeButton(QStringLiteral("bt%1Clear").arg(n), QStringLiteral("\u2715"),
                                                            QStringLiteral("Clear"), box);
    btRuleLoad[AList] = AFiles ? MakeButton(QStringLiteral("bt%1Load").arg(n), QStringLiteral("Load..."),
                                            QStringLiteral("Load"), box)
                               : nullptr;
    btRuleSave[AList] = AFiles ? MakeButton(QStringLiteral("bt%1Save").arg(n), QStringLiteral("Save..."),
                                            QStringLiteral("Save"), box)
                               : nullptr;
    // The order here is the order of the buttons on screen. The casts give null entries the common
    // type too, so that the loop can skip them.
    for (QWidget *w : {static_cast<QWidget *>(btRuleAdd[AList]), static_cast<QWidget *>(btRuleDelete[AList]),
                       static_cast<QWidget *>(btRuleEdit[AList]), static_cast<QWidget *>(btRuleClear[AList]),
                       static_cast<QWidget *>(btRuleLoad[AList]), static_cast<QWidget *>(btRuleSave[AList])})
        if (w)
            b->addWidget(w);
    b->addStretch();
    h->addLayout(b);
    // AList is captured by value because the handlers run long after this call has returned.
    connect(btRuleAdd[AList], &QPushButton::clicked, this, [this, AList] { AddRule(AList); });
    connect(btRuleEdit[AList], &QPushButton::clicked, this, [this, AList] { EditRule(AList); });
    connect(lvRules[AList], &QListWidget::itemDoubleClicked, this, [this, AList] { EditRule(AList); });
    connect(btRuleDelete[AList], &QPushButton::clicked, this, [this, AList] { DeleteRule(AList); });
    if (btRuleClear[AList])
        connect(btRuleClear[AList], &QPushButton::clicked, this, [this, AList] { ClearRules(AList); });
    if (AFiles) {
        connect(btRuleLoad[AList], &QPushButton::clicked, this, [this, AList] { AskLoadRules(AList); });
        connect(btRuleSave[AList], &QPushButton::clicked, this, [this, AList] { AskSaveRules(AList); });
    }
    return box;
}

void TfrmPart::BuildFilters(QWidget *APage)
{
    auto *v = new QVBoxLayout(APage);
    v->addWidget(BuildRuleList(rlTags, APage, false), 1);
    // The dictionary does not exist yet at this point. The delegate is given the member that will
    // hold it, and RefreshRuleList fills that member before the rows are added.
    lvRules[rlTags]->setItemDelegate(new TTagRuleDelegate(FTagColors, lvRules[rlTags]));
    auto *g = new QGridLayout;
    // Builds one "from ... to" row and stores the new widgets in the members passed by reference.
    // "Year" yields lbYear, lbYearFrom, edYearFrom, lbYearTo, edYearTo and chYearExclude;
    // ApplyScreenReaderMode looks up the labels under exactly these names.
    auto range = [&](int ARow, const QString &AName, QLineEdit *&AFrom, QLineEdit *&ATo, QCheckBox *&AExclude,
                     const QString &AExcludeText) {
        g->addWidget(MakeLabel(QStringLiteral("lb") + AName, AName, APage), ARow, 0);
        g->addWidget(MakeLabel(QStringLiteral("lb%1From").arg(AName), QStringLiteral("from"), APage), ARow, 1);
        AFrom = Named(new QLineEdit(APage), QStringLiteral("ed%1From").arg(AName));
        g->addWidget(AFrom, ARow, 2);
        g->addWidget(MakeLabel(QStringLiteral("lb%1To").arg(AName), QStringLiteral("to"), APage), ARow, 3);
        ATo = Named(new QLineEdit(APage), QStringLiteral("ed%1To").arg(AName));
        g->addWidget(ATo, ARow, 4);
        AExclude = Named(new QCheckBox(AExcludeText, APage), QStringLiteral("ch%1Exclude").arg(AName));
        g->addWidget(AExclude, ARow, 5, 1, 3);
    };
    range(0, QStringLiteral("Year"), edYearFrom, edYearTo, chYearExclude, QStringLiteral("Exclude tracks without year tag"));
    range(1, QStringLiteral("BPM"), edBPMFrom, edBPMTo, chBPMExclude, QStringLiteral("Exclude tracks without BPM tag"));
    g->addWidget(MakeLabel(QStringLiteral("lbRating"), QStringLiteral("Rating"), APage), 2, 0);
    g->addWidget(MakeLabel(QStringLiteral("lbRatingFrom"), QStringLiteral("from"), APage), 2, 1);
    cbRatingFrom = Named(new QComboBox(APage), QStringLiteral("cbRatingFrom"));
    cbRatingTo = Named(new QComboBox(APage), QStringLiteral("cbRatingTo"));
    for (QComboBox *c : {cbRatingFrom, cbRatingTo}) {
        // The blank entry takes index 0, so the index of any other entry equals the rating it
        // shows, and LoadControls and OkClick can use the index as the value.
        c->addItem(QString());
        for (int i = 1; i <= 10; ++i)
            c->addItem(QString::number(i));
    }
    g->addWidget(cbRatingFrom, 2, 2);
    g->addWidget(MakeLabel(QStringLiteral("lbRatingTo"), QStringLiteral("to"), APage), 2, 3);
    g->addWidget(cbRatingTo, 2, 4);
    chRatingExclude = Named(new QCheckBox(QStringLiteral("Exclude tracks without rating tag"), APage),
                            QStringLiteral("chRatingExclude"));
    g->addWidget(chRatingExclude, 2, 5, 1, 3);
    g->addWidget(MakeLabel(QStringLiteral("lbComment"), QStringLiteral("Comment"), APage), 3, 0);
    edComment = Named(new QLineEdit(APage), QStringLiteral("edComment"));
    g->addWidget(edComment, 3, 1, 1, 6);
    btCommentHelp = MakeButton(QStringLiteral("btCommentHelp"), QStringLiteral("?"), QStringLiteral("Comment filter"), APage);
    btCommentHelp->setMaximumWidth(40);
    g->addWidget(btCommentHelp, 3, 7);
    lbCommentHelp = MakeLabel(QStringLiteral("lbCommentHelp"),
                              QStringLiteral("Tracks whose comment contains the text are used. Several texts can be "
                                             "given, separated by commas."),
                              APage);
    // The label is just a holder for the help text. The button reads it at the moment of the
    // click, so it shows whatever text the label has by then.
    lbCommentHelp->hide();
    chDuration = Named(new QCheckBox(QStringLiteral("Duration"), APage), QStringLiteral("chDuration"));
    g->addWidget(chDuration, 4, 0);
    auto *dur = new QHBoxLayout;
    edFromMin = MakeSpin(QStringLiteral("edFromMin"), 0, 10000, APage);
    edFromSec = MakeSpin(QStringLiteral("edFromSec"), 0, 59, APage);
    edToMin = MakeSpin(QStringLiteral("edToMin"), 0, 10000, APage);
    edToMin->setValue(9999);
    edToSec = MakeSpin(QStringLiteral("edToSec"), 0, 59, APage);
    dur->addWidget(MakeLabel(QStringLiteral("lbAtLeast"), QStringLiteral("at least"), APage));
    dur->addWidget(edFromMin);
    dur->addWidget(MakeLabel(QStringLiteral("lbFromMin"), QStringLiteral("min"), APage));
    dur->addWidget(edFromSec);
    dur->addWidget(MakeLabel(QStringLiteral("lbFromSec"), QStringLiteral("sec"), APage));
    dur->addWidget(MakeLabel(QStringLiteral("lbNoMoreThan"), QStringLiteral("no more than"), APage));
    dur->addWidget(edToMin);
    dur->addWidget(MakeLabel(QStringLiteral("lbToMin"), QStringLiteral("min"), APage));
    dur->addWidget(edToSec);
    dur->addWidget(MakeLabel(QStringLiteral("lbToSec"), QStringLiteral("sec"), APage));
    dur->addStretch();
    g->addLayout(dur, 4, 1, 1, 7);
    // Makes the check box, edit and button of one text filter. "Genre" gives chGenre, edGenre and
    // btGenre, and the caption doubles as the spoken name of the edit.
    auto filt = [&](int ARow, const QString &AName, QCheckBox *&ACheck, QLineEdit *&AEdit, TSuButtonAcc *&AButton) {
        ACheck = Named(new QCheckBox(AName, APage), QStringLiteral("ch") + AName);
        AEdit = Named(new QLineEdit(APage), QStringLiteral("ed") + AName);
        AEdit->setAccessibleName(AName);
        AButton = MakeButton(QStringLiteral("bt") + AName, QStringLiteral("+"), AName, APage);
        AButton->setMaximumWidth(40);
        g->addWidget(ACheck, ARow, 0);
        g->addWidget(AEdit, ARow, 1, 1, 6);
        g->addWidget(AButton, ARow, 7);
    };
    filt(5, QStringLiteral("Genre"), chGenre, edGenre, btGenre);
    filt(6, QStringLiteral("Gender"), chGender, edGender, btGender);
    filt(7, QStringLiteral("Language"), chLanguage, edLanguage, btLanguage);
    v->addLayout(g);

    connect(btCommentHelp, &QPushButton::clicked, this, [this] {
        MyMessageBox(lbCommentHelp->text(), QStringLiteral("Comment filter"), MB_OK | MB_ICONINFORMATION);
    });
    connect(chDuration, &QCheckBox::toggled, this, [this] { UpdateDurationFilter(); });
    for (QCheckBox *c : {chGenre, chGender, chLanguage})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateFilterEdits(); });
    // The numbers 0, 1 and 2 are the codes that PickFilterValues uses to choose the edit and the
    // list to offer.
    connect(btGenre, &QPushButton::clicked, this, [this] { PickFilterValues(0); });
    connect(btGender, &QPushButton::clicked, this, [this] { PickFilterValues(1); });
    connect(btLanguage, &QPushButton::clicked, this, [this] { PickFilterValues(2); });
}

void TfrmPart::BuildPriority(QWidget *APage)
{
    auto *v = new QVBoxLayout(APage);
    chUsePriorityRating =
        Named(new QCheckBox(QStringLiteral("Change track selection priority based on rating"), APage),
              QStringLiteral("chUsePriorityRating"));
    v->addWidget(chUsePriorityRating);
    auto *g = new QGridLayout;
    // Index i stands for rating i + 1, so edRP[0] belongs to rating 1. LoadControls and OkClick
    // map the same index to the item in PriorityRating.
    for (int i = 0; i < 10; ++i) {
        auto *l = MakeLabel(QStringLiteral("lbRP%1").arg(i + 1), QString::number(i + 1), APage);
        edRP[i] = Named(new QLineEdit(APage), QStringLiteral("edRP%1").arg(i + 1));
        edRP[i]->setAccessibleName(QStringLiteral("Rating %1").arg(i + 1));
        l->setBuddy(edRP[i]);
        g->addWidget(l, 0, i);
        g->addWidget(edRP[i], 1, i);
    }
    v->addLayout(g);
    v->addWidget(MakeLabel(QStringLiteral("lbPriorityRules"), QStringLiteral("Additional priority rules"), APage));
    v->addWidget(BuildRuleList(rlPriority, APage, true), 1);
}

void TfrmPart::BuildSeparation(QWidget *APage)
{
    auto *v = new QVBoxLayout(APage);
    chIgnoreRpt = Named(new QCheckBox(QStringLiteral("Ignore \"Repeat protection\" settings"), APage),
                        QStringLiteral("chIgnoreRpt"));
    v->addWidget(chIgnoreRpt);
    gbOverride = Named(new QGroupBox(QStringLiteral("Override global separation rules"), APage),
                       QStringLiteral("gbOverride"));
    auto *g = new QGridLayout(gbOverride);
    // This order, artist, track, album, title, is shared by the captions in Translate, the two
    // arrays in LoadControls and the assignments in OkClick. Changing it here alone would connect
    // rows to the wrong values.
    const char *const names[4] = {"Artist", "Track", "Album", "Title"};
    for (int i = 0; i < 4; ++i) {
        TOverrideRow &r = Overrides[i];
        const QString n = QString::fromLatin1(names[i]);
        r.Caption = MakeLabel(QStringLiteral("lbRpt") + n, QString(), gbOverride);
        // The combo has no entries until showEvent adds them. Up to then its index is -1, which
        // UpdateOverrideRow treats like the global value.
        r.Combo = Named(new QComboBox(gbOverride), QStringLiteral("cbRpt") + n);
        r.Combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // The upper limit of 100800 minutes equals 70 days.
        r.Minutes = MakeSpin(QStringLiteral("edRpt") + n, 0, 100800, gbOverride);
        r.Interval = Named(new QToolButton(gbOverride), QStringLiteral("btRpt") + n);
        r.Interval->setText(QStringLiteral("..."));
        r.Interval->setVisible(FContext.IntervalMenu != nullptr);
        r.Min = MakeLabel(QStringLiteral("lbRptMin") + n, QStringLiteral("min"), gbOverride);
        r.Text = MakeLabel(QStringLiteral("lbRptText") + n, QString(), gbOverride);
        r.Caption->setBuddy(r.Combo);
        g->addWidget(r.Caption, i, 0);
        g->addWidget(r.Combo, i, 1);
        g->addWidget(r.Minutes, i, 2);
        g->addWidget(r.Interval, i, 3);
        g->addWidget(r.Min, i, 4);
        g->addWidget(r.Text, i, 5);
        connect(r.Combo, &QComboBox::currentIndexChanged, this, [this, i] { UpdateOverrideRow(i); });
        // ShowUpDownMinutes may make the text visible, even for a row that uses the global value,
        // for example while LoadControls sets the number. UpdateOverrideRow comes second to hide
        // it again in that case.
        connect(r.Minutes, &QSpinBox::valueChanged, this,
                [this, i] { ShowUpDownMinutes(Overrides[i].Minutes, Overrides[i].Text); UpdateOverrideRow(i); });
        connect(r.Interval, &QToolButton::clicked, this, [this, i] {
            // The callback refreshes the text beside the minutes after a choice from the shared
            // menu. The row is looked up through its index each time, so the lambda holds no
            // reference to the local r.
            if (FContext.IntervalMenu)
                FContext.IntervalMenu->PopupFor(
                    Overrides[i].Minutes, [this, i] { ShowUpDownMinutes(Overrides[i].Minutes, Overrides[i].Text); },
                    Overrides[i].Interval);
        });
    }
    g->setColumnStretch(6, 1);
    v->addWidget(gbOverride);
    lbAdditionalSep = MakeLabel(QStringLiteral("lbAdditionalSep"), QStringLiteral("Additional separation rules"), APage);
    v->addWidget(lbAdditionalSep);
    v->addWidget(BuildRuleList(rlSeparation, APage, true), 1);
    connect(chIgnoreRpt, &QCheckBox::toggled, this, [this] { UpdateIgnoreRpt(); });
}

void TfrmPart::BuildConstraints(QWidget *APage)
{
    auto *v = new QVBoxLayout(APage);
    chSkipConstraints =
        Named(new QCheckBox(QStringLiteral("Skip this category when checking the Constraints rules"), APage),
              QStringLiteral("chSkipConstraints"));
    v->addWidget(chSkipConstraints);
    v->addWidget(BuildRuleList(rlConstraints, APage, true), 1);
}

// ---- enabling --------------------------------------------------------------------------------

void TfrmPart::UpdateLengthInputs()
{
    // With "Use all tracks" chosen neither group is enabled, because that choice takes no number.
    edLength0->setEnabled(rbTracks->isChecked());
    lbTracks->setEnabled(rbTracks->isChecked());
    // The element type is spelled out because the list mixes spin boxes and labels, from which the
    // compiler could not deduce a common type.
    for (QWidget *w : std::initializer_list<QWidget *>{edHours, lbHours, edMinutes, lbMinutes})
        w->setEnabled(rbDuration->isChecked());
}

// The box means "ignore", so ticking it disables everything below it. The Clear button is left out
// because it is null for separation rules. Disabled values are kept, and OkClick still writes
// them.
void TfrmPart::UpdateIgnoreRpt()
{
    const bool on = !chIgnoreRpt->isChecked();
    gbOverride->setEnabled(on);
    lbAdditionalSep->setEnabled(on);
    lvRules[rlSeparation]->setEnabled(on);
    for (QWidget *w : std::initializer_list<QWidget *>{btRuleAdd[rlSeparation], btRuleDelete[rlSeparation],
                                                       btRuleEdit[rlSeparation], btRuleLoad[rlSeparation],
                                                       btRuleSave[rlSeparation]})
        w->setEnabled(on);
}

void TfrmPart::UpdateDurationFilter()
{
    const bool on = chDuration->isChecked();
    // These labels are not kept as members and are found by the names given in BuildFilters. A
    // name that is not found is skipped.
    for (const char *n : {"lbAtLeast", "lbFromMin", "lbFromSec", "lbNoMoreThan", "lbToMin", "lbToSec"})
        if (auto *l = findChild<QLabel *>(QString::fromLatin1(n)))
            l->setEnabled(on);
    for (QSpinBox *s : {edFromMin, edFromSec, edToMin, edToSec})
        s->setEnabled(on);
}

void TfrmPart::UpdateFilterEdits()
{
    edGenre->setEnabled(chGenre->isChecked());
    btGenre->setEnabled(chGenre->isChecked());
    edGender->setEnabled(chGender->isChecked());
    btGender->setEnabled(chGender->isChecked());
    edLanguage->setEnabled(chLanguage->isChecked());
    btLanguage->setEnabled(chLanguage->isChecked());
}

// Index 1 is "Specify"; 0 and the -1 of an empty combo both count as the global value. The number
// itself is not cleared, so it is there again when the user switches back.
void TfrmPart::UpdateOverrideRow(int ARow)
{
    TOverrideRow &r = Overrides[ARow];
    const bool specify = r.Combo->currentIndex() == 1;
    r.Minutes->setVisible(specify);
    r.Interval->setVisible(specify && FContext.IntervalMenu);
    r.Min->setVisible(specify);
    // ShowUpDownMinutes hides the text below an hour; at "Use global value" it is hidden too.
    if (!specify)
        r.Text->setVisible(false);
    else
        ShowUpDownMinutes(r.Minutes, r.Text);
}

// Shows the card for source lines or the one for categories, and adapts the rest of the form. The
// pages from Filters on, index 2 to 5, are hidden for categories, but their contents stay and are
// saved by OkClick.
void TfrmPart::SetSelectionType(int AType)
{
    const bool cats = AType == 1;
    SrcCards->setCurrentIndex(cats ? 1 : 0);
    rbAll->setEnabled(!cats);
    // A disabled choice must not stay selected, so "Use all tracks" gives way to a number of
    // tracks. Switching back to source lines does not restore it.
    if (cats && rbAll->isChecked())
        rbTracks->setChecked(true);
    for (int i = 2; i < Tabs->count(); ++i)
        Tabs->setTabVisible(i, !cats);
}

// ---- showing ---------------------------------------------------------------------------------

void TfrmPart::Translate()
{
    // The file name is kept because RefreshRuleList needs it for the rule texts. Translate
    // therefore has to run before LoadControls.
    FLangFile = GenLangFileName();
    TranslateComponent(this, FLangFile, QStringLiteral("PartForm"), QStringLiteral("Caption"), false);
    TranslateComponent(this, FLangFile, QStringLiteral("PartFormHints"), QStringLiteral("Hint"), false);
    const TSuMemIniFile lang(FLangFile);
    const QString sec = QStringLiteral("PartForm");
    // Combo entries are read from the language file one by one, with the present text as the
    // fallback. The keys here count from 1, "rgSrcSelect1" to "rgSrcSelect3", while those of the
    // source type below count from 0.
    for (int i = 0; i < 3; ++i)
        cbSrcSelect->setItemText(i, lang.ReadString(sec, QStringLiteral("rgSrcSelect%1").arg(i + 1), cbSrcSelect->itemText(i)));
    for (int i = 0; i < 2; ++i)
        cbSrcType->setItemText(i, lang.ReadString(sec, QStringLiteral("chSelType%1").arg(i), cbSrcType->itemText(i)));
    QStringList cols;
    for (int i = 0; i < 2; ++i)
        cols << lang.ReadString(sec, QStringLiteral("SrcCatListCol%1").arg(i), lvSubCats->headerItem()->text(i));
    lvSubCats->setHeaderLabels(cols);
    // The override rows read as the main window's repeat controls do.
    const QStringList defaults = {QStringLiteral("Do not repeat artist for:"), QStringLiteral("Do not repeat track for:"),
                                  QStringLiteral("Do not repeat album for:"), QStringLiteral("Do not repeat title for:")};
    for (int i = 0; i < 4; ++i) {
        // value(i) gives an empty string when the context holds fewer than four captions, and the
        // built-in text for that row is used instead.
        const QString c = FContext.RepeatCaptions.value(i);
        Overrides[i].Caption->setText(c.isEmpty() ? defaults[i] : c);
        if (!FContext.MinCaption.isEmpty())
            Overrides[i].Min->setText(FContext.MinCaption);
    }
}

// Runs after Translate and joins label texts as they then stand, so the spoken names follow the
// chosen language. With the English captions edYearFrom is announced as "Year from".
void TfrmPart::ApplyScreenReaderMode()
{
    const TSystemIni *sys = SystemIni();
    if (!sys || !sys->ScreenReaderMode)
        return;
    btMore->setText(QStringLiteral("More options"));
    rbTracks->setText(rbTracks->toolTip());
    rbDuration->setText(rbDuration->toolTip());
    // A label that cannot be found yields an empty word, so the name becomes shorter but the call
    // still works.
    auto word = [this](const char *AName) {
        auto *l = findChild<QLabel *>(QString::fromLatin1(AName));
        return l ? l->text() : QString();
    };
    edYearFrom->setAccessibleName(word("lbYear") + u' ' + word("lbYearFrom"));
    edYearTo->setAccessibleName(word("lbYear") + u' ' + word("lbYearTo"));
    edBPMFrom->setAccessibleName(word("lbBPM") + u' ' + word("lbBPMFrom"));
    edBPMTo->setAccessibleName(word("lbBPM") + u' ' + word("lbBPMTo"));
    cbRatingFrom->setAccessibleName(word("lbRating") + u' ' + word("lbRatingFrom"));
    cbRatingTo->setAccessibleName(word("lbRating") + u' ' + word("lbRatingTo"));
    edFromMin->setAccessibleName(word("lbAtLeast") + u' ' + word("lbFromMin"));
    edFromSec->setAccessibleName(word("lbAtLeast") + u' ' + word("lbFromSec"));
    edToMin->setAccessibleName(word("lbNoMoreThan") + u' ' + word("lbToMin"));
    edToSec->setAccessibleName(word("lbNoMoreThan") + u' ' + word("lbToSec"));
}

void TfrmPart::showEvent(QShowEvent *AEvent)
{
    // Part has to be set before the form is shown. While it is null nothing is loaded and FShown
    // stays false, so a later show can still do the work. Once loaded, showing the form again
    // keeps the user's edits.
    if (!FShown && Part) {
        FShown = true;
        Translate();
        // The entries must exist before LoadControls, which selects index 1 for rows with a value
        // of their own. Selecting it in an empty combo would have no effect.
        for (TOverrideRow &r : Overrides) {
            r.Combo->clear();
            r.Combo->addItems({QStringLiteral("Use global value"), QStringLiteral("Specify")});
            r.Combo->setCurrentIndex(0);
        }
        Tabs->setCurrentIndex(0);
        LoadControls();
        ApplyScreenReaderMode();
        UpdateLibraryMenu();
    }
    TFormEx::showEvent(AEvent);
}

void TfrmPart::LoadControls()
{
    TCategory *c = Part;
    // Dialogs and buttons change these copies, so leaving the form with Cancel needs no undo.
    FPriorityRules->Assign(c->PriorityRules);
    FConstraintRules->Assign(c->ConstraintRules);
    FTagRules->Assign(c->TagRules);
    FSeparationRules->Assign(c->SeparationRules);

    edName->setText(c->Name);
    (c->LengthType == 1 ? rbDuration : c->LengthType == 2 ? rbAll : rbTracks)->setChecked(true);
    edLength0->setValue(c->Length0);
    // Length1 is in minutes: 135 is shown as 2 hours and 15 minutes.
    edHours->setValue(c->Length1 / 60);
    edMinutes->setValue(c->Length1 % 60);
    UpdateLengthInputs();
    chDoNotLoop->setChecked(c->DoNotLoop);
    chOutro->setChecked(c->Outro);
    // The sample label's palette is where the two colours are kept while the form is open.
    // PickColor and ResetColors change it, and OkClick reads it back.
    QPalette pal = pnColor->palette();
    pal.setColor(QPalette::WindowText, TColorToQColor(c->ColorFont));
    pal.setColor(QPalette::Window, TColorToQColor(c->ColorBack));
    pnColor->setPalette(pal);

    lbSources->clear();
    for (const QString &l : vc::SplitTextLines(c->SrcPlaylists))
        AddSourceLines({l});
    chIncludeSubfolders->setChecked(c->SrcIncludeSubfolders);
    // The clamp keeps a stored number outside 0 to 2 from leaving the combo without a selection.
    cbSrcSelect->setCurrentIndex(std::clamp(c->SrcInsertType, 0, 2));
    nbStartPos->SetValueInt(c->SrcPos);
    chAutoAdvance->setChecked(c->SrcPosAutoAdvance);
    {
        // The signal is held back and SetSelectionType is called directly below. If the index did
        // not change, no signal would come and the pages would not be set up; if it did, the work
        // would be done twice. The call also has to follow the length choice, which it may
        // correct.
        const QSignalBlocker b(cbSrcType);
        cbSrcType->setCurrentIndex(c->SrcType == 1 ? 1 : 0);
    }
    SetSelectionType(cbSrcType->currentIndex());

    edYearFrom->setText(c->FYearFrom);
    edYearTo->setText(c->FYearTo);
    chYearExclude->setChecked(c->FYearExclude);
    edBPMFrom->setText(c->FBPMFrom);
    edBPMTo->setText(c->FBPMTo);
    chBPMExclude->setChecked(c->FBPMExclude);
    cbRatingFrom->setCurrentIndex(std::clamp(c->FRatingFrom, 0, 10));
    cbRatingTo->setCurrentIndex(std::clamp(c->FRatingTo, 0, 10));
    chRatingExclude->setChecked(c->FRatingExclude);
    edComment->setText(c->FComment);
    chDuration->setChecked(c->FLengthEnabled);
    // Lengths are stored as minutes with a fraction. 3.5 gives 3 minutes and 30 seconds. Rounding
    // is needed because 2 minutes 20 seconds is stored as 2.333..., and 0.333... times 60 can come
    // out slightly below 20.
    auto showLength = [](double AValue, QSpinBox *AMin, QSpinBox *ASec) {
        const double whole = std::trunc(AValue);
        AMin->setValue(int(whole));
        ASec->setValue(int(std::nearbyint((AValue - whole) * 60)));
    };
    showLength(c->FLengthFrom, edFromMin, edFromSec);
    showLength(c->FLengthTo, edToMin, edToSec);
    // setChecked sends toggled only when the state changes, so the inputs are updated explicitly
    // for a box that already had the right state.
    UpdateDurationFilter();
    chGenre->setChecked(c->FGenreFilter);
    edGenre->setText(c->FGenreFilterString);
    chGender->setChecked(c->FGenderFilter);
    edGender->setText(c->FGenderFilterString);
    chLanguage->setChecked(c->FLanguageFilter);
    edLanguage->setText(c->FLanguageFilterString);
    UpdateFilterEdits();

    chUsePriorityRating->setChecked(c->UsePriorityRating);
    for (int i = 0; i < 10; ++i) {
        // A hand-edited file may hold fewer than ten: the missing ones show 0.
        const int v = i < c->PriorityRating->Count() ? c->PriorityRating->Items(i)->Value : 0;
        // Positive values get a "+" to set them apart from negative ones. toInt accepts that sign,
        // so OkClick reads "+5" back as 5.
        edRP[i]->setText(v > 0 ? QStringLiteral("+%1").arg(v) : QString::number(v));
    }

    chIgnoreRpt->setChecked(c->IgnoreDoNotRepeat);
    // Both arrays follow the row order set in BuildSeparation.
    const bool ovr[4] = {c->OverrideArtistRpt, c->OverrideTrackRpt, c->OverrideAlbumRpt, c->OverrideTitleRpt};
    const int mins[4] = {c->DontRepeatArtistMin, c->DontRepeatTrackMin, c->DontRepeatAlbumMin, c->DontRepeatTitleMin};
    for (int i = 0; i < 4; ++i) {
        Overrides[i].Combo->setCurrentIndex(ovr[i] ? 1 : 0);
        Overrides[i].Minutes->setValue(mins[i]);
        // Called even when neither index nor number has changed, since no signal arrives then and
        // the visibility of the row would not be set.
        UpdateOverrideRow(i);
    }
    UpdateIgnoreRpt();
    // The box says "skip" while the category stores "check", so the value is inverted here and
    // again in OkClick.
    chSkipConstraints->setChecked(!c->CheckConstraints);
    for (TRuleList l : {rlTags, rlPriority, rlSeparation, rlConstraints})
        RefreshRuleList(l);

    // UpdateSrcCategoryList removes entries whose category no longer exists. It does so in this
    // copy, so the category loses them only if the user presses OK.
    FSrcCategories->Assign(c->SrcCategories);
    UpdateSrcCategoryList();
    {
        // Setting the initial state is not a choice by the user, so no change signals are sent.
        const QSignalBlocker b(chGlobal);
        // A category counts as global when the collection that owns it is the global one; there is
        // no separate flag to read.
        chGlobal->setChecked(FContext.Global && c->Collection() == FContext.Global->GetCategories());
    }
}

// ---- OK --------------------------------------------------------------------------------------

void TfrmPart::OkClick()
{
    TCategory *c = Part;
    // Without a category there is nothing to write to, and the form stays open.
    if (!c)
        return;
    c->PriorityRules->Assign(FPriorityRules);
    c->ConstraintRules->Assign(FConstraintRules);
    c->TagRules->Assign(FTagRules);
    c->SeparationRules->Assign(FSeparationRules);
    c->Name = edName->text();
    // The same codes as in LoadControls: 1 for a duration, 2 for all tracks, 0 for a number of
    // tracks.
    c->LengthType = rbDuration->isChecked() ? 1 : rbAll->isChecked() ? 2 : 0;
    c->Length0 = edLength0->value();
    c->Length1 = edHours->value() * 60 + edMinutes->value();
    c->DoNotLoop = chDoNotLoop->isChecked();
    c->Outro = chOutro->isChecked();
    c->ColorFont = QColorToTColor(pnColor->palette().color(QPalette::WindowText));
    c->ColorBack = QColorToTColor(pnColor->palette().color(QPalette::Window));
    c->SrcType = cbSrcType->currentIndex() == 1 ? 1 : 0;
    // The lines are joined in the order shown, including moves made by dragging. Each one ends
    // with "\r\n", the last one too, and LoadControls splits the text again.
    QString src;
    for (int i = 0; i < lbSources->count(); ++i)
        src += lbSources->item(i)->text() + QStringLiteral("\r\n");
    c->SrcPlaylists = src;
    c->SrcIncludeSubfolders = chIncludeSubfolders->isChecked();
    // currentIndex is -1 when nothing is selected; the lowest valid value is stored instead.
    c->SrcInsertType = std::max(0, cbSrcSelect->currentIndex());
    c->SrcPos = nbStartPos->ValueInt();
    c->SrcPosAutoAdvance = chAutoAdvance->isChecked();
    c->FYearFrom = edYearFrom->text();
    c->FYearTo = edYearTo->text();
    c->FYearExclude = chYearExclude->isChecked();
    c->FBPMFrom = edBPMFrom->text();
    c->FBPMTo = edBPMTo->text();
    c->FBPMExclude = chBPMExclude->isChecked();
    c->FRatingFrom = std::max(0, cbRatingFrom->currentIndex());
    c->FRatingTo = std::max(0, cbRatingTo->currentIndex());
    c->FRatingExclude = chRatingExclude->isChecked();
    c->FComment = edComment->text();
    c->FLengthEnabled = chDuration->isChecked();
    // Seconds become a fraction of a minute, so 3 minutes and 30 seconds are stored as 3.5. The
    // divisor is 60.0 because 30 / 60 in whole numbers would be 0.
    c->FLengthFrom = edFromMin->value() + edFromSec->value() / 60.0;
    c->FLengthTo = edToMin->value() + edToSec->value() / 60.0;
    c->FGenreFilter = chGenre->isChecked();
    c->FGenreFilterString = edGenre->text();
    c->FGenderFilter = chGender->isChecked();
    c->FGenderFilterString = edGender->text();
    c->FLanguageFilter = chLanguage->isChecked();
    c->FLanguageFilterString = edLanguage->text();
    c->UsePriorityRating = chUsePriorityRating->isChecked();
    // A category may come with fewer than ten entries. The missing ones are added first, so that
    // the loop below can write all ten by index; entries beyond the tenth are left alone.
    while (c->PriorityRating->Count() < 10)
        c->PriorityRating->Add();
    for (int i = 0; i < 10; ++i) {
        // Text that is not a whole number, an empty field included, is saved as 0.
        bool ok = false;
        const int v = edRP[i]->text().trimmed().toInt(&ok);
        c->PriorityRating->Items(i)->Value = ok ? v : 0;
    }
    c->IgnoreDoNotRepeat = chIgnoreRpt->isChecked();
    // The minutes are stored even when the row uses the global value, so the number is still there
    // when the form is opened again.
    c->OverrideArtistRpt = Overrides[0].Combo->currentIndex() == 1;
    c->DontRepeatArtistMin = Overrides[0].Minutes->value();
    c->OverrideTrackRpt = Overrides[1].Combo->currentIndex() == 1;
    c->DontRepeatTrackMin = Overrides[1].Minutes->value();
    c->OverrideAlbumRpt = Overrides[2].Combo->currentIndex() == 1;
    c->DontRepeatAlbumMin = Overrides[2].Minutes->value();
    c->OverrideTitleRpt = Overrides[3].Combo->currentIndex() == 1;
    c->DontRepeatTitleMin = Overrides[3].Minutes->value();
    c->CheckConstraints = !chSkipConstraints->isChecked();
    c->SrcCategories->Assign(FSrcCategories);
    // Comes last, because accept closes the dialog and the caller may then use the category.
    accept();
}

// ---- sources ---------------------------------------------------------------------------------

void TfrmPart::AddSourceLines(const QStringList &ALines)
{
    for (const QString &l : ALines) {
        // Passing the list as parent appends the item and makes the list its owner.
        auto *it = new QListWidgetItem(l, lbSources);
        // The hint is the line's full text.
        it->setToolTip(l);
    }
}

// Deleting an item takes it out of the list. selectedItems returns a list of its own, so removing
// rows does not disturb the loop over it.
void TfrmPart::DeleteSelectedSources() { qDeleteAll(lbSources->selectedItems()); }

void TfrmPart::AddNetworkStream()
{
    QString item, title;
    const QStringList history = vc::SplitTextLines(FContext.Com ? FContext.Com->UrlHistory : QString());
    bool ok;
    {
        // The scope object lives only as long as the dialog call. The inner block ends it before
        // the result is used, and the other functions that add lines follow the same pattern.
        const vc::ls::TPlayerLangScope lang;
        ok = ShowAddURLDialog(item, title, history, true, QString(), QString());
    }
    if (!ok)
        return;
    AddSourceLines({item});
    // The history goes straight into the shared settings, so an address stays in it even when the
    // category is later cancelled.
    if (FContext.Com)
        FContext.Com->UrlHistory = AddToRecentList(FContext.Com->UrlHistory, item);
}

void TfrmPart::AddTeaser()
{
    QString item, title;
    bool ok;
    {
        const vc::ls::TPlayerLangScope lang;
        ok = EditTeaser(item, title, QString(), QString(), 3);
    }
    if (ok)
        AddSourceLines({item});
}

void TfrmPart::AddCommand()
{
    QString cmd;
    bool ok;
    {
        const vc::ls::TPlayerLangScope lang;
        ok = vc::ls::ShowInsertCommandDialog(cmd, this);
    }
    if (ok)
        AddSourceLines({cmd});
}

void TfrmPart::AddComment()
{
    QString text;
    bool ok;
    {
        const vc::ls::TPlayerLangScope lang;
        ok = MyInputQuery(QStringLiteral("Comment text"), QString(), text);
    }
    // The suffix marks the line as a comment: "Hello" is added as "Hello.comment".
    if (ok)
        AddSourceLines({text + QStringLiteral(".comment")});
}

void TfrmPart::EditItem()
{
    const QList<QListWidgetItem *> sel = lbSources->selectedItems();
    // The menu entry is disabled unless one line is selected, but a double click gets here without
    // that check.
    if (sel.size() != 1)
        return;
    QString text = sel.first()->text();
    bool ok;
    {
        const vc::ls::TPlayerLangScope lang;
        ok = MyInputQuery(QStringLiteral("Edit item"), QString(), text);
    }
    if (ok) {
        // Text and hint are changed together, because the hint must show the full line.
        sel.first()->setText(text);
        sel.first()->setToolTip(text);
    }
}

void TfrmPart::UpdateLibraryMenu()
{
    pmLibrary->clear();
    // The list stays empty without a database and is emptied after a failure, so both cases end in
    // the same disabled "(none)" entry.
    QList<TLibraryListItem> libs;
    if (FContext.DB) {
        try {
            FContext.DB->LibraryGetList(libs);
        } catch (const std::exception &) {
            // The database module reports its own failures; the menu then offers none.
            libs.clear();
        }
    }
    if (libs.isEmpty()) {
        pmLibrary->addAction(QStringLiteral("(none)"))->setEnabled(false);
        return;
    }
    for (const TLibraryListItem &l : libs) {
        // The name is copied for the handler, which runs after the list of libraries is gone.
        // Choosing a library called "Main" adds the line "Library: Main".
        const QString name = l.Name;
        connect(pmLibrary->addAction(name), &QAction::triggered, this,
                [this, name] { AddSourceLines({QStringLiteral("Library: ") + name}); });
    }
}

// ---- sub-categories --------------------------------------------------------------------------

void TfrmPart::UpdateSrcCategoryList()
{
    // Goes from the end to the start, because deleting an entry moves the later ones down.
    // Afterwards each remaining id can be resolved, which the loop below relies on when it reads
    // the name without a test. Row and entry index are then equal, as EditSubCategory and
    // DeleteSubCategory assume.
    for (int i = FSrcCategories->Count() - 1; i >= 0; --i)
        if (!FindCategoryById(FSrcCategories->Items(i)->CatID, FContext.Preset, FContext.Global))
            FSrcCategories->Delete(i);
    lvSubCats->clear();
    for (int i = 0; i < FSrcCategories->Count(); ++i) {
        const TIntListItem *e = FSrcCategories->Items(i);
        const TCategory *c = FindCategoryById(e->CatID, FContext.Preset, FContext.Global);
        new QTreeWidgetItem(lvSubCats, {c->Name, QString::number(e->Weight)});
    }
}

void TfrmPart::AddSubCategory()
{
    QString id;
    int weight = 1;
    // The entry is added only after the dialog has been accepted, so a cancelled one leaves the
    // list unchanged.
    if (!SelectPartCategory(id, weight, this, FContext.Preset, FContext.Global))
        return;
    TIntListItem *e = FSrcCategories->Add();
    e->CatID = id;
    e->Weight = weight;
    UpdateSrcCategoryList();
}

void TfrmPart::EditSubCategory()
{
    // The result is -1 when no row is current, and the test below then ends the call.
    const int idx = lvSubCats->indexOfTopLevelItem(lvSubCats->currentItem());
    if (idx < 0 || idx >= FSrcCategories->Count())
        return;
    TIntListItem *e = FSrcCategories->Items(idx);
    // The dialog changes local copies, and the entry gets both values together once it has been
    // accepted.
    QString id = e->CatID;
    int weight = e->Weight;
    if (!SelectPartCategory(id, weight, this, FContext.Preset, FContext.Global))
        return;
    e->CatID = id;
    e->Weight = weight;
    UpdateSrcCategoryList();
}

void TfrmPart::DeleteSubCategory()
{
    const int idx = lvSubCats->indexOfTopLevelItem(lvSubCats->currentItem());
    if (idx < 0 || idx >= FSrcCategories->Count())
        return;
    FSrcCategories->Delete(idx);
    UpdateSrcCategoryList();
}

// ---- filter pickers --------------------------------------------------------------------------

void TfrmPart::PickFilterValues(int AFilter)
{
    TGenreListFrm f(this);
    // 0 stands for genre and 1 for gender; any other number means language.
    QLineEdit *edit = AFilter == 0 ? edGenre : AFilter == 1 ? edGender : edLanguage;
    if (AFilter == 0) {
        f.Init(GetGenreListFileName(), QStringLiteral("Genre"));
    } else if (AFilter == 2) {
        f.Init(GetLanguageListFileName(), QStringLiteral("Language"));
    } else {
        // Genders have no list file. The dialog starts without one and is filled with the names of
        // the codes 0 to 6.
        f.Init(QString(), QStringLiteral("Gender"));
        for (int code = 0; code <= 6; ++code)
            f.lbItems->addItem(GetGenderName(code, false));
    }
    if (f.exec() == QDialog::Accepted)
        edit->setText(AppendFilterValues(edit->text(), f.SelectedLines()));
}

// ---- rule lists ------------------------------------------------------------------------------

TCollection *TfrmPart::RuleCollection(TRuleList AList) const
{
    switch (AList) {
    case rlTags: return FTagRules;
    case rlPriority: return FPriorityRules;
    case rlSeparation: return FSeparationRules;
    case rlConstraints: return FConstraintRules;
    }
    return nullptr;
}

int TfrmPart::RuleCount(TRuleList AList) const { return RuleCollection(AList)->Count(); }

// Rebuilds one list from its collection. The rows are added in collection order, and EditRule and
// DeleteRule use the row number as the rule index, so a list must be refreshed after any change to
// its collection.
void TfrmPart::RefreshRuleList(TRuleList AList)
{
    QListWidget *lv = lvRules[AList];
    // Read before clear, which resets the current row. If the last of three rules, row 2, was
    // deleted, two rows remain and row 1 is selected. With no earlier selection, -1 becomes row 0.
    const int row = lv->currentRow();
    lv->clear();
    switch (AList) {
    case rlTags: {
        // The colours are loaded afresh with each redraw of the tag list, and the delegate picks
        // up the new dictionary through its reference.
        FTagColors = TVcTags::GetTagColors(GetTagsListFileName());
        const QString inc = QStringLiteral("Include"), exc = QStringLiteral("Exclude");
        const TSuMemIniFile lang(FLangFile);
        for (int i = 0; i < FTagRules->Count(); ++i) {
            const TTagRule *r = FTagRules->Items(i);
            const bool ex = r->Kind == TTagRuleKind::tkExclude;
            auto *it = new QListWidgetItem(
                lang.ReadString(QStringLiteral("PartForm"), ex ? QStringLiteral("sExclude") : QStringLiteral("sInclude"),
                                ex ? exc : inc),
                lv);
            // The item text holds just the caption; the tags go into UserRole, from which the
            // delegate draws the chips.
            it->setData(Qt::UserRole, r->Tags);
            it->setToolTip(r->Tags.join(QStringLiteral(", ")));
        }
        break;
    }
    case rlPriority:
        for (int i = 0; i < FPriorityRules->Count(); ++i)
            lv->addItem(PriorityRuleText(*FPriorityRules->Items(i), FLangFile));
        break;
    case rlSeparation: {
        // Fetched once here and passed on, so that the names are not looked up again for each
        // rule.
        const QStringList fields = GetSeparationFieldNames();
        for (int i = 0; i < FSeparationRules->Count(); ++i)
            lv->addItem(SeparationRuleText(*FSeparationRules->Items(i), FLangFile, fields));
        break;
    }
    case rlConstraints:
        for (int i = 0; i < FConstraintRules->Count(); ++i)
            lv->addItem(ConstraintRuleText(*FConstraintRules->Items(i), FLangFile));
        break;
    }
    if (lv->count() > 0)
        lv->setCurrentRow(std::clamp(row, 0, lv->count() - 1));
}

// Opens the dialog that belongs to the rule kind and returns true if it was accepted. The dialog
// gets a pointer to the rule in the form's collection, so AIndex must be valid and the rule must
// not be deleted while the dialog is open.
bool TfrmPart::EditRuleDialog(TRuleList AList, int AIndex)
{
    switch (AList) {
    case rlTags: {
        TTagRuleFrm f(this);
        f.R = FTagRules->Items(AIndex);
        return f.exec() == QDialog::Accepted;
    }
    case rlPriority: {
        TPriorityRuleFrm f(this);
        f.R = FPriorityRules->Items(AIndex);
        return f.exec() == QDialog::Accepted;
    }
    case rlSeparation: {
        TSeparationRuleFrm f(FContext.IntervalMenu, this);
        f.R = FSeparationRules->Items(AIndex);
        return f.exec() == QDialog::Accepted;
    }
    case rlConstraints: {
        TConstraintRuleFrm f(this);
        f.R = FConstraintRules->Items(AIndex);
        return f.exec() == QDialog::Accepted;
    }
    }
    return false;
}

void TfrmPart::AddRule(TRuleList AList)
{
    TCollection *rules = RuleCollection(AList);
    // The dialog needs an existing rule to work on, so one is added first and taken away again if
    // the user cancels.
    rules->Add();
    const int idx = rules->Count() - 1;
    if (!EditRuleDialog(AList, idx)) {
        rules->Delete(idx);
    } else if (AList == rlSeparation) {
        // A second rule for the same field only changes the period of the first. A tags
        // rule stays its own: its tags are what it separates on.
        TSeparationRule *r = FSeparationRules->Items(idx);
        // Say the first rule has field 1 and period 60, and the new one field 1 and period 90. The
        // first rule then gets 90 and the new one is deleted, so the count does not grow. Field 4
        // is the tags field and is left out of this.
        if (r->Field != 4)
            for (int i = 0; i < idx; ++i)
                if (FSeparationRules->Items(i)->Field == r->Field) {
                    FSeparationRules->Items(i)->Period = r->Period;
                    rules->Delete(idx);
                    // The loop has to end here, because r pointed to the rule that was just
                    // deleted.
                    break;
                }
    }
    RefreshRuleList(AList);
    // True only if the new rule is still there as the last one. After a cancel or a merge the
    // selection made by RefreshRuleList stays.
    if (rules->Count() > 0 && rules->Count() - 1 == idx)
        lvRules[AList]->setCurrentRow(idx);
}

void TfrmPart::EditRule(TRuleList AList)
{
    const int idx = lvRules[AList]->currentRow();
    if (idx < 0 || idx >= RuleCount(AList))
        return;
    EditRuleDialog(AList, idx);
    // The rows are redrawn whether or not the dialog was accepted, so the text matches the rule in
    // both cases.
    RefreshRuleList(AList);
}

void TfrmPart::DeleteRule(TRuleList AList)
{
    const int idx = lvRules[AList]->currentRow();
    // The question comes last in the test, so the user is not asked when no rule is selected.
    if (idx < 0 || idx >= RuleCount(AList) || !AskSure())
        return;
    RuleCollection(AList)->Delete(idx);
    RefreshRuleList(AList);
}

void TfrmPart::ClearRules(TRuleList AList)
{
    if (!AskSure())
        return;
    RuleCollection(AList)->Clear();
    RefreshRuleList(AList);
}

// Adds the rules of the file to those already in the list; it does not replace them. Tag rules
// have no file form, and for them the result is false.
bool TfrmPart::LoadRules(TRuleList AList, const QString &AFileName)
{
    try {
        switch (AList) {
        case rlPriority: AppendRulesFrom<TPriorityRuleStorage>(AFileName, FPriorityRules); break;
        case rlSeparation: AppendRulesFrom<TSeparationRuleStorage>(AFileName, FSeparationRules); break;
        case rlConstraints: AppendRulesFrom<TConstraintsRuleStorage>(AFileName, FConstraintRules); break;
        case rlTags: return false;
        }
    } catch (const std::exception &e) {
        // The rules read before the failure are not kept: AppendRulesFrom parses the whole
        // file before it adds anything.
        MyMessageBox(QStringLiteral("Unable to read rules: ") + QString::fromUtf8(e.what()), QStringLiteral("Error"),
                     MB_OK | MB_ICONERROR);
        return false;
    }
    // Reached only after a successful read, since a failure leaves the collection, and so the
    // rows, unchanged.
    RefreshRuleList(AList);
    return true;
}

// Does not catch write errors itself. AskSaveRules runs it inside Guarded, and any other caller
// has to deal with the exception.
void TfrmPart::SaveRules(TRuleList AList, const QString &AFileName) const
{
    switch (AList) {
    case rlPriority: WriteRulesTo<TPriorityRuleStorage>(AFileName, FPriorityRules); break;
    case rlSeparation: WriteRulesTo<TSeparationRuleStorage>(AFileName, FSeparationRules); break;
    case rlConstraints: WriteRulesTo<TConstraintsRuleStorage>(AFileName, FConstraintRules); break;
    case rlTags: break;
    }
}

void TfrmPart::AskLoadRules(TRuleList AList)
{
    QFileDialog d(this);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setDirectory(GetGenPresetFolder());
    d.setNameFilter(QString::fromLatin1(RuleFilters[AList]));
    d.setDefaultSuffix(QString::fromLatin1(RuleExts[AList]));
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
        LoadRules(AList, d.selectedFiles().first());
}

void TfrmPart::AskSaveRules(TRuleList AList)
{
    // The folder may not exist before the first save, and the dialog is to open in it.
    QDir().mkpath(GetGenPresetFolder());
    QFileDialog d(this);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDirectory(GetGenPresetFolder());
    d.setNameFilter(QString::fromLatin1(RuleFilters[AList]));
    // Added when the user types a name without an extension: "my" becomes "my.rules2" for
    // separation rules. The filter above lists the same extension, so the file shows up when
    // loading.
    d.setDefaultSuffix(QString::fromLatin1(RuleExts[AList]));
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) {
        const QString file = d.selectedFiles().first();
        Guarded([this, AList, file] { SaveRules(AList, file); });
    }
}

// ---- colours ---------------------------------------------------------------------------------

bool TfrmPart::eventFilter(QObject *AObject, QEvent *AEvent)
{
    // Works for any mouse button. Returning true stops the event here, so the label does not
    // handle it as well.
    if (AObject == pnColor && AEvent->type() == QEvent::MouseButtonRelease) {
        PopupMenuBelow(pnColor, pmColor);
        return true;
    }
    // The three length choices are one group for the arrow keys, whatever lies between
    // them; past either end the keys do what they always do.
    if (AEvent->type() == QEvent::KeyPress) {
        QRadioButton *order[3] = {rbTracks, rbDuration, rbAll};
        // find returns the end of the array for an object that is not one of the three buttons.
        // That gives 3, and the key is passed on.
        const int at = int(std::find(order, order + 3, AObject) - order);
        if (at < 3) {
            const int key = static_cast<QKeyEvent *>(AEvent)->key();
            int to = -1;
            if (key == Qt::Key_Right || key == Qt::Key_Down)
                to = at + 1;
            else if (key == Qt::Key_Left || key == Qt::Key_Up)
                to = at - 1;
            // From the middle button, position 1, Down leads to 2. If "Use all tracks" is disabled
            // there, as it is for categories, or the step would leave the range, the event goes to
            // the base class.
            if (to >= 0 && to < 3 && order[to]->isEnabled()) {
                order[to]->setFocus(Qt::TabFocusReason);
                order[to]->setChecked(true);
                return true;
            }
        }
    }
    return TFormEx::eventFilter(AObject, AEvent);
}

// Affects the sample only. The category takes over the standard colours when OK is pressed.
void TfrmPart::ResetColors()
{
    QPalette pal = pnColor->palette();
    pal.setColor(QPalette::WindowText, TColorToQColor(clWindowText));
    pal.setColor(QPalette::Window, TColorToQColor(clWindow));
    pnColor->setPalette(pal);
}

void TfrmPart::PickColor(bool ABackground)
{
    const QPalette::ColorRole role = ABackground ? QPalette::Window : QPalette::WindowText;
    // QColorDialog keeps its custom colours for the whole program, so the stored ones are put in
    // place before it opens and are read back after a choice.
    if (FContext.Com)
        LoadCustomColors(FContext.Com->CustomColors.trimmed());
    const QColor c = QColorDialog::getColor(pnColor->palette().color(role), this);
    // A cancelled dialog returns an invalid colour. Neither the sample nor the stored custom
    // colours are changed then.
    if (!c.isValid())
        return;
    QPalette pal = pnColor->palette();
    // Only the chosen role is replaced in a copy of the palette, so the other colour of the sample
    // is kept.
    pal.setColor(role, c);
    pnColor->setPalette(pal);
    if (FContext.Com)
        FContext.Com->CustomColors = StoreCustomColors();
}
