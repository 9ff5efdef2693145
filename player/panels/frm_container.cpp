/*
 * Edits the entry list of a container in a modal dialog. The constructor builds the name row, the
 * Add menu and the buttons, and Init then creates the playback and the playlist frame bound to it.
 * LoadEntry unpacks an entry into the frame's playlist, the Add commands insert further items
 * there, and ResultText packs the playlist and the name into text again. Init has to run first,
 * because the loading, adding and result methods do nothing while FFrame is null.
 * ShowContainerDialog runs these steps in order.
 */
#include "player/panels/frm_container.h"

#include "controls/suvirtualtree.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/translations.h"
#include "core/settingsstartup.h"
#include "core/uihelpers.h"
#include "playback/containers.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/reporting.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/frm_additem.h"
#include "player/panels/frm_progress.h"
#include "player/playout/vc_tracklist.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>

namespace vc {

TContainerFrm::TContainerFrm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("ContainerFrm"));
    setWindowTitle(QStringLiteral("Container"));
    setMinimumSize(300, 350);
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *lbName = new QLabel(QStringLiteral("Name"), this);
    lbName->setObjectName(QStringLiteral("lbName"));
    edContainerName = new QLineEdit(this);
    edContainerName->setObjectName(QStringLiteral("edContainerName"));
    btAdd = new QPushButton(QStringLiteral("Add"), this);
    btAdd->setObjectName(QStringLiteral("btAdd"));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in the name box
    // would press this one and open the menu.
    btAdd->setAutoDefault(false);
    top->addWidget(lbName);
    top->addSpacing(6);
    top->addWidget(edContainerName, 1);
    top->addWidget(btAdd);
    root->addLayout(top);
    pmAdd = new QMenu(this);
    pmAdd->setObjectName(QStringLiteral("pmAdd"));
    QAction *addTrack = pmAdd->addAction(QStringLiteral("Add track..."));
    // Init looks the three actions up by these object names to translate them, so a name changed
    // here must be changed there too.
    addTrack->setObjectName(QStringLiteral("Addtrack1"));
    QAction *addFolder = pmAdd->addAction(QStringLiteral("Add folder..."));
    addFolder->setObjectName(QStringLiteral("Addfolder1"));
    QAction *addStream = pmAdd->addAction(QStringLiteral("Add network stream..."));
    addStream->setObjectName(QStringLiteral("Addnetworkstream1"));
    connect(btAdd, &QPushButton::clicked, this, [this] { PopupMenuBelow(btAdd, pmAdd); });
    auto *bb = new QDialogButtonBox(this);
    // Enter does not close the editor: OK is no default button.
    QPushButton *ok = bb->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button2"));
    ok->setAutoDefault(false);
    QPushButton *cancel = bb->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button1"));
    cancel->setAutoDefault(false);
    QPushButton *help = bb->addButton(QStringLiteral("?"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("Button3"));
    help->setAutoDefault(false);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/containers.htm")); });
    root->addStretch(); // the frame goes above the buttons in Init
    root->addWidget(bb);

    connect(addTrack, &QAction::triggered, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(
            this, {}, {}, GetAudioFileFilter() + QStringLiteral("|Line Input (line.in)|line.in"));
        AddFiles(files);
    });
    connect(addFolder, &QAction::triggered, this, [this] {
        QString dir;
        if (!SelectFolder(dir))
            return;
        // The search hands its list to a callback, and the dialog may be gone by then. The guarded
        // pointer turns null in that case and the list is dropped.
        QPointer<TContainerFrm> self(this);
        SearchDirWithProgress(QStringLiteral("Please wait..."), dir, [self](QStringList AList) {
            if (self)
                self->AddFiles(AList);
        });
    });
    connect(addStream, &QAction::triggered, this, [this] {
        TProfileStd *p = Profile();
        QString item, title;
        // The history is one string with an address per line; without a profile the dialog simply
        // starts with an empty history.
        const QStringList history = p ? p->UrlHistory.split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
        if (!ShowAddURLDialog(item, title, history, false, QString(), QString()))
            return;
        // The item goes into the list first and then to the recent addresses, which are kept only
        // when there is a profile.
        AddStream(item, title);
        if (p)
            p->UrlHistory = AddToRecentList(p->UrlHistory, item);
    });
}

