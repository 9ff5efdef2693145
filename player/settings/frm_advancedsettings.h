#pragma once
// The advanced settings: settings of the player and system objects without a control of
// their own in the options dialog, as rows of name and value, written back into the live
// objects by property name. Every row is checked against its property's type before any
// is written: one bad value writes nothing and keeps the dialog open.
#include "controls/formbase.h"

#include <QList>
#include <QMetaProperty>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;
class TPlayerIni;
class TSystemIni;

enum class TAdvancedType { atBool, atInt, atCardinal, atDouble, atString };

struct TAdvancedOption
{
    const char *DisplayName;
    const char *InternalName; // "PlayerIni." or "SystemIni." and the property's name
    TAdvancedType Type;
};

namespace vc {
// The rows, in the order shown.
const QList<TAdvancedOption> &AdvancedOptions();
// The row's text of a property value, and back; false (nothing set) when the text does
// not fit the type. Doubles use the user's locale both ways.
QString AdvancedValueText(const QVariant &AValue);
bool AdvancedTextToValue(const QString &AText, QMetaType AType, QVariant &AValue);
} // namespace vc

// Rows of "name=value" with the internal name of each row kept beside it.
class TSettingsStringList
{
public:
    void Add(const QString &AName, const QString &AValue, const QString &AInternalName);
    int Count() const { return int(FStrings.size()); }
    QString Names(int AIndex) const;
    QString ValueFromIndex(int AIndex) const;
    QString GetInternalName(int AIndex) const { return FInternalNames.value(AIndex); }
    const QStringList &Strings() const { return FStrings; }
    void Clear();

private:
    QStringList FStrings;
    QStringList FInternalNames;
};

class TAdvancedSettingsFrm : public TFormEx
{
    Q_OBJECT
public:
    // The objects edited.
    explicit TAdvancedSettingsFrm(QWidget *AOwner, TPlayerIni &APlayerIni, TSystemIni &ASystemIni);

    QTableWidget *VL;
    QPushButton *Button1, *Button2;
    QLabel *Label1;
    TSettingsStringList Settings;

    void LoadAdvancedSettings();
    // Checks every row, then writes them all; false (nothing written, the first bad row
    // selected and named in a message box) when a value does not fit its property.
    bool ApplyAdvancedSettings();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    // The object and property of an internal name; null when there is none.
    QObject *Target(const QString &AInternalName, QMetaProperty &AProperty) const;
    TPlayerIni *FPlayerIni;
    TSystemIni *FSystemIni;
    bool FShown = false;
};

void ShowAdvancedSettings(QWidget *AOwner, TPlayerIni &APlayerIni, TSystemIni &ASystemIni);
