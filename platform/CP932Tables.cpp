/*
 * Builds the conversion tables by putting each character through iconv on its own. Every single
 * byte and every lead/trail pair is decoded to UTF-16LE into single and dbl. Then every BMP code
 * unit is encoded, and the result goes into enc only when decoding it gives back the same unit;
 * any other result is recorded as a look-alike.
 */
#include "CP932Tables.h"

#include <iconv.h>

#include "CP932.h"

namespace cp932 {

bool FillTablesFromIconv(Tables& t) {
    // Value-initialising zeroes every entry, so anything left unset reads as "not mapped".
    t = Tables{};
    iconv_t dec = iconv_open("UTF-16LE", "CP932");
    iconv_t en = iconv_open("CP932", "UTF-16LE");
    if (dec == reinterpret_cast<iconv_t>(-1) || en == reinterpret_cast<iconv_t>(-1)) {
        if (dec != reinterpret_cast<iconv_t>(-1)) iconv_close(dec);
        if (en != reinterpret_cast<iconv_t>(-1)) iconv_close(en);
        return false;
    }
    // A result counts only when all input was used and exactly one UTF-16 unit (two bytes) was
    // written; anything else gives 0.
    auto decode = [&](const unsigned char* in, size_t n) -> char16_t {
        char inbuf[2] = {static_cast<char>(in[0]), n > 1 ? static_cast<char>(in[1]) : '\0'};
        char* ip = inbuf;
        size_t il = n;
        unsigned char out[8] = {};
        char* op = reinterpret_cast<char*>(out);
        size_t ol = sizeof out;
        // The state is reset before each character so that one failed input cannot carry over into
        // the next.
        iconv(dec, nullptr, nullptr, nullptr, nullptr);
        if (iconv(dec, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || ol != sizeof out - 2) return 0;
        return static_cast<char16_t>(out[0] | (out[1] << 8));
    };
    // Byte 0 is handled before the tables are consulted, and a lead byte alone is no character.
    for (int b = 1; b < 256; ++b) {
        if (IsLeadByte(static_cast<unsigned char>(b))) continue;
        unsigned char in[1] = {static_cast<unsigned char>(b)};
        t.single[b] = decode(in, 1);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            unsigned char in[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            // Lead 0x81 goes to row 1 and 0xFC to row 0x7C, inside the 128 rows.
            t.dbl[lead - 0x80][trail] = decode(in, 2);
        }
    }
    bool ok = true;
    for (uint32_t cp = 1; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp < 0xE000) continue;
        // The low byte comes first, to match UTF-16LE.
        char in[2] = {static_cast<char>(cp & 0xFF), static_cast<char>(cp >> 8)};
        char* ip = in;
        size_t il = 2;
        unsigned char out[4] = {};
        char* op = reinterpret_cast<char*>(out);
        size_t ol = sizeof out;
        iconv(en, nullptr, nullptr, nullptr, nullptr);
        if (iconv(en, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) continue;
        size_t n = sizeof out - ol;
        uint16_t e = 0;
        if (n == 1) e = out[0];
        else if (n == 2) e = static_cast<uint16_t>(out[0] << 8 | out[1]);
        if (e == 0) continue;
        // only a form that reads back as this very character is its own
        const char16_t back = e < 0x100 ? t.single[e] : t.dbl[(e >> 8) - 0x80][e & 0xFF];
        if (back == cp) {
            t.enc[cp] = e;
        } else {
            if (t.alikeCount == Tables::kMaxAlike) {
                // When the table is full, the loop stops and the rest of enc stays unfilled.
                ok = false;
                break;
            }
            // Code points rise through the loop, so alikeFrom is filled in sorted order.
            t.alikeFrom[t.alikeCount] = static_cast<char16_t>(cp);
            t.alikeCode[t.alikeCount] = e;
            ++t.alikeCount;
        }
    }
    iconv_close(dec);
    iconv_close(en);
    return ok;
}

}  // namespace cp932
