#pragma once
// Builders the small settings dialogs share: labelled rows whose label names the input for
// screen readers and jumps to it by its accelerator, and the row of closing buttons.
#include "player/panels/panel_widgets.h"

#include "core/sysutils.h"
#include "data/db_sqlite.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace vc {

// A row "label: input"; the input is named after the label (without its colon and "&").
template <class T> T *SettingsRow(QFormLayout *AForm, const char *AName, const QString &ALabel, T *AInput)
{
    AInput->setObjectName(QLatin1String(AName));
    auto *l = new QLabel(ALabel, AForm->parentWidget());
    l->setObjectName(QLatin1String(AName) + QStringLiteral("Label"));
    l->setBuddy(AInput);
    QString spoken = ALabel;
    spoken.remove(u'&');
    if (spoken.endsWith(u':'))
        spoken.chop(1);
    AInput->setAccessibleName(spoken.trimmed());
    AForm->addRow(l, AInput);
    return AInput;
}

// A file row "label: [file] [...]": the button picks a file (AFilter) into the box. Other
// controls may go into Layout before the button.
struct TFileRow
{
    QLineEdit *Edit = nullptr;
    QPushButton *Browse = nullptr;
    QHBoxLayout *Layout = nullptr;
};
inline TFileRow FileRow(QFormLayout *AForm, const char *AName, const QString &ALabel, const QString &AFilter,
                        const QString &ABrowseSpoken)
{
    QWidget *parent = AForm->parentWidget();
    TFileRow r;
    r.Edit = new QLineEdit(parent);
    r.Edit->setObjectName(QLatin1String(AName));
    r.Edit->setAccessibleName(ALabel);
    r.Browse = NamedButton(parent, "btBrowse", QStringLiteral("..."));
    r.Browse->setAccessibleName(ABrowseSpoken);
    r.Layout = new QHBoxLayout;
    r.Layout->addWidget(r.Edit, 1);
    r.Layout->addWidget(r.Browse);
    auto *l = new QLabel(ALabel, parent);
    l->setObjectName(QLatin1String(AName) + QStringLiteral("Label"));
    l->setBuddy(r.Edit);
    AForm->addRow(l, r.Layout);
    QLineEdit *edit = r.Edit;
    QObject::connect(r.Browse, &QPushButton::clicked, parent, [parent, edit, AFilter] {
        const QString f = QFileDialog::getOpenFileName(parent, QString(), edit->text(), AFilter);
        if (!f.isEmpty())
            edit->setText(f);
    });
    return r;
}

// Once, when first shown: the section of the language file (with the frames' controls
// when AIncludeFrames), then the profile's settings for secondary windows.
inline void PrepareSettingsFormOnce(QWidget *AForm, const QString &ASection, bool &AShown, bool AIncludeFrames)
{
    if (AShown)
        return;
    AShown = true;
    TranslateForm(AForm, ASection, AIncludeFrames);
    ApplyFormSettings(AForm);
}

// "OK" (the default button) and, unless ANoCancel, "Cancel", right-aligned; OK accepts
// unless the dialog connects its own check instead (AConnectOk false).
struct TCloseButtons
{
    QPushButton *OK = nullptr;
    QPushButton *Cancel = nullptr;
};
inline TCloseButtons AddCloseButtons(QDialog *ADialog, QBoxLayout *ALayout, bool AConnectOk = true, bool ANoCancel = false)
{
    TCloseButtons r;
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    r.OK = NamedButton(ADialog, "btOK", QStringLiteral("OK"));
    r.OK->setDefault(true);
    row->addWidget(r.OK);
    if (AConnectOk)
        QObject::connect(r.OK, &QPushButton::clicked, ADialog, &QDialog::accept);
    if (!ANoCancel) {
        r.Cancel = NamedButton(ADialog, "btCancel", QStringLiteral("Cancel"));
        row->addWidget(r.Cancel);
        QObject::connect(r.Cancel, &QPushButton::clicked, ADialog, &QDialog::reject);
    }
    ALayout->addLayout(row);
    return r;
}

// A password that would travel without TLS to another machine is asked about first; true
// to go on.
inline bool ConfirmPlainPassword(const QString &AHost, bool ATLS, const QString &APassword)
{
    if (ATLS || APassword.isEmpty() || IsLocalDatabaseHost(AHost))
        return true;
    return MyMessageBox(QStringLiteral("The password would be sent without encryption to %1. Keep these settings?")
                            .arg(AHost.trimmed()),
                        QStringLiteral("Warning"), MB_YESNO | MB_ICONWARNING)
        == IDYES;
}

// Reordering a list by keyboard and by dragging within it: Ctrl+Up/Down and a drop onto a
// row call AMoveTo with the row the current one is to take; the view moves nothing itself
// (its owner moves the item and fills the list again).
class TReorderFilter : public QObject
{
public:
    TReorderFilter(QAbstractItemView *AView, std::function<void(int ATarget)> AMoveTo)
        : QObject(AView), FView(AView), FMoveTo(std::move(AMoveTo))
    {
        AView->setDragDropMode(QAbstractItemView::InternalMove);
        AView->installEventFilter(this);
        AView->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AWatched == FView && AEvent->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(AEvent);
            if (k->modifiers() == Qt::ControlModifier && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
                if (FView->currentIndex().isValid())
                    FMoveTo(FView->currentIndex().row() + (k->key() == Qt::Key_Up ? -1 : 1));
                return true;
            }
        }
        // the type first: the view's end sends its viewport events after the view is gone
        if (AEvent->type() == QEvent::Drop && AWatched == FView->viewport()) {
            auto *d = static_cast<QDropEvent *>(AEvent);
            const int target = FView->indexAt(d->position().toPoint()).row();
            d->setDropAction(Qt::IgnoreAction);
            d->accept();
            if (d->source() == FView && target >= 0)
                FMoveTo(target);
            return true;
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QAbstractItemView *FView;
    std::function<void(int ATarget)> FMoveTo;
};

} // namespace vc
