/*
 * Keeps one text note per track and edits it in a small tool window that closing only hides. A
 * track start hands over a file name; the load runs later from the event loop, saves the note that
 * is open, then reads the new one and shows the window, or hides it when there is none. Text is
 * also written while typing and on closing. FTxFile names the open note, and the editor is
 * read-only exactly while it is empty.
 */
#include "player/mainwindow/frm_notes.h"

#include "controls/formbase.h"
#include "core/boundedread.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "core/utils.h"
#include "ui/uihelpers_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QPointer<TNotesFrm> GNotesWindow;
// Kept so that a window created later still gets its captions; while it is empty the built-in ones
// stay.
QString GNotesLangFile;

void TranslateMenus(TNotesFrm *AForm)
{
    if (!GNotesLangFile.isEmpty())
        TranslateComponent(AForm, GNotesLangFile, QStringLiteral("NotesFrm.Menus"), QStringLiteral("Caption"), false);
}

constexpr int64_t AutoSaveMs = 10000;
constexpr int NameMax = 255; // bytes of one file name

QString NotesFolder()
{
    return UsrDir() + QStringLiteral("Txt/");
}

} // namespace

namespace vc {

// Makes one flat file name out of a full path: /music/a_b.mp3 becomes _music_a%5Fb.mp3.txt.
// Slashes turn into underscores, so real underscores are escaped, or /a/b and /a_b would share a
// note; the percent sign is escaped to keep the escapes themselves unambiguous.
QString NoteKey(const QString &ATrackPath)
{
    if (ATrackPath.isEmpty() || !QDir::isAbsolutePath(ATrackPath))
        return {};
    const QString path = QDir::cleanPath(ATrackPath);
    QString key;
    key.reserve(path.size() + 8);
    for (QChar c : path) {
        if (c == QLatin1Char('%'))
            key += QStringLiteral("%25");
        else if (c == QLatin1Char('_'))
            key += QStringLiteral("%5F");
        else if (c == QLatin1Char('/'))
            key += QLatin1Char('_');
        else
            key += c;
    }
    const QString ext = QStringLiteral(".txt");
    if ((key + ext).toUtf8().size() <= NameMax)
        return key + ext;
    // The hash covers the whole path, not the shortened key, so long paths with the same beginning
    // still get different names. It takes 41 bytes and the extension 4, which leaves 210 for the
    // readable head.
    const QString hash = QStringLiteral("~") +
        QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
    const int room = NameMax - int((hash + ext).toUtf8().size());
    QString head;
    int bytes = 0;
    for (int i = 0; i < key.size(); ++i) {
        // keep surrogate pairs whole
        const int n = key[i].isHighSurrogate() && i + 1 < key.size() ? 2 : 1;
        const int b = int(key.mid(i, n).toUtf8().size());
        if (bytes + b > room)
            break;
        head += key.mid(i, n);
        bytes += b;
        i += n - 1;
    }
    return head + hash + ext;
}

} // namespace vc

TNotesFrm::TNotesFrm(QWidget *AParent)
    : QWidget(AParent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("NotesFrm"));
    setWindowTitle(QStringLiteral("Note"));
    Clock = [] { return GetTickCountMS(); };
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Memo1);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("Шрифт..."));
    N1->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addSeparator();
    N3 = PopupMenu1->addAction(QStringLiteral("Не привязывать к треку"));
    N3->setObjectName(QStringLiteral("N3"));
    N3->setCheckable(true);
    PopupMenu1->addSeparator();
    QAction *cut = PopupMenu1->addAction(QStringLiteral("Cut"), QKeySequence::Cut, Memo1, &QPlainTextEdit::cut);
    QAction *copy = PopupMenu1->addAction(QStringLiteral("Copy"), QKeySequence::Copy, Memo1, &QPlainTextEdit::copy);
    QAction *paste = PopupMenu1->addAction(QStringLiteral("Paste"), QKeySequence::Paste, Memo1, &QPlainTextEdit::paste);
    cut->setObjectName(QStringLiteral("N5"));
    copy->setObjectName(QStringLiteral("N6"));
    paste->setObjectName(QStringLiteral("N7"));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { PopupMenu1->popup(Memo1->mapToGlobal(APos)); });
    connect(N1, &QAction::triggered, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, Memo1->font(), this);
        if (ok)
            Memo1->setFont(f);
    });
    connect(N3, &QAction::triggered, this, [this](bool AOn) { SimpleMode = AOn; });
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
    SuPosSave = new TSuPosSave(this);
    SuPosSave->SetKey(QStringLiteral("Vc.NotesWindowPos"));
    resize(162, 41);
    Memo1->setReadOnly(true); // no note file open yet: typing would be lost
}

TNotesFrm::~TNotesFrm() = default;

QString TNotesFrm::GetCommentFileName(const QString &FN)
{
    if (FN.isEmpty() || !QFileInfo(FN).isFile())
        return {};
    // The path is made absolute first because NoteKey rejects relative ones. Links are not
    // resolved, so a track reached by two paths has two notes.
    const QString key = vc::NoteKey(QFileInfo(FN).absoluteFilePath());
    return key.isEmpty() ? QString() : NotesFolder() + key;
}

void TNotesFrm::SetSimpleMode(bool AOn)
{
    SimpleMode = AOn;
    N3->setChecked(AOn);
}

