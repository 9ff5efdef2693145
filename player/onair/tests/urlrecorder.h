#pragma once
// Takes the addresses QDesktopServices would hand to the desktop, so a test sees what a
// command opens without starting a program.
#include <QList>
#include <QObject>
#include <QUrl>

class TUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl &AUrl) { Urls << AUrl; }
};
