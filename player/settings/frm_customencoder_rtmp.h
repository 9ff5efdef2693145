#pragma once
// Builds, and reads back, the command line of an encoder that streams to an RTMP server
// through ffmpeg with a still picture or a looping video as the picture. The stream key
// box is a password box: a key read from the command line stays until another is typed.
#include "controls/formbase.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TSecretEdit;

// What a command line says of its RTMP stream (strings empty and the number 0 at start).
struct TFFmpegCommandInfo
{
    QString InputVideoPath;
    QString StreamURL; // up to and including the address's last "/"
    QString StreamKey; // after it
    QString FullStreamAddress;
    int Framerate = 0;

    void Parse(const QString &ACommandLine);
};

class TEncoderRtmpFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TEncoderRtmpFrm(QWidget *AParent = nullptr);

    enum TBackgroundType { btVideo = 0, btImage = 1 };

    QString UsrDir;
    QLineEdit *edURL, *edBackground;
    TSecretEdit *edKey;
    QSpinBox *seFramerate;
    QComboBox *cbType;
    QLabel *lbPluginRequired, *lbPluginInstalled;
    QPushButton *btBrowse, *btInstall, *btOK, *btCancel;

    // The command line the controls make.
    QString Res() const;
    // Reads a command line into the controls (nothing for an empty text).
    void SetInitial(const QString &ACommandLine);

    // The command line for these values ({Channels}, {SampleRate}, {Bitrate} left in).
    static QString BuildCommand(const QString &AURL, const QString &AKey, const QString &ABackground, int AFramerate,
                                TBackgroundType AType);
    // Whether a stream output would find the ffmpeg program (the plug-in folder, then PATH).
    static bool PluginPresent();
    // The extensions that make a background an image.
    static bool IsImageFile(const QString &AFileName);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    QString FInitialKey;
};
