#pragma once
// The "DSP" dialog that lists the effects a chain may take and returns the one chosen,
// with the switches for the plug-in kinds, and the "Plugin Location" dialog of the plug-in
// folders. Both are shown modally for one run. Main thread only.
#include "controls/formbase.h"

#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;
class QLabel;
class TDSPItemC;
class TDSPItemsC;
class TSuConfirmCheckBox;

class TDSPListFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TDSPListFrm(QWidget *AParent = nullptr);
    ~TDSPListFrm() override;

    // The available effects anew from the plug-in folders.
    void RefreshList();
    // "Refresh list": asks, then stops the plug-ins of every chain and scans again.
    void RefreshClicked();
    // "Plugin folders...": the folders dialog; a changed VST folder (not only in letter
    // case) resets the VST plug-ins.
    void PluginFoldersClicked();

    QListWidget *ListView1;
    QPushButton *Button1, *Button2, *Button3, *Button4;
    TSuConfirmCheckBox *chVstplugins, *Label45;
    std::unique_ptr<TDSPItemsC> L;
    bool Init = false;
    TDSPItemC *SelectedDSP = nullptr; // an element of L

    void accept() override;

protected:
    void showEvent(QShowEvent *AEvent) override;
};

class TPluginFoldersFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TPluginFoldersFrm(QWidget *AParent = nullptr);

    // "open folder" of either field: a missing VST folder is created when the user agrees.
    void OpenWinampFolder();
    void OpenVSTFolder();

    QLineEdit *Edit1, *Edit2;
    QPushButton *Button1, *Button2, *Button3, *Button4;
    QLabel *Label27, *Label2;

    void accept() override;

protected:
    void showEvent(QShowEvent *AEvent) override;
};

// The settings' VST folders as the folders dialog shows them: one a line, blanks trimmed.
QString VSTFolderText();
