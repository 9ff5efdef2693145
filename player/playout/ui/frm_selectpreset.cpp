#include "player/playout/ui/frm_selectpreset.h"

#include "controls/sulistview.h"
#include "controls/suaccessible.h"
#include "core/gensettings.h"
#include "core/datafolder.h"
#include "core/translations.h"
#include "core/sysutils.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

void UpdatePresetList(TSuListView *AList, bool AWithGlobal)
{
    AList->_ClearList();
    const QDir dir(GetGenPresetFolder());
    const QStringList files = dir.entryList({QStringLiteral("*.genprs")}, QDir::Files | QDir::Hidden | QDir::System,
                                            QDir::Name);
    int n = 0;
    auto add = [&](const QString &ACaption, const QString &AGroup) {
        auto item = std::make_unique<TVirtualItem>();
        item->Caption = ACaption;
        item->GroupName = AGroup;
        item->Data = n;
        item->ItemID = n;
        ++n;
        AList->_items.Add(std::move(item));
    };
    for (const QString &f : files) {
        // A preset that cannot be read is still listed (with what could be read).
        TGenSettings s;
        LoadGenPreset(dir.filePath(f), &s);
        add(f.chopped(7), s.Group);
    }
    if (AWithGlobal)
        add(QStringLiteral("(global categories)"), QString());
    AList->SetShowGroups(true);
    AList->ReinitGroups();
    AList->UpdateItemCount();
}

TPresetListFrm::TPresetListFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("PresetListFrm"));
    setWindowTitle(QStringLiteral("Preset"));
    resize(DPISize(289), DPISize(366));
    auto *root = new QVBoxLayout(this);
    L = new TSuListView(this);
    L->setObjectName(QStringLiteral("L"));
    L->AddColumn(QString(), 0);
    L->SetDisableHeader(true);
    L->setSelectionBehavior(QAbstractItemView::SelectRows);
    L->setSelectionMode(QAbstractItemView::SingleSelection);
    root->addWidget(L);
    auto *buttons = new QHBoxLayout;
    BitBtn6 = new TSuButtonAcc(QStringLiteral("Delete"), this);
    BitBtn6->setObjectName(QStringLiteral("BitBtn6"));
    BitBtn6->setToolTip(QStringLiteral("Delete"));
    Button1 = new TSuButtonAcc(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new TSuButtonAcc(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(BitBtn6);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    root->addLayout(buttons);

    FindDialog1 = new QDialog(this);
    FindDialog1->setObjectName(QStringLiteral("FindDialog1"));
    FindDialog1->setWindowTitle(QStringLiteral("Find"));
    auto *findLayout = new QHBoxLayout(FindDialog1);
    auto *findLabel = new QLabel(QStringLiteral("Find what:"), FindDialog1);
    FindText = new QLineEdit(FindDialog1);
    FindText->setObjectName(QStringLiteral("FindText"));
    findLabel->setBuddy(FindText);
    auto *findNext = new TSuButtonAcc(QStringLiteral("Find Next"), FindDialog1);
    findNext->setObjectName(QStringLiteral("btFindNext"));
    findNext->setDefault(true);
    findLayout->addWidget(findLabel);
    findLayout->addWidget(FindText);
    findLayout->addWidget(findNext);
    connect(findNext, &QPushButton::clicked, this, &TPresetListFrm::FindDialog1Find);

    connect(Button1, &QPushButton::clicked, this, &TPresetListFrm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn6, &QPushButton::clicked, this, &TPresetListFrm::BitBtn6Click);
    L->OnDblClick.connect(this, [this](QObject *) { Button1Click(); });
}

void TPresetListFrm::showEvent(QShowEvent *AEvent)
{
    // The generator's language file: this window belongs to it.
    QString lang = GetLangFileName(QStringLiteral("lang_listsmith.ini"));
    if (!QFile::exists(lang))
        lang = AppDir() + QStringLiteral("Lang/En/lang_listsmith.ini");
    TranslateComponent(this, lang, QStringLiteral("SavePreset"), QStringLiteral("Caption"), false);
    ApplyFormSettings(this);
    UpdatePresetList(L, false);
    L->CustomItemHeight = fontMetrics().boundingRect(QStringLiteral("Xy")).height() + 6;
    TFormEx::showEvent(AEvent);
}

void TPresetListFrm::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_F && AEvent->modifiers() == Qt::ControlModifier) {
        FindDialog1->show();
        FindText->setFocus();
        return;
    }
    TFormEx::keyPressEvent(AEvent);
}

void TPresetListFrm::Button1Click()
{
    const int i = L->SelectedIndex();
    if (i < 0) {
        accept(); // nothing chosen: closes with an empty name
        return;
    }
    const PVItem item = L->_items.Get(i);
    if (item->IsGroupHeader)
        return; // a header is no preset: stay open
    PresetName = item->Caption;
    accept();
}

void TPresetListFrm::BitBtn6Click()
{
    const int i = L->SelectedIndex();
    if (i < 0 || L->_items.Get(i)->IsGroupHeader)
        return;
    if (MyMessageBox(QStringLiteral("Are you sure you want to delete preset?"), QStringLiteral("Question"),
                     MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    DeleteGenPreset(L->_items.Get(i)->Caption);
    UpdatePresetList(L, false);
}

void TPresetListFrm::FindDialog1Find()
{
    const QString what = FindText->text().toLower();
    int i = FindTag;
    for (; i < L->ItemCount(); ++i) {
        if (L->_items.Get(i)->Caption.toLower().contains(what)) {
            L->ScrollToItem(i);
            for (int r : L->SelectedRows())
                L->SelectRow(r, false);
            L->SelectRow(i, true);
            break;
        }
    }
    FindTag = i < L->ItemCount() ? i + 1 : 0;
}
