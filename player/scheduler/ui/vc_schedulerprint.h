#pragma once
// "Print..." of the scheduler lists: the whole event list as an HTML page made from the
// user's template, handed to the print window.
//
// The template's item block lies between "<!--EVENTITEMSTART-->" and "<!--EVENTITEMEND-->";
// it is repeated once per event with "%filename", "%name", "%date", "%time", "%repeats" and
// "%weekdays" replaced. Values are HTML-escaped and placed in one pass, so an event's text
// can neither add markup nor bring in another placeholder. Main thread only.
#include "core/schedule.h"

#include <QList>
#include <QString>

namespace vc {

// "Templates/PrintScheduler.htm" and "Temp/Scheduler.htm" in the data folder.
QString SchedulerPrintTemplateFileName();
QString SchedulerPrintOutputFileName();

// One event's placeholder value (AKey without "%"), escaped; empty for an unknown key.
QString SchedulerPrintValue(const TSchedule &AEvent, const QString &AKey);
// The item template with the event's values in place, trimmed.
QString FillSchedulerPrintItem(const QString &AItem, const TSchedule &AEvent);
// The page's parts: header, one item per event, footer (each followed by CR LF in the file).
// A template without the markers is all header.
QStringList BuildSchedulerPrintParts(const QString &ATemplate, const QList<const TSchedule *> &AEvents);
// The template's text: by its byte-order mark, else UTF-8, else Windows-1252; lines joined
// with CR LF.
QString ReadSchedulerPrintTemplate(const QByteArray &ABytes);

// The command: writes the page from the event list and shows it. Errors go to a message box;
// false then.
bool PrintSchedulerList();

} // namespace vc
