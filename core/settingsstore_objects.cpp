#include "core/settingsstore.h"
#include "core/settingsstore_tree.h"

#include "core/secrets.h"

#include <QMetaEnum>
#include <QMetaProperty>
#include <QMutex>
#include <QVariant>

#include <cmath>
#include <limits>
#include <map>
#include <memory>

// ======================================================================================
// Objects: walking the meta-object
// ======================================================================================

namespace vc::store {

namespace {

enum class PKind { Unsupported, Bool, Int, Int64, Enum, Set, Double, Single, String, StringList, Bytes, Object };

struct PInfo
{
    QMetaProperty P;
    PKind K = PKind::Unsupported;
    QMetaEnum E;
    enum { NoTable, Colors, Charsets } Table = NoTable;
    bool HasDefault = false;
    qint64 Default = 0;
    bool NoDefault = false; // strings and floats that are always written
    bool Secret = false;
    bool Unsigned = false; // a 32-bit value kept in a uint (colours), written signed
    QByteArray StoredMethod;
};

const char *ClassInfo(const QMetaObject *mo, const QByteArray &key)
{
    // Searched from the most derived class down, so a derived class can override.
    for (int i = mo->classInfoCount() - 1; i >= 0; --i)
        if (key == mo->classInfo(i).name())
            return mo->classInfo(i).value();
    return nullptr;
}

QMetaEnum EnumFor(const QMetaProperty &p)
{
    if (p.isEnumType())
        return p.enumerator();
    const QMetaType mt = p.metaType();
    if ((mt.flags() & QMetaType::IsEnumeration) && mt.metaObject()) {
        QByteArray n = mt.name();
        n = n.mid(n.lastIndexOf(':') + 1);
        const int i = mt.metaObject()->indexOfEnumerator(n.constData());
        if (i >= 0)
            return mt.metaObject()->enumerator(i);
    }
    return {};
}

int EnumKeyValue(const QMetaEnum &e, const QString &name, bool *ok)
{
    for (int i = 0; i < e.keyCount(); ++i)
        if (name.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0) {
            *ok = true;
            return e.value(i);
        }
    *ok = false;
    return 0;
}

bool ParseNumber(const QString &t, qint64 &out)
{
    bool ok = false;
    QString s = t.trimmed();
    if (s.startsWith(QLatin1Char('$')))
        out = qint64(s.mid(1).toULongLong(&ok, 16));
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        out = qint64(s.mid(2).toULongLong(&ok, 16));
    else
        out = s.toLongLong(&ok);
    return ok;
}

bool ParseDefault(const PInfo &pi, const QString &txt, qint64 &out)
{
    const QString t = txt.trimmed();
    switch (pi.K) {
    case PKind::Bool:
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            out = 1;
            return true;
        }
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            out = 0;
            return true;
        }
        return ParseNumber(t, out);
    case PKind::Int: {
        qint32 v;
        TColor c;
        if (pi.Table == PInfo::Colors && IdentToColor(t, c)) {
            out = qint32(c);
            return true;
        }
        if (pi.Table == PInfo::Charsets && IdentToCharset(t, v)) {
            out = v;
            return true;
        }
        if (!ParseNumber(t, out))
            return false;
        out = qint32(quint32(out));
        return true;
    }
    case PKind::Int64: return ParseNumber(t, out);
    case PKind::Enum: {
        bool ok;
        const int v = EnumKeyValue(pi.E, t, &ok);
        if (ok) {
            out = v;
            return true;
        }
        return ParseNumber(t, out);
    }
    case PKind::Set: {
        if (!t.startsWith(QLatin1Char('[')))
            return ParseNumber(t, out);
        out = 0;
        const QStringList names = t.mid(1, t.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &n : names) {
            bool ok;
            const int v = EnumKeyValue(pi.E, n.trimmed(), &ok);
            if (!ok)
                return false;
            out |= v;
        }
        return true;
    }
    default: return false;
    }
}

