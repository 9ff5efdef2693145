// The library window's commands on the selected tracks and on the whole database: removal,
// file operations, tags, the tag editor, sending to the player, export, print and the
// maintenance commands.
#include "trackvault/frm_library.h"

#include "core/tracklisthandover.h"

#include "audio/funcs_bass.h"
#include "controls/frm_toplayer.h"
#include "controls/tagslist.h"
#include "core/baseini.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/sysutils.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/frm_progress.h"
#include "player/panels/frm_taglist.h"
#include "trackvault/frm_batch.h"
#include "trackvault/frm_cleanup.h"
#include "trackvault/frm_convertinfo.h"
#include "trackvault/frm_repeatprotection.h"
#include "trackvault/frm_scheduleupdate.h"
#include "trackvault/frm_tagedit.h"
#include "trackvault/frm_tvsettings.h"
#include "trackvault/frm_validate.h"
#include "trackvault/tv_export.h"
#include "trackvault/tv_utils.h"
#include "ui/sysutils_widgets.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScopeGuard>
#include <QTreeView>
#include <cstdio>

using namespace vc::tv;

namespace {

// "Processed: 3 of 10 (40.0%)": the number shown, the count and the share APart of it.
QString ProcessedTitle(int ANumber, int ACount, int APart)
{
    // ANumber and APart are separate because some callers print the index of the item but count
    // that item in the share: (2, 10, 3) gives "Processed: 2 of 10 (30.0%)". ACount is the
    // divisor, and 0 would print inf or nan, so callers with a possibly empty list raise the count
    // to 1 or call this from within a step for an item.
    return QString::asprintf("Processed: %d of %d (%.1f%%)", ANumber, ACount, double(APart) * 100.0 / ACount);
}

// A track's tags as a list: sorted, each once whatever its case.
QStringList TrackTags(const QString &ATags)
{
    QStringList tags;
    // SkipEmptyParts drops the empty pieces that doubled or trailing tabs would give, so an empty
    // text yields an empty list and not one nameless tag.
    for (const QString &t : ATags.split(u'\t', Qt::SkipEmptyParts)) {
        // The first spelling met wins: "Rock", "jazz", "ROCK" keeps "Rock" and "jazz", and the
        // sort below then gives "jazz", "Rock". AddRemoveTags relies on this when it appends the
        // chosen tags after the track's own, so a track keeps its own spelling.
        const bool known = std::any_of(tags.begin(), tags.end(),
                                       [&](const QString &K) { return K.compare(t, Qt::CaseInsensitive) == 0; });
        if (!known)
            tags << t;
    }
    // No two entries are equal under this comparison once the loop has run, so the order does not
    // depend on std::sort being unstable.
    std::sort(tags.begin(), tags.end(), [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    return tags;
}

// Copies ASource into AFolder under its own name; with AOverwrite an existing file is
// replaced, but only by a whole copy.
int CopyIntoFolder(const QString &ASource, const QString &ATarget, bool AOverwrite)
{
    // With nothing to replace, the copy goes straight to the target. The same call serves a target
    // that exists when overwriting is off, which leaves that case to ShellFileOperation. The
    // result is 0 on success and an error code otherwise.
    if (!AOverwrite || !QFileInfo::exists(ATarget))
        return ShellFileOperation(ASource, ATarget, 0, foCopy);
    // The partial copy lies in the target's own folder, so the rename below stays within one file
    // system. For "/music/a.mp3" it is "/music/.a.mp3.part".
    const QString part = QFileInfo(ATarget).absolutePath() + QStringLiteral("/.") + QFileInfo(ATarget).fileName() +
                         QStringLiteral(".part");
    // A partial file left by an earlier broken run would otherwise stand in the way of the copy.
    QFile::remove(part);
    const int r = ShellFileOperation(ASource, part, 0, foCopy);
    if (r != 0)
        return r;
    // The rename puts the finished copy in the place of the old file in one step. Up to here the
    // old target is untouched, so a copy that fails on the way costs nothing.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(ATarget).constData()) != 0) {
        // errno is taken before the partial file is removed, because that removal makes system
        // calls of its own that may change it.
        const int e = errno;
        QFile::remove(part);
        return e;
    }
    return 0;
}

} // namespace

// Ties the actions, found by object name, to the command methods and sets the default dialogs. The
// actions must exist by then. The assignments of ChooseFolder, ChooseSaveFile and ChooseTags
// replace whatever was there, so a test has to put in its own answers after this has run.
void TLibraryFrm::ConnectTrackCommands()
{
    auto bind = [this](const char *AName, std::function<void()> AHandler) {
        auto *a = findChild<QAction *>(QString::fromLatin1(AName));
        // A name with no action is passed over silently, so a renamed action loses its command
        // without any message.
        if (!a)
            return;
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [AHandler] { AHandler(); });
        // An action that sits only in a menu may not react to its shortcut while that menu is out
        // of reach. Adding it to the window makes the key work there.
        if (!a->shortcut().isEmpty())
            addAction(a);
    };
    bind("Delete2", [this] { RemoveFromLibrary(); });
    bind("MenuItem2", [this] { RemoveFromLibrary(); });
    bind("DeleteFromDisk1", [this] { DeleteFromDisk(); });
    bind("Deletefile1", [this] { DeleteFromDisk(); });
    bind("Rename2", [this] { RenameFile(); });
    bind("Movetofolder1", [this] { MoveToFolder(); });
    bind("CopyFolder1", [this] { CopyToFolder(); });
    bind("Openfilelocation1", [this] { OpenFileLocation(); });
    bind("Addtags1", [this] { AddRemoveTags(false); });
    bind("Removetags1", [this] { AddRemoveTags(true); });
    bind("Tagslist2", [this] { EditTagsList(); });
    bind("TrackProperties2", [this] { TrackProperties(); });
    bind("TrackProperties1", [this] { TrackProperties(); });
    bind("ToPlayer1", [this] { SendToPlayer(); });
    bind("btExport", [this] { SendToPlayer(); });
    bind("Exporttoplayer1", [this] { SendToPlayer(); });
    bind("Saveasplaylist1", [this] { ExportClick(false); });
    bind("Saveselectedasplaylist1", [this] { ExportClick(true); });
    bind("Print1", [this] { PrintClick(); });
    bind("Cleartagcache1", [this] { RebuildTagCache(); });
    bind("Checkdatabase1", [this] { CheckDatabase(); });
    bind("Backupdatabase1", [this] { BackupDatabase(); });
    bind("Settings1", [this] { SettingsClick(); });
    bind("Customfields1", [this] { CustomFieldsClick(); });
    bind("Cleanupmetadatafiles1", [this] { CleanupMetadataFilesClick(); });
    bind("Processmusictracks1", [this] {
        ShowBatchFrm(FBaseIni.get(), [this](QStringList &ATracks, bool ASelected) { EnumBatchTracks(ATracks, ASelected); },
                     this);
        // The parameters the dialog left in the ini object are written out before the list is read
        // again.
        FBaseIni->Save();
        ReloadLibrary(); // the stored parameters the list shows changed
    });
    bind("Checkmusictracks1", [this] {
        ShowValidateFrm(*FModel, FCurLibrary.Id, this);
        ReloadLibrary();
    });
    bind("Scheduleautomaticupdate1", [this] { vc::tv::ScheduleUpdateClick(*this); });
    bind("RepeatProtectionTest1", [this] { vc::tv::ShowRepeatTest(BaseIni(), this); });
    bind("Convertadditionalinfo1", [this] {
        QStringList tracks;
        EnumBatchTracks(tracks, true);
        vc::tv::ShowConvertAddInfo(tracks, this);
        ReloadLibrary();
    });
    bind("RemoveNonExist", [this] {
        vc::tv::ShowCleanup(CurLibrary().Id, TCleanupType::ctNonExistent, this);
        ReloadLibrary();
    });
    bind("Tagscleanup1", [this] {
        if (!CheckLibraryOpen())
            return;
        vc::tv::ShowCleanup(CurLibrary().Id, TCleanupType::ctTags, this);
        ReloadLibrary();
    });
    // The names are told apart by their first letters: "Addtags1" gets Ctrl+Q and "Removetags1"
    // gets Ctrl+W. Another name added to this list would get Ctrl+W too, unless it began with
    // "Ad".
    for (const char *name : {"Addtags1", "Removetags1"})
        if (auto *a = findChild<QAction *>(QString::fromLatin1(name)))
            a->setShortcut(QKeySequence(name[0] == 'A' && name[1] == 'd' ? Qt::CTRL | Qt::Key_Q : Qt::CTRL | Qt::Key_W));
    // bind looked at the shortcuts before these two were set, so it could not count on them when
    // choosing what to add to the window. They are added here instead.
    for (const char *name : {"Addtags1", "Removetags1"})
        if (auto *a = findChild<QAction *>(QString::fromLatin1(name)))
            addAction(a);

