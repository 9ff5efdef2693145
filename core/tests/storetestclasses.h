/*
 * Gives the store's tests objects whose keys cover plain values, an enum, flags, text, bytes, a
 * font and a list of items. Q_PROPERTY names the keys, and the Q_CLASSINFO entries beside them
 * carry notes as "word:Property" pairs. Member initialisers and the constructor set the values a
 * fresh object has before anything is loaded, one list item included. The derived class inherits
 * all of these keys and adds one whose note names a method.
 */
#pragma once
// A settings class with one key of every kind the store keeps, for the store's tests.
#include "core/settingsstore.h"

#include <QByteArray>
#include <QStringList>

class TStoreItem : public TCollectionItem
{
    Q_OBJECT
    Q_CLASSINFO("default:Enabled", "True")
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(bool Enabled MEMBER Enabled)
public:
    explicit TStoreItem(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}
    QString Name;
    // Equal to the "default:Enabled" text above; a change to one needs the same change to the
    // other.
    bool Enabled = true;
};

class TStoreItems : public TCollectionOf<TStoreItem>
{
    Q_OBJECT
public:
    using TCollectionOf<TStoreItem>::TCollectionOf;
};

class TStoreSettings : public QObject
{
    Q_OBJECT
public:
    enum class TMode { mdOff, mdOn, mdAuto };
    Q_ENUM(TMode)
    enum TOpt { opRed = 1, opGreen = 2, opBlue = 4 };
    // Each option is one bit, so red with blue is 1 + 4 = 5.
    Q_DECLARE_FLAGS(TOpts, TOpt)
    Q_FLAG(TOpts)

private:
    // The property names in these entries are plain text: renaming a property without its entry
    // still compiles.
    Q_CLASSINFO("default:Count", "5")
    Q_CLASSINFO("default:Mode", "mdOn")
    Q_CLASSINFO("type:Color", "TColor")
    Q_CLASSINFO("nodefault:Always", "")
    Q_CLASSINFO("secret:Password", "")
    Q_PROPERTY(bool Flag MEMBER Flag)
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(TColor Color MEMBER Color)
    Q_PROPERTY(qint64 Big MEMBER Big)
    Q_PROPERTY(TMode Mode MEMBER Mode)
    Q_PROPERTY(TOpts Opts READ GetOpts WRITE SetOpts)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(float Gain MEMBER Gain)
    Q_PROPERTY(QString Text MEMBER Text)
    Q_PROPERTY(QString Always MEMBER Always)
    Q_PROPERTY(QString Password MEMBER Password)
    Q_PROPERTY(QStringList Lines MEMBER Lines)
    Q_PROPERTY(QByteArray Blob MEMBER Blob)
    Q_PROPERTY(TFont *Font READ GetFont CONSTANT)
    Q_PROPERTY(TStoreItems *Items READ GetItems CONSTANT)
    Q_PROPERTY(int Hidden MEMBER Hidden STORED false)
    Q_PROPERTY(int ReadOnly READ GetReadOnly)

public:
    explicit TStoreSettings(QObject *AParent = nullptr)
        : QObject(AParent), Font(new TFont(this)), Items(new TStoreItems(this))
    {
        // The list of a fresh object is therefore not empty, and the name tells this item from
        // loaded ones.
        Items->Add()->Name = QStringLiteral("default");
    }

    bool Flag = false;
    int Count = 5;
    TColor Color = clNone;
    qint64 Big = 0;
    TMode Mode = TMode::mdOn;
    TOpts Opts;
    double Ratio = 0;
    float Gain = 0;
    QString Text;
    QString Always;
    QString Password;
    QStringList Lines{QStringLiteral("one"), QStringLiteral("two")};
    QByteArray Blob;
    TFont *Font;
    TStoreItems *Items;
    int Hidden = 0;

    TOpts GetOpts() const { return Opts; }
    void SetOpts(TOpts AValue) { Opts = AValue; }
    TFont *GetFont() const { return Font; }
    TStoreItems *GetItems() const { return Items; }
    // The property has no WRITE, so its value cannot be set through the meta-object.
    int GetReadOnly() const { return 42; }
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TStoreSettings::TOpts)

// Another class of the same keys: a file written by one loads into the other.
class TStoreSettingsDerived : public TStoreSettings
{
    Q_OBJECT
    Q_CLASSINFO("stored:Extra", "ExtraStored")
    Q_PROPERTY(int Extra MEMBER Extra)
public:
    using TStoreSettings::TStoreSettings;
    int Extra = 0;
    // Strictly greater: 10 gives false and 11 gives true. Q_INVOKABLE lets it be called by the
    // name in the class info.
    Q_INVOKABLE bool ExtraStored() const { return Extra > 10; }
};
