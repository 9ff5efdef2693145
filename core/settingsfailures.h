#pragma once
// How a failed settings save is told.
#include "core/settingsstore.h"

namespace vc {

// SaveSettingsFile refuses to replace a file whose load failed and that is kept as it is.
class ESettingsFileKept : public EStreamError
{
public:
    using EStreamError::EStreamError;
};

// True while SaveSettingsFile refuses AFileName for AObject (its load failed, it is kept).
bool IsSettingsFileKept(const QObject *AObject, const QString &AFileName);
// A failed save told: on the exit path (a stop signal, or the program closing) the refusal
// of a kept file is a log line (the user heard of the file when it was loaded, and an exit
// must not wait on a box for it); any other failure is the box ABoxText, through ASink when
// given.
void ReportSettingsSaveError(const QString &ABoxText, const Exception &AError, const TSettingsMessageSink &ASink = {});
// AText ending in exactly one full stop (a reason may end in one of its own).
QString WithFullStop(const QString &AText);

} // namespace vc
