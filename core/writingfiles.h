#pragma once
// The files the suite is writing right now (a recording in progress and the like), so that a
// backup made meanwhile leaves them out rather than saving a cut copy. Any thread.
//
//   vc::TWritingFileMark mark(recordingPath);   // held while the encoder writes it
//   if (vc::IsFileBeingWritten(path)) ...
#include <QString>
#include <QStringList>

namespace vc {

void MarkFileWriting(const QString &APath);
void UnmarkFileWriting(const QString &APath);
bool IsFileBeingWritten(const QString &APath);
QStringList FilesBeingWritten();

// The names the suite gives its own half-made files: tag copies (".vctag-…"), database copies
// ("….tmp-…"), atomic saves ("….vc<pid>-…"), downloads and archives in the making ("."
// name "." six characters), ".part" files. AName is a file name without its folder.
bool IsSuiteTemporaryName(const QString &AName);

class TWritingFileMark
{
public:
    TWritingFileMark() = default;
    explicit TWritingFileMark(const QString &APath) { Set(APath); }
    ~TWritingFileMark() { Set(QString()); }
    TWritingFileMark(const TWritingFileMark &) = delete;
    TWritingFileMark &operator=(const TWritingFileMark &) = delete;
    void Set(const QString &APath);

private:
    QString FPath;
};

} // namespace vc
