#pragma once
// The on-air display's own widgets. TOnAirBar is the now-playing bar of the on-air band
// (the last-track, next-track and event lines in label mode). TStatusPanel is one panel of the main window's status bar,
// with the listeners panel's bold runs. TNowPlayingRow holds the last-track, now-playing and
// next-track panes with their two splitters; TFrameOutline draws a panel's frame line.
#include "core/services.h"
#include "core/settingsstore.h"
#include "core/signal.h"
#include "player/panels/npbar.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QRawFont>
#include <functional>
#include <QWidget>
#include <cstdint>

class QProgressBar;

namespace vc {

// The on-air band's bars: the now-playing bar, in label mode for the last-track, next-track
// and event lines. The window sets their colours through the palette (Window the
// background, WindowText the title). Clear empties the position and the marks and keeps the
// title the window shows.
class TOnAirBar : public TNowPlayingBar
{
public:
    explicit TOnAirBar(bool ALabelMode, QWidget *AParent = nullptr);
    void Clear();

protected:
    void changeEvent(QEvent *AEvent) override;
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

// A counter: a plain-text label whose text changes ten times a second. It draws the text
// from the glyphs of its characters, found once for its font, instead of laying the text
// out on every paint; a text with a character its font lacks, a style sheet or a frame is
// drawn as any label.
class TCounterLabel : public QLabel
{
public:
    TCounterLabel(const QString &AText, QWidget *AParent = nullptr);

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;

private:
    struct TGlyph
    {
        quint32 Index = 0;
        qreal Advance = 0;
    };
    bool DrawFromGlyphs();
    QRawFont FRawFont;
    QHash<char16_t, TGlyph> FGlyphs;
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

class TNowPlayingRow;

// A splitter handle of the now-playing row; a drag moves it, a release ends the move.
class TRowSplitter : public QWidget
{
public:
    TRowSplitter(TNowPlayingRow &ARow, int AIndex, QWidget *AParent);

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    TNowPlayingRow &FRow;
    int FIndex;
    int FStartX = 0;
    bool FDragging = false;
};

// The now-playing row: Last | splitter 0 | Middle | splitter 1 | Next. The outer panes keep
// their widths when the row is resized, the middle one takes the rest. A splitter moves
// only when AllowMove answers true, and never leaves a pane it resizes, nor the middle,
// below MinSize.
class TNowPlayingRow : public QWidget
{
public:
    explicit TNowPlayingRow(QWidget *AParent = nullptr);

    QWidget *Last = nullptr, *Middle = nullptr, *Next = nullptr;
    TRowSplitter *Splitters[2] = {};
    int MinSize = 150;
    std::function<bool()> AllowMove;
    // After a splitter was moved (the drag ended).
    Signal<> OnMoved;
    // After the panes took new geometry.
    Signal<> OnArranged;

    int SplitterWidth() const { return FSplitterWidth; }
    void SetSplitterWidth(int AValue);
    // The outer panes' widths; the middle gets the rest.
    void SetWidths(int ALast, int ANext);
    // The width left for the three panes.
    int FreeWidth() const { return width() - 2 * FSplitterWidth; }
    // The drag of splitter AIndex: starts (false when the move is refused), goes to ADelta
    // pixels from where it started, ends (OnMoved).
    bool BeginMove(int AIndex);
    void MoveTo(int ADelta);
    void EndMove();

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void Arrange();
    int FLast = 194, FNext = 192, FSplitterWidth = 3;
    int FMoving = -1, FStartWidth = 0;
};

// A frame line over a panel: the whole outline, or only the bottom line. It follows the
// panel's size, lets the mouse through and paints nothing else, so the panel's contents
// show inside it.
class TFrameOutline : public QWidget
{
public:
    // The outline of APanel in AColor, made on first use.
    static TFrameOutline *Set(QWidget *APanel, TColor AColor, bool ABottomOnly = false);
    // The outline of APanel, or none.
    static TFrameOutline *Of(QWidget *APanel);
    TColor Color() const { return FColor; }

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    bool eventFilter(QObject *AObj, QEvent *AEvent) override;

private:
    explicit TFrameOutline(QWidget *APanel);
    TColor FColor = 0;
    bool FBottomOnly = false;
};

} // namespace vc
