#pragma once
// Desktop shell services: the trash, the file manager and the default application.
#include <QString>

namespace vc {

// Moves a file or folder to the desktop's trash (freedesktop trash), where it can be
// restored. False, with the reason in AError when given, when it could not be moved; the
// file is then left where it was.
bool MoveToTrash(const QString &APath, QString *AError = nullptr);

// Opens the desktop's file manager with the file selected (the file-manager D-Bus service);
// where no file manager answers, opens the file's folder with the default application.
// Returns at once; the work runs on a background thread.
void ShowItemInFileManager(const QString &APath);

// Opens a file, folder or URL with the desktop's default application ("xdg-open").
// False when the opener could not be started.
bool OpenWithDefaultApplication(const QString &APathOrUrl);

} // namespace vc
