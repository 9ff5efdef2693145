#pragma once
// The machine-level settings of an installation, "system.ini" in the data folder: process
// priority and language, the sound output slots and inputs, the mixer rate, microphone
// ducking, side-chain and bed, screen-reader mode, and the track database and tag options.
// One object per process, read at start-up right after the player settings.
#include "core/services.h"
#include "core/settingbases.h"
#include "core/sounddevices.h"

#include <QString>

class TSystemIni : public TSystemIniBase
{
    Q_OBJECT
public:
    // The stored form of TAddInfoStorageType (core/services.h), with its value names.
    enum class TAddInfoStorageTypeKey { aiNotSet, aiAPE, aiSQLite, aiMySQL, aiFile, aiFileSubdir };
    Q_ENUM(TAddInfoStorageTypeKey)

    // Output slots: 0 main, 1 monitor, 2 pre-listen, 3 jingles, 4 cart wall, 5 and 6 AUX.
    static constexpr int MinOutputDevices = 7;
    // Inputs: 0 microphone, 1 to 3 line inputs.
    static constexpr int MinInputs = 4;

private:
    Q_CLASSINFO("secret:MySqlPass", "")

    // General
    Q_PROPERTY(int Priority READ GetPriority WRITE SetPriority)
    Q_PROPERTY(bool Lg MEMBER Lg)
    Q_PROPERTY(QString LangDir READ GetLangDir WRITE SetLangDir)
    Q_PROPERTY(bool RequireLogin MEMBER RequireLogin)
    Q_PROPERTY(bool DisableVisThread MEMBER DisableVisThread)
    Q_PROPERTY(bool FirstRun MEMBER FirstRun)
    Q_PROPERTY(QString Settings MEMBER Settings)
    Q_PROPERTY(bool ScreenReaderMode MEMBER ScreenReaderMode)
    Q_PROPERTY(bool ScreenReaderVSTTextUI MEMBER ScreenReaderVSTTextUI)
    Q_PROPERTY(bool DisableScreensaver MEMBER DisableScreensaver)
    Q_PROPERTY(bool IsWatchdog MEMBER IsWatchdog)
    Q_PROPERTY(bool ListsmithPriorityLog MEMBER ListsmithPriorityLog)
    // Sound devices and mixer
    Q_PROPERTY(TOutputDevicesList *OutputDevice READ GetOutputDevice CONSTANT)
    Q_PROPERTY(int MixerFreq MEMBER MixerFreq)
    Q_PROPERTY(bool ProduceSilence MEMBER ProduceSilence)
    Q_PROPERTY(bool DisableMFCodecs MEMBER DisableMFCodecs)
    Q_PROPERTY(bool DeviceStallCheck MEMBER DeviceStallCheck)
    Q_PROPERTY(int InputWasapiBufSize MEMBER InputWasapiBufSize)
    Q_PROPERTY(int InputAsioBufSize MEMBER InputAsioBufSize)
    Q_PROPERTY(TInputDevicesList *Inputs READ GetInputs CONSTANT)
    Q_PROPERTY(bool EnableVideo MEMBER EnableVideo)
    Q_PROPERTY(int PrelistenFadeIn MEMBER PrelistenFadeIn)
    Q_PROPERTY(int PrelistenFadeOut MEMBER PrelistenFadeOut)
    // Microphone
    Q_PROPERTY(bool SeparateMicAndMusicDSP MEMBER SeparateMicAndMusicDSP)
    Q_PROPERTY(int MicMusicVol MEMBER MicMusicVol)
    Q_PROPERTY(int MicMusicFade MEMBER MicMusicFade)
    Q_PROPERTY(int MicMusicFadeOut MEMBER MicMusicFadeOut)
    Q_PROPERTY(int MicPreamp MEMBER MicPreamp)
    Q_PROPERTY(bool MicLocalMute MEMBER MicLocalMute)
    Q_PROPERTY(bool MicSidechain MEMBER MicSidechain)
    Q_PROPERTY(double MicSidechainThreshold MEMBER MicSidechainThreshold)
    Q_PROPERTY(int MicSidechainAttack MEMBER MicSidechainAttack)
    Q_PROPERTY(int MicSidechainRelease MEMBER MicSidechainRelease)
    Q_PROPERTY(int MicSidechainFadeIn MEMBER MicSidechainFadeIn)
    Q_PROPERTY(int MicSidechainFadeOut MEMBER MicSidechainFadeOut)
    Q_PROPERTY(bool MicUseBed MEMBER MicUseBed)
    Q_PROPERTY(QString MicBedFN MEMBER MicBedFN)
    Q_PROPERTY(bool MicBedWhenNoMusicOnly MEMBER MicBedWhenNoMusicOnly)
    Q_PROPERTY(int MicBedLevel MEMBER MicBedLevel)
    Q_PROPERTY(int MicBedFadeIn MEMBER MicBedFadeIn)
    Q_PROPERTY(int MicBedFadeOut MEMBER MicBedFadeOut)
    // Track database and tags
    Q_PROPERTY(QString StreamUserAgent MEMBER StreamUserAgent)
    Q_PROPERTY(QString BugReportURL MEMBER BugReportURL)
    Q_PROPERTY(TAddInfoStorageTypeKey AdditionalInfoStorage READ GetAdditionalInfoStorageKey WRITE
                   SetAdditionalInfoStorageKey)
    Q_PROPERTY(QString MySqlHost MEMBER MySqlHost)
    Q_PROPERTY(QString MySqlUser MEMBER MySqlUser)
    Q_PROPERTY(QString MySqlPass MEMBER MySqlPass)
    Q_PROPERTY(QString MySqlDatabase MEMBER MySqlDatabase)
    Q_PROPERTY(bool SQLitePathDedicated MEMBER SQLitePathDedicated)
    Q_PROPERTY(QString MultipleArtistSeparator MEMBER MultipleArtistSeparator)
    Q_PROPERTY(bool SQLiteIgnoreAccents MEMBER SQLiteIgnoreAccents)
    Q_PROPERTY(bool DisableTags MEMBER DisableTags)
    Q_PROPERTY(int ValidationMinSilenceAmt MEMBER ValidationMinSilenceAmt)
    Q_PROPERTY(bool TagEditKeepModifiedTime MEMBER TagEditKeepModifiedTime)
    Q_PROPERTY(bool SkipCacheValidation MEMBER SkipCacheValidation)
    Q_PROPERTY(bool TagReadHelper MEMBER TagReadHelper)
    Q_PROPERTY(uint AnsiCodePage MEMBER AnsiCodePage)
    Q_PROPERTY(bool UseAPEv2TagForFlac MEMBER UseAPEv2TagForFlac)
    Q_PROPERTY(bool ReadCoverArtFromFolder MEMBER ReadCoverArtFromFolder)
    Q_PROPERTY(int NormalizeType MEMBER NormalizeType)
    Q_PROPERTY(bool NormalizePreventClipping MEMBER NormalizePreventClipping)

public:
    explicit TSystemIni(QObject *AOwner = nullptr);
    ~TSystemIni() override;

