#pragma once
// Saving track artwork to a file the user picks.
#include <QByteArray>
#include <QFileDialog>
#include <memory>

namespace vc {

// The save dialog for the picture bytes: extension and filter by the picture's kind.
std::unique_ptr<QFileDialog> MakeArtworkSaveDialog(QWidget *AParent, const QByteArray &AData);
// Nothing for empty bytes. Warns first when the kind is not known; reports write errors.
void SaveArtworkAs(QWidget *AParent, const QByteArray &AData);

} // namespace vc
