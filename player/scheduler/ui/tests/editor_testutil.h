#pragma once
// Message boxes answered by the test while the object lives; the texts shown are kept.
#include "core/sysutils.h"

#include <QStringList>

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

} // namespace editortest
