/*
 * A read-only dataset over a delimited data file: each line of one file names a field, and the
 * other file holds the rows. Scan is the only tokenizer. It walks the text once and reports
 * records and items to a sink. ParseRows collects them as vectors of strings. Parse packs all
 * items of all rows end to end into FItems, with each item's end offset in FItemEnd and each row's
 * first item index in FRowFirst. GetRowValue cuts a value back out of that packing. Every call
 * that would change the data throws EUnsupported.
 */
#include "U_DB2eCLP_SDF_ReadableDataSet.h"

#include "CP932.h"
#include "CP932Text.h"
#include "E_Exception.h"
#include "FileSystem.h"

namespace {
inline bool IsBreak(char c) { return c == '\r' || c == '\n'; }
// Blanks and control bytes separate items; line breaks end records.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20 && !IsBreak(c); }
// The length of the character at p (cp932::CharLen): two for a lead byte with
// its trail byte, so that a lone lead byte never takes a quote, a comma or a
// line break with it.
inline size_t CharLen(std::string_view s, size_t p) { return cp932::CharLen(s, p); }
}  // namespace

// One pass over the text; sink.Row() begins a record, sink.Item(text) adds
// the item built in text (a buffer the sink may reuse).
template <class Sink>
void TDB2eCLP_SDF_ReadableDataSet::Scan(std::string_view v, Sink& sink) {
    const size_t n = v.size();
    size_t p = 0;
    std::string item;
    auto skipBlanks = [&] {
        while (p < n && IsBlank(v[p])) ++p;
    };
    // Each pass makes one record. A blank line still makes a record, just one with no items.
    while (p < n) {
        sink.Row();
        skipBlanks();
        while (p < n && !IsBreak(v[p])) {
            item.clear();
            // Inside quotes, "" gives one quote character. A quote left unclosed takes the rest of
            // the text as its item, line breaks included.
            if (v[p] == '"') {
                ++p;
                while (p < n) {
                    if (v[p] == '"') {
                        if (p + 1 < n && v[p + 1] == '"') {
                            item.push_back('"');
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    const size_t len = CharLen(v, p);
                    item.append(v.data() + p, len);
                    p += len;
                }
            } else {
                // An unquoted item runs up to a blank, a line break or a comma. A comma right at
                // the start gives an empty item, so "a,,b" yields a, an empty item and b.
                const size_t start = p;
                while (p < n && !IsBlank(v[p]) && !IsBreak(v[p]) && v[p] != ',') p += CharLen(v, p);
                item.assign(v.data() + start, p - start);
            }
            sink.Item(item);
            skipBlanks();
            if (p < n && v[p] == ',') {
                ++p;
                // A comma at the end of a line adds a last empty item: "1,2," gives three items,
                // the third empty.
                if (p == n || IsBreak(v[p])) {
                    item.clear();
                    sink.Item(item);
                }
                skipBlanks();
            }
        }
        // CR LF, a lone CR and a lone LF each end one record.
        if (p < n && v[p] == '\r') ++p;
        if (p < n && v[p] == '\n') ++p;
    }
}

std::vector<std::vector<std::string>> TDB2eCLP_SDF_ReadableDataSet::ParseRows(std::string_view Text) {
    struct Sink {
        std::vector<std::vector<std::string>> Rows;
        void Row() { Rows.emplace_back(); }
        void Item(const std::string& s) { Rows.back().push_back(s); }
    } sink;
    Scan(Text, sink);
    return std::move(sink.Rows);
}

void TDB2eCLP_SDF_ReadableDataSet::Parse(std::string_view Text) {
    struct Sink {
        TDB2eCLP_SDF_ReadableDataSet& D;
        void Row() { D.FRowFirst.push_back(D.FItemEnd.size()); }
        void Item(const std::string& s) {
            D.FItems += s;
            D.FItemEnd.push_back(D.FItems.size());
        }
    } sink{*this};
    // The items together never exceed the text, because quotes and separators are dropped, so one
    // reservation is enough.
    FItems.reserve(Text.size());
    Scan(Text, sink);
    FItems.shrink_to_fit();
}

// Building the dataset without its two files is refused.
TDB2eCLP_SDF_ReadableDataSet::TDB2eCLP_SDF_ReadableDataSet() { throw EUnsupported(); }

TDB2eCLP_SDF_ReadableDataSet::TDB2eCLP_SDF_ReadableDataSet(const std::string& FieldsFile, const std::string& DataFile)
    : FieldsFileName(FieldsFile), DataFileName(DataFile) {
    FieldLines.LoadFromFile(FieldsFileName);
    std::string bytes;
    if (!fs932::ReadFile(DataFileName, bytes)) throw EFOpenError("ファイル " + DataFileName + " を開けません");
    Parse(bytes);
}

void TDB2eCLP_SDF_ReadableDataSet::InternalInitFieldDefs() {
    for (int i = 0; i < FieldLines.Count(); ++i) FieldDefs().Add(FieldLines[i] + std::to_string(i), ftString, 0, false);
}

void TDB2eCLP_SDF_ReadableDataSet::GetRowValue(int Row, const TFieldDef& FieldDef, TVariant& Value) {
    const size_t r = static_cast<size_t>(Row);
    // at() throws for a row number outside the parsed rows.
    const size_t first = FRowFirst.at(r);
    // A row's items end where the next row's begin, or at the last item for the last row.
    const size_t end = r + 1 < FRowFirst.size() ? FRowFirst[r + 1] : FItemEnd.size();
    const size_t item = first + static_cast<size_t>(FieldDef.Index());
    // A row shorter than the field list reads its missing fields as empty strings.
    if (FieldDef.Index() < 0 || item >= end) {
        Value = TVariant(std::string());
        return;
    }
    // An item starts where the one before it ended. With items "ab" and "c", FItems is "abc" and
    // FItemEnd is {2,3}, so item 1 is the one character from offset 2.
    const size_t from = item == 0 ? 0 : FItemEnd[item - 1];
    Value = TVariant(FItems.substr(from, FItemEnd[item] - from));
}

void TDB2eCLP_SDF_ReadableDataSet::SetRowValue(int, const TFieldDef&, const TVariant&) {
    throw EUnsupported("データ更新はサポートされていません");
}
void TDB2eCLP_SDF_ReadableDataSet::AppendRow(const std::vector<TVariant>&, int) {
    throw EUnsupported("データ追加はサポートされていません");
}
void TDB2eCLP_SDF_ReadableDataSet::InsertRow(int, const std::vector<TVariant>&, int) {
    throw EUnsupported("データインサートサポートされていません");
}
void TDB2eCLP_SDF_ReadableDataSet::DeleteRow(int) { throw EUnsupported("データ削除はサポートされていません"); }
