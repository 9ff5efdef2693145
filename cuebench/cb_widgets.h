#pragma once
// Named controls of the editor's windows: the language file reaches a control by its name.
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace vc::cuebench {

template <class T>
T *Named(T *AControl, const char *AName)
{
    AControl->setObjectName(QString::fromLatin1(AName));
    return AControl;
}

inline QPushButton *NewButton(QWidget *AParent, const char *AName, const QString &ACaption)
{
    return Named(new QPushButton(ACaption, AParent), AName);
}

inline QLabel *NewLabel(QWidget *AParent, const char *AName, const QString &ACaption)
{
    return Named(new QLabel(ACaption, AParent), AName);
}

// A dialog's fields above its button row: ALeft alone on the left, OK and Cancel right.
inline void LayOutDialog(QWidget *ADialog, QGridLayout *AFields, QWidget *ALeft, QWidget *AOK, QWidget *ACancel)
{
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ALeft);
    buttons->addStretch();
    buttons->addWidget(AOK);
    buttons->addWidget(ACancel);
    auto *top = new QVBoxLayout(ADialog);
    top->addLayout(AFields);
    top->addLayout(buttons);
}

} // namespace vc::cuebench
