#include "U_HistoryRecords.h"

#include "KZNTreeViewFormatMerge.h"
#include "T_KZNUtil.h"

void THistoryRecords::JoinRepeatedEntries() {
    if (!Hist) return;
    for (TRecord* date : Hist->Children) {
        std::vector<TRecord*> kept;
        kept.reserve(date->Children.size());
        std::string last;
        for (TRecord* entry : date->Children) {
            std::string text = TKZNUtil::DeleteLastCRLF(entry->List.Text());
            // an entry with entries below it is no plain run of a script
            if (!kept.empty() && text == last && entry->Children.empty() && kept.back()->Children.empty()) continue;
            kept.push_back(entry);
            last = std::move(text);
        }
        date->Children = std::move(kept);
    }
}

void THistoryRecords::CheckWhole(std::string_view Text, const TKZNTreeFormatChars& Chars) {
    // reading ends at the first NUL byte; line ends between records are skipped
    const size_t end = Chars.LineEnd != '\0' ? std::min(Text.find('\0'), Text.size()) : Text.size();
    if (Text.substr(0, end).find_first_not_of("\r\n") == std::string_view::npos)
        throw EForm_History("ファイルが空です（履歴の項目がありません）");
    KZNTreeCheckWhole(Text, Chars);
}

bool THistoryRecords::LooksWhole(std::string_view Text, const TKZNTreeFormatChars& Chars) noexcept {
    const size_t end = Chars.LineEnd != '\0' ? std::min(Text.find('\0'), Text.size()) : Text.size();
    return Text.substr(0, end).find_first_not_of("\r\n") != std::string_view::npos &&
           KZNTreeWholePart(Text, Chars).size() == Text.size();
}

namespace {

// A date or an entry of the history root: where it stands and how a merge
// sorts it (newest first; of equal captions, the one before first).
struct TSortedItem {
    std::string_view Date;
    size_t DateNo = 0;
    std::string_view Entry;  // empty for the date itself
    size_t EntryNo = 0;
    size_t Begin = 0, End = 0;          // an entry with the records below it; a date's own record
    size_t DateBegin = 0, DateEnd = 0;  // the own record of an entry's date
};

// Whether a comes before b once sorted: the newer date first, a date before its entries.
bool SortsBefore(const TSortedItem& a, const TSortedItem& b) {
    if (a.Date != b.Date) return a.Date > b.Date;
    if (a.DateNo != b.DateNo) return a.DateNo < b.DateNo;
    if (a.Entry.empty() != b.Entry.empty()) return a.Entry.empty();
    if (a.Entry != b.Entry) return a.Entry > b.Entry;
    return a.EntryNo < b.EntryNo;
}

// The first Keep of the items added, in sorted order, held in a heap whose
// top is the last of them: never more than Keep at once.
class TNewest {
public:
    explicit TNewest(size_t Keep) : FKeep(Keep) {}
    void Add(const TSortedItem& Item) {
        if (FHeap.size() < FKeep) {
            FHeap.push_back(Item);
            std::push_heap(FHeap.begin(), FHeap.end(), SortsBefore);
        } else if (FKeep > 0 && SortsBefore(Item, FHeap.front())) {
            std::pop_heap(FHeap.begin(), FHeap.end(), SortsBefore);
            FHeap.back() = Item;
            std::push_heap(FHeap.begin(), FHeap.end(), SortsBefore);
        }
    }
    std::vector<TSortedItem>& Items() { return FHeap; }

private:
    size_t FKeep;
    std::vector<TSortedItem> FHeap;
};

// Writes into Built the history text sorted newest first as far as a tree of
// Keep nodes can keep it: every top-level record other than the (first)
// history root with all below it as it stands, the history root, then the
// Keep newest dates and the Keep newest entries (with the records below
// each), and the date of every entry kept. Holds no more than that at once.
void BuildSortedPart(std::string_view Text, const TKZNTreeFormatChars& Chars, size_t Keep, std::string& Built) {
    struct TTop {
        size_t Begin, End;
        bool Hist;
        bool OwnOnly;  // a top the reader refuses (a second root, anything else): its record is enough
    };
    std::vector<TTop> tops;
    TNewest dates(Keep), entries(Keep);
    TSortedItem date, entry;
    bool inHist = false, inDate = false, inEntry = false, histSeen = false, favSeen = false;
    size_t histOwnEnd = 0, dateNo = 0, entryNo = 0;
    auto close = [&](size_t at, int level) {
        // the records a new one at level ends
        if (inEntry && level <= 2) {
            entry.End = at;
            entries.Add(entry);
            inEntry = false;
        }
        if (inDate && level <= 1) {
            if (date.End == 0) date.End = at;
            dates.Add(date);
            inDate = false;
        }
        if (inHist && level == 0 && histOwnEnd == 0) histOwnEnd = at;
        if (!tops.empty() && (tops.back().OwnOnly ? tops.back().End == tops.back().Begin : level == 0))
            tops.back().End = at;
    };
    const size_t stop = KZNTreeWalkRecords(Text, Chars, [&](int level, std::string_view body) {
        const size_t begin = static_cast<size_t>(body.data() - Text.data()) - static_cast<size_t>(level);
        const std::string_view caption = body.substr(0, body.find(Chars.Separator));
        close(begin, level);
        if (level == 0) {
            THistoryRecords::TRecord root;
            root.Caption = std::string(caption);
            root.List.SetText(KZNTreeBodyProperty(body, "StringList", Chars));
            const bool hist = root.Is(THistoryRecords::HistoryRootCaption, THistoryRecords::HistoryRootMark);
            const bool fav = root.Is(THistoryRecords::FavoriteRootCaption, THistoryRecords::FavoriteRootMark);
            inHist = hist && !histSeen;
            tops.push_back({begin, begin, inHist, !inHist && !(fav && !favSeen)});
            histSeen = histSeen || hist;
            favSeen = favSeen || fav;
            return;
        }
        if (!inHist) return;
        if (histOwnEnd == 0) histOwnEnd = begin;
        if (level == 1) {
            date = TSortedItem();
            date.Date = caption;
            date.DateNo = dateNo++;
            date.Begin = begin;
            inDate = true;
        } else if (level == 2) {
            if (inDate && date.End == 0) date.End = begin;
            entry = date;
            entry.DateBegin = date.Begin;
            entry.DateEnd = date.End;
            entry.Entry = caption;
            entry.EntryNo = entryNo++;
            entry.Begin = begin;
            inEntry = true;
        }
    });
    close(stop, 0);

    // the dates kept, with those of the entries kept, and the entries, in sorted order
    std::vector<TSortedItem>& kept = entries.Items();
    std::sort(kept.begin(), kept.end(), SortsBefore);
    std::vector<TSortedItem> keptDates = dates.Items();
    for (const TSortedItem& e : kept) {
        TSortedItem d;
        d.Date = e.Date;
        d.DateNo = e.DateNo;
        d.Begin = e.DateBegin;
        d.End = e.DateEnd;
        keptDates.push_back(d);
    }
    std::sort(keptDates.begin(), keptDates.end(), SortsBefore);
    keptDates.erase(std::unique(keptDates.begin(), keptDates.end(),
                                [](const TSortedItem& a, const TSortedItem& b) { return a.DateNo == b.DateNo; }),
                    keptDates.end());

    Built.clear();
    for (const TTop& top : tops) {
        if (!top.Hist) {
            Built.append(Text.substr(top.Begin, top.End - top.Begin));
            continue;
        }
        const size_t ownEnd = histOwnEnd != 0 && histOwnEnd <= top.End ? histOwnEnd : top.End;
        Built.append(Text.substr(top.Begin, ownEnd - top.Begin));
        size_t e = 0;
        for (const TSortedItem& d : keptDates) {
            Built.append(Text.substr(d.Begin, d.End - d.Begin));
            while (e < kept.size() && kept[e].DateNo == d.DateNo) {
                Built.append(Text.substr(kept[e].Begin, kept[e].End - kept[e].Begin));
                ++e;
            }
        }
    }
}

}  // namespace

