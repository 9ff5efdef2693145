/*
 * Takes an encoder's Ogg byte stream apart into pages and writes them again under its own serial
 * numbers, sequence numbers and checksums. Push cuts whole pages out of the buffered input and
 * hands them to OnPage, which first gathers the header packets and then forwards audio. StartChain
 * sends the gathered headers, with the comment packet that Comment builds, at the first audio and
 * again at each cut. SetTitle only notes the new title under the lock, and OnPage takes it up when
 * a page allows. The lock covers nothing but that wanted title and its mark, so calls to Push must
 * not overlap.
 */
#include "platform/audiolib/enc_oggchain.h"

#include <QString>

#include <array>
#include <cstring>
#include <random>

namespace vc::al::enc {

namespace {

// Ogg's checksum runs from the high bit down, starts at 0 and has no final inversion, so a
// zlib-style CRC-32 would not match. The page must come with its checksum field zeroed.
uint32_t Crc(const std::string &page)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (unsigned char c : page)
        crc = (crc << 8) ^ table[((crc >> 24) ^ c) & 0xFF];
    return crc;
}

// The caller makes sure that four bytes exist at this offset.
uint32_t Le32(const std::string &s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16
           | uint32_t(uint8_t(s[at + 3])) << 24;
}

void PutLe32(std::string *s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s->push_back(char(uint8_t(v >> (8 * i))));
}

// A comment list (vendor, count, entries) read from at; false when it does not fit.
bool ReadComments(const std::string &p, size_t at, std::string *vendor, std::vector<std::string> *list)
{
    if (at + 4 > p.size())
        return false;
    const uint32_t vlen = Le32(p, at);
    at += 4;
    // The length is compared with what is left before it is added to the offset, so a huge value
    // cannot wrap the sum.
    if (vlen > p.size() - at || at + vlen + 4 > p.size())
        return false;
    *vendor = p.substr(at, vlen);
    at += vlen;
    const uint32_t n = Le32(p, at);
    at += 4;
    // The count is not used to reserve memory; a false one runs into the end of the packet and
    // fails. The lists may then be partly filled.
    for (uint32_t i = 0; i < n; ++i) {
        if (at + 4 > p.size())
            return false;
        const uint32_t len = Le32(p, at);
        at += 4;
        if (len > p.size() - at)
            return false;
        list->push_back(p.substr(at, len));
        at += len;
    }
    return true;
}

// key must be in upper case. "Title=x" matches TITLE, while "TITLESORT=x" does not, because the
// character after the key must be '='.
bool IsKey(const std::string &entry, const char *key)
{
    const size_t n = std::strlen(key);
    if (entry.size() <= n || entry[n] != '=')
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(entry[i])) != key[i])
            return false;
    return true;
}

} // namespace

// Decoding turns a bad byte into U+FFFD, so the round trip no longer matches: a lone E9 comes back
// as EF BF BD.
bool ValidUtf8(const std::string &s)
{
    const QByteArray b(s.data(), qsizetype(s.size()));
    return QString::fromUtf8(b).toUtf8() == b;
}

std::string TitleUtf8(const std::string &s)
{
    if (ValidUtf8(s))
        return s;
    // Windows-1252 differs from Latin-1 only in 0x80 to 0x9F, which this table covers: 0x80
    // becomes U+20AC, while 0xE9 keeps its value. The bytes without a character become U+FFFD.
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    QString q;
    for (unsigned char c : s)
        q.append(c >= 0x80 && c < 0xA0 ? QChar(high[c - 0x80]) : QChar(char16_t(c)));
    return q.toUtf8().toStdString();
}

// May run on another thread than Push. Of several titles set before OnPage looks, only the newest
// is used.
void OggChain::SetTitle(const std::string &title)
{
    std::lock_guard g(lock_);
    wanted_ = TitleUtf8(title);
    changed_ = true;
}

