// The main window's tool bar: its groups, their View items and the edit actions behind the
// clipboard buttons.
#include "player/mainwindow/vc_toolbar.h"

#include "player/mainwindow/fr_playbackqueue.h"
#include "audio/funcs_bass.h"
#include "core/entrykinds.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "playback/playlist.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_language.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_trackinsert.h"
#include "player/panels/fr_playlist.h"
#include "player/playout/vc_uac.h"
#include "ui/vc_icons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace vc {

// The percentage is applied first, in whole numbers, and the DPI after it. Before DPI scaling, 100
// gives a bar of 26, icons of 16 and buttons 26 by 23; 150 gives 39, 24 and 39 by 34, the half
// pixel of 34.5 being dropped. SeparatorHeight can reach zero or less at very small scales, so the
// user of the result has to limit it.
TToolbarMetrics ToolbarMetrics(int AIconScalePercent, int ADpi)
{
    TToolbarMetrics m;
    m.BarHeight = ScaleByDPI(AIconScalePercent * 26 / 100, ADpi);
    m.IconSize = ScaleByDPI(AIconScalePercent * 16 / 100, ADpi);
    m.ButtonWidth = m.BarHeight;
    m.ButtonHeight = ScaleByDPI(AIconScalePercent * 23 / 100, ADpi);
    m.SeparatorHeight = m.ButtonHeight - ScaleByDPI(2, ADpi);
    return m;
}

QString JingleHint(const QString &AFormat, const QString &ASlot, int64_t ADurationMs)
{
    if (ASlot.isEmpty())
        return {};
    QString hint = AFormat;
    // Replaces each "%s" in the format; a format without one comes back unchanged and names no
    // file. The copy is needed because replace edits the string in place.
    return hint.replace(QLatin1String("%s"), ExtractFileNameNoExt(ASlot, false) + QStringLiteral(" (") +
                                                 QueueDurationText(ADurationMs) + u')');
}

} // namespace vc

namespace {

// The focused text control the edit commands act on when no playlist has the focus: an
// edit box (line, multi-line or rich text) or the edit part of a combo box.
struct TTextTarget
{
    // At most one of the three pointers is set; all are null when the focus is on something else
    // or nowhere.
    QLineEdit *Line = nullptr;
    QTextEdit *Text = nullptr;
    QPlainTextEdit *Plain = nullptr;
    // Line is then the edit part of a combo box: cut, copy and paste still reach it, but EditBox()
    // is false and undo is refused.
    bool Combo = false;
    bool EditBox() const { return !Combo && (Line || Text || Plain); }
};

TTextTarget FocusedTextTarget()
{
    TTextTarget t;
    QWidget *w = QApplication::focusWidget();
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        // A combo box that is not editable has no line edit, so it yields an empty target.
        t.Line = combo->lineEdit();
        t.Combo = t.Line != nullptr;
    } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
        t.Line = line;
        // The edit part may also hold the focus itself; its parent then tells it from a plain edit
        // box.
        t.Combo = qobject_cast<QComboBox *>(line->parentWidget()) != nullptr;
    } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
        t.Text = text;
    } else {
        // The cast gives null for any other widget and for no focus at all, which leaves the
        // target empty.
        t.Plain = qobject_cast<QPlainTextEdit *>(w);
    }
    return t;
}

// An edit command: on the focused playlist frame, else on the focused text control (only an
// edit box when AEditBoxOnly); AText runs on whichever text control it is.
template <typename F>
void RunEditCommand(void (vc::TPlaylistFr::*AFrame)(), F AText, bool AEditBoxOnly)
{
    // A playlist frame takes the command for good: even if it finds nothing to do there, the text
    // control is not tried. UpdateEditActions asks in the same order, so the enabled states match
    // the target used here.
    if (vc::TPlaylistFr *fr = vc::TPlaylistFr::ActiveFrame()) {
        (fr->*AFrame)();
        return;
    }
    const TTextTarget t = FocusedTextTarget();
    if (AEditBoxOnly && !t.EditBox())
        return;
    // AText is a generic lambda compiled for all three classes, so it may only call methods that
    // each of them has.
    if (t.Line)
        AText(t.Line);
    else if (t.Text)
        AText(t.Text);
    else if (t.Plain)
        AText(t.Plain);
}

