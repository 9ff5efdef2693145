#pragma once
// File dialogs prepared from a path (the widget side of core/utils.h).
#include <QString>

class QFileDialog;
class QWidget;

// Starts a file dialog in APath's folder with APath's file name (without its extension
// unless AKeepExt).
void InitFileDialog(QFileDialog *ADialog, const QString &APath, bool AKeepExt);

// Asks where to save a CSV file (the extension added when missing, overwriting confirmed);
// empty when the user gave up.
QString AskCsvSaveFileName(QWidget *AParent);
