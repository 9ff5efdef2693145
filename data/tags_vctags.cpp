/*
 * Loads the list of known track tags and their colours from an INI file, and filters, sorts, lays
 * out and paints the tags of a track, which are held as one tab-separated string. PaintTagsCell
 * only draws what LayoutTagsCell has computed from plain numbers and a text-measuring function.
 * Window sizes are read from and written to INI files as well: reading goes through ParseIni,
 * while writing edits the text lines in place so that other entries survive. The form position
 * file and the form callback are process-wide and guarded by GLock.
 */
#include "data/tags_vctags.h"

#include "core/boundedread.h"
#include "core/formatting.h"
#include "core/sysutils.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QModelIndex>
#include <QRegularExpression>
#include <QSet>
#include <QPainter>
#include <QSaveFile>
#include <QStringConverter>

#include <mutex>

namespace {

std::mutex GLock;
QString GFormPosFile;
TInitTagFormCallback GInitForm = nullptr;

const QChar Tab(u'\t');

// A section line "[name]": its name; empty when the line is not one.
bool SectionName(const QString &ALine, QString &AName)
{
    // The result, not the name, tells whether the line is a section: "[]" returns true with an
    // empty name, and AName is untouched on false. Spaces inside the brackets belong to the name.
    const QString t = ALine.trimmed();
    if (t.size() < 2 || !t.startsWith('[') || !t.endsWith(']'))
        return false;
    AName = t.mid(1, t.size() - 2);
    return true;
}

// The INI text as sections in order, each with its "key=value" lines; a section name that
// comes again (in any case) adds to the first.
struct TIniSection
{
    QString Name;
    QStringList Lines;
};

QList<TIniSection> ParseIni(const QString &AText)
{
    QList<TIniSection> out;
    int current = -1;
    // "\r\n" stands first in the pattern so that a Windows line end counts as one break, not two.
    for (const QString &raw : AText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        QString name;
        if (SectionName(raw, name)) {
            // Looks for an earlier section of this name, whose spelling is kept. "[Rock]",
            // "Color=1", "[ROCK]", "Color=2" give one section "Rock" with both lines, and IniValue
            // then finds 1.
            current = -1;
            for (int i = 0; i < out.size(); ++i)
                if (out.at(i).Name.compare(name, Qt::CaseInsensitive) == 0)
                    current = i;
            if (current < 0) {
                out.append({name, {}});
                current = int(out.size()) - 1;
            }
            continue;
        }
        // Lines before the first section have no owner and are dropped, as are blank ones.
        if (current >= 0 && !raw.trimmed().isEmpty())
            out[current].Lines.append(raw);
    }
    return out;
}

bool IniValue(const TIniSection &S, const QString &AKey, QString &AValue)
{
    // The first matching key wins. The value is everything after the first "=", spaces and further
    // "=" included; a line that begins with "=" has no key and is passed over.
    for (const QString &l : S.Lines) {
        const qsizetype eq = l.indexOf('=');
        if (eq > 0 && l.left(eq).trimmed().compare(AKey, Qt::CaseInsensitive) == 0) {
            AValue = l.mid(eq + 1);
            return true;
        }
    }
    return false;
}

bool IniInt(const TIniSection &S, const QString &AKey, int64_t &AValue)
{
    // AValue changes only on success, so a caller can put its default there beforehand; "W = 300 "
    // gives 300, while "W=wide" leaves the default.
    QString v;
    if (!IniValue(S, AKey, v))
        return false;
    bool ok = false;
    const qlonglong n = v.trimmed().toLongLong(&ok);
    if (ok)
        AValue = n;
    return ok;
}

QStringList SplitTags(const QString &ATrack)
{
    // Empty parts are kept, so an empty track text gives a list holding one empty string, not an
    // empty list.
    return ATrack.split(Tab);
}

} // namespace

bool TTagColorDictionary::TryGetValue(const QString &AName, TColor &AColor) const
{
    // The name is lowered before the lookup, so the map's keys have to be lower case for any
    // spelling to be found. On a miss AColor is unchanged.
    auto it = FMap.constFind(AName.toLower());
    if (it == FMap.constEnd())
        return false;
    AColor = it.value();
    return true;
}

