#include "data/tags_ape.h"

#include "platform/taglib/tl_check.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

namespace {

constexpr int FooterSize = 32;
constexpr int ID3v1Size = 128;
constexpr uint32_t FlagHasHeader = 0x80000000u;
constexpr uint32_t FlagIsHeader = 0x20000000u;

uint32_t U32(const char *p)
{
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}

void PutU32(QByteArray &B, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        B.append(char((V >> (8 * i)) & 0xFF));
}

void SetError(QString *AError, const QString &AText)
{
    if (AError)
        *AError = AText;
}

QByteArray ReadAt(QFile &F, qint64 APos, qint64 ALen)
{
    if (APos < 0 || ALen <= 0 || !F.seek(APos))
        return {};
    return F.read(ALen);
}

// Where the blocks that stay after the APE tag begin: an ID3v1 block, and a Lyrics3v2
// block before it. An APE footer at the very end wins: a tag whose own bytes hold "TAG"
// 128 bytes before the end (a 131-byte tag has its header's "APETAGEX" there) is no
// ID3v1 block.
qint64 TailOf(QFile &F, qint64 ASize)
{
    if (IsApeFooter(ReadAt(F, ASize - FooterSize, FooterSize)))
        return ASize;
    qint64 tail = ASize;
    if (ASize >= ID3v1Size && ReadAt(F, ASize - ID3v1Size, 3) == "TAG")
        tail = ASize - ID3v1Size;
    // Lyrics3v2: "LYRICSBEGIN" ... six digits of size, "LYRICS200".
    const QByteArray end = ReadAt(F, tail - 15, 15);
    if (end.size() == 15 && end.endsWith("LYRICS200")) {
        bool ok = false;
        const qint64 len = end.left(6).toLongLong(&ok);
        const qint64 start = tail - 15 - len;
        if (ok && len >= 11 && start >= 0 && ReadAt(F, start, 11) == "LYRICSBEGIN")
            tail = start;
    }
    return tail;
}

// Whether the file begins with an ID3v2 tag whose stated size runs past the file's end: a
// tag appended to it would lie inside that ID3v2 tag for every reader that trusts the size.
bool ID3v2RunsPastEnd(QFile &F, qint64 ASize)
{
    const QByteArray h = ReadAt(F, 0, 10);
    if (h.size() < 10 || !h.startsWith("ID3"))
        return false;
    qint64 len = 10;
    for (int i = 6; i < 10; ++i)
        len += qint64(uint8_t(h[i]) & 0x7F) << (7 * (9 - i));
    if (uint8_t(h[5]) & 0x10)
        len += 10; // a footer
    return len > ASize;
}

// Reads items from AData; false at an item that runs past the data or breaks a limit.
bool ReadItems(const QByteArray &AData, qsizetype &APos, QList<TApeItem> &AItems)
{
    if (AData.size() - APos < 8)
        return false;
    const uint32_t len = U32(AData.constData() + APos);
    const uint32_t itemFlags = U32(AData.constData() + APos + 4);
    const qsizetype keyPos = APos + 8;
    const qsizetype zero = AData.indexOf('\0', keyPos);
    if (zero < 0 || zero == keyPos || zero - keyPos > MaxApeKeySize || len > uint32_t(MaxApeValueSize) ||
        qint64(len) > AData.size() - zero - 1)
        return false;
    TApeItem item;
    // Blanks around a key are not part of it, but a key of blanks only is read as written:
    // written back empty, it would be a tag no reader takes.
    const QString written = QString::fromUtf8(AData.constData() + keyPos, zero - keyPos);
    item.Key = written.trimmed();
    if (item.Key.isEmpty())
        item.Key = written;
    item.Flags = itemFlags;
    item.Value = AData.mid(zero + 1, len);
    AItems.append(item);
    APos = zero + 1 + len;
    return true;
}

// Finds the tag of an open file; reads its items when AItems is given.
TApeLayout Locate(QFile &F, QList<TApeItem> *AItems)
{
    TApeLayout L;
    L.FileSize = F.size();
    L.TagStart = L.TailStart = TailOf(F, L.FileSize);
    const qint64 footerPos = L.TailStart - FooterSize;
    if (footerPos < 0)
        return L;
    QByteArray footer;
    if (!F.seek(footerPos) || (footer = F.read(FooterSize)).size() != FooterSize) {
        L.Readable = false;
        L.Error = F.errorString();
        return L;
    }
    if (!IsApeFooter(footer))
        return L;
    L.Present = true;
    const uint32_t version = U32(footer.constData() + 8);
    const uint32_t size = U32(footer.constData() + 12); // items and footer
    const uint32_t count = U32(footer.constData() + 16);
    const uint32_t flags = U32(footer.constData() + 20);
    const qint64 itemsStart = L.TailStart - qint64(size);
    // An APE tag with a big item count is still a tag: its size, not its count, bounds it.
    if ((version != 1000 && version != 2000) || size < uint32_t(FooterSize) ||
        qint64(size) > MaxApeTagSize + FooterSize || itemsStart < 0) {
        L.Readable = false;
        L.Error = QStringLiteral("The APE tag of %1 is damaged.").arg(F.fileName());
        return L;
    }
    // The header is part of the tag only where it really is: a flag alone must not make a
    // store cut 32 bytes of what comes before.
    L.TagStart = itemsStart;
    if (flags & FlagHasHeader) {
        const QByteArray header = ReadAt(F, itemsStart - FooterSize, FooterSize);
        if (header.startsWith("APETAGEX") && (U32(header.constData() + 20) & FlagIsHeader))
            L.TagStart = itemsStart - FooterSize;
    }
    if (!AItems)
        return L;
    const QByteArray data = ReadAt(F, itemsStart, qint64(size) - FooterSize);
    if (data.size() != qint64(size) - FooterSize) {
        L.Readable = false;
        L.Error = QStringLiteral("The APE tag of %1 cannot be read.").arg(F.fileName());
        return L;
    }
    // The footer's count is a hint: a count one too high (items missing) reads the items
    // there, and items after a count too low are kept too, so a store loses none.
    qsizetype pos = 0;
    bool broken = false;
    while (pos < data.size()) {
        if (!ReadItems(data, pos, *AItems)) {
            broken = true;
            break;
        }
    }
    if (broken && AItems->size() < qsizetype(count)) {
        // Reading stopped early: what was read may be shown, but the tag must not be
        // written back, or the items after the stop would be lost.
        L.Readable = false;
        L.Error = QStringLiteral("The APE tag of %1 cannot be read in full.").arg(F.fileName());
    }
    return L;
}

} // namespace

