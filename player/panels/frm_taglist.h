#pragma once
// The tag chips' dialogs: "Tags" picks the tags for a chips control from the master list
// and edits that list on the way (add, rename, recolour, delete, reorder), "Tag" edits one
// tag, "Delete tags" picks tags to take off the control. The master list goes back to the
// tags list file whenever "Tags" closes, also on Cancel, but never over a file that could
// not be read. Main thread only.
#include "core/utils.h"
#include "data/tags_vctags.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TTagsList;

namespace vc {

// The tags list file's text: one section per tag in order (the name without "[" and "]"),
// key "Color" the decimal $00BBGGRR value; UTF-8 with a byte order mark.
QByteArray TagsListFileText(const TVcTrackTags &ATags);

class TEditTagFrm : public QDialog
{
    Q_OBJECT
public:
    TEditTagFrm(const TVcTrackTags &ATags, int AEditIdx, QWidget *AOwner = nullptr);
    // The name without brackets, or empty with the refusal shown.
    QString AcceptedName();
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);

    QLineEdit *edName = nullptr;
    QPushButton *cbColor = nullptr;

private:
    const TVcTrackTags &FTags;
    int FEditIdx;
    TColor FColor = 0xFFFFFF;
};

class TTagListEditFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TTagListEditFrm(QWidget *AOwner = nullptr);

    // Loads the master list (raises "Tag list source not set" for an empty name).
    void SetTagsFN(const QString &AValue);
    QString TagsFN() const { return FTagsFN; }
    QString SelectedTags() const { return FSelectedTags; }
    void SetSelectedTags(const QString &AValue);
    void SetShowIncludeExclude(bool AValue);
    const TVcTrackTags &Tags() const { return FTags; }

    // The rows again from the master list, the filter and the selection.
    void FillList();
    // The checked rows' names in row order, tab-separated.
    void CollectSelection();
    void CheckAll();
    void DeleteSelected();
    // Adds (AEdit false) or changes the selected tag through the tag editor; AEditor, when
    // set, stands in for the modal editor (true on OK).
    void AddOrEdit(bool AEdit, const std::function<bool(TEditTagFrm &)> &AEditor = {});
    // Moves the tag of row ADragged to where the tag of row ATarget is (-1: the last row's).
    void DropRow(int ADragged, int ATarget);
    // Writes the master list to the file, refused for a file that could not be read.
    bool SaveTags();

    // A double-click on a row checks it and closes with OK, unless a box was toggled
    // 200 ms or less before (the double-click hit the box).
    void RowDoubleClicked();
    // Milliseconds since system start (a test sets its own).
    std::function<int64_t()> TickCount = [] { return GetTickCountMS(); };

    QComboBox *cbType = nullptr;
    QListWidget *LV = nullptr;
    QLineEdit *edFilter = nullptr;
    QPushButton *btAdd = nullptr, *btEdit = nullptr, *btDelete = nullptr, *btCheckAll = nullptr;

protected:
    void done(int AResult) override;

private:
    QString FTagsFN;
    QString FSelectedTags;
    TVcTrackTags FTags;
    int64_t FLastCheck = 0;
    bool FFileUnreadable = false;
    bool FSaved = false;
};

class TTagDeleteFrm : public QDialog
{
    Q_OBJECT
public:
    TTagDeleteFrm(const QStringList &ATags, const QHash<QString, TColor> &AColors, QWidget *AOwner = nullptr);
    QStringList SelectedTags() const;
    QListWidget *LV = nullptr;
};

// The chips control's dialogs, registered with TTagsList::SetTagDialogs.
void RegisterTagDialogs();

} // namespace vc
