// Byte searches in CP932 text that look only at character boundaries, so a
// trail byte (0x40-0xFC, 0x5C among them) is never taken for an ASCII byte.
#pragma once
#include <string_view>

#include "CP932.h"

namespace cp932 {

// The byte length of the character at s[i], as the codec reads it: 2 for a
// lead byte followed by a trail byte, else 1 (a lead byte before a quote, a
// ';' or a line break is a character of its own, and so is what follows it).
inline size_t CharLen(std::string_view s, size_t i) {
    return (IsLeadByte(s[i]) && i + 1 < s.size() && IsTrailByte(s[i + 1])) ? 2 : 1;
}

// True when s[p] is the second byte of a double-byte character, as CharLen
// reads s from its start: the backward form of the same rule. Walking back
// over lead-range bytes stops at a byte that cannot be a lead byte, which
// always ends a character; the lead-range bytes after it pair up from there.
inline bool IsSecondByteAt(std::string_view s, size_t p) {
    if (p == 0 || p >= s.size() || !IsTrailByte(s[p])) return false;
    size_t k = p;
    while (k > 0 && IsLeadByte(s[k - 1])) --k;
    return ((p - k) & 1) != 0;
}

// True when the two bytes at s[i] are one double-byte character whose second
// byte is 0x5C, the backslash (ソ 表 Ⅸ 纊 and every other such character):
// a reader that does not step over whole characters takes that byte for an
// escape character.
inline bool Is5CCharAt(std::string_view s, size_t i) { return i + 1 < s.size() && s[i + 1] == '\\' && CharLen(s, i) == 2; }

// The first position at or after from (a character boundary) where the single-byte
// character c stands; npos when there is none.
inline size_t FindChar(std::string_view s, char c, size_t from = 0) {
    for (size_t i = from; i < s.size(); i += CharLen(s, i))
        if (s[i] == c) return i;
    return std::string_view::npos;
}

// The last position of a single-byte character of set; npos when there is none.
inline size_t FindLastCharOf(std::string_view s, std::string_view set) {
    size_t found = std::string_view::npos;
    for (size_t i = 0; i < s.size(); i += CharLen(s, i))
        if (set.find(s[i]) != std::string_view::npos) found = i;
    return found;
}

// The first position at or after from (a character boundary) where the text
// what begins; npos when there is none. An empty what is never found.
inline size_t FindText(std::string_view s, std::string_view what, size_t from = 0) {
    if (what.empty()) return std::string_view::npos;
    for (size_t i = from; i < s.size(); i += CharLen(s, i))
        if (s.compare(i, what.size(), what) == 0) return i;
    return std::string_view::npos;
}

// At most max bytes of s, cut before a double-byte character that would not fit whole.
inline std::string_view CutAtCharBoundary(std::string_view s, size_t max) {
    if (s.size() <= max) return s;
    size_t i = 0;
    while (i < max) {
        size_t len = CharLen(s, i);
        if (i + len > max) break;
        i += len;
    }
    return s.substr(0, i);
}

}  // namespace cp932
