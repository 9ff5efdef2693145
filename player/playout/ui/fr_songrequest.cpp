/*
 * Shows the song request queue as a table and lets the user put one request into the playlist
 * behind the current track. Rows carry no key of their own: row i stands for Items(i) of the
 * queue, and SelectedIndex turns the selection into that index for the message box, the copy key
 * and the playlist button. The change signal either rebuilds the rows through UpdateList or only
 * restyles them through Repaint, while a timer rewrites the age column. Playback may be null; then
 * no row is bold and the playlist button does nothing.
 */
#include "player/playout/ui/fr_songrequest.h"

#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/interfacestrings.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "ui/uihelpers_widgets.h"
#include "core/utils.h"
#include "data/tags_manager.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "player/playout/vc_songrequest.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Whole minutes since ATS, rounded down by integer division: a difference of 150000 ms gives 2,
// anything under 60000 gives 0. ATS has to come from the same millisecond counter as
// GetTickCountMS, or the difference means nothing.
QString AgeText(int64_t ATS)
{
    return QStringLiteral("%1 minutes ago").arg((GetTickCountMS() - ATS) / 60000);
}

} // namespace

TSongRequestFr::TSongRequestFr(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("SongRequestFr"));
    auto *root = new QVBoxLayout(this);
    lbTitle = new QLabel(QStringLiteral("Requested songs"), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels(
        {QStringLiteral("Artist"), QStringLiteral("Title"), QStringLiteral("Message"), QStringLiteral("Requested")});
    const int widths[4] = {120, 120, 200, 70};
    for (int i = 0; i < 4; ++i)
        ListView1->setColumnWidth(i, widths[i]);
    ListView1->installEventFilter(this);
    lbTitle->setBuddy(ListView1);
    lbMessage = new QLabel(QStringLiteral("Message"), this);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    mMessage = new QPlainTextEdit(this);
    mMessage->setObjectName(QStringLiteral("mMessage"));
    mMessage->setReadOnly(true);
    lbMessage->setBuddy(mMessage);
    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *AName, const QString &ACaption) {
        auto *b = new TSuButtonAcc(ACaption, this);
        b->setObjectName(QLatin1String(AName));
        // Inside a dialog a push button is auto-default unless told otherwise, and Enter could
        // then trigger Refresh or Clear.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btRefresh = button("btRefresh", QStringLiteral("Refresh"));
    btClear = button("btClear", QStringLiteral("Clear"));
    btToPlaylist = button("btToPlaylist", QStringLiteral("To playlist"));
    buttons->addStretch();
    btHelp = button("btHelp", QStringLiteral("?"));
    btHelp->setAccessibleName(QStringLiteral("Help"));
    root->addWidget(lbTitle);
    root->addWidget(ListView1, 1);
    root->addWidget(lbMessage);
    root->addWidget(mMessage);
    root->addLayout(buttons);

    Timer1 = new QTimer(this);
    // Ages are shown in whole minutes, so a tick every 30 seconds keeps a label at most about half
    // a minute behind.
    Timer1->setInterval(30000);
    connect(Timer1, &QTimer::timeout, this, &TSongRequestFr::RefreshAges);
    Timer1->start();
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TSongRequestFr::ShowSelectedMessage);
    connect(btRefresh, &QPushButton::clicked, this, &TSongRequestFr::UpdateList);
    connect(btClear, &QPushButton::clicked, this, [this] {
        if (MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Clear"), MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
        SongRequests().Clear(-1);
        UpdateList();
    });
    connect(btToPlaylist, &QPushButton::clicked, this, &TSongRequestFr::AddSelectedToPlaylist);
    connect(btHelp, &QPushButton::clicked, this,
            [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/songrequests.htm")); });
    OnSongRequestsChanged().connect(this, [this](bool AUpdateList) {
        if (AUpdateList)
            UpdateList();
        else
            Repaint();
    });
}

TSongRequestFr::~TSongRequestFr() = default;

void TSongRequestFr::Init()
{
    TranslateForm(this, QStringLiteral("SongRequest.Captions"), false);
    const TSuMemIniFile lang(GetLangFileName());
    QTreeWidgetItem *header = ListView1->headerItem();
    for (int i = 0; i < 4; ++i)
        header->setText(i, lang.ReadString(QStringLiteral("SongRequest.Captions"), QStringLiteral("c%1").arg(i),
                                           header->text(i)));
}

void TSongRequestFr::UpdateList()
{
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    TSongRequest &q = SongRequests();
    const QString onAir = OnAirFile();
    for (int i = 0; i < q.Count(); ++i) {
        const TSongRequest::TRequest &r = q.Items(i);
        TPlaylistEntry t;
        // A file whose tags can't be read must not end the rebuild: the exception stays inside
        // this pass, the row is still added, and updates get switched on again below.
        try {
            GetTrackInfo(r.FN, t, rfAddInfo, nullptr);
        } catch (const Exception &) {
        }
        QString artist = t.Artist, title = t.Title;
        // Only when both texts are missing are they taken from the file name; a track with just a
        // title keeps its empty artist.
        if (artist.isEmpty() && title.isEmpty())
            SplitArtistTitle(r.FN, artist, title);
        auto *row = new QTreeWidgetItem(ListView1, {artist, title, r.Msg, AgeText(r.TS)});
        StyleRow(*row, r, onAir);
    }
    ListView1->setUpdatesEnabled(true);
    // The rebuild drops the selection, so this empties the message box, which would otherwise
    // still show the text of a row that is gone.
    ShowSelectedMessage();
}

QString TSongRequestFr::OnAirFile() const
{
    return Playback && Playback->CurrentTrack() ? Playback->CurrentTrack()->T.Filename : QString();
}

void TSongRequestFr::StyleRow(QTreeWidgetItem &ARow, const TSongRequest::TRequest &AReq, const QString &AOnAir)
{
    // Played requests are grey; the one on air is bold too. File names compare exactly:
    // paths are case-sensitive here.
    const bool bold = AReq.Played && !AOnAir.isEmpty() && AOnAir == AReq.FN;
    for (int c = 0; c < 4; ++c) {
        if (AReq.Played)
            ARow.setForeground(c, QColor(Qt::gray));
        QFont f = ARow.font(c);
        // Written for both cases, since Repaint reuses rows: a request that is no longer on air
        // has to lose its bold font.
        f.setBold(bold);
        ARow.setFont(c, f);
    }
}

void TSongRequestFr::Repaint()
{
    // Played requests turn grey without a rebuild.
    TSongRequest &q = SongRequests();
    // Row and request are paired by index below, so a differing count calls for a rebuild first;
    // topLevelItem returns null past the last row.
    if (ListView1->topLevelItemCount() != q.Count()) {
        UpdateList();
        return;
    }
    const QString onAir = OnAirFile();
    for (int i = 0; i < q.Count(); ++i)
        StyleRow(*ListView1->topLevelItem(i), q.Items(i), onAir);
    ListView1->viewport()->update();
}

void TSongRequestFr::RefreshAges()
{
    TSongRequest &q = SongRequests();
    // Unlike Repaint, a timer tick doesn't rebuild on a mismatch; it leaves the rows and the
    // user's selection alone until the next list update.
    if (ListView1->topLevelItemCount() != q.Count())
        return;
    for (int i = 0; i < q.Count(); ++i)
        ListView1->topLevelItem(i)->setText(3, AgeText(q.Items(i).TS));
}

int TSongRequestFr::SelectedIndex() const
{
    const QList<QTreeWidgetItem *> sel = ListView1->selectedItems();
    if (sel.isEmpty())
        return -1;
    const int i = ListView1->indexOfTopLevelItem(sel.first());
    // The queue may have shrunk since the rows were built. With 3 requests left, a selected row 3
    // gives -1, so the callers don't index past the end.
    return i < SongRequests().Count() ? i : -1;
}

void TSongRequestFr::ShowSelectedMessage()
{
    const int i = SelectedIndex();
    mMessage->setPlainText(i >= 0 ? SongRequests().Items(i).Msg : QString());
}

void TSongRequestFr::CopySelectedFileName()
{
    const int i = SelectedIndex();
    if (i >= 0)
        QApplication::clipboard()->setText(SongRequests().Items(i).FN);
}

void TSongRequestFr::AddSelectedToPlaylist()
{
    const int i = SelectedIndex();
    if (i < 0 || !Playback || !Playback->CurrentPlaylist())
        return;
    TSongRequest &q = SongRequests();
    TSongRequest::TRequest &r = q.Items(i);
    TPlaylist *pl = Playback->CurrentPlaylist();
    TPlaylistAddParams params;
    params.Scheduled = true;
    const int current = pl->CurrentTrackIndex();
    // The request goes right behind the current track: with index 4 current it gets position 5.
    // Without a current track the position is -1.
    params.Position = current >= 0 ? current + 1 : -1;
    pl->AddTrack(r.FN, params);
    q.MarkPlayed(r);
    UpdateSongRequestFrames(false);
}

bool TSongRequestFr::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == ListView1 && AEvent->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(AEvent);
        if (k->matches(QKeySequence::Copy)) {
            CopySelectedFileName();
            // Consumed even with nothing selected. The tree's own copy handling would otherwise
            // put the text of the current cell on the clipboard in place of the file name.
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}
