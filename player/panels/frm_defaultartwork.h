#pragma once
// "Default artwork": shows one picture and changes it. Either it rewrites a
// fixed picture file itself (the artwork shown when a track has none), or, in
// select-only mode, it only picks a picture file name for its caller.
#include "controls/formbase.h"

#include <QString>
#include <functional>

class QLabel;
class TSuButtonAcc;

class TDefaultArtworkFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TDefaultArtworkFrm(QWidget *AParent = nullptr);

    QString CoverFN;
    bool SelectOnly = false;

    // Reads the preview from CoverFN (empty when there is no such picture).
    void UpdatePreview();
    // What "Change..." does once a picture has been picked. Without SelectOnly
    // the picture is stored as a square PNG of the player's artwork size under
    // CoverFN: written beside it and renamed over it, so a failure keeps the old
    // file. False when nothing changed.
    bool ChangeTo(const QString &APicked);
    // What "Clear" does after the user confirmed.
    void ClearConfirmed();

    QLabel *Image1;
    TSuButtonAcc *btChange, *btClear, *Button3;
    // The picture dialog; empty: the standard one.
    std::function<QString()> OnPickPicture;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

void ShowDefaultArtworkDialog(QWidget *AOwner, const QString &ACaption, const QString &AFileName);
void SelectDefaultArtwork(QWidget *AOwner, const QString &ACaption, QString &AFileName);
