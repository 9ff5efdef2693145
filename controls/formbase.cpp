#include "controls/formbase.h"

#include "core/inifile.h"
#include "core/datafolder.h"
#include "core/exception.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

// ---- TSuPosSave ---------------------------------------------------------------------------------

TSuPosSave::TSuPosSave(QWidget *AForm) : QObject(AForm), F(AForm)
{
    if (!AForm)
        throw Exception(QStringLiteral("Invalid class typecast"));
}

QString TSuPosSave::DefaultIniFileName() { return UsrDir() + QStringLiteral("windowpos.ini"); }

void TSuPosSave::RestorePos()
{
    if (!F)
        return;
    vc::TIniFile ini;
    ini.Load(FIniFile);
    const int x = ini.ReadInteger(FKey, QStringLiteral("X"), F->x());
    const int y = ini.ReadInteger(FKey, QStringLiteral("Y"), F->y());
    const int w = ini.ReadInteger(FKey, QStringLiteral("W"), F->width());
    const int h = ini.ReadInteger(FKey, QStringLiteral("H"), F->height());
    const int s = ini.ReadInteger(FKey, QStringLiteral("S"), 0);
    F->move(x, y);
    if (s == 1) {
        F->setWindowState((F->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    } else {
        F->setWindowState(F->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
        F->move(x, y);
        F->resize(w, h);
    }
    CanWrite = true;
}

void TSuPosSave::SavePos()
{
    if (!F || !CanWrite || FIniFile.isEmpty())
        return;
    vc::TIniFile ini;
    ini.Load(FIniFile);
    const bool maximized = F->windowState() & Qt::WindowMaximized;
    ini.WriteInteger(FKey, QStringLiteral("X"), F->x());
    ini.WriteInteger(FKey, QStringLiteral("Y"), F->y());
    ini.WriteInteger(FKey, QStringLiteral("W"), maximized ? 0 : F->width());
    ini.WriteInteger(FKey, QStringLiteral("H"), maximized ? 0 : F->height());
    ini.WriteInteger(FKey, QStringLiteral("S"), maximized ? 1 : 0);
    ini.Save(FIniFile); // a window position that cannot be written is not worth an error
}

// ---- TSuPanel -------------------------------------------------------------------------------------

TSuPanel::TSuPanel(QWidget *AParent) : QFrame(AParent)
{
    setAutoFillBackground(true);
}

void TSuPanel::SetFrameColor(TColor AValue)
{
    FFrameColor = AValue;
    update();
}

void TSuPanel::SetFrameTop(bool AValue)
{
    FFrameTop = AValue;
    update();
}

QPolygon TSuPanel::FrameLine() const
{
    const int l = 0, t = 0, r = width(), b = height();
    if (FFrameTop)
        return QPolygon({QPoint(l, t), QPoint(r - 1, t), QPoint(r - 1, b - 1), QPoint(l, b - 1)});
    return QPolygon({QPoint(l, t + 1), QPoint(l, b - 1), QPoint(r - 1, b - 1), QPoint(r - 1, t + 1)});
}

void TSuPanel::paintEvent(QPaintEvent *AEvent)
{
    if (!OnPaint.empty()) {
        QPainter p(this);
        OnPaint(this, p);
        return;
    }
    QFrame::paintEvent(AEvent);
    QPainter p(this);
    p.setPen(vc::TColorToQColor(FFrameColor));
    p.setBrush(Qt::NoBrush);
    if (FFrameTop)
        p.drawPolygon(FrameLine());
    else
        p.drawPolyline(FrameLine());
}

// ---- TSuSeparator -------------------------------------------------------------------------------

TSuSeparator::TSuSeparator(QWidget *AParent) : QWidget(AParent) {}

void TSuSeparator::SetColor(TColor AValue)
{
    FColor = AValue;
    update();
}

void TSuSeparator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(vc::TColorToQColor(FColor));
    p.drawLine(0, 0, 0, height());
}

// ---- TFormEx --------------------------------------------------------------------------------------

TFormEx::TFormEx(QWidget *AParent) : QDialog(AParent) {}

int TFormEx::DPISize(int V) const { return ScaleByDPIFactor(V, FScaleFactor); }

// ---- SelectSectionOnClick -----------------------------------------------------------------------

namespace {

class TSectionClickFilter : public QObject
{
public:
    TSectionClickFilter(QDateTimeEdit *AEdit) : QObject(AEdit), FEdit(AEdit) {}

protected:
    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        // The press has put the caret in the part clicked; the release selects that part.
        if (AEvent->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton)
            FEdit->setSelectedSection(FEdit->currentSection());
        return QObject::eventFilter(AObject, AEvent);
    }

private:
    QDateTimeEdit *FEdit;
};

} // namespace

void SelectSectionOnClick(QDateTimeEdit *AEdit)
{
    if (!AEdit)
        return;
    if (auto *line = AEdit->findChild<QLineEdit *>())
        line->installEventFilter(new TSectionClickFilter(AEdit));
}
