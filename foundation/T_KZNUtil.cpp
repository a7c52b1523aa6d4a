/*
 * Small string and geometry helpers: number and boolean tests and conversions, splitting by a
 * character or by spaces, CR LF trimming, CP932-aware escaping and trimming, rectangle copies and
 * a tolerance test. The CP932 helpers step through whole characters with cp932::CharLen. That way
 * a trail byte equal to '\' or to the trimmed character stays part of its double-byte character.
 */
#include "T_KZNUtil.h"

#include "CP932Text.h"
#include "Exception.h"
#include "StringList.h"
#include "SysUtils.h"

bool TKZNUtil::IsFloat(std::string_view S) {
    double d;
    return sys::TryStrToFloat(S, d);
}

bool TKZNUtil::IsInteger(std::string_view S) {
    int32_t n;
    // Example: "12" passes; "1.0" is a float but has a '.', so it is not an integer; a value
    // outside the int32 range fails TryStrToInt.
    return IsFloat(S) && S.find('.') == std::string_view::npos && sys::TryStrToInt(S, n);
}

bool TKZNUtil::StrToBool(std::string_view S) {
    // Only the exact spellings "True" and "False" are accepted; "true" or "1" raises
    // EConvertError.
    if (S == "True") return true;
    if (S == "False") return false;
    throw EConvertError("論理値ではありません " + std::string(S));
}

std::string TKZNUtil::BoolToStr(bool B) { return B ? "True" : "False"; }

void TKZNUtil::SplitByChar(std::string_view S, char Delim, std::vector<std::string>& Parts, std::string& Rest) {
    std::string t = sys::Trim(S);
    for (auto& p : Parts) p.clear();
    Rest.clear();
    if (Parts.empty()) return;
    // With no Delim in the trimmed text, the whole of it goes to Parts[0] and Rest stays empty.
    if (cp932::FindChar(t, Delim) == std::string::npos) {
        Parts[0] = t;
        return;
    }
    std::string_view rest = t;
    for (auto& part : Parts) {
        // The loop stops once only blanks remain, leaving later parts empty; text beyond the last
        // part goes to Rest. Example: "a,b,c" with two parts gives "a", "b" and Rest "c".
        if (sys::Trim(rest).empty()) break;
        size_t at = cp932::FindChar(rest, Delim);
        if (at == std::string_view::npos) {
            part.assign(rest);
            rest = std::string_view();
        } else {
            part.assign(rest.substr(0, at));
            rest.remove_prefix(at + 1);
        }
    }
    Rest.assign(rest);
}

void TKZNUtil::SplitBySpace(std::string_view S, std::vector<std::string>& Parts, std::string& Rest) {
    TStringList words;
    words.Delimiter = ' ';
    words.QuoteChar = '"';
    words.SetDelimitedText(S);
    for (auto& p : Parts) p.clear();
    Rest.clear();
    // Each word beyond Parts.size() is appended to Rest after a blank, so a non-empty Rest begins
    // with a blank.
    for (size_t i = 0; i < words.Items.size(); ++i) {
        if (i < Parts.size()) {
            Parts[i] = std::move(words.Items[i]);
        } else {
            Rest += ' ';
            Rest += words.Items[i];
        }
    }
}

std::string TKZNUtil::DeleteLastCRLF(std::string_view S) {
    // Only one final CR LF pair is removed; a lone LF or CR stays.
    if (S.size() >= 2 && S.substr(S.size() - 2) == "\r\n") S.remove_suffix(2);
    return std::string(S);
}

std::string TKZNUtil::Escape5CChars(std::string_view S) {
    // Whole characters are walked, so a 0x5C that ends a character is escaped
    // only where that character really stands, never in the middle of another.
    std::string out;
    out.reserve(S.size() + S.size() / 8);
    for (size_t i = 0; i < S.size();) {
        size_t len = cp932::CharLen(S, i);
        out.append(S.substr(i, len));
        // Example: a double-byte character whose second byte is 0x5C is copied and followed by one
        // more '\'; a single-byte '\' is copied unchanged.
        if (len == 2 && S[i + 1] == '\\') out.push_back('\\');
        i += len;
    }
    return out;
}

bool TKZNUtil::Is5CChar(std::string_view S) { return S.size() == 2 && cp932::Is5CCharAt(S, 0); }

void TKZNUtil::CopyPoint(const TPoint& Src, TPoint& Dest) {
    Dest.X = Src.X;
    Dest.Y = Src.Y;
}

void TKZNUtil::CopyRect(const TRect& Src, TRect& Dest) {
    TPoint tl, br;
    CopyPoint(Src.TopLeft(), tl);
    CopyPoint(Src.BottomRight(), br);
    Dest.Left = tl.X;
    Dest.Top = tl.Y;
    Dest.Right = br.X;
    Dest.Bottom = br.Y;
}

int TKZNUtil::CountLeadingChar(char C, std::string_view S) {
    int n = 0;
    while (static_cast<size_t>(n) < S.size() && S[static_cast<size_t>(n)] == C) ++n;
    return n;
}

bool TKZNUtil::IsNear(int32_t Target, int32_t Value, int32_t Tolerance) {
    // in 64 bits, so that a bound near the ends of the range cannot wrap round
    int64_t t = Target, tol = Tolerance;
    // Example: Target 2147483647 with Tolerance 10 gives the upper bound 2147483657 here, where a
    // 32-bit sum would have wrapped to a negative number.
    return t - tol <= Value && Value <= t + tol;
}

std::string TKZNUtil::TrimChar(std::string_view S, char C) {
    // The trailing run is taken at character boundaries: the trail byte of a
    // double-byte character that happens to equal C is not part of it.
    size_t b = 0;
    while (b < S.size() && S[b] == C) ++b;
    // A string made only of C comes back whole, not empty: "xx" with C 'x' gives "xx".
    if (b == S.size()) return std::string(S);
    size_t end = b;
    for (size_t i = b; i < S.size();) {
        size_t len = cp932::CharLen(S, i);
        // end moves past every character that is not a single-byte C, so "xaxx" with C 'x' trims
        // to "a".
        if (len == 2 || S[i] != C) end = i + len;
        i += len;
    }
    return std::string(S.substr(b, end - b));
}
