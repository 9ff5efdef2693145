/*
 * Converts RTF text to a QTextDocument and back. The reader walks the string once and keeps the
 * character state on a stack that follows the braces; text goes through Char and Emit to a cursor,
 * while alignment and bullets are collected and applied only when the paragraph ends. The writer
 * goes over blocks and fragments and wraps each fragment in a group of its own, so that its
 * formatting ends with it. Both directions share the Windows-1252 table.
 */
#include "player/panels/rtf_text.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <cmath>
#include <vector>

namespace vc {

namespace {

// 0x80..0x9F of Windows-1252; the rest is Latin-1.
const char16_t GCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// A line break inside a paragraph. QTextCursor keeps it in the block, while an inserted "\n" would
// start a new one.
constexpr char16_t LineSeparator = 0x2028;
constexpr char16_t BulletChar = 0x2022;

// Where the characters of the current group go. Skip and PnText both drop them; FontTable gathers
// them into font names.
enum class TDest { Text, Skip, FontTable, PnText };

// What a closing brace undoes. Alignment and the bullet flags stay outside, in the reader, because
// they belong to the paragraph: "{\pntext\bullet\tab}" must leave Bullet set after its brace.
struct TState
{
    TDest Dest = TDest::Text;
    bool B = false, I = false, U = false, S = false;
    // -1 takes the document's default font, DefFont, when the format is made.
    int Font = -1;
    // Half points, as "\fs" counts them: 24 is 12 pt.
    int HalfPts = 24;
    int Uc = 1;
};

// Words that turn the rest of their group to Skip. Groups nested inside start with the same
// destination, since the opening brace copies the state.
bool IsSkippedDestination(const QString &AWord)
{
    static const QStringList words = {
        QStringLiteral("colortbl"),   QStringLiteral("stylesheet"),        QStringLiteral("info"),
        QStringLiteral("pict"),       QStringLiteral("object"),            QStringLiteral("header"),
        QStringLiteral("headerl"),    QStringLiteral("headerr"),           QStringLiteral("headerf"),
        QStringLiteral("footer"),     QStringLiteral("footerl"),           QStringLiteral("footerr"),
        QStringLiteral("footerf"),    QStringLiteral("footnote"),          QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"),    QStringLiteral("generator"),
        QStringLiteral("xmlnstbl"),   QStringLiteral("themedata"),         QStringLiteral("colorschememapping"),
        QStringLiteral("latentstyles"), QStringLiteral("datastore"),       QStringLiteral("fldinst"),
        QStringLiteral("filetbl"),    QStringLiteral("revtbl"),            QStringLiteral("bkmkstart"),
        QStringLiteral("bkmkend"),    QStringLiteral("nonshppict"),        QStringLiteral("shp"),
        QStringLiteral("pn"),         QStringLiteral("mmathPr"),           QStringLiteral("pgdsctbl")};
    return words.contains(AWord);
}

// One pass over S with P as the read position. Text that breaks off early just ends the loop, and
// the document keeps what was read up to there.
class TRtfReader
{
public:
    TRtfReader(const QString &AText, QTextDocument &ADoc) : S(AText), Doc(ADoc), C(&ADoc) {}

