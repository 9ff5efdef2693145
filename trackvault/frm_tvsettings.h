#pragma once
// The library program's own option windows: "Settings" (display and file options kept in
// base.ini) and "Custom fields" (the names of the five custom track fields, shared with
// every program through "customfields.lst").
#include "controls/formbase.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;
class TBaseIni;

class TSettingsFrm : public TFormEx
{
    Q_OBJECT
public:
    // AIni: the program's settings, which OK writes (the caller saves them).
    explicit TSettingsFrm(TBaseIni *AIni, QWidget *AParent = nullptr);

    void Button1Click();
    QColor SwatchColor() const { return FSwatch; }
    void SetSwatchColor(const QColor &AColor);

    QCheckBox *cbAudio, *cbVideo, *cbOverwrite, *cbMarkEmpty, *chTitleSortArtist;
    QPushButton *btListFont, *btResetListColor, *Button1, *Button2;
    QLabel *lbBackColor, *Label1, *lbFNColumn;
    QToolButton *pnBackColor;
    QSpinBox *nbSpacing;
    QComboBox *chFNColumn;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void FormShow();
    TBaseIni *FIni;
    QColor FSwatch;
};

class TCustomFieldsFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TCustomFieldsFrm(QWidget *AParent = nullptr);

    void LoadFields();
    // Writes the names to "customfields.lst" (UTF-8, CR LF after each), whole and at once;
    // raises EFCreateError when it could not.
    void SaveFields();
    void btAddClick();
    void btEditClick();
    void btRemoveClick();

    QListWidget *lFields;
    QToolButton *btAdd, *btEdit, *btRemove;
    QPushButton *Button1, *Button2;
    // The name entry box (MyInputQuery); tests answer it.
    std::function<bool(const QString &ACaption, const QString &APrompt, QString &AValue)> InputQuery;

protected:
    void showEvent(QShowEvent *AEvent) override;
};
