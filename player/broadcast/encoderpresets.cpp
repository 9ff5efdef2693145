/*
 * Converts between encoder presets and their fixed-size records, and loads and saves the list.
 * Loading cuts the file into records and reads three length-prefixed texts from each, keeping the
 * raw record beside them. Saving starts from that raw record and rewrites only the texts that
 * differ. Texts should pass EncoderPresetTextError before they are saved, since the encoding step
 * does not report characters the code page lacks.
 */
#include "player/broadcast/encoderpresets.h"

#include "core/formatting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vc {

namespace {

// Offset is the place of the length byte and Max the longest text after it, so a field takes Max +
// 1 bytes: 0 to 100, 101 to 356 and 357 to 365, together 366.
struct TField
{
    int Offset;
    int Max;
};
constexpr TField NameField{0, EncoderPresetNameMax};
constexpr TField CommandField{101, EncoderPresetCommandMax};
constexpr TField ExtField{357, EncoderPresetExtMax};

bool ReadField(const QByteArray &ARecord, TField AField, QString &AText)
{
    // Without the cast a length of 200 would be -56 where char is signed, and would slip past the
    // range test.
    const int len = uint8_t(ARecord[AField.Offset]);
    if (len > AField.Max)
        return false;
    AText = AnsiToString(ARecord.mid(AField.Offset + 1, len));
    return true;
}

// A changed text is written with the rest of its field cleared; an unchanged one keeps
// its bytes as read.
void WriteField(QByteArray &ARecord, TField AField, const QString &AText)
{
    QString old;
    if (ReadField(ARecord, AField, old) && old == AText)
        return;
    const QByteArray bytes = StringToAnsi(AText).left(AField.Max);
    char *p = ARecord.data() + AField.Offset;
    // Max + 1 covers the length byte too, so nothing of a longer old text remains behind a shorter
    // new one.
    std::fill(p, p + AField.Max + 1, '\0');
    p[0] = char(uint8_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), p + 1);
}

QString Unrepresentable(const QString &AText)
{
    QString out;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        // A surrogate pair is tested and reported as one character; its halves alone would be
        // meaningless in the message.
        const qsizetype n = AText[i].isHighSurrogate() && i + 1 < AText.size() ? 2 : 1;
        const QString ch = AText.mid(i, n);
        if (!IsAnsiRepresentable(ch) && !out.contains(ch))
            out += ch;
        i += n - 1;
    }
    return out;
}

} // namespace

TPresetLoadResult LoadEncoderPresets(const QString &AFile, QList<TEncoderPreset> &APresets)
{
    APresets.clear();
    if (!QFileInfo::exists(AFile))
        return TPresetLoadResult::plOk;
    QFile f(AFile);
    if (!f.open(QIODevice::ReadOnly))
        return TPresetLoadResult::plReadError;
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return TPresetLoadResult::plReadError;
    for (qsizetype at = 0; at < all.size(); at += EncoderPresetRecordSize) {
        // A file of 800 bytes gives two presets (732 bytes), then the 68 left over are reported as
        // damage.
        if (all.size() - at < EncoderPresetRecordSize)
            return TPresetLoadResult::plDamaged;
        TEncoderPreset p;
        p.Record = all.mid(at, EncoderPresetRecordSize);
        if (!ReadField(p.Record, NameField, p.Name) || !ReadField(p.Record, CommandField, p.Command) ||
            !ReadField(p.Record, ExtField, p.Ext))
            return TPresetLoadResult::plDamaged;
        APresets.append(p);
    }
    return TPresetLoadResult::plOk;
}

QByteArray EncodeEncoderPresets(const QList<TEncoderPreset> &APresets)
{
    QByteArray out;
    out.reserve(APresets.size() * EncoderPresetRecordSize);
    for (const TEncoderPreset &p : APresets) {
        // A new preset has an empty Record and starts from zeros, in which all three fields read
        // as empty texts.
        QByteArray rec = p.Record.size() == EncoderPresetRecordSize ? p.Record
                                                                     : QByteArray(EncoderPresetRecordSize, '\0');
        WriteField(rec, NameField, p.Name);
        WriteField(rec, CommandField, p.Command);
        WriteField(rec, ExtField, p.Ext);
        out += rec;
    }
    return out;
}

bool SaveEncoderPresets(const QString &AFile, const QList<TEncoderPreset> &APresets, QString *AError)
{
    QDir().mkpath(QFileInfo(AFile).absolutePath());
    QSaveFile f(AFile);
    // The steps stop at the first failure, and without a commit the QSaveFile leaves the existing
    // file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(EncodeEncoderPresets(APresets)) < 0 || !f.commit()) {
        if (AError)
            *AError = f.errorString();
        return false;
    }
    return true;
}

TEncoderPreset MakeEncoderPreset(const QString &AName, const QString &ACommand, const QString &AExt)
{
    TEncoderPreset p;
    p.Name = AName.left(EncoderPresetNameMax);
    p.Command = ACommand.left(EncoderPresetCommandMax);
    p.Ext = AExt.left(EncoderPresetExtMax);
    return p;
}

QString EncoderPresetTextError(const QString &AName, const QString &ACommand, const QString &AExt)
{
    const QString bad = Unrepresentable(AName + ACommand + AExt);
    if (bad.isEmpty())
        return {};
    return QStringLiteral("The preset cannot be stored: the preset file cannot hold these characters: %1")
        .arg(bad);
}

} // namespace vc
