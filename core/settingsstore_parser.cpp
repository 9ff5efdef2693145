/*
 * Turns the text form of a settings object into the Object tree by recursive descent with one
 * token of lookahead. TextToTree decodes the bytes and hands the text to the Parser, whose Next()
 * puts the current token into T and its content into the field for that kind. The Parse methods
 * look at that token, copy what they need and call Next() to move on, so each begins on its first
 * token and ends on the one behind its last. Input that does not fit raises EParserError; the
 * parser's own errors carry the line number.
 */
#include "core/settingsstore.h"
#include "core/settingsstore_tree.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

// ======================================================================================
// Text form: parser
// ======================================================================================

namespace vc::store {

namespace {

// Char stands for a single character that starts no other token, so the punctuation of the form
// arrives as Char with the character in Ch. Words such as "object" and "end" are plain Symbols,
// told apart by SymbolIs.
enum class Tok { Eof, Symbol, String, Integer, Float, Char };

class Parser
{
public:
    // Reads the first token at once, because the Parse methods expect T to be filled. The text is
    // held by reference and must outlive the parser.
    explicit Parser(const QString &s) : S(s) { Next(); }

    Object ParseRoot()
    {
        // The root counts as depth 0. Its closing Next() still reads one token behind the final
        // "end", and that token is not examined.
        Object o = ParseObject(0);
        return o;
    }

private:
    const QString &S;
    // Index of the first character behind the current token.
    qsizetype P = 0;
    // Counted in SkipBlanks and ReadBinary only; a quoted string cannot contain a line break.
    int Line = 1;
    Tok T = Tok::Eof;
    QString Text;   // symbol text
    QString Str;    // string value
    qint64 IntVal = 0;
    double FloatVal = 0;
    // Lower-case suffix "c", "d" or "s" of a Float token, null when it had none.
    QChar FloatType;
    QChar Ch;

    // Does not return, so callers need no code behind it; the end of ParseValue relies on that.
    [[noreturn]] void Error(const QString &what) const
    {
        throw EParserError(QStringLiteral("%1 on line %2").arg(what).arg(Line));
    }

    // A number the tokens hold as a float: integer keys refuse it, float keys take it
    // only when it is finite.
    void TooLarge(double AValue)
    {
        T = Tok::Float;
        // Clears the suffix of an earlier number, which would otherwise decide the type of this
        // one in ParseValue.
        FloatType = QChar();
        FloatVal = AValue;
    }

    // The same rule as IsTextName applies, so a name accepted there is read back as one symbol.
    static bool IdentStart(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }
    static bool IdentChar(QChar c) { return c == QLatin1Char('_') || c.isLetterOrNumber(); }

    // Characters up to 32 count as blanks, except #0, which is refused. Only the line feed raises
    // Line, so a CR LF pair counts once.
    void SkipBlanks()
    {
        while (P < S.size()) {
            const QChar c = S[P];
            if (c.unicode() == 0)
                Error(QStringLiteral("Invalid character #0"));
            if (c.unicode() > 32)
                return;
            if (c == QLatin1Char('\n'))
                ++Line;
            ++P;
        }
    }