QWidget *NewSeparator(QWidget *AParent, QBoxLayout *ALayout, const QString &AName)
{
    auto *sep = new QFrame(AParent);
    sep->setObjectName(AName);
    sep->setFrameShape(QFrame::VLine);
    sep->setFrameShadow(QFrame::Sunken);
    ALayout->addWidget(sep, 0, Qt::AlignVCenter);
    return sep;
}

} // namespace

// Builds the View submenu, the bar and the edit and module actions. The work zone items miWz and
// DZone must exist already, since buttons are made from them. Sizes and group visibility are not
// set here: ApplyToolbarIconSize and UpdateToolbarButtons do that, and both need a profile.
void TForm1::CreateToolbar(QWidget *ACentral, QBoxLayout *ALayout, QMenu *AViewMenu)
{
    // View > Tool bar: the bar, then one item per group, each needing ucMoveUI.
    QMenu *tools = AViewMenu->addMenu(QStringLiteral("Tool bar"));
    tools->setObjectName(QStringLiteral("mToolbar2"));
    mToolbar1 = tools->addAction(QStringLiteral("Tool bar"));
    mToolbar1->setObjectName(QStringLiteral("mToolbar1"));
    // Panel3 is made further down; the lambda reads the member only when the item is used, so the
    // order does no harm. Without a profile the bar still shows or hides, but the choice is not
    // stored in one.
    vc::ConnectRightsToggle(mToolbar1, ucMoveUI, [this](bool ATick) {
        if (TProfileStd *p = Profile())
            p->ShowToolBar = ATick;
        Panel3->setVisible(ATick);
        MarkProfileChanged();
    });
    // The pointers to a profile field and to an update method let one lambda serve all the groups.
    // The field is written before the update runs, because the update reads the visibility from
    // the profile.
    const auto groupItem = [this, tools](const char *AName, const QString &ACaption, bool TProfile::*AKey,
                                         void (TForm1::*AUpdate)()) {
        QAction *a = tools->addAction(ACaption);
        a->setObjectName(QLatin1String(AName));
        vc::ConnectRightsToggle(a, ucMoveUI, [this, AKey, AUpdate](bool ATick) {
            if (TProfileStd *p = Profile())
                p->*AKey = ATick;
            (this->*AUpdate)();
            MarkProfileChanged();
        });
        return a;
    };
    Clipboardbuttons1 = groupItem("Clipboardbuttons1", QStringLiteral("Clipboard buttons"),
                                  &TProfile::ToolbarClipboardButtons, &TForm1::UpdateToolbarButtons);
    // This group refreshes through CheckJingles, as UpdateToolbarButtons does not touch the jingle
    // buttons.
    Jinglebuttons1 = groupItem("Jinglebuttons1", QStringLiteral("Jingle buttons"), &TProfile::ToolbarJingleButtons,
                               &TForm1::CheckJingles);
    Modulebuttons1 = groupItem("Modulebuttons1", QStringLiteral("Module buttons"), &TProfile::ToolbarModuleButtons,
                               &TForm1::UpdateToolbarButtons);
    Zonebuttons1 = groupItem("Zonebuttons1", QStringLiteral("Zone buttons"), &TProfile::ToolbarZoneButtons,
                             &TForm1::UpdateToolbarButtons);
    Trackinsertbuttons1 = groupItem("Trackinsertbuttons1", QStringLiteral("Track insert buttons"),
                                    &TProfile::ToolbarTrackInsButtons, &TForm1::UpdateToolbarButtons);

    Panel3 = new QWidget(ACentral);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *bar = new QHBoxLayout(Panel3);
    bar->setContentsMargins(0, 0, 0, 0);
    pnToolbar = new QWidget(Panel3);
    pnToolbar->setObjectName(QStringLiteral("pnToolbar"));
    bar->addWidget(pnToolbar);
    // Takes up the spare width, so the buttons stay together at the start of the bar.
    bar->addStretch(1);
    auto *buttons = new QHBoxLayout(pnToolbar);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    const auto newButton = [this, buttons](const QString &AName, const QString &AIcon) {
        auto *b = new QToolButton(pnToolbar);
        b->setObjectName(AName);
        b->setAutoRaise(true);
        if (!AIcon.isEmpty())
            b->setIcon(vc::ProgramIcon(AIcon));
        buttons->addWidget(b);
        return b;
    };
    const auto actionButton = [&newButton](QAction *AAction, const QString &AName) {
        QToolButton *b = newButton(AName, QString());
        // The default action supplies the button's text, icon, tooltip, enabled state and click.
        // Disabling aEditCut, for instance, greys tbCut without further code.
        b->setDefaultAction(AAction);
        return b;
    };
    const auto newAction = [this](const char *AName, const QString &ACaption, const QString &AIcon,
                                  void (TForm1::*AExecute)()) {
        auto *a = new QAction(ACaption, this);
        a->setObjectName(QLatin1String(AName));
        if (!AIcon.isEmpty())
            a->setIcon(vc::ProgramIcon(AIcon));
        connect(a, &QAction::triggered, this, [this, AExecute] { (this->*AExecute)(); });
        return a;
    };

    // Modules: the companion programs.
    aModuleListsmith = newAction("aModuleListsmith", QStringLiteral("Listsmith"), QStringLiteral("media-playlist-shuffle"),
                                 &TForm1::aModuleListsmithExecute);
    aModuleTrackvault = newAction("aModuleTrackvault", QStringLiteral("Trackvault"), QStringLiteral("folder-music"),
                                  &TForm1::aModuleTrackvaultExecute);
    aModuleAds = newAction("aModuleAds", QStringLiteral("Spotwright"), QStringLiteral("x-office-calendar"),
                           &TForm1::aModuleAdsExecute);
    aModuleReportGen = newAction("aModuleReportGen", QStringLiteral("Logvista"), QStringLiteral("x-office-spreadsheet"),
                                 &TForm1::aModuleReportGenExecute);
    tbListsmith = actionButton(aModuleListsmith, QStringLiteral("tbListsmith"));
    tbLibrary = actionButton(aModuleTrackvault, QStringLiteral("tbLibrary"));
    tbAds = actionButton(aModuleAds, QStringLiteral("tbAds"));
    tbReportGen = actionButton(aModuleReportGen, QStringLiteral("tbReportGen"));
    tbModulesSep = NewSeparator(pnToolbar, buttons, QStringLiteral("tbModulesSep"));

    // Work zones: the View items themselves, so the rights and ticks are theirs.
    for (int i = 0; i < 3; ++i)
        tbWz[i] = actionButton(miWz[i], QStringLiteral("tbWz%1").arg(i + 1));
    DZone->setIcon(vc::ProgramIcon(QStringLiteral("window-new")));
    tbWzAdd = actionButton(DZone, QStringLiteral("tbWzAdd"));

    // Clipboard. Tool buttons take no focus, so a click leaves it where the command acts.
    aEditCut = newAction("aEditCut", QStringLiteral("Cut"), QStringLiteral("edit-cut"), &TForm1::aEditCutExecute);
    aEditCopy = newAction("aEditCopy", QStringLiteral("Copy"), QStringLiteral("edit-copy"), &TForm1::aEditCopyExecute);
    aEditPaste = newAction("aEditPaste", QStringLiteral("Paste"), QStringLiteral("edit-paste"), &TForm1::aEditPasteExecute);
    aEditUndo = newAction("aEditUndo", QStringLiteral("Undo"), QStringLiteral("edit-undo"), &TForm1::aEditUndoExecute);
    tbCut = actionButton(aEditCut, QStringLiteral("tbCut"));
    tbCopy = actionButton(aEditCopy, QStringLiteral("tbCopy"));
    tbPaste = actionButton(aEditPaste, QStringLiteral("tbPaste"));
    tbClipboardSep = NewSeparator(pnToolbar, buttons, QStringLiteral("tbClipboardSep"));
    tbUndo = actionButton(aEditUndo, QStringLiteral("tbUndo"));
    // Five times a second the edit actions are brought up to date, so playlists and text controls
    // need not report changes of focus, selection or undo state here.
    tmrEditActions.setInterval(200);
    connect(&tmrEditActions, &QTimer::timeout, this, [this] { UpdateEditActions(); });
    tmrEditActions.start();

    // Track insert.
    const struct
    {
        // A reference to the form's own member: assigning ins.Button in the loop fills ToolButton6
        // and the others, even though ins is const.
        QToolButton *&Button;
        const char *Name, *Hint, *Icon;
        void (TForm1::*Click)();
    } inserts[] = {
        {ToolButton6, "ToolButton6", "Add file", "document-open", &TForm1::N25Click},
        {ToolButton15, "ToolButton15", "Add playlist", "list-add", &TForm1::N47Click},
        {addplaylisttracks, "addplaylisttracks", "Add tracks from playlist", "insert-object", &TForm1::N58Click},
        {ToolButton16, "ToolButton16", "Add folder", "folder-open", &TForm1::ToolButton16Click},
    };
    for (const auto &ins : inserts) {
        ins.Button = newButton(QLatin1String(ins.Name), QLatin1String(ins.Icon));
        ins.Button->setToolTip(QLatin1String(ins.Hint));
        // An icon theme may lack the picture; the caption then stands in for it, and
        // ApplyToolbarIconSize widens the button to fit.
        if (ins.Button->icon().isNull())
            ins.Button->setText(QLatin1String(ins.Hint));
        // The method pointer is copied into the lambda because the inserts table is gone once this
        // function returns.
        connect(ins.Button, &QToolButton::clicked, this, [this, click = ins.Click] { (this->*click)(); });
    }
    tbTrackInsSep = NewSeparator(pnToolbar, buttons, QStringLiteral("tbTrackInsSep"));

    // Quick jingles, tags 0 to 9; hidden until a profile gives them a file.
    for (int i = 0; i < 10; ++i) {
        tbj[i] = newButton(QStringLiteral("tbj%1").arg(i + 1), QString());
        // Captions run 1 to 9 and then 0, as on a keyboard. The last button, i = 9, is named
        // tbj10, shows "0" and plays jingle 9.
        tbj[i]->setText(QString::number((i + 1) % 10));
        tbj[i]->setToolTip(QStringLiteral("Jingle"));
        tbj[i]->hide();
        connect(tbj[i], &QToolButton::clicked, this, [this, i] { PlayQuickJingle(i); });
    }
    tbJinSep = NewSeparator(pnToolbar, buttons, QStringLiteral("tbJinSep"));
    tbJinSep->hide();
    // Index 0 puts the bar ahead of whatever ALayout already holds.
    ALayout->insertWidget(0, Panel3);
}