    void Run()
    {
        Doc.clear();
        C = QTextCursor(&Doc);
        C.setBlockFormat(QTextBlockFormat());
        const int n = int(S.size());
        while (P < n) {
            const QChar ch = S[P];
            if (ch == QLatin1Char('{')) {
                Stack.push_back(St);
                ++P;
            } else if (ch == QLatin1Char('}')) {
                // A closing brace too many is passed over, as there is no state left to restore.
                if (!Stack.empty()) {
                    St = Stack.back();
                    Stack.pop_back();
                }
                ++P;
            } else if (ch == QLatin1Char('\\')) {
                // ControlWord moves P on by itself, past the word, its number and one blank.
                ControlWord();
            } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
                ++P;
            } else {
                Char(ch);
                ++P;
            }
        }
        // The last paragraph need not end with "\par", so its alignment and bullet are applied
        // here.
        FinishBlock();
        // The closing "\par" of the last paragraph leaves an empty block behind.
        if (!ParaHasText && Doc.blockCount() > 1) {
            // The writer ends each block with "\par", so a document of one paragraph is read as
            // two blocks, the second empty. Left in place, it would add a paragraph with each save
            // and load.
            C.movePosition(QTextCursor::End);
            C.deletePreviousChar();
        }
    }

private:
    // Reads one control word or symbol from its backslash on. "\fs24 Text" gives the word "fs"
    // with 24, swallows the blank and leaves P on the "T".
    void ControlWord()
    {
        ++P; // the backslash
        const int n = int(S.size());
        if (P >= n)
            return;
        const QChar c = S[P];
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            const int start = P;
            while (P < n && ((S[P] >= QLatin1Char('a') && S[P] <= QLatin1Char('z')) ||
                             (S[P] >= QLatin1Char('A') && S[P] <= QLatin1Char('Z'))))
                ++P;
            const QString word = S.mid(start, P - start);
            bool hasParam = false;
            int param = 0;
            const int pstart = P;
            if (P < n && S[P] == QLatin1Char('-'))
                ++P;
            // The limit of eleven counts the sign. A number too large for an int comes out of
            // toInt as 0.
            while (P < n && S[P].isDigit() && P - pstart < 11)
                ++P;
            // A lone "-" is no number. P goes back to it, so "\b-x" turns bold on and leaves "-x"
            // as text.
            if (P > pstart && !(P == pstart + 1 && S[pstart] == QLatin1Char('-'))) {
                hasParam = true;
                param = S.mid(pstart, P - pstart).toInt();
            } else {
                P = pstart;
            }
            // One blank ends the word and belongs to it; a second one is text.
            if (P < n && S[P] == QLatin1Char(' '))
                ++P;
            Word(word, hasParam, param);
            return;
        }
        ++P;
        switch (c.unicode()) {
        case '\'': {
            bool ok = false;
            const int b = S.mid(P, 2).toInt(&ok, 16);
            P += 2;
            if (ok)
                Char(Cp1252Char(static_cast<unsigned char>(b)));
            break;
        }
        case '\\':
        case '{':
        case '}': Char(c); break;
        case '~': Char(QChar(0x00A0)); break;
        case '_': Char(QChar(0x2011)); break;
        // Only the group's text is dropped. Its words still reach Word, which is how "\pnlvlblt"
        // inside "{\*\pn" marks the paragraph as a bullet.
        case '*': St.Dest = TDest::Skip; break;
        // A backslash before a raw line end closes the paragraph. With "\r\n" the "\r" does it and
        // Run passes over the "\n", so only one paragraph results.
        case '\r':
        case '\n': Par(); break;
        default: break; // "\-" and unknown symbols
        }
    }

