#pragma once
// A named set of fonts and colours for the player's interface, kept in its own file
// "Style/<name>.vcstyle" of the data folder in the settings text format with a ".bak"
// copy. Fonts are saved with the screen resolution they were made for and rescaled when
// read on another one. A profile applies a style by copying its values.
#include "core/settingsstore.h"

#include <QList>
#include <QObject>
#include <QString>

class TVcStyle : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("type:PlaylistBg", "TColor")
    Q_CLASSINFO("type:PlaylistSelectionColor", "TColor")
    Q_CLASSINFO("type:SelectionColorLists", "TColor")
    Q_CLASSINFO("type:PlayingBackground", "TColor")
    Q_CLASSINFO("type:PlayedBackground", "TColor")
    Q_CLASSINFO("type:WindowColor", "TColor")
    Q_CLASSINFO("type:SplitterColor", "TColor")
    Q_CLASSINFO("type:TabsColor", "TColor")
    Q_CLASSINFO("type:TabsActivePlaylistColor", "TColor")
    Q_CLASSINFO("type:ListsColor", "TColor")
    Q_CLASSINFO("type:FrameColor", "TColor")
    Q_CLASSINFO("type:PrevTrackColor", "TColor")
    Q_CLASSINFO("type:CurTrackColor", "TColor")
    Q_CLASSINFO("type:NextTrackColor", "TColor")
    Q_CLASSINFO("type:NPWFColor", "TColor")
    Q_CLASSINFO("type:NPSpectrumColor", "TColor")
    Q_CLASSINFO("type:NPPlayedFillColor", "TColor")
    Q_CLASSINFO("type:NPPlayedPosColor", "TColor")
    Q_PROPERTY(TColor PlaylistBg MEMBER PlaylistBg)
    Q_PROPERTY(TColor PlaylistSelectionColor MEMBER PlaylistSelectionColor)
    Q_PROPERTY(bool SelectionSystem MEMBER SelectionSystem)
    Q_PROPERTY(TColor SelectionColorLists MEMBER SelectionColorLists)
    Q_PROPERTY(bool SelectionSystemLists MEMBER SelectionSystemLists)
    Q_PROPERTY(TFont *MainFont READ GetMainFont CONSTANT)
    Q_PROPERTY(TFont *PlayingFont READ GetPlayingFont CONSTANT)
    Q_PROPERTY(TColor PlayingBackground MEMBER PlayingBackground)
    Q_PROPERTY(TFont *PlayedFont READ GetPlayedFont CONSTANT)
    Q_PROPERTY(bool PlayedPriorityFT MEMBER PlayedPriorityFT)
    Q_PROPERTY(TColor PlayedBackground MEMBER PlayedBackground)
    Q_PROPERTY(TColor WindowColor MEMBER WindowColor)
    Q_PROPERTY(TColor SplitterColor MEMBER SplitterColor)
    Q_PROPERTY(int SecondaryFormScalePercent MEMBER SecondaryFormScalePercent)
    Q_PROPERTY(TFont *WindowFont READ GetWindowFont CONSTANT)
    Q_PROPERTY(TFont *AuxFont READ GetAuxFont CONSTANT)
    Q_PROPERTY(TFont *CountersFont READ GetCountersFont CONSTANT)
    Q_PROPERTY(TFont *CartWallFont READ GetCartWallFont CONSTANT)
    Q_PROPERTY(TColor TabsColor MEMBER TabsColor)
    Q_PROPERTY(TColor TabsActivePlaylistColor MEMBER TabsActivePlaylistColor)
    Q_PROPERTY(TColor ListsColor MEMBER ListsColor)
    Q_PROPERTY(TColor FrameColor MEMBER FrameColor)
    Q_PROPERTY(QString PlaybackButtonStyle MEMBER PlaybackButtonStyle)
    Q_PROPERTY(QString WindowStyle MEMBER WindowStyle)
    Q_PROPERTY(TColor PrevTrackColor MEMBER PrevTrackColor)
    Q_PROPERTY(TColor CurTrackColor MEMBER CurTrackColor)
    Q_PROPERTY(TColor NextTrackColor MEMBER NextTrackColor)
    Q_PROPERTY(TFont *PrevTrackFont READ GetPrevTrackFont CONSTANT)
    Q_PROPERTY(TFont *CurTrackFont READ GetCurTrackFont CONSTANT)
    Q_PROPERTY(TFont *NextTrackFont READ GetNextTrackFont CONSTANT)
    Q_PROPERTY(int TabSize MEMBER TabSize)
    Q_PROPERTY(int IconSetIdx MEMBER IconSetIdx)
    Q_PROPERTY(int PlaylistIconSet MEMBER PlaylistIconSet)
    Q_PROPERTY(TColor NPWFColor MEMBER NPWFColor)
    Q_PROPERTY(TColor NPSpectrumColor MEMBER NPSpectrumColor)
    Q_PROPERTY(TColor NPPlayedFillColor MEMBER NPPlayedFillColor)
    Q_PROPERTY(TColor NPPlayedPosColor MEMBER NPPlayedPosColor)
    Q_PROPERTY(bool NPHidePlayedFill MEMBER NPHidePlayedFill)
    Q_PROPERTY(bool NPTitleOnTop MEMBER NPTitleOnTop)
    Q_PROPERTY(int SavedDPI MEMBER SavedDPI)