// Run this again after a change of icon scale or of a button's caption, because the sizes are
// fixed and do not follow by themselves.
void TForm1::ApplyToolbarIconSize()
{
    TProfileStd *p = Profile();
    if (!p || !Panel3)
        return;
    const vc::TToolbarMetrics m = vc::ToolbarMetrics(p->IconScalePercent, logicalDpiX());
    Panel3->setFixedHeight(m.BarHeight);
    pnToolbar->setFixedHeight(m.BarHeight);
    // Finds the hidden buttons too, so jingle buttons have the right size when they appear later.
    for (QToolButton *b : pnToolbar->findChildren<QToolButton *>()) {
        // Set before sizeHint() is read below, since the hint of a button with both picture and
        // caption depends on the icon size.
        b->setIconSize(QSize(m.IconSize, m.IconSize));
        // A button that shows a caption is as wide as its caption, so none is cut or
        // overlaps its neighbour.
        const bool caption = b->icon().isNull() || b->toolButtonStyle() != Qt::ToolButtonIconOnly;
        // With a ButtonWidth of 26, a caption needing 80 gets 80, and one needing 18 still gets
        // 26.
        b->setFixedSize(caption ? std::max(m.ButtonWidth, b->sizeHint().width()) : m.ButtonWidth, m.ButtonHeight);
    }
    // At least one pixel, for the small scales where SeparatorHeight drops to zero or below.
    for (QWidget *sep : {tbModulesSep, tbClipboardSep, tbTrackInsSep, tbJinSep})
        sep->setFixedHeight(std::max(1, m.SeparatorHeight));
}