    void Next()
    {
        SkipBlanks();
        if (P >= S.size()) {
            T = Tok::Eof;
            return;
        }
        const QChar c = S[P];
        if (IdentStart(c)) {
            const qsizetype start = P;
            while (P < S.size() && IdentChar(S[P]))
                ++P;
            Text = S.mid(start, P - start);
            T = Tok::Symbol;
            return;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            ReadString();
            return;
        }
        if (c == QLatin1Char('$')) {
            ++P;
            const qsizetype start = P;
            while (P < S.size() && isxdigit(S[P].toLatin1()) && S[P].unicode() < 128)
                ++P;
            // A failed conversion has two causes: no digit behind "$", which is an error, or more
            // than 64 bits, as in $10000000000000000, which goes on as an infinite float.
            bool ok = false;
            const quint64 v = S.mid(start, P - start).toULongLong(&ok, 16);
            if (!ok && P == start)
                Error(QStringLiteral("Invalid integer"));
            if (!ok) {
                // More digits than 64 bits hold: a value no key takes, not a broken file.
                TooLarge(std::numeric_limits<double>::infinity());
                return;
            }
            // The 64 bits are taken over as they are, so $FFFFFFFFFFFFFFFF becomes -1.
            IntVal = qint64(v);
            T = Tok::Integer;
            return;
        }
        if (c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            const qsizetype start = P;
            ++P;
            while (P < S.size() && S[P] >= QLatin1Char('0') && S[P] <= QLatin1Char('9'))
                ++P;
            T = Tok::Integer;
            // The digits are already consumed, so the first match here is a point, an exponent
            // letter or a sign, and that makes the token a float. "12" stays an Integer, "1.5E-3"
            // becomes a Float. The set is loose on purpose of speed only in collecting; the strtod
            // check below refuses shapes such as "1.2.3".
            while (P < S.size() && QStringLiteral("0123456789.eE+-").contains(S[P])) {
                ++P;
                T = Tok::Float;
            }
            const QString num = S.mid(start, P - start);
            FloatType = QChar();
            if (num == QLatin1String("-") && P < S.size() && IdentStart(S[P])) {
                // "-INF" as earlier versions wrote an infinity: a value no key takes.
                const qsizetype from = P;
                while (P < S.size() && IdentChar(S[P]))
                    ++P;
                const QString word = S.mid(from, P - from);
                if (word.compare(QLatin1String("INF"), Qt::CaseInsensitive) == 0)
                    TooLarge(-std::numeric_limits<double>::infinity());
                else if (word.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0)
                    TooLarge(std::numeric_limits<double>::quiet_NaN());
                else
                    Error(QStringLiteral("Invalid integer"));
                return;
            }
            // A suffix makes even a whole number a Float token, so "15000c" reaches ParseValue as
            // 15000 with FloatType "c".
            if (P < S.size() && QStringLiteral("cCdDsSfF").contains(S[P])) {
                T = Tok::Float;
                FloatType = S[P].toLower();
                ++P;
            }
            bool ok = false;
            if (T == Tok::Integer) {
                IntVal = num.toLongLong(&ok);
                // A lone "-" fails the conversion too, but it has no digit and stays an error.
                // 9223372036854775808, one above the largest qint64, goes on as a float.
                if (!ok && num.size() > 1 && num.back().isDigit()) {
                    // Beyond 64 bits: read as the number it is, which no integer key takes.
                    TooLarge(std::strtod(num.toLatin1().constData(), nullptr));
                    return;
                }
                if (!ok)
                    Error(QStringLiteral("Invalid integer"));
            } else {
                const QByteArray a = num.toLatin1();
                char *end = nullptr;
                errno = 0;
                FloatVal = std::strtod(a.constData(), &end);
                // The whole text must be consumed: for "5-3" strtod stops at the "-", and the
                // number is refused.
                if (a.isEmpty() || end != a.constData() + a.size())
                    Error(QStringLiteral("Invalid floating point number"));
            }
            return;
        }
        // Unknown characters are not refused here but by the Parse method that meets them. P
        // stands directly behind the character, which ReadBinary needs after "{".
        Ch = c;
        T = Tok::Char;
        ++P;
    }

    // Joins quoted parts and character codes that touch each other into one token: 'a'#13#10'b'
    // gives four characters. A blank ends the token; parts further apart are joined by "+" in
    // ParseValue.
    void ReadString()
    {
        Str.clear();
        for (;;) {
            if (P >= S.size())
                break;
            const QChar c = S[P];
            if (c == QLatin1Char('#')) {
                ++P;
                qint64 code = 0;
                bool any = false;
                if (P < S.size() && S[P] == QLatin1Char('$')) {
                    ++P;
                    while (P < S.size() && S[P].unicode() < 128 && isxdigit(S[P].toLatin1())) {
                        code = code * 16 + QString(S[P]).toInt(nullptr, 16);
                        any = true;
                        ++P;
                        // Checked after each digit, so code cannot overflow however many digits
                        // follow.
                        if (code > 0xFFFF)
                            Error(QStringLiteral("Invalid string constant"));
                    }
                } else {
                    while (P < S.size() && S[P] >= QLatin1Char('0') && S[P] <= QLatin1Char('9')) {
                        code = code * 10 + (S[P].unicode() - '0');
                        any = true;
                        ++P;
                        if (code > 0xFFFF)
                            Error(QStringLiteral("Invalid string constant"));
                    }
                }
                if (!any)
                    Error(QStringLiteral("Invalid string constant"));
                // A code is one UTF-16 unit, so a character beyond 0xFFFF takes two codes in a
                // row.
                Str += QChar(char16_t(code));
            } else if (c == QLatin1Char('\'')) {
                ++P;
                for (;;) {
                    if (P >= S.size() || S[P] == QLatin1Char('\r') || S[P] == QLatin1Char('\n'))
                        Error(QStringLiteral("Invalid string constant"));
                    if (S[P].unicode() == 0)
                        Error(QStringLiteral("Invalid character #0"));
                    if (S[P] == QLatin1Char('\'')) {
                        // A doubled quote stands for one quote, so 'it''s' gives it's. In '' the
                        // second quote has no third behind it and closes an empty string.
                        if (P + 1 < S.size() && S[P + 1] == QLatin1Char('\'')) {
                            Str += QLatin1Char('\'');
                            P += 2;
                            continue;
                        }
                        ++P;
                        break;
                    }
                    Str += S[P++];
                }
            } else {
                break;
            }
        }
        T = Tok::String;
    }

