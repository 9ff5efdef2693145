#pragma once
// Reading a whole file that another program may have put beside ours (a cue sheet, a
// text side file, a picture, an INI file). Only regular files are read, and only up to a
// cap for their kind: a FIFO named like a cue sheet must not block playout, and a huge
// file must not be loaded into memory.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vc {

// Caps per kind of file, in bytes.
constexpr qint64 MaxCueSheetBytes = 1024 * 1024;
constexpr qint64 MaxTextSideFileBytes = 1024 * 1024;
constexpr qint64 MaxArtworkBytes = 16 * 1024 * 1024;
constexpr qint64 MaxIniFileBytes = 8 * 1024 * 1024;

enum class TFileReadResult {
    frOk,
    frNotFound,   // no such file
    frNotRegular, // a folder, FIFO, socket or device
    frTooLarge,   // larger than the cap
    frReadError,  // cannot be opened or read
};

// Reads AFileName whole into AData when it is a regular file of at most AMaxBytes.
// Never blocks on a FIFO or device: the file is opened without waiting and checked
// before anything is read. AData is left untouched on a failure; AError (optional) gets
// a text that names the file and the reason.
TFileReadResult ReadRegularFile(const QString &AFileName, qint64 AMaxBytes, QByteArray &AData,
                                QString *AError = nullptr);
// Text of a file written by another program: a byte-order mark decides; without one
// UTF-8 when the bytes are valid UTF-8, else the ANSI code page (Windows-1252), which
// reads any bytes.
QString DecodeTextBytes(const QByteArray &ABytes);
// Text split at CR LF, CR or LF, a leading byte-order mark dropped; a final line break gives
// no extra empty line.
QStringList SplitTextLines(const QString &AText);

// The same as ReadRegularFile, true on success.
inline bool ReadRegularFileOk(const QString &AFileName, qint64 AMaxBytes, QByteArray &AData,
                              QString *AError = nullptr)
{
    return ReadRegularFile(AFileName, AMaxBytes, AData, AError) == TFileReadResult::frOk;
}

} // namespace vc
