#pragma once
// A zone host for tests of zones without a window: it counts what the zones tell it and
// answers their dialogs from queues the test fills.
#include "player/mainwindow/vc_zones.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <deque>
#include <utility>

namespace zonetest {

class TTestZoneHost : public vc::IZoneHost
{
public:
    bool ZoneStartupDone() const override { return StartupDone; }
    void ZoneFrameAdded() override { ++FramesAdded; }
    void ZoneReloadButtonStyles() override { ++ButtonStyleLoads; }
    void ZoneTabClosing() override { ++TabsClosing; }
    void ZoneChanged() override { ++Changes; }
    // Each question is kept as "caption: proposed value"; an empty queue cancels.
    bool ZoneInputQuery(const QString &ACaption, const QString &, QString &AValue) override
    {
        Questions << ACaption + QStringLiteral(": ") + AValue;
        if (Names.empty())
            return false;
        AValue = Names.front();
        Names.pop_front();
        return true;
    }
    // The colour the dialog started on and the custom colours it was offered are kept; an
    // empty queue cancels.
    bool ZonePickColor(QColor &AColor, QStringList &ACustomColors) override
    {
        ColoursStarted << AColor;
        CustomOffered << ACustomColors;
        if (Colours.empty())
            return false;
        AColor = Colours.front().first;
        ACustomColors = Colours.front().second;
        Colours.pop_front();
        return true;
    }
    bool ZoneCartFileDialog(bool ASave, const QString &, QString &AFileName) override
    {
        CartDialogs << ASave;
        if (ChosenFile.isEmpty())
            return false;
        AFileName = ChosenFile;
        return true;
    }

    bool StartupDone = false;
    int FramesAdded = 0, ButtonStyleLoads = 0, TabsClosing = 0, Changes = 0;
    std::deque<QString> Names;
    QStringList Questions;
    std::deque<std::pair<QColor, QStringList>> Colours;
    QList<QColor> ColoursStarted;
    QList<QStringList> CustomOffered;
    QString ChosenFile;
    QList<bool> CartDialogs;
};

} // namespace zonetest
