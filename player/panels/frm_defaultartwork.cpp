/*
 * Shows a default picture with buttons to change or clear it, in one of two modes chosen by
 * SelectOnly. In select mode only the path in CoverFN changes and SelectDefaultArtwork hands it
 * back. Otherwise CoverFN names a fixed file, and Change and Clear rewrite or delete that file at
 * once, before the dialog is closed. Both modes end in UpdatePreview, which reads the picture from
 * disk again. The Show functions set CoverFN and SelectOnly before exec.
 */
#include "player/panels/frm_defaultartwork.h"

#include "controls/suaccessible.h"
#include "core/exception.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "player/broadcast/broadcast_artwork.h"
#include "player/panels/panel_widgets.h"
#include "ui/interfacestrings_widgets.h"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// An empty file gives an empty array, while nullopt means a failure. AError may be null and is
// written only on failure.
std::optional<QByteArray> ReadWhole(const QString &AFileName, QString *AError)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (AError)
            *AError = QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, f.errorString());
        return std::nullopt;
    }
    QByteArray data = f.readAll();
    // readAll has no failure result of its own and may return just part of the file, so the error
    // state is checked after it.
    if (f.error() != QFileDevice::NoError) {
        if (AError)
            *AError = f.errorString();
        return std::nullopt;
    }
    return data;
}

} // namespace

TDefaultArtworkFrm::TDefaultArtworkFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("DefaultArtworkFrm"));
    setWindowTitle(QStringLiteral("Default artwork"));
    auto *root = new QHBoxLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(150, 150);
    Image1->setFrameShape(QFrame::Panel);
    Image1->setFrameShadow(QFrame::Sunken);
    Image1->setAlignment(Qt::AlignCenter);
    root->addWidget(Image1);
    auto *buttons = new QVBoxLayout;
    btChange = vc::NamedButton(this, "btChange", QStringLiteral("Change..."));
    btClear = vc::NamedButton(this, "btClear", QStringLiteral("Clear"));
    Button3 = vc::NamedButton(this, "Button3", QStringLiteral("Close"));
    Button3->setDefault(true);
    buttons->addWidget(btChange);
    buttons->addWidget(btClear);
    buttons->addStretch(1);
    buttons->addWidget(Button3);
    root->addLayout(buttons);
    setFixedSize(sizeHint());

    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    connect(btChange, &QPushButton::clicked, this, [this] {
        // OnPickPicture, when set, takes the place of the file dialog. An empty answer from either
        // means nothing was picked and changes nothing.
        const QString picked = OnPickPicture
                                   ? OnPickPicture()
                                   : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                  QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp "
                                                                                 "*.gif);;All files (*)"));
        if (!picked.isEmpty())
            ChangeTo(picked);
    });
    connect(btClear, &QPushButton::clicked, this, [this] {
        if (MyMessageBox(InterfaceString(31), QStringLiteral("Delete"), MB_YESNO | MB_ICONQUESTION) == IDYES)
            ClearConfirmed();
    });
}

void TDefaultArtworkFrm::UpdatePreview()
{
    // Cleared first, so each early return below leaves the preview blank instead of showing the
    // previous picture. Read and decode failures stay silent here.
    Image1->clear();
    if (CoverFN.isEmpty() || !QFile::exists(CoverFN))
        return;
    const std::optional<QByteArray> data = ReadWhole(CoverFN, nullptr);
    if (!data)
        return;
    const std::optional<QByteArray> png = vc::ResizeArtworkStream(*data, vc::afPNG, Image1->width());
    QPixmap pm;
    if (png && pm.loadFromData(*png, "PNG"))
        Image1->setPixmap(pm);
}

// Returns true when the path was taken over or the file was written. A read or write failure shows
// a message and returns false; data that cannot be resized returns false without one.
bool TDefaultArtworkFrm::ChangeTo(const QString &APicked)
{
    bool changed = false;
    if (SelectOnly) {
        CoverFN = APicked;
        changed = true;
    } else {
        QString error;
        const std::optional<QByteArray> data = ReadWhole(APicked, &error);
        if (!data) {
            ShowErrorMessage(error);
        } else {
            // The size comes from the player settings, or is 350 when these are not available. The
            // file is written as PNG whatever the format of the picked picture.
            const int size = PlayerIni() ? PlayerIni()->ArtworkSize : 350;
            if (const std::optional<QByteArray> png = vc::ResizeArtworkStream(*data, vc::afPNG, size)) {
                // The old picture stays until the new one is whole on disk.
                try {
                    vc::WriteFileAtomically(CoverFN, *png);
                    changed = true;
                } catch (const Exception &E) {
                    ShowErrorMessage(E.Message());
                }
            }
        }
    }
    UpdatePreview();
    return changed;
}

// Select mode forgets the path and leaves the picture file alone. The other mode deletes the file
// but keeps CoverFN, so a later Change can write to the same place.
void TDefaultArtworkFrm::ClearConfirmed()
{
    if (SelectOnly)
        CoverFN.clear();
    else if (!CoverFN.isEmpty())
        QFile::remove(CoverFN);
    UpdatePreview();
}

void TDefaultArtworkFrm::showEvent(QShowEvent *AEvent)
{
    if (!FShown) {
        vc::PrepareFormOnce(this, QStringLiteral("DefaultArtwork.Captions"), FShown);
        // The constructor is too early for this, as CoverFN is assigned only after it has run.
        UpdatePreview();
    }
    TFormEx::showEvent(AEvent);
}

void ShowDefaultArtworkDialog(QWidget *AOwner, const QString &ACaption, const QString &AFileName)
{
    TDefaultArtworkFrm f(AOwner);
    f.setWindowTitle(ACaption);
    f.CoverFN = AFileName;
    f.SelectOnly = false;
    f.exec();
}

void SelectDefaultArtwork(QWidget *AOwner, const QString &ACaption, QString &AFileName)
{
    TDefaultArtworkFrm f(AOwner);
    f.setWindowTitle(ACaption);
    f.CoverFN = AFileName;
    f.SelectOnly = true;
    f.exec();
    // The result of exec is not consulted, so a pick or a clear counts however the dialog was
    // closed. Without either, AFileName gets its own value back.
    AFileName = f.CoverFN;
}
