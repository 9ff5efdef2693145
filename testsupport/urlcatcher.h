#pragma once
// Takes the place of the desktop's browser for one URL scheme while it lives: every
// address QDesktopServices::openUrl is given is kept here.
#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace vctest {

class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    explicit TUrlCatcher(const QString &AScheme = QStringLiteral("file")) : FScheme(AScheme)
    {
        QDesktopServices::setUrlHandler(FScheme, this, "Open");
    }
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(FScheme); }
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl &AUrl) { Urls << AUrl; }

private:
    QString FScheme;
};

} // namespace vctest