void OggChain::Push(const char *data, size_t len, std::string *out)
{
    if (codec_ == Codec::Other) {
        out->append(data, len);
        return;
    }
    in_.append(data, len);
    size_t pos = 0;
    for (;;) {
        const size_t sync = in_.find("OggS", pos);
        if (sync == std::string::npos) {
            // The last three bytes stay, since a page's "OggS" may be split between two calls.
            pos = in_.size() > 3 ? in_.size() - 3 : 0;
            break;
        }
        pos = sync;
        // 27 bytes is the fixed part of a page header; its last byte counts the lacing values that
        // follow.
        if (in_.size() - pos < 27)
            break;
        const size_t segs = uint8_t(in_[pos + 26]);
        if (in_.size() - pos < 27 + segs)
            break;
        Page p;
        p.flags = uint8_t(in_[pos + 5]);
        // The field is little-endian in the page, so this plain copy needs a little-endian host.
        std::memcpy(&p.granule, in_.data() + pos + 6, 8);
        p.lacing.assign(in_.begin() + long(pos + 27), in_.begin() + long(pos + 27 + segs));
        size_t body = 0;
        for (uint8_t l : p.lacing)
            body += l;
        // pos still points at the page start here, so the erase at the end keeps the partial page
        // for the next call.
        if (in_.size() - pos < 27 + segs + body)
            break;
        p.body = in_.substr(pos + 27 + segs, body);
        const std::string raw = in_.substr(pos, 27 + segs + body);
        pos += raw.size();
        OnPage(p, out);
        if (codec_ == Codec::Other) {
            // Not ours to rewrite: the encoder's own bytes from here on.
            out->append(raw);
            out->append(in_, pos, std::string::npos);
            in_.clear();
            return;
        }
    }
    in_.erase(0, pos);
}

void OggChain::OnPage(const Page &p, std::string *out)
{
    // FLAC's mapping may leave the number of its metadata packets open: its audio, a
    // frame on a fresh page, ends them.
    if (!started_ && codec_ == Codec::Flac && !(p.flags & 0x01) && !p.body.empty() && uint8_t(p.body[0]) == 0xFF
        && partial_.empty() && headers_.size() >= 2)
        started_ = true;
    if (!started_) {
        // The headers are gathered and sent rewritten once complete.
        size_t at = 0;
        // A lacing value of 255 means the packet goes on; a smaller one ends it. A 600-byte packet
        // is 255, 255, 90, and a 510-byte one is 255, 255, 0.
        for (size_t i = 0; i < p.lacing.size(); ++i) {
            partial_.append(p.body, at, p.lacing[i]);
            at += p.lacing[i];
            if (p.lacing[i] == 255)
                continue;
            headers_.push_back(std::move(partial_));
            partial_.clear();
            if (headers_.size() == 1) {
                const std::string &h = headers_[0];
                // The size tests here and below also guard the fixed offsets read from the header.
                if (h.size() >= 30 && h.compare(0, 7, "\x01vorbis") == 0) {
                    codec_ = Codec::Vorbis;
                    headerCount_ = 3;
                } else if (h.size() >= 19 && h.compare(0, 8, "OpusHead") == 0) {
                    codec_ = Codec::Opus;
                    headerCount_ = 2;
                    preskip_ = uint8_t(h[10]) | uint8_t(h[11]) << 8;
                } else if (h.size() >= 13 && h.compare(0, 5, "\x7F" "FLAC") == 0) {
                    // The mapping header counts the metadata packets that follow it (0: not said).
                    codec_ = Codec::Flac;
                    // This count is big-endian and leaves out the mapping header itself, so a
                    // count of 3 makes four header packets.
                    const size_t n = size_t(uint8_t(h[7]) << 8 | uint8_t(h[8]));
                    headerCount_ = n ? 1 + n : 0;
                }
                if (codec_ == Codec::Unknown) {
                    codec_ = Codec::Other;
                    return;
                }
            }
        }
        // Still unknown after the first page means that its first packet did not end there, as an
        // identification header has to.
        if (codec_ == Codec::Unknown) {
            codec_ = Codec::Other;
            return;
        }
        if (headerCount_ > 0 && headers_.size() >= headerCount_) {
            if (headers_.size() > headerCount_ || !partial_.empty()) {
                // Audio on a header page breaks the mapping; nothing to rewrite safely.
                codec_ = Codec::Other;
                return;
            }
            // Sent with the first audio: a title given meanwhile is in them.
            started_ = true;
        }
        return;
    }
    bool cut = false;
    bool pending = false;
    {
        std::lock_guard g(lock_);
        // No chain has been sent yet, so the title simply goes into the first headers and needs no
        // cut.
        if (serial_ == 0) {
            title_ = wanted_;
            changed_ = false;
        }
        // Setting the title that already plays does not start a new chain.
        if (changed_ && wanted_ == title_)
            changed_ = false;
        // A new chain begins only where a packet begins, after some audio of the last.
        if (changed_ && held_ && !(p.flags & 0x01) && !(p.flags & 0x04)) {
            changed_ = false;
            title_ = wanted_;
            cut = true;
        }
        // The change has to wait, so a suitable page is held back below. If the next page starts a
        // packet, the held one becomes the last of its chain; if not, it goes out unmarked.
        pending = changed_;
    }
    if (cut) {
        // The stream ends on its own last audio page: a server that pages the stream
        // again flushes at the packet marked last, and drops what it holds unmarked when
        // the next stream begins.
        held_->flags |= 0x04;
        // This must come before StartChain, which replaces the serial and sequence numbers that
        // the held page still belongs to.
        WriteHeld(out);
        // last_ is in the encoder's own count, not the shifted one, so later shifts do not add up.
        base_ = last_;
        chained_ = true;
        StartChain(out);
    }
    // Without a cut the held page goes out unchanged, ahead of the current one. After a cut
    // nothing is held any more.
    WriteHeld(out);
    if (serial_ == 0)
        StartChain(out);
    // Positions restart in each new chain: with a base of 480000, granule 484096 becomes 4096.
    // Opus counts its pre-skip in the granule, so a pre-skip of 312 makes that 4408.
    const int64_t shift = chained_ ? preskip_ - base_ : 0;
    // The mask keeps the continued and last marks and drops the first-page mark, which StartChain
    // alone sets. A granule of -1 says that no packet ends on the page and must not be shifted.
    Page q{uint8_t(p.flags & 0x05), p.granule < 0 ? -1 : p.granule + shift, p.lacing, p.body};
    if (p.granule >= 0)
        last_ = p.granule;
    // While a title waits, a page that may end the stream waits for the next to say
    // whether one begins there.
    if (pending && p.granule >= 0 && last_ > base_ && !(p.flags & 0x04))
        held_ = std::move(q);
    else
        WritePage(q.flags, q.granule, q.lacing, q.body, out);
}

