#pragma once
// Helpers the settings dialogs' tests share.
#include "player/panels/tests/panel_testutil.h"
#include "player/settings/frm_settings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QMetaProperty>
#include <QRadioButton>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "testsupport/testutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace settingstest {

// Python's view of a saved settings file: "key = value" lines of the top object.
inline std::map<QString, QString> SavedKeys(const QString &APath)
{
    const QString script = QStringLiteral(
        "import re,sys\n"
        "for l in open(sys.argv[1],encoding='utf-8'):\n"
        "  m=re.match(r'^  (\\w+) = (.*)$',l.rstrip('\\n'))\n"
        "  if m: print(m.group(1)+'\\t'+m.group(2))\n");
    QByteArray out;
    std::map<QString, QString> r;
    if (vctest::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, APath}, &out) != 0)
        return r;
    for (const QString &l : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype t = l.indexOf(QLatin1Char('\t'));
        r[l.left(t)] = l.mid(t + 1);
    }
    return r;
}

// Every property a settings item declares itself, as text (string lists joined by "|"),
// by name: what a test compares to see which fields an action wrote.
inline std::map<QString, QString> PropertyTexts(const QObject *AObject)
{
    std::map<QString, QString> r;
    const QMetaObject *m = AObject->metaObject();
    for (int i = m->propertyOffset(); i < m->propertyCount(); ++i) {
        const QVariant v = m->property(i).read(AObject);
        r[QLatin1String(m->property(i).name())] =
            v.metaType().id() == QMetaType::QStringList ? v.toStringList().join(u'|') : v.toString();
    }
    return r;
}

// The first line where two saved files differ; empty when they are the same bytes.
inline std::string FirstDifference(const QByteArray &A, const QByteArray &B)
{
    if (A.isEmpty() && B.isEmpty())
        return "both empty";
    if (A == B)
        return std::string();
    const QList<QByteArray> a = A.split('\n'), b = B.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("line %1: %2 | %3").arg(i + 1).arg(QString::fromUtf8(a.value(i)), QString::fromUtf8(b.value(i))).toStdString();
    return "same lines, other bytes";
}


// Message boxes answered without a window, each remembered as "Caption: Text".
using paneltest::BoxRecorder;

// Settings text without the sealed secrets, which are sealed anew at each save (over as
// many continued lines as the sealed text takes).
inline QByteArray WithoutSealed(const QByteArray &AText)
{
    QList<QByteArray> out;
    bool inSealed = false;
    for (const QByteArray &l : AText.split('\n')) {
        const bool continues = l.trimmed().endsWith('+');
        if (inSealed) {
            inSealed = continues;
            continue;
        }
        if (const qsizetype at = l.indexOf("'{vcsec1}"); at >= 0) {
            out << l.left(at) + "<sealed>";
            inSealed = continues;
            continue;
        }
        out << l;
    }
    return out.join('\n');
}

// Runs AAct on the modal dialog of type T once one is open (looked for every 10 ms, for
// at most 60 s): for dialogs that a click opens with exec().
template <class T> void WhenModal(std::function<void(T *)> AAct, int ATries = 6000)
{
    QTimer::singleShot(10, [AAct, ATries] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            AAct(d);
            return;
        }
        if (ATries > 0)
            WhenModal<T>(AAct, ATries - 1);
    });
}

// The lines of a string list the store wrote ("Key.Strings = (", quoted lines, ")"), read
// by Python.
inline QStringList SavedStrings(const QString &APath, const QString &AKey)
{
    const QString script = QStringLiteral(
        "import sys,ast\n"
        "lines=open(sys.argv[1],encoding='utf-8').read().split('\\n')\n"
        "key='  '+sys.argv[2]+'.Strings = ('\n"
        "i=lines.index(key)+1\n"
        "while not lines[i].strip().startswith(')'):\n"
        "  t=lines[i].strip()\n"
        "  if t.endswith(')'): t=t[:-1]\n"
        "  print(ast.literal_eval(t))\n"
        "  if lines[i].strip().endswith(')'): break\n"
        "  i+=1\n");
    QByteArray out;
    if (vctest::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, APath, AKey}, &out) != 0)
        return {QStringLiteral("<python failed>")};
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The devices this process's ALSA knows: the default and two named null PCMs, "vcstudio"
// ("Studio") and "vcbooth" ("Booth"). Set before the audio library first looks (a
// namespace-scope constant of each test file that needs them); the same for every caller.
inline bool DefineNullAlsaDevices()
{
    static QTemporaryDir dir;
    static const bool done = [] {
        const QString path = dir.filePath(QStringLiteral("alsa.conf"));
        if (!vctest::writeFile(path, "pcm.!default { type null }\n"
                                     "pcm.vcstudio { type null hint { show on description \"Studio\" } }\n"
                                     "pcm.vcbooth { type null hint { show on description \"Booth\" } }\n"))
            return false;
        setenv("ALSA_CONFIG_PATH", QFile::encodeName(path).constData(), 1);
        return true;
    }();
    return done;
}

