#pragma once
// The settings of the track library program and of the library functions the player
// shares with it, "base.ini" in the data folder: list font, colour and columns, last used
// values, the automatic library update, and the thresholds and switches of the detection
// and batch-processing jobs.
#include "core/formatting.h"
#include "core/settingscollections.h"
#include "core/settingsstore.h"

#include <QString>
#include <functional>

class TBaseIni : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("type:ListColor", "TColor")
    // Library list display
    Q_PROPERTY(TFont *ListViewFont READ GetListViewFont CONSTANT)
    Q_PROPERTY(TColor ListColor MEMBER ListColor)
    Q_PROPERTY(TMyColumns *ListColumns READ GetListColumns CONSTANT)
    Q_PROPERTY(int ItemSpacing MEMBER ItemSpacing)
    Q_PROPERTY(int SPPos MEMBER SPPos)
    Q_PROPERTY(int FnPlaylistColType MEMBER FnPlaylistColType)
    Q_PROPERTY(bool MarkEmptyTags MEMBER MarkEmptyTags)
    Q_PROPERTY(int FilenameColumn MEMBER FilenameColumn)
    Q_PROPERTY(bool TitleSortArtist MEMBER TitleSortArtist)
    Q_PROPERTY(QString Style MEMBER Style)
    Q_PROPERTY(int SavedDPI MEMBER SavedDPI)
    // Last used values
    Q_PROPERTY(bool OverwriteCopy MEMBER OverwriteCopy)
    Q_PROPERTY(int LastVolume MEMBER LastVolume)
    Q_PROPERTY(int LastBaseId MEMBER LastBaseId)
    Q_PROPERTY(QString LastDir MEMBER LastDir)
    Q_PROPERTY(bool IncludeAudio MEMBER IncludeAudio)
    Q_PROPERTY(bool IncludeVideo MEMBER IncludeVideo)
    Q_PROPERTY(QString LastRptTestFolder MEMBER LastRptTestFolder)
    Q_PROPERTY(int BatchPageIndex MEMBER BatchPageIndex)
    // Automatic update of libraries
    Q_PROPERTY(QString AUFolders MEMBER AUFolders)
    Q_PROPERTY(double AUTime MEMBER AUTime)
    Q_PROPERTY(QString AUDays MEMBER AUDays)
    Q_PROPERTY(bool AUNormalize MEMBER AUNormalize)
    Q_PROPERTY(bool AUSilence MEMBER AUSilence)
    Q_PROPERTY(bool AUMix MEMBER AUMix)
    Q_PROPERTY(bool AUBPM MEMBER AUBPM)
    Q_PROPERTY(bool AUMixStart MEMBER AUMixStart)
    Q_PROPERTY(bool AUAddTags MEMBER AUAddTags)
    Q_PROPERTY(bool AUAddTagsOnlyNew MEMBER AUAddTagsOnlyNew)
    Q_PROPERTY(QString AUTags MEMBER AUTags)
    // Detection and batch processing
    Q_PROPERTY(double MixThreshold MEMBER MixThreshold)
    Q_PROPERTY(bool MixSkipNonZero MEMBER MixSkipNonZero)
    Q_PROPERTY(double MixStartThreshold MEMBER MixStartThreshold)
    Q_PROPERTY(bool MixStartSkipNonZero MEMBER MixStartSkipNonZero)
    Q_PROPERTY(double TargetLufs MEMBER TargetLufs)
    Q_PROPERTY(bool NormalizeSkipNonZero MEMBER NormalizeSkipNonZero)
    Q_PROPERTY(bool BpmSkip MEMBER BpmSkip)
    Q_PROPERTY(bool SilenceSkipNonZero MEMBER SilenceSkipNonZero)
    Q_PROPERTY(QString BatchProcessChecked MEMBER BatchProcessChecked)
    Q_PROPERTY(bool BatchProcessSelectedOnly MEMBER BatchProcessSelectedOnly)

public:
    // The screen resolution comes from AGetDPI (GetMonitorDPI when empty); the font is
    // rescaled to it at once.
    explicit TBaseIni(QObject *AOwner = nullptr, std::function<int()> AGetDPI = {});
    ~TBaseIni() override;

    // The settings file: the data folder + "base.ini".
    static QString FileName();

    // Loads the file and rescales the font to the current resolution. A missing file
    // leaves the defaults without a word; a damaged one is replaced by its backup copy
    // (the user is told). ARaise: a failed restore from the backup raises.
    void Read(bool ARaise = false);
    // Rescales the font, records the resolution, saves the file and its ".bak" copy; an
    // error is shown as "Error saving file (base.ini): %s.". False when not written.
    bool Save();

    // Library list display
    TFont *ListViewFont; // owned; "Segoe UI", height -12 at 96 dots per inch
    TColor ListColor = clWindow;
    TMyColumns *ListColumns; // owned
    int ItemSpacing = 0;
    int SPPos = 1;
    int FnPlaylistColType = 0;
    bool MarkEmptyTags = true;
    int FilenameColumn = 0;
    bool TitleSortArtist = true;
    QString Style;
    int SavedDPI = 96; // the resolution the font height belongs to

    // Last used values
    bool OverwriteCopy = false;
    int LastVolume = 100;
    int LastBaseId = -1;
    QString LastDir;
    bool IncludeAudio = true;
    bool IncludeVideo = false;
    QString LastRptTestFolder;
    int BatchPageIndex = 0;

    // Automatic update of libraries
    QString AUFolders;
    TDateTime AUTime = 0.125; // time of day: 03:00
    QString AUDays;
    bool AUNormalize = false;
    bool AUSilence = false;
    bool AUMix = false;
    bool AUBPM = false;
    bool AUMixStart = false;
    bool AUAddTags = false;
    bool AUAddTagsOnlyNew = false;
    QString AUTags;

    // Detection and batch processing
    double MixThreshold = -14.0;
    bool MixSkipNonZero = true;
    double MixStartThreshold = -4.0;
    bool MixStartSkipNonZero = true;
    double TargetLufs = -9.0;
    bool NormalizeSkipNonZero = true;
    bool BpmSkip = false;
    bool SilenceSkipNonZero = true;
    QString BatchProcessChecked = QStringLiteral("11101"); // "0"/"1" per batch job
    bool BatchProcessSelectedOnly = false;

    TFont *GetListViewFont() const { return ListViewFont; }
    TMyColumns *GetListColumns() const { return ListColumns; }

    // Scales the font height from SavedDPI to the current resolution, which then becomes
    // SavedDPI.
    void RescaleFont();

private:
    std::function<int()> FGetDPI;
};
