#pragma once
// A small INI file kept in memory: "[Section]" headers and "Key=Value" lines, section and
// key names found without regard to case, the order of sections and keys kept. Saving
// writes the whole file to a temporary file and renames it over the old one, so a
// half-written file never replaces a good one.
#include <QList>
#include <QPair>
#include <QString>

namespace vc {

class TIniFile
{
public:
    TIniFile() = default;
    explicit TIniFile(const QString &AFileName) { Load(AFileName); }

    // Reads the file; a missing or unreadable file leaves the content empty (false).
    bool Load(const QString &AFileName);
    // Writes the file (CRLF lines, UTF-8); false when it could not be written.
    bool Save(const QString &AFileName) const;

    bool SectionExists(const QString &ASection) const;
    bool ValueExists(const QString &ASection, const QString &AKey) const;
    QString ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const;
    // The value as a decimal integer (optionally "$"/"0x" hexadecimal); ADefault when the
    // key is missing or the value is not a number.
    int ReadInteger(const QString &ASection, const QString &AKey, int ADefault) const;
    void WriteString(const QString &ASection, const QString &AKey, const QString &AValue);
    void WriteInteger(const QString &ASection, const QString &AKey, int AValue);
    QStringList Sections() const;

private:
    struct TSection
    {
        QString Name;
        QList<QPair<QString, QString>> Keys;
    };
    const TSection *Find(const QString &ASection) const;
    TSection &FindOrAdd(const QString &ASection);
    QList<TSection> FSections;
};

} // namespace vc