PInfo Classify(const QMetaObject *mo, const QMetaProperty &p)
{
    PInfo pi;
    pi.P = p;
    const QMetaType mt = p.metaType();
    if (mt.flags() & QMetaType::PointerToQObject)
        pi.K = PKind::Object;
    else if (p.isFlagType()) {
        pi.K = PKind::Set;
        pi.E = p.enumerator();
    } else if (EnumFor(p).isValid()) {
        pi.E = EnumFor(p);
        pi.K = pi.E.isFlag() ? PKind::Set : PKind::Enum;
    } else {
        switch (mt.id()) {
        case QMetaType::Bool: pi.K = PKind::Bool; break;
        case QMetaType::Int: pi.K = PKind::Int; break;
        case QMetaType::UInt:
            pi.K = PKind::Int;
            pi.Unsigned = true;
            break;
        case QMetaType::LongLong: pi.K = PKind::Int64; break;
        case QMetaType::Double: pi.K = PKind::Double; break;
        case QMetaType::Float: pi.K = PKind::Single; break;
        case QMetaType::QString: pi.K = PKind::String; break;
        case QMetaType::QStringList: pi.K = PKind::StringList; break;
        case QMetaType::QByteArray: pi.K = PKind::Bytes; break;
        default: pi.K = PKind::Unsupported; break;
        }
    }
    const QByteArray name = p.name();
    if (const char *t = ClassInfo(mo, "type:" + name)) {
        if (qstrcmp(t, "TColor") == 0)
            pi.Table = PInfo::Colors;
        else if (qstrcmp(t, "TFontCharset") == 0)
            pi.Table = PInfo::Charsets;
    }
    if (const char *d = ClassInfo(mo, "default:" + name)) {
        pi.HasDefault = ParseDefault(pi, QString::fromUtf8(d), pi.Default);
        if (!pi.HasDefault)
            qWarning("Settings store: default of %s.%s cannot be read: %s", mo->className(), name.constData(), d);
    }
    pi.NoDefault = ClassInfo(mo, "nodefault:" + name) != nullptr;
    pi.Secret = ClassInfo(mo, "secret:" + name) != nullptr;
    if (const char *m = ClassInfo(mo, "stored:" + name))
        pi.StoredMethod = m;
    if (pi.K == PKind::Unsupported)
        qWarning("Settings store: %s.%s has a type the store cannot keep (%s)", mo->className(), name.constData(),
                 mt.name());
    return pi;
}

const QList<PInfo> &PropsOf(const QMetaObject *mo)
{
    // A map: its entries stay where they are while others are added, so a caller may
    // walk one class's list while a nested call adds another's.
    static QMutex lock;
    static std::map<const QMetaObject *, QList<PInfo>> cache;
    QMutexLocker locker(&lock);
    auto it = cache.find(mo);
    if (it != cache.end())
        return it->second;
    QList<PInfo> list;
    // QObject's own objectName is not a key.
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i)
        list.append(Classify(mo, mo->property(i)));
    return cache.emplace(mo, std::move(list)).first->second;
}

qint64 RawOf(const QVariant &v)
{
    const void *d = v.constData();
    switch (v.metaType().sizeOf()) {
    case 1: return *static_cast<const qint8 *>(d);
    case 2: return *static_cast<const qint16 *>(d);
    case 8: return *static_cast<const qint64 *>(d);
    default: return *static_cast<const qint32 *>(d);
    }
}

QVariant VariantOf(QMetaType mt, qint64 raw)
{
    switch (mt.sizeOf()) {
    case 1: {
        const qint8 b = qint8(raw);
        return QVariant(mt, &b);
    }
    case 2: {
        const qint16 b = qint16(raw);
        return QVariant(mt, &b);
    }
    case 8: return QVariant(mt, &raw);
    default: {
        const qint32 b = qint32(raw);
        return QVariant(mt, &b);
    }
    }
}

QString SecretRawKey(const QMetaProperty &p)
{
    return QStringLiteral("_vc_secret_raw_") + QLatin1String(p.name());
}

struct WriteCtx
{
    int Depth = 0;
};

void CollectProps(QObject *obj, QObject *fresh, const QString &prefix, std::vector<Property> &out, int depth);

