#pragma once
// Message boxes answered by the test while the object lives; the texts shown are kept.
#include "core/sysutils.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

namespace editortest {

struct AnsweredBoxes
{
    QStringList Texts;
    int Answer = IDYES;
    vc::TMessageBoxPresenter Old;
    AnsweredBoxes()
    {
        Old = vc::SetMessageBoxPresenter([this](const QString &T, const QString &, int) {
            Texts << T;
            return Answer;
        });
    }
    ~AnsweredBoxes() { vc::SetMessageBoxPresenter(Old); }
    AnsweredBoxes(const AnsweredBoxes &) = delete;
    AnsweredBoxes &operator=(const AnsweredBoxes &) = delete;
};

// A click into a date/time picker just right of the text ALead (the part there), then
// AKeys typed, as a user does.
inline void ClickPartAndType(QDateTimeEdit *AEdit, const QString &ALead, const QString &AKeys)
{
    auto *line = AEdit->findChild<QLineEdit *>();
    if (!line)
        return;
    QTest::mouseClick(line, Qt::LeftButton, {},
                      QPoint(line->fontMetrics().horizontalAdvance(ALead) + 2, line->height() / 2));
    QTest::keyClicks(AEdit, AKeys);
}

} // namespace editortest
