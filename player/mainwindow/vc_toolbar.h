#pragma once
// The rules of the main window's tool bar (the bar itself is TForm1's, in vc_toolbar.cpp):
// the sizes a profile's icon scale gives, and the quick-jingle buttons' hints.
#include <QString>
#include <cstdint>

namespace vc {

// Sizes of the bar and of each button and separator, scaled to ADpi.
struct TToolbarMetrics
{
    int BarHeight = 0;    // Panel3 and pnToolbar
    int IconSize = 0;     // width and height of a picture
    int ButtonWidth = 0;
    int ButtonHeight = 0;
    int SeparatorHeight = 0;
};
TToolbarMetrics ToolbarMetrics(int AIconScalePercent, int ADpi);

// A jingle button's hint: empty for an empty slot, else AFormat (with "%s") given the file's
// name without folder and extension, " (", the length as the queue shows lengths
// (QueueDurationText), ")".
QString JingleHint(const QString &AFormat, const QString &ASlot, int64_t ADurationMs);

} // namespace vc
