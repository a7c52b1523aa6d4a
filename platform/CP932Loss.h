// The one account of text that did not come through into CP932 exactly: the
// result of a query, the messages of the database, text pasted or typed into
// an editor, a name typed into a tree. A character did not come through when
// its way into CP932 and back does not give it again (cp932::FateOf): it
// became "?", or the form of another character that looks like it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CP932.h"

namespace cp932 {

struct TLoss {
    static constexpr size_t kNamed = 5;                   // how many are kept by name
    static constexpr uint32_t kNotUtf8 = cp932::kNotUtf8; // kNotUtf8 | a byte that is no UTF-8
    int64_t Count = 0;               // characters that did not come through
    int64_t Alike = 0;               // of them, those that went in as a look-alike
    // The first different ones, as code points (a byte that is no UTF-8 as
    // kNotUtf8 plus the byte).
    std::vector<uint32_t> First;
    bool More = false;               // others besides those of First
    // Those that became "?".
    int64_t Replaced() const { return Count - Alike; }
    bool Any() const { return Count > 0; }
    // Adds the characters of a text (as UTF-16 or UTF-8) that do not come
    // through: those the conversions of CP932.h turn into "?" or a look-alike.
    void NoteUtf16(std::u16string_view Text);
    void NoteUtf8(std::string_view Text);
    void Note(uint32_t CodePoint, TFate Fate);
};

// The CP932 form of Text, its characters that do not come through added to Loss.
std::string FromUtf16(std::u16string_view Text, TLoss& Loss);

// The sentence that says it, for the text of Subject ("結果", "メッセージ"):
//   結果の文字のうち、シフトJISで表せない 6 文字を "?" に置き換えました
//   結果の文字のうち、シフトJISで表せない 2 文字を似た文字に置き換えました
//   結果の文字のうち、シフトJISで表せない 8 文字を置き換えました（"?" に 6 文字、似た文字に 2 文字）
std::string LossSentence(std::string_view Subject, const TLoss& Loss);
// The code of one of First: "U+20BB7", a look-alike with what it became
// ("U+301C→～"), a byte that is no UTF-8 as "0xC3".
std::string LossName(uint32_t CodePoint);
// The names of First joined by "、", " ほか" when there were more.
std::string LossNames(const TLoss& Loss);
// The whole line: the sentence, "：", LossNames. Empty when nothing was lost.
std::string LossLine(std::string_view Subject, const TLoss& Loss);

}  // namespace cp932
