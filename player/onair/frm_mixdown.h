#pragma once
// "Render playlist to a file...": the render window around the renderer (support check,
// encoder choices, the render log) and its cue-sheet settings. Closing the window frees
// the renderer, which ends a rendering in progress. Main thread only.
#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TRendererBase;

class TMixdownFrm : public QDialog
{
public:
    explicit TMixdownFrm(QWidget *AParent = nullptr);
    ~TMixdownFrm() override;

    QComboBox *cbSampleFreq = nullptr, *cbFormat = nullptr, *cbChannels = nullptr, *cbBitrate = nullptr;
    QLabel *lbl121 = nullptr;
    QPushButton *btRender = nullptr, *btSettings = nullptr, *Button1 = nullptr, *Button3 = nullptr;
    QPlainTextEdit *mLog = nullptr;
    std::unique_ptr<TRendererBase> FRenderer;
    // The save dialog's answer for a default extension (a file dialog while unset); empty:
    // cancelled.
    std::function<QString(const QString &AExt)> SaveDialog1;

    void btRenderClick();
    // False when there is no playlist or it holds a stream, a command, a command file or a
    // line input.
    static bool CheckPlaylistSupported();
    void AddLog(const QString &AText);

protected:
    void showEvent(QShowEvent *AEvent) override;
    void done(int AResult) override;

private:
    bool FShown = false;
};

class TMixdownSettingsFrm : public QDialog
{
public:
    explicit TMixdownSettingsFrm(QWidget *AOwner);
    QCheckBox *chSaveCuesheet = nullptr, *chCueExcludeFT = nullptr;
    QListWidget *ListView1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    void Button1Click();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FShown = false;
};

// Shows the render window modally and frees it.
void ShowMixdownWindow();
TMixdownFrm *MixdownWindow();
