// The DSP chain frame on a real chain: effects added through the list dialog, switched,
// configured in their windows, moved and removed, with the level of a generated sine
// measured through the chain; the permission test; the plug-in folders dialog.
#include "player/panels/fr_dspmanager.h"
#include "player/panels/frm_dsplist.h"
#include "player/panels/frm_vstparam.h"

#include "audio/tests/audio_testutil.h"
#include "audio/vc_dspmanager.h"
#include "audio/vc_plugins.h"
#include "controls/valuebars.h"
#include "core/dspitems.h"
#include "core/settingbases.h"
#include "core/sysutils.h"
#include "platform/audiolib/audiolib.h"
#include "platform/lv2host/ui/lv2_editor.h"
#include "controls/suaccessible.h"
#include "player/reports/ui/frm_dspcompressor.h"
#include "player/reports/ui/suconfirmcheckbox.h"
#include "testsupport/testutil.h"
#include "testsupport/urlcatcher.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vc::audiotest;

namespace {

constexpr int Rate = 48000;

// Answers the next modal dialog of class TDialog with AAnswer once it is shown, for as long
// as the returned poll lives: a dialog that never came (a refused right) leaves no poll
// behind to answer a later test's dialog with this one's dead locals.
template <class TDialog>
[[nodiscard]] std::unique_ptr<QTimer> AnswerNextDialog(std::function<void(TDialog &)> AAnswer)
{
    auto poll = std::make_unique<QTimer>();
    QTimer *p = poll.get();
    QObject::connect(p, &QTimer::timeout, p, [p, AAnswer] {
        if (auto *d = qobject_cast<TDialog *>(QApplication::activeModalWidget()); d && d->isVisible()) {
            p->stop();
            AAnswer(*d);
        }
    });
    p->start(5);
    return poll;
}

class DSPFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitPlugins(&Sys, Dir.path(), Dir.filePath(QStringLiteral("Plugins/")), nullptr, {}, QString(), 0);
        BASS_Init(0, Rate, 0);
        BASS_SetDevice(0);
        Chan = BASS_StreamCreate(Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_DUMMY, nullptr);
        ASSERT_NE(Chan, 0u);
        Manager.SetDSPList(&List);
        Manager.SetWorkChannel(Chan);
        Frame.SetDSPManager(&Manager);
        OldPresenter = vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int) {
            Boxes << C + QStringLiteral(": ") + T;
            return Answer;
        });
    }
    void TearDown() override
    {
        CloseCompressor();
        CloseGain();
        Frame.SetDSPManager(nullptr);
        for (int i = 0; i < List.Count(); ++i)
            Manager.StopDSP(i);
        BASS_StreamFree(Chan);
        vc::SetMessageBoxPresenter(OldPresenter);
        InitPlugins(nullptr, QString(), QString(), nullptr, {}, QString(), 0);
    }

    // Adds the effect named AName through the list dialog (nothing chosen: Cancel).
    void AddThroughDialog(const QString &AName)
    {
        const auto answer = AnswerNextDialog<TDSPListFrm>([AName](TDSPListFrm &D) {
            const QList<QListWidgetItem *> found = D.ListView1->findItems(AName, Qt::MatchExactly);
            if (AName.isEmpty() || found.isEmpty()) {
                D.reject();
                return;
            }
            D.ListView1->setCurrentItem(found.front());
            D.Button1->click();
        });
        Frame.btDSPAddClick();
    }
    void Select(int ARow) { Frame.lDSP->setCurrentRow(ARow, QItemSelectionModel::ClearAndSelect); }
    void Tick(int ARow, bool AOn) { Frame.lDSP->item(ARow)->setCheckState(AOn ? Qt::Checked : Qt::Unchecked); }
    QStringList Names() const
    {
        QStringList r;
        for (int i = 0; i < List.Count(); ++i)
            r << List.Items(i)->DispName;
        return r;
    }
    // Level change in dB of a 1 kHz sine of peak APeak through the chain.
    double GainDb(double APeak = 0.05)
    {
        std::vector<float> in = Sine(1000, APeak, Rate, Rate);
        std::vector<float> out = in;
        EXPECT_NE(BASS_ChannelGetData(Chan, out.data(), DWORD(out.size() * 4)), DWORD(-1));
        return RmsDb(out, Rate / 2) - RmsDb(in, Rate / 2);
    }
    // The running processors by their effect handles: the library never hands out a handle
    // twice, whereas a restarted processor may be given its predecessor's address.
    QList<uint32_t> Processors() const
    {
        QList<uint32_t> r;
        for (int i = 0; i < List.Count(); ++i)
            r << (List.Items(i)->IntDsp ? List.Items(i)->IntDsp->Handle() : 0);
        return r;
    }

    QTemporaryDir Dir;
    TSystemIniBase Sys;
    TDSPItemsC List;
    TDSPManager Manager{QStringLiteral("Main")};
    TDSPManagerFr Frame;
    DWORD Chan = 0;
    QStringList Boxes;
    int Answer = IDOK;
    vc::TMessageBoxPresenter OldPresenter;
};

} // namespace

