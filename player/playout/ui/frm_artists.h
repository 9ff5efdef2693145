#pragma once
// "Multiple Artists": whether artist texts are split into single artists for repeat
// protection, and the separator words.
#include "controls/formbase.h"

#include <QStringList>

class QCheckBox;
class QPlainTextEdit;
class TRepeatProtection;
class TSuButtonAcc;

class TMultipleArtistsFrm : public TFormEx
{
    Q_OBJECT
public:
    // ARepeat null: the player settings' global keys.
    explicit TMultipleArtistsFrm(TRepeatProtection *ARepeat, QWidget *AParent = nullptr);
    // The two values themselves (not owned), with the help page of the program that asks.
    TMultipleArtistsFrm(bool *AUseMultiple, QStringList *ASeparators, const QString &AHelpTopic,
                        QWidget *AParent = nullptr);
    void ShowValues();
    // Writes at once, whatever the dialog that opened this one does later.
    void StoreValues();

    QCheckBox *chUseMultiple;
    QPlainTextEdit *mArtistSeparator;
    TSuButtonAcc *btOK, *btCancel, *btHelp;

private:
    void Build();
    TRepeatProtection *FRepeat = nullptr;
    bool *FUseMultiple = nullptr;
    QStringList *FSeparators = nullptr;
    QString FHelpTopic = QStringLiteral("settings2.htm#multiple_artists");
};

// Shows the dialog modally for ARepeat (null: the player settings' global keys).
void ShowMultipleArtists(TRepeatProtection *ARepeat, QWidget *AParent = nullptr);
