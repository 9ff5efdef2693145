#pragma once
// The Additional Zone window: a second top-level window holding work zone 2 (the
// profile's ZoneDTabs), made hidden after the main window and kept until the program ends.
// Its place is kept per profile (the profile's ".notespos" file, key "Vc.ZoneD"). A user
// without ucMoveUI can neither move, resize nor close it, except at program end.
//
// The move lock: on X11 the window is put back where it was when it moved; a Wayland
// compositor neither reports nor lets a client set a top-level window's position, so
// there the lock rests on the fixed size and the refused close alone.
// Main thread only.
#include "player/mainwindow/vc_zones.h"

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>

class QKeyEvent;
class TrkSmartTabs;
class TSuPageControl2;
class TSuPosSave;

class TZoneFrm : public QWidget
{
public:
    // Its zone is AHost's.
    explicit TZoneFrm(vc::IZoneHost &AHost, QWidget *AMainWindow = nullptr);
    ~TZoneFrm() override;

    TrkSmartTabs *rkSmartTabs3 = nullptr;
    TSuPageControl2 *pcZone2 = nullptr;
    TSuPosSave *SuPosSave1 = nullptr;
    vc::TWorkZoneMenus Menus;

    // Set to 1 by the main window before it closes this window at program end.
    int Tag = 0;

    // Position and size from the current profile's ".notespos" (on screen; 0 → 200).
    void Init();
    void ZoneShow(bool AShow);
    // The profile saver: the place goes into AProfileFile's ".notespos" (once a place was
    // restored, so that a window never placed writes nothing).
    void SavePosition(const QString &AProfileFile);
    static QString PositionFileName(const QString &AProfileFile);
    // Border and buttons after the user's ucMoveUI right.
    void ChangeUIUserRights();
    // Captions of the menus from the main window's translated items (by object name).
    void Translate(const QWidget &AMainWindow);
    // Whether the position lock is armed (between Init's restore and the next Init).
    bool PositionLocked() const;

    // The main window's part: its "Additional" item is unticked and applied when this window
    // closes; keys go to the main window's key handling.
    std::function<void()> OnClosed;
    std::function<void(QKeyEvent *)> OnKey;

protected:
    void closeEvent(QCloseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void moveEvent(QMoveEvent *AEvent) override;

private:
    void ApplyWindowFlags();
    bool FEnablePosHandler = false;
    bool FMovingBack = false;
    QPoint FLockedPos;
    std::unique_ptr<vc::TWorkZoneEvents> FEvents;
};

// The one Additional Zone window; null before it is made and after it is gone.
extern TZoneFrm *ZoneFrm;
