/*
 * Builds the message of an audio exception from its numeric code and looks up readable texts for
 * such codes. The two are separate: an exception carries either a generic message or the caller's
 * own with the code filled in, and a table text gets into it only if the caller passes one. The
 * code itself is kept in the exception unchanged, known or not.
 */
#include "core/audioexception.h"

#include <QHash>

namespace {

// Only "%d" and "%%" are format directives here; any other "%" is plain text, so a
// message that carries a file name or an address with "%20" in it is kept as given.
QString FormatWithCode(const QString &AMessage, int32_t ACode)
{
    // One pass from left to right, with room reserved for a few digits. With code 5, "Error %d at
    // 100%%" becomes "Error 5 at 100%".
    QString r;
    r.reserve(AMessage.size() + 8);
    for (qsizetype i = 0; i < AMessage.size(); ++i) {
        const QChar c = AMessage.at(i);
        // The length check lets a "%" at the very end through as plain text instead of reading
        // past the string.
        if (c == u'%' && i + 1 < AMessage.size()) {
            const QChar n = AMessage.at(i + 1);
            if (n == u'd') {
                r += QString::number(ACode);
                ++i;
                continue;
            }
            // The pair is consumed as a whole, so "%%d" gives a literal "%d" and not the code.
            if (n == u'%') {
                r += u'%';
                ++i;
                continue;
            }
        }
        r += c;
    }
    return r;
}

// The table is built on the first call and then shared, so it is ready even when called during
// static initialisation.
const QHash<int32_t, QString> &ErrorTexts()
{
    static const QHash<int32_t, QString> texts = {
        {2, QStringLiteral("unable to open the file/invalid server address")},
        {3, QStringLiteral("unable to find a free sound driver")},
        {5, QStringLiteral("invalid handle")},
        {6, QStringLiteral("unsupported sample format")},
        {10, QStringLiteral("SSL support is not available")},
        {17, QStringLiteral("no audio track present")},
        {19, QStringLiteral("illegal type")},
        {20, QStringLiteral("illegal parameter, please check settings")},
        {23, QStringLiteral("wrong device selected, please check settings")},
        {25, QStringLiteral("illegal sample rate")},
        {27, QStringLiteral("the stream is not a file stream")},
        {37, QStringLiteral("data not available")},
        {39, QStringLiteral("a sufficient DirectX version is not installed")},
        {40, QStringLiteral("network timeout")},
        {41, QStringLiteral("unsupported file format")},
        {42, QStringLiteral("unavailable speaker")},
        {44, QStringLiteral("codec is not available/supported")},
        {46, QStringLiteral("the device is busy")},
        {48, QStringLiteral("unsupported protocol")},
        {49, QStringLiteral("access is denied")},
        {900, QStringLiteral("teaser error")},
        {901, QStringLiteral("teaser syntax invalid")},
        {902, QStringLiteral("too few upcoming tracks")},
        {1002, QStringLiteral("invalid user name/password")},
        {2100, QStringLiteral("invalid password")},
        {2101, QStringLiteral("missing or invalid SSL certificate")},
        {3002, QStringLiteral("hour file not found")},
        {3003, QStringLiteral("minute file not found")},
        {4001, QStringLiteral("unable to load video playback plugin")},
        {4002, QStringLiteral("unable to initialize video playback")},
        {4003, QStringLiteral("unable to initialize video media")},
        {4004, QStringLiteral("unable to initialize video player")},
    };
    return texts;
}

} // namespace

EAudioException::EAudioException(int32_t AErrCode)
    : Exception(QStringLiteral("AudioException Code %1").arg(AErrCode)), FErrCode(AErrCode)
{
}

// The base class gets the finished text, so the format is applied once, at construction.
EAudioException::EAudioException(int32_t AErrCode, const QString &AMessage)
    : Exception(FormatWithCode(AMessage, AErrCode)), FErrCode(AErrCode)
{
}

QString GetAudioErrorText(int32_t ACode, bool AAppendCode)
{
    // value() returns a copy, so appending the code leaves the shared table alone. An unlisted
    // code such as 4 gives "No description (4)" when the code is wanted.
    QString r = ErrorTexts().value(ACode, QStringLiteral("No description"));
    if (AAppendCode)
        r += QStringLiteral(" (%1)").arg(ACode);
    return r;
}
