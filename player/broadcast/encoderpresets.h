#pragma once
// The converter's encoder presets, "Presets/Encoder.prs" in the data folder: a plain
// sequence of 366-byte records without a header, in list order. Each record holds three
// texts in the ANSI code page (Windows-1252), each a length byte and its characters:
// the name (up to 100), the command line (up to 255, relative to the program's plugins
// folder, "::s" where the output file goes) and the new extension without dot (up to 8).
// The bytes after each text's end are kept as read, so a list saved unchanged is the file
// it came from, byte for byte.
#include <QByteArray>
#include <QList>
#include <QString>

namespace vc {

constexpr int EncoderPresetRecordSize = 366;
constexpr int EncoderPresetNameMax = 100;
constexpr int EncoderPresetCommandMax = 255;
constexpr int EncoderPresetExtMax = 8;

struct TEncoderPreset
{
    QString Name;
    QString Command;
    QString Ext;
    QByteArray Record; // the record as read (empty for a new preset)
};

enum class TPresetLoadResult {
    plOk,        // read whole, or there is no file yet
    plReadError, // the file exists but cannot be read
    plDamaged,   // not a sequence of whole records, or a length byte out of range
};

// Reads the file into APresets (the records before a damaged one are kept there).
TPresetLoadResult LoadEncoderPresets(const QString &AFile, QList<TEncoderPreset> &APresets);
// The records of the list; each text must be representable (see EncoderPresetTextError).
QByteArray EncodeEncoderPresets(const QList<TEncoderPreset> &APresets);
// Replaces the file as a whole (written beside it, then renamed); false with AError set.
bool SaveEncoderPresets(const QString &AFile, const QList<TEncoderPreset> &APresets, QString *AError);

// A preset made of the three edited texts, each cut to its record's length.
TEncoderPreset MakeEncoderPreset(const QString &AName, const QString &ACommand, const QString &AExt);
// Empty when the code page holds every character of the three texts; else the message the
// user gets (the file could only store "?" for them).
QString EncoderPresetTextError(const QString &AName, const QString &ACommand, const QString &AExt);

} // namespace vc
