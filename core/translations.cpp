/*
 * Sets the texts of widgets and actions from INI files by way of their Qt properties.
 * TranslateComponent first lets TranslateProperties replace texts by what is shown, then applies
 * the section's keys by objectName, so an entry for a named component overrides a shared one.
 * Components are found through OwnedComponents, which stops at frames, and their texts through
 * QtPropertyName. The only shared state is the name of the strings file, guarded by GLock.
 */
#include "core/translations.h"

#include <QAction>
#include <QMetaProperty>
#include <QMutex>

namespace {

QMutex GLock;
QString GTranslationStringsFile;

QString StripReadQuotes(const QString &AValue)
{
    if (!AValue.startsWith(u'\''))
        return AValue;
    // A value that is one lone quote is empty from here on, so the test below finds nothing more
    // to remove.
    QString r = AValue.mid(1);
    if (r.endsWith(u'\''))
        r.chop(1);
    return r;
}

// The Qt property that holds what the language files call APropName on this object.
QString QtPropertyName(const QObject *AObject, const QString &APropName)
{
    const QMetaObject *mo = AObject->metaObject();
    // This match is case-sensitive, unlike the two names below, and sees declared properties only.
    // A property of that name with another type falls through to the mapping.
    const int own = mo->indexOfProperty(APropName.toLatin1().constData());
    if (own >= 0 && mo->property(own).metaType().id() == QMetaType::QString)
        return APropName;
    if (APropName.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0) {
        // Widget classes by their meta-object names: this layer links no widget library.
        if (AObject->inherits("QAbstractButton") || AObject->inherits("QLabel") ||
            qobject_cast<const QAction *>(AObject))
            return QStringLiteral("text");
        if (AObject->inherits("QGroupBox") || AObject->inherits("QMenu"))
            return QStringLiteral("title");
        if (AObject->inherits("QDockWidget"))
            return QStringLiteral("windowTitle");
    } else if (APropName.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0) {
        if (AObject->isWidgetType() || qobject_cast<const QAction *>(AObject))
            return QStringLiteral("toolTip");
    }
    // An empty name tells ReadTextProperty and WriteTextProperty that the object has no such text.
    return {};
}

bool IsTranslatable(const QObject *AObject)
{
    return AObject->isWidgetType() || qobject_cast<const QAction *>(AObject);
}

// A form: a dialog or main window (the suite's forms are one of these), or a widget
// without a parent widget.
bool IsWindowWidget(const QObject *AObject)
{
    if (!AObject->isWidgetType())
        return false;
    // Tested first because a dialog often has a parent widget and would fail the test below.
    if (AObject->inherits("QDialog") || AObject->inherits("QMainWindow"))
        return true;
    return !AObject->parent() || !AObject->parent()->isWidgetType();
}

// Lists each component before its own children. The frame test is made on the children and not on
// AObject, so a call on a frame itself does yield its contents.
void CollectOwned(QObject *AObject, QList<QObject *> &AList)
{
    for (QObject *c : AObject->children()) {
        AList.append(c);
        if (!vc::IsTranslationFrame(c))
            CollectOwned(c, AList);
    }
}

QObject *FindOwned(QObject *AOwner, const QString &AName)
{
    // When several components share a name, the first in tree order is taken.
    for (QObject *c : vc::OwnedComponents(AOwner))
        if (c->objectName() == AName)
            return c;
    return nullptr;
}

} // namespace

void TTranslationStrings::Add(const QString &AName, const QString &AValue)
{
    const QString key = AName.toCaseFolded();
    if (!FValues.contains(key))
        FValues.insert(key, AValue);
}

QString TTranslationStrings::Value(const QString &AName) const
{
    return FValues.value(AName.toCaseFolded());
}

QString TSuMemIniFile::ReadString(const QString &ASection, const QString &AIdent, const QString &ADefault) const
{
    return StripReadQuotes(vc::TIniFile::ReadString(ASection, AIdent, ADefault));
}

void TSuMemIniFile::LoadTranslationStrings(TTranslationStrings &AList) const
{
    const QString section = QStringLiteral("TranslationStrings");
    for (const QString &key : Keys(section))
        AList.Add(key, ReadString(section, key, QString()));
}

void SetTranslationStringsFileName(const QString &AFileName)
{
    QMutexLocker l(&GLock);
    GTranslationStringsFile = AFileName;
}

