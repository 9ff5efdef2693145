#pragma once
// A label that is a real, focusable window: it paints its own caption, sizes itself to
// the text, paints over its parent's background when transparent, and shows a focus
// rectangle while it has the focus (so a screen reader can walk the lines of a window).
#include "core/signal.h"
#include "core/uihelpers.h"

#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };

// What a label-like control offers to the code that lays text out beside it. Painting
// happens inside paint events here, so there is no lasting canvas to hand out.
class ILabelControl
{
public:
    virtual ~ILabelControl() = default;
    virtual QFont GetFont() const = 0;
    virtual QString GetCaption() const = 0;
};

class TSuCustomStaticText : public QWidget, public ILabelControl
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)

public:
    explicit TSuCustomStaticText(QWidget *AParent = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment AValue);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool AValue);
    const QString &Caption() const { return FCaption; }
    void SetCaption(const QString &AValue);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout AValue);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool AValue);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool AValue);
    // The fill colour of an opaque text; follows the parent's colour until set.
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool AValue);
    // A tab stop takes the focus from the Tab key (not from clicks, like any painted control).
    bool TabStop() const;
    void SetTabStop(bool AValue);

    // Sizes the control to its caption (only while AutoSize is on).
    void AdjustBounds();
    // The text placement flags the caption is drawn with.
    int TextFlags() const;
    // The colour the caption is drawn in: the font colour, grey text when disabled.
    QColor TextColor() const;
    // The colour an opaque text is filled with.
    QColor FillColor() const;

    QFont GetFont() const override { return font(); }
    QString GetCaption() const override { return FCaption; }

    vc::SignalOf<void(QObject *Sender)> OnClick;
    vc::SignalOf<void(QObject *Sender)> OnDblClick;
    vc::SignalOf<void(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseDown;
    vc::SignalOf<void(QObject *Sender, Qt::KeyboardModifiers, int X, int Y)> OnMouseMove;
    vc::SignalOf<void(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    // Painting steps a descendant may change (the link label draws its own font).
    virtual void PaintCaption(class QPainter &APainter);

private:
    TAlignment FAlignment = TAlignment::taLeftJustify;
    QString FCaption;
    bool FTransparent = true;
    bool FWordWrap = false;
    bool FAutoSize = false;
    TTextLayout FLayout = TTextLayout::tlCenter;
    TColor FColor = clWindow;
    bool FParentColor = true;
    bool FPressedInside = false;
};