TEST_F(DSPFrame, EmptyChainAndCancelChangeNothing)
{
    Frame.btDSPRemoveClick();
    Frame.btDSPUpClick(-1);
    Frame.btDSPUpClick(1);
    Frame.btDSPConfigClick();
    AddThroughDialog(QString());
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(Frame.lDSP->count(), 0);
    EXPECT_EQ(CurrentCompressor(), nullptr);
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

TEST_F(DSPFrame, AddedEffectsRunInTheOrderShownAndMoveRestartsTheChain)
{
    AddThroughDialog(QStringLiteral("Compressor"));
    AddThroughDialog(QStringLiteral("Gain"));
    ASSERT_EQ(Names(), QStringList({"Compressor", "Gain"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(List.Items(i)->State, TPluginState::psOff);
        EXPECT_TRUE(List.Items(i)->Params.isEmpty());
        EXPECT_EQ(Frame.lDSP->item(i)->checkState(), Qt::Unchecked);
    }
    EXPECT_NEAR(GainDb(), 0.0, 0.01); // nothing runs yet

    // The compressor's window shows its defaults and writes them on Reset; the gain's bar
    // writes its value.
    Select(0);
    Frame.btDSPConfigClick();
    TCompressorDSPFrm *comp = CurrentCompressor();
    ASSERT_NE(comp, nullptr);
    EXPECT_TRUE(List.Items(0)->Params.isEmpty());
    comp->btReset->click();
    EXPECT_EQ(List.Items(0)->Params, QStringList({"4", "-16", "5", "10", "200"}));
    Select(1);
    Frame.btDSPConfigClick();
    ASSERT_NE(CurrentGain(), nullptr);
    CurrentGain()->cpGain->SetValue(24);
    EXPECT_EQ(List.Items(1)->Params, QStringList({"24"}));

    Tick(0, true);
    Tick(1, true);
    EXPECT_EQ(List.Items(0)->State, TPluginState::psActive);
    EXPECT_EQ(List.Items(1)->State, TPluginState::psActive);
    // Compressor first: the quiet sine stays under the threshold and gets 4 + 24 dB.
    const double compressorFirst = GainDb();
    EXPECT_NEAR(compressorFirst, 28.0, 0.5);

    // A rebuild of the list starts and stops nothing.
    const QList<uint32_t> running = Processors();
    Frame.UpdateDSPListView();
    EXPECT_EQ(Processors(), running);
    EXPECT_EQ(Frame.lDSP->item(0)->checkState(), Qt::Checked);

    // First up and last down change nothing and restart nothing.
    Select(0);
    Frame.btDSPUpClick(-1);
    Select(1);
    Frame.btDSPUpClick(1);
    EXPECT_EQ(Names(), QStringList({"Compressor", "Gain"}));
    EXPECT_EQ(Processors(), running);

    // The gain goes first: the loud sine is compressed.
    Select(1);
    Frame.btDSPUpClick(-1);
    EXPECT_EQ(Names(), QStringList({"Gain", "Compressor"}));
    EXPECT_EQ(Frame.lDSP->currentRow(), 0);
    EXPECT_TRUE(Frame.lDSP->selectedItems().isEmpty());
    EXPECT_NE(Processors(), running); // restarted in the new order
    const double gainFirst = GainDb();
    EXPECT_LT(gainFirst, compressorFirst - 5.0);
    // Without a selection a second move does nothing.
    Frame.btDSPUpClick(1);
    EXPECT_EQ(Names(), QStringList({"Gain", "Compressor"}));

    // Removing the compressor closes its window first and stops it.
    Select(1);
    Frame.btDSPRemoveClick();
    EXPECT_EQ(CurrentCompressor(), nullptr);
    EXPECT_EQ(Names(), QStringList({"Gain"}));
    EXPECT_NEAR(GainDb(), 24.0, 0.1);

    // Unticking stops the effect.
    Tick(0, false);
    EXPECT_EQ(List.Items(0)->State, TPluginState::psOff);
    EXPECT_EQ(List.Items(0)->IntDsp, nullptr);
    EXPECT_NEAR(GainDb(), 0.0, 0.01);
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

TEST_F(DSPFrame, VstItemWhileVstIsOffUnchecksItselfAndIsGrey)
{
    Sys.AllowVstPlugins = false;
    TDSPItemC *vst = List.Add();
    vst->T = TDSPType::dspPlugin;
    vst->PluginType = TPluginType::ptVST;
    vst->DispName = QStringLiteral("Some VST");
    vst->PluginPath = Dir.filePath(QStringLiteral("some.so"));
    TDSPItemC *gain = List.Add();
    gain->T = TDSPType::dspIntegrated;
    gain->IntDSPKind = TIntDSPKind::dspGain;
    gain->DispName = QStringLiteral("Gain");
    Frame.UpdateDSPListView();
    EXPECT_EQ(Frame.lDSP->item(0)->foreground(), Frame.lDSP->palette().brush(QPalette::Disabled, QPalette::Text));
    EXPECT_NE(Frame.lDSP->item(1)->foreground(), Frame.lDSP->palette().brush(QPalette::Disabled, QPalette::Text));

    Tick(0, true);
    EXPECT_EQ(Frame.lDSP->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(vst->State, TPluginState::psOff);
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0], QStringLiteral("Plugins: Plugins of this type are turned off. Please click the \"+\" button "
                                       "and turn on plugins (VST or Winamp DSP)."));
    // The item is kept and moves like any other.
    Select(0);
    Frame.btDSPUpClick(1);
    EXPECT_EQ(Names(), QStringList({"Gain", "Some VST"}));
}

// An LV2 plug-in chosen in the list dialog (Debian's lv2-examples amplifier) runs once its
// box is ticked; Configure opens its parameter window with the generic editor, whose slider
// sets the gain the samples get and whose value text fits; Configure again shows the same
// window; unticking stops the plug-in, frees the window and keeps the value set.
TEST_F(DSPFrame, AnLV2PluginRunsAndItsWindowEditsItsControls)
{
    const char *const amp = "http://lv2plug.in/plugins/eg-amp";
    Sys.AllowVstPlugins = true;
    ResetVSTPlugins();
    QString name;
    {
        auto available = GetAvailableDSPPlugins();
        for (int i = 0; i < available->Count(); ++i)
            if (available->Items(i)->PluginPath == QLatin1String(amp))
                name = available->Items(i)->DispName;
    }
    ASSERT_FALSE(name.isEmpty());
    vc::lv2::SetEditorHook(vc::lv2::EmbedGenericEditorHook);
    const auto unhook = qScopeGuard([] { vc::lv2::SetEditorHook({}); });
    AddThroughDialog(name);
    ASSERT_EQ(Names(), QStringList{name});
    TDSPItemC *item = List.Items(0);
    EXPECT_EQ(item->PluginPath, QLatin1String(amp));
    Tick(0, true);
    ASSERT_NE(item->H, 0u);
    EXPECT_NEAR(GainDb(), 0.0, 1e-4);

    Select(0);
    Frame.btDSPConfigClick();
    auto *w = qobject_cast<TFrmVSTParam *>(item->Frm.get());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("VST"));
    auto *slider = w->findChild<QSlider *>(QStringLiteral("Control0"));
    auto *value = w->findChild<QLabel *>(QStringLiteral("Value0"));
    auto *label = w->findChild<QLabel *>(QStringLiteral("Name0"));
    ASSERT_TRUE(slider && value && label);
    EXPECT_EQ(label->text(), QStringLiteral("Gain"));
    EXPECT_EQ(slider->accessibleName(), QStringLiteral("Gain"));
    EXPECT_EQ(value->text(), QStringLiteral("0.00 dB"));
    slider->setValue(737); // -90 + 0.737 * 114 dB
    EXPECT_EQ(value->text(), QStringLiteral("-5.98 dB"));
    EXPECT_NEAR(GainDb(), -90.0 + 0.737 * 114.0, 1e-3);
    slider->setValue(0);
    EXPECT_EQ(value->text(), QStringLiteral("-90.00 dB"));
    w->grab();
    for (QLabel *l : {value, label})
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << qPrintable(l->text());
    EXPECT_GE(slider->width(), 200);
    EXPECT_LE(slider->geometry().right(), value->geometry().left());
    EXPECT_LE(value->mapTo(w, QPoint(value->width(), 0)).x(), w->width());
    slider->setValue(737);

    Frame.btDSPConfigClick();
    EXPECT_EQ(item->Frm.get(), w) << "the open window is shown again";
    Tick(0, false);
    EXPECT_EQ(item->H, 0u);
    EXPECT_EQ(item->Frm, nullptr);
    ASSERT_EQ(item->Params.size(), 1);
    EXPECT_EQ(item->Params[0].toFloat(), 0.737f);
    EXPECT_NEAR(GainDb(), 0.0, 1e-6);

    // The text window: a bar of -1000..1000 per parameter, at the parameter's value.
    Frame.FVSTUseTextUI = true;
    Tick(0, true);
    Select(0);
    Frame.btDSPConfigClick();
    w = qobject_cast<TFrmVSTParam *>(item->Frm.get());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->UI.size(), 2);
    auto *bar = qobject_cast<TSuTrackBar *>(w->UI[1]);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Min(), -1000);
    EXPECT_EQ(bar->Max(), 1000);
    EXPECT_EQ(bar->Position(), TFrmVSTParam::ParamToTrack(0.737f));
    QApplication::processEvents();
    auto *scroll = w->findChild<QScrollArea *>(QStringLiteral("TextUI"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "one row fits the window's width";
    bar->SetPosition(1000);
    auto *text = qobject_cast<QLabel *>(w->UI[0]);
    EXPECT_EQ(text->text(), QStringLiteral("24.00 dB"));
    EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()));
    EXPECT_NEAR(GainDb(), 24.0, 1e-3);
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

// A running plug-in without controls (swh-lv2's DC offset remover) has no parameter window.
TEST_F(DSPFrame, APluginWithoutControlsHasNoParametersWindow)
{
    Sys.AllowVstPlugins = true;
    ASSERT_TRUE(LoadBassVST());
    TDSPItemC *dc = List.Add();
    dc->T = TDSPType::dspPlugin;
    dc->PluginType = TPluginType::ptVST;
    dc->DispName = QStringLiteral("DC Offset Remover");
    dc->PluginPath = QStringLiteral("http://plugin.org.uk/swh-plugins/dcRemove");
    Frame.UpdateDSPListView();
    Tick(0, true);
    ASSERT_NE(dc->H, 0u);
    Select(0);
    Frame.btDSPConfigClick();
    EXPECT_EQ(dc->Frm, nullptr);
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("VST: No parameters window available")});
}