TVcTrackTags TVcTags::LoadVcTrackTags(const QString &FN)
{
    TVcTrackTags out;
    // A list that does not exist yet is a normal case and gives no message; one that exists but
    // cannot be read does.
    if (!QFileInfo::exists(FN))
        return out;
    QByteArray bytes;
    QString error;
    if (!vc::ReadRegularFileOk(FN, vc::MaxIniFileBytes, bytes, &error)) {
        ShowErrorMessage(QStringLiteral("Unable to load list of tags: ") + error);
        return out;
    }
    for (const TIniSection &s : ParseIni(vc::DecodeTextWithBOM(bytes))) {
        int64_t color = 0xFFFFFF;
        TVcTrackTag tag;
        tag.Name = s.Name;
        // A missing or non-numeric colour falls back to white. The order of sections in the file
        // is kept, and it is also the order in which a track's tags are shown.
        tag.Color = IniInt(s, QStringLiteral("Color"), color) ? TColor(color) : TColor(0xFFFFFF);
        out.append(tag);
    }
    return out;
}

std::unique_ptr<TTagColorDictionary> TVcTags::GetTagColors(const QString &FN)
{
    auto d = std::make_unique<TTagColorDictionary>();
    // With repeated names the first colour stays, the same choice LayoutTagsCell makes when it
    // searches the list.
    for (const TVcTrackTag &t : LoadVcTrackTags(FN))
        if (!d->Contains(t.Name))
            d->Add(t.Name, t.Color);
    return d;
}

TColor TVcTags::GetTrackTagFontColor(TColor ABackColor)
{
    return ColorLuminance(ABackColor) < 150 ? TColor(0xFFFFFF) : TColor(0);
}

bool TVcTags::ContainsAllTags(const QStringList &ASearch, const QString &ATrack)
{
    // An empty search means no filter, so every track passes. Tags are compared whole and by exact
    // case: "Rock" matches neither "rock" nor "Rock Ballad".
    if (ASearch.isEmpty())
        return true;
    const QStringList tags = SplitTags(ATrack);
    for (const QString &s : ASearch)
        if (!tags.contains(s))
            return false;
    return true;
}

bool TVcTags::ContainsAnyTags(const QStringList &ASearch, const QString &ATrack)
{
    if (ASearch.isEmpty())
        return true;
    const QStringList tags = SplitTags(ATrack);
    for (const QString &s : ASearch)
        if (tags.contains(s))
            return true;
    return false;
}

bool TVcTags::ContainsNoneOfTags(const QStringList &ASearch, const QString &ATrack)
{
    // The empty search needs its own test here: ContainsAnyTags answers true for it, and negating
    // that would reject every track. A track without tags passes as well.
    if (ASearch.isEmpty() || ATrack.trimmed().isEmpty())
        return true;
    return !ContainsAnyTags(ASearch, ATrack);
}

void TVcTags::SortTagsStringList(QStringList &ATags, const QStringList &ATagsList)
{
    // The result is rebuilt from ATagsList, so it takes that list's order and spelling, and drops
    // duplicates and tags the list does not know. {"pop", "ROCK", "x"} with the list {"Rock",
    // "Pop"} becomes {"Rock", "Pop"}. The two arguments must not be the same list, because ATags
    // is cleared before ATagsList is walked.
    QSet<QString> lookup;
    for (const QString &t : ATags)
        lookup.insert(t.toLower());
    ATags.clear();
    QSet<QString> taken;
    for (const QString &m : ATagsList) {
        const QString key = m.toLower();
        if (lookup.contains(key) && !taken.contains(key)) {
            ATags.append(m);
            taken.insert(key);
        }
    }
}

void TVcTags::SortTagsStringList(QStringList &ATags, const TVcTrackTags &ATagsList)
{
    QStringList names;
    for (const TVcTrackTag &t : ATagsList)
        names << t.Name;
    SortTagsStringList(ATags, names);
}

