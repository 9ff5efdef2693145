#pragma once
// The widget side of the file types (playback/filetypes.h).
#include <QString>

class QListWidget;
class TFileTypesArray;

// Fills a list with tick boxes: "Music" (with WithMusic, ticked when the first line of
// CheckedIds is empty), then one row per file type from index 2, ticked when its Id is a
// line of CheckedIds (without regard to case). The file types are ATypes, else those of
// the profile in use.
void FillFileTypeChecklist(QListWidget *View, bool WithMusic, const QString &CheckedIds,
                           const TFileTypesArray *ATypes = nullptr);
