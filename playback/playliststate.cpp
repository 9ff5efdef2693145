/*
 * Carries the saved per-item settings as a component tree, turns name=value lines into an XML
 * element and back, and replaces characters of a text by a table. These three jobs share no state.
 * On the way through XML a line without "=" changes its form: "Title" comes back as "Title=".
 */
#include "playback/playliststate.h"

#include "core/datafolder.h"
#include "core/formatting.h"
#include "playback/textfiles.h"

#include <QFileInfo>
#include <QXmlStreamReader>

void TPlaylistStateItem::AssignTo(TCollectionItem *ADest) const
{
    auto *d = qobject_cast<TPlaylistStateItem *>(ADest);
    // Null when the target is of another class; the base class then handles the request.
    if (!d) {
        TCollectionItem::AssignTo(ADest);
        return;
    }
    d->Played = Played;
    d->Scheduled = Scheduled;
    d->CueIn = CueIn;
    d->FadeIn = FadeIn;
    d->FadeOut = FadeOut;
    d->CueOut = CueOut;
    d->Mix = Mix;
    d->Level = Level;
}

TPlaylistState::TPlaylistState(QObject *AOwner) : QObject(AOwner), FC(new TPlaylistStateItemCol(this)) {}

QString StringsToXMLItem(const QStringList &List)
{
    QString r = QStringLiteral("<item ");
    for (const QString &line : List) {
        // Later equals signs stay in the value: "Url=a?b=c" gives the name Url and the value
        // "a?b=c".
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq >= 0 ? line.left(eq) : line;
        if (name.isEmpty())
            continue;
        const QString value = eq >= 0 ? line.mid(eq + 1) : QString();
        r += XMLEscape(name) + QStringLiteral("=\"") + XMLEscape(value) + QStringLiteral("\" ");
    }
    return r + QStringLiteral("/>");
}

QStringList XMLItemToStrings(const QString &Text, QString *AError)
{
    // Items may come without a root element: give them one. A declaration has to stay
    // in front of it.
    QString body = Text;
    // A byte order mark is not white space, so trimmed() would keep it and the declaration test
    // below would miss.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    QString declaration;
    if (body.trimmed().startsWith(QLatin1String("<?xml"))) {
        const qsizetype end = body.indexOf(QLatin1String("?>"));
        if (end >= 0) {
            declaration = body.left(end + 2);
            body = body.mid(end + 2);
        }
    }
    // The added root is not named "item", so it contributes no pairs itself.
    QXmlStreamReader xml(declaration + QStringLiteral("<vc-items>") + body + QStringLiteral("</vc-items>"));
    QStringList r;
    // atEnd() is also true after a parse error, so a broken text ends the loop with the pairs read
    // so far.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("item"))
            for (const QXmlStreamAttribute &a : xml.attributes())
                r << a.qualifiedName().toString() + u'=' + a.value().toString();
    }
    if (AError)
        *AError = xml.hasError() ? xml.errorString() : QString();
    return r;
}

QString ApplyTextConversion(const QString &Text, const QString &TableFile)
{
    const QString fn = TableFile.isEmpty() ? UsrDir() + QStringLiteral("textconversion.txt") : TableFile;
    if (!QFileInfo::exists(fn))
        return Text;
    QStringList lines;
    if (!vc::ReadTextFileLines(fn, lines))
        return Text;
    const QList<QPair<QString, QString>> table = vc::IniSectionValues(lines, QStringLiteral("Convert"));
    if (table.isEmpty())
        return Text;
    // The loop walks Text, not the result, so replacements are not converted again: with rows a=b
    // and b=c, "a" becomes "b".
    QString r;
    for (qsizetype i = 0; i < Text.size();) {
        // A surrogate pair is one character.
        const qsizetype n = Text.at(i).isHighSurrogate() && i + 1 < Text.size() && Text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString ch = Text.mid(i, n);
        i += n;
        const QString *replacement = nullptr;
        for (const auto &row : table)
            if (row.first.compare(ch, Qt::CaseInsensitive) == 0) {
                replacement = &row.second;
                break;
            }
        // A row with an empty value keeps the character, and since the search stopped there, a
        // later row for it is not tried.
        r += replacement && !replacement->isEmpty() ? *replacement : ch;
    }
    return r;
}
