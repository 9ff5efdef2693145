#pragma once
// The custom encoders of the stream outputs (an output names one by position: its format
// is 7 plus the encoder's index). The dialog edits a working copy that remembers which
// live encoder each entry is. Delete refuses an encoder that an output uses and changes
// only the copy; OK puts the copy in place under the broadcast lock and moves the outputs
// along with their encoders; Cancel changes nothing.
#include "controls/formbase.h"

#include "core/broadcastsettings.h"

#include <QList>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TCustomEncodersFrm : public TFormEx
{
    Q_OBJECT
public:
    // (form, language section, include frames, property): applies a translation.
    using TTranslateCallback = std::function<void(QObject *, const QString &, bool, const QString &)>;

    explicit TCustomEncodersFrm(QWidget *AParent = nullptr);

    TBroadcastSettings *BroadcastSettings = nullptr;
    QString UsrDir;
    QString StrConfirm = QStringLiteral("Are you sure?");
    TTranslateCallback TranslateSubFormCallback;

    QListWidget *lbEncoders;
    QLabel *lbName, *lbCommandLine, *lbContentType;
    QLineEdit *edName, *edCommandLine, *edContentType;
    QPushButton *btAdd, *btDelete, *btRtmp, *btOK, *btCancel;

    // The working copy (made when the dialog is shown).
    const TCustomEncoders &Encoders() const { return FCustomEncoders; }

    void btAddClick();
    void btDeleteClick();
    void btRtmpClick();
    void btOKClick();

    // The first "ENC%d" no entry is named.
    static QString NewEncoderName(const TCustomEncoders &AList);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void FillList();
    void SelectionChanged();
    void EditChanged();
    // The output that uses the live encoder ALive, or -1 (under the lock).
    int OutputUsing(int ALive) const;

    TCustomEncoders FCustomEncoders;
    QList<int> FLiveIndex; // per entry: its index in the live list, -1 for a new one
    bool InUpdate = false;
    bool FShown = false;
};

// The options dialog's button: the dialog on the player settings, shown modally.
void ShowCustomEncoders(QWidget *AOwner, TBroadcastSettings *ASettings, const QString &AUsrDir,
                        const TCustomEncodersFrm::TTranslateCallback &ATranslate = {});
