#pragma once
// The widget side of the track tags (data/tags_vctags.h): tag dialogs' list items drawn as
// chips, and the dialogs' sizes kept in the window-position file.
#include "data/tags_vctags.h"

class QModelIndex;
class QStyleOptionViewItem;
class QWidget;

struct TTagsImageParams
{
    const QList<QPixmap> *ImageList = nullptr; // check-box pictures
    int32_t IdxChecked = 0;
    int32_t IdxUnchecked = 0;
    TColor BgColor = 0xFFFFFF; // the list's background
    void Init() { ImageList = nullptr; }
};

class TVcTagsWidgets
{
public:
    TVcTagsWidgets() = delete;

    // Draws one item of a tag dialog's list as a chip (the default drawing is replaced:
    // DefaultDraw becomes false). The chip colour is ABgColor, or with clNone the colour in
    // the item's Qt::UserRole data.
    static void LVCustomDrawItemProc(QPainter *ACanvas, const QStyleOptionViewItem &AOption,
                                     const QModelIndex &AIndex, bool &DefaultDraw,
                                     const TTagsImageParams &AParams, TColor ABgColor);

    // Width and height of a tag dialog from/to the window-position file ("W", "H" of the
    // section; "Tags.Add", "Tags.Delete"). Nothing happens while the file is not set.
    static void ReadFormPos(QWidget *F, const QString &Section);
    static void WriteFormPos(QWidget *F, const QString &Section);
};
