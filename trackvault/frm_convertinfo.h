#pragma once
// "Convert Additional Info": copies the additional information of the chosen tracks from
// one storage kind to another (APEv2 tag, SQLite, MySQL, side file, side file in a
// sub-folder) on a worker. The worker switches the program's storage for its duration and
// puts the configured one back however it ends; failed reads and writes are counted and
// reported, never counted as done.
#include "controls/formbase.h"
#include "core/playlistentry.h"
#include "core/services.h"
#include "core/suthread.h"

#include <QStringList>
#include <atomic>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

// What the worker and the dialog share; one set per program, reset at each start.
struct TConvertProgress
{
    std::atomic<int> Steps{0}; // two per track: its read and its write
    int Total = 0;
    int Tracks = 0;
    std::atomic<int> ReadFailed{0};
    std::atomic<int> WriteFailed{0};
    void Reset(int ATracks);
};
TConvertProgress &ConvertProgress();

class TConvertThread : public TSuThread
{
public:
    // Raises Exception "Target conversion is not set" / "Source conversion is not set".
    TConvertThread(const QStringList &ATracks, TAddInfoStorageType ASource, TAddInfoStorageType ATarget);
    ~TConvertThread() override;
    // What ended the work early, when something raised.
    QString Error() const;

protected:
    void Execute() override;
    // One track's information from the source; false when it could not be read.
    virtual bool ReadRecord(const QString &AFileName, TPlaylistEntry &AEntry);

private:
    QStringList L;
    TAddInfoStorageType Source, Target;
    TPlaylistEntryArr Buffer;
    QString FError;
};

class TConvertAddInfoFrm : public TFormEx
{
    Q_OBJECT
public:
    TConvertAddInfoFrm(const QStringList &ATracks, QWidget *AParent = nullptr);
    ~TConvertAddInfoFrm() override;

    void btStartClick();
    void btStopClick();
    void Timer1Timer();
    bool Busy() const { return bool(FThread); }
    // Makes the worker; tests give their own.
    std::function<std::unique_ptr<TConvertThread>(const QStringList &, TAddInfoStorageType, TAddInfoStorageType)>
        MakeThread;

    QLabel *Label1, *lbFrom, *lbTo, *lbProgress;
    QComboBox *cbFrom, *cbTo;
    QPushButton *btStart, *btStop;
    QTimer *Timer1;

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void Idle();
    QStringList FTracks;
    std::unique_ptr<TConvertThread> FThread;
};

namespace vc::tv {
void ShowConvertAddInfo(const QStringList &ATracks, QWidget *AParent);
} // namespace vc::tv
