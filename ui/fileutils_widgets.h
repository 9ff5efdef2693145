#pragma once
// File dialogs prepared from a path (the widget side of core/utils.h).
#include <QString>

class QFileDialog;

// Starts a file dialog in APath's folder with APath's file name (without its extension
// unless AKeepExt).
void InitFileDialog(QFileDialog *ADialog, const QString &APath, bool AKeepExt);
