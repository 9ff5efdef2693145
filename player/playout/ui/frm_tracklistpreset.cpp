#include "player/playout/ui/frm_tracklistpreset.h"

#include "controls/suaccessible.h"
#include "player/playout/ui/dialogbuttons.h"
#include "core/entrykinds.h"
#include "core/formatting.h"
#include "core/gensettings.h"
#include "core/interfacestrings.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/tracklistpreset.h"
#include "core/utils.h"
#include "player/playout/ui/fr_repeatprotection.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/presetmanager.h"
#include "ui/uihelpers_widgets.h"

#include <QDir>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

TFrmTrackListPreset::TFrmTrackListPreset(QWidget *AParent) : TFormEx(AParent), FPreset(new TTrackListPreset(this))
{
    setObjectName(QStringLiteral("FrmTrackListPreset"));
    setWindowTitle(QStringLiteral("Track List Preset"));
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lbPresetName = new QLabel(this);
    lbPresetName->setObjectName(QStringLiteral("lbPresetName"));
    btPreset = new TSuButtonAcc(QStringLiteral("Preset"), this);
    btPreset->setObjectName(QStringLiteral("btPreset"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    miSave = PopupMenu1->addAction(QStringLiteral("Save"));
    miSave->setObjectName(QStringLiteral("miSave"));
    miLoad = PopupMenu1->addMenu(QStringLiteral("Load"));
    miLoad->setObjectName(QStringLiteral("miLoad"));
    miDelete = PopupMenu1->addMenu(QStringLiteral("Delete"));
    miDelete->setObjectName(QStringLiteral("miDelete"));
    top->addWidget(lbPresetName, 1);
    top->addWidget(btPreset);
    root->addLayout(top);
    Fr = new TfrRepeatProtection(this);
    Fr->setObjectName(QStringLiteral("Fr"));
    root->addWidget(Fr);
    vc::AddOkCancelRow(this, root, btOK, btCancel);

    TranslateForm(this, QStringLiteral("TrackListPreset.Captions"), false);
    miSave->setText(miSave->text() + QStringLiteral("..."));

    connect(btPreset, &QPushButton::clicked, this, [this] { PopupMenuBelow(btPreset, PopupMenu1); });
    connect(miSave, &QAction::triggered, this, [this] { SavePresetAs(); });
    connect(btOK, &QPushButton::clicked, this, &TFrmTrackListPreset::OkClicked);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    ApplyFormSettings(this);
    Fr->Init(FPreset);
    SetPresetFN(QString());
    InitPresetManager();
}

TFrmTrackListPreset::~TFrmTrackListPreset() = default;

void TFrmTrackListPreset::InitPresetManager()
{
    if (FPresetManager)
        return;
    FPresetManager = std::make_unique<TPresetManager>(
        GetTrackListPresetFolder(), miLoad, miDelete, this,
        [this](QObject *, const QString &AFileName) { LoadPreset(AFileName); }, GetTrackListPresetExt());
    FPresetManager->OnDeletePreset.connect(this, [this](QObject *, const QString &) { SetPresetFN(QString()); });
    FPresetManager->OnBeforeDeletePreset = [](QObject *, bool &AAllow) {
        AAllow = MyMessageBox(QStringLiteral("Are you sure?"), QStringLiteral("Delete"), MB_YESNO | MB_ICONWARNING) ==
                 IDYES;
    };
    FPresetManager->IncludeDefaultPreset = false;
    FPresetManager->UpdateMenus();
}

void TFrmTrackListPreset::SetPresetFN(const QString &AFileName)
{
    FPresetFN = AFileName;
    lbPresetName->setText(AFileName.isEmpty() ? QString() : EscapeAmpersands(ExtractFileNameNoExt(AFileName, false)));
}

bool TFrmTrackListPreset::LoadPreset(const QString &AFileName)
{
    // Read into a fresh rule set: a file that fails leaves the values shown untouched.
    TTrackListPreset read;
    try {
        ReadComponentTextFile(&read, AFileName);
    } catch (const Exception &e) {
        ShowErrorMessage(QStringLiteral("Error loading Track List preset: %1").arg(e.Message()));
        return false;
    }
    FPreset->Init(read.DoNotRepeatArtist, read.DoNotRepeatArtistTime, read.DoNotRepeatTrack,
                  read.DoNotRepeatTrackTime, read.DoNotRepeatAlbum, read.DoNotRepeatAlbumTime,
                  read.DoNotRepeatTrackTitle, read.DoNotRepeatTrackTitleTime, read.SeparateArtists,
                  &read.ArtistSeparator, read.CheckLastPlayed);
    SetPresetFN(AFileName);
    Fr->UpdateUI();
    return true;
}

bool TFrmTrackListPreset::SavePreset(const QString &AFileName)
{
    Fr->UpdateItem();
    SetPresetFN(AFileName);
    try {
        WriteComponentTextFile(FPreset, AFileName);
    } catch (const Exception &e) {
        ShowErrorMessage(e.Message());
        return false;
    }
    return true;
}

bool TFrmTrackListPreset::SavePresetAs()
{
    QDir().mkpath(GetTrackListPresetFolder());
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("SavePresetQuery"));
    ask.setWindowTitle(QStringLiteral("Save Preset"));
    ask.setLabelText(QStringLiteral("Name"));
    ask.setTextValue(QString());
    if (ask.exec() != QDialog::Accepted)
        return false;
    QString file;
    try {
        // An empty name would save a file that is only its extension.
        const QString name = RemoveInvalidFileNameChars(ask.textValue());
        file = GetTrackListPresetFileName(name.trimmed().isEmpty() ? QString() : name);
    } catch (const EInvalidPresetName &e) {
        ShowErrorMessage(e.Message());
        return false;
    }
    SetPresetFN(file);
    const bool saved = SavePreset(file);
    FPresetManager->UpdateMenus();
    return saved;
}

void TFrmTrackListPreset::OkClicked()
{
    if (!FPresetFN.isEmpty()) {
        if (SavePreset(FPresetFN))
            accept();
    } else if (SavePresetAs()) {
        accept();
    }
}
