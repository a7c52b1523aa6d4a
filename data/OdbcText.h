// Text at the ODBC boundary (only the layer's own sources include this):
// UTF-16 through the wide API, or UTF-8 through the narrow API for drivers
// that lack the wide one.
#pragma once
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>

#include "CP932.h"
#include "CP932Loss.h"

namespace odbc {

// CP932 text as the bytes the API takes (UTF-16 code units or UTF-8), with
// room for a terminator.
inline std::string ApiText(std::string_view cp932, bool utf8) {
    if (utf8) return cp932::ToUtf8(cp932);
    std::u16string w = cp932::ToUtf16(cp932);
    return std::string(reinterpret_cast<const char*>(w.data()), w.size() * 2);
}
// Bytes the API returned (UTF-16 or UTF-8) appended as CP932; true when some character did not come through exactly
// (became "?" or a look-alike).
inline bool AppendApiText(std::string_view bytes, bool utf8, std::string& out) {
    bool lossy = false;
    if (utf8) cp932::AppendFromUtf8(bytes, out, &lossy);
    else cp932::AppendFromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2), out, &lossy);
    return lossy;
}
// The same, the characters that did not come through exactly added to Loss.
inline void AppendApiText(std::string_view bytes, bool utf8, std::string& out, cp932::TLoss& Loss) {
    if (!AppendApiText(bytes, utf8, out)) return;
    if (utf8) Loss.NoteUtf8(bytes);
    else Loss.NoteUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2));
}
// The size of a character unit of the API (of its terminator).
inline SQLLEN UnitSize(bool utf8) { return utf8 ? 1 : 2; }
// What an error says first when it found the connection gone, and then
// when a transaction of the user's went with it.
extern const char* const kLost;
extern const char* const kLostInTransaction;
inline SQLSMALLINT TextCType(bool utf8) { return utf8 ? SQL_C_CHAR : SQL_C_WCHAR; }

}  // namespace odbc