    // The database tools work on the SQLite file only.
    if (auto *tools = findChild<QMenu *>(QStringLiteral("Tools1")))
        connect(tools, &QMenu::aboutToShow, this, [this] {
            // The storage type is asked each time the menu opens, so a change made while the
            // program runs shows at the next opening. A storage that is not set yet disables the
            // tools as well.
            if (auto *db = findChild<QMenu *>(QStringLiteral("Databasetools1")))
                db->setEnabled(GetAdditionalInfoStorage() != TAddInfoStorageType::aiMySQL &&
                               GetAdditionalInfoStorage() != TAddInfoStorageType::aiNotSet);
        });

    // The commands call these three without testing for an empty std::function, which would throw,
    // so each needs a value before the first command runs.
    ChooseFolder = [](QString &ADir) { return SelectFolder(ADir); };
    ChooseSaveFile = [this](const QString &AExt, const QString &AFilter) {
        QFileDialog d(this, QString(), QString(), AFilter);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(AExt);
        return d.exec() == QDialog::Accepted ? d.selectedFiles().value(0) : QString();
    };
    ChooseTags = [this](const QString &ACaption, QString &ATags) {
        vc::TTagListEditFrm f(this);
        f.setWindowTitle(ACaption);
        f.SetShowIncludeExclude(false);
        f.SetTagsFN(GetTagsListFileName());
        const bool ok = f.exec() == QDialog::Accepted;
        // The tags are handed back even on Cancel; the caller must go by the returned flag and not
        // by whether ATags is empty.
        ATags = f.SelectedTags();
        return ok;
    };
}