    // Applies one control word to the character state, the paragraph or the font table. Words
    // without a branch here change nothing.
    void Word(const QString &W, bool AHasParam, int AParam)
    {
        // Switches go off only with an explicit 0: "\b" and "\b1" turn bold on, "\b0" turns it
        // off.
        const bool on = !AHasParam || AParam != 0;
        if (W == QLatin1String("fonttbl")) {
            St.Dest = TDest::FontTable;
        } else if (IsSkippedDestination(W)) {
            St.Dest = TDest::Skip;
        } else if (W == QLatin1String("pntext")) {
            // The list item's number or bullet text, written before the paragraph's text.
            if (St.Dest == TDest::Text)
                Bullet = true;
            // A destination of its own keeps the printed marker out of the text: the "\bullet" and
            // "\tab" in this group are ignored, and the list draws its own bullet.
            St.Dest = TDest::PnText;
        } else if (W == QLatin1String("pnlvlblt")) {
            Bullet = true;
        } else if (W == QLatin1String("deff")) {
            DefFont = AParam;
        } else if (W == QLatin1String("f")) {
            // Inside the font table "\f" opens an entry, whose name follows as text; elsewhere it
            // picks the font.
            if (St.Dest == TDest::FontTable) {
                FontNum = AParam;
                FontName.clear();
            } else {
                St.Font = AParam;
            }
        } else if (W == QLatin1String("fs")) {
            if (AParam > 0)
                St.HalfPts = AParam;
        } else if (W == QLatin1String("b")) {
            St.B = on;
        } else if (W == QLatin1String("i")) {
            St.I = on;
        } else if (W == QLatin1String("ul")) {
            St.U = on;
        } else if (W == QLatin1String("ulnone")) {
            St.U = false;
        } else if (W == QLatin1String("strike")) {
            St.S = on;
        } else if (W == QLatin1String("plain")) {
            St.B = St.I = St.U = St.S = false;
            St.Font = -1;
            St.HalfPts = 24;
        } else if (W == QLatin1String("uc")) {
            St.Uc = qMax(0, AParam);
        } else if (W == QLatin1String("u")) {
            // Codes above 32767 are written as negative numbers: -10179 stands for 55357.
            const int code = AParam < 0 ? AParam + 65536 : AParam;
            if (St.Dest == TDest::Text)
                Emit(QString(QChar(char16_t(code))));
            // Set in every destination, because the fallback characters follow in skipped groups
            // too.
            Skip = St.Uc;
        } else if (W == QLatin1String("par")) {
            Par();
        } else if (W == QLatin1String("line")) {
            Emit(QString(QChar(LineSeparator)));
        } else if (W == QLatin1String("tab")) {
            if (St.Dest != TDest::Text)
                return;
            // A paragraph that opens with "\bullet\tab" is a list item, and both are swallowed.
            // With text in between, Emit has already written the bullet and this is an ordinary
            // tab.
            if (BulletPending) {
                BulletPending = false;
                Bullet = true;
                return;
            }
            Emit(QStringLiteral("\t"));
        } else if (W == QLatin1String("bullet")) {
            if (St.Dest != TDest::Text)
                return;
            // Only a bullet at the start of a paragraph not yet marked as an item is held back,
            // until the next word or character settles what it is.
            if (!ParaHasText && !Bullet)
                BulletPending = true;
            else
                Emit(QString(QChar(BulletChar)));
        } else if (W == QLatin1String("pard")) {
            // Without "\pard" the next paragraph keeps the alignment and bullet of the one before.
            Align = Qt::AlignLeft;
            Bullet = false;
            BulletPending = false;
        } else if (W == QLatin1String("ql")) {
            Align = Qt::AlignLeft;
        } else if (W == QLatin1String("qc")) {
            Align = Qt::AlignHCenter;
        } else if (W == QLatin1String("qr")) {
            Align = Qt::AlignRight;
        } else if (W == QLatin1String("qj")) {
            Align = Qt::AlignJustify;
        } else if (W == QLatin1String("emdash")) {
            Emit(QString(QChar(0x2014)));
        } else if (W == QLatin1String("endash")) {
            Emit(QString(QChar(0x2013)));
        } else if (W == QLatin1String("lquote")) {
            Emit(QString(QChar(0x2018)));
        } else if (W == QLatin1String("rquote")) {
            Emit(QString(QChar(0x2019)));
        } else if (W == QLatin1String("ldblquote")) {
            Emit(QString(QChar(0x201C)));
        } else if (W == QLatin1String("rdblquote")) {
            Emit(QString(QChar(0x201D)));
        }
    }

    // Takes one character of text. The fallback count comes first, so it also holds inside the
    // font table and skipped groups.
    void Char(QChar ch)
    {
        if (Skip > 0) {
            --Skip; // the fallback of a "\u"
            return;
        }
        if (St.Dest == TDest::FontTable) {
            if (ch == QLatin1Char(';')) {
                // In "{\f1\fnil Arial;}" the "\f1" sets the number, the letters gather in FontName
                // and the ";" files the pair.
                Fonts.insert(FontNum, FontName.trimmed());
                FontName.clear();
            } else {
                FontName += ch;
            }
            return;
        }
        if (St.Dest != TDest::Text)
            return;
        Emit(QString(ch));
    }