    // Reads characters instead of tokens, since hex digits would split into numbers and symbols.
    // It consumes the "}" but leaves T on the "{", so the caller must call Next() afterwards. "{}"
    // gives an empty array.
    QByteArray ReadBinary()
    {
        // P is just behind "{".
        QByteArray hex;
        for (;;) {
            if (P >= S.size())
                Error(QStringLiteral("Invalid binary value"));
            const QChar c = S[P++];
            if (c == QLatin1Char('}'))
                break;
            if (c == QLatin1Char('\n'))
                ++Line;
            if (c.unicode() <= 32)
                continue;
            // The range test comes first, because isxdigit is defined only for values an unsigned
            // char can hold.
            if (c.unicode() > 127 || !isxdigit(c.toLatin1()))
                Error(QStringLiteral("Invalid binary value"));
            hex += c.toLatin1();
        }
        // Two digits make a byte, so an odd count means a digit is lost or extra.
        if (hex.size() % 2)
            Error(QStringLiteral("Invalid binary value"));
        return QByteArray::fromHex(hex);
    }

    // T must be tested as well, because Ch keeps its last value while other tokens are current.
    bool IsChar(char c) const { return T == Tok::Char && Ch == QLatin1Char(c); }
    bool SymbolIs(const char *s) const
    {
        return T == Tok::Symbol && Text.compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
    }
    // Only tests the token; the caller moves on with Next().
    void CheckChar(char c) const
    {
        if (!IsChar(c))
            Error(QStringLiteral("'%1' expected").arg(QLatin1Char(c)));
    }
    void CheckSymbol() const
    {
        if (T != Tok::Symbol)
            Error(QStringLiteral("Identifier expected"));
    }

    // Reads one object from its opening word to the matching "end", including its nested objects.
    Object ParseObject(int depth)
    {
        // Objects and nested values share this count, which bounds the recursion and so the use of
        // the stack.
        if (depth > kMaxDepth)
            Error(QStringLiteral("Nesting too deep"));
        Object o;
        if (SymbolIs("inherited"))
            o.Flags |= 1;
        else if (SymbolIs("inline"))
            o.Flags |= 4;
        else if (!SymbolIs("object"))
            Error(QStringLiteral("'object' expected"));
        Next();
        CheckSymbol();
        // The first word may be the class or the name; only a ":" behind it tells. For "object A:
        // B" the word A is first stored as the class and then moved to Name.
        o.ClassName = Text;
        Next();
        if (IsChar(':')) {
            Next();
            CheckSymbol();
            o.Name = o.ClassName;
            o.ClassName = Text;
            Next();
        }
        if (IsChar('[')) {
            Next();
            if (T != Tok::Integer)
                Error(QStringLiteral("Number expected"));
            // The flag records that a position was given, since 0 is a valid ChildPos as well.
            o.Flags |= 2;
            o.ChildPos = IntVal;
            Next();
            CheckChar(']');
            Next();
        }
        // Properties come first; the first opening word ends them, and from there on only objects
        // are accepted. At the end of the text both loops stop through an error, as Eof is neither
        // a name nor an opening word.
        while (!(SymbolIs("end") || SymbolIs("object") || SymbolIs("inherited") || SymbolIs("inline")))
            o.Props.push_back(ParseProperty(depth + 1));
        while (!SymbolIs("end"))
            o.Children.push_back(ParseObject(depth + 1));
        Next();
        return o;
    }

