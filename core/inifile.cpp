/*
 * Parses INI text into a list of sections, each with a list of key and value pairs, and writes it
 * back. The lists keep file order, while a case-folded index beside each maps a name to its place
 * in the list, so every entry added to a list needs its index entry. Load and LoadData replace the
 * whole content; reads go through the two Find methods, and writes change only memory until Save
 * is called.
 */
#include "core/inifile.h"

#include "core/boundedread.h"
#include "core/formatting.h"
#include "core/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace vc {

namespace {

bool HasLineBreak(const QString &s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

bool BlankAtEnds(const QString &s)
{
    return !s.isEmpty() && (s.front().isSpace() || s.back().isSpace());
}

// A value as the reader gets it back: it trims the line and strips one pair of quotes.
QString QuotedIfNeeded(const QString &v)
{
    // The value `"a"` is written as `""a""`; the reader strips one pair and gets `"a"` back. A
    // single quote mark alone is no pair, which is why the size is tested.
    const bool pair = v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) ||
                                        (v.startsWith(u'\'') && v.endsWith(u'\'')));
    return BlankAtEnds(v) || pair ? QLatin1Char('"') + v + QLatin1Char('"') : v;
}

QString FoldedName(const QString &AName);

} // namespace

bool TIniFile::Load(const QString &AFileName, TQuotes AQuotes)
{
    // Cleared before reading, so a failed load does not leave the previous file's content behind.
    FSections.clear();
    FIndex.Clear();
    QByteArray data;
    if (!ReadRegularFileOk(AFileName, MaxIniFileBytes, data))
        return false;
    LoadData(data, AQuotes);
    return true;
}

void TIniFile::LoadData(const QByteArray &data, TQuotes AQuotes)
{
    FSections.clear();
    FIndex.Clear();
    QString text;
    if (data.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(data.mid(3));
    } else if (data.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringConverter::Utf16LE);
        text = d(data.mid(2));
    } else if (data.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringConverter::Utf16BE);
        text = d(data.mid(2));
    } else {
        QStringDecoder d(QStringConverter::Utf8);
        // The assignment to a QString runs the decoder; only after it does hasError mean anything.
        text = d(data);
        if (d.hasError()) // an old file in the 8-bit code page
            text = AnsiToString(data);
    }
    // An event list repeats the same keys, and mostly the same short values, in thousands
    // of sections: each such text is made once and shared, and the lines are read in place.
    QHash<QString, std::pair<QString, QString>> keys; // as written: itself and case-folded
    QHash<QString, QString> shortValues;
    // Wraps the text without copying it, so a probe is valid only while text lives. It is used
    // just for lookups; what gets stored is a copy of its own.
    const auto probe = [](QStringView AText) { return QString::fromRawData(AText.data(), AText.size()); };
    TSection *cur = nullptr;
    qsizetype lastKeys = 0;
    const QStringView all(text);
    for (qsizetype from = 0; from < all.size();) {
        qsizetype nl = all.indexOf(u'\n', from);
        // A last line without a line end runs to the end of the text. In CRLF files, trimming
        // removes the leftover CR.
        if (nl < 0)
            nl = all.size();
        const QStringView line = all.mid(from, nl - from).trimmed();
        from = nl + 1;
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // Read before FindOrAdd, which may append to FSections and move its elements, leaving
            // the old cur dangling.
            if (cur)
                lastKeys = cur->Keys.size();
            // For "[Main]" close is 5, so 4 characters from place 1 are taken. Without a closing
            // bracket, -1 takes the rest of the line.
            cur = &FindOrAdd(line.mid(1, close < 0 ? -1 : close - 1).trimmed().toString());
            // A section name that comes up again continues the earlier section. For a new one, the
            // previous section's key count serves as a guess at the size.
            if (cur->Keys.isEmpty()) {
                cur->Keys.reserve(lastKeys);
                cur->KeyIndex.Folded.reserve(lastKeys);
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines before the first section, lines without "=" (-1) and lines with nothing
        // before it (0).
        if (!cur || eq <= 0)
            continue;
        const QStringView keyText = line.left(eq).trimmed();
        // Only the first "=" separates, so "a=b=c" gives the key "a" and the value "b=c".
        QStringView valueText = line.mid(eq + 1).trimmed();
        if (AQuotes == TQuotes::StripQuotes && valueText.size() >= 2 &&
            ((valueText.startsWith(u'"') && valueText.endsWith(u'"')) ||
             (valueText.startsWith(u'\'') && valueText.endsWith(u'\''))))
            valueText = valueText.mid(1, valueText.size() - 2);
        auto k = keys.constFind(probe(keyText));
        if (k == keys.constEnd()) {
            const QString own = keyText.toString();
            k = keys.insert(own, {own, FoldedName(own)});
        }
        // The first occurrence wins, as with the system's reader.
        const qsizetype at = cur->Keys.size();
        const qsizetype before = cur->KeyIndex.Folded.size();
        // operator[] inserts a missing name, so a grown hash means the key is new. After "A=1",
        // the line "a=2" finds the folded name present and is dropped. The slot must then be
        // filled, or it would point at place 0.
        qsizetype &slot = cur->KeyIndex.Folded[k->second];
        if (cur->KeyIndex.Folded.size() == before)
            continue;
        slot = at;
        QString value;
        if (valueText.size() <= 8) {
            auto v = shortValues.constFind(probe(valueText));
            if (v == shortValues.constEnd()) {
                const QString own = valueText.toString();
                v = shortValues.insert(own, own);
            }
            value = *v;
        } else {
            value = valueText.toString();
        }
        cur->Keys.append({k->first, value});
    }
}