bool IsApeFooter(const QByteArray &ALast32)
{
    return ALast32.size() == FooterSize && ALast32.startsWith("APETAGEX") &&
           !(U32(ALast32.constData() + 20) & FlagIsHeader);
}

int TApeTag::IndexOf(const QString &AKey) const
{
    for (int i = 0; i < Items.size(); ++i)
        if (Items.at(i).Key.compare(AKey, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QByteArray TApeTag::Value(const QString &AKey) const
{
    const int i = IndexOf(AKey);
    return i < 0 ? QByteArray() : Items.at(i).Value;
}

QString TApeTag::Text(const QString &AKey) const
{
    return QString::fromUtf8(Value(AKey));
}

void TApeTag::SetText(const QString &AKey, const QString &AText)
{
    if (AText.isEmpty()) {
        Remove(AKey);
        return;
    }
    TApeItem item;
    item.Key = AKey;
    item.Value = AText.toUtf8();
    const int i = IndexOf(AKey);
    if (i < 0)
        Items.append(item);
    else
        Items[i] = item;
}

void TApeTag::Remove(const QString &AKey)
{
    for (int i = Items.size() - 1; i >= 0; --i)
        if (Items.at(i).Key.compare(AKey, Qt::CaseInsensitive) == 0)
            Items.removeAt(i);
}

bool ReadApeTag(const QString &FN, TApeTag &ATag, QString *AError, bool AMissingIsEmpty, TApeLayout *ALayout)
{
    ATag.Items.clear();
    if (AMissingIsEmpty && !QFileInfo::exists(FN))
        return true;
    QFile f(FN);
    if (!f.open(QIODevice::ReadOnly)) {
        SetError(AError, f.errorString());
        return false;
    }
    const TApeLayout l = Locate(f, &ATag.Items);
    if (ALayout)
        *ALayout = l;
    if (!l.Readable) {
        SetError(AError, l.Error);
        return false;
    }
    return true;
}

QByteArray RenderApeTag(const TApeTag &ATag)
{
    QByteArray items;
    for (const TApeItem &i : ATag.Items) {
        PutU32(items, uint32_t(i.Value.size()));
        PutU32(items, i.Flags);
        items.append(i.Key.toUtf8());
        items.append('\0');
        items.append(i.Value);
    }
    auto frame = [&](uint32_t AFlags) {
        QByteArray b("APETAGEX");
        PutU32(b, 2000);
        PutU32(b, uint32_t(items.size() + FooterSize));
        PutU32(b, uint32_t(ATag.Items.size()));
        PutU32(b, AFlags);
        b.append(8, '\0');
        return b;
    };
    return frame(FlagHasHeader | FlagIsHeader) + items + frame(FlagHasHeader);
}

bool WriteApeTag(const QString &FN, const TApeTag &ATag, QString *AError)
{
    // An empty key, or one with a zero byte, would end the items where a reader looks for
    // the next one: such a tag is never written.
    for (const TApeItem &i : ATag.Items)
        if (i.Key.isEmpty() || i.Key.contains(QChar(0))) {
            SetError(AError, QStringLiteral("APE tag item without a valid key."));
            return false;
        }
    const QByteArray tag = ATag.Items.isEmpty() ? QByteArray() : RenderApeTag(ATag);
    if (tag.size() - FooterSize > MaxApeTagSize) {
        SetError(AError, QStringLiteral("APE tag size too large."));
        return false;
    }
    // The file behind a link is the one rewritten.
    const QFileInfo fi(FN);
    const QString target = fi.exists() ? fi.canonicalFilePath() : fi.absoluteFilePath();
    QFile::Permissions perms;
    QByteArray prefixTail;
    qint64 cut = 0, tailStart = 0, size = 0;
    QFile in(target);
    if (fi.exists()) {
        perms = in.permissions();
        if (!(perms & QFileDevice::WriteOwner) && !in.setPermissions(perms | QFileDevice::WriteOwner)) {
            SetError(AError, QStringLiteral("Can not remove read only attribute."));
            return false;
        }
        perms |= QFileDevice::WriteOwner;
        if (!in.open(QIODevice::ReadOnly)) {
            SetError(AError, in.errorString());
            return false;
        }
        const TApeLayout l = Locate(in, nullptr);
        if (!l.Readable) {
            SetError(AError, l.Error);
            return false;
        }
        if (!tag.isEmpty() && ID3v2RunsPastEnd(in, l.FileSize)) {
            SetError(AError, QStringLiteral("The ID3v2 tag of %1 is longer than the file.").arg(target));
            return false;
        }
        // The tags of a file cut short are refused; so is a tag after it.
        if (!tag.isEmpty()) {
            const QString problem = vc::taglib::AppendedTagProblem(target);
            if (!problem.isEmpty()) {
                SetError(AError, QStringLiteral("The tags of %1 cannot be read in full (%2).").arg(target, problem));
                return false;
            }
        }
        cut = l.TagStart;
        tailStart = l.TailStart;
        size = l.FileSize;
        if (!l.Present && tag.isEmpty())
            return true; // no tag to remove
    }

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        SetError(AError, out.errorString());
        return false;
    }
    // Everything before the tag, as it was.
    char last = 1;
    if (in.isOpen()) {
        in.seek(0);
        qint64 left = cut;
        QByteArray buf;
        while (left > 0) {
            buf = in.read(std::min<qint64>(left, 1 << 20));
            if (buf.isEmpty()) {
                SetError(AError, in.errorString());
                out.cancelWriting();
                return false;
            }
            out.write(buf);
            left -= buf.size();
            last = buf.back();
        }
    }
    // A WMA file ending in a zero byte gets one more byte before a tag that is appended.
    if (!tag.isEmpty() && cut > 0 && last == 0 && target.endsWith(QLatin1String(".wma"), Qt::CaseInsensitive))
        out.write("\x1e", 1);
    out.write(tag);
    if (in.isOpen() && tailStart < size) {
        in.seek(tailStart);
        out.write(in.read(size - tailStart));
    }
    in.close();
    if (!out.commit()) {
        SetError(AError, out.errorString());
        return false;
    }
    if (perms)
        QFile::setPermissions(target, perms);
    return true;
}
