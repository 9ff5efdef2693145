/*
 * Routes TagLib's 8-bit tag text through iconv, in one code page shared by the whole process.
 * Handler objects registered once with TagLib pass bytes to DecodeCodePage and text to
 * EncodeCodePage. Both look up the code page on each call, so a later InstallCodePage takes effect
 * without registering again. Text crosses between Qt and TagLib as UTF-8.
 */
#include "platform/taglib/tl_codepage.h"

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace vc::taglib {

namespace {

// Guards GCodePage alone; conversions copy the number out and run iconv without holding the lock.
std::mutex GLock;
uint32_t GCodePage = 1252;

QString IconvName(uint32_t ACodePage)
{
    if (ACodePage == 65001)
        return QStringLiteral("UTF-8");
    return QStringLiteral("CP%1").arg(ACodePage);
}

bool CanConvert(uint32_t ACodePage)
{
    iconv_t cd = iconv_open("UTF-8", IconvName(ACodePage).toLatin1().constData());
    if (cd == iconv_t(-1))
        return false;
    iconv_close(cd);
    return true;
}

// Runs iconv over the whole input; an unconvertible or broken sequence puts AReplacement
// into the output and skips one input byte (or character).
QByteArray Convert(const char *ATo, const char *AFrom, const QByteArray &AIn, int AInStep,
                   const QByteArray &AReplacement)
{
    iconv_t cd = iconv_open(ATo, AFrom);
    if (cd == iconv_t(-1))
        return {};
    QByteArray out;
    out.reserve(AIn.size() * 2 + 8);
    char *in = const_cast<char *>(AIn.constData());
    size_t inLeft = size_t(AIn.size());
    char buf[1024];
    while (inLeft > 0) {
        char *o = buf;
        size_t oLeft = sizeof buf;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // Appended before the error check, because a call that fails may already have converted
        // the text ahead of the bad sequence.
        out.append(buf, qsizetype(sizeof buf - oLeft));
        // E2BIG only means buf is full: iconv has moved in and inLeft forward, so the next round
        // continues from there. After other errors in stands at the bad sequence and must be moved
        // by hand, or the loop would never end. In code page 1252 the bytes 41 81 42 become "A?B".
        if (r == size_t(-1) && errno != E2BIG) {
            out.append(AReplacement);
            // inLeft is unsigned, so a step beyond a cut-off last unit would wrap it to a huge
            // count.
            const size_t skip = std::min(inLeft, size_t(AInStep));
            in += skip;
            inLeft -= skip;
        }
    }
    // A call without input flushes what a stateful encoding still owes, such as a closing shift
    // sequence.
    char *o = buf;
    size_t oLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, qsizetype(sizeof buf - oLeft));
    iconv_close(cd);
    return out;
}

// Text fields end at their first zero byte.
QByteArray UpToZero(const TagLib::ByteVector &V)
{
    QByteArray b(V.data(), qsizetype(V.size()));
    const qsizetype z = b.indexOf('\0');
    return z < 0 ? b : b.left(z);
}

TagLib::String ToTL(const QString &S)
{
    return TagLib::String(S.toUtf8().constData(), TagLib::String::UTF8);
}

QString FromTL(const TagLib::String &S)
{
    // The pointer belongs to S, so the text is copied at once.
    return QString::fromUtf8(S.toCString(true));
}

class TID3v1Handler : public TagLib::ID3v1::StringHandler
{
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override
    {
        // ID3v1 fields have a fixed width and may be padded with spaces instead of zeros, hence
        // the trimming.
        return ToTL(DecodeCodePage(UpToZero(data)).trimmed());
    }
    TagLib::ByteVector render(const TagLib::String &s) const override
    {
        const QByteArray b = EncodeCodePage(FromTL(s));
        return TagLib::ByteVector(b.constData(), unsigned(b.size()));
    }
};

// Covers reading only; it has no render counterpart.
class TLatin1Handler : public TagLib::ID3v2::Latin1StringHandler
{
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override
    {
        return ToTL(DecodeCodePage(UpToZero(data)));
    }
};

class TInfoHandler : public TagLib::RIFF::Info::StringHandler
{
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override
    {
        return ToTL(DecodeCodePage(UpToZero(data)));
    }
    TagLib::ByteVector render(const TagLib::String &s) const override
    {
        const QByteArray b = EncodeCodePage(FromTL(s));
        return TagLib::ByteVector(b.constData(), unsigned(b.size()));
    }
};

// TagLib keeps bare pointers to these and does not own them, so they must outlive every use of its
// tags.
TID3v1Handler GID3v1Handler;
TLatin1Handler GLatin1Handler;
TInfoHandler GInfoHandler;
std::once_flag GInstalled;

} // namespace

void EnsureCodePageHandlers()
{
    std::call_once(GInstalled, [] {
        TagLib::ID3v1::Tag::setStringHandler(&GID3v1Handler);
        TagLib::ID3v2::Tag::setLatin1StringHandler(&GLatin1Handler);
        TagLib::RIFF::Info::Tag::setStringHandler(&GInfoHandler);
    });
}

void InstallCodePage(uint32_t ACodePage)
{
    uint32_t cp = ACodePage == 0 ? 1252 : ACodePage;
    // Tested before the number is stored, so CurrentCodePage reports the fallback, not the
    // rejected value.
    if (!CanConvert(cp))
        cp = 1252;
    {
        std::lock_guard lock(GLock);
        GCodePage = cp;
    }
    EnsureCodePageHandlers();
}

uint32_t CurrentCodePage()
{
    std::lock_guard lock(GLock);
    return GCodePage;
}

QString DecodeCodePage(const QByteArray &ABytes)
{
    if (ABytes.isEmpty())
        return {};
    const QByteArray name = IconvName(CurrentCodePage()).toLatin1();
    // "?" for a byte the code page does not define.
    const QByteArray utf16 = Convert("UTF-16LE", name.constData(), ABytes, 1, QByteArray("?\0", 2));
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(utf16.constData()), utf16.size() / 2);
}

QByteArray EncodeCodePage(const QString &AText)
{
    if (AText.isEmpty())
        return {};
    const QByteArray name = IconvName(CurrentCodePage()).toLatin1();
    // Wraps the UTF-16 units as raw bytes, two per unit, which is why the step passed to Convert
    // is 2.
    const QByteArray in(reinterpret_cast<const char *>(AText.utf16()), AText.size() * 2);
    return Convert(name.constData(), "UTF-16LE", in, 2, QByteArray("?"));
}

} // namespace vc::taglib