bool TLibraryFrm::CheckSelection()
{
    if (!FLV->selectionModel()->selectedRows().isEmpty())
        return true;
    MyMessageBox(QStringLiteral("No items selected"), QStringLiteral("Error"), MB_OK | MB_ICONWARNING);
    return false;
}

// Takes the selected tracks out of the current library through the database alone; no file on disk
// is touched. With nothing selected or no database it returns without a message.
void TLibraryFrm::RemoveFromLibrary()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty() || !dmSQLite)
        return;
    if (rows.size() == 1) {
        dmSQLite->LibraryDeleteTrack(FCurLibrary.Id, FModel->Node(rows[0]).TrackId);
    } else {
        // The track ids are gathered first and go to the database in one call. Row numbers are of
        // no use after ReloadLibrary, as the model is filled anew.
        QList<int64_t> ids;
        for (const int r : rows)
            ids << FModel->Node(r).TrackId;
        dmSQLite->LibraryDeleteTracks(FCurLibrary.Id, ids);
    }
    ReloadLibrary();
}

// Moves the files of the selected rows to the trash and drops the tracks whose file really went.
// One failure does not end the run: the names are collected and shown together at the end.
void TLibraryFrm::DeleteFromDisk()
{
    if (MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Delete file"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QStringList failed;
    for (const int r : SelectedRows()) {
        const TLibraryNodeData &n = FModel->Node(r);
        const int code = DeleteFileToRecycleBin(n.FN);
        if (code != 0) {
            failed << QStringLiteral("%1 (%2)").arg(n.FN, QString::fromLocal8Bit(std::strerror(code)));
            // Skipping the database calls here is what keeps a track in the library while its file
            // is still on disk.
            continue;
        }
        if (dmSQLite) {
            dmSQLite->LibraryDeleteTrack(FCurLibrary.Id, n.TrackId);
            dmSQLite->DelTrackParams(n.FN);
        }
    }
    ReloadLibrary();
    // A file that stayed keeps its track; the user must know which.
    if (!failed.isEmpty())
        MyMessageBox(QStringLiteral("%1 file(s) could not be moved to the trash and stay in the library:\n").arg(failed.size()) +
                         failed.join(u'\n'),
                     QStringLiteral("Delete file"), MB_OK | MB_ICONERROR);
}

// Renames the file of a single selected row; with none or several selected it does nothing. The
// order is file, database, then the row in memory, so a failed move leaves all three as they were.
void TLibraryFrm::RenameFile()
{
    const QList<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    TLibraryNodeData &n = FModel->Node(rows[0]);
    QString name = n.FN;
    // The question starts with the row's whole stored name, and the answer goes to the move as it
    // was typed.
    if (!InputQuery(QStringLiteral("Rename"), QString(), name))
        return;
    if (name == n.FN)
        return;
    if (ShellFileOperation(n.FN, name, 0, foMove) != 0) {
        MyMessageBox(QStringLiteral("Error: file can not be renamed."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // RenameTrack needs the old name, so n.FN may change only after this call.
    if (dmSQLite)
        dmSQLite->RenameTrack(n.FN, name);
    n.FN = name;
    // Entry is null for a row whose record is not loaded; such a row needs only the new FN.
    if (n.Entry)
        n.Entry->Filename = name;
    // This only repaints. The list is not read again, so the row keeps its place even where the
    // new name would sort elsewhere.
    FLV->viewport()->update();
}

// Moves the selected files one by one and keeps the database and the loaded rows in step with
// each. A file that fails keeps its old name everywhere, is counted, and the loop goes on.
void TLibraryFrm::MoveToFolder()
{
    QString dir;
    if (!ChooseFolder(dir))
        return;
    int failed = 0;
    for (const int r : SelectedRows()) {
        TLibraryNodeData &n = FModel->Node(r);
        // Only the folder changes: "/a/b.mp3" moved to "/music/new" becomes "/music/new/b.mp3".
        const QString target = QDir(dir).filePath(QFileInfo(n.FN).fileName());
        if (ShellFileOperation(n.FN, target, 0, foMove) != 0) {
            ++failed;
            continue;
        }
        if (dmSQLite)
            dmSQLite->RenameTrack(n.FN, target);
        n.FN = target;
        // A loaded record names the file where it is now.
        if (n.Entry)
            n.Entry->Filename = target;
    }
    FLV->viewport()->update();
    if (failed > 0)
        MyMessageBox(QStringLiteral("Complete with errors. %1 files were not moved.").arg(failed), QStringLiteral("Error"),
                     MB_OK | MB_ICONERROR);
    else
        MyMessageBox(QStringLiteral("File(s) moved successfully."), QStringLiteral("Complete"), MB_OK | MB_ICONINFORMATION);
}

void TLibraryFrm::CopyToFolder()
{
    QString dir = FLastCopyFolder;
    if (!ChooseFolder(dir))
        return;
    // The folder is remembered only after OK, so Cancel leaves the earlier proposal in place.
    FLastCopyFolder = dir;
    // The names are taken before the first step, so the run works from a fixed list whatever
    // happens to the selection meanwhile.
    QStringList files;
    for (const int r : SelectedRows())
        files << FModel->Node(r).FN;
    const bool overwrite = FBaseIni->OverwriteCopy;
    RunSteps(int(files.size()), [&](TProgressFrm &P, int I) {
        P.SetTitle(ProcessedTitle(I, int(files.size()), I + 1));
        const QString target = QDir(dir).filePath(QFileInfo(files[I]).fileName());
        // A failed copy is reported at once and the run goes on with the next file. The message
        // stays on top so that the progress window cannot cover it.
        if (CopyIntoFolder(files[I], target, overwrite) != 0)
            MyMessageBox(QStringLiteral("Cannot copy file: ") + files[I], QStringLiteral("Copy error"),
                         MB_OK | MB_ICONERROR | MB_TOPMOST);
    });
}

// Works on the focused row, which need not be a selected one; a negative row means that nothing
// has the focus.
void TLibraryFrm::OpenFileLocation()
{
    const int r = FocusedRow();
    if (r >= 0)
        OpenFolderAndSelectFile(FModel->Node(r).FN);
}

// Adds the chosen tags to each selected track, or removes them, by reading the stored additional
// information, changing the tag list and writing it back. Letter case does not count in either
// direction.
void TLibraryFrm::AddRemoveTags(bool ARemove)
{
    QString chosenText;
    const bool ok = ChooseTags(ARemove ? QStringLiteral("Remove tags") : QStringLiteral("Add tags"), chosenText);
    // The dialog was given the file of the tag list, so the list is loaded again even after
    // Cancel.
    vc::LoadTagsList();
    if (!ok)
        return;
    // OK with no tag chosen still goes on: each track's tags are then written back sorted and
    // without repeats.
    const QStringList chosen = chosenText.split(u'\t', Qt::SkipEmptyParts);
    const QList<int> rows = SelectedRows();
    const int count = std::max(1, int(rows.size()));
    RunSteps(int(rows.size()), [&](TProgressFrm &P, int I) {
        TLibraryNodeData &n = FModel->Node(rows[I]);
        TPlaylistEntry e;
        // A fresh, reset entry is filled for each track, so nothing of the previous track can get
        // into the next one's record.
        e.Reset();
        e.Filename = n.FN;
        GetTrackInfo(n.FN, e, rfAddInfoOnly, nullptr);
        QStringList tags = TrackTags(e.TagsList);
        if (ARemove)
            tags.removeIf([&](const QString &T) {
                // Removal compares without case: choosing "ROCK" takes "Rock" off the track. In
                // the other branch, adding "ROCK" and "Blues" to "jazz" and "Rock" gives "Blues",
                // "jazz", "Rock".
                return std::any_of(chosen.begin(), chosen.end(),
                                   [&](const QString &C) { return C.compare(T, Qt::CaseInsensitive) == 0; });
            });
        else
            tags = TrackTags((tags + chosen).join(u'\t'));
        e.TagsList = tags.join(u'\t');
        SaveTrackInfo(n.FN, e, sfInfoOnly);
        // The row's loaded record still holds the old tags, so it is dropped after the save.
        FModel->DropEntry(rows[I]);
        P.SetTitle(ProcessedTitle(I + 1, count, I + 1));
    });
}

void TLibraryFrm::EditTagsList()
{
    vc::TTagListEditFrm f(this);
    f.setWindowTitle(QStringLiteral("Tags"));
    f.SetShowIncludeExclude(false);
    f.SetTagsFN(GetTagsListFileName());
    f.exec();
    vc::LoadTagsList();
}

void TLibraryFrm::TrackProperties()
{
    if (FLV->selectionModel()->selectedRows().isEmpty())
        return;
    LoadLibraryProfile(true);
    {
        // The block ends the dialog's life before the tag list is loaded again and the rows are
        // repainted.
        TTagEditFrm f(this);
        f.SetTagsColor(TagsList1->Color());
        f.SetLV(FLV, FModel);
        // The dialog gets a plain pointer; the profile stays owned by this window, which outlives
        // the modal dialog.
        f.SetProfile(FProfile.get());
        f.exec();
    }
    vc::LoadTagsList();
    FLV->viewport()->update();
}

// Writes the selected rows to the temporary playlist file and then tells the player to insert it
// at the chosen position. The file must be complete before the message goes out, so a failed save
// ends the command first.
void TLibraryFrm::SendToPlayer()
{
    if (!CheckSelection())
        return;
    TToPlayerFrm f(this);
    f.SetInsPos(FBaseIni->SPPos);
    if (f.exec() != QDialog::Accepted)
        return;
    const int pos = f.InsPos();
    // The guard is set up only after OK and runs on every way out from here, so the chosen
    // position is kept even when the save fails, while Cancel leaves the stored one alone.
    const auto keep = qScopeGuard([&] { FBaseIni->SPPos = pos; });
    QString error;
    QStringList leftOut;
    bool saved = false;
    try {
        saved = SaveAsPlaylist(FModel, SelectedRows(), FCurLibrary.Id, GetLibraryTempPlaylistFileName(), true, error,
                               &leftOut);
    } catch (...) {
        // An exception ends as text in the same variable as an ordinary failure; saved is still
        // false then, so both take the one error path below.
        error = DescribeException(std::current_exception());
    }
    if (!saved) {
        ShowErrorMessage(QStringLiteral("Unable to save temp playlist: ") + error);
        return;
    }
    if (!leftOut.isEmpty())
        MyMessageBox(QStringLiteral("These files were left out: their names hold a line break.\n") + leftOut.join(u'\n'),
                     QStringLiteral("Send to player"), MB_OK | MB_ICONWARNING);
    const HWND player = PlayerWindow();
    // Without a ready receiver nothing is sent; the temporary playlist has been written all the
    // same.
    if (vc::TrackListReceiverReady(player))
        vc::SendTrackListInsert(player, vc::TTrackListSource::tlLibrary, pos, true);
}

// Both save commands come here: ASelectedOnly tells SaveAsPlaylist whether the selected rows
// count. Files that cannot go into the list do not fail the export; they are named afterwards.
void TLibraryFrm::ExportClick(bool ASelectedOnly)
{
    const QString fn = ChooseSaveFile(QStringLiteral("m3u8"), QStringLiteral("M3U Playlist (UTF-8) (*.m3u8);;CSV (*.csv)"));
    if (fn.isEmpty())
        return;
    QString error;
    QStringList leftOut;
    bool saved = false;
    try {
        saved = SaveAsPlaylist(FModel, SelectedRows(), FCurLibrary.Id, fn, ASelectedOnly, error, &leftOut);
    } catch (...) {
        error = DescribeException(std::current_exception());
    }
    if (!saved) {
        ShowErrorMessage(QStringLiteral("Save operation failed: ") + error);
        return;
    }
    if (!leftOut.isEmpty())
        MyMessageBox(QStringLiteral("These files were left out: their names hold a line break.\n") + leftOut.join(u'\n'),
                     QStringLiteral("Export"), MB_OK | MB_ICONWARNING);
}

void TLibraryFrm::PrintClick()
{
    if (!CheckLibraryOpen())
        return;
    bool made = false;
    {
        const QPointer<TProgressFrm> progress(TProgressFrm::Start(this));
        progress->SetTitle(QStringLiteral("Please wait..."));
        // Lets the waiting window be drawn before the print file is made, which happens in one
        // call without handling events.
        QCoreApplication::processEvents();
        // Declared after progress, so it runs before that pointer is destroyed, on every way out
        // of the block.
        const auto finish = qScopeGuard([&progress] { TProgressFrm::Finish(progress); });
        QList<int64_t> ids;
        // A filtered list is printed by the ids of the rows in the model, in list order. Without a
        // filter, a null list is passed in place of the ids.
        if (FFiltered)
            for (int i = 0; i < FModel->Count(); ++i)
                ids << FModel->Node(i).TrackId;
        made = MakeLibraryPrintFile(FCurLibrary.Id, FFiltered ? &ids : nullptr);
    }
    // The page is shown once the waiting window is gone.
    if (made)
        ShowPrintPreview(QStringLiteral("file://") + LibraryPrintFileName());
}

// Empties the cache and then reads every track of all libraries again. Closing the progress window
// ends the loop early, and the tracks not reached are then not read by this run.
void TLibraryFrm::RebuildTagCache()
{
    if (MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Rebuild cache"), MB_YESNO | MB_ICONWARNING) != IDYES ||
        !dmSQLite)
        return;
    const QPointer<TProgressFrm> progress(TProgressFrm::Start(this));
    const auto finish = qScopeGuard([&progress] { TProgressFrm::Finish(progress); });
    dmSQLite->CachePurge();
    const std::unique_ptr<QList<TLibraryTrack>> tracks = dmSQLite->LibrarySelectAllTracks();
    // The count is held at 1 or more because it is a divisor in the title.
    const int count = tracks ? std::max<int>(1, int(tracks->size())) : 1;
    // progress is a QPointer and turns null if the window is deleted while events are handled, so
    // it is tested before isVisible is called. A null track list skips the loop.
    for (int i = 0; tracks && i < tracks->size() && progress && progress->isVisible(); ++i) {
        const TLibraryTrack &t = (*tracks)[i];
        TPlaylistEntry e;
        e.Reset();
        e.Filename = t.FN;
        const TTagEditResult r = GetTrackInfoById(t.TrackId, e, rfAddInfo, nullptr);
        // Only when the tags gave no length is the media file itself asked for its duration.
        if (!r.testFlag(TTagEditResultItem::trLength))
            GetMediaDuration(t.FN, t.TrackId);
        progress->SetTitle(ProcessedTitle(i, count, i + 1));
        // Without this the window would not be redrawn, and the user's closing it would not reach
        // the loop's condition.
        QCoreApplication::processEvents();
    }
}

// The message comes first because the other programs have to let go of the database before the
// check starts.
void TLibraryFrm::CheckDatabase()
{
    if (!dmSQLite)
        return;
    MyMessageBox(QStringLiteral("In order to validate database, please close Vellacast and all its modules (Cuebench, "
                                "Listsmith etc), then press the \"OK\" button to continue."),
                 QStringLiteral("Database Validation"), MB_OK | MB_ICONINFORMATION);
    if (dmSQLite->DatabaseCheck())
        MyMessageBox(QStringLiteral("Validation completed. Please close and restart Trackvault."),
                     QStringLiteral("Database Validation"), MB_OK | MB_ICONINFORMATION);
    else
        MyMessageBox(QStringLiteral("Errors or warnings were found in a database."), QStringLiteral("Database Validation"),
                     MB_OK | MB_ICONWARNING);
}

void TLibraryFrm::BackupDatabase()
{
    const QString fn = ChooseSaveFile(QStringLiteral("db"), QStringLiteral("Database Files (*.db)"));
    if (fn.isEmpty() || !dmSQLite)
        return;
    // The backup is written beside the file and renamed over it: an old backup is only
    // ever replaced by a whole one.
    if (dmSQLite->DatabaseBackup(fn))
        MyMessageBox(QStringLiteral("Backup created successfully."), QStringLiteral("Database backup"),
                     MB_OK | MB_ICONINFORMATION);
    else
        MyMessageBox(QStringLiteral("Unable to create backup."), QStringLiteral("Database backup"), MB_OK | MB_ICONERROR);
}

void TLibraryFrm::SettingsClick()
{
    TSettingsFrm f(FBaseIni.get());
    if (f.exec() != QDialog::Accepted)
        return;
    // After OK the settings are saved and the list is read again before the font and the colour
    // are applied to the view. Cancel skips all of it.
    FBaseIni->Save();
    RefreshList();
    FLV->setFont(FBaseIni->ListViewFont->ToQFont());
    ApplyListColor();
}

void TLibraryFrm::CustomFieldsClick()
{
    TCustomFieldsFrm f(this);
    f.exec();
}

// Asks for confirmation and a folder, then lets CleanupMetadataFiles walk it. The callback is the
// only place where the window is kept alive and where the walk can be stopped.
void TLibraryFrm::CleanupMetadataFilesClick()
{
    if (MyMessageBox(InterfaceString(81), QStringLiteral("Cleanup"), MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return;
    QString dir;
    if (!ChooseFolder(dir))
        return;
    {
        const QPointer<TProgressFrm> progress(TProgressFrm::Start(this));
        progress->SetTitle(QStringLiteral("Cleaning..."));
        const auto finish = qScopeGuard([&progress] { TProgressFrm::Finish(progress); });
        CleanupMetadataFiles(dir, [&progress](const QString &AFolder, bool &AStop) {
            // Events are handled before the window is tested, so a click that closes it counts for
            // this very folder.
            QCoreApplication::processEvents();
            if (!progress || !progress->isVisible()) {
                AStop = true;
                return;
            }
            progress->SetSubTitle(AFolder);
        });
    }
    MyMessageBox(QStringLiteral("Operation completed."), QStringLiteral("Cleanup"), MB_OK | MB_ICONINFORMATION);
}
