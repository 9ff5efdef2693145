#include "playback/containers.h"

#include "playback/playlist.h"
#include "playback/reporting.h"
#include "playback/textfiles.h"
#include "playback/urlencoding.h"

namespace {

const QString kPrefix = QStringLiteral("container=");

// The encoded file list of an entry.
QString EncodedFileList(const QString &Text)
{
    QString t = Text;
    StripContainerHeader(t);
    return t;
}

} // namespace

QString MakeContainerText(const QStringList &Files)
{
    QStringList encoded;
    encoded.reserve(Files.size());
    for (const QString &f : Files)
        encoded << URLEncode(f);
    return kPrefix + encoded.join(u'|');
}

QString MakeContainerFromPlaylist(const TPlaylist &Playlist)
{
    QStringList files;
    for (int i = 0; i < Playlist.Count(); ++i)
        files << Playlist.GetPlaylistItem(i)->FN;
    return MakeContainerText(files);
}

void FindContainerProps(const QString &Text, int &APos, int &ALen)
{
    APos = -1;
    ALen = 0;
    const qsizetype bar = Text.indexOf(u'|');
    const QString head = bar >= 0 ? Text.left(bar) : Text;
    const qsizetype open = head.indexOf(u'<');
    if (open < 0)
        return;
    const qsizetype close = head.indexOf(u'>');
    if (close < open)
        return;
    APos = int(open);
    ALen = int(close - open + 1);
}

void StripContainerHeader(QString &Text)
{
    Text.remove(0, kPrefix.size());
    int pos, len;
    FindContainerProps(Text, pos, len);
    if (pos == 0 && len > 0)
        Text.remove(0, len);
}

namespace vc {

bool TryGetContainerFiles(const QString &Text, QStringList &AFiles, QString *AError)
{
    AFiles.clear();
    const QString list = EncodedFileList(Text);
    if (list.isEmpty())
        return true;
    QStringList files;
    for (const QString &part : list.split(u'|')) {
        QString name;
        if (!TryURLDecode(part, name, AError))
            return false;
        files << name;
    }
    AFiles = files;
    return true;
}

} // namespace vc

QStringList GetContainerFiles(const QString &Text)
{
    QStringList files;
    QString error;
    if (!vc::TryGetContainerFiles(Text, files, &error))
        throw EURLDecodeError(error);
    return files;
}

QString GetContainerFirstFile(const QString &Text)
{
    const QString list = EncodedFileList(Text);
    const qsizetype bar = list.indexOf(u'|');
    return URLDecode(bar >= 0 ? list.left(bar) : list);
}

int InsertContainerTracks(const QString &Text, TPlaylist &Playlist, int Position, bool Scheduled)
{
    QStringList files;
    QString error;
    if (!vc::TryGetContainerFiles(Text, files, &error)) {
        ReportPlaybackError(QStringLiteral("Container entry cannot be read: %1").arg(error));
        return -1;
    }
    const int parts = EncodedFileList(Text).isEmpty() ? 0 : int(files.size());
    TPlaylistAddParams params;
    params.Position = Position;
    params.Scheduled = Scheduled;
    Playlist.BeginUpdate();
    try {
        for (const QString &f : files) {
            Playlist.AddTrack(f, params);
            if (params.Position != -1)
                ++params.Position;
        }
    } catch (...) {
        Playlist.EndUpdate(1, true);
        throw;
    }
    Playlist.EndUpdate(1, true);
    return parts;
}

QStringList GetContainerProps(const QString &Text)
{
    int pos, len;
    FindContainerProps(Text, pos, len);
    if (pos < 0 || len < 2)
        return {};
    return vc::SplitTextLines(URLDecode(Text.mid(pos + 1, len - 2)).trimmed());
}

QString ContainerPropName(int Index)
{
    switch (Index) {
    case 0: return QStringLiteral("name");
    case 1: return QStringLiteral("color");
    default: return QString();
    }
}

QString GetContainerProp(const QString &Text, int Index)
{
    const QString name = ContainerPropName(Index);
    if (name.isEmpty())
        return QString();
    for (const QString &line : GetContainerProps(Text)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void SetContainerProp(QString &Text, int Index, const QString &Value)
{
    const QString name = ContainerPropName(Index);
    if (name.isEmpty())
        return;
    QStringList lines = GetContainerProps(Text);
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf(u'=');
        if (eq >= 0 && lines[i].left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    }
    if (Value.isEmpty()) {
        if (at >= 0)
            lines.removeAt(at);
    } else if (at >= 0) {
        lines[at] = name + u'=' + Value;
    } else {
        lines << name + u'=' + Value;
    }
    QString files = Text;
    StripContainerHeader(files);
    QString r = kPrefix;
    if (!lines.isEmpty())
        r += u'<' + URLEncode(lines.join(QStringLiteral("\r\n"))) + u'>';
    Text = r + files;
}