QString TranslationStringsFileName()
{
    QMutexLocker l(&GLock);
    return GTranslationStringsFile;
}

void TranslateProperties(QObject *AOwner, const QString &APropName, const TTranslationStrings &AStrings)
{
    if (!AOwner || AStrings.Count() == 0)
        return;
    for (QObject *c : vc::OwnedComponents(AOwner)) {
        if (!IsTranslatable(c))
            continue;
        QString current;
        if (!vc::ReadTextProperty(c, APropName, current) || current.isEmpty())
            continue;
        // The key is the text shown at this moment, so this works only while the untranslated text
        // is still in place. A missing and an empty translation look alike here, and both leave
        // the text as it is.
        const QString translated = AStrings.Value(current);
        if (!translated.isEmpty())
            vc::WriteTextProperty(c, APropName, translated);
    }
}

void TranslateComponent(QObject *AComponent, const QString &ALangFile, const QString &ASection,
                        const QString &APropName, bool AIncludeFrames)
{
    if (!AComponent)
        return;
    TTranslationStrings strings;
    // One file supplies the strings, never both: the separate file when its name is set, else the
    // language file.
    const QString stringsFile = TranslationStringsFileName();
    if (!stringsFile.isEmpty())
        TSuMemIniFile(stringsFile).LoadTranslationStrings(strings);
    const TSuMemIniFile ini(ALangFile);
    if (stringsFile.isEmpty())
        ini.LoadTranslationStrings(strings);

    // OwnedComponents does not enter frames, so the contents of a frame nested in another frame
    // are not reached.
    QList<QObject *> frames;
    if (AIncludeFrames)
        for (QObject *c : vc::OwnedComponents(AComponent))
            if (vc::IsTranslationFrame(c))
                frames.append(c);

    // Has to run before the section's keys: a value set by them could otherwise be taken for a
    // text to look up.
    TranslateProperties(AComponent, APropName, strings);
    for (QObject *f : frames)
        TranslateProperties(f, APropName, strings);

    for (const QString &key : ini.Keys(ASection)) {
        if (key == QLatin1String("@")) {
            // A frame is left out even when it has no parent widget and would pass for a window.
            if (IsWindowWidget(AComponent) && !vc::IsTranslationFrame(AComponent))
                AComponent->setProperty("windowTitle",
                                        ini.ReadString(ASection, key, AComponent->property("windowTitle").toString()));
            continue;
        }
        // Read through the base class because UnquoteSectionValue needs the outer quotes: 'Don''t'
        // becomes Don't, while the ReadString of this class would leave Don''t.
        const QString value = vc::UnquoteSectionValue(ini.vc::TIniFile::ReadString(
            ASection, key, QStringLiteral("~StringLoadError")));
        if (QObject *c = FindOwned(AComponent, key))
            vc::WriteTextProperty(c, APropName, value);
        // Not an alternative to the window's own match: one key can set a component in the window
        // and one in each frame.
        for (QObject *f : frames)
            if (QObject *c = FindOwned(f, key))
                vc::WriteTextProperty(c, APropName, value);
    }
}

namespace vc {

bool IsTranslationFrame(const QObject *AObject)
{
    // A property that was never set reads as false.
    return AObject && AObject->property("TranslationFrame").toBool();
}

QList<QObject *> OwnedComponents(QObject *AOwner)
{
    QList<QObject *> r;
    if (AOwner)
        CollectOwned(AOwner, r);
    return r;
}

bool ReadTextProperty(const QObject *AObject, const QString &APropName, QString &AValue)
{
    const QString name = QtPropertyName(AObject, APropName);
    if (name.isEmpty())
        return false;
    AValue = AObject->property(name.toLatin1().constData()).toString();
    return true;
}

bool WriteTextProperty(QObject *AObject, const QString &APropName, const QString &AValue)
{
    const QString name = QtPropertyName(AObject, APropName);
    return !name.isEmpty() && AObject->setProperty(name.toLatin1().constData(), AValue);
}

QString UnquoteSectionValue(const QString &ARaw)
{
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (ARaw.size() >= 2 && ARaw.startsWith(u'\'') && ARaw.endsWith(u'\'')) {
        QString inner = ARaw.mid(1, ARaw.size() - 2);
        inner.replace(QLatin1String("''"), QLatin1String("'"));
        return inner;
    }
    return StripReadQuotes(ARaw);
}

} // namespace vc
