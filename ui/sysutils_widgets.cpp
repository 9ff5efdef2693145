/*
 * Supplies the widget versions of services that the core reaches through callbacks: message boxes,
 * notices, closing of open boxes and the main window's screen. InstallWidgetPresenters registers
 * them, and several check for a QApplication when called, so they also cope with a program without
 * windows. The second half changes form fonts: it records how each control differs from its form,
 * sets the new font and then puts the differences back.
 */
#include "ui/sysutils_widgets.h"
#include "ui/helpwindow.h"

#include "core/exception.h"
#include "core/fontfamily.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "core/unattended.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMainWindow>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace vc {

// Flags packs several choices: bits 0-3 pick the buttons, bits 4-7 the icon and bits 8-11 the
// default button, with help and stay-on-top as separate flags. The call blocks until the box
// closes and returns the ID of the chosen button.
int ShowWidgetMessageBox(const QString &Text, const QString &Caption, int Flags)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return LogMessageBox(Text, Caption, Flags); // no windows in this program
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (Flags & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    struct Btn
    {
        QMessageBox::StandardButton b;
        int id;
    };
    QList<Btn> buttons;
    // An unlisted button value gets a single OK button. The order in each list matters, because
    // the default button is picked by its position.
    switch (Flags & 0xF) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox box(icon, Caption, Text, QMessageBox::NoButton, QApplication::activeWindow());
    for (const Btn &b : buttons)
        box.addButton(b.b);
    // Help is kept out of the list, so it is not counted when the default button is chosen or when
    // a lone button is looked for.
    QAbstractButton *help = (Flags & MB_HELP) ? box.addButton(QMessageBox::Help) : nullptr;
    // Zero-based: a 1 in bits 8-11 of a Yes/No box selects No. A position past the list leaves the
    // choice to Qt.
    const int def = (Flags >> 8) & 0xF;
    if (def < buttons.size())
        box.setDefaultButton(buttons[def].b);
    // Escape means Cancel where there is one. A lone OK is set explicitly because an added Help
    // button would make it one of two; for the other sets Qt decides.
    for (const Btn &b : buttons)
        if (b.id == IDCANCEL || buttons.size() == 1)
            box.setEscapeButton(box.button(b.b));
    if (Flags & (MB_TOPMOST | MB_SYSTEMMODAL))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // A short text makes a box too narrow for its caption in the title bar ("Close…acast"):
    // the box is as wide as the caption and the title bar's icon and buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        QFont title = box.font();
        title.setBold(true);
        const QFontMetrics fm(title);
        // The spacer has no height and sits in a new last row across all columns, so it affects
        // nothing but the minimum width. With a font 16 pixels high it asks for the caption's
        // width plus 128. The grid takes ownership of it.
        grid->addItem(new QSpacerItem(fm.horizontalAdvance(Caption) + 8 * fm.height(), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // The error output says what waits for an answer: a program with no one at its screen
    // is seen to wait there.
    LogMessageBox(Text, Caption, Flags);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (help && clicked == help)
        return IDHELP;
    for (const Btn &b : buttons)
        if (clicked && box.button(b.b) == clicked)
            return b.id;
    // Reached when no listed button was recorded as clicked, for example after the box was closed
    // from outside. Sets without a Cancel button, such as Yes/No, also give IDCANCEL here, so
    // callers should not expect just their own buttons' IDs.
    return (Flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
}

// A notice of an unattended start: shown, waiting on nothing, closed by whoever comes.
static int ShowWidgetNotice(const QString &Text, const QString &Caption, int Flags)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return IDOK;
    // Not on the stack, because the box outlives this call; WA_DeleteOnClose frees it. The
    // returned IDOK is no answer from a user.
    auto *box = new QMessageBox(Flags & MB_ICONERROR ? QMessageBox::Critical : QMessageBox::Warning, Caption, Text,
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return IDOK;
}

// Every dialog that waits for an answer is rejected: its caller goes on as if cancelled.
static void CloseOpenBoxes()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // The modality test spares ordinary non-modal dialogs, including the boxes of
    // ShowWidgetNotice.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && (d->isModal() || d->windowModality() != Qt::NonModal))
            d->reject();
}

QStringList LoadStandInFonts(const QString &AFolder)
{
    QStringList families;
    // The font database needs a GUI application; without one nothing is loaded and the list is
    // empty.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return families;
    for (const char *file : {"tahoma.ttf", "tahomabd.ttf"}) {
        const QString path = QDir(AFolder).filePath(QLatin1String(file));
        if (!QFileInfo::exists(path))
            continue;
        // A file that Qt cannot load gives -1 and adds no family. The regular and the bold file
        // may report the same family, which is listed once.
        const int id = QFontDatabase::addApplicationFont(path);
        if (id >= 0)
            for (const QString &f : QFontDatabase::applicationFontFamilies(id))
                if (!families.contains(f))
                    families << f;
    }
    if (!families.isEmpty())
        ForgetFontFamilies();
    return families;
}

void InstallWidgetPresenters()
{
    // The static initialiser loads the fonts on the first call and not again. If that call came
    // before the application object existed, the empty result would stick and later calls would
    // not retry.
    static const bool fonts = (LoadStandInFonts(), true);
    Q_UNUSED(fonts);
    SetMessageBoxPresenter(ShowWidgetMessageBox);
    InstallHelpWindow();
    SetNoticePresenter(ShowWidgetNotice);
    SetOpenBoxCloser(CloseOpenBoxes);
    SetMainScreenProvider([]() -> QScreen * {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return nullptr;
        // Every paint that scales by the resolution asks: the main window found last is
        // asked first while it is shown, instead of a walk over every top-level widget.
        static QPointer<QWidget> last;
        // Just the main thread reads or writes the remembered window; a call from another thread
        // walks the list. The QPointer becomes null when the window is deleted, and a hidden
        // window also leads to a new search.
        const bool main = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (main && last && last->isVisible())
            return last->screen();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow *>(w) && w->isVisible()) {
                if (main)
                    last = w;
                return w->screen();
            }
        return nullptr;
    });
}

} // namespace vc