void TVcTags::PaintTagsCell(QPainter *ACanvas, const QRect &ARect, const QFont &AFont, const QString &ATags,
                            const TVcTrackTags &ATagsList)
{
    const QFontMetrics fm(AFont);
    const vc::TTagChipLayout layout = vc::LayoutTagsCell(
        ATags, ATagsList, ARect.width(), ARect.height(), ScaleByDPI(4), ScaleByDPI(1),
        [&](const QString &S) { return fm.horizontalAdvance(S); }, fm.height());
    ACanvas->save();
    // "..." goes in the caller's text colour.
    const QPen textPen = ACanvas->pen();
    ACanvas->setClipRect(ARect);
    ACanvas->setFont(AFont);
    const int h = fm.height();
    for (const vc::TTagChip &c : layout.Chips) {
        const QRect r(ARect.left() + c.X, ARect.top() + layout.TextY, c.Width, h);
        ACanvas->fillRect(r, vc::TColorToQColor(c.Back));
        ACanvas->setPen(vc::TColorToQColor(c.Fore));
        ACanvas->drawText(r, Qt::AlignLeft | Qt::AlignTop, c.Text);
    }
    if (layout.Ellipsis) {
        ACanvas->setPen(textPen);
        // Drawing at a point places the baseline there, not the top, so the ascent is added to
        // bring the dots level with the chips, which are drawn into rectangles.
        ACanvas->drawText(QPoint(ARect.left() + layout.EllipsisX, ARect.top() + layout.TextY + fm.ascent()),
                          QStringLiteral("..."));
    }
    ACanvas->restore();
}

void TVcTags::SetFormPosFile(const QString &AFileName)
{
    std::lock_guard l(GLock);
    GFormPosFile = AFileName;
}

QString TVcTags::FormPosFile()
{
    std::lock_guard l(GLock);
    return GFormPosFile;
}

void TVcTags::SetInitFormCallback(TInitTagFormCallback ACallback)
{
    std::lock_guard l(GLock);
    GInitForm = ACallback;
}

bool TVcTags::HasInitFormCallback()
{
    std::lock_guard l(GLock);
    return GInitForm != nullptr;
}

void TVcTags::CallInitFormCallback(QWidget *AForm)
{
    TInitTagFormCallback cb;
    {
        // The pointer is copied under the lock and called after it is released. GLock is not
        // recursive, so a callback that asked for FormPosFile while it was held would deadlock.
        std::lock_guard l(GLock);
        cb = GInitForm;
    }
    if (cb)
        cb(AForm);
}

namespace vc {

TTagChipLayout LayoutTagsCell(const QString &ATags, const TVcTrackTags &ATagsList, int ACellWidth,
                              int ACellHeight, int AGap, int AOnePixel,
                              const std::function<int(const QString &)> &ATextWidth, int ATextHeight)
{
    TTagChipLayout out;
    QStringList tags = ATags.split(Tab, Qt::SkipEmptyParts);
    TVcTags::SortTagsStringList(tags, ATagsList);
    // Centres the text line: a cell height of 20 and a text height of 14 give 3. The value goes
    // negative when the text is taller than the cell.
    out.TextY = (ACellHeight - ATextHeight) / 2;
    int x = AGap;
    for (const QString &name : tags) {
        TTagChip c;
        // The spaces are the chip's inner padding; they are measured with the name and so count in
        // its width.
        c.Text = QStringLiteral(" %1 ").arg(name);
        c.Width = ATextWidth(c.Text);
        // Stops at the first chip that does not fit, even if a later one would. With gap 4, pixel
        // 1, cell width 100 and chips of 40, 40 and 30, the first two sit at 4 and 48; the third
        // would end at 122, so the dots go to 92 - 4 + 1 = 89.
        if (x + c.Width > ACellWidth) {
            out.Ellipsis = true;
            out.EllipsisX = x - AGap + AOnePixel;
            break;
        }
        c.X = x;
        c.Back = 0xFFFFFF;
        for (const TVcTrackTag &t : ATagsList)
            if (t.Name == name) {
                // An exact comparison is enough because SortTagsStringList has already given the
                // names the list's spelling.
                c.Back = t.Color;
                break;
            }
        c.Fore = TVcTags::GetTrackTagFontColor(c.Back);
        out.Chips.append(c);
        x += c.Width + AGap;
    }
    return out;
}

QString DecodeTextWithBOM(const QByteArray &ABytes)
{
    // The mark chooses the encoding and is cut off before decoding, three bytes for UTF-8 and two
    // for UTF-16. Text without a mark is taken as ANSI, even if it happens to be UTF-8.
    if (ABytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(ABytes.mid(3));
    if (ABytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringConverter::Utf16LE);
        return d.decode(ABytes.mid(2));
    }
    if (ABytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringConverter::Utf16BE);
        return d.decode(ABytes.mid(2));
    }
    return vc::AnsiToString(ABytes);
}

