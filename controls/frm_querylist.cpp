#include "controls/frm_querylist.h"

#include "core/boundedread.h"
#include "core/exception.h"
#include "core/listfiles.h"
#include "core/sysutils.h"
#include "ui/sysutils_widgets.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TQueryListFrm::TQueryListFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("TQueryListFrm"));
    setWindowTitle(QStringLiteral("List"));
    resize(DPISize(208), DPISize(299));
    auto *lay = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lay->addWidget(Memo1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"));
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    lay->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] {
        Button1Click();
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TQueryListFrm::SetList(QStringList *AList)
{
    FList = AList;
    Memo1->setPlainText(AList ? AList->join(u'\n') : QString());
}

void TQueryListFrm::Button1Click()
{
    if (!FList)
        return;
    *FList = vc::SplitTextLines(Memo1->toPlainText());
}

bool EditListText(const QString &ATitle, QString &AText)
{
    QStringList list = vc::SplitTextLines(AText);
    TQueryListFrm f;
    f.setWindowTitle(ATitle);
    SetDefaultFormFont(&f);
    f.SetList(&list);
    if (f.exec() != QDialog::Accepted)
        return false;
    QString text;
    for (const QString &l : list)
        text += l + QStringLiteral("\r\n");
    AText = text;
    return true;
}

void EditListFile(const QString &ATitle, const QString &AFileName)
{
    try {
        QStringList entries;
        QString error;
        if (!vc::ReadListFile(AFileName, entries, error))
            throw Exception(error);
        QString text;
        for (const QString &e : vc::SortedListEntries(entries))
            text += e + QStringLiteral("\r\n");
        if (!EditListText(ATitle, text))
            return;
        vc::SaveListFile(AFileName, vc::SortedListEntries(vc::SplitTextLines(text)));
    } catch (...) {
        MyMessageBox(QStringLiteral("Unable to edit list: ") + DescribeException(std::current_exception()),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    }
}
