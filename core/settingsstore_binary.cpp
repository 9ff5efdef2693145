/*
 * Converts between the in-memory object tree and the binary settings form, and between doubles and
 * the 10-byte numbers that form can hold. TreeToBinary puts the "TPF0" signature down and lets
 * BinWriter walk the tree recursively; BinaryToTree checks the signature and lets BinReader build
 * the tree in the same order. Lists of values, properties, items and children have no counts: a
 * zero byte ends them, so both classes must agree on who writes and who consumes each zero. Depth
 * is counted alike on both sides, so a tree written within kMaxDepth is also read within it.
 * Damage found by the reader raises EReadError, and the caller then gets no partial tree.
 */
#include "core/settingsstore.h"
#include "core/settingsstore_tree.h"

#include <cmath>
#include <cstring>

// ======================================================================================
// Extended-precision numbers
// ======================================================================================

namespace vc {

// The result is little-endian: eight mantissa bytes, then sign and 15-bit exponent in two. Unlike
// a double, the mantissa stores its leading 1 explicitly in bit 63. For 1.0 the exponent is 16383
// and only bit 63 is set, giving seven 00 bytes, then 80 FF 3F.
void DoubleToExtended(double AValue, unsigned char AOut[10])
{
    quint64 bits;
    std::memcpy(&bits, &AValue, 8);
    const quint16 sign = quint16(bits >> 63);
    const int exp = int((bits >> 52) & 0x7FF);
    quint64 frac = bits & ((quint64(1) << 52) - 1);
    quint16 e = 0;
    quint64 mant = 0;
    if (exp == 0 && frac == 0) {
        // zero keeps only its sign
    } else if (exp == 0x7FF) {
        // Infinity and NaN share the all-ones exponent; the fraction is carried over, so zero
        // still means infinity and a NaN keeps its payload.
        e = 0x7FFF;
        mant = (quint64(1) << 63) | (frac << 11);
    } else if (exp == 0) {
        // A subnormal double has no implicit leading 1, but the wider exponent range can hold it
        // normalised. Each shift lowers the exponent by one until bit 52 is set; for fraction 1
        // that takes 52 shifts, giving -1074 and a stored exponent of 15309. The loop ends because
        // a zero fraction was handled earlier.
        int ee = 1 - 1023;
        while (!(frac & (quint64(1) << 52))) {
            frac <<= 1;
            --ee;
        }
        e = quint16(ee + 16383);
        mant = frac << 11;
    } else {
        e = quint16(exp - 1023 + 16383);
        // Makes the implicit 1 explicit and moves the 52 fraction bits up to sit directly below
        // it.
        mant = (quint64(1) << 63) | (frac << 11);
    }
    for (int i = 0; i < 8; ++i)
        AOut[i] = static_cast<unsigned char>(mant >> (8 * i));
    const quint16 se = quint16((sign << 15) | e);
    AOut[8] = static_cast<unsigned char>(se & 0xFF);
    AOut[9] = static_cast<unsigned char>(se >> 8);
}

// The mantissa is taken as a 64-bit integer, hence the extra -63 in the scaling: for 1.0, 2^63
// times 2^-63. A double keeps 53 significant bits, so longer mantissas are rounded, while numbers
// made by DoubleToExtended come back exactly.
double ExtendedToDouble(const unsigned char AIn[10])
{
    quint64 mant = 0;
    for (int i = 0; i < 8; ++i)
        mant |= quint64(AIn[i]) << (8 * i);
    const quint16 se = quint16(AIn[8] | (AIn[9] << 8));
    const bool neg = se & 0x8000;
    const int e = se & 0x7FFF;
    double r;
    // Shifting left by one drops the explicit leading bit, so only the fraction decides between
    // infinity and NaN.
    if (e == 0x7FFF)
        r = (mant << 1) == 0 ? std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::quiet_NaN();
    else if (mant == 0)
        r = 0.0;
    else
        r = std::ldexp(double(mant), e - 16383 - 63);
    // The sign is applied last so that negative zero survives too.
    return neg ? -r : r;
}

} // namespace vc

// ======================================================================================
// Binary form
// ======================================================================================

namespace vc::store {

namespace {

class BinWriter
{
public:
    QByteArray Out;

