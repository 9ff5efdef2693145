#pragma once
// The "getfile" command: one file out of a folder (random, newest, oldest or first by
// name), and the files handed out in delete or move mode, which are deleted or moved once
// they have been played, at the next getfile command. The pending list is kept in a file
// in the data folder, so a restart forgets no hand-out. Main thread only.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vc {

// One file handed out in delete or move mode.
struct TGetFileItem
{
    QString FN;
    bool Played = false;
    QString Move; // target folder; empty: delete
};

// One candidate while a command runs.
struct TGetfileFLItem
{
    QString FN;
    QDateTime TS; // birth time, else modification time
};

// Words as the command language splits them: single spaces separate, two in a row give an
// empty word, double quotes enclose a word with spaces (a tab is part of a word).
QStringList SplitGetfileWords(const QString &ACmd);
// Natural, number-aware name order ("a2" before "a10").
int CompareGetfileItems(const TGetfileFLItem &A, const TGetfileFLItem &B);
// Birth time where the file system keeps one, else the modification time (local time).
QDateTime GetfileCreationTime(const QString &AFileName);
// Moves AFileName into AFolder, replacing a file of the same name, across file systems
// too. False when the file could not be moved.
bool MoveFileIntoFolder(const QString &AFileName, const QString &AFolder);

class TGetfileList
{
public:
    // AStateFile keeps the pending list; empty: memory only.
    explicit TGetfileList(QString AStateFile = QString());

    // Whether delete mode sends files to the trash (else deletes them); read at each use.
    std::function<bool()> DeleteToTrash;

    QString ProcessGetfileCommand(const QString &ACmd);
    int FindGetfileItem(const QString &AFN) const;
    void MarkGetfileItemPlayed(const QString &AFN);
    void ProcessPlayedGetfileItems();
    void ScanGetfileFolder(const QString &AFolder, std::vector<TGetfileFLItem> &AList, bool ASkipPlayed) const;

    const std::vector<TGetFileItem> &Items() const { return FItems; }
    // The last load error of the state file (kept, never overwritten); empty when none.
    const QString &LoadError() const { return FLoadError; }

private:
    void Load();
    void Save();

    QString FStateFile;
    QString FLoadError;
    std::vector<TGetFileItem> FItems;
};

// The player's list: pending list in the data folder, trash per the player settings.
TGetfileList &GetfileList();

} // namespace vc
