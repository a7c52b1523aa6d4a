/*
 * Byte-level string helpers and the shared cache of dotted pixel rows. The lead/trail tests and
 * IncludeStr split characters with cp932::CharLen and cp932::IsSecondByteAt, so they agree with
 * the rest of the editor. DotLinePixels asks the collection returned by DotLines for the item of a
 * colour pair, which is drawn or widened on demand, and copies the prefix it needs.
 * EditorUtilInitialize replaces that collection with one sized to the screen, and
 * EditorUtilFinalize frees it.
 */
#include "EditorUtil.h"

#include "CP932.h"
#include "CP932Text.h"

int CharCount(std::string_view S, char C, int Len) {
    // A zero or negative Len counts nothing, and a Len past the end is cut to S's size. With S
    // "a,b,c", C ',' and Len 3, the loop sees "a,b" and returns 1.
    size_t n = Len <= 0 ? 0 : static_cast<size_t>(Len);
    if (n > S.size()) n = S.size();
    int count = 0;
    for (size_t i = 0; i < n; ++i)
        if (S[i] == C) ++count;
    return count;
}

namespace {

// The kind of byte Index (1-based, inside S): 0 single, 1 lead, 2 trail, as
// the codec splits S (a lead byte pairs only with a byte that can be a trail).
int ByteKind(std::string_view S, int Index) {
    // Both callers have already checked that Index lies in 1 .. size, so i is a valid 0-based
    // offset.
    size_t i = static_cast<size_t>(Index - 1);
    if (cp932::IsSecondByteAt(S, i)) return 2;
    return cp932::CharLen(S, i) == 2 ? 1 : 0;
}

}  // namespace

bool IsLeadBytePos(std::string_view S, int Index) {
    if (Index < 1 || static_cast<size_t>(Index) > S.size()) return false;
    return ByteKind(S, Index) == 1;
}

bool IsTrailBytePos(std::string_view S, int Index) {
    if (Index < 1 || static_cast<size_t>(Index) > S.size()) return false;
    return ByteKind(S, Index) == 2;
}

char StrChar(std::string_view S, int Index) {
    if (Index < 1 || static_cast<size_t>(Index) > S.size()) return '\0';
    return S[static_cast<size_t>(Index - 1)];
}

bool IncludeStr(std::string_view SubStr, std::string_view S) {
    if (SubStr.empty() || S.empty() || SubStr.size() > S.size()) return false;
    size_t i = 0, n = S.size(), m = SubStr.size();
    while (i + m <= n) {
        if (S.compare(i, m, SubStr) == 0) return true;
        // Stepping by whole characters keeps a match from starting on a trail byte. If S holds a
        // two-byte character followed by "x", a SubStr made of that character's trail byte and "x"
        // is never tried.
        i += cp932::CharLen(S, i);
    }
    return false;
}

int TextLineCount(std::string_view Text) {
    int n = 0;
    ForEachTextLine(Text, [&](std::string_view) { ++n; });
    return n;
}

void TextToStrings(std::string_view Text, TStringList& Strings) {
    Strings.Clear();
    // Counting the lines first costs a second pass over Text but lets the list reserve its room
    // once.
    Strings.Items.reserve(static_cast<size_t>(TextLineCount(Text)));
    ForEachTextLine(Text, [&](std::string_view l) { Strings.Add(std::string(l)); });
}

int IndentWidth(std::string_view S) {
    // The -1 tells an empty row apart from a row with no indent; a row of only blanks returns the
    // full width of those blanks.
    if (S.empty()) return -1;
    int w = 0;
    size_t i = 0;
    while (i < S.size()) {
        if (S[i] == ' ') {
            ++w;
            ++i;
        } else if (static_cast<unsigned char>(S[i]) == 0x81 && i + 1 < S.size() &&
                   static_cast<unsigned char>(S[i + 1]) == 0x40) {
            w += 2;
            i += 2;
        } else {
            break;
        }
    }
    return w;
}

// ---------------------------------------------------------------------------

TDotLineItem::TDotLineItem(TCollection* Collection) : TCollectionItem(Collection) {}

void TDotLineItem::Draw(int Width) {
    if (Width < 1) Width = 1;
    Bitmap.assign(static_cast<size_t>(Width), BkColor);
    // Even indexes take the line colour, so Width 5 gives Color, Bk, Color, Bk, Color.
    for (size_t x = 0; x < Bitmap.size(); x += 2) Bitmap[x] = Color;
}

void TDotLineItem::Assign(const TPersistent& Source) {
    if (const auto* s = dynamic_cast<const TDotLineItem*>(&Source)) {
        BkColor = s->BkColor;
        Color = s->Color;
        Bitmap = s->Bitmap;
        return;
    }
    TCollectionItem::Assign(Source);
}

std::unique_ptr<TCollectionItem> TDotLineCollection::CreateItem() {
    return std::make_unique<TDotLineItem>(this);
}

TDotLineItem* TDotLineCollection::Item(TColor BkColor, TColor Color, int Width) {
    // Every item is drawn at least the collection's width. A wider request redraws a found item
    // wider, and the item keeps that width afterwards.
    int w = Width > FWidth ? Width : FWidth;
    for (int i = 0; i < Count(); ++i) {
        TDotLineItem* item = Items(i);
        if (item->BkColor == BkColor && item->Color == Color) {
            if (static_cast<int>(item->Bitmap.size()) < w) item->Draw(w);
            return item;
        }
    }
    auto* item = static_cast<TDotLineItem*>(Add());
    item->BkColor = BkColor;
    item->Color = Color;
    item->Draw(w);
    return item;
}

std::vector<TColor> DotLinePixels(TColor BkColor, TColor Color, int X1, int X2) {
    if (X2 < X1) return {};
    int w = X2 - X1 + 1;
    TDotLineItem* item = DotLines().Item(BkColor, Color, w);
    // Item guarantees the bitmap is at least w pixels, so the range stays inside it. X1 3 and X2 7
    // copy the first 5 pixels.
    return std::vector<TColor>(item->Bitmap.begin(), item->Bitmap.begin() + w);
}

// ---------------------------------------------------------------------------

namespace {
std::unique_ptr<TDotLineCollection>& DotLinesHolder() {
    static std::unique_ptr<TDotLineCollection> p;
    return p;
}
}  // namespace

TDotLineCollection& DotLines() {
    auto& p = DotLinesHolder();
    if (!p) p = std::make_unique<TDotLineCollection>();
    return *p;
}

// Replacing the holder drops any cache that DotLines made earlier, together with its items.
void EditorUtilInitialize(int ScreenWidth) { DotLinesHolder() = std::make_unique<TDotLineCollection>(ScreenWidth); }

void EditorUtilFinalize() { DotLinesHolder().reset(); }
