/*
 * Rebuilds a checklist from a newline-separated list of ids and the known file types, then gives
 * it the playlist's background colour. The settings in use may be null: the rows then come from
 * ATypes alone and the colour step is skipped.
 */
#include "playback/ui/filetypes_widgets.h"

#include "core/settingscollections.h"
#include "playback/playbacksettings.h"

#include <QListWidget>
#include <QRegularExpression>

void FillFileTypeChecklist(QListWidget *View, bool WithMusic, const QString &CheckedIds, const TFileTypesArray *ATypes)
{
    if (!View)
        return;
    View->clear();
    // "\r\n" has to come first in the pattern, or it would split twice and add an empty line. An
    // empty CheckedIds still yields one empty entry, which ticks "Music".
    const QStringList ids = CheckedIds.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    auto addRow = [View](const QString &ACaption, bool AChecked) {
        auto *row = new QListWidgetItem(ACaption, View);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
    };
    if (WithMusic)
        addRow(QStringLiteral("Music"), ids.isEmpty() || ids.first().isEmpty());
    const IPlaybackSettings *settings = GetPlaybackSettings();
    if (const TFileTypesArray *types = ATypes ? ATypes : settings ? settings->FileTypes() : nullptr)
        for (int i = 2; i < types->Count(); ++i) {
            const TPlFileType *t = types->GetItem(i);
            // A trailing line break leaves an empty entry in ids, which would otherwise tick a
            // type without an Id.
            addRow(t->Name, !t->Id.isEmpty() && ids.contains(t->Id, Qt::CaseInsensitive));
        }
    if (View->count() > 0)
        View->setCurrentRow(0);
    if (const IPlaybackSettings *s = GetPlaybackSettings()) {
        const uint32_t c = uint32_t(s->PlaylistBg());
        // System colours (high byte set) keep the style's own background.
        if ((c & 0xFF000000u) == 0) {
            QPalette p = View->palette();
            p.setColor(QPalette::Base, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
            View->setPalette(p);
        }
    }
}
