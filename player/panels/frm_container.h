#pragma once
// "Container": the list of one container entry, edited in a playlist frame of its own on
// a private playlist and playback (no mixer: nothing sounds), with the container's name.
// OK rebuilds the entry from the list; the only property kept is the name. Main thread.
#include <QDialog>
#include <QString>
#include <memory>

class QLineEdit;
class QMenu;
class QPushButton;
class TPlayback;

namespace vc {

class TPlaylistFr;

class TContainerFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TContainerFrm(QWidget *AOwner = nullptr);
    ~TContainerFrm() override;

    // The private playback and the frame on it.
    void Init();
    // The list and the name of AEntry (an empty or non-container text adds nothing).
    void LoadEntry(const QString &AEntry);
    // The container text the list and the name make now.
    QString ResultText() const;

    void AddFiles(const QStringList &AFiles);
    void AddStream(const QString &AItem, const QString &ATitle);

    QLineEdit *edContainerName = nullptr;
    QPushButton *btAdd = nullptr;
    QMenu *pmAdd = nullptr;
    TPlaylistFr *FFrame = nullptr; // a child

private:
    std::unique_ptr<TPlayback> FPlayback;
};

// Edits AEntry (or a new container for an empty text); true on OK with AResult the new
// container text.
bool ShowContainerDialog(QString &AResult, const QString &AEntry);

} // namespace vc