    Property ParseProperty(int depth)
    {
        CheckSymbol();
        Property p;
        p.Name = Text;
        Next();
        // Parts behind a dot may be any symbol, even "end", because the loops that look for such
        // words test only the first one.
        while (IsChar('.')) {
            Next();
            CheckSymbol();
            p.Name += QLatin1Char('.') + Text;
            Next();
        }
        CheckChar('=');
        Next();
        p.V = ParseValue(depth);
        return p;
    }

    // Depth grows with each list or collection inside another and continues the count of the
    // object around it.
    Value ParseValue(int depth)
    {
        if (depth > kMaxDepth)
            Error(QStringLiteral("Nesting too deep"));
        Value v;
        switch (T) {
        case Tok::Symbol: {
            QString ident = Text;
            Next();
            while (IsChar('.')) {
                Next();
                CheckSymbol();
                ident += QLatin1Char('.') + Text;
                Next();
            }
            return MakeIdent(ident);
        }
        case Tok::String: {
            // Copied before Next(), which would overwrite Str with the following string.
            QString s = Str;
            Next();
            while (IsChar('+')) {
                Next();
                if (T != Tok::String)
                    Error(QStringLiteral("String expected"));
                s += Str;
                Next();
            }
            return MakeString(s);
        }
        case Tok::Integer: v = MakeInt(IntVal); Next(); return v;
        case Tok::Float:
            if (FloatType == QLatin1Char('s'))
                v = MakeFloat(FloatVal, vaSingle);
            else if (FloatType == QLatin1Char('d'))
                v = MakeFloat(FloatVal, vaDate);
            else if (FloatType == QLatin1Char('c')) {
                // The number in the text is already the value times 10000, so it is not scaled
                // again: 12500c gives Int 12500, which means 1.25.
                v.Type = vaCurrency;
                v.Int = qint64(std::llround(FloatVal));
            } else
                v = MakeFloat(FloatVal);
            Next();
            return v;
        case Tok::Char:
            if (IsChar('[')) {
                v.Type = vaSet;
                Next();
                // "[]" is an empty set. Behind a comma a symbol must follow, so "[a,]" is refused.
                if (!IsChar(']')) {
                    for (;;) {
                        CheckSymbol();
                        v.Set << Text;
                        Next();
                        if (IsChar(']'))
                            break;
                        CheckChar(',');
                        Next();
                    }
                }
                Next();
                return v;
            }
            if (IsChar('(')) {
                v.Type = vaList;
                Next();
                // Elements follow each other without a separator: ('a' 'b') holds two strings,
                // while ('a' + 'b') holds one.
                while (!IsChar(')')) {
                    if (T == Tok::Eof)
                        Error(QStringLiteral("')' expected"));
                    v.List.push_back(ParseValue(depth + 1));
                }
                Next();
                return v;
            }
            if (IsChar('{')) {
                v.Type = vaBinary;
                v.Bin = ReadBinary();
                Next();
                return v;
            }
            if (IsChar('<')) {
                v.Type = vaCollection;
                Next();
                // Each entry runs from "item" to its own "end" and holds properties only. At the
                // end of the text the test for "item" raises the error.
                while (!IsChar('>')) {
                    if (!SymbolIs("item"))
                        Error(QStringLiteral("'item' expected"));
                    Next();
                    Item it;
                    if (IsChar('[')) {
                        Next();
                        if (T != Tok::Integer)
                            Error(QStringLiteral("Number expected"));
                        it.HasIndex = true;
                        it.Index = IntVal;
                        Next();
                        CheckChar(']');
                        Next();
                    }
                    while (!SymbolIs("end"))
                        it.Props.push_back(ParseProperty(depth + 1));
                    Next();
                    v.Items.push_back(std::move(it));
                }
                Next();
                return v;
            }
            break;
        default: break;
        }
        // Reached by Eof and by characters that open no value.
        Error(QStringLiteral("Invalid property value"));
    }
};

// Without a byte-order mark the bytes are read as Windows-1252, so UTF-8 text needs its mark to
// keep characters above 127. Both UTF-16 marks are refused.
QString DecodeText(const QByteArray &data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.constData() + 3, data.size() - 3);
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF"))
        throw EParserError(QStringLiteral("ANSI or UTF8 encoding expected"));
    return DecodeCp1252(data.constData(), data.size());
}

} // namespace

Object TextToTree(const QByteArray &data)
{
    // A named variable, because the parser keeps only a reference to it.
    const QString text = DecodeText(data);
    Parser p(text);
    return p.ParseRoot();
}

} // namespace vc::store
