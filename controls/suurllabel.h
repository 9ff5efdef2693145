#pragma once
// A static text that looks and acts like a web link: underlined, a hand cursor, a tab
// stop; a click (or Space) opens URL in the user's browser unless an OnClick listener
// takes the click. Screen readers see it as a link.
#include "controls/suaccessible.h"

#include <QColor>
#include <QString>

class TSuURLLabel : public TSuStaticText
{
    Q_OBJECT
    Q_PROPERTY(QString URL READ URL WRITE SetURL)

public:
    explicit TSuURLLabel(QWidget *AParent = nullptr);

    const QString &URL() const { return FURL; }
    void SetURL(const QString &AValue) { FURL = AValue; }

    // The colour the caption is drawn in while enabled: navy, light blue under a dark style.
    QColor LinkColor() const { return FLinkColor; }
    void SetLinkColor(const QColor &AValue);
    // Light blue when the style's button colour is dark; else the colour stays.
    void UpdateLinkColor();

    // The click: the OnClick listeners when there are any, else the URL is opened.
    void Click();
    // Opens URL in the browser; only http and https addresses are opened (false else).
    bool OpenURL() const;

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;
    void PaintCaption(QPainter &APainter) override;

private:
    QString FURL;
    QColor FLinkColor;
    bool FPressed = false;
};
