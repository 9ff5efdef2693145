#pragma once
// Small routines of the library program: file moves and copies, showing a file in the file
// manager, the mix-point limit of the mix-point job, a save by track id, the clean-up of
// side files whose track is gone, and the copy of a menu entry.
#include "core/playlistentry.h"

#include <QString>
#include <cstdint>
#include <functional>

class QAction;

namespace vc::tv {

constexpr int foMove = 1;
constexpr int foCopy = 2;

// Moves (foMove) or copies (foCopy) ASource to ATarget, a file path. A move is a rename, or
// across file systems a copy, flushed to disk, then the source removed. An existing target
// is never replaced. 0 on success, else an errno value (EEXIST for an existing target,
// EINVAL for an unknown operation); a failed copy leaves no partial target.
int ShellFileOperation(const QString &ASource, const QString &ATarget, uint64_t AOwner, int AOperation);
// Asks the file manager to show the file selected; false for a path that does not exist.
bool OpenFolderAndSelectFile(const QString &APath);

// The mix point to store: the larger of the detected one and the minimum, the minimum
// counted from the cue-out when a cue-out inside the track is set.
int32_t ClampMixPoint(int32_t AMinimum, int32_t ADetected, int32_t ALength, int32_t ACueOut);

// The track record manager's save with a known id: 1 tags written, plus 2 information stored.
int SaveTrackInfoById(int64_t ATrackId, const TPlaylistEntry &AEntry, uint8_t AFlags);

// Called with each folder as it is scanned; setting AStop ends the scan.
using TCleanupMetadataCallback = std::function<void(const QString &AFolder, bool &AStop)>;
// Moves to the trash every side file (".vcdata", exact case) under AFolder whose BASEFN
// names a track found neither beside it nor in the folder above. Links are never entered
// or examined: a link may lead out of the folder or back into it.
void CleanupMetadataFiles(const QString &AFolder, const TCleanupMetadataCallback &ACallback);

// Gives ATarget the caption, enabled state, tag (data) and action of ASource.
void CopyMenuItem(QAction *ATarget, QAction *ASource);

} // namespace vc::tv
