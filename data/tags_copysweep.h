#pragma once
// A tag write goes through a full copy of the track beside it (".vctag-…"). A writer killed
// half-way leaves that copy; the folders where copies were made are noted in the user's
// cache ("vellacast/tagcopy_folders.txt"), so that the next start of the player or the
// helper removes them, not only the next write into the same folder.
//
//   NoteTagCopyFolder(trackFile);      // before each write
//   RemoveStaleTagCopiesAtStart();     // once, at the program's start
#include <QString>

// Notes the folder of AFileName (across processes, under a file lock).
void NoteTagCopyFolder(const QString &AFileName);
// Removes the copies in the noted folders whose writers are gone (a live writer's copy is
// locked and stays) and keeps only the folders that still hold one. The number removed.
int RemoveStaleTagCopiesAtStart();
// The list's file, in the user's cache folder.
QString TagCopyFolderList();
