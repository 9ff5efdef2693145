#pragma once
// The password box of the settings dialogs. It never holds a stored secret: it only says
// whether one is stored. A box left untouched keeps the stored value; what the user types
// replaces it (typing, then deleting everything, or Backspace/Delete in the untouched box,
// clears it).
//
//   edPass->ShowStored(!Player->EmailPassword.isEmpty());
//   ...on OK: edPass->StoreInto(Player->EmailPassword);
#include <QLineEdit>
#include <QString>

class TSecretEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TSecretEdit(QWidget *AParent = nullptr);

    // Back to untouched, telling whether a secret is stored.
    void ShowStored(bool AHasSecret);
    // Whether the user changed the box since ShowStored.
    bool Touched() const { return FTouched; }
    // The secret the box stands for: what was typed, else AStored.
    QString Secret(const QString &AStored) const { return FTouched ? text() : AStored; }
    // Text made for the user (a generated password) counts as typed.
    void SetTyped(const QString &AText)
    {
        setText(AText);
        Touch();
    }
    // Replaces ATarget with what was typed; an untouched box leaves it.
    void StoreInto(QString &ATarget) const
    {
        if (FTouched)
            ATarget = text();
    }

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    void Touch();
    bool FTouched = false;
    bool FHasSecret = false;
};
