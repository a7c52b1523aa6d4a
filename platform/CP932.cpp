#include "CP932.h"

#include "CP932Tables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace cp932 {
namespace {

const Tables& T() { return kTables; }

// The form iconv gives a character that CP932 holds only as another one
// that looks like it; 0 for any other character.
uint16_t AlikeCode(const Tables& t, uint32_t cp) {
    const char16_t* from = t.alikeFrom.data();
    const char16_t* end = from + t.alikeCount;
    const char16_t* it = std::lower_bound(from, end, cp, [](char16_t a, uint32_t b) { return a < b; });
    return it != end && *it == cp ? t.alikeCode[static_cast<size_t>(it - from)] : 0;
}

// Decodes CP932 into UTF-16 code units, calling put for each.
template <class Put>
void Decode(std::string_view s, bool* lossy, Put put) {
    const Tables& t = T();
    bool lost = false;
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) { put(static_cast<char16_t>(c)); continue; }
        if (IsLeadByte(c)) {
            if (i + 1 < n) {
                unsigned char d = static_cast<unsigned char>(s[i + 1]);
                char16_t u = t.dbl[c - 0x80][d];
                if (u) { put(u); ++i; continue; }
                // an unmapped pair whose second byte is a trail byte is one character
                if (IsTrailByte(d)) ++i;
            }
            put(kSubstitute16);
            lost = true;
            continue;
        }
        char16_t u = t.single[c];
        if (u) put(u);
        else { put(kSubstitute16); lost = true; }
    }
    if (lossy) *lossy = lost;
}

}  // namespace

std::u16string ToUtf16(std::string_view s, bool* lossy) {
    std::u16string out;
    out.reserve(s.size());
    Decode(s, lossy, [&](char16_t u) { out.push_back(u); });
    return out;
}

size_t EncodeUtf16(const char16_t* s, size_t n, char* out, bool* lossy) {
    const Tables& t = T();
    bool lost = false;
    char* p = out;
    for (size_t i = 0; i < n; ++i) {
        // runs of ASCII four units at a time
        while (i + 4 <= n) {
            uint64_t four;
            std::memcpy(&four, s + i, 8);
            if (four & 0xFF80FF80FF80FF80ull) break;
            p[0] = static_cast<char>(s[i]);
            p[1] = static_cast<char>(s[i + 1]);
            p[2] = static_cast<char>(s[i + 2]);
            p[3] = static_cast<char>(s[i + 3]);
            p += 4;
            i += 4;
        }
        if (i >= n) break;
        char16_t u = s[i];
        if (u < 0x80) { *p++ = static_cast<char>(u); continue; }
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            ++i;  // a supplementary character: CP932 holds none
            *p++ = kSubstitute;
            lost = true;
            continue;
        }
        uint16_t e = t.enc[u];
        if (e == 0) {
            // not exactly: the form of a look-alike, or the substitute
            lost = true;
            e = AlikeCode(t, u);
            if (e == 0) { *p++ = kSubstitute; continue; }
        }
        if (e < 0x100) *p++ = static_cast<char>(e);
        else { *p++ = static_cast<char>(e >> 8); *p++ = static_cast<char>(e & 0xFF); }
    }
    if (lossy) *lossy = lost;
    return static_cast<size_t>(p - out);
}

void AppendFromUtf16(std::u16string_view s, std::string& out, bool* lossy) {
    const size_t old = out.size();
    out.resize(old + s.size() * 2);
    out.resize(old + EncodeUtf16(s.data(), s.size(), &out[old], lossy));
}

std::string FromUtf16(std::u16string_view s, bool* lossy) {
    std::string out;
    out.reserve(s.size() * 2);
    AppendFromUtf16(s, out, lossy);
    return out;
}

std::string ToUtf8(std::string_view s, bool* lossy) {
    std::string out;
    out.reserve(s.size() * 3 / 2);
    Decode(s, lossy, [&](char16_t u) {
        if (u < 0x80) out.push_back(static_cast<char>(u));
        else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    });
    return out;
}

