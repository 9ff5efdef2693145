#pragma once
// Shared pieces of the tag tests: audio files made by ffmpeg, an independent reader
// (ffprobe), and message boxes caught instead of shown.
#include "core/sysutils.h"
#include "testsupport/testutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>
#include <QVariantMap>

namespace tagtest {

inline bool MakeAudio(const QString &APath, const QStringList &ACodec, double ASeconds = 2)
{
    return vctest::runProgram("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                                    QStringLiteral("sine=f=440:d=%1").arg(ASeconds)}
                                            << ACodec << "-map_metadata" << "-1" << APath) == 0;
}

// The codec arguments of a file type by its extension.
inline QStringList CodecFor(const QString &AExt)
{
    if (AExt == "mp3")
        return {"-c:a", "libmp3lame"};
    if (AExt == "ogg")
        return {"-c:a", "libvorbis"};
    if (AExt == "opus")
        return {"-c:a", "libopus"};
    if (AExt == "flac")
        return {"-c:a", "flac"};
    if (AExt == "m4a")
        return {"-c:a", "aac"};
    if (AExt == "wma")
        return {"-c:a", "wmav2"};
    return {"-c:a", "pcm_s16le"};
}

inline bool MakePicture(const QString &APath, const QString &AColor = "red")
{
    return vctest::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         "color=c=" + AColor + ":s=8x8", "-frames:v", "1", APath}) == 0;
}

// Every tag ffprobe sees on the file and its streams, keys in lower case.
inline QVariantMap ProbeTags(const QString &AFile)
{
    QByteArray out;
    vctest::runProgram("ffprobe", {"-v", "error", "-show_entries", "format_tags:stream_tags", "-of",
                                   "json", AFile},
                       &out);
    QVariantMap tags;
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    auto add = [&](const QJsonObject &o) {
        for (auto it = o.begin(); it != o.end(); ++it)
            tags.insert(it.key().toLower(), it.value().toString());
    };
    add(root.value("format").toObject().value("tags").toObject());
    for (const auto &s : root.value("streams").toArray())
        add(s.toObject().value("tags").toObject());
    return tags;
}

// Message boxes of the code under test, caught for the test to look at.
class TCaughtBoxes
{
public:
    TCaughtBoxes()
    {
        FOld = vc::SetMessageBoxPresenter([this](const QString &AText, const QString &ACaption, int) {
            QMutexLocker l(&FLock);
            FBoxes << ACaption + ": " + AText;
            return IDOK;
        });
    }
    ~TCaughtBoxes() { vc::SetMessageBoxPresenter(FOld); }
    QStringList Boxes()
    {
        QMutexLocker l(&FLock);
        return FBoxes;
    }
    void Clear()
    {
        QMutexLocker l(&FLock);
        FBoxes.clear();
    }

private:
    QMutex FLock;
    QStringList FBoxes;
    vc::TMessageBoxPresenter FOld;
};

} // namespace tagtest
