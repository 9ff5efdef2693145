/*
 * Lets several readers take one source's output at their own pace from a shared ring. Positions
 * are absolute frame counts that keep growing, and the ring index is their remainder by the
 * capacity. A splitter that runs short makes the source process more, which appends to the ring
 * for all of its readers, while a slave only takes what is already there. The group's state and
 * each read position are used under the source's lock.
 */
#include "platform/audiolib/al_split.h"

#include <algorithm>
#include <cstring>

namespace vc::al {

// The ring is sized from the member capacity, not from cap, so capacity must stay declared before
// it.
SplitGroup::SplitGroup(int c, int64_t cap)
    : chans(c), capacity(std::max<int64_t>(cap, kMaxBlock)), ring(size_t(capacity) * c)
{
}

void SplitGroup::Append(const float *data, int frames)
{
    // keep only the newest capacity frames
    if (frames > capacity) {
        data += size_t(frames - capacity) * chans;
        // Dropped frames still count as written, so absolute positions stay true to the source.
        written += frames - capacity;
        frames = int(capacity);
    }
    int64_t at = written % capacity;
    // The part that fits before the ring wraps: with capacity 1000 and 900 written, 300 frames go
    // 100 to the end and 200 to the front.
    int first = int(std::min<int64_t>(frames, capacity - at));
    std::memcpy(ring.data() + at * chans, data, size_t(first) * chans * 4);
    if (frames > first)
        std::memcpy(ring.data(), data + size_t(first) * chans, size_t(frames - first) * chans * 4);
    written += frames;
}

void SplitGroup::CopyOut(int64_t from, float *out, int frames) const
{
    int64_t at = from % capacity;
    int first = int(std::min<int64_t>(frames, capacity - at));
    std::memcpy(out, ring.data() + at * chans, size_t(first) * chans * 4);
    if (frames > first)
        std::memcpy(out + size_t(first) * chans, ring.data(), size_t(frames - first) * chans * 4);
}

// The sample format bits come from the source; those in fl are ignored.
Splitter::Splitter(const ChannelPtr &src, DWORD fl)
    : Channel(Kind::Split, src->freq, src->chans,
              (fl & ~(BASS_SAMPLE_FLOAT | BASS_SAMPLE_8BITS)) |
                  (src->flags.load() & (BASS_SAMPLE_FLOAT | BASS_SAMPLE_8BITS)),
              BASS_CTYPE_STREAM_SPLIT),
      source(src), slave((fl & BASS_SPLIT_SLAVE) != 0)
{
    src->Attached();
    // Taken so that only one group is made per source and readPos matches written.
    std::lock_guard g(src->lock);
    if (!src->splitGroup) {
        int64_t cap = int64_t(src->freq) * Cfg().splitBuffer.load() / 1000;
        src->splitGroup = std::make_shared<SplitGroup>(int(src->chans), cap);
        if (src->ended)
            src->splitGroup->sourceEnded = true;
    }
    group = src->splitGroup;
    readPos = group->written; // a new splitter starts with what comes next
}

int64_t Splitter::Available()
{
    std::lock_guard g(source->lock);
    // Counts from the latest of three limits: with readPos 100, no reset, 1500 written and
    // capacity 1000, reading starts at 500 and 1000 frames are left.
    int64_t avail = group->written - std::max({readPos, group->resetAt, group->written - group->capacity});
    if (!slave && !group->sourceEnded) {
        int64_t more = source->Available();
        if (more < 0)
            return -1;
        avail += more;
    }
    return avail;
}

void Splitter::Reset()
{
    std::lock_guard g(source->lock);
    readPos = group->written;
}

int Splitter::ReadSource(float *out, int frames, bool &isEnded)
{
    std::lock_guard g(source->lock);
    const int c = int(chans);
    if (readPos < group->resetAt)
        readPos = group->resetAt;
    if (readPos < group->written - group->capacity)
        readPos = group->written - group->capacity; // fell behind: the oldest data is gone
    int64_t avail = group->written - readPos;
    if (!slave && avail < frames && !group->sourceEnded && !group->sourceGone) {
        // pull the source for what is missing; its Process appends to the group
        int want = int(frames - avail);
        while (want > 0 && !group->sourceEnded) {
            int n = std::min(want, kMaxBlock);
            // The output in scratch is ignored; the frames are read back from the ring.
            int got = source->Process(scratch.data(), n, false);
            if (got <= 0)
                break;
            want -= got;
            if (got < n)
                break;
        }
        // The pull may have overwritten frames this reader had not taken, so the limit is applied
        // again.
        if (readPos < group->written - group->capacity)
            readPos = group->written - group->capacity;
        avail = group->written - readPos;
    }
    int n = int(std::min<int64_t>(avail, frames));
    if (n > 0) {
        group->CopyOut(readPos, out, n);
        readPos += n;
    }
    (void)c;
    // The source's end reaches each reader only once it has read everything in the ring.
    isEnded = group->sourceEnded && readPos >= group->written;
    return n;
}

} // namespace vc::al
