#pragma once
// The transition editor's own settings, "Fadecraft.ini" in the data folder (component text
// form, ".bak" after every successful save). Read once at start, written once at the end.
#include <QObject>
#include <QString>

class TFadecraftIni : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("default:ZoomValue", "10")
    Q_CLASSINFO("default:ForCurrentPlaylist", "True")
    Q_CLASSINFO("default:Volume", "100")
    Q_PROPERTY(int ZoomValue MEMBER ZoomValue)
    Q_PROPERTY(bool ForCurrentPlaylist MEMBER ForCurrentPlaylist)
    Q_PROPERTY(int Volume MEMBER Volume)
public:
    explicit TFadecraftIni(const QString &AFileName = QString(), QObject *AParent = nullptr);

    int ZoomValue = 10; // pixels per second of the lanes
    bool ForCurrentPlaylist = true;
    int Volume = 100; // preview volume slider, 0..100

    // Restores a missing, empty or damaged file from its ".bak" and reads it; the defaults
    // stay when neither can be read.
    void Read();
    // Writes the file and its ".bak"; false after "Error saving file (Fadecraft.ini): %s."
    bool Save();
    // What a closing window leaves: the zoom (at most 15) and the volume.
    void StoreOnClose(int AZoom, int AVolume);
    QString FileName() const { return FFileName; }

private:
    QString FFileName;
};

// "Fadecraft.ini" in the data folder.
QString FadecraftIniFileName();
