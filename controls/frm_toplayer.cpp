#include "controls/frm_toplayer.h"

#include "core/datafolder.h"
#include "core/translations.h"
#include "ui/sysutils_widgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TToPlayerFrm::TToPlayerFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("TToPlayerFrm"));
    setWindowTitle(QStringLiteral("Send to playlist"));
    auto *lay = new QVBoxLayout(this);
    lbTop = new QLabel(QStringLiteral("Insert at position"));
    lbTop->setObjectName(QStringLiteral("lbTop"));
    lay->addWidget(lbTop);
    const std::pair<QRadioButton **, const char *> buttons[] = {{&rbPlaylistEnd, "rbPlaylistEnd"},
                                                                {&rbAfterPlaying, "rbAfterPlaying"},
                                                                {&rbAfterSelected, "rbAfterSelected"},
                                                                {&rbOverwrite, "rbOverwrite"}};
    const char *captions[] = {"End of the playlist", "After playing track", "After selection", "Replace playlist"};
    int i = 0;
    for (const auto &[b, name] : buttons) {
        *b = new QRadioButton(QString::fromUtf8(captions[i++]));
        (*b)->setObjectName(QString::fromLatin1(name));
        lay->addWidget(*b);
    }
    rbPlaylistEnd->setChecked(true);
    btSend = new QPushButton(QStringLiteral("Send to player"));
    btSend->setObjectName(QStringLiteral("btSend"));
    btSend->setDefault(true);
    lay->addWidget(btSend, 0, Qt::AlignRight);
    connect(btSend, &QPushButton::clicked, this, &QDialog::accept);
}

int TToPlayerFrm::InsPos() const
{
    if (rbAfterPlaying->isChecked())
        return 2;
    if (rbAfterSelected->isChecked())
        return 3;
    if (rbPlaylistEnd->isChecked())
        return 1;
    if (rbOverwrite->isChecked())
        return 4;
    return 0;
}

void TToPlayerFrm::SetInsPos(int AValue)
{
    switch (AValue) {
    case 0:
    case 1: rbPlaylistEnd->setChecked(true); break;
    case 2: rbAfterPlaying->setChecked(true); break;
    case 3: rbAfterSelected->setChecked(true); break;
    case 4: rbOverwrite->setChecked(true); break;
    default: break;
    }
}

void TToPlayerFrm::showEvent(QShowEvent *AEvent)
{
    SetDefaultFormFont(this);
    TranslateComponent(this, GetLangFileName(QStringLiteral("lang_b.ini")), QStringLiteral("SendToPlayer.Captions"),
                       QStringLiteral("Caption"), false);
    TFormEx::showEvent(AEvent);
}

void TToPlayerFrm::keyReleaseEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    TFormEx::keyReleaseEvent(AEvent);
}
