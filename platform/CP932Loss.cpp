/*
 * Tallies the characters that do not come through into CP932 and turns the tally into a one-line
 * Japanese report. NoteUtf16 and NoteUtf8 decode a text into code points, ask FateOf about each
 * one, and hand every one that is not Exact to Note, which counts it and keeps up to kNamed
 * distinct codes. LossLine joins LossSentence and LossNames, and gives nothing when Count is zero.
 */
#include "CP932Loss.h"

#include <algorithm>
#include <cstdio>

namespace cp932 {

void TLoss::Note(uint32_t CodePoint, TFate Fate) {
    ++Count;
    if (Fate == TFate::LookAlike) ++Alike;
    // Every occurrence is counted, but a code already in First is not named again, and a repeat
    // never sets More.
    if (std::find(First.begin(), First.end(), CodePoint) != First.end()) return;
    if (First.size() < kNamed) First.push_back(CodePoint);
    else More = true;
}

void TLoss::NoteUtf16(std::u16string_view w) {
    for (size_t i = 0; i < w.size();) {
        const char16_t u = w[i];
        uint32_t cp = u;
        size_t len = 1;
        // A high half followed by a low half joins into one code point: U+D842 U+DFB7 gives
        // 0x10000 + (0x42 << 10) + 0x3B7 = U+20BB7.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (static_cast<uint32_t>(w[i + 1]) - 0xDC00);
            len = 2;
        }
        i += len;
        // Units below 0x80 are never noted and never go to FateOf.
        if (cp < 0x80) continue;
        // a lone half of a pair has no form at all
        const TFate fate = cp >= 0xD800 && cp <= 0xDFFF ? TFate::Substitute : FateOf(cp);
        if (fate != TFate::Exact) Note(cp, fate);
    }
}

void TLoss::NoteUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        // NextUtf8 moves i itself; a byte that begins no sequence comes back as kNotUtf8 | byte
        // and is noted as a substitute.
        const uint32_t cp = NextUtf8(s, i);
        const TFate fate = cp & kNotUtf8 ? TFate::Substitute : FateOf(cp);
        if (fate != TFate::Exact) Note(cp, fate);
    }
}

std::string FromUtf16(std::u16string_view Text, TLoss& Loss) {
    bool lossy = false;
    std::string out = FromUtf16(Text, &lossy);
    // The text is walked a second time only when the conversion reported a loss, and Loss adds to
    // what earlier calls noted.
    if (lossy) Loss.NoteUtf16(Text);
    return out;
}

std::string LossSentence(std::string_view Subject, const TLoss& Loss) {
    std::string s(Subject);
    s += "の文字のうち、シフトJISで表せない " + std::to_string(Loss.Count) + " 文字を";
    // There are three forms of the sentence: all became "?", all became look-alikes, or a mix with
    // both counts.
    if (Loss.Alike == 0) return s + " \"?\" に置き換えました";
    if (Loss.Replaced() == 0) return s + "似た文字に置き換えました";
    return s + "置き換えました（\"?\" に " + std::to_string(Loss.Replaced()) + " 文字、似た文字に " +
           std::to_string(Loss.Alike) + " 文字）";
}

std::string LossName(uint32_t CodePoint) {
    char code[16];
    if (CodePoint & kNotUtf8) {
        // A byte that is no UTF-8 shows only its low byte, so 0x800000C3 gives "0xC3".
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(CodePoint & 0xFFu));
        return code;
    }
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(CodePoint));
    std::string name = code;
    if (const char32_t alike = ReadsBackAs(CodePoint)) {
        // The look-alike is taken as a single UTF-16 unit, and its CP932 form follows the arrow.
        const char16_t u = static_cast<char16_t>(alike);
        name += "→" + FromUtf16(std::u16string_view(&u, 1));
    }
    return name;
}

std::string LossNames(const TLoss& Loss) {
    std::string names;
    for (size_t i = 0; i < Loss.First.size(); ++i) {
        if (i) names += "、";
        names += LossName(Loss.First[i]);
    }
    if (Loss.More) names += " ほか";
    return names;
}

std::string LossLine(std::string_view Subject, const TLoss& Loss) {
    if (!Loss.Any()) return std::string();
    return LossSentence(Subject, Loss) + "：" + LossNames(Loss);
}

}  // namespace cp932
