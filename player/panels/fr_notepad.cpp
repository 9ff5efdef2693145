#include "player/panels/fr_notepad.h"

#include "core/boundedread.h"
#include "core/exception.h"
#include "core/interfacestrings.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "player/panels/rtf_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

namespace vc {

namespace {

constexpr qint64 MaxNoteFileBytes = 64 * 1024 * 1024;

QTextDocument::FindFlags Flags(bool AMatchCase, bool AWholeWord)
{
    QTextDocument::FindFlags f;
    if (AMatchCase)
        f |= QTextDocument::FindCaseSensitively;
    if (AWholeWord)
        f |= QTextDocument::FindWholeWords;
    return f;
}

// The bar's buttons in rows that wrap at the frame's width, so that every one stays
// reachable in a narrow panel; the bar takes the height its rows need.
class TFlowLayout : public QLayout
{
public:
    explicit TFlowLayout(QWidget *AParent) : QLayout(AParent) { setSpacing(2); }
    ~TFlowLayout() override
    {
        while (QLayoutItem *i = takeAt(0))
            delete i;
    }
    void addItem(QLayoutItem *AItem) override { FItems << AItem; }
    int count() const override { return int(FItems.size()); }
    QLayoutItem *itemAt(int AIndex) const override { return FItems.value(AIndex); }
    QLayoutItem *takeAt(int AIndex) override
    {
        return AIndex >= 0 && AIndex < FItems.size() ? FItems.takeAt(AIndex) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int AWidth) const override { return Arrange(QRect(0, 0, AWidth, 0), false); }
    void setGeometry(const QRect &ARect) override
    {
        QLayout::setGeometry(ARect);
        Arrange(ARect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        QSize s;
        for (const QLayoutItem *i : FItems)
            s = s.expandedTo(i->minimumSize());
        const QMargins m = contentsMargins();
        return s + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

private:
    int Arrange(const QRect &ARect, bool AApply) const
    {
        const QMargins m = contentsMargins();
        const QRect r = ARect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
        int x = r.x(), y = r.y(), rowHeight = 0;
        for (QLayoutItem *i : FItems) {
            const QSize hint = i->sizeHint();
            if (x + hint.width() > r.right() + 1 && rowHeight > 0) {
                x = r.x();
                y += rowHeight + spacing();
                rowHeight = 0;
            }
            if (AApply)
                i->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            rowHeight = qMax(rowHeight, hint.height());
        }
        return y + rowHeight - ARect.y() + m.bottom();
    }
    QList<QLayoutItem *> FItems;
};

} // namespace

TNotepadFr::TNotepadFr(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("NotepadFr"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *bar = new TFlowLayout(Panel1);
    bar->setContentsMargins(2, 2, 2, 2);
    Panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    l->addWidget(Panel1);
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAccessibleName(QStringLiteral("Notes"));
    RichEdit1->setAcceptRichText(true);
    RichEdit1->setTabChangesFocus(false);
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    RichEdit1->installEventFilter(this);
    l->addWidget(RichEdit1, 1);

    connect(BarButton("SpeedButton4", QStringLiteral("Save"), QStringLiteral("Save")), &QToolButton::clicked, this,
            [this] {
                QString filter;
                const QString fn = QFileDialog::getSaveFileName(this, QStringLiteral("Save"), QString(),
                                                                QStringLiteral("RTF (*.rtf);;TXT (*.txt)"), &filter);
                if (!fn.isEmpty())
                    SaveToFile(fn, filter.startsWith(QLatin1String("TXT")));
            });
    connect(BarButton("SpeedButton5", QStringLiteral("Open"), QStringLiteral("Open")), &QToolButton::clicked, this,
            [this] {
                const QString fn = QFileDialog::getOpenFileName(
                    this, QStringLiteral("Open"), QString(),
                    QStringLiteral("Rich Text (RTF), TXT (*.rtf *.txt);;Any file (*)"));
                if (!fn.isEmpty())
                    LoadFromFile(fn);
            });
    connect(BarButton("SpeedButton2", QStringLiteral("Bold"), QStringLiteral("B")), &QToolButton::clicked, this,
            [this] { ToggleBold(); });
    connect(BarButton("SpeedButton1", QStringLiteral("Italic"), QStringLiteral("I")), &QToolButton::clicked, this,
            [this] { ToggleItalic(); });
    connect(BarButton("SpeedButton3", QStringLiteral("Underline"), QStringLiteral("U")), &QToolButton::clicked, this,
            [this] { ToggleUnderline(); });
    connect(BarButton("SpeedButton6", QStringLiteral("Bullet list"), QStringLiteral("\u2022")),
            &QToolButton::clicked, this, [this] { ToggleBullets(); });
    cbFont = new QFontComboBox(Panel1);
    cbFont->setObjectName(QStringLiteral("cbFont"));
    cbFont->setAccessibleName(QStringLiteral("Font"));
    bar->addWidget(cbFont);
    connect(cbFont, &QFontComboBox::textActivated, this, [this](const QString &AName) { SetFontName(AName); });
    cbFontSize = new QComboBox(Panel1);
    cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
    cbFontSize->setAccessibleName(QStringLiteral("Font size"));
    cbFontSize->setEditable(true);
    for (int s : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26})
        cbFontSize->addItem(QString::number(s));
    bar->addWidget(cbFontSize);
    connect(cbFontSize, &QComboBox::textActivated, this, [this](const QString &AText) { SetFontSizeText(AText); });
    connect(BarButton("SpeedButton8", QStringLiteral("Align left"), QStringLiteral("Left")), &QToolButton::clicked,
            this, [this] { SetAlignment(Qt::AlignLeft); });
    connect(BarButton("SpeedButton9", QStringLiteral("Align center"), QStringLiteral("Center")),
            &QToolButton::clicked, this, [this] { SetAlignment(Qt::AlignHCenter); });
    connect(BarButton("SpeedButton7", QStringLiteral("Align right"), QStringLiteral("Right")),
            &QToolButton::clicked, this, [this] { SetAlignment(Qt::AlignRight); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char *AName, const QString &AText, std::function<void()> AFn) {
        QAction *a = PopupMenu1->addAction(AText);
        a->setObjectName(QLatin1String(AName));
        connect(a, &QAction::triggered, this, std::move(AFn));
        return a;
    };
    item("Undo1", QStringLiteral("Undo"), [this] { RichEdit1->undo(); });
    PopupMenu1->addSeparator();
    item("Cut1", QStringLiteral("Cut"), [this] { RichEdit1->cut(); });
    item("Copy1", QStringLiteral("Copy"), [this] { RichEdit1->copy(); });
    item("Paste1", QStringLiteral("Paste"), [this] { RichEdit1->paste(); });
    item("Delete1", QStringLiteral("Delete"), [this] { RichEdit1->textCursor().removeSelectedText(); });
    PopupMenu1->addSeparator();
    item("SelectAll1", QStringLiteral("Select All"), [this] { RichEdit1->selectAll(); });
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { UpdateEditMenu(); });
    connect(RichEdit1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { PopupMenu1->popup(RichEdit1->viewport()->mapToGlobal(APos)); });
}

QToolButton *TNotepadFr::BarButton(const char *AName, const QString &AHint, const QString &AText)
{
    auto *b = new QToolButton(Panel1);
    b->setObjectName(QLatin1String(AName));
    b->setText(AText);
    b->setToolTip(AHint);
    b->setAccessibleName(AHint);
    Panel1->layout()->addWidget(b);
    return b;
}

void TNotepadFr::Init()
{
    TranslateForm(this, QStringLiteral("Notepad.Captions"), false);
    const QFont f = RichEdit1->currentFont();
    const int i = cbFont->findText(f.family());
    if (i >= 0)
        cbFont->setCurrentIndex(i);
    const int s = cbFontSize->findText(QString::number(qRound(f.pointSizeF())));
    if (s >= 0)
        cbFontSize->setCurrentIndex(s);
}

void TNotepadFr::SetRichText(const QString &AText)
{
    QTextDocument *doc = RichEdit1->document();
    if (IsRtfText(AText)) {
        ReadRtf(AText, *doc);
    } else {
        RichEdit1->setPlainText(AText);
    }
    // Stored colours are not kept: every character takes the editor's text colour.
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setForeground(palette().color(QPalette::Text));
    all.mergeCharFormat(f);
    QTextCursor c = RichEdit1->textCursor();
    c.clearSelection();
    RichEdit1->setTextCursor(c);
}

QString TNotepadFr::GetRichText() const
{
    return WriteRtf(*RichEdit1->document());
}

void TNotepadFr::LoadTextOrFile(const QString &AFileOrText)
{
    if (!AFileOrText.isEmpty() && QFileInfo(AFileOrText).isFile()) {
        QByteArray data;
        if (!ReadRegularFileOk(AFileOrText, MaxNoteFileBytes, data)) {
            SetRichText(QString());
            return;
        }
        // As a list of lines: line breaks become CR LF.
        QString text = DecodeTextBytes(data);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QStringList lines = text.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.constLast().isEmpty())
            lines.removeLast();
        SetRichText(lines.join(QLatin1String("\r\n")));
        return;
    }
    SetRichText(AFileOrText);
}

bool TNotepadFr::LoadFromFile(const QString &AFileName)
{
    QByteArray data;
    QString why;
    if (!ReadRegularFileOk(AFileName, MaxNoteFileBytes, data, &why)) {
        MyMessageBox(QStringLiteral("Unable to open file %1 (%2)").arg(AFileName, why), QStringLiteral("Error"),
                     MB_OK | MB_ICONERROR);
        return false;
    }
    const QString text = DecodeTextBytes(data);
    if (IsRtfText(text))
        ReadRtf(text, *RichEdit1->document());
    else
        RichEdit1->setPlainText(text);
    return true;
}

QString TNotepadFr::SaveFileName(const QString &AChosen, bool AAsText)
{
    if (!QFileInfo(AChosen).suffix().isEmpty())
        return AChosen;
    return AChosen + (AAsText ? QStringLiteral(".txt") : QStringLiteral(".rtf"));
}

bool TNotepadFr::SaveToFile(const QString &AFileName, bool AAsText)
{
    const QString fn = SaveFileName(AFileName, AAsText);
    const QByteArray data = AAsText ? RichEdit1->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")).toUtf8()
                                    : GetRichText().toLatin1();
    try {
        WriteFileAtomically(fn, data);
    } catch (const Exception &E) {
        // Reported as an open failure is, rather than escaping to the default handler.
        MyMessageBox(QStringLiteral("Unable to save file %1 (%2)").arg(fn, E.Message()), QStringLiteral("Error"),
                     MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool TNotepadFr::FindNext(const QString &AFind, bool AMatchCase, bool AWholeWord)
{
    if (AFind.isEmpty())
        return false;
    QTextCursor cur = RichEdit1->textCursor();
    const int start = cur.hasSelection() ? cur.selectionEnd() : 0;
    const QTextCursor hit = RichEdit1->document()->find(AFind, start, Flags(AMatchCase, AWholeWord));
    if (!hit.isNull()) {
        RichEdit1->setTextCursor(hit);
        return true;
    }
    if (MyMessageBox(QStringLiteral("Restart search from the beginning?"), QStringLiteral("Search"),
                     MB_YESNO | MB_ICONQUESTION) == IDYES) {
        cur.clearSelection();
        cur.setPosition(0);
        RichEdit1->setTextCursor(cur);
    }
    return false;
}

bool TNotepadFr::Replace(const QString &AFind, const QString &AReplace, bool AMatchCase, bool AWholeWord)
{
    if (!FindNext(AFind, AMatchCase, AWholeWord))
        return false;
    QTextCursor cur = RichEdit1->textCursor();
    cur.insertText(AReplace);
    // The replacement stays selected, so that the next search starts behind it.
    cur.setPosition(cur.position() - int(AReplace.size()), QTextCursor::MoveAnchor);
    cur.setPosition(cur.position() + int(AReplace.size()), QTextCursor::KeepAnchor);
    RichEdit1->setTextCursor(cur);
    return true;
}

int TNotepadFr::ReplaceAll(const QString &AFind, const QString &AReplace, bool AMatchCase, bool AWholeWord)
{
    if (AFind.isEmpty())
        return 0;
    QTextDocument *doc = RichEdit1->document();
    QTextCursor edit(doc);
    edit.beginEditBlock();
    int count = 0;
    int from = 0;
    for (;;) {
        QTextCursor hit = doc->find(AFind, from, Flags(AMatchCase, AWholeWord));
        if (hit.isNull())
            break;
        hit.insertText(AReplace);
        // On after the inserted text, so that a replacement holding the find text ends.
        from = hit.position();
        ++count;
    }
    edit.endEditBlock();
    return count;
}

void TNotepadFr::ShowFindDialog()
{
    if (!ReplaceDialog1) {
        ReplaceDialog1 = new QDialog(this);
        ReplaceDialog1->setObjectName(QStringLiteral("ReplaceDialog1"));
        ReplaceDialog1->setWindowTitle(QStringLiteral("Replace"));
        auto *g = new QGridLayout(ReplaceDialog1);
        g->addWidget(new QLabel(QStringLiteral("Find what:"), ReplaceDialog1), 0, 0);
        FFindEdit = new QLineEdit(ReplaceDialog1);
        g->addWidget(FFindEdit, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Replace with:"), ReplaceDialog1), 1, 0);
        FReplaceEdit = new QLineEdit(ReplaceDialog1);
        g->addWidget(FReplaceEdit, 1, 1);
        FWholeWord = new QCheckBox(QStringLiteral("Match whole word only"), ReplaceDialog1);
        g->addWidget(FWholeWord, 2, 0, 1, 2);
        FMatchCase = new QCheckBox(QStringLiteral("Match case"), ReplaceDialog1);
        g->addWidget(FMatchCase, 3, 0, 1, 2);
        auto *buttons = new QVBoxLayout;
        auto button = [&](const QString &AText, std::function<void()> AFn) {
            auto *b = new QPushButton(AText, ReplaceDialog1);
            buttons->addWidget(b);
            connect(b, &QPushButton::clicked, this, std::move(AFn));
        };
        button(QStringLiteral("Find Next"), [this] {
            FindNext(FFindEdit->text(), FMatchCase->isChecked(), FWholeWord->isChecked());
        });
        button(QStringLiteral("Replace"), [this] {
            Replace(FFindEdit->text(), FReplaceEdit->text(), FMatchCase->isChecked(), FWholeWord->isChecked());
        });
        button(QStringLiteral("Replace All"), [this] {
            ReplaceAll(FFindEdit->text(), FReplaceEdit->text(), FMatchCase->isChecked(), FWholeWord->isChecked());
        });
        button(QStringLiteral("Cancel"), [this] { ReplaceDialog1->hide(); });
        buttons->addStretch(1);
        g->addLayout(buttons, 0, 2, 4, 1);
    }
    ReplaceDialog1->show();
    ReplaceDialog1->raise();
    FFindEdit->setFocus();
}

void TNotepadFr::ToggleBold()
{
    QTextCharFormat f;
    f.setFontWeight(RichEdit1->currentCharFormat().fontWeight() >= QFont::DemiBold ? QFont::Normal : QFont::Bold);
    RichEdit1->mergeCurrentCharFormat(f);
}

void TNotepadFr::ToggleItalic()
{
    QTextCharFormat f;
    f.setFontItalic(!RichEdit1->currentCharFormat().fontItalic());
    RichEdit1->mergeCurrentCharFormat(f);
}

void TNotepadFr::ToggleUnderline()
{
    QTextCharFormat f;
    f.setFontUnderline(!RichEdit1->currentCharFormat().fontUnderline());
    RichEdit1->mergeCurrentCharFormat(f);
}

void TNotepadFr::ToggleBullets()
{
    QTextCursor c = RichEdit1->textCursor();
    c.beginEditBlock();
    if (QTextList *l = c.currentList()) {
        // Every selected paragraph leaves the list.
        QTextBlock b = RichEdit1->document()->findBlock(c.selectionStart());
        const QTextBlock last = RichEdit1->document()->findBlock(c.selectionEnd());
        for (;; b = b.next()) {
            l->remove(b);
            QTextCursor bc(b);
            QTextBlockFormat bf = bc.blockFormat();
            bf.setIndent(0);
            bc.setBlockFormat(bf);
            if (b == last || !b.isValid())
                break;
        }
    } else {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDisc);
        c.createList(lf);
    }
    c.endEditBlock();
}

void TNotepadFr::SetAlignment(Qt::Alignment AAlign)
{
    RichEdit1->setAlignment(AAlign);
}

void TNotepadFr::SetFontName(const QString &AName)
{
    QTextCharFormat f;
    f.setFontFamilies({AName});
    RichEdit1->mergeCurrentCharFormat(f);
}

void TNotepadFr::SetFontSizeText(const QString &ASize)
{
    bool ok = false;
    int size = ASize.trimmed().toInt(&ok);
    if (!ok || size <= 0)
        size = 10;
    QTextCharFormat f;
    f.setFontPointSize(size);
    RichEdit1->mergeCurrentCharFormat(f);
}

void TNotepadFr::UpdateEditMenu()
{
    const bool sel = RichEdit1->textCursor().hasSelection();
    for (QAction *a : PopupMenu1->actions()) {
        const QString n = a->objectName();
        if (n == QLatin1String("Undo1"))
            a->setEnabled(RichEdit1->document()->isUndoAvailable());
        else if (n == QLatin1String("Cut1") || n == QLatin1String("Copy1") || n == QLatin1String("Delete1"))
            a->setEnabled(sel);
        else if (n == QLatin1String("Paste1")) {
            const QMimeData *m = QApplication::clipboard()->mimeData();
            a->setEnabled(m && m->hasText());
        }
    }
}

bool TNotepadFr::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == RichEdit1 && AEvent->type() == QEvent::KeyRelease) {
        const auto *k = static_cast<QKeyEvent *>(AEvent);
        const Qt::KeyboardModifiers mods =
            k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if ((k->key() == Qt::Key_F || k->key() == Qt::Key_H) && mods == Qt::ControlModifier)
            ShowFindDialog();
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

} // namespace vc
