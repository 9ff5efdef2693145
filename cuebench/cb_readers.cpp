/*
 * Splits a file into equal shares for the readers and joins the parts they return into one set of
 * peaks.
 */
#include "cuebench/cb_readers.h"

namespace vc::cuebench {

uint64_t TTrackReaders::Start(const QString &AFileName)
{
    std::vector<TPeakJob> jobs;
    // With four readers the shares are 0 to 0.25 and so on up to 1.
    for (int i = 0; i < kReaderCount; ++i)
        jobs.push_back({AFileName, double(i) / kReaderCount, double(i + 1) / kReaderCount});
    return FReaders.Start(jobs);
}

bool TTrackReaders::Join(uint64_t AGeneration, TJoinedPeaks &AOut)
{
    std::vector<TPeakPart> parts;
    if (!FReaders.Take(AGeneration, parts))
        return false;
    std::vector<const TPeakPart *> ptrs;
    for (const TPeakPart &p : parts)
        ptrs.push_back(&p);
    AOut = JoinPeakParts(ptrs);
    return true;
}

} // namespace vc::cuebench
