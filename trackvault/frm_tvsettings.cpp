/*
 * Builds two modal-style dialogs whose edits wait for OK, except the table font. The settings
 * dialog copies values from the shared TBaseIni object into its widgets when shown, and OK copies
 * them back before accepting; Cancel just rejects. The custom fields dialog reads its name list
 * from storage when shown, lets add, edit and remove change only the list widget, and writes the
 * whole list as one file on OK. In both, showEvent translates and loads first, then calls the base
 * handler.
 */
#include "trackvault/frm_tvsettings.h"

#include "core/baseini.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/inifile.h"
#include "core/interfacestrings.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/translations.h"
#include "core/uihelpers.h"
#include "player/panels/frm_additem.h"
#include "ui/sysutils_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands the same pointer back with its concrete type, so a widget can be
// created, named and stored in a typed member in one expression.
template <typename T> T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

// Asks the palette on each call instead of keeping a copy, so the result follows the current
// style. SetSwatchColor gets it on Reset, and Button1Click compares against it.
QColor SystemWindowColor()
{
    return QApplication::palette().color(QPalette::Base);
}

} // namespace

// ---- Settings ----------------------------------------------------------------------------

TSettingsFrm::TSettingsFrm(TBaseIni *AIni, QWidget *AParent) : TFormEx(AParent), FIni(AIni)
{
    // AIni is kept as a plain pointer and used without a null check by the font button, FormShow
    // and Button1Click, so it must be valid for as long as the dialog is in use.
    setObjectName(QStringLiteral("TSettingsFrm"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(DPISize(346), DPISize(323));
    auto *lay = new QVBoxLayout(this);
    cbAudio = Named(new QCheckBox(QStringLiteral("Add audio files")), "cbAudio");
    cbVideo = Named(new QCheckBox(QStringLiteral("Add video files")), "cbVideo");
    lay->addWidget(cbAudio);
    lay->addWidget(cbVideo);
    btListFont = Named(new QPushButton(QStringLiteral("Select table font...")), "btListFont");
    lay->addWidget(btListFont, 0, Qt::AlignLeft);
    // Widgets made for this row have no parent at first; adding the row to the dialog's layout
    // gives them the dialog as parent, and with it their owner. A row that is never added would
    // leave its widgets unowned.
    auto *colorRow = new QHBoxLayout;
    lbBackColor = Named(new QLabel(QStringLiteral("Table color")), "lbBackColor");
    pnBackColor = Named(new QToolButton, "pnBackColor");
    pnBackColor->setFixedSize(DPISize(40), DPISize(20));
    btResetListColor = Named(new QPushButton(QStringLiteral("Reset")), "btResetListColor");
    colorRow->addWidget(lbBackColor);
    colorRow->addSpacing(DPISize(6));
    colorRow->addWidget(pnBackColor);
    colorRow->addSpacing(DPISize(4));
    colorRow->addWidget(btResetListColor);
    colorRow->addStretch(1);
    lay->addLayout(colorRow);
    auto *spacingRow = new QHBoxLayout;
    Label1 = Named(new QLabel(QStringLiteral("Item spacing")), "Label1");
    nbSpacing = Named(new QSpinBox, "nbSpacing");
    // The spin box clamps what FormShow puts in: a stored spacing of 80 shows as 50, and OK then
    // stores 50.
    nbSpacing->setRange(0, 50);
    spacingRow->addWidget(Label1);
    spacingRow->addWidget(nbSpacing);
    spacingRow->addStretch(1);
    lay->addLayout(spacingRow);
    cbOverwrite = Named(new QCheckBox(QStringLiteral("Overwrite files on copy")), "cbOverwrite");
    cbMarkEmpty = Named(new QCheckBox(QStringLiteral("Mark tracks with an empty tag")), "cbMarkEmpty");
    lay->addWidget(cbOverwrite);
    lay->addWidget(cbMarkEmpty);
    auto *fnRow = new QHBoxLayout;
    lbFNColumn = Named(new QLabel(QStringLiteral("Filename column")), "lbFNColumn");
    chFNColumn = Named(new QComboBox, "chFNColumn");
    chFNColumn->addItems({QStringLiteral("Full path"), QStringLiteral("File name + path")});
    fnRow->addWidget(lbFNColumn);
    fnRow->addWidget(chFNColumn, 1);
    lay->addLayout(fnRow);
    chTitleSortArtist =
        Named(new QCheckBox(QStringLiteral("Title column sort: sort by Artist first")), "chTitleSortArtist");
    lay->addWidget(chTitleSortArtist);
    lay->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = Named(new QPushButton(QStringLiteral("OK")), "Button1");
    Button1->setDefault(true);
    Button2 = Named(new QPushButton(QStringLiteral("Cancel")), "Button2");
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    lay->addLayout(buttons);

    connect(btListFont, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, FIni->ListViewFont->ToQFont(), this);
        if (ok)
            FIni->ListViewFont->FromQFont(f); // at once: Cancel here does not undo it
    });
    connect(pnBackColor, &QToolButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(FSwatch, this);
        // Cancelling the colour dialog returns an invalid colour, which must not replace the
        // current swatch.
        if (c.isValid())
            SetSwatchColor(c);
    });
    connect(btResetListColor, &QPushButton::clicked, this, [this] { SetSwatchColor(SystemWindowColor()); });
    connect(Button1, &QPushButton::clicked, this, [this] {
        Button1Click();
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// FSwatch holds the value that OK saves; the style sheet only displays it. Changing the button's
// style alone would therefore not be saved.
void TSettingsFrm::SetSwatchColor(const QColor &AColor)
{
    FSwatch = AColor;
    pnBackColor->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(AColor.name()));
}

void TSettingsFrm::showEvent(QShowEvent *AEvent)
{
    FormShow();
    TFormEx::showEvent(AEvent);
}

void TSettingsFrm::FormShow()
{
    const QString lang = GetLangFileName(QStringLiteral("lang_b.ini"));
    TranslateComponent(this, lang, QStringLiteral("Options.Captions"), QStringLiteral("Caption"), false);
    const vc::TIniFile ini(lang, vc::TIniFile::TQuotes::Raw);
    // These two captions come from the Main.Menus section, so they are set after
    // TranslateComponent has run. The current text is the default, so a missing key leaves the
    // caption as it was.
    cbAudio->setText(ini.ReadString(QStringLiteral("Main.Menus"), QStringLiteral("cbAudio"), cbAudio->text()));
    cbVideo->setText(ini.ReadString(QStringLiteral("Main.Menus"), QStringLiteral("cbVideo"), cbVideo->text()));
    // Item i is looked up as "fn" plus its index, so the two items use fn0 and fn1. Inserting an
    // item would shift the keys, and also the meaning of the stored FilenameColumn.
    for (int i = 0; i < chFNColumn->count(); ++i)
        chFNColumn->setItemText(
            i, ini.ReadString(QStringLiteral("Options.Captions"), QStringLiteral("fn%1").arg(i), chFNColumn->itemText(i)));
    SetDefaultFormFont(this);
    // The width is measured from the translated caption in the final font, so this has to follow
    // both the translation and SetDefaultFormFont.
    btListFont->setFixedWidth(btListFont->fontMetrics().horizontalAdvance(btListFont->text()) + DPISize(16));

    cbAudio->setChecked(FIni->IncludeAudio);
    cbVideo->setChecked(FIni->IncludeVideo);
    // clWindow stands for the system colour and is shown as the palette's actual one; any other
    // value is converted directly.
    SetSwatchColor(FIni->ListColor == clWindow ? SystemWindowColor() : vc::TColorToQColor(FIni->ListColor));
    nbSpacing->setValue(FIni->ItemSpacing);
    cbOverwrite->setChecked(FIni->OverwriteCopy);
    cbMarkEmpty->setChecked(FIni->MarkEmptyTags);
    // With two items the range is 0 to 1, so a stored 7 selects item 1 and a stored -1 selects
    // item 0.
    chFNColumn->setCurrentIndex(std::clamp(FIni->FilenameColumn, 0, chFNColumn->count() - 1));
    chTitleSortArtist->setChecked(FIni->TitleSortArtist);
}

// Changes only the object behind FIni; the caller in the constructor closes the dialog afterwards.
// The font is absent here because its button has already stored it.
void TSettingsFrm::Button1Click()
{
    FIni->OverwriteCopy = cbOverwrite->isChecked();
    FIni->ItemSpacing = nbSpacing->value();
    FIni->IncludeAudio = cbAudio->isChecked();
    FIni->IncludeVideo = cbVideo->isChecked();
    FIni->MarkEmptyTags = cbMarkEmpty->isChecked();
    // The system colour stays the system colour, so a later style's colour applies.
    FIni->ListColor = FSwatch == SystemWindowColor() ? clWindow : vc::QColorToTColor(FSwatch);
    FIni->FilenameColumn = chFNColumn->currentIndex();
    FIni->TitleSortArtist = chTitleSortArtist->isChecked();
}

// ---- Custom fields -----------------------------------------------------------------------

TCustomFieldsFrm::TCustomFieldsFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("TCustomFieldsFrm"));
    setWindowTitle(QStringLiteral("Custom fields"));
    setFixedSize(DPISize(206), DPISize(143));
    // Add and edit prompt through this member instead of calling MyInputQuery directly, so
    // assigning another callable changes both. The text goes in and comes back through V.
    InputQuery = [](const QString &C, const QString &P, QString &V) { return MyInputQuery(C, P, V); };
    auto *lay = new QHBoxLayout(this);
    lFields = Named(new QListWidget, "lFields");
    lay->addWidget(lFields, 1);
    auto *side = new QVBoxLayout;
    // Takes the button pointer by reference so that the member itself is assigned. The order of
    // the calls below is the order of the buttons from top to bottom.
    auto tool = [&](QToolButton *&AButton, const char *AName, const QString &AHint, const QString &AText) {
        AButton = Named(new QToolButton, AName);
        AButton->setToolTip(AHint);
        AButton->setText(AText);
        side->addWidget(AButton);
    };
    tool(btAdd, "btAdd", QStringLiteral("Add"), QStringLiteral("+"));
    tool(btEdit, "btEdit", QStringLiteral("Edit"), QStringLiteral("..."));
    tool(btRemove, "btRemove", QStringLiteral("Delete"), QStringLiteral("-"));
    side->addStretch(1);
    Button1 = Named(new QPushButton(QStringLiteral("OK")), "Button1");
    Button1->setDefault(true);
    Button2 = Named(new QPushButton(QStringLiteral("Cancel")), "Button2");
    side->addWidget(Button1);
    side->addWidget(Button2);
    lay->addLayout(side);
    connect(btAdd, &QToolButton::clicked, this, [this] { btAddClick(); });
    connect(btEdit, &QToolButton::clicked, this, [this] { btEditClick(); });
    connect(btRemove, &QToolButton::clicked, this, [this] { btRemoveClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] {
        // A failed save keeps the window open with the names, so nothing typed is lost.
        try {
            SaveFields();
        } catch (...) {
            ShowErrorMessage(QStringLiteral("Unable to save custom fields: ") + DescribeException(std::current_exception()));
            return;
        }
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TCustomFieldsFrm::showEvent(QShowEvent *AEvent)
{
    TranslateComponent(this, GetLangFileName(QStringLiteral("lang_b.ini")), QStringLiteral("CustomFields.Captions"),
                       QStringLiteral("Caption"), false);
    SetDefaultFormFont(this);
    // Reloading on show drops list changes left from an earlier cancelled session.
    LoadFields();
    TFormEx::showEvent(AEvent);
}

void TCustomFieldsFrm::LoadFields()
{
    lFields->clear();
    lFields->addItems(LoadCustomFieldNames());
}

void TCustomFieldsFrm::SaveFields()
{
    QStringList names;
    for (int i = 0; i < lFields->count(); ++i)
        names << lFields->item(i)->text();
    // Names are stored one per line: "Mood" and "Key" become "Mood", CRLF, "Key", CRLF. Trimming
    // affects only the two ends of the joined text, and an empty list writes an empty file.
    const QString text = names.join(QStringLiteral("\r\n")).trimmed();
    // UTF-8, which is how LoadCustomFieldNames reads the file in every program.
    vc::WriteFileAtomically(GetCustomFieldsFileName(),
                        text.isEmpty() ? QByteArray() : (text + QStringLiteral("\r\n")).toUtf8());
}

void TCustomFieldsFrm::btAddClick()
{
    // Refuses once five names are present: with four the count test fails and a fifth can be
    // added.
    if (lFields->count() > 4) {
        MyMessageBox(QStringLiteral("Maximum number of custom fields exceeded."), QStringLiteral("Error"),
                     MB_OK | MB_ICONERROR);
        return;
    }
    QString name;
    // Trimming is used only to reject blank input; the name is added as typed, with any
    // surrounding spaces.
    if (InputQuery(QStringLiteral("Enter name"), QStringLiteral(" "), name) && !name.trimmed().isEmpty())
        lFields->addItem(name);
}

void TCustomFieldsFrm::btEditClick()
{
    QListWidgetItem *item = lFields->currentItem();
    if (!item)
        return;
    // The prompt starts with the existing name. Cancelling or entering only blanks leaves the item
    // unchanged.
    QString name = item->text();
    if (InputQuery(QStringLiteral("Enter name"), QStringLiteral(" "), name) && !name.trimmed().isEmpty())
        item->setText(name);
}

void TCustomFieldsFrm::btRemoveClick()
{
    QListWidgetItem *item = lFields->currentItem();
    if (!item)
        return;
    // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
    // The stored file changes only when OK saves.
    if (MyMessageBox(InterfaceString(31), QStringLiteral("Delete field"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        delete item;
}