public:
    explicit TVcStyle(const QString &AUserDir, QObject *AOwner = nullptr);

    TColor PlaylistBg = clWhite;
    TColor PlaylistSelectionColor = 0xFFDAAC;
    bool SelectionSystem = true;
    TColor SelectionColorLists = 0xFFDAAC;
    bool SelectionSystemLists = true;
    TFont *MainFont;
    TFont *PlayingFont;
    TColor PlayingBackground = clNone;
    TFont *PlayedFont;
    bool PlayedPriorityFT = false;
    TColor PlayedBackground = clNone;
    TColor WindowColor = 0xE1E1E1;
    TColor SplitterColor = 0xC7C7C7;
    int SecondaryFormScalePercent = 100;
    TFont *WindowFont;
    TFont *AuxFont;
    TFont *CountersFont;
    TFont *CartWallFont;
    TColor TabsColor = clWhite;
    TColor TabsActivePlaylistColor = clNone;
    TColor ListsColor = clWindow;
    TColor FrameColor = clGray;
    QString PlaybackButtonStyle;
    QString WindowStyle;
    TColor PrevTrackColor = 0x97CBFF;
    TColor CurTrackColor = 0xB3FFB1;
    TColor NextTrackColor = 0xC0F5EF;
    TFont *PrevTrackFont;
    TFont *CurTrackFont;
    TFont *NextTrackFont;
    int TabSize = 27;
    int IconSetIdx = 0;
    int PlaylistIconSet = 1;
    TColor NPWFColor = 0xFFBE26;
    TColor NPSpectrumColor = 0xB43232;
    TColor NPPlayedFillColor = 0xFFFFFF;
    TColor NPPlayedPosColor = 0x616161;
    bool NPHidePlayedFill = false;
    bool NPTitleOnTop = false;
    int SavedDPI = 96;

    // Who is told about a damaged file or a failed save (empty: a message box).
    vc::TSettingsMessageSink MessageSink;

    // UsrDir + "Style/" + Style + ".vcstyle".
    static QString GetFN(const QString &UsrDir, const QString &Style);
    // Reads the style; false when its file (and its backup) could not be read. The seven
    // window and playlist fonts are rescaled from SavedDPI to the current resolution,
    // which SavedDPI then holds; the track fonts are not rescaled.
    bool Read(const QString &Style);
    // Writes the style and its ".bak" copy; a failure is shown ("Error saving style
    // file: %s"), not raised. False when it failed.
    bool Save(const QString &Style);
    // Deletes the style's file and its backup; errors are ignored.
    void Delete(const QString &Style);

    TFont *GetMainFont() const { return MainFont; }
    TFont *GetPlayingFont() const { return PlayingFont; }
    TFont *GetPlayedFont() const { return PlayedFont; }
    TFont *GetWindowFont() const { return WindowFont; }
    TFont *GetAuxFont() const { return AuxFont; }
    TFont *GetCountersFont() const { return CountersFont; }
    TFont *GetCartWallFont() const { return CartWallFont; }
    TFont *GetPrevTrackFont() const { return PrevTrackFont; }
    TFont *GetCurTrackFont() const { return CurTrackFont; }
    TFont *GetNextTrackFont() const { return NextTrackFont; }

private:
    QString FUserDir;
};

namespace vc {

// Stored fonts (heights in pixels) made at ASavedDPI follow a change to ACurrentDPI:
// each height is multiplied by ACurrentDPI / ASavedDPI, rounded.
void ScaleStoredFonts(const QList<TFont *> &AFonts, int ASavedDPI, int ACurrentDPI);
// A copy of ASource one point larger (at 96 dots per inch, the resolution new fonts are
// made for) and bold.
void AssignLargerBold(TFont *ADest, const TFont *ASource);

} // namespace vc
