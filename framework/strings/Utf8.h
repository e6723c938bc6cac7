#pragma once
// UTF-8 helpers for text that arrives from files and blobs: invalid sequences become U+FFFD (one
// replacement per maximal invalid subpart, as standard decoders do), and a leading byte-order mark
// can be dropped.
#include <string>
#include <string_view>

namespace morvane::Framework {

// Length of the valid UTF-8 sequence at the start of s, or 0 when it starts with an invalid one;
// *bad receives the length of the maximal invalid subpart (at least 1) in that case.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t* bad = nullptr);

bool IsValidUtf8(std::string_view s);

// The text with every invalid sequence replaced by U+FFFD.
std::string Utf8Sanitize(std::string_view s);

// Appends the UTF-8 form of a code point (1 to 4 bytes; the caller keeps it a valid scalar value).
void AppendUtf8(std::string& out, char32_t c);

// s without a leading UTF-8 byte-order mark (EF BB BF).
std::string_view StripBom(std::string_view s);

// s with white space removed from both ends: ASCII white space and the Unicode space characters
// (no-break space U+00A0, ideographic space U+3000, the U+2000 block, line and paragraph
// separators, U+0085, U+1680, U+202F, U+205F).
std::string_view TrimUnicodeSpace(std::string_view s);

// s with its upper-case letters lowered: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic,
// Armenian and the full-width Latin letters. Other characters, and invalid bytes, stay as they are.
std::string Utf8ToLower(std::string_view s);

}  // namespace morvane::Framework
