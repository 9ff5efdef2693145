#pragma once
// Inside the settings store: the tree both stream forms hold, and the steps between
// that tree, the binary form, the text form and a settings object.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <limits>
#include <vector>

namespace vc::store {

enum VT : quint8 {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

struct Item;
struct Value
{
    VT Type = vaNull;
    qint64 Int = 0;    // integers; currency as value x 10000
    double Float = 0;  // extended, single, double, date
    QString Str;       // strings and identifiers
    QByteArray Bin;
    QStringList Set;
    std::vector<Value> List;
    std::vector<Item> Items;

    bool IsInt() const { return Type == vaInt8 || Type == vaInt16 || Type == vaInt32 || Type == vaInt64; }
    bool IsString() const
    {
        return Type == vaString || Type == vaLString || Type == vaWString || Type == vaUTF8String;
    }
    bool IsFloat() const
    {
        return Type == vaExtended || Type == vaDouble || Type == vaSingle || Type == vaDate;
    }
};

struct Property
{
    QString Name;
    Value V;
};

struct Item
{
    bool HasIndex = false;
    qint64 Index = 0;
    std::vector<Property> Props;
};

struct Object
{
    quint8 Flags = 0; // 1 inherited, 2 child position, 4 inline
    qint64 ChildPos = 0;
    QString ClassName;
    QString Name;
    std::vector<Property> Props;
    std::vector<Object> Children;
};

constexpr int kMaxDepth = 64;
constexpr qint64 kMaxFileSize = qint64(512) * 1024 * 1024;

Value MakeInt(qint64 v);
Value MakeString(const QString &s);
Value MakeIdent(const QString &s);
Value MakeFloat(double d, VT t = vaExtended);
// Whether the text form can hold it as a name: a letter or "_", then letters, digits or
// "_"; with ADotted, such names joined by ".".
bool IsTextName(const QString &AName, bool ADotted);
// A key's name the text form can hold: a dotted name that is not a word of the form
// ("end", "object", "inherited", "inline").
bool IsKeyName(const QString &AName);

// Windows-1252: the 8-bit code page of texts without a byte-order mark.
QString DecodeCp1252(const char *p, qsizetype n);

// The binary form ("TPF0"); a damaged or truncated stream raises EReadError.
QByteArray TreeToBinary(const Object &root);
Object BinaryToTree(const QByteArray &data);
// The text form; a text that does not parse raises EParserError.
QByteArray TreeToText(const Object &root);
Object TextToTree(const QByteArray &data);
// The object's stored keys as a tree, and a tree applied to an object (keys it does
// not have and values that do not fit are skipped and told in errors; the paths of
// keys whose value was refused also go to refused). ApplyTree answers whether secrets
// were stored in clear.
Object ObjectToTree(QObject *obj);
bool ApplyTree(QObject *obj, const Object &tree, QStringList *errors, QStringList *refused = nullptr);

} // namespace vc::store
