#pragma once
// The on-air display's own widgets. TOnAirBar carries what the now-playing, last-track and
// next-track bars show (title, hint, the text screen readers get, position and marks, the
// visualisation mode) on a plain label and progress bar; the full bar control takes this
// interface over when it comes. TStatusPanel is one panel of the main window's status bar,
// with the listeners panel's bold runs.
#include "core/services.h"
#include "core/signal.h"

#include <QEvent>
#include <QLabel>
#include <functional>
#include <QWidget>
#include <cstdint>

class QProgressBar;

namespace vc {

class TOnAirBar : public QWidget
{
public:
    explicit TOnAirBar(bool ALabelMode, QWidget *AParent = nullptr);

    QString Title() const { return FTitle; }
    void SetTitle(const QString &AValue);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString &AValue) { setToolTip(AValue); }
    // The text screen readers get beside the title (focus text).
    QString AdditionalTitle() const { return FAdditional; }
    void SetAdditionalTitle(const QString &AValue);
    int64_t Pos() const { return FPos; }
    void SetPos(int64_t AValue);
    int64_t Len() const { return FLen; }
    void SetLen(int64_t AValue);
    int64_t MixPoint = 0, FadeOut = 0, Intro = 0, Outro = 0, VOPos = 0, VOLen = 0;
    TNPVisMode VisMode = TNPVisMode::visNone;
    // Waveform data (emptied at each new title).
    QVector<float> WF;
    // Back to the empty bar.
    void Clear();

    Signal<> OnClick;
    Signal<> OnEnter;
    SignalOf<void(Qt::MouseButton AButton, int AX)> OnMouseUp;

protected:
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;

private:
    void UpdateAccessibleText();
    QString FTitle, FAdditional;
    int64_t FPos = 0, FLen = 0;
    QLabel *FLabel = nullptr;
    QProgressBar *FProgress = nullptr;
};

// A status-bar panel: plain text, or, owner-drawn, the text's runs between "|" in bold.
class TStatusPanel : public QLabel
{
public:
    TStatusPanel(bool AOwnerDraw, QWidget *AParent = nullptr);
    bool OwnerDraw() const { return FOwnerDraw; }
    // The panel's text as given (with its "|" marks).
    QString PanelText() const { return FText; }
    void SetPanelText(const QString &AText);
    // The picture before the text: 0 a switch that is off, 1 one that is on, 2 recording;
    // -1 none.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AValue);
    Signal<> OnClick;
    Signal<> OnDblClick;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;

private:
    bool FOwnerDraw;
    QString FText;
    int FImageIndex = -1;
};

// Runs AOn for every event of AType the watched object gets; the event is taken (goes no
// further) when AOn answers true.
class TEventHook : public QObject
{
public:
    TEventHook(QObject *AWatched, QEvent::Type AType, std::function<bool(QEvent *)> AOn);

protected:
    bool eventFilter(QObject *AObj, QEvent *AEvent) override;

private:
    QEvent::Type FType;
    std::function<bool(QEvent *)> FOn;
};

} // namespace vc