void OggChain::WriteHeld(std::string *out)
{
    if (!held_)
        return;
    WritePage(held_->flags, held_->granule, held_->lacing, held_->body, out);
    held_.reset();
}

void OggChain::StartChain(std::string *out)
{
    static thread_local std::mt19937 rng{std::random_device{}()};
    const uint32_t old = serial_;
    // The serial must differ from the previous chain's, and 0 is reserved for "nothing sent yet".
    do
        serial_ = rng();
    while (serial_ == old || serial_ == 0);
    seq_ = 0;
    // The identification header sits alone on the first page. Its single lacing value can hold a
    // packet of up to 254 bytes.
    WritePage(0x02, 0, {uint8_t(headers_[0].size())}, headers_[0], out);
    // The other headers together, then a fresh page for the audio.
    std::vector<std::string> rest(headers_.begin() + 1, headers_.end());
    // An empty result leaves the encoder's own comment packet in place.
    const std::string comment = Comment();
    if (!comment.empty()) {
        for (std::string &h : rest)
            if ((codec_ == Codec::Flac && !h.empty() && (uint8_t(h[0]) & 0x7F) == 4) || (codec_ != Codec::Flac && &h == &rest[0])) {
                // In FLAC the comment is the block whose low seven type bits are 4; in Vorbis and
                // Opus it is the second header.
                h = comment;
                break;
            }
    }
    std::vector<uint8_t> lacing;
    std::string body;
    uint8_t flags = 0;
    bool ended = false; // a packet ends on the page being filled
    for (const std::string &h : rest) {
        for (size_t at = 0;;) {
            // n may be 0: a packet whose length is a multiple of 255 needs that closing value.
            const size_t n = std::min<size_t>(h.size() - at, 255);
            lacing.push_back(uint8_t(n));
            body.append(h, at, n);
            at += n;
            ended = ended || n < 255;
            if (lacing.size() == 255) {
                // A page holds at most 255 lacing values. A 70000-byte comment fills the first
                // page with 65025 bytes and granule -1, and its remaining 4975 bytes go on a page
                // marked as continued.
                WritePage(flags, ended ? 0 : -1, lacing, body, out);
                lacing.clear();
                body.clear();
                // The next page goes on with this packet unless it just ended.
                flags = n == 255 ? 0x01 : 0;
                ended = false;
            }
            if (n < 255)
                break;
        }
    }
    if (!lacing.empty())
        WritePage(flags, ended ? 0 : -1, lacing, body, out);
}