    void U8(quint8 b) { Out.append(char(b)); }
    // Low byte first, whatever the machine's own order. Negative numbers arrive as two's
    // complement, so keeping the low n bytes preserves them if they fit that width.
    void LE(quint64 v, int n)
    {
        for (int i = 0; i < n; ++i)
            U8(quint8(v >> (8 * i)));
    }
    void ShortStr(const QString &s)
    {
        // The one-byte length counts UTF-8 bytes, not characters, so the limit is tested after
        // encoding.
        QByteArray u = s.toUtf8();
        if (u.size() > 255)
            throw EStreamError(QStringLiteral("Name too long for the stream: %1").arg(s.left(40)));
        U8(quint8(u.size()));
        Out.append(u);
    }
    void IntValue(qint64 v)
    {
        // The width is chosen afresh from the number, so the integer type the value carried before
        // does not matter.
        const Value m = MakeInt(v);
        U8(m.Type);
        switch (m.Type) {
        case vaInt8: LE(quint64(v), 1); break;
        case vaInt16: LE(quint64(v), 2); break;
        case vaInt32: LE(quint64(v), 4); break;
        default: LE(quint64(v), 8); break;
        }
    }
    void WriteValue(const Value &v, int depth)
    {
        if (depth > kMaxDepth)
            throw EStreamError(QStringLiteral("Nesting too deep"));
        switch (v.Type) {
        // Null is stored as the identifier "Null", which is also how the reader presents a null
        // value.
        case vaNull: U8(vaIdent); ShortStr(QStringLiteral("Null")); break;
        case vaList:
            U8(vaList);
            for (const Value &e : v.List)
                WriteValue(e, depth + 1);
            U8(0);
            break;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64: IntValue(v.Int); break;
        case vaExtended: {
            U8(vaExtended);
            unsigned char b[10];
            vc::DoubleToExtended(v.Float, b);
            Out.append(reinterpret_cast<const char *>(b), 10);
            break;
        }
        case vaDouble:
        case vaDate: {
            U8(v.Type);
            quint64 bits;
            std::memcpy(&bits, &v.Float, 8);
            LE(bits, 8);
            break;
        }
        case vaSingle: {
            U8(vaSingle);
            // Narrowing loses nothing for a value that was read as a single; other doubles are
            // rounded.
            const float f = float(v.Float);
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            LE(bits, 4);
            break;
        }
        case vaCurrency: U8(vaCurrency); LE(quint64(v.Int), 8); break;
        case vaString:
        case vaLString:
        case vaWString:
        case vaUTF8String: {
            // The string type is picked again from the text, and v.Type is ignored. The two
            // Latin-1 branches use the character count as byte count, so MakeString must choose
            // them only for text that fits one byte per character.
            const Value s = MakeString(v.Str);
            U8(s.Type);
            if (s.Type == vaString) {
                U8(quint8(v.Str.size()));
                Out.append(v.Str.toLatin1());
            } else if (s.Type == vaLString) {
                LE(quint64(v.Str.size()), 4);
                Out.append(v.Str.toLatin1());
            } else if (s.Type == vaUTF8String) {
                // The length is in encoded bytes, so the text is converted first: one "é" counts
                // as 2.
                const QByteArray u = v.Str.toUtf8();
                LE(quint64(u.size()), 4);
                Out.append(u);
            } else {
                // Here the length counts UTF-16 units, not bytes; the reader doubles it.
                LE(quint64(v.Str.size()), 4);
                for (QChar c : v.Str)
                    LE(c.unicode(), 2);
            }
            break;
        }
        case vaIdent: U8(vaIdent); ShortStr(v.Str); break;
        case vaFalse:
        case vaTrue:
        case vaNil: U8(v.Type); break;
        case vaBinary:
            U8(vaBinary);
            LE(quint64(v.Bin.size()), 4);
            Out.append(v.Bin);
            break;
        case vaSet:
            U8(vaSet);
            for (const QString &n : v.Set)
                ShortStr(n);
            // An empty name ends the set, so an empty set is the type byte and this zero.
            U8(0);
            break;
        case vaCollection:
            U8(vaCollection);
            // Two zeros close a collection: one ends each item's properties, the other the item
            // list. A single item without index or properties is written as vaCollection, vaList,
            // 0, 0.
            for (const Item &it : v.Items) {
                if (it.HasIndex)
                    IntValue(it.Index);
                U8(vaList);
                WriteProps(it.Props, depth + 1);
                U8(0);
            }
            U8(0);
            break;
        }
    }
    // Leaves the closing zero to the caller. A property name must not be empty, since its zero
    // length byte would read as the end of the list.
    void WriteProps(const std::vector<Property> &props, int depth)
    {
        for (const Property &p : props) {
            ShortStr(p.Name);
            WriteValue(p.V, depth);
        }
    }
    void WriteObject(const Object &o, int depth)
    {
        if (depth > kMaxDepth)
            throw EStreamError(QStringLiteral("Nesting too deep"));
        // A class name of 240 bytes or more would read as the flags byte: such a name
        // gets an (empty) flags byte before it.
        if (o.Flags || o.ClassName.toUtf8().size() >= 0xF0) {
            U8(quint8(0xF0 | (o.Flags & 0x0F)));
            // The position is present only when bit 2 is set; the reader tests the same bit.
            if (o.Flags & 2)
                IntValue(o.ChildPos);
        }
        ShortStr(o.ClassName);
        ShortStr(o.Name);
        WriteProps(o.Props, depth + 1);
        U8(0);
        for (const Object &c : o.Children)
            WriteObject(c, depth + 1);
        U8(0);
    }
};

// Keeps a reference to the bytes, so they must outlive the reader. Pos is the next unread byte,
// and bounds are checked through Need before data is touched.
class BinReader
{
public:
    explicit BinReader(const QByteArray &d) : D(d) {}

