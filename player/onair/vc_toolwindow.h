#pragma once
// A tool window of the main window: at most one at a time, freed when closed, Escape closes
// it, its place kept by a position saver under its key. T derives from TSingleToolWindow<T>
// and fills FormShow, which runs at the first showing.
#include "controls/formbase.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace vc {

template <class T>
class TSingleToolWindow : public QWidget
{
public:
    TSingleToolWindow(QWidget *AParent, const char *AName, const QString &ACaption, const QString &AKey)
        : QWidget(AParent, Qt::Window)
    {
        setObjectName(QLatin1String(AName));
        setWindowTitle(ACaption);
        setAttribute(Qt::WA_DeleteOnClose);
        SuPosSave1 = new TSuPosSave(this);
        SuPosSave1->SetKey(AKey);
    }
    static T *Instance() { return FInstance; }
    // Makes the one window when there is none, then shows it in front.
    static T *ShowOne(QWidget *AParent, bool AActivate)
    {
        if (!FInstance)
            FInstance = new T(AParent);
        FInstance->show();
        FInstance->raise();
        if (AActivate)
            FInstance->activateWindow();
        return FInstance;
    }
    TSuPosSave *SuPosSave1 = nullptr;

protected:
    virtual void FormShow() = 0;
    void showEvent(QShowEvent *AEvent) override
    {
        QWidget::showEvent(AEvent);
        if (!FShown) {
            FShown = true;
            FormShow();
        }
    }
    void keyPressEvent(QKeyEvent *AEvent) override
    {
        if (AEvent->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(AEvent);
    }
    void closeEvent(QCloseEvent *AEvent) override
    {
        if (FInstance.data() == static_cast<T *>(this))
            FInstance = nullptr;
        SuPosSave1->SavePos();
        QWidget::closeEvent(AEvent);
    }

private:
    inline static QPointer<T> FInstance;
    bool FShown = false;
};

} // namespace vc
