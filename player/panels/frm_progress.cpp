/*
 * Searches a folder tree or copies a list of files on a detached thread while a small window shows
 * the progress. Both jobs take the same path: the window lives on the caller's stack, the worker
 * shares a TProgressJob with it and posts closures to the main thread, and the last closure calls
 * JobDone, which hands over the result and closes the window. A stop travels the other way:
 * Escape, closing or destroying the window sets Job->Stop, which the worker polls. Start and
 * Finish use the same window without a worker.
 */
#include "player/panels/frm_progress.h"

#include "core/interfacestrings.h"
#include "core/sysutils.h"
#include "data/db_sqlite.h"
#include "playback/m3u.h"
#include "player/panels/panel_widgets.h"
#include "ui/interfacestrings_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unordered_set>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vc {

// What the window and its worker share. The worker holds its own reference, so
// the window may go first.
struct TProgressJob
{
    // Atomic, because the search and copy loops read it without taking M. The mutex guards
    // Answered and Answer, and CV wakes a worker that waits for an answer or for a stop.
    std::atomic<bool> Stop{false};
    std::mutex M;
    std::condition_variable CV;
    // Tells a given answer from a wake-up caused by Stop; cleared before each question.
    bool Answered = false;
    // The message box's button ID, meaningful only while Answered is true.
    int Answer = 0;

    // Stop is set under M although it is atomic: a worker that has just tested its wait condition
    // and is about to sleep would otherwise miss the notification and sleep on.
    void RequestStop()
    {
        {
            std::lock_guard<std::mutex> lock(M);
            Stop = true;
        }
        CV.notify_all();
    }
};

} // namespace vc

namespace {

// Gives whichever window of the application is active, or null when none is; the progress window
// then has no parent.
QWidget *MainWindow()
{
    return QApplication::activeWindow();
}

// Runs AFn on the main thread with the window, when it still exists.
void PostToWindow(const QPointer<TProgressFrm> &AFrm, std::function<void(TProgressFrm *)> AFn)
{
    // The call is queued on qApp, so closures run in the order they were posted and the final
    // message comes after all progress. The window pointer is tested when the closure runs, not
    // when it is posted, because the window may be destroyed in between.
    QMetaObject::invokeMethod(
        qApp,
        [AFrm, AFn = std::move(AFn)] {
            if (TProgressFrm *f = AFrm.data())
                AFn(f);
        },
        Qt::QueuedConnection);
}

// Device and inode together identify a folder whichever path or link leads to it, which comparing
// path texts could not do.
struct TDirId
{
    dev_t Dev;
    ino_t Ino;
};

// Lower-case extensions without the dot, as UTF-8 bytes: compared without making a text of
// every name.
using TExtSet = std::unordered_set<std::string>;

// Walks one folder and calls itself for each subfolder. APath is the stack of folders from the
// root down to this one: it is pushed once the folder is open and popped at the end, so the
// returns above the push leave it balanced.
void SearchDir(const std::string &ADir, const TExtSet &AExts, std::vector<TDirId> &APath, QStringList &AList,
               const std::function<void(const QString &)> &AOnFolder, const std::function<bool()> &AStop)
{
    if (AStop && AStop())
        return;
    if (AOnFolder)
        AOnFolder(QFile::decodeName(ADir.c_str()));
    DIR *d = opendir(ADir.c_str());
    if (!d)
        return; // a folder that cannot be read adds nothing
    struct stat self
    {
    };
    // Asks the open handle, so the identity is that of the very folder being listed. When that
    // fails, a zero entry still goes in, to match the pop_back at the end.
    if (fstat(dirfd(d), &self) == 0)
        APath.push_back({self.st_dev, self.st_ino});
    else
        APath.push_back({0, 0});
    // The names are collected and the handle closed before descending, so a deep tree keeps only
    // one directory open at a time.
    std::vector<std::pair<std::string, unsigned char>> entries;
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        entries.emplace_back(e->d_name, e->d_type);
    }
    closedir(d);
    // File systems list in their own order; byte order of the names keeps the
    // result stable.
    std::sort(entries.begin(), entries.end());
    const std::string prefix = ADir.back() == '/' ? ADir : ADir + '/';
    std::string full, ext;
    for (const auto &[name, type] : entries) {
        if (AStop && AStop())
            break;
        // The type from readdir spares a stat call for ordinary files and folders. Links have to
        // be followed, and some file systems report DT_UNKNOWN, so only these two are looked up.
        bool isDir = type == DT_DIR;
        if (isDir || type == DT_LNK || type == DT_UNKNOWN)
            full = prefix + name;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st
            {
            };
            if (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                // A link back to a folder on the way here would never end.
                const bool loop = std::any_of(APath.begin(), APath.end(), [&](const TDirId &A) {
                    // Only folders on the current path are compared. With /m/a/up linking to /m
                    // the link is skipped, while a link to a sibling folder is entered and its
                    // files are listed under the link's path too.
                    return A.Dev == st.st_dev && A.Ino == st.st_ino;
                });
                if (loop)
                    continue;
                isDir = true;
            }
        }
        if (isDir) {
            SearchDir(full, AExts, APath, AList, AOnFolder, AStop);
            continue;
        }
        // For "Song.MP3" the dot is at 4 and the extension becomes "mp3". A name without a dot, or
        // ending in one, has no extension and is skipped.
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot + 1 >= name.size())
            continue;
        ext.assign(name, dot + 1);
        // Folds only A to Z. The bytes of a multi-byte UTF-8 character all lie above that range,
        // so they pass unchanged.
        for (char &c : ext)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        if (AExts.count(ext))
            AList << QFile::decodeName((prefix + name).c_str());
    }
    // A break caused by the stop also arrives here, which keeps APath right for the callers
    // further up.
    APath.pop_back();
}

