#pragma once
// A notepad tab: a rich-text editor with a formatting bar, open and save as RTF or plain
// text, find and replace and an edit menu. Its text is kept as RTF in the tab's
// NotepadContents, so that it is saved with the profile. Main thread.
#include <QString>
#include <QWidget>

class QComboBox;
class QDialog;
class QFontComboBox;
class QLineEdit;
class QCheckBox;
class QMenu;
class QTextEdit;
class QToolButton;

namespace vc {

class TNotepadFr : public QWidget
{
    Q_OBJECT
public:
    explicit TNotepadFr(QWidget *AParent = nullptr);

    void Init();
    // The editor's text: RTF is read as formatted text, anything else as plain text.
    void SetRichText(const QString &AText);
    // The whole document as RTF.
    QString GetRichText() const;
    // AFileOrText names an existing file: its text (by byte-order mark, else UTF-8); a file
    // that cannot be read gives an empty text. Otherwise AFileOrText is the text.
    void LoadTextOrFile(const QString &AFileOrText);

    // Open: RTF or text as the content tells. False (and the message "Unable to open file
    // %s (%s)") when it cannot be read.
    bool LoadFromFile(const QString &AFileName);
    // Save: as RTF, or as plain text with AAsText. A name without extension gets ".rtf" or
    // ".txt". False (and the message "Unable to save file %s (%s)") when it cannot be
    // written; the file that was there is kept.
    bool SaveToFile(const QString &AFileName, bool AAsText);
    // The name a save with the chosen type writes.
    static QString SaveFileName(const QString &AChosen, bool AAsText);

    // Find and replace, for a non-empty find text, from the end of the selection (the
    // start without one). Not found: asks whether to restart from the beginning; Yes clears
    // the selection.
    bool FindNext(const QString &AFind, bool AMatchCase, bool AWholeWord);
    bool Replace(const QString &AFind, const QString &AReplace, bool AMatchCase, bool AWholeWord);
    // Every match from the start, each search going on after the inserted text; the count.
    int ReplaceAll(const QString &AFind, const QString &AReplace, bool AMatchCase, bool AWholeWord);
    void ShowFindDialog();

    // The bar's commands on the selection (or at the caret).
    void ToggleBold();
    void ToggleItalic();
    void ToggleUnderline();
    void ToggleBullets();
    void SetAlignment(Qt::Alignment AAlign);
    void SetFontName(const QString &AName);
    // A size that is no number sets 10.
    void SetFontSizeText(const QString &ASize);

    QTextEdit *Editor() const { return RichEdit1; }
    QMenu *EditMenu() const { return PopupMenu1; }
    // Enables the edit menu's items for the editor's state.
    void UpdateEditMenu();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QToolButton *BarButton(const char *AName, const QString &AHint, const QString &AText);

    QWidget *Panel1 = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    QFontComboBox *cbFont = nullptr;
    QComboBox *cbFontSize = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QDialog *ReplaceDialog1 = nullptr;
    QLineEdit *FFindEdit = nullptr;
    QLineEdit *FReplaceEdit = nullptr;
    QCheckBox *FMatchCase = nullptr;
    QCheckBox *FWholeWord = nullptr;
};

} // namespace vc
