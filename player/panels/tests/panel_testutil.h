#pragma once
// Helpers the panels' tests share.
#include "core/sysutils.h"

#include <QFile>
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

// Debian's Python, where the distribution's modules (PIL) are.
inline QString Python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

} // namespace paneltest