QString ErrnoText(int AErr)
{
    return QString::fromLocal8Bit(std::strerror(AErr));
}

// Copies in blocks that see the stop; a copy that does not finish leaves no
// file. Empty text on success, else the error; *AStopped when the stop cut it
// short.
QString CopyOneFile(const QString &ASource, const QString &ATarget, const std::atomic<bool> &AStop, bool *AStopped)
{
    *AStopped = false;
    const QByteArray src = QFile::encodeName(ASource), dst = QFile::encodeName(ATarget);
    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return ErrnoText(errno);
    // O_EXCL makes the call fail when the target exists, so nothing is overwritten, and it means
    // that the unlink further down can only concern a file this call created.
    const int out = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        // Saved first, since close may change errno.
        const int err = errno;
        ::close(in);
        return ErrnoText(err);
    }
    // One block is 1 MiB. The stop is looked at once per block, so a cancel waits for at most one
    // read and the writing of what it returned.
    std::vector<char> buf(1 << 20);
    QString error;
    for (;;) {
        if (AStop) {
            *AStopped = true;
            break;
        }
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = ErrnoText(errno);
            break;
        }
        if (n == 0)
            break;
        // write may take fewer bytes than offered. With 1000 bytes read and 600 written, the next
        // turn writes the remaining 400 from offset 600.
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buf.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                error = ErrnoText(errno);
                break;
            }
            done += w;
        }
        if (!error.isEmpty())
            break;
    }
    ::close(in);
    // Some file systems report a failed write only on close, so its result counts too, unless an
    // earlier error or a stop already settled the outcome.
    if (::close(out) != 0 && error.isEmpty() && !*AStopped)
        error = ErrnoText(errno);
    // Besides leaving no partial file, this makes a Retry possible: O_EXCL would refuse the
    // leftover target.
    if (!error.isEmpty() || *AStopped)
        ::unlink(dst.constData());
    return error;
}

} // namespace