TEST_F(DSPFrame, ARefusedRightChangesNothingTicksIncluded)
{
    AddThroughDialog(QStringLiteral("Gain"));
    AddThroughDialog(QStringLiteral("Compressor"));
    List.Items(1)->State = TPluginState::psActive;
    Manager.StartAllDSPs();
    const QList<uint32_t> running = Processors();
    int asked = 0;
    Frame.UACCallback = [&asked](QObject *) {
        ++asked;
        return false;
    };
    bool dialogShown = false;
    const auto answer = AnswerNextDialog<TDSPListFrm>([&dialogShown](TDSPListFrm &D) {
        dialogShown = true;
        D.reject();
    });
    Frame.btDSPAddClick();
    Select(0);
    Frame.btDSPUpClick(1);
    Frame.btDSPConfigClick();
    Tick(0, true);
    Tick(1, false);
    Select(1);
    Frame.btDSPRemoveClick();
    EXPECT_EQ(asked, 6);
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(Names(), QStringList({"Gain", "Compressor"}));
    EXPECT_EQ(List.Items(0)->State, TPluginState::psOff);
    EXPECT_EQ(List.Items(1)->State, TPluginState::psActive);
    EXPECT_EQ(Frame.lDSP->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(Frame.lDSP->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(Processors(), running);
    EXPECT_EQ(CurrentGain(), nullptr);
}

TEST_F(DSPFrame, OpenFolderCreatesAMissingVstFolderAfterTheQuestion)
{
    vctest::TUrlCatcher catcher;
    const QString missing = Dir.filePath(QStringLiteral("vst \"x\" && y/plugins"));
    TPluginFoldersFrm dlg;
    dlg.show();
    dlg.Edit2->setText(QStringLiteral("  ") + missing + QStringLiteral(" "));
    Answer = IDNO;
    dlg.OpenVSTFolder();
    EXPECT_FALSE(QDir(missing).exists());
    Answer = IDYES;
    dlg.OpenVSTFolder();
    EXPECT_TRUE(QDir(missing).exists());
    ASSERT_EQ(catcher.Urls.size(), 2);
    EXPECT_EQ(catcher.Urls.back().toLocalFile(), missing);
    EXPECT_EQ(Boxes.size(), 2);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Create directory: Directory does not exist, create?")));
    dlg.OpenWinampFolder();
    EXPECT_EQ(catcher.Urls.back().toLocalFile(), GetPluginsFolder());

    // OK keeps the trimmed folder with its closing slash; an empty field keeps none.
    dlg.accept();
    EXPECT_EQ(Sys.VSTFolder, QStringList({missing + QLatin1Char('/')}));
    TPluginFoldersFrm empty;
    empty.show();
    empty.Edit2->setText(QStringLiteral("  "));
    empty.accept();
    EXPECT_TRUE(Sys.VSTFolder.isEmpty());
}

TEST_F(DSPFrame, ChangingTheVstFolderOnlyInLetterCaseResetsNothing)
{
    Sys.VSTFolder = {Dir.filePath(QStringLiteral("VST/"))};
    TDSPListFrm list;
    list.show();
    ASSERT_TRUE(list.Init);
    ASSERT_GE(list.ListView1->count(), 3); // the three built-in effects
    auto folders = [&list](const QString &AText) {
        const auto answer = AnswerNextDialog<TPluginFoldersFrm>([AText](TPluginFoldersFrm &D) {
            D.Edit2->setText(AText);
            D.Button3->click();
        });
        list.ListView1->setCurrentRow(1);
        list.PluginFoldersClicked();
    };
    // A refreshed list loses its selection: the mark of a reset.
    folders(Dir.filePath(QStringLiteral("vst/")));
    EXPECT_EQ(list.ListView1->currentRow(), 1);
    folders(Dir.filePath(QStringLiteral("other/")));
    EXPECT_EQ(list.ListView1->currentRow(), -1);
    EXPECT_EQ(Sys.VSTFolder, QStringList({Dir.filePath(QStringLiteral("other/"))}));
}

TEST_F(DSPFrame, TurningVstOffAsksAndCancelKeepsIt)
{
    Sys.AllowVstPlugins = true;
    TDSPListFrm list;
    list.show();
    EXPECT_TRUE(list.chVstplugins->isChecked());
    EXPECT_FALSE(list.Label45->isEnabled());
    Boxes.clear(); // the scan tells that no VST host library exists here
    Answer = IDCANCEL;
    list.chVstplugins->click();
    EXPECT_TRUE(list.chVstplugins->isChecked());
    EXPECT_TRUE(Sys.AllowVstPlugins);
    ASSERT_EQ(Boxes.size(), 1) << Boxes.join('\n').toStdString();
    EXPECT_EQ(Boxes[0], QStringLiteral("Turn off VST plugins: All VST plugins will be stopped. Are you sure?"));
    Answer = IDOK;
    list.chVstplugins->click();
    EXPECT_FALSE(list.chVstplugins->isChecked());
    EXPECT_FALSE(Sys.AllowVstPlugins);
    list.chVstplugins->click(); // switching on asks nothing
    EXPECT_TRUE(Sys.AllowVstPlugins);
    EXPECT_EQ(Boxes.filter(QStringLiteral("Turn off")).size(), 2);
}

TEST_F(DSPFrame, RefreshListAsksFirst)
{
    TDSPListFrm list;
    list.show();
    list.ListView1->setCurrentRow(2);
    Answer = IDNO;
    list.RefreshClicked();
    EXPECT_EQ(list.ListView1->currentRow(), 2); // not scanned again
    Answer = IDYES;
    list.RefreshClicked();
    EXPECT_EQ(list.ListView1->currentRow(), -1);
    EXPECT_EQ(list.ListView1->count(), 3);
    EXPECT_EQ(Boxes.filter(QStringLiteral("Plugins: All plugins will be stopped. Continue?")).size(), 2);
    // OK without a row chooses nothing.
    list.accept();
    EXPECT_EQ(list.SelectedDSP, nullptr);
}