// Left to Qt, the child frame would be deleted in the QWidget base destructor, which runs after
// the member FPlayback has been destroyed. Deleting it here also takes it out of the dialog's
// children, so it is not deleted twice.
TContainerFrm::~TContainerFrm()
{
    // The frame goes before the playback it is bound to.
    delete FFrame;
    FFrame = nullptr;
    FPlayback.reset();
}

// Call once, right after construction: it relies on the layout as the constructor left it, with
// the name row at index 0, the stretch at 1 and the buttons at 2.
void TContainerFrm::Init()
{
    FPlayback = std::make_unique<TPlayback>(0, &CommonTrackList(), [] { return NowInTimeZone(); });
    FFrame = new TPlaylistFr(this);
    FFrame->setObjectName(QStringLiteral("FFrame"));
    FFrame->setContentsMargins(0, 0, 0, 0);
    auto *root = static_cast<QVBoxLayout *>(layout());
    // In place of the stretch, between the name row and the buttons.
    delete root->takeAt(1);
    root->insertWidget(1, FFrame, 1);
    // The auxiliary mark is set both as a property and through the setter before the frame's own
    // Init runs.
    FFrame->setProperty("FIsAux", true);
    FFrame->SetIsAux(true);
    FFrame->Init(FPlayback.get());
    // The playback gets the frame's own playlist as its current one, so both work on the same
    // list.
    FPlayback->SetCurrentPlaylist(FFrame->Playlist());
    // Only columns 0, 1 and 2 stay visible; with six columns, 3, 4 and 5 are hidden.
    if (FFrame->FLV && FFrame->FLV->model())
        for (int c = 0; c < FFrame->FLV->model()->columnCount(); ++c)
            FFrame->FLV->setColumnHidden(c, c > 2);
    TranslateForm(this, QStringLiteral("Container.Captions"), false);
    // The add commands read as the main window's menu names them.
    const TSuMemIniFile lang(GetLangFileName());
    const QString menus = QStringLiteral("Form1.MenuItems");
    // Each pair holds the action's object name here and its key in the menu section of the
    // language file. A missing key leaves the text the action already has, as that text is passed
    // as the default.
    for (const auto &[action, key] : {std::pair{"Addtrack1", "N25"}, {"Addfolder1", "Addfolder1"}, {"Addnetworkstream1", "AddURL1"}})
        if (QAction *a = pmAdd->findChild<QAction *>(QLatin1String(action)))
            a->setText(lang.ReadString(menus, QLatin1String(key), a->text()));
    FFrame->UpdateProfileSettings();
}

// Does nothing before Init, not even for the name. Text that is no container entry adds no tracks,
// but the name box is still set from property 0.
void TContainerFrm::LoadEntry(const QString &AEntry)
{
    if (!FFrame)
        return;
    if (IsContainerEntry(AEntry))
        InsertContainerTracks(AEntry, *FFrame->Playlist(), -1, false);
    edContainerName->setText(GetContainerProp(AEntry, 0));
}

QString TContainerFrm::ResultText() const
{
    if (!FFrame)
        return {};
    // The text is built from the playlist alone, so the name has to be written into property 0
    // afterwards.
    QString text = MakeContainerFromPlaylist(*FFrame->Playlist());
    SetContainerProp(text, 0, edContainerName->text());
    return text;
}

void TContainerFrm::AddFiles(const QStringList &AFiles)
{
    // An empty list, as from a cancelled file dialog, leaves the playlist untouched.
    if (FFrame && !AFiles.isEmpty())
        FFrame->InsertAfterSelected(AFiles, QString());
}

void TContainerFrm::AddStream(const QString &AItem, const QString &ATitle)
{
    if (FFrame && !AItem.isEmpty())
        FFrame->InsertAfterSelected(AItem, ATitle);
}

bool ShowContainerDialog(QString &AResult, const QString &AEntry)
{
    // AResult is emptied before AEntry is read, so the two must not be the same string. After
    // Cancel the caller finds AResult empty.
    AResult.clear();
    TContainerFrm f(QApplication::activeWindow());
    f.Init();
    f.LoadEntry(AEntry);
    ApplyFormSettings(&f);
    if (f.exec() != QDialog::Accepted)
        return false;
    AResult = f.ResultText();
    return true;
}

} // namespace vc