// ---- fonts ---------------------------------------------------------------------------

namespace {

// A control's font size in the unit the font uses (points, or pixels when set so).
qreal FontSize(const QFont &F)
{
    // Qt reports a point size of -1 for a font set in pixels, so a positive value tells which unit
    // is in use.
    return F.pointSizeF() > 0 ? F.pointSizeF() : qreal(F.pixelSize());
}

// Clamped to 1, since a large negative difference could otherwise give a size of zero or less,
// which Qt rejects.
void SetFontSize(QFont &F, qreal Size, bool Pixels)
{
    if (Pixels)
        F.setPixelSize(qMax(1, qRound(Size)));
    else
        F.setPointSizeF(qMax<qreal>(1, Size));
}

// The class is matched by its meta-object name, which also accepts classes derived from it and
// needs no header.
bool IsFormOrFrame(const QWidget *W)
{
    return W->isWindow() || W->inherits("TFrame");
}

} // namespace

// Works in two passes, because the differences must be measured against the old font before the
// form gets the new one. Example: on a 12-pixel form a bold 16-pixel label is kept as +4 and bold;
// with a new 14-pixel font it becomes 18 pixels and bold.
void SetFormFont(QWidget *AControl, const QFont &AFont, bool AForce)
{
    if (!AControl || !IsFormOrFrame(AControl))
        throw Exception(QStringLiteral("SetFormFont: component type is not valid"));

    const QFont oldFont = AControl->font();
    const bool oldPixels = oldFont.pointSizeF() <= 0;
    struct Remembered
    {
        QWidget *W;
        qreal SizeDiff;
        bool Bold, Italic, Underline, StrikeOut;
    };
    QList<Remembered> keep;
    const auto children = AControl->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (w->inherits("TSuLevelGraph2"))
            continue;
        if (!w->testAttribute(Qt::WA_SetFont))
            continue; // follows its parent by itself
        const QFont f = w->font();
        // Unless forced, a control with a family of its own is taken as deliberately different and
        // left alone.
        if (!AForce && f.family() != oldFont.family())
            continue;
        // Points and pixels cannot be subtracted from each other, so a control in the other unit
        // loses its difference and takes the new size as it is.
        const bool samePixels = (f.pointSizeF() <= 0) == oldPixels;
        keep.append({w, samePixels ? FontSize(f) - FontSize(oldFont) : 0,
                     f.bold() && !oldFont.bold(), f.italic() && !oldFont.italic(),
                     f.underline() && !oldFont.underline(),
                     f.strikeOut() && !oldFont.strikeOut()});
    }

    AControl->setFont(AFont);
    const bool newPixels = AFont.pointSizeF() <= 0;
    for (const Remembered &r : keep) {
        // Starts from the new font, so its family and styles apply to the control; remembered
        // styles are added and none is removed.
        QFont f = AFont;
        SetFontSize(f, FontSize(AFont) + r.SizeDiff, newPixels);
        if (r.Bold)
            f.setBold(true);
        if (r.Italic)
            f.setItalic(true);
        if (r.Underline)
            f.setUnderline(true);
        if (r.StrikeOut)
            f.setStrikeOut(true);
        // A colour lives in the palette here, so link labels keep theirs by themselves.
        r.W->setFont(f);
    }
}

void SetDefaultFormFont(QWidget *AForm)
{
    QFont f(vc::AvailableFontFamily(QStringLiteral("Segoe UI")));
    // A pixel size rather than points, so the Qt font size follows ScaleByDPI alone; 1 is the
    // least Qt accepts.
    f.setPixelSize(qMax(1, -ScaleByDPI(-12)));
    SetFormFont(AForm, f, false);
}

bool SelectFolder(QString &ADir)
{
    const QString dir = QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString(), ADir);
    // Cancelling gives an empty string, and ADir then keeps the caller's value.
    if (dir.isEmpty())
        return false;
    ADir = dir;
    return true;
}

