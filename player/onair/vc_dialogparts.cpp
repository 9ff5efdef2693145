/*
 * Builds small named widgets for dialogs and supplies the encoder choice lists. The row and the
 * help button are made through NewNamedButton, and each widget gets the caller's parent, which
 * then owns it.
 */
#include "player/onair/vc_dialogparts.h"

#include "core/datafolder.h"
#include "core/uihelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace vc {

QComboBox *NewNamedCombo(QWidget *AParent, const char *AName, const QStringList &AItems, bool AEditable)
{
    auto *c = new QComboBox(AParent);
    c->setObjectName(QLatin1String(AName));
    c->addItems(AItems);
    c->setEditable(AEditable);
    return c;
}

QPushButton *NewNamedButton(QWidget *AParent, const char *AName, const QString &ACaption)
{
    auto *b = new QPushButton(ACaption, AParent);
    b->setObjectName(QLatin1String(AName));
    return b;
}

QHBoxLayout *NewOkCancelRow(QWidget *AParent, QPushButton *&AOk, QPushButton *&ACancel)
{
    // The layout has no parent until the caller places it, while both buttons belong to AParent
    // from the start.
    auto *row = new QHBoxLayout;
    row->addStretch();
    AOk = NewNamedButton(AParent, "Button1", QStringLiteral("OK"));
    AOk->setDefault(true);
    ACancel = NewNamedButton(AParent, "Button2", QStringLiteral("Cancel"));
    row->addWidget(AOk);
    row->addWidget(ACancel);
    return row;
}

QPushButton *NewHelpButton(QWidget *AParent, const char *AName, const QString &ATopic)
{
    QPushButton *b = NewNamedButton(AParent, AName, QStringLiteral("?"));
    b->setAccessibleName(QStringLiteral("Help"));
    // Push buttons in a QDialog are auto-default, so a focused "?" would otherwise take Enter from
    // the default button.
    b->setAutoDefault(false);
    // The topic is captured by value because clicks come after this function has returned; the
    // help file name is asked for at each click.
    QObject::connect(b, &QPushButton::clicked, b, [ATopic] { ShowHelpFile(GetHelpFileName() + ATopic); });
    return b;
}

const QStringList &EncoderRateItems()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QStringList items{"8000", "11025", "22050", "32000", "44100", "48000", "88200", "96000", "192000"};
    return items;
}

const QStringList &EncoderBitrateItems()
{
    static const QStringList items{"16", "24", "32", "40", "48", "56", "64", "80",
                                   "96", "112", "128", "160", "192", "224", "256", "320"};
    return items;
}

} // namespace vc