    Object ReadRoot()
    {
        if (D.size() < 4 || std::memcmp(D.constData(), "TPF0", 4) != 0)
            throw EReadError(QStringLiteral("Invalid stream format"));
        Pos = 4;
        return ReadObject(0);
    }

private:
    const QByteArray &D;
    qsizetype Pos = 0;

    [[noreturn]] void Truncated() { throw EReadError(QStringLiteral("Stream read error")); }
    void Need(qint64 n)
    {
        // The 64-bit n holds any four-byte length, even doubled, without overflow.
        if (n < 0 || Pos + n > D.size())
            Truncated();
    }
    quint8 U8()
    {
        Need(1);
        return quint8(D[Pos++]);
    }
    quint8 Peek()
    {
        // Looks without consuming, so a loop can tell a closing zero from the first byte of the
        // next element.
        Need(1);
        return quint8(D[Pos]);
    }
    quint64 LE(int n)
    {
        Need(n);
        quint64 v = 0;
        for (int i = 0; i < n; ++i)
            v |= quint64(quint8(D[Pos + i])) << (8 * i);
        Pos += n;
        return v;
    }
    QString ShortStr()
    {
        const int n = U8();
        Need(n);
        QString s = QString::fromUtf8(D.constData() + Pos, n);
        Pos += n;
        return s;
    }
    // Names become words of the text form: one it cannot read back is a damaged stream.
    QString Name(bool ok(const QString &), bool AEmptyOk = false)
    {
        QString s = ShortStr();
        if (!(ok(s) || (AEmptyOk && s.isEmpty())))
            throw EReadError(QStringLiteral("Invalid name in stream: %1").arg(s.left(40)));
        return s;
    }
    static bool Ident(const QString &s) { return IsTextName(s, false); }
    static bool DottedIdent(const QString &s) { return IsTextName(s, true); }
    qint64 ReadInt()
    {
        const quint8 t = U8();
        switch (t) {
        // The cast to the signed type of the same width restores the sign: byte FF becomes -1, not
        // 255.
        case vaInt8: return qint8(LE(1));
        case vaInt16: return qint16(LE(2));
        case vaInt32: return qint32(LE(4));
        case vaInt64: return qint64(LE(8));
        default: throw EReadError(QStringLiteral("Invalid stream format"));
        }
    }
    std::vector<Property> ReadProps(int depth)
    {
        std::vector<Property> props;
        while (Peek() != 0) {
            Property p;
            p.Name = Name(IsKeyName);
            p.V = ReadValue(depth);
            props.push_back(std::move(p));
        }
        ++Pos; // end of list
        return props;
    }
    Value ReadValue(int depth)
    {
        if (depth > kMaxDepth)
            throw EReadError(QStringLiteral("Invalid stream format"));
        Value v;
        const quint8 t = U8();
        // Holds the raw byte for now; an unknown code is rejected by the default case below.
        v.Type = VT(t);
        switch (t) {
        case vaNull: v.Type = vaIdent; v.Str = QStringLiteral("Null"); break;
        case vaList:
            while (Peek() != 0)
                v.List.push_back(ReadValue(depth + 1));
            ++Pos;
            break;
        case vaInt8: v.Int = qint8(LE(1)); break;
        case vaInt16: v.Int = qint16(LE(2)); break;
        case vaInt32: v.Int = qint32(LE(4)); break;
        case vaInt64: v.Int = qint64(LE(8)); break;
        case vaExtended: {
            Need(10);
            v.Float = vc::ExtendedToDouble(reinterpret_cast<const unsigned char *>(D.constData() + Pos));
            Pos += 10;
            break;
        }
        case vaDouble:
        case vaDate: {
            const quint64 bits = LE(8);
            std::memcpy(&v.Float, &bits, 8);
            break;
        }
        case vaSingle: {
            const quint32 bits = quint32(LE(4));
            float f;
            std::memcpy(&f, &bits, 4);
            v.Float = f;
            break;
        }
        case vaCurrency: v.Int = qint64(LE(8)); break;
        case vaString: {
            const int n = U8();
            Need(n);
            v.Str = DecodeCp1252(D.constData() + Pos, n);
            Pos += n;
            break;
        }
        case vaLString: {
            const qint64 n = qint64(LE(4));
            Need(n);
            v.Str = DecodeCp1252(D.constData() + Pos, n);
            Pos += n;
            break;
        }
        case vaUTF8String: {
            const qint64 n = qint64(LE(4));
            Need(n);
            v.Str = QString::fromUtf8(D.constData() + Pos, n);
            Pos += n;
            break;
        }
        case vaWString: {
            const qint64 n = qint64(LE(4));
            // Checked before the resize, so a damaged length cannot cause an allocation larger
            // than the data justifies.
            Need(n * 2);
            v.Str.resize(n);
            for (qint64 i = 0; i < n; ++i)
                v.Str[i] = QChar(char16_t(LE(2)));
            break;
        }
        case vaIdent: v.Str = Name(DottedIdent); break;
        case vaFalse:
        case vaTrue:
        case vaNil: break;
        case vaBinary: {
            const qint64 n = qint64(LE(4));
            Need(n);
            v.Bin = D.mid(Pos, n);
            Pos += n;
            break;
        }
        case vaSet:
            for (;;) {
                // The empty name must be accepted here because it is the terminator.
                const QString n = Name(Ident, true);
                if (n.isEmpty())
                    break;
                v.Set << n;
            }
            break;
        case vaCollection:
            while (Peek() != 0) {
                Item it;
                // The index is optional: an integer type byte means one comes before the vaList
                // that opens the item.
                const quint8 b = Peek();
                if (b == vaInt8 || b == vaInt16 || b == vaInt32) {
                    it.HasIndex = true;
                    it.Index = ReadInt();
                }
                if (U8() != vaList)
                    throw EReadError(QStringLiteral("Invalid stream format"));
                it.Props = ReadProps(depth + 1);
                v.Items.push_back(std::move(it));
            }
            ++Pos;
            break;
        default: throw EReadError(QStringLiteral("Invalid stream format"));
        }
        return v;
    }
    Object ReadObject(int depth)
    {
        // Bounds the recursion, so deeply nested data raises an error instead of exhausting the
        // stack.
        if (depth > kMaxDepth)
            throw EReadError(QStringLiteral("Invalid stream format"));
        Object o;
        // A first byte of 240 or more is a flags byte, a smaller one the length of the class name.
        // F2 means flags 2 with a position following; 0A starts a ten-byte name.
        if ((Peek() & 0xF0) == 0xF0) {
            o.Flags = U8() & 0x0F;
            if (o.Flags & 2)
                o.ChildPos = ReadInt();
        }
        o.ClassName = Name(Ident);
        o.Name = Name(Ident, true);
        o.Props = ReadProps(depth + 1);
        // A child starts with a flags byte or a non-zero name length, so zero can only be the end
        // of the children.
        while (Peek() != 0)
            o.Children.push_back(ReadObject(depth + 1));
        ++Pos;
        return o;
    }
};

} // namespace

QByteArray TreeToBinary(const Object &root)
{
    BinWriter w;
    w.Out.append("TPF0", 4);
    w.WriteObject(root, 0);
    return w.Out;
}

Object BinaryToTree(const QByteArray &data)
{
    BinReader r(data);
    return r.ReadRoot();
}

} // namespace vc::store
