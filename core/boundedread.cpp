/*
 * Reads a small file whole under a byte cap and turns its bytes into text and lines.
 * ReadRegularFile opens the name once and makes its checks and reads on that descriptor, so a file
 * swapped in under the same name midway cannot slip past them. Its bytes can go to
 * DecodeTextBytes, and the resulting text to SplitTextLines; the three share no state.
 */
#include "core/boundedread.h"

#include "core/formatting.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc {
namespace {

// Hands ACode back unchanged, so a failing check can report and return in one statement. With a
// null AError the text is dropped.
TFileReadResult Fail(TFileReadResult ACode, const QString &AFileName, const QString &AReason, QString *AError)
{
    if (AError)
        *AError = QStringLiteral("\"%1\" cannot be read: %2").arg(AFileName, AReason);
    return ACode;
}

QString ErrnoText(int AErr)
{
    return QString::fromLocal8Bit(std::strerror(AErr));
}

} // namespace

QString DecodeTextBytes(const QByteArray &ABytes)
{
    // Bytes that follow a recognised mark are decoded as that encoding without an error test, so
    // there is no ANSI fallback on this path.
    if (auto bom = QStringConverter::encodingForData(ABytes)) {
        QStringDecoder dec(*bom);
        return dec.decode(ABytes);
    }
    // Stateless makes a sequence cut off at the end count as an error. Otherwise the decoder would
    // hold it back for a next call, and text ending in a lone 0xE9 would not reach the ANSI
    // fallback.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(ABytes);
    return utf8.hasError() ? AnsiToString(ABytes) : text;
}

TFileReadResult ReadRegularFile(const QString &AFileName, qint64 AMaxBytes, QByteArray &AData, QString *AError)
{
    if (AFileName.isEmpty())
        return Fail(TFileReadResult::frNotFound, AFileName, QStringLiteral("no file name"), AError);
    const QByteArray path = QFile::encodeName(AFileName);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved at once, since later calls may overwrite errno.
        const int err = errno;
        return Fail(err == ENOENT || err == ENOTDIR ? TFileReadResult::frNotFound : TFileReadResult::frReadError,
                    AFileName, ErrnoText(err), AError);
    }
    // Closes the descriptor on every return below, the failures included.
    struct FdCloser
    {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return Fail(TFileReadResult::frReadError, AFileName, ErrnoText(errno), AError);
    if (!S_ISREG(st.st_mode))
        return Fail(TFileReadResult::frNotRegular, AFileName, QStringLiteral("not a regular file"), AError);
    if (st.st_size > AMaxBytes)
        return Fail(TFileReadResult::frTooLarge, AFileName,
                    QStringLiteral("larger than %1 bytes").arg(AMaxBytes), AError);
    // A regular file: back to ordinary blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    // The file may grow while it is read: never read more than the cap.
    QByteArray data;
    // The spare byte lets an unchanged file meet its end without a resize: 10 bytes get a buffer
    // of 11, the first read can fill 10 and the next returns 0. At exactly the cap, it is the byte
    // that reveals growth.
    data.resize(qsizetype(qMin<qint64>(st.st_size, AMaxBytes)) + 1);
    qsizetype got = 0;
    for (;;) {
        if (got == data.size()) {
            if (got > AMaxBytes)
                return Fail(TFileReadResult::frTooLarge, AFileName,
                            QStringLiteral("larger than %1 bytes").arg(AMaxBytes), AError);
            // Reached only while got is within the cap, so the new size is larger than got and the
            // next read has room.
            data.resize(qMin<qsizetype>(qsizetype(AMaxBytes) + 1, data.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0) {
            // A signal interrupted the read before any data came; got is unchanged, so the same
            // read is repeated.
            if (errno == EINTR)
                continue;
            return Fail(TFileReadResult::frReadError, AFileName, ErrnoText(errno), AError);
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > AMaxBytes)
        return Fail(TFileReadResult::frTooLarge, AFileName, QStringLiteral("larger than %1 bytes").arg(AMaxBytes),
                    AError);
    data.truncate(got);
    AData = std::move(data);
    return TFileReadResult::frOk;
}

QStringList SplitTextLines(const QString &AText)
{
    QStringList lines;
    // A byte-order mark left at the start is never part of the first line.
    qsizetype start = AText.startsWith(QChar(0xFEFF)) ? 1 : 0;
    const qsizetype n = AText.size();
    for (qsizetype i = start; i < n; ++i) {
        const QChar c = AText.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << AText.mid(start, i - start);
            // CR LF counts as one break, while "a\n\nb" still gives "a", an empty line and "b".
            if (c == u'\r' && i + 1 < n && AText.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << AText.mid(start);
    return lines;
}

} // namespace vc
