// Bytes as upper-case hexadecimal digits, two a byte: the one form in which
// results show bytes.
#pragma once
#include <string>
#include <string_view>

namespace sys {

inline void AppendHex(std::string_view Bytes, std::string& Out) {
    static const char digits[] = "0123456789ABCDEF";
    const size_t at = Out.size();
    Out.resize(at + Bytes.size() * 2);
    char* o = &Out[at];
    for (unsigned char c : Bytes) {
        *o++ = digits[c >> 4];
        *o++ = digits[c & 15];
    }
}

}  // namespace sys
