// Every settings class keeps what the user saved: each key set to empty, 0, an empty list
// or its first value is written and read back as such, not as the class's default.
#include "core/baseini.h"
#include "core/datafolder.h"
#include "core/interfacestyle.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/systemini.h"

#include <QMetaProperty>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Tells a nested settings object from a plain key by the meta type's flag for QObject pointers.
// Both walkers below recurse into such a property, because clearing or comparing the pointer
// itself would say nothing about the keys behind it.
bool IsSubObject(const QMetaProperty &p)
{
    return p.metaType().flags() & QMetaType::PointerToQObject;
}

// The "emptiest" value of a key of that type; invalid for keys the store does not keep.
QVariant EmptyOf(const QMetaProperty &p)
{
    const QMetaType mt = p.metaType();
    // An enum has a meta type id of its own, so it must be caught here; in the switch it would end
    // at default and the key would go untested.
    if (p.isEnumType() || (mt.flags() & QMetaType::IsEnumeration)) {
        const int zero = 0;
        const qint64 zero64 = 0;
        // The QVariant constructor copies sizeOf() bytes from the address, so an 8-byte enum needs
        // a 64-bit zero to read from; smaller ones take their bytes from the int.
        return mt.sizeOf() == 8 ? QVariant(mt, &zero64) : QVariant(mt, &zero);
    }
    switch (mt.id()) {
    case QMetaType::Bool: return false;
    case QMetaType::Int: return 0;
    case QMetaType::UInt: return 0u;
    case QMetaType::LongLong: return qint64(0);
    case QMetaType::Double: return 0.0;
    case QMetaType::Float: return 0.0f;
    case QMetaType::QString: return QString();
    case QMetaType::QStringList: return QStringList();
    case QMetaType::QByteArray: return QByteArray();
    // An invalid QVariant excludes the key in EmptyEveryKey and in Compare alike, so a key of a
    // type not listed here is passed over without a failure.
    default: return {};
    }
}

void EmptyEveryKey(QObject *AObject)
{
    const QMetaObject *mo = AObject->metaObject();
    // Starting after QObject's own properties leaves out objectName, which is no settings key.
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (IsSubObject(p)) {
            if (QObject *sub = p.read(AObject).value<QObject *>()) {
                EmptyEveryKey(sub);
                // Collection items are not properties, so they are reached by index; they are
                // emptied in place and their number stays as it was.
                if (auto *coll = qobject_cast<TCollection *>(sub))
                    for (int k = 0; k < coll->Count(); ++k)
                        EmptyEveryKey(coll->GetItem(k));
            }
            continue;
        }
        const QVariant empty = EmptyOf(p);
        if (p.isWritable() && p.isStored() && empty.isValid())
            p.write(AObject, empty);
    }
}

// Paths of the keys whose values differ between the two objects.
void Compare(QObject *A, QObject *B, const QString &APrefix, QStringList &ADiffers)
{
    // The properties of A's class are used to read both objects, so B must be of the same class.
    const QMetaObject *mo = A->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QString name = APrefix + QLatin1String(p.name());
        if (IsSubObject(p)) {
            QObject *a = p.read(A).value<QObject *>();
            QObject *b = p.read(B).value<QObject *>();
            if (!a || !b)
                continue;
            Compare(a, b, name + QLatin1Char('.'), ADiffers);
            auto *ca = qobject_cast<TCollection *>(a);
            auto *cb = qobject_cast<TCollection *>(b);
            if (ca && cb) {
                // A differing count is noted once, then the items both sides have are still
                // compared; for a key Items, item 1 gets the prefix "Items[1].".
                if (ca->Count() != cb->Count())
                    ADiffers << name + QStringLiteral(" (items)");
                for (int k = 0; k < qMin(ca->Count(), cb->Count()); ++k)
                    Compare(ca->GetItem(k), cb->GetItem(k), QStringLiteral("%1[%2].").arg(name).arg(k), ADiffers);
            }
            continue;
        }
        // The same three conditions as in EmptyEveryKey, so what is compared here is what was
        // written there.
        if (!p.isWritable() || !p.isStored() || !EmptyOf(p).isValid())
            continue;
        if (p.read(A) != p.read(B))
            ADiffers << name;
    }
}

struct SettingsClass
{
    const char *Name;
    // Gives a new object with the class's defaults on each call; the caller owns it.
    std::function<QObject *()> Make;
};

class EveryKeyEmpty : public ::testing::TestWithParam<SettingsClass>
{
};

TEST_P(EveryKeyEmpty, ReadsBackAsSaved)
{
    std::unique_ptr<QObject> saved(GetParam().Make());
    EmptyEveryKey(saved.get());
    const QByteArray text = vc::ComponentToText(saved.get());

    // A fresh object holds the class's defaults, so a key the writer left out shows up in Compare
    // wherever its default is not the empty value.
    std::unique_ptr<QObject> back(GetParam().Make());
    QStringList errors;
    vc::TextToComponent(back.get(), text, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    QStringList differs;
    Compare(saved.get(), back.get(), QString(), differs);
    EXPECT_TRUE(differs.isEmpty()) << differs.size() << " keys come back with other values: "
                                   << differs.join(QStringLiteral(", ")).toStdString();

    // The binary form keeps them too.
    std::unique_ptr<QObject> fromBinary(GetParam().Make());
    vc::BinaryToComponent(fromBinary.get(), vc::ComponentToBinary(saved.get()));
    differs.clear();
    Compare(saved.get(), fromBinary.get(), QString(), differs);
    EXPECT_TRUE(differs.isEmpty()) << differs.join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Classes, EveryKeyEmpty,
                         ::testing::Values(SettingsClass{"PlayerIni", [] { return new TPlayerIni; }},
                                           SettingsClass{"SystemIni", [] { return new TSystemIni; }},
                                           SettingsClass{"BaseIni", [] { return new TBaseIni; }},
                                           SettingsClass{"Profile", [] { return new TProfileStd; }},
                                           SettingsClass{"Style", [] { return new TVcStyle(UsrDir()); }}),
                         [](const ::testing::TestParamInfo<SettingsClass> &i) { return std::string(i.param.Name); });

} // namespace
