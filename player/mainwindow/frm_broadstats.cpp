/*
 * Hosts the listener-statistics frame in a single window that is built on its first show and
 * deleted on close. ShowBroadStatsWindow reuses the open window through a global pointer. FormShow
 * reads the saved period, column widths and place, and closeEvent writes them back, so both must
 * agree on the form of what is stored.
 */
#include "player/mainwindow/frm_broadstats.h"

#include "controls/formbase.h"
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/translations.h"
#include "player/mainwindow/vc_additionalzone.h"
#include "player/reports/ui/fr_stats.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// A QPointer, so it also becomes null if the window is deleted without a close, for instance with
// its parent.
QPointer<TBroadStatsFrm> GInstance;
}

TBroadStatsFrm::TBroadStatsFrm(QWidget *AParent) : QWidget(AParent, Qt::Window)
{
    setObjectName(QStringLiteral("BroadStatsFrm"));
    setWindowTitle(QStringLiteral("Broadcasting statistics"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(300, 300);
    resize(640, 520);
    SuPosSave1 = new TSuPosSave(this);
    SuPosSave1->SetKey(QStringLiteral("Vc.Stats"));
}

TBroadStatsFrm *TBroadStatsFrm::Instance() { return GInstance; }

TBroadStatsFrm *TBroadStatsFrm::ShowBroadStatsWindow(QWidget *AMainWindow)
{
    if (GInstance) {
        GInstance->show();
        GInstance->raise();
        GInstance->activateWindow();
        return GInstance;
    }
    // Above the main window but not owned by it.
    GInstance = new TBroadStatsFrm(AMainWindow);
    GInstance->show();
    return GInstance;
}

void TBroadStatsFrm::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // Show events come again after the window was hidden; a second FormShow would add another
    // frame and layout.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TBroadStatsFrm::FormShow()
{
    // Runs before the frame exists; the frame is given the language file through its own Init.
    TranslateComponent(this, GetLangFileName(), QStringLiteral("BroadcastStats.Captions"), QStringLiteral("Caption"),
                       true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    Stats = new TStatsFr(this);
    layout->addWidget(Stats);
    Stats->show();
    Stats->Init(GetLangFileName(), PlayerIni(), [](QWidget *AForm) { ApplyFormSettings(AForm); });
    // Uses close() so that closeEvent still saves the settings.
    Stats->SetOnButtonClick([this] { close(); });
    TProfileStd *profile = Profile();
    Stats->SetStatPeriodIdx(profile ? profile->StatPeriodIndex : 0);
    QTreeWidget *list = Stats->ListView1;
    // Saved widths apply only when their number matches: 5 saved widths for 6 columns are ignored
    // as a whole.
    if (profile && profile->StatCols->Count() == list->columnCount())
        for (int i = 0; i < list->columnCount(); ++i)
            list->setColumnWidth(i, profile->StatCols->Items(i)->Width);
    ApplyFormSettings(this);
    const QString fn = ProfileFileName();
    if (!fn.isEmpty()) {
        SuPosSave1->SetIniFileName(TZoneFrm::PositionFileName(fn));
        SuPosSave1->RestorePos();
    }
    // Comes last, once the saved place has been restored.
    EnsureFormOnScreen(this);
}

void TBroadStatsFrm::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_F && AEvent->modifiers() == (Qt::AltModifier | Qt::ControlModifier) && Stats) {
        Stats->CreateFakeData();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TBroadStatsFrm::closeEvent(QCloseEvent *AEvent)
{
    // Deletion on close is deferred, so the pointer is cleared now; otherwise a new request could
    // get the window that is about to go.
    if (GInstance == this)
        GInstance = nullptr;
    SuPosSave1->SavePos();
    // Stats is null if the window was never shown, and the stored values then stay.
    if (TProfileStd *profile = Profile(); profile && Stats) {
        profile->StatPeriodIndex = Stats->cbStatPeriod->currentIndex();
        // Emptied first, so that exactly one width per column is stored, the count FormShow
        // compares.
        profile->StatCols->Clear();
        for (int i = 0; i < Stats->ListView1->columnCount(); ++i)
            profile->StatCols->Add()->Width = Stats->ListView1->columnWidth(i);
    }
    QWidget::closeEvent(AEvent);
}