// Shows or hides whole groups, each with its separator if it has one. tbUndo and the jingle
// buttons belong to none of these groups, so their visibility is left as it is.
void TForm1::UpdateToolbarButtons()
{
    TProfileStd *p = Profile();
    if (!p || !Panel3)
        return;
    const auto show = [](std::initializer_list<QWidget *> AGroup, bool AOn) {
        for (QWidget *w : AGroup)
            w->setVisible(AOn);
    };
    show({tbListsmith, tbLibrary, tbAds, tbReportGen, tbModulesSep}, p->ToolbarModuleButtons);
    show({tbWz[0], tbWz[1], tbWz[2], tbWzAdd}, p->ToolbarZoneButtons);
    show({tbCut, tbCopy, tbPaste, tbClipboardSep}, p->ToolbarClipboardButtons);
    show({ToolButton6, ToolButton15, addplaylisttracks, ToolButton16, tbTrackInsSep}, p->ToolbarTrackInsButtons);
}

// ---- clipboard --------------------------------------------------------------------------------

void TForm1::aEditCutExecute()
{
    // False lets the command reach a combo box's edit part as well as plain edit boxes.
    RunEditCommand(&vc::TPlaylistFr::Cut, [](auto *W) { W->cut(); }, false);
}

void TForm1::aEditCopyExecute()
{
    RunEditCommand(&vc::TPlaylistFr::EditCopy, [](auto *W) { W->copy(); }, false);
}

