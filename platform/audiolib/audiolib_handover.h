#pragma once
// A file stream opened by one reader (a scan of the track's ends) taken over by the
// reader that plays it, instead of opening the file a second time.
#include "platform/audiolib/audiolib.h"

namespace vc::audiolib {

// Makes the decoding file stream `handle` what BASS_StreamCreateFile(FALSE, its file, 0,
// 0, flags) would have given: back at its first sample, decoded as a fresh open decodes
// it, with `flags` as its flags and read-ahead from now on with BASS_ASYNCFILE. A length
// it already knows exactly stays. False, the stream of no further use but still to be
// freed, when it is no file stream, was opened with other sample flags (DECODE, FLOAT,
// MONO, 8BITS) or cannot be brought back to its start exactly.
bool TakeOverFileStream(HSTREAM handle, DWORD flags);

} // namespace vc::audiolib
