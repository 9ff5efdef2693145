/*
 * Edits the profile's time-stretch switch and its two percent limits in a modal dialog.
 * ShowTimeStretchDialog copies the profile into the widgets, runs the dialog, and copies the
 * widgets back only after OK, so the dialog class itself never touches the profile. GDialog points
 * at the dialog just while its modal loop runs.
 */
#include "player/onair/frm_timestretch.h"

#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/uihelpers.h"
#include "player/onair/vc_dialogparts.h"
#include "ui/interfacestrings_widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

QPointer<TTimeStretchFrm> GDialog;

// A number beyond the range is taken and brought to the nearest limit, rather than the
// key refused.
class TLimitedNumberBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    // QSpinBox calls a number past a limit Invalid, which blocks the keystroke. Here it becomes
    // Intermediate, so typing 45 into a 0..30 box is let through and fixup later makes it 30. Text
    // that is no int, overflow included, stays Invalid.
    QValidator::State validate(QString &AText, int &APos) const override
    {
        const QValidator::State s = QSpinBox::validate(AText, APos);
        if (s != QValidator::Invalid)
            return s;
        bool number = false;
        AText.trimmed().toInt(&number);
        return number ? QValidator::Intermediate : QValidator::Invalid;
    }
    void fixup(QString &AText) const override
    {
        bool number = false;
        const int v = AText.trimmed().toInt(&number);
        if (number)
            AText = QString::number(std::clamp(v, minimum(), maximum()));
    }
};

QSpinBox *NumberBox(QWidget *AParent, const char *AName, int AMin, int AMax)
{
    auto *b = new TLimitedNumberBox(AParent);
    b->setObjectName(QLatin1String(AName));
    b->setRange(AMin, AMax);
    b->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return b;
}

} // namespace

TTimeStretchFrm::TTimeStretchFrm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("TimeStretchFrm"));
    setWindowTitle(QStringLiteral("Time stretch"));
    auto *grid = new QGridLayout(this);
    chEnable = new QCheckBox(QStringLiteral("Enable"), this);
    chEnable->setObjectName(QStringLiteral("chEnable"));
    Label1 = new QLabel(QStringLiteral("Speed adjust frame (%)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Min"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("Max"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    // The two ranges meet at zero, so the minimum can never exceed the maximum and no cross-check
    // is needed on OK.
    nbMin = NumberBox(this, "nbMin", -30, 0);
    nbMax = NumberBox(this, "nbMax", 0, 30);
    Label2->setBuddy(nbMin);
    Label3->setBuddy(nbMax);
    grid->addWidget(chEnable, 0, 0, 1, 2);
    grid->addWidget(Label1, 1, 0, 1, 2);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(nbMin, 2, 1);
    grid->addWidget(Label3, 3, 0);
    grid->addWidget(nbMax, 3, 1);
    // Must come before the connects below: Button1 and Button2 are null until this call fills them
    // in.
    QHBoxLayout *buttons = vc::NewOkCancelRow(this, Button1, Button2);
    btHelp = vc::NewHelpButton(this, "btHelp", QStringLiteral("::/time-stretch.htm"));
    buttons->addWidget(btHelp);
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TTimeStretchFrm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // A dialog can be shown more than once; the captions and form settings are applied the first
    // time only.
    if (FShown)
        return;
    FShown = true;
    TranslateForm(this, QStringLiteral("Timestretch.Captions"), false);
    ApplyFormSettings(this);
}

bool ShowTimeStretchDialog(QWidget *AOwner)
{
    TProfileStd *p = Profile();
    if (!p)
        return false;
    TTimeStretchFrm f(AOwner);
    f.chEnable->setChecked(p->TimeStretch);
    // setValue clamps, so a stored minimum of -50 is shown as -30, and OK then stores -30.
    f.nbMin->setValue(p->TimeStretchMin);
    f.nbMax->setValue(p->TimeStretchMax);
    GDialog = &f;
    const bool ok = f.exec() == QDialog::Accepted;
    GDialog = nullptr;
    if (!ok)
        return false;
    p->TimeStretch = f.chEnable->isChecked();
    p->TimeStretchMin = f.nbMin->value();
    p->TimeStretchMax = f.nbMax->value();
    return true;
}

TTimeStretchFrm *TimeStretchDialog() { return GDialog.data(); }