namespace {

// The length of the well-formed UTF-8 sequence that begins with c, and the
// range its second byte must lie in: overlong forms, surrogates (U+D800 to
// U+DFFF) and code points above U+10FFFF have none. 0 for a byte that begins
// no sequence.
struct Utf8Lead {
    uint8_t Len, Lo, Hi;
};
constexpr Utf8Lead Utf8LeadOf(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
    if (c == 0xE0) return {3, 0xA0, 0xBF};
    if (c == 0xED) return {3, 0x80, 0x9F};
    if (c >= 0xE1 && c <= 0xEF) return {3, 0x80, 0xBF};
    if (c == 0xF0) return {4, 0x90, 0xBF};
    if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
    if (c == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

size_t EncodeUtf8(const char* s, size_t n, char* out, bool* lossy) {
    const Tables& t = T();
    bool lost = false;
    char* p = out;
    for (size_t i = 0; i < n;) {
        // runs of ASCII eight bytes at a time
        while (i + 8 <= n) {
            uint64_t eight;
            std::memcpy(&eight, s + i, 8);
            if (eight & 0x8080808080808080ull) break;
            std::memcpy(p, &eight, 8);
            p += 8;
            i += 8;
        }
        if (i >= n) break;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) { *p++ = static_cast<char>(c); ++i; continue; }
        // Anything but a well-formed sequence is one substitute per byte: it
        // never decodes to a character (a "/" or a "." of a file name) that
        // the bytes do not spell.
        const Utf8Lead lead = Utf8LeadOf(c);
        bool ok = lead.Len != 0 && i + lead.Len <= n;
        uint32_t cp = c & (0x7F >> lead.Len);
        for (size_t k = 1; ok && k < lead.Len; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            const unsigned char lo = k == 1 ? lead.Lo : 0x80, hi = k == 1 ? lead.Hi : 0xBF;
            if (d < lo || d > hi) ok = false;
            else cp = cp << 6 | (d & 0x3F);
        }
        if (!ok) { *p++ = kSubstitute; lost = true; ++i; continue; }
        i += lead.Len;
        uint16_t e = cp < 0x10000 ? t.enc[cp] : 0;   // a supplementary character: CP932 holds none
        if (e == 0) {
            lost = true;
            e = AlikeCode(t, cp);
            if (e == 0) { *p++ = kSubstitute; continue; }
        }
        if (e < 0x100) *p++ = static_cast<char>(e);
        else { *p++ = static_cast<char>(e >> 8); *p++ = static_cast<char>(e & 0xFF); }
    }
    if (lossy) *lossy = lost;
    return static_cast<size_t>(p - out);
}

void AppendFromUtf8(std::string_view s, std::string& out, bool* lossy) {
    const size_t old = out.size();
    out.resize(old + s.size());
    out.resize(old + EncodeUtf8(s.data(), s.size(), &out[old], lossy));
}

bool FromUtf8Exact(std::string_view s, std::string& out) {
    bool lossy = false;
    out = FromUtf8(s, &lossy);
    return !lossy;
}

TFate FateOf(char32_t cp) {
    if (cp < 0x80) return TFate::Exact;
    if (cp >= 0x10000) return TFate::Substitute;
    const Tables& t = T();
    if (t.enc[cp]) return TFate::Exact;
    return AlikeCode(t, cp) ? TFate::LookAlike : TFate::Substitute;
}

char32_t ReadsBackAs(char32_t cp) {
    const Tables& t = T();
    const uint16_t e = cp < 0x10000 ? AlikeCode(t, cp) : 0;
    if (e == 0) return 0;
    return e < 0x100 ? t.single[e] : t.dbl[(e >> 8) - 0x80][e & 0xFF];
}

uint32_t NextUtf8(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    const Utf8Lead lead = Utf8LeadOf(c);
    bool ok = lead.Len != 0 && i + lead.Len <= s.size();
    uint32_t cp = c & (0x7F >> lead.Len);
    for (size_t k = 1; ok && k < lead.Len; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        const unsigned char lo = k == 1 ? lead.Lo : 0x80, hi = k == 1 ? lead.Hi : 0xBF;
        if (d < lo || d > hi) ok = false;
        else cp = cp << 6 | (d & 0x3F);
    }
    if (!ok) {
        ++i;
        return kNotUtf8 | c;
    }
    i += lead.Len;
    return cp;
}

std::string FromUtf8(std::string_view s, bool* lossy) {
    std::string out;
    out.reserve(s.size());
    AppendFromUtf8(s, out, lossy);
    return out;
}

namespace {
// The bytes as UTF-8 when they are well-formed and hold a multi-byte sequence.
bool MultiByteUtf8(std::string& bytes, std::string& utf8) {
    bool multiByte = false;
    for (size_t i = 0; i < bytes.size();) {
        const uint32_t cp = NextUtf8(bytes, i);
        if (cp & kNotUtf8) return false;
        multiByte = multiByte || cp >= 0x80;
    }
    if (!multiByte) return false;
    utf8 = std::move(bytes);
    return true;
}
}  // namespace

bool Utf8SeenAsLatin1(std::u16string_view units, std::string& utf8) {
    utf8.clear();
    std::string bytes;
    bytes.reserve(units.size());
    for (char16_t u : units) {
        if (u > 0xFF) return false;
        bytes.push_back(static_cast<char>(u));
    }
    return MultiByteUtf8(bytes, utf8);
}

bool Utf8SeenAsLatin1(std::string_view text, std::string& utf8) {
    utf8.clear();
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = NextUtf8(text, i);
        if (cp > 0xFF) return false;  // a character beyond Latin-1, or no UTF-8 at all
        bytes.push_back(static_cast<char>(cp));
    }
    return MultiByteUtf8(bytes, utf8);
}

bool LooksLikeUtf8(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return true;
    bool multiByte = false;
    for (size_t i = 0; i < bytes.size();) {
        const uint32_t cp = NextUtf8(bytes, i);
        if (cp & kNotUtf8) return false;
        multiByte = multiByte || cp >= 0x80;
    }
    return multiByte;
}

}  // namespace cp932