std::string_view THistoryRecords::KeptPart(std::string_view Text, const TKZNTreeFormatChars& Chars, size_t Keep,
                                           bool Sorted, std::string* Built) {
    enum TTop { topOther, topFav, topHist };
    size_t index = 0;
    size_t keepAt = std::string_view::npos;  // where record Keep begins
    size_t stopAt = 0;                       // where the record after the last root or favourite begins
    bool afterStop = false;
    bool sorted = true;
    TTop top = topOther;
    std::string_view date, entry;  // the captions before, under the history root
    const size_t end = KZNTreeWalkRecords(Text, Chars, [&](int level, std::string_view body) {
        const size_t begin = static_cast<size_t>(body.data() - Text.data()) - static_cast<size_t>(level);
        if (index == Keep) keepAt = begin;
        if (afterStop) stopAt = begin;
        const std::string_view caption = body.substr(0, body.find(Chars.Separator));
        if (level == 0) {
            TRecord root;
            root.Caption = std::string(caption);
            root.List.SetText(KZNTreeBodyProperty(body, "StringList", Chars));
            top = root.Is(FavoriteRootCaption, FavoriteRootMark)  ? topFav
                  : root.Is(HistoryRootCaption, HistoryRootMark) ? topHist
                                                                  : topOther;
            date = entry = std::string_view();
        } else if (top == topHist && level == 1) {
            if (!date.empty() && caption > date) sorted = false;
            date = caption;
            entry = std::string_view();
        } else if (top == topHist && level == 2) {
            if (!entry.empty() && caption > entry) sorted = false;
            entry = caption;
        }
        afterStop = level == 0 || top == topFav;
        ++index;
    });
    KZNTreeCheckAfterNul(Text, end, Chars);
    if (keepAt == std::string_view::npos) return Text;
    if (Sorted && !sorted) {
        if (!Built) return Text;
        BuildSortedPart(Text, Chars, Keep, *Built);
        return *Built;
    }
    if (afterStop) return Text;
    return Text.substr(0, std::max(keepAt, stopAt));
}