// Each item a reader adds starts as a new item of the collection: that is the fresh one.
Value CollectionValue(TCollection *c, TCollection *freshColl, int depth)
{
    Value v;
    v.Type = vaCollection;
    QObject *freshItem = freshColl && c->Count() > 0 ? freshColl->Add() : nullptr;
    for (int i = 0; i < c->Count(); ++i) {
        Item it;
        CollectProps(c->GetItem(i), freshItem, QString(), it.Props, depth + 1);
        v.Items.push_back(std::move(it));
    }
    return v;
}

bool IsStored(QObject *obj, const PInfo &pi)
{
    if (!pi.P.isStored())
        return false;
    if (!pi.StoredMethod.isEmpty()) {
        bool r = true;
        if (!QMetaObject::invokeMethod(obj, pi.StoredMethod.constData(), Qt::DirectConnection, Q_RETURN_ARG(bool, r)))
            return true;
        return r;
    }
    return true;
}

// What a fresh object holds in that key; invalid when there is no fresh object or it
// has no such key (a fresh object of a base class).
QVariant FreshValue(QObject *fresh, const PInfo &pi)
{
    if (!fresh)
        return {};
    const int i = fresh->metaObject()->indexOfProperty(pi.P.name());
    if (i < 0)
        return {};
    const QMetaProperty fp = fresh->metaObject()->property(i);
    if (fp.metaType() != pi.P.metaType())
        return {};
    return fp.read(fresh);
}

// A key left out of the file reads back as the fresh object's value, so one may be left
// out only while it holds that value. Without a fresh object, an omittable value is left
// out as before.
bool FreshHolds(const QVariant &freshVal, const QVariant &val)
{
    return !freshVal.isValid() || freshVal == val;
}

