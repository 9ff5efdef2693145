#pragma once
// The upload of an export to a player on another computer: the events file, the block
// playlists and (when wanted) their audio files in one ZIP archive, sent in one HTTP POST
// with the remote server's password.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vc::sw {

class TRemoteExport
{
public:
    QString FServer;
    int FPort = 9000;
    QString FPassword;
    bool FExportAudio = true;
    QString FUserDir;
    bool ClearEvents = false;

    const QString &Err() const { return FErr; }
    bool Success() const { return FSuccess; }

    // From the current settings.
    void InitSettings();
    void Perform();

    // The start of the body: the password's byte length in 7-bit groups, its UTF-16LE
    // bytes, and the kind 1 as a 32-bit little-endian number.
    static QByteArray BodyHeader(const QString &APassword);
    // The address the body goes to: "https://host:port" for an address given with
    // "https://", otherwise "http://host:port".
    static QString UploadURL(const QString &AServer, int APort);
    // Builds the archive into AZipFile; a warning text (duplicate names) instead when the
    // upload must not go.
    QString BuildRemoteZip(const QString &AZipFile);
    static QStringList CollectPlaylistAudioFiles(const QString &APlaylist);
    static QString CheckDuplicateFileNames(const QStringList &AFiles);

private:
    QString FErr;
    bool FSuccess = false;
};

bool RunRemoteExport(QString &AError, bool AClear);

} // namespace vc::sw
