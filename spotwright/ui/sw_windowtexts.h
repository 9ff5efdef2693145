#pragma once
// Texts the windows format into their messages.
#include <QString>

class QWidget;

namespace vc::sw {

// A text kept as a hidden label named AName so that the language file's section of the
// window replaces it as it does the captions.
QString HiddenText(QWidget *AOwner, const char *AName, const QString &ADefault);

} // namespace vc::sw
