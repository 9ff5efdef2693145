#include "data/tags_ape.h"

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

// Finds the tag of an open file; reads its items when AItems is given.
TApeLayout Locate(QFile &F, QList<TApeItem> *AItems)
{
    TApeLayout L;
    L.FileSize = F.size();
    L.TagStart = L.TailStart = L.FileSize;
    if (L.FileSize >= ID3v1Size && F.seek(L.FileSize - ID3v1Size) && F.read(3) == "TAG")
        L.TagStart = L.TailStart = L.FileSize - ID3v1Size;
    const qint64 footerPos = L.TailStart - FooterSize;
    if (footerPos < 0)
        return L;
    QByteArray footer;
    if (!F.seek(footerPos) || (footer = F.read(FooterSize)).size() != FooterSize) {
        L.Readable = false;
        L.Error = F.errorString();
        return L;
    }
    if (!footer.startsWith("APETAGEX"))
        return L;
    L.Present = true;
    const uint32_t version = U32(footer.constData() + 8);
    const uint32_t size = U32(footer.constData() + 12); // items and footer
    const uint32_t count = U32(footer.constData() + 16);
    const uint32_t flags = U32(footer.constData() + 20);
    const qint64 header = (flags & FlagHasHeader) ? FooterSize : 0;
    const qint64 start = L.TailStart - qint64(size) - header;
    // An APE tag with a big item count is still a tag: its size, not its count, bounds it.
    if ((version != 1000 && version != 2000) || size < uint32_t(FooterSize) ||
        qint64(size) > MaxApeTagSize + FooterSize || start < 0) {
        L.Readable = false;
        L.Error = QStringLiteral("The APE tag of %1 is damaged.").arg(F.fileName());
        return L;
    }
    L.TagStart = start;
    if (!AItems)
        return L;
    const qint64 itemsStart = L.TailStart - qint64(size);
    QByteArray data;
    if (!F.seek(itemsStart) || (data = F.read(qint64(size) - FooterSize)).size() != qint64(size) - FooterSize) {
        L.Readable = false;
        L.Error = QStringLiteral("The APE tag of %1 cannot be read.").arg(F.fileName());
        return L;
    }
    qsizetype pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (data.size() - pos < 8)
            break;
        const uint32_t len = U32(data.constData() + pos);
        const uint32_t itemFlags = U32(data.constData() + pos + 4);
        pos += 8;
        const qsizetype zero = data.indexOf('\0', pos);
        if (zero < 0 || zero - pos > MaxApeKeySize || len > uint32_t(MaxApeValueSize) ||
            qint64(len) > data.size() - zero - 1) {
            pos = -1;
            break;
        }
        TApeItem item;
        item.Key = QString::fromUtf8(data.constData() + pos, zero - pos).trimmed();
        item.Flags = itemFlags;
        item.Value = data.mid(zero + 1, len);
        AItems->append(item);
        pos = zero + 1 + len;
    }
    if (pos < 0 || AItems->size() != qsizetype(count)) {
        // Reading stopped early: what was read may be shown, but the tag must not be
        // written back, or the items after the stop would be lost.
        L.Readable = false;
        L.Error = QStringLiteral("The APE tag of %1 cannot be read in full.").arg(F.fileName());
    }
    return L;
}

} // namespace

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