void CollectProps(QObject *obj, QObject *fresh, const QString &prefix, std::vector<Property> &out, int depth)
{
    if (depth > kMaxDepth)
        throw EStreamError(QStringLiteral("Settings objects nest too deep"));
    for (const PInfo &pi : PropsOf(obj->metaObject())) {
        if (pi.K == PKind::Unsupported || !IsStored(obj, pi))
            continue;
        const QString name = prefix + QLatin1String(pi.P.name());
        const QVariant val = pi.P.read(obj);
        const QVariant freshVal = FreshValue(fresh, pi);
        if (pi.K == PKind::Object) {
            QObject *sub = val.value<QObject *>();
            if (!sub)
                continue;
            QObject *freshSub = freshVal.isValid() ? freshVal.value<QObject *>() : nullptr;
            if (freshSub && freshSub->metaObject() != sub->metaObject())
                freshSub = nullptr;
            if (auto *coll = qobject_cast<TCollection *>(sub)) {
                CollectProps(coll, freshSub, name + QLatin1Char('.'), out, depth + 1);
                out.push_back({name, CollectionValue(coll, qobject_cast<TCollection *>(freshSub), depth + 1)});
            } else {
                CollectProps(sub, freshSub, name + QLatin1Char('.'), out, depth + 1);
            }
            continue;
        }
        if (!pi.P.isWritable())
            continue;
        Value v;
        switch (pi.K) {
        case PKind::Bool: {
            const bool b = val.toBool();
            if (pi.HasDefault && qint64(b) == pi.Default && FreshHolds(freshVal, val))
                continue;
            v.Type = b ? vaTrue : vaFalse;
            break;
        }
        case PKind::Int: {
            const qint32 i = pi.Unsigned ? qint32(val.toUInt()) : val.toInt();
            if (pi.HasDefault && i == qint32(pi.Default) && FreshHolds(freshVal, val))
                continue;
            QString ident;
            if ((pi.Table == PInfo::Colors && ColorToIdent(TColor(i), ident)) ||
                (pi.Table == PInfo::Charsets && CharsetToIdent(i, ident))) {
                v.Type = vaIdent;
                v.Str = ident;
            } else
                v = MakeInt(i);
            break;
        }
        case PKind::Int64: {
            const qint64 i = val.toLongLong();
            if (pi.HasDefault && i == pi.Default && FreshHolds(freshVal, val))
                continue;
            v = MakeInt(i);
            break;
        }
        case PKind::Enum: {
            const qint64 raw = RawOf(val);
            if (pi.HasDefault && raw == pi.Default && FreshHolds(freshVal, val))
                continue;
            const char *key = pi.E.valueToKey(int(raw));
            if (key) {
                v.Type = vaIdent;
                v.Str = QLatin1String(key);
            } else
                v = MakeInt(raw);
            break;
        }
        case PKind::Set: {
            const quint32 raw = quint32(RawOf(val));
            if (pi.HasDefault && qint64(raw) == pi.Default && FreshHolds(freshVal, val))
                continue;
            v.Type = vaSet;
            for (int bit = 0; bit < 32; ++bit)
                if (raw & (1u << bit))
                    if (const char *key = pi.E.valueToKey(int(1u << bit)))
                        v.Set << QLatin1String(key);
            break;
        }
        case PKind::Double:
        case PKind::Single: {
            const double d = val.toDouble();
            // The reader refuses what is not a finite number: such a value is not written,
            // so the key reads back as the fresh object's.
            if (!std::isfinite(d))
                continue;
            if (!pi.NoDefault && d == 0 && FreshHolds(freshVal, val))
                continue;
            v = MakeFloat(d);
            break;
        }
        case PKind::String: {
            QString s = val.toString();
            if (pi.Secret) {
                if (s.isEmpty()) {
                    // A value this installation could not decrypt is kept as it was.
                    const QVariant raw = obj->property(SecretRawKey(pi.P).toUtf8().constData());
                    if (raw.isValid())
                        s = raw.toString();
                } else {
                    s = vc::ProtectSecret(s);
                }
            }
            if (!pi.NoDefault && s.isEmpty() && FreshHolds(freshVal, val))
                continue;
            v = MakeString(s);
            break;
        }
        case PKind::StringList: {
            const QStringList l = val.toStringList();
            if (l.isEmpty() && FreshHolds(freshVal, val))
                continue;
            v.Type = vaList;
            for (const QString &s : l)
                v.List.push_back(MakeString(s));
            out.push_back({name + QLatin1String(".Strings"), std::move(v)});
            continue;
        }
        case PKind::Bytes: {
            const QByteArray b = val.toByteArray();
            if (b.isEmpty() && FreshHolds(freshVal, val))
                continue;
            v.Type = vaBinary;
            v.Bin = b;
            break;
        }
        default: continue;
        }
        out.push_back({name, std::move(v)});
    }
}

struct FreshRegistry
{
    QMutex Lock;
    std::map<const QMetaObject *, vc::TFreshSettingsMaker> Makers;
};

FreshRegistry &Fresh()
{
    static FreshRegistry r;
    return r;
}

// A fresh object of the class, or of the nearest base class that has a maker.
std::unique_ptr<QObject> MakeFresh(const QMetaObject *mo)
{
    vc::TFreshSettingsMaker make;
    {
        FreshRegistry &r = Fresh();
        QMutexLocker locker(&r.Lock);
        for (; mo && !make; mo = mo->superClass()) {
            auto it = r.Makers.find(mo);
            if (it != r.Makers.end())
                make = it->second;
        }
    }
    return std::unique_ptr<QObject>(make ? make() : nullptr);
}

} // namespace

Object ObjectToTree(QObject *obj)
{
    Object o;
    o.ClassName = QLatin1String(obj->metaObject()->className());
    // The name is ignored when read; one the text form cannot hold is left out.
    if (IsTextName(obj->objectName(), false))
        o.Name = obj->objectName();
    std::unique_ptr<QObject> fresh = MakeFresh(obj->metaObject());
    CollectProps(obj, fresh.get(), QString(), o.Props, 0);
    return o;
}

namespace {

// ---- applying a tree to an object ------------------------------------------------------

struct ApplyCtx
{
    QString RootClass;
    QStringList *Errors = nullptr;
    QStringList *Refused = nullptr;
    bool ClearSecrets = false;