void ReadIniSize(const QString &AFile, const QString &ASection, int &AWidth, int &AHeight)
{
    // AWidth and AHeight are set separately and only from a valid number, so callers fill in
    // defaults first; a missing file, section or key leaves them as they were.
    QFile f(AFile);
    if (!f.open(QIODevice::ReadOnly))
        return;
    for (const TIniSection &s : ParseIni(DecodeTextWithBOM(f.readAll()))) {
        if (s.Name.compare(ASection, Qt::CaseInsensitive) != 0)
            continue;
        int64_t v;
        if (IniInt(s, QStringLiteral("W"), v))
            AWidth = int(v);
        if (IniInt(s, QStringLiteral("H"), v))
            AHeight = int(v);
    }
}

bool WriteIniSize(const QString &AFile, const QString &ASection, int AWidth, int AHeight)
{
    QByteArray bytes;
    // A file that is there but cannot be read is not written over.
    const vc::TFileReadResult read = vc::ReadRegularFile(AFile, vc::MaxIniFileBytes, bytes);
    if (read != vc::TFileReadResult::frOk && read != vc::TFileReadResult::frNotFound)
        return false;
    // The file keeps its encoding; a new one is UTF-8 with a byte-order mark.
    enum { Ansi, Utf8, Utf16LE, Utf16BE } enc = bytes.isEmpty() ? Utf8 : Ansi;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        enc = Utf8;
    else if (bytes.startsWith("\xFF\xFE"))
        enc = Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        enc = Utf16BE;
    QStringList lines = DecodeTextWithBOM(bytes).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Drops the empty piece that the final line break yields, and any blank lines before it;
    // otherwise the file would grow by a line with each save.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Find the section and set its two keys, or add the section at the end.
    int start = -1, end = int(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (!SectionName(lines.at(i), name))
            continue;
        // Tested before the name, so the next header of any name ends the section. If the section
        // is repeated, the first one is edited, which is also where ReadIniSize looks first.
        if (start >= 0) {
            end = i;
            break;
        }
        if (name.compare(ASection, Qt::CaseInsensitive) == 0)
            start = i;
    }
    const QString values[2] = {QString::number(AWidth), QString::number(AHeight)};
    const QString keys[2] = {QStringLiteral("W"), QStringLiteral("H")};
    if (start < 0) {
        lines << QStringLiteral("[%1]").arg(ASection);
        for (int k = 0; k < 2; ++k)
            lines << keys[k] + '=' + values[k];
    } else {
        for (int k = 0; k < 2; ++k) {
            bool found = false;
            for (int i = start + 1; i < end; ++i) {
                const qsizetype eq = lines.at(i).indexOf('=');
                if (eq > 0 && lines.at(i).left(eq).trimmed().compare(keys[k], Qt::CaseInsensitive) == 0) {
                    // Only the first line with the key is replaced, matching IniValue, which reads
                    // the first.
                    lines[i] = keys[k] + '=' + values[k];
                    found = true;
                    break;
                }
            }
            if (!found) {
                // After the section's last non-empty line.
                int at = end;
                // Blank lines before the next header stay behind the new key. For "[Form]", "",
                // "[Other]" the result is "[Form]", "W=…", "H=…", "", "[Other]".
                while (at > start + 1 && lines.at(at - 1).trimmed().isEmpty())
                    --at;
                lines.insert(at, keys[k] + '=' + values[k]);
                // The section has grown by one line; without this the pass for "H" would stop one
                // line short of the section's end.
                ++end;
            }
        }
    }
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QByteArray out;
    switch (enc) {
    case Utf8: out = QByteArray("\xEF\xBB\xBF") + text.toUtf8(); break;
    case Utf16LE: {
        // The encoder writes the byte-order mark itself, so none is added by hand as in the UTF-8
        // case.
        QStringEncoder e(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        out = e.encode(text);
        break;
    }
    case Utf16BE: {
        QStringEncoder e(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
        out = e.encode(text);
        break;
    }
    case Ansi: out = vc::StringToAnsi(text); break;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves the old file whole. commit also returns false after a failed write, which is why the
    // result of write is not tested.
    QSaveFile f(AFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(out);
    return f.commit();
}

} // namespace vc
