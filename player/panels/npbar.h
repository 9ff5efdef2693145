#pragma once
// The now-playing bar: over a track's length the played part and its cursor, the intro,
// outro and fade-out zones, the mix point, the voice-over span and the title; optionally the
// track's waveform (cached as a picture, rebuilt only when marked) or a live spectrum with
// peak hold. It only draws: its owner copies the marks in, invalidates it, and handles its
// mouse events. In label mode only the background, frame and title are drawn.
//
//   bar->SetLen(engine cue-out); bar->MixPoint = ...; bar->update();
//   StartWaveformThread(file, bar);          // fills bar->WF while it reads
//
// Main thread only; the waveform thread hands its chunks over queued.
#include "controls/suaccessible.h"
#include "core/services.h"
#include "core/settingsstore.h"
#include "core/signal.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace vc {

class TNowPlayingBar : public QWidget, public IAccessibleReadable
{
public:
    explicit TNowPlayingBar(QWidget *AParent = nullptr);
    ~TNowPlayingBar() override;

    // A reader reads the bar as a text: its title label, the title, ". " and the additional
    // title (its accessible name too).
    QAccessible::Role AccessibleRole() const override { return QAccessible::StaticText; }
    QString AccessibleText() const override { return accessibleName(); }

    // Marks, title and hint to empty; the waveform picture is rebuilt; repaints at once.
    void Clear();
    // Clear, and every waveform and spectrum value to 0 (the lengths stay).
    void Reset();
    // The waveform picture is rebuilt at the next paint (no repaint by itself).
    void InvalidateWaveform() { FRepaintWaveform = true; }

    int64_t Pos() const { return FPos; }
    // Stored (and repainted) only when the cursor moves to another pixel column.
    void SetPos(int64_t AValue);
    int64_t Len() const { return FLen; }
    // 0 is stored as 1.
    void SetLen(int64_t AValue);
    QString Title() const { return FTitle; }
    void SetTitle(const QString &AValue);
    QString AdditionalTitle() const { return FAdditionalTitle; }
    void SetAdditionalTitle(const QString &AValue);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString &AValue) { setToolTip(AValue); }
    TNPVisMode VisMode() const { return FVisMode; }
    void SetVisMode(TNPVisMode AValue);
    bool LabelMode() const { return FLabelMode; }
    void SetLabelMode(bool AValue);
    // The caption whose text begins the text screen readers get.
    QLabel *TitleLabel() const { return FTitleLabel; }
    void SetTitleLabel(QLabel *AValue);

    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor AValue);
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor AValue);
    TColor WaveformColor() const { return FWaveformColor; }
    void SetWaveformColor(TColor AValue);
    TColor SpectrumColor() const { return FSpectrumColor; }
    void SetSpectrumColor(TColor AValue);
    TColor TextShadowColor() const { return FTextShadowColor; }
    void SetTextShadowColor(TColor AValue);
    // Opacity 0-255 of the title's shadow; 0 draws none.
    int TextWhiteAlpha() const { return FTextWhiteAlpha; }
    void SetTextWhiteAlpha(int AValue);
    static constexpr TColor DefaultTextShadowColor = 0xFAFAFA;
    // These take effect at the next paint.
    bool TitleOnTop = false;
    bool HidePlayedFill = false;
    TColor PlayedPosColor = 0x616161;
    TColor PlayedFillColor = 0xFFFFFF;

    // Plain fields: the owner invalidates the bar after setting them (ms; the fade-out zone,
    // mix point and outro counted back from the end of Len).
    int32_t Intro = 0;
    int32_t Outro = 0;
    int32_t FadeOut = 0;
    int32_t MixPoint = 0;
    int64_t VOPos = 0;
    int32_t VOLen = 0;
    double LevelChange = 0; // dB on the waveform's drawing

    // Written by their producers: the waveform thread (-127..127, the peak of each four
    // mono samples) and the level-meter thread's hand-over (at most 512 bands, 0..5).
    std::vector<int8_t> WF;
    std::vector<float> FFT;
    std::vector<int32_t> FFTPeaks, FFTFallOff, FFTPeakStay;

    // One frame as a paint draws it (advancing the spectrum's decay by one frame).
    QImage RenderFrame();
    // The last frame moved no spectrum bar or peak: the same values again draw the same.
    bool SpectrumSettled() const { return FSpectrumSettled; }
    // How often the waveform picture was built (it is cached between paints).
    int WaveformBuilds() const { return FWaveformBuilds; }
    // The pixel column of a time: Trunc(v / Len * width).
    int X(int64_t AValue) const;

    Signal<> OnClick;
    Signal<> OnEnter;
    SignalOf<void(Qt::MouseButton AButton, int AX)> OnMouseDown;
    SignalOf<void(Qt::MouseButton AButton, int AX)> OnMouseUp;
    SignalOf<void(int AX)> OnMouseMove;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;

private:
    void Render(QPainter &APainter);
    void ApplyTitle();
    void RenderWaveform();
    double ScalePPI(double AValue) const { return AValue * FCurPPIMultiplier; }

    int64_t FPos = 0;
    int64_t FLen = 1;
    bool FSpectrumSettled = false;
    // The title with its shadow, drawn once for what it depends on (a frame comes up to
    // thirty times a second; laying the title out five times each was a fifth of it).
    struct TTitleLook
    {
        QString Title;
        QSize Size;
        QFont Font;
        QRgb Shadow = 0, Pen = 0;
        int Alpha = 0;
        bool operator==(const TTitleLook &) const = default;
    };
    TTitleLook FTitleLook;
    QImage FTitleImage;
    QRect FTitleRect;
    QString FTitle;
    QString FAdditionalTitle;
    QImage FWaveformBmp;
    TNPVisMode FVisMode = TNPVisMode::visNone;
    bool FLabelMode = false;
    TColor FBackColor = 0xB3FFB1;
    TColor FFrameColor = 0x969696;
    TColor FWaveformColor = 0xFFBE26;
    TColor FSpectrumColor = 0xB43232;
    TColor FTextShadowColor = DefaultTextShadowColor;
    int FTextWhiteAlpha = 128;
    QPointer<QLabel> FTitleLabel;
    double FCurPPIMultiplier = 1;
    bool FRepaintWaveform = true;
    int FWaveformBuilds = 0;
};

// The level-meter thread's spectrum (its hand-over, on the main thread) into a bar that
// shows it: the four spectrum arrays sized alike (at most 512 bands), magnitudes 0..5.
void ShowSpectrum(TNowPlayingBar &ABar, const std::vector<float> &AFFT);

// At most one waveform reader in the process: a new start supersedes the one before, which
// never writes into a bar again. Main thread.
void StartWaveformThread(const QString &AFN, TNowPlayingBar *ANPBar);
// AWaitMs > 0 waits at most that long for the reader to end (the program's end, before the
// audio library goes).
void StopWaveformThread(int AWaitMs = 0);
// Whether the current reader (if any) has read its file to the end or given up.
bool WaveformThreadDone();

} // namespace vc
