#include "player/settings/secretedit.h"

#include <QKeyEvent>

TSecretEdit::TSecretEdit(QWidget *AParent) : QLineEdit(AParent)
{
    setEchoMode(QLineEdit::Password);
    // A password box offers no copy; the context menu would still offer "Select all" only.
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QLineEdit::textEdited, this, [this] { Touch(); });
    ShowStored(false);
}

void TSecretEdit::ShowStored(bool AHasSecret)
{
    FHasSecret = AHasSecret;
    FTouched = false;
    clear();
    setPlaceholderText(AHasSecret ? QStringLiteral("(stored - type to replace)") : QString());
}

void TSecretEdit::Touch()
{
    if (FTouched)
        return;
    FTouched = true;
    if (FHasSecret)
        setPlaceholderText(QStringLiteral("(empty)"));
}

void TSecretEdit::keyPressEvent(QKeyEvent *AEvent)
{
    // Erasing in the untouched box means "no password any more".
    if (!FTouched && text().isEmpty() && (AEvent->key() == Qt::Key_Backspace || AEvent->key() == Qt::Key_Delete)) {
        Touch();
        AEvent->accept();
        return;
    }
    QLineEdit::keyPressEvent(AEvent);
}