// The options dialog on the given objects, its files in ADir.
inline TSettingsTargets TargetsIn(const QTemporaryDir &ADir, TPlayerIni &APlayer, TSystemIni &ASystem, TProfileStd &AProfile)
{
    TSettingsTargets t;
    t.Player = &APlayer;
    t.System = &ASystem;
    t.Profile = &AProfile;
    t.PlayerFile = ADir.filePath(QStringLiteral("player.ini"));
    t.SystemFile = ADir.filePath(QStringLiteral("system.ini"));
    t.AutostartFolder = ADir.filePath(QStringLiteral("autostart"));
    t.DataFolder = ADir.path() + QLatin1Char('/');
    return t;
}

inline QWidget *FocusTarget(QWidget *AWidget)
{
    while (AWidget && AWidget->focusProxy())
        AWidget = AWidget->focusProxy();
    return AWidget;
}

// The inputs a user works with: enabled and shown, taking the keyboard focus. A line edit
// inside a combo or spin box belongs to it.
inline QList<QWidget *> Inputs(QWidget *AForm)
{
    QList<QWidget *> r;
    for (QWidget *w : AForm->findChildren<QWidget *>()) {
        if (!w->isEnabled() || !w->isVisibleTo(AForm) || w->focusPolicy() == Qt::NoFocus || w->focusProxy())
            continue;
        if (qobject_cast<QLineEdit *>(w) && (qobject_cast<QComboBox *>(w->parentWidget())
                                             || qobject_cast<QAbstractSpinBox *>(w->parentWidget())
                                             || qobject_cast<QKeySequenceEdit *>(w->parentWidget())))
            continue;
        if (w->focusPolicy() & Qt::TabFocus)
            r << w;
    }
    return r;
}

// Shows the window and walks it with Tab: the inputs without a spoken name and those Tab
// never reaches, one line each; empty when every input is named and reached.
inline QStringList KeyboardFaults(QWidget *AForm)
{
    QStringList faults;
    AForm->show();
    AForm->activateWindow();
    QApplication::setActiveWindow(AForm);
    if (!QTest::qWaitForWindowActive(AForm))
        return {QStringLiteral("the window never became active")};
    const QList<QWidget *> inputs = Inputs(AForm);
    for (QWidget *w : inputs) {
        QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(w);
        if (!acc || acc->text(QAccessible::Name).trimmed().isEmpty())
            faults << QStringLiteral("no name: %1 (%2)").arg(w->objectName(), w->metaObject()->className());
    }
    QSet<QWidget *> reached;
    if (!inputs.isEmpty())
        inputs.first()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < inputs.size() * 2 + 10; ++i) {
        QWidget *f = QApplication::focusWidget();
        if (!f)
            break;
        reached.insert(FocusTarget(f));
        QTest::keyClick(f, Qt::Key_Tab);
    }
    // Tab enters a group of radio buttons at its checked one; the arrows move within it.
    auto groupReached = [&](QWidget *AWidget) {
        auto *r = qobject_cast<QRadioButton *>(AWidget);
        if (!r || !r->autoExclusive())
            return false;
        for (QWidget *o : reached)
            if (qobject_cast<QRadioButton *>(o) && o->parentWidget() == r->parentWidget())
                return true;
        return false;
    };
    for (QWidget *w : inputs)
        if (!reached.contains(w) && !groupReached(w))
            faults << QStringLiteral("not reached by Tab: %1 (%2)").arg(w->objectName(), w->metaObject()->className());
    return faults;
}

} // namespace settingstest