    // The settings file: the data folder + "system.ini".
    static QString FileName();

    // Loads the file (a file that cannot be read is replaced by its backup copy and the
    // user is told; when neither loads, ReadSuccessful is false and ReadErrorText says
    // why), then pads the output slots to seven and the inputs to four, and sets the
    // screen-reader bit of the application tag when ScreenReaderMode is on.
    void Read();
    // Saves the file and its ".bak" copy; an error is shown as "Error saving file
    // (system.ini): %s.". False when the file was not written.
    bool Save();
    // The start-up's log line when the file could not be read; empty after a good read.
    QString ReadErrorLogText() const;

    // Run-time state, never stored.
    bool ReadSuccessful = false;
    QString ReadErrorText;

    // General
    bool Lg = false; // logarithmic volume sliders
    bool RequireLogin = false;
    bool DisableVisThread = false;
    bool FirstRun = true;
    QString Settings;
    bool ScreenReaderMode = false;
    bool ScreenReaderVSTTextUI = false;
    bool DisableScreensaver = true;
    bool IsWatchdog = false;
    bool ListsmithPriorityLog = false;

    // Sound devices and mixer
    TOutputDevicesList *OutputDevice; // owned
    int MixerFreq = 48000;
    bool ProduceSilence = false;
    bool DisableMFCodecs = true;
    bool DeviceStallCheck = false;
    int InputWasapiBufSize = 20;
    int InputAsioBufSize = 0;
    TInputDevicesList *Inputs; // owned
    bool EnableVideo = true;
    int PrelistenFadeIn = 250;
    int PrelistenFadeOut = 250;