    // Inserts text in the current format. A bullet still held back turns out to be plain text, so
    // it goes in first.
    void Emit(const QString &AText)
    {
        if (St.Dest != TDest::Text)
            return;
        if (BulletPending) {
            BulletPending = false;
            C.insertText(QString(QChar(BulletChar)), Format());
        }
        C.insertText(AText, Format());
        ParaHasText = true;
    }

    QTextCharFormat Format() const
    {
        QTextCharFormat f;
        // A number the font table does not hold gives an empty name; no family is set then, and
        // the document's own font applies.
        const QString family = Fonts.value(St.Font >= 0 ? St.Font : DefFont);
        if (!family.isEmpty())
            f.setFontFamilies({family});
        f.setFontPointSize(St.HalfPts / 2.0);
        f.setFontWeight(St.B ? QFont::Bold : QFont::Normal);
        f.setFontItalic(St.I);
        f.setFontUnderline(St.U);
        f.setFontStrikeOut(St.S);
        return f;
    }

    void Par()
    {
        if (St.Dest != TDest::Text)
            return;
        if (BulletPending) {
            BulletPending = false;
            C.insertText(QString(QChar(BulletChar)), Format());
        }
        // Must come before insertBlock, because it formats the block the cursor stands in.
        FinishBlock();
        C.insertBlock(QTextBlockFormat(), Format());
        ParaHasText = false;
    }

    // Gives the current block its alignment and list. Bullet paragraphs in a row join one list; a
    // plain one between them ends it, and the next bullet starts a new list.
    void FinishBlock()
    {
        QTextBlockFormat bf = C.blockFormat();
        bf.setAlignment(Align);
        C.setBlockFormat(bf);
        if (!Bullet) {
            List = nullptr;
            return;
        }
        const QTextBlock prev = C.block().previous();
        if (List && prev.isValid() && prev.textList() == List) {
            List->add(C.block());
        } else {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            List = C.createList(lf);
        }
    }

    // References: the text and the document must outlive the reader.
    const QString &S;
    QTextDocument &Doc;
    QTextCursor C;
    int P = 0;
    std::vector<TState> Stack;
    TState St;
    QHash<int, QString> Fonts;
    int DefFont = 0;
    int FontNum = 0;
    QString FontName;
    // Fallback characters still to be dropped.
    int Skip = 0;
    Qt::Alignment Align = Qt::AlignLeft;
    bool Bullet = false;
    // A "\bullet" opened the paragraph, and it is not yet known whether it marks an item or is
    // text.
    bool BulletPending = false;
    bool ParaHasText = false;
    // The list of the last finished paragraph, null if that was no bullet. The document owns it.
    QTextList *List = nullptr;
};

QString Escaped(const QString &AText)
{
    QString out;
    out.reserve(AText.size());
    for (const QChar ch : AText) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += ch;
        } else if (u == '\t') {
            // The blank ends the control word; without it a following letter would become part of
            // the word.
            out += QLatin1String("\\tab ");
        } else if (u == LineSeparator || u == '\n') {
            out += QLatin1String("\\line ");
        } else if (u == 0x00A0) {
            out += QLatin1String("\\~");
        } else if (u == QChar::ObjectReplacementCharacter || u < 0x20) {
            // Embedded objects and control characters have no text form here.
        } else if (u < 0x80) {
            out += ch;
        } else {
            // Windows-1252 where it has the character, else "\uN" with "?" for readers
            // without Unicode.
            int byte = -1;
            if (u >= 0xA0 && u <= 0xFF)
                byte = u;
            for (int i = 0; i < 32 && byte < 0; ++i)
                if (GCp1252High[i] == u && u != 0xFFFD)
                    byte = 0x80 + i;
            if (byte >= 0)
                out += QStringLiteral("\\'%1").arg(byte, 2, 16, QLatin1Char('0'));
            else
                out += QStringLiteral("\\u%1?").arg(int(int16_t(u)));
        }
    }
    return out;
}

