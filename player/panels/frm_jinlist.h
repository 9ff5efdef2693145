#pragma once
// "Jingles list": the file of each of the ten quick-jingle slots, jingle list files
// (".lst") to keep and bring back the ten, and the quick-jingle settings of the profile.
// Nothing reaches the profile before OK, except the on-air level, which the bar writes as
// it moves. Main thread only.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QTreeWidget;
class TProfileStd;

namespace vc {

// Ten slot paths of a jingle list file: UTF-16 (either order) or UTF-8 by its byte order
// mark, else Windows-1252; lines past the tenth ignored, missing ones empty. False (and
// AError) when the file cannot be read.
bool ReadJingleList(const QString &AFileName, QStringList &ASlots, QString *AError = nullptr);
// Writes the ten slots as UTF-16LE with a byte order mark, every line ended by CR LF,
// whole and at once. Raises EFCreateError on a failure (the old file stays).
void WriteJingleList(const QString &AFileName, const QStringList &ASlots);

class TfrmJinList : public QDialog
{
    Q_OBJECT
public:
    // AProfile: the profile whose quick jingles are edited; null: none is read or stored.
    explicit TfrmJinList(TProfileStd *AProfile, QWidget *AOwner = nullptr);

    // The slots' paths as the list shows them.
    QStringList Slots() const;
    void SetSlot(int AIndex, const QString &APath);
    // The buttons' work without their file dialogs.
    void ChooseFile(const QString &AFile);
    void ClearSelected();
    bool LoadList(const QString &AFileName);
    bool SaveList(const QString &AFileName);
    // OK: the profile takes the slots and settings, then CheckJingles.
    void StoreToProfile();

    QTreeWidget *ListView1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr;
    QSlider *tbVolume = nullptr;
    QLabel *lbVol = nullptr;
    QCheckBox *chOneJingle = nullptr;
    QDoubleSpinBox *nbJinFI = nullptr, *nbJinFO = nullptr;
    QString LastDir;

    // The main window's refresh of its jingle buttons (CheckJingles).
    static std::function<void()> CheckJingles;

private:
    void FillRows(const QStringList &ASlots);

    TProfileStd *FProfile;
    void UpdateButtons();
};

// Opens the dialog modally over AOwner; true on OK.
bool ShowJingleListDialog(QWidget *AOwner, TProfileStd *AProfile);

} // namespace vc