    void Error(const QString &path, const QString &what)
    {
        if (Errors)
            Errors->append(QStringLiteral("Error reading %1.%2: %3").arg(RootClass, path, what));
    }
    // A key the object has, with a value it cannot take: the key keeps its value.
    void Refuse(const QString &path)
    {
        Error(path, QStringLiteral("Invalid property value"));
        if (Refused)
            Refused->append(path);
    }
};

const PInfo *FindProp(QObject *obj, const QString &name)
{
    for (const PInfo &pi : PropsOf(obj->metaObject()))
        if (name.compare(QLatin1String(pi.P.name()), Qt::CaseInsensitive) == 0)
            return &pi;
    return nullptr;
}

void ApplyProps(QObject *obj, const std::vector<Property> &props, ApplyCtx &ctx, int depth);

bool ApplyValue(QObject *obj, const PInfo &pi, const Value &v, ApplyCtx &ctx, QString *why)
{
    QVariant out;
    switch (pi.K) {
    case PKind::Bool:
        if (v.Type == vaTrue)
            out = true;
        else if (v.Type == vaFalse)
            out = false;
        else
            return false;
        break;
    case PKind::Int: {
        qint32 i = 0;
        TColor c = 0;
        if (v.Type == vaIdent) {
            if (pi.Table == PInfo::Colors && IdentToColor(v.Str, c))
                i = qint32(c);
            else if (!(pi.Table == PInfo::Charsets && IdentToCharset(v.Str, i)))
                return false;
        } else if (v.IsInt()) {
            // Only colours (and the other named 32-bit values) may be written unsigned; a
            // plain integer beyond its range would wrap negative.
            const bool wide = pi.Unsigned || pi.Table != PInfo::NoTable;
            const qint64 max = wide ? qint64(std::numeric_limits<quint32>::max()) : std::numeric_limits<qint32>::max();
            if (v.Int < std::numeric_limits<qint32>::min() || v.Int > max)
                return false;
            i = qint32(quint32(v.Int));
        } else
            return false;
        out = pi.Unsigned ? QVariant(quint32(i)) : QVariant(i);
        break;
    }
    case PKind::Int64:
        if (!v.IsInt())
            return false;
        out = v.Int;
        break;
    case PKind::Enum: {
        if (v.Type != vaIdent && v.Type != vaTrue && v.Type != vaFalse)
            return false;
        const QString name = v.Type == vaIdent ? v.Str : (v.Type == vaTrue ? QStringLiteral("True") : QStringLiteral("False"));
        bool ok;
        const int raw = EnumKeyValue(pi.E, name, &ok);
        if (!ok)
            return false;
        out = VariantOf(pi.P.metaType(), raw);
        break;
    }
    case PKind::Set: {
        if (v.Type != vaSet)
            return false;
        qint64 raw = 0;
        for (const QString &n : v.Set) {
            bool ok;
            const int bit = EnumKeyValue(pi.E, n, &ok);
            if (!ok)
                return false;
            raw |= bit;
        }
        out = VariantOf(pi.P.metaType(), raw);
        break;
    }
    case PKind::Double:
    case PKind::Single: {
        double d;
        if (v.IsFloat())
            d = v.Float;
        else if (v.Type == vaCurrency)
            d = double(v.Int) / 10000.0;
        else if (v.IsInt())
            d = double(v.Int);
        else
            return false;
        // Not a number, an infinity, or beyond what a single holds: refused, so the key
        // keeps its value and is never saved in a form the reader refuses.
        if (!std::isfinite(d) || (pi.K == PKind::Single && !std::isfinite(float(d))))
            return false;
        out = pi.K == PKind::Single ? QVariant(float(d)) : QVariant(d);
        break;
    }
    case PKind::String: {
        if (!v.IsString())
            return false;
        QString s = v.Str;
        if (pi.Secret && !s.isEmpty()) {
            const QByteArray rawKey = SecretRawKey(pi.P).toUtf8();
            obj->setProperty(rawKey.constData(), QVariant());
            if (vc::IsProtectedSecret(s)) {
                try {
                    s = vc::UnprotectSecret(s);
                } catch (const Exception &e) {
                    // Keep the stored form so the next save writes it back unchanged.
                    obj->setProperty(rawKey.constData(), s);
                    *why = QStringLiteral("the secret cannot be decrypted (%1)").arg(e.Message());
                    return false;
                }
            } else {
                ctx.ClearSecrets = true;
            }
        }
        out = s;
        break;
    }
    case PKind::Bytes:
        if (v.Type != vaBinary)
            return false;
        out = v.Bin;
        break;
    default: return false;
    }
    return pi.P.write(obj, out);
}

void ApplyCollection(TCollection *coll, const Value &v, ApplyCtx &ctx, int depth)
{
    // "<>" leaves the items the object already holds.
    if (v.Items.empty())
        return;
    coll->Clear();
    for (const Item &it : v.Items) {
        TCollectionItem *item = coll->Add();
        ApplyProps(item, it.Props, ctx, depth + 1);
    }
}

void ApplyProperty(QObject *root, const Property &prop, ApplyCtx &ctx, int depth)
{
    const QStringList segs = prop.Name.split(QLatin1Char('.'));
    QObject *cur = root;
    for (int i = 0; i < segs.size(); ++i) {
        const PInfo *pi = FindProp(cur, segs[i]);
        if (!pi || pi->K == PKind::Unsupported) {
            ctx.Error(prop.Name, QStringLiteral("Property %1 does not exist").arg(segs[i]));
            return;
        }
        const bool last = i == segs.size() - 1;
        if (pi->K == PKind::Object) {
            QObject *sub = pi->P.read(cur).value<QObject *>();
            if (!sub) {
                ctx.Error(prop.Name, QStringLiteral("Invalid property value"));
                return;
            }
            if (last) {
                auto *coll = qobject_cast<TCollection *>(sub);
                if (coll && prop.V.Type == vaCollection)
                    ApplyCollection(coll, prop.V, ctx, depth);
                else
                    ctx.Error(prop.Name, QStringLiteral("Invalid property value"));
                return;
            }
            cur = sub;
            continue;
        }
        if (pi->K == PKind::StringList && i == segs.size() - 2 &&
            segs.last().compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0) {
            QStringList list;
            bool ok = prop.V.Type == vaList;
            for (const Value &e : prop.V.List) {
                if (!e.IsString()) {
                    ok = false;
                    break;
                }
                list << e.Str;
            }
            // A list with a value of another kind is skipped whole; the list stays.
            if (!ok || !pi->P.isWritable() || !pi->P.write(cur, list))
                ctx.Refuse(prop.Name);
            return;
        }
        if (!last) {
            ctx.Error(prop.Name, QStringLiteral("Property %1 does not exist").arg(segs.mid(i + 1).join(QLatin1Char('.'))));
            return;
        }
        if (!pi->P.isWritable()) {
            ctx.Error(prop.Name, QStringLiteral("Property is read-only"));
            return;
        }
        QString why;
        if (!ApplyValue(cur, *pi, prop.V, ctx, &why)) {
            if (why.isEmpty())
                ctx.Refuse(prop.Name);
            else
                ctx.Error(prop.Name, why);
        }
        return;
    }
}

void ApplyProps(QObject *obj, const std::vector<Property> &props, ApplyCtx &ctx, int depth)
{
    if (depth > kMaxDepth)
        return;
    for (const Property &p : props)
        ApplyProperty(obj, p, ctx, depth);
}

} // namespace

bool ApplyTree(QObject *obj, const Object &tree, QStringList *errors, QStringList *refused)
{
    ApplyCtx ctx;
    ctx.RootClass = QLatin1String(obj->metaObject()->className());
    ctx.Errors = errors;
    ctx.Refused = refused;
    // The class and object names of the stream are ignored: it goes to the object given.
    ApplyProps(obj, tree.Props, ctx, 0);
    return ctx.ClearSecrets;
}

} // namespace vc::store

namespace vc {

bool RegisterFreshSettings(const QMetaObject *AClass, TFreshSettingsMaker AMake)
{
    store::FreshRegistry &r = store::Fresh();
    QMutexLocker locker(&r.Lock);
    r.Makers[AClass] = std::move(AMake);
    return true;
}

} // namespace vc
