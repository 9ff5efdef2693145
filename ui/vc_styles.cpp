#include "ui/vc_styles.h"
#include "core/threadassert.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace {

const QString GWindowsName = QStringLiteral("Windows");

bool IsDesktopName(const QString &AName)
{
    return AName.compare(GWindowsName, Qt::CaseInsensitive) == 0;
}

QList<vc::TNamedStyle> &NamedStyles()
{
    static QList<vc::TNamedStyle> styles;
    return styles;
}

const vc::TNamedStyle *FindNamedStyle(const QString &AName)
{
    for (const vc::TNamedStyle &s : NamedStyles())
        if (s.Name.compare(AName, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

bool GNamedActive = false;

// Leaves a look of our own: its colours and sheet go with it. Nothing else is touched.
void ClearNamedLook(QStyle *AStyle)
{
    if (!GNamedActive)
        return;
    GNamedActive = false;
    qApp->setStyleSheet(QString());
    QApplication::setPalette(AStyle->standardPalette());
}

} // namespace

namespace vc {

QString DesktopStyleKey()
{
    // Taken before the first change: afterwards style() is whatever was applied last.
    static const QString key = qApp && QApplication::style() ? QApplication::style()->name() : QString();
    return key;
}

} // namespace vc

void vc::RegisterNamedStyle(const TNamedStyle &AStyle)
{
    for (TNamedStyle &s : NamedStyles())
        if (s.Name.compare(AStyle.Name, Qt::CaseInsensitive) == 0) {
            s = AStyle;
            return;
        }
    NamedStyles().append(AStyle);
}

QString ValidStyleName(const QString &AName)
{
    if (AName.isEmpty())
        return GWindowsName;
    if (const vc::TNamedStyle *named = FindNamedStyle(AName))
        return named->Name;
    const QStringList keys = QStyleFactory::keys();
    for (const QString &k : keys)
        if (k.compare(AName, Qt::CaseInsensitive) == 0)
            return AName;
    return GWindowsName;
}

bool ApplyStyleName(QString &AName)
{
    VC_ASSERT_MAIN_THREAD();
    const QString desktop = vc::DesktopStyleKey();
    AName = ValidStyleName(AName);
    if (const vc::TNamedStyle *named = FindNamedStyle(AName)) {
        QStyle *s = QStyleFactory::create(named->BaseKey);
        if (!s)
            return false;
        QApplication::setStyle(s);
        QApplication::setPalette(named->Palette);
        qApp->setStyleSheet(named->Sheet);
        GNamedActive = true;
        return true;
    }
    if (IsDesktopName(AName)) {
        AName = GWindowsName;
        if (desktop.isEmpty() || (QApplication::style() && QApplication::style()->name().compare(desktop, Qt::CaseInsensitive) == 0)) {
            if (QApplication::style())
                ClearNamedLook(QApplication::style());
            return true;
        }
        if (QStyle *s = QStyleFactory::create(desktop)) {
            QApplication::setStyle(s);
            ClearNamedLook(s);
        }
        return true;
    }
    QStyle *s = QStyleFactory::create(AName);
    if (!s)
        return false;
    QApplication::setStyle(s);
    ClearNamedLook(s);
    return true;
}
