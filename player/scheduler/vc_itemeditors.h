#pragma once
// The editors of special playlist items and the small pickers the scheduler's windows open.
// They live with the panels and the playout windows; the composition registers them here,
// so the scheduler reaches them without linking those rooms. An editor not registered is
// empty: callers treat it as "no editor for this kind". Main thread only.
#include <QString>
#include <QStringList>
#include <functional>

namespace vc {

struct TItemEditors
{
    // Each returns true on OK and leaves the new item (and title) in its out arguments.
    std::function<bool(QString &AItem, const QString &AExisting)> AddTTS;
    std::function<bool(QString &AItem, const QString &AExisting)> AddTrackList;
    // The track-list dialog in event mode: the item, or the "series advance" command its
    // "Create event..." builds.
    std::function<bool(QString &ARes)> AddTrackListEvent;
    std::function<bool(QString &AItem, QString &ATitle, const QStringList &AHistory, bool AHideTitle,
                       const QString &AExistingItem, const QString &AExistingTitle)>
        AddURL;
    std::function<bool(QString &AItem, QString &ATitle, const QString &AExistingItem, const QString &AExistingTitle)>
        TimedPause;
    std::function<bool(QString &AItem, const QString &AExisting)> DTMFGen;
    std::function<bool(QString &AItem, QString &ATitle, const QString &AExistingItem, const QString &AExistingTitle,
                       int AFlags)>
        Teaser;
    std::function<bool(QString &AItem, QString &ATitle, bool AHideTitle, const QString &AExistingItem,
                       const QString &AExistingTitle)>
        AddLineIn;
    std::function<bool(QString &AItem, const QString &AExisting)> Container;
    std::function<bool(QString &AItem)> AddSayTime;

    // One-line input: true and the new value on OK.
    std::function<bool(const QString &ACaption, const QString &APrompt, QString &AValue)> InputQuery;
    // The generator preset list: true and the chosen preset on OK.
    std::function<bool(QString &APresetName)> SelectPreset;
    // "Select program": true and the chosen program's command line on OK.
    std::function<bool(QString &ACommandLine)> SelectProgram;
    // The picture picker in select-only mode: true and the chosen file on OK.
    std::function<bool(const QString &ACaption, QString &AFileName)> SelectDefaultArtwork;
};

TItemEditors &ItemEditors();

} // namespace vc
