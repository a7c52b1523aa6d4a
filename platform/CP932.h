// The one codec between the system's CP932 bytes and the outside world
// (Qt, ODBC, file names). Its tables hold iconv's "CP932" mapping, taken when the program is built.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace cp932 {

// True for a byte that begins a double-byte character (0x81-0x9F, 0xE0-0xFC).
inline bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool IsLeadByte(char c) { return IsLeadByte(static_cast<unsigned char>(c)); }

// True for a byte that can be the second byte of a double-byte character (0x40-0x7E, 0x80-0xFC).
inline bool IsTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
inline bool IsTrailByte(char c) { return IsTrailByte(static_cast<unsigned char>(c)); }

// Substitutes used for what cannot be converted. Each conversion reports
// through *lossy (which may be null) whether the text did not come through
// exactly: out of CP932, a byte that is no character became kSubstitute16;
// into CP932, a character became kSubstitute or a look-alike (see TFate).
constexpr char kSubstitute = '?';             // in CP932 output
constexpr char16_t kSubstitute16 = u'\uFFFD'; // in UTF-16/UTF-8 output

// What becomes of a Unicode character on its way into CP932.
enum class TFate : unsigned char {
    Exact,       // it has a CP932 form that reads back as itself
    LookAlike,   // it goes in as the form of another character that looks
                 // like it: U+301C WAVE DASH as 0x8160, which reads back as
                 // U+FF5E; U+2212 MINUS SIGN as U+FF0D; U+00A5 YEN SIGN as "\"
    Substitute,  // CP932 has nothing for it: it becomes kSubstitute
};
TFate FateOf(char32_t cp);
// The character a look-alike reads back as (U+FF5E for U+301C); 0 for any other.
char32_t ReadsBackAs(char32_t cp);
// The code point of the well-formed UTF-8 sequence at s[i] (i < s.size()),
// with i moved past it; for a byte that begins none, kNotUtf8 | the byte,
// with i moved past that byte alone (the conversions make it one kSubstitute).
constexpr uint32_t kNotUtf8 = 0x80000000u;
uint32_t NextUtf8(std::string_view s, size_t& i);

// True when every unit of a text is below U+0100, some are U+0080 or above,
// and the units taken as bytes are well-formed UTF-8: UTF-8 that was read as
// Latin-1 one byte a character (as the SQLite driver hands out a message
// holding Japanese). utf8 then holds those bytes; otherwise it is empty.
bool Utf8SeenAsLatin1(std::u16string_view units, std::string& utf8);
// The same for those characters written in UTF-8 (an ANSI driver's text).
bool Utf8SeenAsLatin1(std::string_view text, std::string& utf8);

// True when a file's bytes are UTF-8 rather than CP932: they begin with the
// UTF-8 byte-order mark, or they are well-formed UTF-8 holding a multi-byte
// sequence (Japanese in UTF-8 mostly also reads as CP932 characters, wrong
// ones: 社員 as 遉ｾ蜩｡, so a CP932 reading proves nothing).
bool LooksLikeUtf8(std::string_view bytes);

std::u16string ToUtf16(std::string_view cp932, bool* lossy = nullptr);
std::string FromUtf16(std::u16string_view utf16, bool* lossy = nullptr);
// Writes the CP932 form of n UTF-16 code units to out, which has room for
// 2 * n bytes; returns the number of bytes written.
size_t EncodeUtf16(const char16_t* utf16, size_t n, char* out, bool* lossy = nullptr);
// Appends the CP932 form of utf16 to out; *lossy as above.
void AppendFromUtf16(std::u16string_view utf16, std::string& out, bool* lossy = nullptr);
std::string ToUtf8(std::string_view cp932, bool* lossy = nullptr);
// Only well-formed UTF-8 decodes: an overlong form, a surrogate, a code point
// above U+10FFFF or a broken sequence is one substitute a byte, and lossy.
std::string FromUtf8(std::string_view utf8, bool* lossy = nullptr);
// Writes the CP932 form of n bytes of UTF-8 to out, which has room for n
// bytes (the CP932 form is never longer); returns the number of bytes written.
size_t EncodeUtf8(const char* utf8, size_t n, char* out, bool* lossy = nullptr);
// The CP932 form of utf8 that decodes back to the same bytes: every character
// has an exact form. False (out then holds the form with substitutes and
// look-alikes) when there is none.
bool FromUtf8Exact(std::string_view utf8, std::string& out);
// Appends the CP932 form of utf8 to out; *lossy as above.
void AppendFromUtf8(std::string_view utf8, std::string& out, bool* lossy = nullptr);

}  // namespace cp932