// Takes at most 255 lacing values, as their count is stored in one byte. Each call uses up one
// sequence number of the current chain.
void OggChain::WritePage(uint8_t flags, int64_t granule, const std::vector<uint8_t> &lacing, const std::string &body,
                         std::string *out)
{
    std::string page = "OggS";
    page.push_back(0);
    page.push_back(char(flags));
    for (int i = 0; i < 8; ++i)
        page.push_back(char(uint8_t(uint64_t(granule) >> (8 * i))));
    PutLe32(&page, serial_);
    PutLe32(&page, seq_++);
    PutLe32(&page, 0);
    page.push_back(char(uint8_t(lacing.size())));
    page.append(lacing.begin(), lacing.end());
    page.append(body);
    const uint32_t crc = Crc(page);
    // The checksum is computed over the page with zeros in this field, then written in at offset
    // 22.
    for (int i = 0; i < 4; ++i)
        page[22 + size_t(i)] = char(uint8_t(crc >> (8 * i)));
    out->append(page);
}

// Rebuilds the comment packet for title_, keeping the encoder's vendor string and its other
// entries. Returns an empty string when there is no title or the original packet cannot be read.
std::string OggChain::Comment() const
{
    if (title_.empty())
        return {};
    // Where the comment list starts in the codec's comment packet, and how it ends.
    const std::string *src = nullptr;
    size_t at = 0;
    if (codec_ == Codec::Vorbis && headers_.size() > 1 && headers_[1].compare(0, 7, "\x03vorbis") == 0) {
        src = &headers_[1];
        at = 7;
    } else if (codec_ == Codec::Opus && headers_.size() > 1 && headers_[1].compare(0, 8, "OpusTags") == 0) {
        src = &headers_[1];
        at = 8;
    } else if (codec_ == Codec::Flac) {
        for (size_t i = 1; i < headers_.size(); ++i)
            if (!headers_[i].empty() && (uint8_t(headers_[i][0]) & 0x7F) == 4) {
                src = &headers_[i];
                // Skips the block's type byte and its three length bytes.
                at = 4;
                break;
            }
    }
    std::string vendor;
    std::vector<std::string> list;
    if (!src || !ReadComments(*src, at, &vendor, &list))
        return {};
    std::erase_if(list, [](const std::string &e) { return IsKey(e, "TITLE") || IsKey(e, "ARTIST"); });
    // "Artist - Title", as the player writes it, gives both; anything else is the title.
    const size_t dash = title_.find(" - ");
    // Both sides must be non-empty. The first dash splits, so "A - B - C" gives artist "A" and
    // title "B - C".
    if (dash != std::string::npos && dash > 0 && dash + 3 < title_.size()) {
        list.push_back("ARTIST=" + title_.substr(0, dash));
        list.push_back("TITLE=" + title_.substr(dash + 3));
    } else {
        list.push_back("TITLE=" + title_);
    }
    std::string c;
    PutLe32(&c, uint32_t(vendor.size()));
    c += vendor;
    PutLe32(&c, uint32_t(list.size()));
    for (const std::string &e : list) {
        PutLe32(&c, uint32_t(e.size()));
        c += e;
    }
    // Vorbis ends its comment packet with a framing bit, which decoders check; Opus and FLAC have
    // none.
    if (codec_ == Codec::Vorbis)
        return std::string("\x03vorbis", 7) + c + '\x01';
    if (codec_ == Codec::Opus)
        return "OpusTags" + c;
    // A FLAC block length has 24 bits, so a larger list cannot be expressed.
    if (c.size() >= (1u << 24))
        return {};
    std::string h;
    // The top bit marks the last metadata block and is carried over from the replaced one. The
    // length after it is big-endian, unlike the little-endian lengths inside the list.
    h.push_back(char((uint8_t((*src)[0]) & 0x80) | 4));
    h.push_back(char(uint8_t(c.size() >> 16)));
    h.push_back(char(uint8_t(c.size() >> 8)));
    h.push_back(char(uint8_t(c.size())));
    return h + c;
}

} // namespace vc::al::enc