    // Microphone
    bool SeparateMicAndMusicDSP = true;
    int MicMusicVol = -15;
    int MicMusicFade = 400;
    int MicMusicFadeOut = 400;
    int MicPreamp = 0;
    bool MicLocalMute = false;
    bool MicSidechain = false;
    double MicSidechainThreshold = -10.0;
    int MicSidechainAttack = 50;
    int MicSidechainRelease = 300;
    int MicSidechainFadeIn = 50;
    int MicSidechainFadeOut = 75;
    bool MicUseBed = false;
    QString MicBedFN;
    bool MicBedWhenNoMusicOnly = true;
    int MicBedLevel = 0;
    int MicBedFadeIn = 400;
    int MicBedFadeOut = 200;

    // Track database and tags
    QString StreamUserAgent = QStringLiteral("Vellacast");
    // Where "Send bug reports" uploads the crash reports (https only); empty: nowhere.
    QString BugReportURL;
    TAddInfoStorageType AdditionalInfoStorage = TAddInfoStorageType::aiSQLite;
    QString MySqlHost;
    QString MySqlUser;
    QString MySqlPass; // secret
    QString MySqlDatabase = QStringLiteral("vellacast");
    bool SQLitePathDedicated = false;
    QString MultipleArtistSeparator = QStringLiteral(", ");
    bool SQLiteIgnoreAccents = false;
    bool DisableTags = false;
    int ValidationMinSilenceAmt = 5;
    bool TagEditKeepModifiedTime = false;
    bool SkipCacheValidation = false;
    bool TagReadHelper = false;
    uint AnsiCodePage = 0;
    bool UseAPEv2TagForFlac = false;
    bool ReadCoverArtFromFolder = false;
    int NormalizeType = 0; // 0 EBU R128, 1 peak
    bool NormalizePreventClipping = false;

    // 0 idle, 1 normal, 2 high; values of 3 and above read as 2. A negative value means
    // "leave the priority as it is".
    int GetPriority() const;
    void SetPriority(int AValue) { FPriority = AValue; }
    // The language folder name. While it is "/" (not chosen yet) it is chosen once: the
    // "Language" of section "Setup" of "setup.ini" in the program folder when the folder
    // Lang/<name> exists beside the program, else "En".
    QString GetLangDir() const;
    void SetLangDir(const QString &AValue) { FLangDir = AValue; }

    TOutputDevicesList *GetOutputDevice() const { return OutputDevice; }
    TInputDevicesList *GetInputs() const { return Inputs; }

    // Output slots to at least seven (":decode", regular, buffer 75 ms), inputs to four.
    void PadDevices();

private:
    int FPriority = 2;
    mutable QString FLangDir = QStringLiteral("/");

    TAddInfoStorageTypeKey GetAdditionalInfoStorageKey() const
    {
        return TAddInfoStorageTypeKey(int(AdditionalInfoStorage));
    }
    void SetAdditionalInfoStorageKey(TAddInfoStorageTypeKey AValue)
    {
        AdditionalInfoStorage = TAddInfoStorageType(int(AValue));
    }
};

namespace vc {

// The application object's tag: windows test bit 0 (screen-reader mode) to switch on
// their accessibility support.
constexpr int AppTagScreenReader = 1;
int ApplicationTag();
void SetApplicationTag(int AValue);

// Gives the whole process (every thread) the nice value of a stored priority: 0 idle
// (19), 1 normal (0), 2 high (-10). A negative priority changes nothing. Raising the
// priority above the present one needs the right to (CAP_SYS_NICE or RLIMIT_NICE); without
// it the answer is false with the system's reason in AError and the priority stays.
bool ApplyProcessPriority(int APriority, QString *AError = nullptr);
// The nice value a stored priority maps to.
int NiceValueOfPriority(int APriority);
// A language folder name is one plain path component (not empty, ".", ".." or with a slash).
bool IsPlainFolderName(const QString &AName);

} // namespace vc
