#pragma once
// Parts the main window's feature dialogs share: named combo boxes and buttons, the "?"
// button of a help topic, and the encoder choices the archive and the renderer offer.
#include <QStringList>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace vc {

QComboBox *NewNamedCombo(QWidget *AParent, const char *AName, const QStringList &AItems, bool AEditable = false);
QPushButton *NewNamedButton(QWidget *AParent, const char *AName, const QString &ACaption);
// A right-aligned row of "OK" (Button1, the default) and "Cancel" (Button2); the caller
// places the row and connects the buttons.
QHBoxLayout *NewOkCancelRow(QWidget *AParent, QPushButton *&AOk, QPushButton *&ACancel);
// "?" opening ATopic ("::/page.htm") of the help file.
QPushButton *NewHelpButton(QWidget *AParent, const char *AName, const QString &ATopic);
// Sample rates "8000" .. "192000" and bitrates "16" .. "320" of the encoders.
const QStringList &EncoderRateItems();
const QStringList &EncoderBitrateItems();

} // namespace vc
