/*
 * Reads and writes values held as text: integers, reals with the words a driver writes for
 * infinity and not-a-number, SQLite blob literals, 0/1 booleans and date-time stamps. StampParts
 * checks a date, a time or both and records each part as a view into the input, with TimeParts
 * reading the time. StampText rebuilds those parts in the layer's form, with '/' in the date and
 * seconds always present. StampOfText accepts only that form when filling a TSQLTimeStamp, and
 * SameStampText matches a held stamp against its shown form.
 */
#include "OdbcValueText.h"
#include "HexText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace odbc {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// n digits at s[i] as a number; false unless all n are digits.
bool Number(std::string_view s, size_t i, size_t n, unsigned& v) {
    // Checks bounds before reading; on a non-digit, v is left holding the partial value and the
    // caller must not use it.
    if (i + n > s.size()) return false;
    v = 0;
    for (size_t k = i; k < i + n; ++k) {
        if (!Digit(s[k])) return false;
        v = v * 10 + static_cast<unsigned>(s[k] - '0');
    }
    return true;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool LeapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysOfMonth(unsigned y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must already be 1 to 12, since it indexes the table directly; StampParts checks the month
    // before calling.
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

// The parts of a date-time text, as positions in it.
struct TStampParts {
    bool HasDate = false, HasTime = false, HasSeconds = false;
    std::string_view Year, Month, Day, Hour, Minute, Second, Fraction;
};

// "hh:mm[:ss[.f]]" from s[i] to the end.
bool TimeParts(std::string_view s, size_t i, TStampParts& p) {
    unsigned h = 0, m = 0, sec = 0;
    // "12:3" fails because the minute needs two digits; hours above 23 and minutes above 59 are
    // refused.
    if (!Number(s, i, 2, h) || i + 2 >= s.size() || s[i + 2] != ':' || !Number(s, i + 3, 2, m)) return false;
    if (h > 23 || m > 59) return false;
    p.HasTime = true;
    p.Hour = s.substr(i, 2);
    p.Minute = s.substr(i + 3, 2);
    i += 5;
    if (i == s.size()) return true;
    // A second of 60 is refused, so leap seconds do not parse.
    if (s[i] != ':' || !Number(s, i + 1, 2, sec) || sec > 59) return false;
    p.HasSeconds = true;
    p.Second = s.substr(i + 1, 2);
    i += 3;
    if (i == s.size()) return true;
    if (s[i] != '.') return false;
    const size_t start = ++i;
    while (i < s.size() && Digit(s[i])) ++i;
    // The fraction must have 1 to 9 digits and end the text, so "12:00:00." and ten-digit
    // fractions fail.
    if (i == start || i - start > 9 || i != s.size()) return false;
    p.Fraction = s.substr(start, i - start);
    return true;
}

bool StampParts(std::string_view s, TStampParts& p) {
    // A text opening with two digits and ':' is read as a time alone.
    if (s.size() >= 3 && Digit(s[0]) && Digit(s[1]) && s[2] == ':') return TimeParts(s, 0, p);
    // a year of four digits, or five without a leading zero
    size_t y = 0;
    while (y < s.size() && y < 6 && Digit(s[y])) ++y;
    // The count stops at six, so a six-digit year gives y = 6 and fails; "12345-01-01" passes,
    // "01234-01-01" does not, and a bare year with no separator fails.
    if (y < 4 || y > 5 || (y == 5 && s[0] == '0') || y >= s.size()) return false;
    const char sep = s[y];
    unsigned year = 0, month = 0, day = 0;
    // The digits were already counted above, so the result needs no check.
    Number(s, 0, y, year);
    // Both separators must be the same: "2024-01/02" fails.
    if ((sep != '-' && sep != '/') || !Number(s, y + 1, 2, month) || y + 3 >= s.size() || s[y + 3] != sep ||
        !Number(s, y + 4, 2, day))
        return false;
    // "2023-02-29" fails here while "2024-02-29" passes.
    if (month < 1 || month > 12 || day < 1 || day > DaysOfMonth(year, month)) return false;
    p.HasDate = true;
    p.Year = s.substr(0, y);
    p.Month = s.substr(y + 1, 2);
    p.Day = s.substr(y + 4, 2);
    const size_t i = y + 6;
    if (i == s.size()) return true;
    // A date and a time are split by a blank or 'T'.
    if (s[i] != ' ' && s[i] != 'T') return false;
    return TimeParts(s, i + 1, p);
}

}  // namespace

bool IntegerOfText(std::string_view s, int64_t& v) {
    if (s.empty()) return false;
    const size_t neg = s[0] == '-' ? 1 : 0;
    // Leading zeros and a negative zero are refused ("007", "-0"); "0" alone passes. from_chars
    // fails on values outside int64_t, such as "9223372036854775808".
    if (s.size() == neg || !Digit(s[neg]) || (s[neg] == '0' && (s.size() > neg + 1 || neg))) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool IsIntegerText(std::string_view s) {
    int64_t v;
    return IntegerOfText(s, v);
}

bool FloatOfText(std::string_view s, double& v, TRealWords Words) {
    if (s.empty()) return false;
    const size_t sign = s[0] == '-' ? 1 : 0;
    if (sign < s.size() && !Digit(s[sign]) && s[sign] != '.') {
        // only the words the driver writes for a real's infinity and
        // not-a-number, or the layer's own; any other spelling ("inf",
        // "nan(1)", another driver's word) is text a column holds
        const std::string_view word = s.substr(sign);
        // rwAny accepts every word, rwLayer only INF and NAN, rwSqlite only Inf, rwPostgres
        // Infinity and NaN; with rwPostgres, "-Infinity" gives -HUGE_VAL.
        const bool any = Words == rwAny, layer = any || Words == rwLayer;
        const bool inf = (layer && word == "INF") || ((any || Words == rwSqlite) && word == "Inf") ||
                         ((any || Words == rwPostgres) && word == "Infinity");
        if (inf) {
            v = sign ? -HUGE_VAL : HUGE_VAL;
            return true;
        }
        // A sign before a not-a-number word is refused.
        if (!sign && ((layer && word == "NAN") || ((any || Words == rwPostgres) && word == "NaN"))) {
            v = std::nan("");
            return true;
        }
        return false;
    }
    // Text must be consumed whole: "1e5" and ".5" pass, "1.5x" fails.
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool FloatText(std::string_view s, std::string& out, TRealWords Words) {
    double v;
    if (!FloatOfText(s, v, Words)) return false;
    out = dbtext::FloatToStr(v);
    return true;
}

namespace {
// Only uppercase hex digits count, so X'ab' is not taken as a blob.
int HexDigit(char c) {
    if (Digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool SqliteBlobHex(std::string_view s, std::string_view& Hex) {
    // X'' passes as an empty blob; an odd number of digits fails.
    if (s.size() < 3 || s[0] != 'X' || s[1] != '\'' || s.back() != '\'' || (s.size() - 3) % 2 != 0) return false;
    const std::string_view digits = s.substr(2, s.size() - 3);
    for (char c : digits)
        if (HexDigit(c) < 0) return false;
    Hex = digits;
    return true;
}

bool SqliteBlobBytes(std::string_view s, std::string& Bytes) {
    std::string_view hex;
    if (!SqliteBlobHex(s, hex)) return false;
    Bytes.resize(hex.size() / 2);
    for (size_t i = 0; i < Bytes.size(); ++i)
        Bytes[i] = static_cast<char>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
    return true;
}

std::string SqliteBlobText(std::string_view Bytes) {
    std::string out = "X'";
    // Two hex digits per byte, plus X and the two quotes.
    out.reserve(Bytes.size() * 2 + 3);
    sys::AppendHex(Bytes, out);
    out.push_back('\'');
    return out;
}

bool BooleanText(std::string_view s, std::string& out) {
    if (s != "0" && s != "1") return false;
    out = s == "1" ? "True" : "False";
    return true;
}

bool StampText(std::string_view s, TFieldType type, std::string& out) {
    TStampParts p;
    if (!StampParts(s, p)) return false;
    // The longest output, a five-digit year, a time and nine fraction digits, is 30 bytes.
    char buf[48];
    char* o = buf;
    auto put = [&](std::string_view part) {
        std::memcpy(o, part.data(), part.size());
        o += part.size();
    };
    if (p.HasDate) {
        put(p.Year);
        *o++ = '/';
        put(p.Month);
        *o++ = '/';
        put(p.Day);
        // For ftDateTime and ftTimeStamp, "2024-01-05" becomes "2024/01/05 00:00:00"; other types
        // keep the date alone.
        if (!p.HasTime && (type == ftDateTime || type == ftTimeStamp)) put(" 00:00:00");
        if (p.HasTime) *o++ = ' ';
    }
    if (p.HasTime) {
        put(p.Hour);
        *o++ = ':';
        put(p.Minute);
        *o++ = ':';
        put(p.HasSeconds ? p.Second : std::string_view("00"));
        size_t n = p.Fraction.size();
        while (n > 0 && p.Fraction[n - 1] == '0') --n;
        if (n > 0) {
            *o++ = '.';
            put(p.Fraction.substr(0, n));
        }
    }
    out.assign(buf, static_cast<size_t>(o - buf));
    return true;
}

bool StampOfText(std::string_view s, TSQLTimeStamp& v) {
    v = TSQLTimeStamp();
    TStampParts p;
    // the layer's form: '/' between the parts of a date, seconds always there
    if (!StampParts(s, p) || (p.HasDate && s[p.Year.size()] != '/') || (p.HasTime && !p.HasSeconds)) return false;
    unsigned n = 0;
    if (p.HasDate) {
        Number(p.Year, 0, p.Year.size(), n);
        // The year must fit the int16_t field.
        if (n > 32767) return false;
        v.Year = static_cast<int16_t>(n);
        Number(p.Month, 0, 2, n);
        v.Month = static_cast<uint16_t>(n);
        Number(p.Day, 0, 2, n);
        v.Day = static_cast<uint16_t>(n);
        // The 'T' separator is not the layer's form.
        if (p.HasTime && s[p.Year.size() + 6] != ' ') return false;
    }
    if (p.HasTime) {
        Number(p.Hour, 0, 2, n);
        v.Hour = static_cast<uint16_t>(n);
        Number(p.Minute, 0, 2, n);
        v.Minute = static_cast<uint16_t>(n);
        Number(p.Second, 0, 2, n);
        v.Second = static_cast<uint16_t>(n);
        unsigned f = 0;
        Number(p.Fraction, 0, p.Fraction.size(), f);
        // Scales the fraction to nanoseconds: ".5" becomes 500000000.
        for (size_t k = p.Fraction.size(); k < 9; ++k) f *= 10;
        v.Fraction = f;
    }
    return true;
}

bool SameStampText(std::string_view Held, std::string_view Shown) {
    // a date alone shown at midnight
    const std::string_view midnight = " 00:00:00";
    // A held "2024-01-05" matches a shown "2024/01/05 00:00:00".
    if (Held.size() == 10 && Shown.size() == 10 + midnight.size() && Shown.substr(10) == midnight)
        Shown = Shown.substr(0, 10);
    if (Held.size() != Shown.size()) return false;
    for (size_t i = 0; i < Held.size(); ++i)
        if (Held[i] != (Shown[i] == '/' ? '-' : Shown[i])) return false;
    return true;
}

}  // namespace odbc
