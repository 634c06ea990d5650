/*
 * Reads, writes, validates, counts and cuts UTF-8 by hand. Validation, the ASCII test and prefix
 * counting skip ASCII eight or thirty-two bytes at a time by masking each byte's top bit in 64-bit
 * words. At the first byte at or above 0x80 they fall back to DecodeUtf8 or to single bytes.
 */
#include "platform/rtl/Utf8.h"

#include <cstdint>
#include <cstring>

namespace rtl {

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 takes this branch: 0xC0 | (0xE9 >> 6) gives 0xC3, then 0x80 | 0x29 gives 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
    const unsigned char b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t n = 0;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // A lead byte whose sequence would run past the end of s counts as malformed and is never read
    // beyond it.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // kMin is the smallest code point each length may carry, and anything below it is an overlong
    // form: C0 80 decodes to 0 with n = 2, below 0x80, and is refused.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

namespace {
// Whether the 32 bytes at p are all below 0x80.
bool AsciiRun32(const char* p) {
    uint64_t w[4];
    // Copying into words reads the bytes at any alignment, and OR-ing the four words before
    // masking tests all 32 top bits at once.
    std::memcpy(w, p, sizeof w);
    return ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL) == 0;
}
} // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        // Runs of ASCII, thirty-two bytes at a time, then eight.
        while (i + 32 <= bytes.size() && AsciiRun32(bytes.data() + i))
            i += 32;
        while (i + 8 <= bytes.size()) {
            uint64_t w = 0;
            std::memcpy(&w, bytes.data() + i, 8);
            if (w & 0x8080808080808080ULL) break;
            i += 8;
        }
        // The word loop stops at a word holding any high byte, so the byte at i may still be
        // ASCII; it is stepped over singly and the wide loops run again.
        if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (i >= bytes.size()) break;
        char32_t cp = 0;
        const size_t n = DecodeUtf8(bytes, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool IsAscii(std::string_view s) {
    const char* p = s.data();
    size_t n = s.size();
    // Thirty-two bytes at a time, then eight.
    for (; n >= 32; p += 32, n -= 32)
        if (!AsciiRun32(p)) return false;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w = 0;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ULL) return false;
    }
    for (; n; ++p, --n)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

size_t Utf8Fit(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s.size();
    size_t cut = maxBytes;
    // The cut steps back while the byte just past it is a continuation byte. With maxBytes 2 over
    // "a" C3 A9 …, s[2] is A9, so the cut moves to 1 and "é" is left whole.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

size_t Utf8Prefix(std::string_view s, size_t chars) {
    size_t seen = 0, i = 0;
    // Runs of ASCII, a character a byte, eight bytes at a time.
    while (seen + 8 <= chars && i + 8 <= s.size()) {
        uint64_t w = 0;
        std::memcpy(&w, s.data() + i, 8);
        if (w & 0x8080808080808080ULL) break;
        seen += 8;
        i += 8;
    }
    for (; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == chars) return i;
    return s.size();
}

} // namespace rtl
