#pragma once
// The common data module of the companion programs and the player: the shared collection
// of named button images (icImages) that the dialogs' buttons take by name. Each program
// creates it once, after its main window.
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

class TdmCommon : public QObject
{
    Q_OBJECT
public:
    explicit TdmCommon(QObject *AParent = nullptr);

    // The named images ("settings", "Plus", "minus", "up", "down", ...), each in the sizes
    // the program ships.
    class TImageCollection
    {
    public:
        // The image of that name (exact spelling); a null icon for a name it does not have.
        QIcon Icon(const QString &AName) const { return FIcons.value(AName); }
        bool Contains(const QString &AName) const { return FIcons.contains(AName); }
        QStringList Names() const { return FNames; }

    private:
        friend class TdmCommon;
        QHash<QString, QIcon> FIcons;
        QStringList FNames;
    };

    TImageCollection icImages;
};

// The program's module; null until CreateCommonDataModule.
extern TdmCommon *dmCommon;
// Creates the module once (later calls return the same one); freed with AParent, or at exit.
TdmCommon *CreateCommonDataModule(QObject *AParent = nullptr);
