// Counting and cutting UTF-8 text by characters (code points), for text fields and the
// keyboard: a limit of N characters or one Backspace never splits a character.
#pragma once

#include <cstddef>
#include <string>

namespace engine::utf8 {

// Bytes of the well-formed character starting at s[i], or 0 when none starts there
// (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t SequenceLength(const std::string& s, std::size_t i);
// Characters in s; a malformed byte counts as one.
std::size_t Count(const std::string& s);
// Drops the last character (or the last malformed byte).
void PopBack(std::string& s);
// s without its malformed bytes.
std::string Clean(const std::string& s);
// The first `n` characters of s.
std::string Prefix(const std::string& s, std::size_t n);

}  // namespace engine::utf8