// Both passes of WriteRtf name a fragment's font through this, so the second pass finds each name
// in the table the first one built.
QString FamilyOf(const QTextCharFormat &AFormat, const QTextDocument &ADoc)
{
    const QStringList families = AFormat.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.constFirst().isEmpty())
        return families.constFirst();
    return ADoc.defaultFont().family();
}

} // namespace

QChar Cp1252Char(unsigned char AByte)
{
    if (AByte >= 0x80 && AByte <= 0x9F)
        return QChar(GCp1252High[AByte - 0x80]);
    return QChar(char16_t(AByte));
}

bool IsRtfText(const QString &AText)
{
    int i = 0;
    while (i < AText.size() && AText[i].isSpace())
        ++i;
    return AText.mid(i, 5) == QLatin1String("{\\rtf");
}

void ReadRtf(const QString &ARtf, QTextDocument &ADoc)
{
    TRtfReader(ARtf, ADoc).Run();
}

// Two passes: the font table stands before the text that refers to its entries by index, so the
// families are gathered first.
QString WriteRtf(const QTextDocument &ADoc)
{
    QStringList fonts;
    for (QTextBlock b = ADoc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (const QString f = FamilyOf(it.fragment().charFormat(), ADoc); !fonts.contains(f))
                fonts << f;
    if (fonts.isEmpty())
        fonts << ADoc.defaultFont().family();
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i)
        out += QStringLiteral("{\\f%1\\fnil %2;}").arg(i).arg(Escaped(fonts[i]));
    out += QStringLiteral("}\n");
    // A font sized in pixels reports -1 points; 10 pt is used then.
    const double defaultPts = ADoc.defaultFont().pointSizeF() > 0 ? ADoc.defaultFont().pointSizeF() : 10;
    for (QTextBlock b = ADoc.begin(); b.isValid(); b = b.next()) {
        // Each paragraph starts from a reset, since alignment and bullets would otherwise carry
        // over from the one before.
        out += QLatin1String("\\pard");
        // The marker is written twice: as "\pntext" for readers that print it as it stands, and as
        // a "\pn" group for those that build lists.
        if (const QTextList *l = b.textList(); l && (l->format().style() == QTextListFormat::ListDisc ||
                                                     l->format().style() == QTextListFormat::ListCircle ||
                                                     l->format().style() == QTextListFormat::ListSquare))
            out += QLatin1String("{\\pntext\\bullet\\tab}{\\*\\pn\\pnlvlblt\\pnindent360{\\pntxtb\\bullet}}"
                                 "\\fi-360\\li720");
        const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        out += a & Qt::AlignHCenter ? QLatin1String("\\qc")
               : a & Qt::AlignRight ? QLatin1String("\\qr")
               : a & Qt::AlignJustify ? QLatin1String("\\qj")
                                      : QLatin1String("\\ql");
        out += QLatin1Char(' ');
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const double pts = f.fontPointSize() > 0 ? f.fontPointSize() : defaultPts;
            // Rounded to half points: 10.5 pt becomes "\fs21".
            out += QStringLiteral("{\\f%1\\fs%2").arg(fonts.indexOf(FamilyOf(f, ADoc))).arg(qRound(pts * 2));
            // DemiBold and heavier weights all become "\b", which is read back as Bold.
            if (f.fontWeight() >= QFont::DemiBold)
                out += QLatin1String("\\b");
            if (f.fontItalic())
                out += QLatin1String("\\i");
            if (f.fontUnderline())
                out += QLatin1String("\\ul");
            if (f.fontStrikeOut())
                out += QLatin1String("\\strike");
            out += QLatin1Char(' ') + Escaped(frag.text()) + QLatin1Char('}');
        }
        out += QLatin1String("\\par\n");
    }
    out += QLatin1Char('}');
    return out;
}

} // namespace vc