bool TIniFile::Save(const QString &AFileName) const
{
    if (AFileName.isEmpty())
        return false;
    QByteArray out;
    for (const TSection &s : FSections) {
        out += '[' + s.Name.toUtf8() + "]\r\n";
        for (const auto &kv : s.Keys)
            out += kv.first.toUtf8() + '=' + QuotedIfNeeded(kv.second).toUtf8() + "\r\n";
    }
    const QString folder = QFileInfo(AFileName).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    try {
        // Failure is reported by exception here, while Save's callers expect a bool.
        WriteFileAtomically(AFileName, out);
    } catch (const EStreamError &) {
        return false;
    }
    return true;
}

namespace {

// The case-folded name; an ASCII name without capitals is itself, shared, not copied.
QString FoldedName(const QString &AName)
{
    bool upper = false;
    for (const QChar c : AName) {
        // Beyond ASCII the folding is left to Qt. For pure ASCII names the shortcut below gives
        // the same result, so both kinds can share an index.
        if (c.unicode() >= 0x80)
            return AName.toCaseFolded();
        upper = upper || (c >= u'A' && c <= u'Z');
    }
    if (!upper)
        return AName;
    QString out(AName.size(), Qt::Uninitialized);
    QChar *d = out.data();
    // Capitals are 32 below their small letters: "A" is 65 and "a" is 97.
    for (const QChar c : AName)
        *d++ = c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
    return out;
}

} // namespace

// Overwrites the place of a name already present, so WriteString looks the key up first.
void TIniFile::TIndex::Add(const QString &AName, qsizetype AAt)
{
    Folded.insert(FoldedName(AName), AAt);
}

// The pointer leads into the hash and holds only until the hash is next changed.
const qsizetype *TIniFile::TIndex::Find(const QString &AName) const
{
    const auto it = Folded.constFind(FoldedName(AName));
    return it == Folded.constEnd() ? nullptr : &*it;
}

// AAt is used only when the name is new, which a caller can tell by getting its own AAt back.
qsizetype TIniFile::TIndex::AddIfNew(const QString &AName, qsizetype AAt)
{
    const qsizetype before = Folded.size();
    qsizetype &at = Folded[FoldedName(AName)];
    if (Folded.size() != before)
        at = AAt;
    return at;
}

void TIniFile::TIndex::Clear()
{
    Folded.clear();
}

// A place in KeyIndex is a position in Keys. This holds because keys are appended and never
// removed or reordered.
const QPair<QString, QString> *TIniFile::TSection::Find(const QString &AKey) const
{
    const qsizetype *at = KeyIndex.Find(AKey);
    return at ? &Keys.at(*at) : nullptr;
}

const TIniFile::TSection *TIniFile::Find(const QString &ASection) const
{
    const qsizetype *at = FIndex.Find(ASection);
    return at ? &FSections.at(*at) : nullptr;
}

// The returned reference is good only until the next section is appended. An existing section
// keeps the spelling it was first given.
TIniFile::TSection &TIniFile::FindOrAdd(const QString &ASection)
{
    const qsizetype at = FIndex.AddIfNew(ASection, FSections.size());
    if (at == FSections.size())
        FSections.append({ASection, {}, {}});
    return FSections[at];
}

bool TIniFile::SectionExists(const QString &ASection) const { return Find(ASection) != nullptr; }

bool TIniFile::ValueExists(const QString &ASection, const QString &AKey) const
{
    const TSection *s = Find(ASection);
    return s && s->Find(AKey);
}

QString TIniFile::ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const
{
    if (const TSection *s = Find(ASection))
        if (const auto *kv = s->Find(AKey))
            return kv->second;
    return ADefault;
}

int TIniFile::ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const
{
    // A missing key and an empty value both arrive here as an empty string and give ADefault.
    const QString s = ReadString(ASection, AKey, QString()).trimmed();
    if (s.isEmpty())
        return ADefault;
    bool ok = false;
    int v = 0;
    if (s.startsWith(u'$'))
        v = int(s.mid(1).toUInt(&ok, 16));
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = int(s.mid(2).toUInt(&ok, 16));
    else
        v = s.toInt(&ok);
    return ok ? v : ADefault;
}

bool TIniFile::WriteString(const QString &ASection, const QString &AKey, const QString &AValue)
{
    // All checks come before FindOrAdd, so a refused write does not leave an empty new section
    // behind.
    if (HasLineBreak(ASection) || ASection.contains(u']') || BlankAtEnds(ASection))
        return false;
    if (AKey.isEmpty() || HasLineBreak(AKey) || AKey.contains(u'=') || AKey.startsWith(u'[') ||
        AKey.startsWith(u';') || BlankAtEnds(AKey))
        return false;
    if (HasLineBreak(AValue))
        return false;
    TSection &s = FindOrAdd(ASection);
    if (const qsizetype *at = s.KeyIndex.Find(AKey)) {
        // Only the value changes; the key keeps its place and its original spelling.
        s.Keys[*at].second = AValue;
        return true;
    }
    // The index entry takes the size before the append, which is the place the new key is about to
    // get.
    s.KeyIndex.Add(AKey, s.Keys.size());
    s.Keys.append({AKey, AValue});
    return true;
}

bool TIniFile::WriteInteger(const QString &ASection, const QString &AKey, int AValue)
{
    return WriteString(ASection, AKey, QString::number(AValue));
}

QStringList TIniFile::Keys(const QString &ASection) const
{
    QStringList r;
    if (const TSection *s = Find(ASection))
        for (const auto &kv : s->Keys)
            r << kv.first;
    return r;
}

QStringList TIniFile::Sections() const
{
    QStringList r;
    for (const TSection &s : FSections)
        r << s.Name;
    return r;
}

} // namespace vc
