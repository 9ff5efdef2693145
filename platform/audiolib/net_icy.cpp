/*
 * Scans a block of key='value'; fields from left to right and picks out the stream title and URL,
 * matching keys without regard to case and passing over others.
 */
#include "platform/audiolib/net_icy.h"

namespace vc::net {

IcyMetadata parseIcyMetadata(const QByteArray &block)
{
    IcyMetadata result;
    qsizetype pos = 0;
    while (pos < block.size()) {
        const qsizetype eq = block.indexOf("='", pos);
        if (eq < 0)
            break;
        const QByteArray key = block.mid(pos, eq - pos).trimmed();
        const qsizetype start = eq + 2;
        // Only a quote followed by a semicolon ends a value, so the apostrophe in
        // StreamTitle='Don't Stop'; is kept.
        const qsizetype end = block.indexOf("';", start);
        QByteArray value;
        if (end < 0) {
            // Last field without its closing "';": take the rest, minus a closing quote.
            value = block.mid(start);
            while (value.endsWith(';'))
                value.chop(1);
            if (value.endsWith('\''))
                value.chop(1);
            pos = block.size();
        } else {
            value = block.mid(start, end - start);
            pos = end + 2;
        }
        // The first occurrence wins, even when empty, which is why the flag is tested and not the
        // value.
        if (key.compare("StreamTitle", Qt::CaseInsensitive) == 0 && !result.hasStreamTitle) {
            result.streamTitle = value;
            result.hasStreamTitle = true;
        } else if (key.compare("StreamUrl", Qt::CaseInsensitive) == 0 && !result.hasStreamUrl) {
            result.streamUrl = value;
            result.hasStreamUrl = true;
        }
    }
    return result;
}

} // namespace vc::net
