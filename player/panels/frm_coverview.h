#pragma once
// The full-size cover view: a borderless window centred on the main window showing a
// track's artwork, closed by a click or when it loses the focus. A click that closed it
// (within 300 ms) does not open it again.
#include <QImage>
#include <QSize>
#include <QWidget>

namespace vc {

// The view's size for a picture on a screen whose work area is AWorkAreaHeight high: the
// picture's own size, or 50 pixels less than the work area high with the width scaled by
// the same factor.
QSize CoverViewSize(QSize APicture, int AWorkAreaHeight);

class TCoverViewFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TCoverViewFrm(const QImage &APicture);
    ~TCoverViewFrm() override;
    const QImage &Picture() const { return B; }

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;

private:
    QImage B; // the picture scaled to the window
};

// Opens the cover view for a decoded picture (closing an open one).
void ShowCoverView(const QImage &APicture);
// The open view, or null.
TCoverViewFrm *OpenCoverView();

} // namespace vc
