/*
 * Turns a skin's pictures and positions into the look of real tool buttons, for the main transport
 * row and the auxiliary players' rows. TForm1::LoadButtonStyles prepares a loader and hands it
 * down; SkinRow has it fill the hidden holders, and Apply copies the result to the tool buttons.
 * Apply also leaves a mark on each button, from which SkinPlaced tells whether the main row
 * follows the skin or the plain row of ArrangeTransportButtons. Pictures go to the holders before
 * the layout, and the layout comes before the copy.
 */
#include "player/onair/vc_transportskin.h"

#include "controls/subutton.h"
#include "core/profile.h"
#include "core/threadassert.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_layout.h"
#include "player/panels/fr_auxplayer.h"
#include "player/playout/ui/vc_buttonstyle.h"

#include <QIcon>
#include <QLayout>
#include <algorithm>
#include <QToolButton>

namespace vc {

namespace {

const char *const GSkinName = "vcSkin";
// Dynamic property on the tool button, true when its last Apply got a non-empty geometry. It
// outlives the loader, so SkinPlaced can answer between two skin runs.
const char *const GPlacedName = "vcSkinPlaced";

// Copies the holder's pictures and geometry to its tool button.
void Apply(QToolButton *AButton, bool AImages)
{
    TSuButton *s = SkinOf(AButton);
    if (AImages && !s->Img_Normal().isNull()) {
        QIcon icon;
        // Off and On are the unchecked and checked states, Active is the mouse over the button. A
        // state without a picture is left out, and QIcon then falls back on one it has.
        icon.addPixmap(s->Img_Normal(), QIcon::Normal, QIcon::Off);
        if (!s->Img_Over().isNull())
            icon.addPixmap(s->Img_Over(), QIcon::Active, QIcon::Off);
        if (!s->Img_Down().isNull())
            icon.addPixmap(s->Img_Down(), QIcon::Normal, QIcon::On);
        if (!s->Img_DownAndOver().isNull())
            icon.addPixmap(s->Img_DownAndOver(), QIcon::Active, QIcon::On);
        AButton->setIcon(icon);
        AButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // Without a picture or size the skin says nothing about the button: it keeps its own
    // size rather than collapse to nothing.
    const QRect g = s->geometry();
    AButton->setProperty(GPlacedName, !g.isEmpty());
    if (g.isEmpty()) {
        AButton->move(g.topLeft());
        return;
    }
    // Icon and button get the same size, so the picture fills the button. The fixed size also
    // keeps a layout, such as an auxiliary player's row, from stretching it.
    AButton->setIconSize(g.size());
    AButton->setFixedSize(g.size());
    AButton->move(g.topLeft());
}

} // namespace

TSuButton *SkinOf(QToolButton *AButton)
{
    auto *s = AButton->findChild<TSuButton *>(QLatin1String(GSkinName), Qt::FindDirectChildrenOnly);
    if (!s) {
        // The button is the holder's parent and so owns it: the holder is destroyed with the
        // button.
        s = new TSuButton(AButton);
        s->setObjectName(QLatin1String(GSkinName));
        s->hide();
    }
    // The option toggles show a pressed picture.
    s->SetCheckButton(AButton->isCheckable());
    return s;
}

namespace {

// Loads the pictures of ATools (unless AAlignOnly), lays their holders out with ALayout and
// copies the result to the tool buttons; returns what ALayout returns.
template<typename F>
int SkinRow(TButtonStyleLoader &ALoader, const std::vector<QToolButton *> &ATools, const QStringList &ANames,
            bool AAlignOnly, F &&ALayout)
{
    // ATools and ANames go to the loader side by side and belong together by index, so a change of
    // order in one needs the same change in the other.
    std::vector<TSuButton *> skins;
    for (QToolButton *t : ATools)
        skins.push_back(SkinOf(t));
    if (!AAlignOnly)
        ALoader.LoadImages(skins, ANames);
    const int r = ALayout(skins);
    for (QToolButton *t : ATools)
        Apply(t, !AAlignOnly);
    return r;
}

} // namespace

void ApplyTransportSkin(TButtonStyleLoader &ALoader, const TTransportButtons &AButtons, const QRect &ARect, int ALeft,
                        int AGap, bool AAlignOnly)
{
    VC_ASSERT_MAIN_THREAD();
    const TTransportButtons &b = AButtons;
    SkinOf(b.Break)->SetShiftCaption(ALoader.ShiftCaption());
    // Only the centre-aligned row has a place for this button; the left-aligned groups below do
    // not list it, so it is hidden there.
    b.PrevTrack->setVisible(ALoader.CenterAlign());

    const auto run = [&](const std::vector<QToolButton *> &ATools, const QStringList &ANames, auto &&ALayout) {
        return SkinRow(ALoader, ATools, ANames, AAlignOnly, ALayout);
    };

    if (ALoader.CenterAlign()) {
        const QStringList names{QStringLiteral("break"), QStringLiteral("shuffle"), QStringLiteral("prev"),
                                QStringLiteral("pause"), QStringLiteral("play"),    QStringLiteral("stop"),
                                QStringLiteral("next"),  QStringLiteral("repeat"),  QStringLiteral("repeatlist")};
        run({b.Break, b.Shuffle, b.PrevTrack, b.Pause, b.Play, b.Stop, b.Next, b.Repeat, b.RepeatList}, names,
            [&](const std::vector<TSuButton *> &A) { return ALoader.AlignCenter(ARect, A, names, AAlignOnly, false); });
    } else {
        const int m = ARect.top() + ARect.height() / 2;
        const QStringList first{QStringLiteral("play"), QStringLiteral("next"), QStringLiteral("pause"),
                                QStringLiteral("stop")};
        // The first group's layout returns an x, and the second group starts AGap to the right of
        // it.
        const int x = run({b.Play, b.Next, b.Pause, b.Stop}, first,
                          [&](const std::vector<TSuButton *> &A) { return ALoader.AlignLeft(ALeft, m, A, first); });
        const QStringList second{QStringLiteral("repeat"), QStringLiteral("break"), QStringLiteral("shuffle"),
                                 QStringLiteral("repeatlist")};
        run({b.Repeat, b.Break, b.Shuffle, b.RepeatList}, second,
            [&](const std::vector<TSuButton *> &A) { return ALoader.AlignLeft(x + AGap, m, A, second); });
    }
    // An align-only pass changes no pictures, so the auxiliary players are left alone when
    // LoadButtonStyles repeats the layout.
    if (!AAlignOnly)
        ApplyAuxPlayersSkins(ALoader);
}

void ApplyAuxTransportSkin(TButtonStyleLoader &ALoader, const TAuxTransportButtons &AButtons, const QRect &ARect,
                           int ALeft, int AMiddle, bool AAlignOnly)
{
    VC_ASSERT_MAIN_THREAD();
    const TAuxTransportButtons &b = AButtons;
    SkinOf(b.Break)->SetShiftCaption(ALoader.ShiftCaption());
    b.PrevTrack->setVisible(ALoader.CenterAlign());
    if (ALoader.CenterAlign()) {
        const QStringList names{QStringLiteral("break"), QStringLiteral("prev"), QStringLiteral("pause"),
                                QStringLiteral("play"),  QStringLiteral("stop"), QStringLiteral("next"),
                                QStringLiteral("repeat")};
        SkinRow(ALoader, {b.Break, b.PrevTrack, b.Pause, b.Play, b.Stop, b.Next, b.Repeat}, names, AAlignOnly,
                [&](const std::vector<TSuButton *> &A) { return ALoader.AlignCenter(ARect, A, names, AAlignOnly, true); });
    } else {
        const QStringList names{QStringLiteral("play"), QStringLiteral("next"),   QStringLiteral("pause"),
                                QStringLiteral("stop"), QStringLiteral("repeat"), QStringLiteral("break")};
        SkinRow(ALoader, {b.Play, b.Next, b.Pause, b.Stop, b.Repeat, b.Break}, names, AAlignOnly,
                [&](const std::vector<TSuButton *> &A) {
                    return ALoader.AlignLeft(ALeft, AMiddle, A, names);
                });
    }
}

void ApplyAuxPlayerSkin(TButtonStyleLoader &ALoader, TAuxPlayerFr &AFrame)
{
    TAuxPlayerFr &f = AFrame;
    const int dpi = f.logicalDpiX();
    const int left = ScaleByDPI(6, dpi);
    // What the margin and the time panel leave of the band: a width of 300 with a time panel of 60
    // and a margin of 6 gives 234. A band narrower than both gives 0, not a negative width.
    const QRect r(left, 0, std::max(0, f.pnTransport->width() - f.pnTime->width() - left), f.pnTransport->height());
    ApplyAuxTransportSkin(ALoader, {f.btBreak, f.btPrevTrack, f.btPause, f.btPlay, f.btStop, f.btNext, f.btRepeat}, r,
                          ScaleByDPI(4, dpi), ScaleByDPI(26, dpi), false);
    // The row's own layout places the buttons at their new sizes.
    if (QLayout *l = f.pnTransport->layout()) {
        // invalidate drops the cached sizes and activate lays out at once. It cannot wait for the
        // event loop, because UpdateTimePanel below reads the buttons' new positions.
        l->invalidate();
        l->activate();
    }
    f.UpdateTimePanel();
}

void ApplyAuxPlayersSkins(TButtonStyleLoader &ALoader)
{
    for (TAuxPlayerFr *f : GetAuxPlayerFrames())
        ApplyAuxPlayerSkin(ALoader, *f);
}

bool SkinPlaced(const TTransportButtons &AButtons)
{
    for (QToolButton *b : AButtons.All())
        if (b && b->property(GPlacedName).toBool())
            return true;
    return false;
}


} // namespace vc

// The buttons' band pnTransport stands for the band the skin is laid out in: its top is the
// bottom of the on-air panel above and its height the band's bottom.
void TForm1::LoadButtonStyles(bool AlignOnly)
{
    VC_ASSERT_MAIN_THREAD();
    if (!pnTransport || !btBreak)
        return;
    TButtonStyleLoader L;
    L.Init();
    const int dpi = logicalDpiX();
    const int margin = vc::ScaleByDPI(9, dpi);
    const QRect r(margin, 0, pnTransport->width() - margin - margin, pnTransport->height());
    const vc::TTransportButtons buttons = TransportButtons();
    vc::ApplyTransportSkin(L, buttons, r, margin, vc::ScaleByDPI(18, dpi), AlignOnly);
    if (!vc::SkinPlaced(buttons)) {
        ArrangeTransportButtons();
        return;
    }
    // The band grows to the tallest picture and the row is laid out again in it.
    int tallest = 0;
    for (QToolButton *b : buttons.All())
        tallest = std::max(tallest, b->height());
    // With a band of 40 and a tallest button of 60 the band becomes 60 and the row is laid out
    // once more with the pictures kept. If the sizes stay the same, that pass compares 60 with 60
    // and goes no deeper.
    if (tallest > pnTransport->height()) {
        pnTransport->setMinimumHeight(tallest);
        pnTransport->resize(pnTransport->width(), tallest);
        LoadButtonStyles(true);
    }
}

vc::TTransportButtons TForm1::TransportButtons() const
{
    // The values fill TTransportButtons by position, so their order must follow its fields:
    // SpeedButton3 is Pause, SpeedButton2 Play, SpeedButton4 Stop and SpeedButton8 Next.
    return {btBreak, btShuffle, btPrevTrack, SpeedButton3, SpeedButton2, SpeedButton4, SpeedButton8, btRepeat, btRepeatList};
}

// Without a skin the buttons stand in one row at their own sizes: the transport commands,
// then the playback options.
void TForm1::ArrangeTransportButtons()
{
    if (!pnTransport)
        return;
    if (vc::SkinPlaced(TransportButtons())) {
        // Skinned: the playback-align timer centres them again in the new band.
        tmrPlaybackAlign.start();
        return;
    }
    int x = 0;
    for (QToolButton *b : {SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton8, btPrevTrack, btRepeat, btBreak,
                           btShuffle, btRepeatList}) {
        // isHidden, unlike !isVisible, is false for a button whose window is merely not shown yet,
        // so the row can be laid out before the first showing.
        if (b->isHidden())
            continue;
        const QSize s = b->sizeHint().expandedTo(b->minimumSize()).boundedTo(b->maximumSize());
        // Centred in the height: a button of 24 in a band of 40 starts at 8.
        b->setGeometry(x, (pnTransport->height() - s.height()) / 2, s.width(), s.height());
        x += s.width() + 2;
    }
}
