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

// s without a leading UTF-8 byte-order mark (EF BB BF).
std::string_view StripBom(std::string_view s);

}  // namespace morvane::Framework
