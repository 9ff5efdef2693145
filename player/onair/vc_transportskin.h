#pragma once
// Skins of the transport row: the style loader's pictures and layout applied to the nine
// tool buttons of the row. The loader draws on picture buttons; each tool button keeps a
// hidden one (SkinOf) that holds its pictures and receives the loader's geometry, which is
// then copied to the tool button. Main thread only.
#include <QRect>

#include <array>
#include <functional>

class QToolButton;
class TButtonStyleLoader;
class TSuButton;

namespace vc {

class TAuxPlayerFr;

struct TTransportButtons
{
    QToolButton *Break = nullptr, *Shuffle = nullptr, *PrevTrack = nullptr, *Pause = nullptr, *Play = nullptr,
                *Stop = nullptr, *Next = nullptr, *Repeat = nullptr, *RepeatList = nullptr;

    std::array<QToolButton *, 9> All() const { return {Break, Shuffle, PrevTrack, Pause, Play, Stop, Next, Repeat, RepeatList}; }
};

// The hidden picture holder of AButton, made on first use.
TSuButton *SkinOf(QToolButton *AButton);

// Applies the initialised loader ALoader to the buttons. ARect: the centre-aligned row's
// rectangle (left margin to the first control right of the row, top to bottom of the row);
// ALeft and AGap: left start and gap between the two groups of a left-aligned skin.
// AAlignOnly keeps the pictures and only lays out.
void ApplyTransportSkin(TButtonStyleLoader &ALoader, const TTransportButtons &AButtons, const QRect &ARect, int ALeft,
                        int AGap, bool AAlignOnly);

// An auxiliary player's transport row.
struct TAuxTransportButtons
{
    QToolButton *Break = nullptr, *PrevTrack = nullptr, *Pause = nullptr, *Play = nullptr, *Stop = nullptr,
                *Next = nullptr, *Repeat = nullptr;
};

// The same for an auxiliary player's row: ARect is where a centre-aligned skin centres it,
// ALeft and AMiddle where a left-aligned one starts and its middle line.
void ApplyAuxTransportSkin(TButtonStyleLoader &ALoader, const TAuxTransportButtons &AButtons, const QRect &ARect,
                           int ALeft, int AMiddle, bool AAlignOnly);

// Skins one auxiliary player's row, or every one's, with ALoader.
void ApplyAuxPlayerSkin(TButtonStyleLoader &ALoader, TAuxPlayerFr &AFrame);
void ApplyAuxPlayersSkins(TButtonStyleLoader &ALoader);

// Whether the last skin placed any of the buttons (else they keep the plain row).
bool SkinPlaced(const TTransportButtons &AButtons);


} // namespace vc
