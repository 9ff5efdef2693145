#pragma once
// The report program's start: its command line and the station profile it reads for the
// file types.
#include <QChar>
#include <QString>
#include <QStringList>
#include <memory>

class TProfileStd;

namespace vc::lv {

struct TLogvistaArgs
{
    QString ProfileFile;
    long long Handle = -1; // -1 none given, 0 not a number
    bool Silent = false;
    QString SilentParams;
    QChar SilentSeparator = u',';
};

// Each argument by its prefix, exact case; anything else (such as "-userdir" and its
// folder) is ignored.
TLogvistaArgs ParseLogvistaArgs(const QStringList &AArguments);

// The station profile whose file types the report filters and the file-type lookup use
// (registered for the lookup while the object lives). A missing profile leaves no
// station file types.
class TReportProfile
{
public:
    TReportProfile();
    ~TReportProfile();
    TReportProfile(const TReportProfile &) = delete;
    TReportProfile &operator=(const TReportProfile &) = delete;

    void Read(const QString &AFileName);
    TProfileStd *Profile() const { return FProfile.get(); }

private:
    class TSettingsLink;
    std::unique_ptr<TProfileStd> FProfile;
    std::unique_ptr<TSettingsLink> FLink;
};

} // namespace vc::lv
