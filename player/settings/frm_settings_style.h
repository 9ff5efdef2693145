#pragma once
// The options dialog's Style card: colour and font samples, the saved styles ("Style/<name>
// .vcstyle" of the data folder), the button skins (the sub-folders of "Style/" but "UI") and
// the window theme. The samples hold their values until OK copies them into the profile.
#include "core/settingsstore.h"
#include "core/uihelpers.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QMenu;
class QAction;
class TfrmSettings;
class TProfileStd;
class TVcStyle;

// A sample of a colour, a font or both. It takes the keyboard focus; a click, Space, Enter
// or the menu key activates it (its picker or its menu).
class TStyleSample : public QFrame
{
    Q_OBJECT
public:
    TStyleSample(const QString &AText, QWidget *AParent);
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    TFont &Font() { return FFont; }
    void SetFont(const TFont &AValue);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void Activated();

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    QString FText;
    TColor FColor = clWhite;
    TFont FFont;
};

class TStylePage : public QObject
{
    Q_OBJECT
public:
    // Adds its rows to the card's form.
    TStylePage(TfrmSettings *AForm, QWidget *AParent, QFormLayout *AFormLayout, const QString &ADataFolder);

    // The colour and font pickers; false when cancelled. Replaceable for tests.
    std::function<bool(QColor &AColor, QStringList &ACustomColors)> PickColor;
    std::function<bool(QFont &AFont, bool AEffects)> PickFont;

    TStyleSample *Sample(const char *AName) const;
    QComboBox *cbStyle = nullptr;
    QComboBox *cbControlsStyle = nullptr;
    QComboBox *cbBtnStyle = nullptr;
    QMenu *PopupMenu2 = nullptr; // font and background of a track sample
    QAction *PlayedPriority1 = nullptr;
    TStyleSample *FColorChangeControl = nullptr;

    void FillStyleList();
    void FillButtonStyleList();
    // The page from / into the profile (the dialog's load and OK).
    void LoadFromProfile(const TProfileStd &AProfile);
    void SaveToProfile(TProfileStd &AProfile);
    void LoadStyleIntoPage(const QString &AName);
    // False (nothing written) for a reserved or unusable name, or a failed save.
    bool SaveStyleAs(const QString &AName);
    // The save and delete buttons: ask, check, write, refill.
    void btSaveVcStyleClick();
    void BitBtn10Click();
    QString StyleFolder() const;
    // The sample's picker: colour, font or the pop-up menu.
    void Activate(TStyleSample *ASample);
    void Changefont1Click();
    void Changebackgroundcolor1Click();

private:
    void FromStyle(const TVcStyle &AStyle);
    void ToStyle(TVcStyle &AStyle);
    void SelectTheme(const QString &AName, bool AMarkRestart);
    bool PickSampleColor(TStyleSample *ASample);
    void Propagate(TStyleSample *ASample);
    TfrmSettings *F;
    QString FDataFolder;
    QStringList FCustomColors;
    QList<TStyleSample *> FSamples;
};