void TForm1::aEditPasteExecute()
{
    RunEditCommand(&vc::TPlaylistFr::Paste, [](auto *W) { W->paste(); }, false);
}

void TForm1::aEditUndoExecute()
{
    // A combo box's edit part has no undo of its own here.
    RunEditCommand(&vc::TPlaylistFr::Undo, [](auto *W) { W->undo(); }, true);
}

void TForm1::UpdateEditActions()
{
    // The actions are made in CreateToolbar; before that there is nothing to update.
    if (!aEditCut)
        return;
    if (vc::TPlaylistFr *fr = vc::TPlaylistFr::ActiveFrame()) {
        const bool selected = fr->SelectedCount() > 0;
        aEditCut->setEnabled(selected);
        aEditCopy->setEnabled(selected);
        // Asks the playlists' own clipboard, not the system one, as a focused frame pastes from
        // there.
        aEditPaste->setEnabled(!vc::TPlaylistFr::PlaylistClipboardEmpty());
        // A frame may have no playlist; undo is then off.
        aEditUndo->setEnabled(fr->Playlist() && fr->Playlist()->CanUndo());
        // The delete actions are not made along with the bar, so they may be null here.
        if (aEditDel)
            aEditDel->setEnabled(selected);
        if (aEditDelAll)
            aEditDelAll->setEnabled(true);
        return;
    }
    // Left on without checking for a text control: if none has the focus, RunEditCommand simply
    // does nothing.
    aEditCut->setEnabled(true);
    aEditCopy->setEnabled(true);
    aEditPaste->setEnabled(true);
    // The same test as the edit-box-only rule in RunEditCommand, so Undo is offered just where it
    // would act. In a combo box it is off.
    aEditUndo->setEnabled(FocusedTextTarget().EditBox());
    if (aEditDel)
        aEditDel->setEnabled(true);
    // Emptying the whole list makes sense only for a playlist, so it is off without an active
    // frame.
    if (aEditDelAll)
        aEditDelAll->setEnabled(false);
}

// ---- track insert -----------------------------------------------------------------------------

void TForm1::N25Click() { vc::AddFileCommand(); }
// This handler and its neighbours take no arguments and return nothing, which the Click member of
// the inserts table in CreateToolbar requires.
void TForm1::N47Click() { vc::InsertPlaylistCommand(); }
void TForm1::N58Click() { vc::InsertPlaylistTracksCommand(); }
void TForm1::ToolButton16Click() { vc::AddFolderCommand(); }

