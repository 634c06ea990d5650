#pragma once
// UTF-8 read, written, counted and cut: the one decoder of the module, without ICU.
#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);
// Decodes the UTF-8 sequence at i (i < s.size()): its length in bytes, with its code point in cp; 0 when
// the bytes there are no well-formed sequence (overlong forms and surrogates included).
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp);
bool IsValidUtf8(std::string_view bytes); // well-formed, no overlong forms or surrogates
bool IsAscii(std::string_view s);         // no byte at or above 0x80
size_t Utf8Length(std::string_view s);    // characters: the bytes that start one (not 10xxxxxx)
// The bytes of the longest start of s within maxBytes that ends where a character starts (no character
// cut in half): s.size() when s fits.
size_t Utf8Fit(std::string_view s, size_t maxBytes);
// The bytes of the first `chars` characters of s, characters counted as Utf8Length counts them: the
// longest start of s that holds no more, so that it ends where character chars + 1 starts (bytes
// 10xxxxxx go with the character before them, those at the very start with none); s.size() when s has
// no more characters.
size_t Utf8Prefix(std::string_view s, size_t chars);

} // namespace rtl
