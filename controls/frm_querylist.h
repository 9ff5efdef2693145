#pragma once
// "List": a word list edited one word per line, and the routines that edit a text or a
// list file with it.
#include "controls/formbase.h"

#include <QStringList>

class QPlainTextEdit;
class QPushButton;

class TQueryListFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TQueryListFrm(QWidget *AParent = nullptr);

    // Keeps AList (owned by the caller) and shows its lines; OK writes the memo's lines back.
    void SetList(QStringList *AList);
    void Button1Click();

    QPlainTextEdit *Memo1;
    QPushButton *Button1, *Button2;

private:
    QStringList *FList = nullptr;
};

// Shows the list dialog titled ATitle with the lines of AText; true and the edited text
// (CR LF after every line) on OK, false and AText unchanged otherwise.
bool EditListText(const QString &ATitle, QString &AText);
// Edits the words of a list file: sorted, each word once whatever its case, saved as
// UTF-16LE on OK. A file that cannot be read or written shows "Unable to edit list: " and
// the reason (caption "Error") and stays as it was.
void EditListFile(const QString &ATitle, const QString &AFileName);
