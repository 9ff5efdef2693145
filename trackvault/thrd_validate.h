#pragma once
// The track check's worker, without widgets: each file of its list is tested for existence,
// decoding, long silence, a short decode and missing artist or title; a file with problems
// becomes one result of the run (the file and its reasons).
#include "trackvault/thrd_process.h"

#include <QStringList>

namespace vc::tv {

// The five reason texts, translatable: s0 to s4 of "Validate.Captions".
struct TValidateReasons
{
    QString Missing = QStringLiteral("File does not exist");
    QString NotPlayable = QStringLiteral("Not playable (%d)");
    QString Silence = QStringLiteral("More than 5 seconds of silence.");
    QString Corrupted = QStringLiteral("Corrupted.");
    QString NoTag = QStringLiteral("Incomplete or missing tag.");
    QString &operator[](int AIndex);
};

// Samples below this magnitude (about -45 dBFS) are silent.
constexpr float ValidateSilenceLevel = 0.005623f;

// The reasons of one file, each but "File does not exist" followed by a space; empty when
// it has none. AStop is asked after each decoded block.
QString ValidateTrack(const QString &AFN, int ASilenceSeconds, const TValidateReasons &AReasons,
                      const std::function<bool()> &AStop);

class TValidateThread : public TScanThreadBase
{
public:
    TValidateThread(int ASilenceSeconds, const TValidateReasons &AReasons);
    ~TValidateThread() override;

protected:
    void Prepare() override;
    void ProcessItem(int AIndex) override;

private:
    const int FSilenceDuration;
    const TValidateReasons FReasons;
};

} // namespace vc::tv
