/*
 * Turns the stored field texts into numbers and back, and passes the settings object itself to the
 * settings store for loading and saving. Loading is given a sink that discards messages; saving
 * turns an exception into a false result with an optional text.
 */
#include "logvista/lv_settings.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "core/settingsstore.h"

namespace {
const bool GRegistered =
    vc::RegisterFreshSettings(&TReportsIni::staticMetaObject, [] { return new TReportsIni; });
} // namespace

TReportsIni::TReportsIni(QObject *AParent) : QObject(AParent)
{
    (void)GRegistered;
}

QList<int> TReportsIni::FieldNumbers() const
{
    // Entries that are not integers are dropped, so the result can be shorter than Fields: "0",
    // "x", " -1 " gives 0 and -1.
    QList<int> out;
    for (const QString &s : Fields) {
        bool ok = false;
        const int n = s.trimmed().toInt(&ok);
        if (ok)
            out << n;
    }
    return out;
}

void TReportsIni::SetFieldNumbers(const QList<int> &ANumbers)
{
    Fields.clear();
    for (int n : ANumbers)
        Fields << QString::number(n);
}

QString TReportsIni::FileName()
{
    return UsrDir() + QStringLiteral("reports.ini");
}

void TReportsIni::Read(const QString &AFileName)
{
    vc::TSettingsLoadOptions opt;
    // Nobody to tell in a silent run; a damaged file simply leaves the defaults.
    opt.Sink = [](const QString &, const QString &, int) {};
    vc::LoadSettingsFile(this, AFileName, opt);
}

bool TReportsIni::Save(QString *AError, const QString &AFileName)
{
    try {
        vc::SaveSettingsFile(this, AFileName, true, [](const QString &, const QString &, int) {});
        return true;
    } catch (...) {
        // The caller may pass null when only the result matters.
        if (AError)
            *AError = DescribeException(std::current_exception());
        return false;
    }
}
