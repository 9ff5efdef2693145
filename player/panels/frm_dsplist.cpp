/*
 * Runs two modal dialogs over the shared plug-in settings: one picks an effect, the other edits
 * the folders. The list dialog fills its boxes from the settings on first show, sets Init, and
 * from then on each switch writes its setting and rebuilds the list. RefreshList replaces L and
 * adds rows in the same order, and accept turns the selected row back into an item of L.
 * SelectedDSP therefore points into the dialog's own list, and the caller must use it while the
 * dialog still exists. The folders dialog writes the VST folder on OK, and its caller compares the
 * text before and after to decide on a reset.
 */
#include "player/panels/frm_dsplist.h"

#include "audio/vc_dspmanager.h"
#include "audio/vc_plugins.h"
#include "core/dspitems.h"
#include "core/interfacestrings.h"
#include "core/settingbases.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"
#include "player/reports/ui/suconfirmcheckbox.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// No stored folder gives an empty string, which the folders dialog treats as "no VST folder".
QString VSTFolderText() { return GetPluginsSystemIni()->VSTFolder.join(QLatin1Char('\n')).trimmed(); }

// ---- the DSP list ------------------------------------------------------------------------

namespace {

// Before a kind of plug-in is switched off the user confirms; switching on needs nothing.
void ConfirmTurnOff(TSuConfirmCheckBox *ABox, const QString &AText, const QString &ACaption)
{
    // Asked while the box still has its old state, so isChecked() being true means it is about to
    // be switched off. When switching on, AAllow is left as it came. The lambda is held by the box
    // it points to, so the captured pointer does not outlive the box.
    ABox->OnBeforeChange = [ABox, AText, ACaption](QObject *, bool &AAllow) {
        if (ABox->isChecked())
            AAllow = MyMessageBox(AText, ACaption, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
    };
}

} // namespace

TDSPListFrm::TDSPListFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("DSPListFrm"));
    setWindowTitle(QStringLiteral("DSP"));
    setMinimumSize(328, 200);
    auto *top = new QVBoxLayout(this);
    ListView1 = new QListWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("DSP"));
    top->addWidget(ListView1, 1);
    auto *kinds = new QHBoxLayout;
    chVstplugins = new TSuConfirmCheckBox(QStringLiteral("VST plug-ins"), this);
    chVstplugins->setObjectName(QStringLiteral("chVstplugins"));
    Label45 = new TSuConfirmCheckBox(QStringLiteral("Winamp DSP plug-ins"), this);
    Label45->setObjectName(QStringLiteral("Label45"));
    Button3 = new QPushButton(QStringLiteral("Plugin folders..."), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button4 = new QPushButton(QStringLiteral("Refresh list"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    kinds->addWidget(chVstplugins);
    kinds->addWidget(Label45);
    kinds->addStretch(1);
    kinds->addWidget(Button3);
    kinds->addWidget(Button4);
    top->addLayout(kinds);
    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    top->addLayout(buttons);

    ConfirmTurnOff(chVstplugins, QStringLiteral("All VST plugins will be stopped. Are you sure?"),
                   QStringLiteral("Turn off VST plugins"));
    ConfirmTurnOff(Label45, QStringLiteral("All Winamp DSP plugins will be stopped. Are you sure?"),
                   QStringLiteral("Turn off Winamp plugins"));
    connect(chVstplugins, &QCheckBox::toggled, this, [this](bool AOn) {
        // Filling the box in showEvent also fires toggled; without this test that would write the
        // setting back and scan for plug-ins before the dialog is ready.
        if (!Init)
            return;
        // Stored before the rebuild, so that the new list is made under the new setting.
        GetPluginsSystemIni()->AllowVstPlugins = AOn;
        RefreshList();
    });
    connect(Label45, &QCheckBox::toggled, this, [this](bool AOn) {
        if (!Init)
            return;
        GetPluginsSystemIni()->AllowWinampPlugins = AOn;
        RefreshList();
    });
    // QDialog::accept is virtual, so this connection, like the double click below, ends up in
    // TDSPListFrm::accept, which fills SelectedDSP.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, [this] { PluginFoldersClicked(); });
    connect(Button4, &QPushButton::clicked, this, [this] { RefreshClicked(); });
    connect(ListView1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

TDSPListFrm::~TDSPListFrm() = default;

void TDSPListFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    // A repeated show event must not reset the boxes or rebuild the list, which would lose the
    // selection.
    if (Init)
        return;
    TranslateForm(this, QStringLiteral("DSPAdd.Captions"), false);
    ApplyFormSettings(this);
    // No Winamp DSP plug-ins exist for this system.
    Label45->setChecked(false);
    Label45->setEnabled(false);
    chVstplugins->setChecked(GetPluginsSystemIni()->AllowVstPlugins);
    // Set after the boxes have their values and before the first fill. Label45 being unticked
    // above thus leaves the stored AllowWinampPlugins as it was.
    Init = true;
    RefreshList();
}

void TDSPListFrm::RefreshList()
{
    // Cleared before L is replaced, because it points to an element of the list that is about to
    // go.
    SelectedDSP = nullptr;
    ListView1->clear();
    L = GetAvailableDSPPlugins();
    // Row i shows L->Items(i), and accept depends on that. Sorting or filtering the widget alone
    // would make it return a different effect.
    for (int i = 0; i < L->Count(); ++i)
        ListView1->addItem(L->Items(i)->DispName);
}

void TDSPListFrm::RefreshClicked()
{
    if (MyMessageBox(QStringLiteral("All plugins will be stopped. Continue?"), QStringLiteral("Plugins"),
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Both kinds are reset before the scan, so the rebuilt list does not come from the earlier
    // state.
    ResetVSTPlugins();
    ResetWinampPlugins();
    RefreshList();
}

void TDSPListFrm::PluginFoldersClicked()
{
    // Taken before the dialog runs, because its accept overwrites the setting that VSTFolderText
    // reads.
    const QString old = VSTFolderText();
    TPluginFoldersFrm dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Compares the stored text, not what was typed. A stored "/opt/vst" confirmed unchanged comes
    // back as "/opt/vst/" and counts as a change, while "/opt/VST/" against "/opt/vst/" does not.
    if (VSTFolderText().compare(old, Qt::CaseInsensitive) != 0) {
        ResetVSTPlugins();
        RefreshList();
    }
}

void TDSPListFrm::accept()
{
    // OK without a selected row still accepts the dialog, with SelectedDSP null, so callers must
    // test the pointer as well as the result.
    const QList<QListWidgetItem *> sel = ListView1->selectedItems();
    const int row = sel.isEmpty() ? -1 : ListView1->row(sel.front());
    SelectedDSP = L && row >= 0 && row < L->Count() ? L->Items(row) : nullptr;
    TFormEx::accept();
}

// ---- the plug-in folders -----------------------------------------------------------------

TPluginFoldersFrm::TPluginFoldersFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("PluginFoldersFrm"));
    setWindowTitle(QStringLiteral("Plugin Location"));
    auto *grid = new QGridLayout(this);
    // Builds one folder entry and hands the widgets back through references to the member
    // pointers. An entry takes two grid rows, caption above field: ARow 1 uses rows 2 and 3, which
    // leaves row 4 for the buttons.
    auto row = [this, grid](int ARow, const QString &ACaption, QLineEdit *&AEdit, const char *AEditName,
                            QPushButton *&AButton, const char *AButtonName, QLabel *&ALink, const char *ALinkName) {
        auto *caption = new QLabel(ACaption, this);
        AEdit = new QLineEdit(this);
        AEdit->setObjectName(QLatin1String(AEditName));
        AEdit->setAccessibleName(ACaption);
        AEdit->setMinimumWidth(ScaleByDPI(300));
        caption->setBuddy(AEdit);
        AButton = new QPushButton(QStringLiteral("..."), this);
        AButton->setObjectName(QLatin1String(AButtonName));
        AButton->setAccessibleName(ACaption + QStringLiteral(" browse"));
        // The href is a mere placeholder. The label is not set to open external links, so a click
        // emits linkActivated and the connected method opens the path in the field.
        ALink = new QLabel(QStringLiteral("<a href=\"open\">open folder</a>"), this);
        ALink->setObjectName(QLatin1String(ALinkName));
        ALink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        grid->addWidget(caption, ARow * 2, 0, 1, 3);
        grid->addWidget(AEdit, ARow * 2 + 1, 0);
        grid->addWidget(AButton, ARow * 2 + 1, 1);
        grid->addWidget(ALink, ARow * 2 + 1, 2);
    };
    row(0, QStringLiteral("Winamp DSP plugins"), Edit1, "Edit1", Button1, "Button1", Label27, "Label27");
    row(1, QStringLiteral("VST plugins"), Edit2, "Edit2", Button2, "Button2", Label2, "Label2");
    // This folder is shown for information; accept reads Edit2 alone.
    Edit1->setReadOnly(true);
    Button1->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    Button3 = new QPushButton(QStringLiteral("OK"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setDefault(true);
    Button4 = new QPushButton(QStringLiteral("Cancel"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    buttons->addStretch(1);
    buttons->addWidget(Button3);
    buttons->addWidget(Button4);
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The current text goes in through dir, and the field is changed only if SelectFolder reports
    // success, so cancelling keeps what was typed.
    connect(Button2, &QPushButton::clicked, this, [this] {
        QString dir = Edit2->text().trimmed();
        if (SelectFolder(dir))
            Edit2->setText(dir);
    });
    connect(Label27, &QLabel::linkActivated, this, [this] { OpenWinampFolder(); });
    connect(Label2, &QLabel::linkActivated, this, [this] { OpenVSTFolder(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
}

void TPluginFoldersFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    TranslateForm(this, QStringLiteral("PluginFolders.Captions"), false);
    ApplyFormSettings(this);
    Edit1->setText(GetPluginsFolder());
    Edit2->setText(VSTFolderText());
}

void TPluginFoldersFrm::OpenWinampFolder() { QDesktopServices::openUrl(QUrl::fromLocalFile(Edit1->text())); }

void TPluginFoldersFrm::OpenVSTFolder()
{
    const QString dir = Edit2->text().trimmed();
    // An empty QDir path means the program's current directory, which would pass the existence
    // test below.
    if (dir.isEmpty())
        return;
    // The typed text is only ever a path: created by the program, never handed to a shell.
    if (!QDir(dir).exists() && MyMessageBox(QStringLiteral("Directory does not exist, create?"),
                                            QStringLiteral("Create directory"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
        if (!QDir().mkpath(dir)) {
            MyMessageBox(QStringLiteral("Unable to create the folder %1").arg(dir), QStringLiteral("Error"),
                         MB_ICONERROR);
            return;
        }
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

void TPluginFoldersFrm::accept()
{
    QString dir = Edit2->text().trimmed();
    // An empty field means no VST folder, not the root folder.
    QStringList folders;
    if (!dir.isEmpty())
        folders << (dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'));
    // Replaces the whole setting with a list of at most one folder, ending in a slash: "/opt/vst"
    // is stored as "/opt/vst/". It happens before the base accept, so the new value is in place
    // when exec returns.
    GetPluginsSystemIni()->VSTFolder = folders;
    TFormEx::accept();
}
