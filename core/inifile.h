#pragma once
// A small INI file kept in memory: "[Section]" headers and "Key=Value" lines, section and
// key names found without regard to case, the order of sections and keys kept (the first
// of two equal keys wins). Saving writes the whole file to a temporary file and renames it
// over the old one, so a half-written file never replaces a good one. The one INI reader
// of the suite: settings side files, window positions and language files.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vc {

class TIniFile
{
public:
    // How values are read: with StripQuotes a value enclosed in a pair of double or of
    // single quotes loses them (as the system's profile reader does); Raw keeps the value
    // as written, for readers with their own quoting rules (language files).
    enum class TQuotes { StripQuotes, Raw };

    TIniFile() = default;
    explicit TIniFile(const QString &AFileName, TQuotes AQuotes = TQuotes::StripQuotes)
    {
        Load(AFileName, AQuotes);
    }

    // Reads the file (UTF-8, a BOM's encoding, or the 8-bit code page when the bytes are
    // not UTF-8); a missing or unreadable file leaves the content empty (false).
    bool Load(const QString &AFileName, TQuotes AQuotes = TQuotes::StripQuotes);
    // The same from the file's bytes, read by the caller (with a limit of its own).
    void LoadData(const QByteArray &AData, TQuotes AQuotes = TQuotes::StripQuotes);
    // Writes the file (CRLF lines, UTF-8) whole and at once; false when it could not be
    // written. A value with blanks at either end, or in a pair of quotes, is written in
    // double quotes, so that it reads back as it is.
    bool Save(const QString &AFileName) const;

    bool SectionExists(const QString &ASection) const;
    bool ValueExists(const QString &ASection, const QString &AKey) const;
    QString ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const;
    // The value as a decimal integer (optionally "$"/"0x" hexadecimal); ADefault when the
    // key is missing or the value is not a number.
    int ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const;
    // False, and nothing changes, for what the file cannot hold so that it reads back: a
    // line break anywhere; a key that is empty, holds "=", starts with "[" or ";" or has
    // blanks at either end; a section name that holds "]" or has blanks at either end.
    bool WriteString(const QString &ASection, const QString &AKey, const QString &AValue);
    bool WriteInteger(const QString &ASection, const QString &AKey, int AValue);
    QStringList Sections() const;
    // The keys of a section in file order; empty when there is no such section.
    QStringList Keys(const QString &ASection) const;

private:
    // Names are found through case-folded indexes: a file of thousands of sections (an
    // event list) loads and reads in linear time.
    // Names by their place, case-folded.
    struct TIndex
    {
        QHash<QString, qsizetype> Folded;
        void Add(const QString &AName, qsizetype AAt);
        // Adds the name at AAt unless it is there; its place either way.
        qsizetype AddIfNew(const QString &AName, qsizetype AAt);
        const qsizetype *Find(const QString &AName) const;
        void Clear();
    };
    struct TSection
    {
        QString Name;
        QList<QPair<QString, QString>> Keys;
        TIndex KeyIndex;
        const QPair<QString, QString> *Find(const QString &AKey) const;
    };
    const TSection *Find(const QString &ASection) const;
    TSection &FindOrAdd(const QString &ASection);
    QList<TSection> FSections;
    TIndex FIndex;
};

} // namespace vc
