#pragma once
// Helpers the panels' tests share.
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "player/playout/tests/playout_testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace paneltest {

// Message boxes answered with AAnswer and no window; remembers "Caption: Text" of each.
class BoxRecorder
{
public:
    explicit BoxRecorder(int AAnswer = IDOK)
    {
        FOld = vc::SetMessageBoxPresenter([this, AAnswer](const QString &Text, const QString &Caption, int) {
            Texts << Caption + QStringLiteral(": ") + Text;
            return AAnswer;
        });
    }
    ~BoxRecorder() { vc::SetMessageBoxPresenter(FOld); }
    QStringList Texts;

private:
    vc::TMessageBoxPresenter FOld;
};

// A language of the test's own (its "lang.ini" holding AText), current while this lives.
class TestLanguage
{
public:
    TestLanguage(const QString &AName, const QByteArray &AText)
    {
        playouttest::EnsureSettingsModule();
        FOld = SystemIni()->GetLangDir();
        SystemIni()->SetLangDir(AName);
        FFile = GetLangFileName();
        QDir().mkpath(QFileInfo(FFile).absolutePath());
        QFile f(FFile);
        Ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(AText) == AText.size();
    }
    ~TestLanguage()
    {
        QFile::remove(FFile);
        QDir().rmdir(QFileInfo(FFile).absolutePath());
        SystemIni()->SetLangDir(FOld);
    }
    bool Ok = false;

private:
    QString FFile, FOld;
};

// Debian's Python, where the distribution's modules (PIL) are.
inline QString Python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

} // namespace paneltest