namespace vc {

QStringList SearchMediaFiles(const QString &AFolder, const QStringList &AExts,
                             const std::function<void(const QString &)> &AOnFolder, const std::function<bool()> &AStop)
{
    TExtSet exts;
    for (const QString &e : AExts)
        exts.insert(e.toLower().toStdString());
    QString dir = AFolder;
    // "/music//" becomes "/music", but a lone "/" is kept; SearchDir adds a separator only where
    // the folder does not end in one.
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    QStringList list;
    std::vector<TDirId> path;
    // An empty folder name gives an empty list. SearchDir must not see one, as it reads the last
    // character of its folder.
    if (!dir.isEmpty())
        SearchDir(QFile::encodeName(dir).toStdString(), exts, path, list, AOnFolder, AStop);
    return list;
}

} // namespace vc

uint32_t ProgressTickCount()
{
    using namespace std::chrono;
    // Cut to 32 bits, the count wraps after about 49.7 days. Subtracting two unsigned values still
    // gives the right distance across one wrap, so use differences and not the bare numbers.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ---- TProgressFrm
// ---------------------------------------------------------------------------

TProgressFrm::TProgressFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("ProgressFrm"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(383, 71);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 4, 8, 4);
    root->setSpacing(2);
    lbTitle = new QLabel(QStringLiteral("..."), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    auto *row = new QHBoxLayout;
    lbSubTitle = new QLabel(QStringLiteral("Press ESC to cancel"), this);
    lbSubTitle->setObjectName(QStringLiteral("lbSubTitle"));
    lbSubTitle->setFixedWidth(290);
    // Kept hidden: UpdateElapsed only reads its text as the prefix for lbElapsed.
    Label5 = new QLabel(QStringLiteral("Elapsed:"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->hide();
    lbElapsed = new QLabel(QStringLiteral("00:00:00"), this);
    lbElapsed->setObjectName(QStringLiteral("lbElapsed"));
    lbElapsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(lbSubTitle);
    row->addWidget(lbElapsed, 1);
    root->addWidget(lbTitle);
    root->addWidget(ProgressBar1);
    root->addLayout(row);
    StartTime = ProgressTickCount();
}

TProgressFrm::~TProgressFrm()
{
    StopJob();
}

void TProgressFrm::SetTitle(const QString &AValue)
{
    lbTitle->setText(AValue);
}

void TProgressFrm::SetSubTitle(const QString &AValue)
{
    // The middle is cut out of a long path, so its start and its last part stay readable. No timer
    // drives the elapsed time; it moves on only when a subtitle is set.
    lbSubTitle->setText(lbSubTitle->fontMetrics().elidedText(AValue, Qt::ElideMiddle, lbSubTitle->width()));
    UpdateElapsed();
}

void TProgressFrm::SetProgressMax(int AValue)
{
    ProgressBar1->setMaximum(AValue);
}

void TProgressFrm::SetProgressPos(int AValue)
{
    ProgressBar1->setValue(AValue);
}

void TProgressFrm::SetProgress(int APosition, const QString &AText)
{
    // The folder search passes -1, since it cannot know how many folders are still to come.
    if (APosition >= 0)
        ProgressBar1->setValue(APosition);
    SetSubTitle(AText);
}

QString TProgressFrm::FormatElapsed(const QString &APrefix, uint32_t AMs)
{
    // 75,000 ms gives 75 seconds and 1 minute, shown as "01:15"; 3,725,000 ms gives 3725 seconds,
    // 62 minutes and 1 hour, shown as "1:02:05". Fractions of a second are dropped.
    const uint32_t secs = AMs / 1000, mins = secs / 60, hours = mins / 60;
    const QString time = hours == 0 ? QString::asprintf("%.2u:%.2u", mins % 60, secs % 60)
                                    : QString::asprintf("%u:%.2u:%.2u", hours, mins % 60, secs % 60);
    return APrefix + u' ' + time;
}

void TProgressFrm::UpdateElapsed()
{
    lbElapsed->setText(FormatElapsed(Label5->text(), ProgressTickCount() - StartTime));
}

void TProgressFrm::StopJob()
{
    if (Job)
        Job->RequestStop();
}

void TProgressFrm::Cancel()
{
    // With a worker this only asks it to stop and leaves the window open. Without one, JobDone is
    // queued, so the key handler that called here returns before the window closes.
    if (Job)
        StopJob();
    else
        QMetaObject::invokeMethod(
            this, [this] { JobDone(); }, Qt::QueuedConnection);
}

void TProgressFrm::JobDone()
{
    // Moving List out first leaves it null, so a second JobDone cannot deliver the result again.
    // The callback runs while the window is still open. A copy job sets neither List nor Callback
    // and goes straight to close.
    if (Callback && List) {
        std::unique_ptr<QStringList> list = std::move(List);
        Callback(std::move(*list));
    }
    close();
}

void TProgressFrm::keyPressEvent(QKeyEvent *AEvent)
{
    // Escape ends here and is not passed on, so the base class does not act on it as well.
    if (AEvent->key() == Qt::Key_Escape) {
        Cancel();
        return;
    }
    TFormEx::keyPressEvent(AEvent);
}

void TProgressFrm::done(int AResult)
{
    // The window can end through done or through closeEvent, so both stop the worker and enable
    // the parent again. Doing either twice changes nothing.
    StopJob();
    TFormEx::done(AResult);
    if (FParentForm)
        FParentForm->setEnabled(true);
}

void TProgressFrm::closeEvent(QCloseEvent *AEvent)
{
    StopJob();
    if (FParentForm)
        FParentForm->setEnabled(true);
    TFormEx::closeEvent(AEvent);
}

void TProgressFrm::showEvent(QShowEvent *AEvent)
{
    vc::PrepareFormOnce(this, QStringLiteral("Progress.Captions"), FShown);
    TFormEx::showEvent(AEvent);
}

TProgressFrm *TProgressFrm::Start(QWidget *AParentForm)
{
    auto *f = new TProgressFrm(AParentForm);
    f->FParentForm = AParentForm;
    f->lbTitle->clear();
    f->lbSubTitle->clear();
    f->show();
    if (AParentForm)
        AParentForm->setEnabled(false);
    // Comes after the parent is disabled: f is its child and has to stay usable itself, for Escape
    // and the close button.
    f->setEnabled(true);
    return f;
}

void TProgressFrm::Finish(TProgressFrm *AProgress)
{
    if (!AProgress)
        return;
    // Deleting the window goes through neither done nor closeEvent, so the parent is enabled here.
    // The pointer must not be used after this call; null is accepted.
    if (AProgress->FParentForm)
        AProgress->FParentForm->setEnabled(true);
    delete AProgress;
}

// ---- the jobs
// -------------------------------------------------------------------------------

void SearchDirWithProgress(const QString &ATitle, const QString &AFolder, TPFSearchReadyCallback ACallback)
{
    TProgressFrm f(MainWindow());
    f.SetTitle(ATitle);
    f.Callback = std::move(ACallback);
    // A List that is set is what makes JobDone call the callback, and the final message writes
    // into it.
    f.List = std::make_unique<QStringList>();
    f.Job = std::make_shared<vc::TProgressJob>();
    const QPointer<TProgressFrm> frm(&f);
    const QStringList exts = SupportedExtensions(); // the worker's own copy
    // Everything is captured by value, because this function may return while the thread still
    // runs. The inner lambdas may use references, as the objects they refer to belong to the
    // thread and outlast the search.
    std::thread([job = f.Job, frm, exts, folder = AFolder] {
        QStringList list = vc::SearchMediaFiles(
            folder, exts,
            [&](const QString &ADir) { PostToWindow(frm, [ADir](TProgressFrm *F) { F->SetProgress(-1, ADir); }); },
            [&] { return job->Stop.load(); });
        // A stopped search hands nothing over; the window stays until it is closed.
        if (job->Stop)
            return;
        // The lambda is mutable because a captured value is otherwise const and could only be
        // copied out, not moved.
        PostToWindow(frm, [list = std::move(list)](TProgressFrm *F) mutable {
            F->lbSubTitle->setText(InterfaceString(44));
            *F->List = std::move(list);
            F->JobDone();
        });
    }).detach();
    f.exec();
}

void CopyFilesWithProgress(const QString &ATitle, const QStringList &AFiles, const QString &ATargetDir, bool ANumber)
{
    TProgressFrm f(MainWindow());
    f.SetTitle(ATitle);
    f.StartTime = ProgressTickCount();
    QString target = ATargetDir;
    if (!target.endsWith(u'/'))
        target += u'/';
    f.Job = std::make_shared<vc::TProgressJob>();
    const QPointer<TProgressFrm> frm(&f);
    std::thread([job = f.Job, frm, files = AFiles, target, ANumber] {
        const int count = int(files.size());
        // Each file is tried until it is copied or ignored, or until a stop ends the job. Stop is
        // tested in both loops, since it can be raised at any moment from the main thread.
        for (int i = 0; i < count && !job->Stop; ++i) {
            const QString &source = files.at(i);
            // The bar moves before the file is copied: three files give 33, 66 and 100, so 100
            // means that the last one has begun. The empty text clears the subtitle and refreshes
            // the elapsed time.
            PostToWindow(frm, [pos = (i + 1) * 100 / count](TProgressFrm *F) { F->SetProgress(pos, QString()); });
            bool retry = true;
            while (retry && !job->Stop) {
                retry = false;
                QString name = QFileInfo(source).fileName();
                // The number is the file's place in the list, so an ignored file leaves a gap:
                // "001." may be followed by "003.".
                if (ANumber)
                    name = QString::asprintf("%.3d. ", i + 1) + name;
                const QString dest = target + name;
                bool stopped = false;
                QString error = CopyOneFile(source, dest, job->Stop, &stopped);
                // A stop leaves without a question, even if the copy also reported an error.
                if (stopped || job->Stop)
                    break;
                // The stored parameters are copied only once the file itself has arrived in full.
                // An exception from this step is put to the user like a copy error.
                if (error.isEmpty() && dmSQLite) {
                    try {
                        dmSQLite->CopyTrack(source, dest);
                    } catch (const std::exception &E) {
                        error = QString::fromUtf8(E.what());
                    }
                }
                if (error.isEmpty())
                    break;
                // Ask on the main thread and wait; a window closing meanwhile answers
                // Abort.
                {
                    // Cleared before the question is posted; otherwise the answer to an earlier
                    // question would end the wait below at once.
                    std::lock_guard<std::mutex> lock(job->M);
                    job->Answered = false;
                }
                const QString text =
                    QStringLiteral("Copy error. File: ") + source + QStringLiteral("\nError: ") + error;
                // Posted to qApp directly and not through PostToWindow, which would drop the
                // question together with the window. If a stop came before it runs, no box is
                // shown and the answer is Abort.
                QMetaObject::invokeMethod(
                    qApp,
                    [job, text] {
                        const int answer = job->Stop ? IDABORT
                                                     : MyMessageBox(text, QStringLiteral("Copy error"),
                                                                    MB_ABORTRETRYIGNORE | MB_ICONERROR);
                        {
                            std::lock_guard<std::mutex> lock(job->M);
                            job->Answer = answer;
                            job->Answered = true;
                        }
                        job->CV.notify_all();
                    },
                    Qt::QueuedConnection);
                // Stays Abort when the wait ends through Stop and nobody has answered.
                int answer = IDABORT;
                {
                    std::unique_lock<std::mutex> lock(job->M);
                    // The condition is tested before sleeping and after each wake-up, so an answer
                    // given before the wait began is not missed and a spurious wake-up does not
                    // count as one.
                    job->CV.wait(lock, [&] { return job->Answered || job->Stop; });
                    if (job->Answered)
                        answer = job->Answer;
                }
                if (answer == IDABORT || job->Stop) {
                    job->Stop = true; // ends the loop; the window closes below
                    break;
                }
                // Ignore leaves retry false, so the outer loop goes on to the next file.
                retry = answer == IDRETRY;
            }
        }
        // Sent after a stop as well, which is how Escape closes the copy window. If the window is
        // already gone, the message does nothing.
        PostToWindow(frm, [](TProgressFrm *F) {
            F->lbSubTitle->setText(InterfaceString(44));
            F->JobDone();
        });
    }).detach();
    f.exec();
}
