#pragma once
// A one-line control that shows a set of track tags as coloured chips, with an add and a
// delete button at its right edge. The master list of tags (their order and colours) comes
// from the station's tags list file, read by the track-database layer through a loader
// registered at start-up, or is handed over directly by the caller. Tags that the master
// list does not know are kept (after the known ones), never dropped: a track keeps its
// tags even when the list is not loaded yet or a tag was taken out of it.
#include "core/signal.h"
#include "core/uihelpers.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>

class QToolButton;

// One tag definition of the master list.
struct TTagDef
{
    QString Name;
    TColor Color = 0xFFFFFF;
};

// What the tag selection dialog is given, and what it answers.
struct TTagSelectRequest
{
    QFont Font;
    QString TagsFN;
    QString SelectedTags; // tab-separated
    bool ShowIncludeExclude = false;
    bool Exclude = false;
};
struct TTagSelectResult
{
    QString SelectedTags; // tab-separated
    bool Exclude = false;
};

class TTagsList : public QWidget
{
    Q_OBJECT
public:
    // Reads the tag definitions of a tags list file, in file order.
    using TTagListLoader = std::function<QList<TTagDef>(const QString &AFileName)>;
    // Shows the tag selection dialog; true when the user confirmed.
    using TTagSelectDialog =
        std::function<bool(TTagsList *AOwner, const TTagSelectRequest &ARequest, TTagSelectResult &AResult)>;
    // Shows the tag removal dialog with the tags and their colours; true and the tags to
    // remove when the user confirmed.
    using TTagDeleteDialog = std::function<bool(TTagsList *AOwner, const QFont &AFont, const QStringList &ATags,
                                                const QHash<QString, TColor> &AColors, QStringList &ARemove)>;
    // Registered once by the layers that own the tags list file and the dialogs.
    static void SetTagListLoader(TTagListLoader ALoader);
    static void SetTagDialogs(TTagSelectDialog ASelect, TTagDeleteDialog ADelete);
    static bool HasTagListLoader();
    static bool HasTagDialogs();

    explicit TTagsList(QWidget *AParent = nullptr);

    // Stores the tags list file and loads the master list from it. Raises Exception
    // "Tags list source is not set" for an empty name.
    const QString &TagsFN() const { return FTagsFN; }
    void SetTagsFN(const QString &AValue);
    // Hands the master list over directly (no file behind it).
    void SetMasterTags(const QList<TTagDef> &ATags);
    const QStringList &MasterList() const { return FTagList; }
    // The tags, tab-separated: known tags in master order, then the unknown ones in the
    // order given; blank entries and repeats (compared without regard to case) left out.
    QString TagsString() const;
    void SetTagsString(const QString &AValue);
    const QStringList &Tags() const { return FTags; }
    bool Exclude() const { return FExclude; }

    bool HideDelButton() const { return FHideDelButton; }
    void SetHideDelButton(bool AValue);
    bool ShowIncludeExclude() const { return FShowIncludeExclude; }
    void SetShowIncludeExclude(bool AValue) { FShowIncludeExclude = AValue; }
    const QString &AddButtonCaption() const { return FAddButtonCaption; }
    void SetAddButtonCaption(const QString &AValue);
    const QString &DelButtonCaption() const { return FDelButtonCaption; }
    void SetDelButtonCaption(const QString &AValue);
    bool ReplaceOnSelect() const { return FReplaceOnSelect; }
    void SetReplaceOnSelect(bool AValue) { FReplaceOnSelect = AValue; }
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor AValue);
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    // The delete button shows when AShow and not HideDelButton, the add button when AShow.
    void ShowButtons(bool AShow);
    QToolButton *AddButton() const { return FAddBtn; }
    QToolButton *DelButton() const { return FDelBtn; }

    // Where the chips go: each chip's rectangle, text and colour; AEllipsis receives the
    // place of " ... " when not every chip fits (else a null point).
    struct TChip
    {
        QRect Rect;
        QString Text;
        TColor Color;
    };
    QList<TChip> ChipLayout(QPoint *AEllipsis = nullptr) const;
    // The chip area: left of the add button while it shows.
    QRect ChipArea() const;

    // What the buttons do (also for code that presses them).
    void AddButtonClick();
    void DelButtonClick();

    vc::SignalOf<void(QObject *Sender)> OnAddButtonClick;
    vc::SignalOf<void(QObject *Sender)> OnDelButtonClick;
    vc::SignalOf<void(QObject *Sender)> OnTagsChanged;
    vc::SignalOf<void(QObject *Sender)> OnClick;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    void LoadMasterList();
    void ReloadWhenChanged();
    QStringList Ordered(const QStringList &ATags) const;
    void UpdateDisplayText();
    void LayoutButtons();
    void UpdateButtonFonts();
    QColor BackColor() const;

    QToolButton *FAddBtn;
    QToolButton *FDelBtn;
    QStringList FTags;
    QHash<QString, TColor> FTagColors; // keys case-folded
    QStringList FTagList;
    QString FTagsFN;
    bool FHideDelButton = false;
    QString FAddButtonCaption = QStringLiteral("+");
    QString FDelButtonCaption = QStringLiteral("\u2013");
    bool FReplaceOnSelect = false;
    qint64 FTagsFileChanged = 0; // ms since the epoch; 0 when never loaded or no file
    TColor FFrameColor = clNone;
    bool FShowIncludeExclude = false;
    bool FExclude = false;
    TColor FColor = clBtnFace;
};
