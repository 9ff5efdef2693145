#pragma once
// The notes window: a small always-on-top text box with the note of the playing track.
// Notes are UTF-16 text files (with a byte-order mark) in the data folder's "Txt" folder,
// one per audio file, written atomically; an empty note has no file. The window follows
// the track starts unless it is detached (SimpleMode).
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QAction;
class QMenu;
class QPlainTextEdit;
class TSuPosSave;

namespace vc {

// The note file's name inside "Txt" for a track: its absolute path with "%" written "%25",
// "_" written "%5F" and "/" written "_" (so no two paths share a name), ".txt" appended. A
// name longer than the file-name limit keeps its first part and ends with "~" and the
// SHA-1 of the path. Empty for an empty or relative path.
QString NoteKey(const QString &ATrackPath);

} // namespace vc

class TNotesFrm : public QWidget
{
public:
    explicit TNotesFrm(QWidget *AParent = nullptr);
    ~TNotesFrm() override;

    // The note file of an audio file: data folder + "Txt/" + NoteKey; empty when the file
    // does not exist (nothing is loaded then, the window hides, nothing is saved).
    static QString GetCommentFileName(const QString &FN);

    // Asks for another note file; loaded from the event loop, never inside the caller.
    // Ignored while detached.
    void SetTxFile(const QString &AName);
    const QString &TxFile() const { return FTxFile; }

    // Detached from the tracks (the check item N3 follows it).
    bool SimpleMode = false;
    void SetSimpleMode(bool AOn);

    // Milliseconds of a steady clock; tests give their own.
    std::function<int64_t()> Clock;

    QPlainTextEdit *Memo1;
    QMenu *PopupMenu1;
    QAction *N1, *N3;
    TSuPosSave *SuPosSave;

    void LoadNote();
    void SaveNote();
    // Saves and closes (hides) the window.
    void CloseNote();

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    void Memo1Change();
    void SetText(const QString &AText);
    QString FTxFile;
    QString FNewTxFile;
    int64_t LastNotesAutoSave = 0;
    bool FFilling = false;
};

// The one notes window, made on first use.
TNotesFrm *NotesWindow();
// Closes the window when it was made (the main window's close).
void CloseNotesWindow();
// Translates the window's menus from ALangFile (section "NotesFrm.Menus"), now when it was
// made and otherwise when it is.
void TranslateNotesWindow(const QString &ALangFile);
