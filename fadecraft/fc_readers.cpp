/*
 * Queues one peak job per file, in the order of the set, and on a successful take adjusts lanes
 * that decoded to pure silence so their peak is not zero.
 */
#include "fadecraft/fc_readers.h"

namespace vc::fadecraft {

uint64_t TSetReaders::Start(const QStringList &AFiles)
{
    std::vector<TPeakJob> jobs;
    for (const QString &f : AFiles)
        jobs.push_back({f, 0.0, 1.0});
    return FReaders.Start(jobs);
}

bool TSetReaders::Take(uint64_t AGeneration, std::vector<TPeakPart> &ALanes)
{
    if (!FReaders.Take(AGeneration, ALanes))
        return false;
    for (TPeakPart &p : ALanes) {
        // Silence draws flat under full scale.
        if (p.Len > 0 && p.MaxFileData == 0)
            p.MaxFileData = 1;
    }
    return true;
}

} // namespace vc::fadecraft
