#pragma once
// The ordered action list of a multiple-actions event (TEventActionsFrm) and the editing of
// special playlist items (EditSpecialItem). Main thread only.
#include <QDialog>
#include <QListWidget>

class QFileDialog;
class QMenu;
class QPushButton;
class TSuPosSave;

namespace vc {

// 0: not a special item; 1: special, nothing changed (check only, no editor for this kind,
// or cancelled); 2: changed, ANewItem (and for kinds with a title ANewTitle) set.
int EditSpecialItem(const QString &AItem, const QString &ATitle, QString &ANewItem, QString &ANewTitle,
                    bool AHideTitle, bool ACheckOnly);

// The action list: moves by drag inside itself only.
class TActionListView : public QListWidget
{
    Q_OBJECT
public:
    explicit TActionListView(QWidget *AParent = nullptr);
    // Moves the focused item to the row under APos (the last row below the items).
    void DropAt(const QPoint &APos);

protected:
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dragMoveEvent(QDragMoveEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;
};

class TEventActionsFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TEventActionsFrm(QWidget *AParent = nullptr);
    ~TEventActionsFrm() override;

    QStringList Actions() const;
    void SetActions(const QStringList &AActions);

    // Moves the focused item by ADelta rows (-1 up, 1 down).
    void MoveFocused(int ADelta);
    void AddFiles();
    void AddCommand();
    void AddComment();
    void AddWizard();
    void EditFocused();
    void DeleteSelected();

    TActionListView *lActions2;
    QPushButton *BitBtn3, *BitBtn4, *BitBtn9, *Button4, *Button3, *Button1, *Button2;
    QMenu *PopupMenu1;
    QString MediaFilter;
    TSuPosSave *SuPosSave1;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;
    bool eventFilter(QObject *AObject, QEvent *AEvent) override;

private:
    bool FRestored = false;
};

} // namespace vc
