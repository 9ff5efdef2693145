#pragma once
// The player's start-up log ("startup.log"): one line per start-up step. Units that run
// during start-up write to it; the log itself is set up by the player's reports.
#include <QString>
#include <functional>

void WriteStartupLog(const QString &AText);
// Where the lines go; unset, they are dropped.
void SetStartupLogWriter(std::function<void(const QString &)> AWriter);