void TNotesFrm::SetTxFile(const QString &AName)
{
    if (SimpleMode)
        return;
    // Only the latest name is kept: after two quick calls both queued loads open the second track,
    // and the first is never opened.
    FNewTxFile = AName;
    // Loaded from the event loop: the caller is the track start.
    QMetaObject::invokeMethod(this, [this] { LoadNote(); }, Qt::QueuedConnection);
}

void TNotesFrm::SetText(const QString &AText)
{
    // setPlainText emits textChanged at once; the flag keeps Memo1Change from taking the fill for
    // typing.
    FFilling = true;
    Memo1->setPlainText(AText);
    FFilling = false;
}

void TNotesFrm::LoadNote()
{
    // Must come before FTxFile changes: the memo still holds the old note, which would otherwise
    // be written into the new track's file.
    SaveNote();
    FTxFile = FNewTxFile;
    QByteArray data;
    QString err;
    const vc::TFileReadResult r = FTxFile.isEmpty()
        ? vc::TFileReadResult::frNotFound
        : vc::ReadRegularFile(FTxFile, vc::MaxTextSideFileBytes, data, &err);
    LastNotesAutoSave = Clock();
    if (r == vc::TFileReadResult::frOk) {
        // Only one line break is removed below: a file holding abc and CR LF is shown as abc, and
        // further empty lines at the end stay.
        QString text = vc::DecodeTextBytes(data);
        // The line break that ends the last line is not part of the text (as it is saved).
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
        SetText(text);
        Memo1->setReadOnly(false);
        show();
        return;
    }
    if (r != vc::TFileReadResult::frNotFound) {
        // A note that cannot be read is never written over: no file is open now.
        FTxFile.clear();
        SetText({});
        Memo1->setReadOnly(true);
        MyMessageBox(QStringLiteral("Error loading notes file: ") + err, QStringLiteral("Error"), MB_ICONERROR);
        return;
    }
    // No note yet, or no track. With a track the file name is kept and the editor is writable, so
    // the first save with text creates the file.
    SetText({});
    Memo1->setReadOnly(FTxFile.isEmpty());
    hide();
}

void TNotesFrm::SaveNote()
{
    QDir().mkpath(NotesFolder());
    if (FTxFile.isEmpty())
        return;
    try {
        const QString text = Memo1->toPlainText();
        // An emptied note is deleted rather than stored as an empty file; a file that does not
        // exist is no error.
        if (text.isEmpty()) {
            if (QFileInfo::exists(FTxFile) && !QFile::remove(FTxFile))
                throw Exception(QStringLiteral("Cannot delete %1").arg(FTxFile));
            return;
        }
        // Lines end in CR LF as the other programs of the suite read them.
        const QString lines = text.split(QLatin1Char('\n')).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        // The mark FF FE announces UTF-16 little endian. The units are copied as they lie in
        // memory, two bytes each, which fits a little-endian machine: the text a becomes FF FE 61
        // 00 0D 00 0A 00.
        QByteArray bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char *>(lines.utf16()), lines.size() * 2);
        vc::WriteFileAtomically(FTxFile, bytes);
    } catch (const Exception &e) {
        MyMessageBox(QStringLiteral("Error saving notes: ") + e.Message(), QStringLiteral("Error"), MB_ICONERROR);
    }
}

void TNotesFrm::Memo1Change()
{
    if (FFilling)
        return;
    const int64_t now = Clock();
    // Checked only when the text changes, with no timer behind it. After a load at 0, an edit at
    // 10000 ms is not saved yet, one at 10001 is; later edits wait for the next such change, a
    // track switch or closing.
    if (now - LastNotesAutoSave > AutoSaveMs) {
        // Set before saving, so while typing a failing save shows its message once per interval
        // and not for each key.
        LastNotesAutoSave = now;
        SaveNote();
    }
}

void TNotesFrm::CloseNote()
{
    close();
}

void TNotesFrm::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    QWidget *main = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Form1"))
            main = w;
    // First against the top right corner of the playlist tabs; a saved place wins below.
    QWidget *tabs = main ? main->findChild<QWidget *>(QStringLiteral("pcPlaylist")) : nullptr;
    if (tabs && tabs->isVisible()) {
        const QPoint topLeft = tabs->mapToGlobal(QPoint(0, 0));
        move(topLeft.x() + tabs->width() - width(), topLeft.y());
    } else {
        move(10, 10);
    }
    SuPosSave->RestorePos();
    EnsureFormOnScreen(this);
}

void TNotesFrm::closeEvent(QCloseEvent *AEvent)
{
    // The object, its text and FTxFile live on after this, ready for the next show.
    SaveNote();
    SuPosSave->SavePos();
    AEvent->accept();
    hide();
}

void TNotesFrm::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

TNotesFrm *NotesWindow()
{
    if (!GNotesWindow) {
        GNotesWindow = new TNotesFrm;
        TranslateMenus(GNotesWindow.data());
    }
    return GNotesWindow.data();
}

void CloseNotesWindow()
{
    // Does not create the window just to close it.
    if (GNotesWindow)
        GNotesWindow->close();
}

void TranslateNotesWindow(const QString &ALangFile)
{
    GNotesLangFile = ALangFile;
    if (GNotesWindow)
        TranslateMenus(GNotesWindow.data());
}
