/*
 * Implements the dataset base: the text forms of floats and date-times and the parsing of
 * date-times, TVariant's conversions, field definitions and fields, and TDataSet's state machine.
 * A TField holds no value; its reads and writes go to its dataset's ReadFieldValue,
 * WriteFieldValue and GetFieldText, which check the state and then call the descendant's
 * GetFieldValue or SetFieldValue. TDataSet keeps FState, FHasRecord, FEof, FBof and FModified, and
 * every move first calls CheckBrowseMode, which posts a modified edit or cancels an unmodified
 * one. The base Internal* editing methods raise the read-only error, so a dataset that edits must
 * override them.
 */
#include "DataSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ScopeExit.h"
#include "SysUtils.h"

// ---------------------------------------------------------------------------
// Field types

const char* FieldTypeName(TFieldType t) {
    // Indexed by the enum's value, so the names must stay in TFieldType's order.
    static const char* const names[] = {
        "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
        "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
        "FmtMemo", "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
        "LargeInt", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant",
        "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd", "FixedWideChar", "WideMemo"};
    int i = static_cast<int>(t);
    // A value cast from an out-of-range int gives "Unknown" instead of reading past the table.
    if (i < 0 || i >= static_cast<int>(sizeof names / sizeof names[0])) return "Unknown";
    return names[i];
}

// ---------------------------------------------------------------------------
// Text forms

namespace dbtext {

std::string FloatToStr(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    // Zero is handled before the %e path, which would keep its trailing zeros; negative zero keeps
    // its sign.
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    // 15 significant digits; fixed notation unless the exponent is 15 or more or below -4.
    char buf[64];
    // One leading digit plus 14 decimals is 15 significant digits, rounded by snprintf: 1234.5
    // gives "1.23450000000000e+03".
    std::snprintf(buf, sizeof buf, "%.14e", v);
    std::string s(buf);
    size_t e = s.find('e');
    // atoi reads the signed exponent after 'e': "+03" gives 3.
    int exp10 = std::atoi(s.c_str() + e + 1);
    std::string mant = s.substr(0, e);
    bool neg = mant[0] == '-';
    if (neg) mant.erase(0, 1);
    std::string digits;
    // The mantissa without its point, then trimmed of trailing zeros: "123450000000000" becomes
    // "12345".
    for (char c : mant)
        if (c != '.') digits.push_back(c);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = neg ? "-" : "";
    // Scientific form, with the point only when more than one digit is left: 1e20 gives "1E20" and
    // 1.5e-5 gives "1.5E-5".
    if (exp10 >= 15 || exp10 < -4) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exp10);
    } else if (exp10 < 0) {
        // Exponents -1 to -4 get -exp10-1 zeros after "0.": 0.00123 has exp10 -3 and digits "123",
        // giving "0.00123".
        out += "0." + std::string(static_cast<size_t>(-exp10 - 1), '0') + digits;
    } else {
        // intLen digits go before the point, padded with zeros when too few: 1234.5 gives "1234.5"
        // and 1200 (digits "12", intLen 4) gives "1200".
        size_t intLen = static_cast<size_t>(exp10) + 1;
        if (digits.size() <= intLen) out += digits + std::string(intLen - digits.size(), '0');
        else out += digits.substr(0, intLen) + "." + digits.substr(intLen);
    }
    return out;
}

namespace {
// Writes v as exactly width decimal digits (the low digits of v).
char* PutDigits(char* p, unsigned v, int width) {
    // Filled right to left, so short values are zero-padded and digits above width are dropped:
    // 12345 at width 4 gives "2345".
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return p + width;
}
}  // namespace

// The longest text ("-" with a 5-digit year, the date, the time and 9 fraction digits) is 31
// characters, inside buf.
std::string DateTimeToStr(const TSQLTimeStamp& t, TFieldType type) {
    char buf[48];
    char* p = buf;
    // ftTime skips the date; ftDate returns right after the day; every other type gives both
    // parts.
    if (type != ftTime) {
        int y = t.Year;
        if (y < 0) {
            *p++ = '-';
            y = -y;
        }
        // An int16_t year is at most 32768 in magnitude, so five digits always hold it.
        p = PutDigits(p, static_cast<unsigned>(y), y > 9999 ? 5 : 4);
        *p++ = '/';
        // The % 100 keeps each part to its two digits even for out-of-range values.
        p = PutDigits(p, t.Month % 100, 2);
        *p++ = '/';
        p = PutDigits(p, t.Day % 100, 2);
        if (type == ftDate) return std::string(buf, p);
        *p++ = ' ';
    }
    p = PutDigits(p, t.Hour % 100, 2);
    *p++ = ':';
    p = PutDigits(p, t.Minute % 100, 2);
    *p++ = ':';
    p = PutDigits(p, t.Second % 100, 2);
    // A zero fraction writes nothing; otherwise nine nanosecond digits with trailing zeros
    // trimmed, so 500000000 gives ".5".
    if (t.Fraction) {
        *p++ = '.';
        char* f = p;
        p = PutDigits(p, t.Fraction % 1000000000u, 9);
        while (p > f && p[-1] == '0') --p;
    }
    return std::string(buf, p);
}

namespace {
// Reads 1 to maxDigits decimal digits from i and advances i past them; false when no digit is
// there. Callers pass at most 9, which fits an int.
bool ReadNumber(std::string_view s, size_t& i, int maxDigits, int& value, int* digits = nullptr) {
    size_t start = i;
    value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && static_cast<int>(i - start) < maxDigits)
        value = value * 10 + (s[i++] - '0');
    if (digits) *digits = static_cast<int>(i - start);
    return i > start;
}
// Reads hh:nn, then an optional :ss and an optional .fraction; seconds default to 0, and the
// caller checks that nothing follows.
bool ReadTime(std::string_view s, size_t& i, TSQLTimeStamp& t) {
    int h, n, sec = 0;
    if (!ReadNumber(s, i, 2, h) || i >= s.size() || s[i] != ':') return false;
    ++i;
    if (!ReadNumber(s, i, 2, n)) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!ReadNumber(s, i, 2, sec)) return false;
        if (i < s.size() && s[i] == '.') {
            ++i;
            int f, d;
            if (!ReadNumber(s, i, 9, f, &d)) return false;
            while (d++ < 9) f *= 10;
            t.Fraction = static_cast<uint32_t>(f);
        }
    }
    // Ranges are checked after all parts are read; the parts can't be negative since only digits
    // are read.
    if (h > 23 || n > 59 || sec > 59) return false;
    t.Hour = static_cast<uint16_t>(h);
    t.Minute = static_cast<uint16_t>(n);
    t.Second = static_cast<uint16_t>(sec);
    return true;
}
}  // namespace

// Takes "hh:nn[:ss[.f]]" alone, or a date as y/m/d or y-m-d (the same separator twice) with an
// optional time after a space or 'T'; the whole trimmed text must be used.
bool TryStrToDateTime(std::string_view text, TSQLTimeStamp& t) {
    std::string s = sys::Trim(text);
    // Reset so any part absent from the text stays zero.
    t = TSQLTimeStamp{};
    size_t i = 0;
    // A colon at index 1 or 2 ("9:30", "09:30") marks a time-only text; the size test keeps s[2]
    // in range.
    if (s.size() >= 3 && (s[2] == ':' || s[1] == ':')) return ReadTime(s, i, t) && i == s.size();
    int y, m, d;
    // The year is one to four digits with no sign.
    if (!ReadNumber(s, i, 4, y) || i >= s.size() || (s[i] != '/' && s[i] != '-')) return false;
    char sep = s[i++];
    if (!ReadNumber(s, i, 2, m) || i >= s.size() || s[i] != sep) return false;
    ++i;
    if (!ReadNumber(s, i, 2, d)) return false;
    // February is 29 in the table; the leap rule on the next line rejects 1900/02/29 (divisible by
    // 100, not 400) and accepts 2000/02/29.
    static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1 || d > mdays[m - 1]) return false;
    if (m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return false;
    t.Year = static_cast<int16_t>(y);
    t.Month = static_cast<uint16_t>(m);
    t.Day = static_cast<uint16_t>(d);
    // A date alone is complete, with a midnight time.
    if (i == s.size()) return true;
    if (s[i] != ' ' && s[i] != 'T') return false;
    ++i;
    return ReadTime(s, i, t) && i == s.size();
}

}  // namespace dbtext

// ---------------------------------------------------------------------------
// TVariant

namespace {
[[noreturn]] void NoConversion(const char* to) {
    throw EConvertError(std::string("バリアント型を ") + to + " に変換できません");
}
// Rejects empty text and a leading space or control character, which strtoll would skip; the whole
// text must be used ("12 " fails), and errno catches an out-of-range number.
bool TryStrToInt64(std::string_view s, int64_t& out) {
    std::string t(s);
    if (t.empty() || static_cast<unsigned char>(t[0]) <= 0x20) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (errno || end != t.c_str() + t.size()) return false;
    out = v;
    return true;
}
}  // namespace

// The cases follow V's alternatives: 0 null, 1 bool, 2 int64_t, 3 double, 4 string, 5 bytes, 6
// date-time. A string is "True" or "False" in any case, or an integer text, true when nonzero;
// anything else raises.
bool TVariant::AsBoolean() const {
    switch (V.index()) {
    case 1: return std::get<bool>(V);
    case 2: return std::get<int64_t>(V) != 0;
    case 3: return std::get<double>(V) != 0;
    case 4: {
        const std::string& s = std::get<std::string>(V);
        if (sys::SameText(s, "True")) return true;
        if (sys::SameText(s, "False")) return false;
        int64_t i;
        if (TryStrToInt64(s, i)) return i != 0;
        break;
    }
    default: break;
    }
    NoConversion("Boolean");
}

int64_t TVariant::AsInteger() const {
    switch (V.index()) {
    case 1: return std::get<bool>(V) ? 1 : 0;
    case 2: return std::get<int64_t>(V);
    // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    case 3: return static_cast<int64_t>(std::llround(std::get<double>(V)));
    case 4: {
        int64_t i;
        if (TryStrToInt64(std::get<std::string>(V), i)) return i;
        double d;
        // A string that isn't an integer is read as a float and rounded: "3.7" gives 4.
        if (sys::TryStrToFloat(std::get<std::string>(V), d)) return static_cast<int64_t>(std::llround(d));
        break;
    }
    default: break;
    }
    NoConversion("Integer");
}

double TVariant::AsFloat() const {
    switch (V.index()) {
    case 1: return std::get<bool>(V) ? 1 : 0;
    case 2: return static_cast<double>(std::get<int64_t>(V));
    case 3: return std::get<double>(V);
    case 4: {
        double d;
        if (sys::TryStrToFloat(std::get<std::string>(V), d)) return d;
        break;
    }
    default: break;
    }
    NoConversion("Double");
}

const TSQLTimeStamp& TVariant::AsDateTime() const {
    if (!IsDateTime()) NoConversion("Date");
    return std::get<TSQLTimeStamp>(V);
}

std::string TVariant::AsString() const {
    switch (V.index()) {
    case 0: return std::string();
    case 1: return std::get<bool>(V) ? "True" : "False";
    case 2: return sys::IntToStr(std::get<int64_t>(V));
    case 3: return dbtext::FloatToStr(std::get<double>(V));
    case 4: return std::get<std::string>(V);
    case 5: return std::get<TBytes>(V).Data;
    // Only the date-time alternative reaches here, and it is written in full as ftDateTime.
    default: return dbtext::DateTimeToStr(std::get<TSQLTimeStamp>(V), ftDateTime);
    }
}

int64_t TDataBlobStream::Read(void* buffer, int64_t count) {
    // Nothing is read for a non-positive count or at or past the end; with Size 10, Position 8 and
    // count 5 it copies 2 bytes and Position becomes 10.
    if (count <= 0 || Position >= Size()) return 0;
    int64_t n = std::min(count, Size() - Position);
    std::memcpy(buffer, DataString.data() + Position, static_cast<size_t>(n));
    Position += n;
    return n;
}

// ---------------------------------------------------------------------------
// Field definitions and fields

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
    // FieldNo is Count()+1 taken before the push, so it is the 1-based position; Precision and
    // Scale stay 0. The reference returned can be invalidated by a later Add, since Items may
    // reallocate.
    TFieldDef d;
    d.Name = std::move(name);
    d.DataType = type;
    d.Size = size;
    d.Required = required;
    d.FieldNo = Count() + 1;
    Items.push_back(std::move(d));
    return Items.back();
}

// Forwards to the const overload so both share its bounds check.
TFieldDef& TFieldDefs::operator[](int i) { return const_cast<TFieldDef&>(static_cast<const TFieldDefs&>(*this)[i]); }
const TFieldDef& TFieldDefs::operator[](int i) const {
    if (i < 0 || i >= Count()) throw EListError("リストのインデックスが範囲を超えています (" + std::to_string(i) + ")");
    return Items[static_cast<size_t>(i)];
}

// The first definition whose name matches without regard to case.
int TFieldDefs::IndexOf(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (sys::SameText(Items[static_cast<size_t>(i)].Name, name)) return i;
    return -1;
}

bool TField::IsBlobType(TFieldType t) {
    switch (t) {
    // Memo types are also string types in IsStringType; GetFieldText reads any of these through
    // CreateBlobStream.
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo:
        return true;
    default:
        return false;
    }
}

bool TField::IsNumericType(TFieldType t) {
    switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftAutoInc: case ftLargeint: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

bool TField::IsStringType(TFieldType t) {
    switch (t) {
    // SetAsString stores the text of every type listed here unchanged, untrimmed.
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: case ftGuid:
    case ftMemo: case ftWideMemo: case ftFmtMemo: case ftOraClob:
        return true;
    default:
        return false;
    }
}

namespace {
// Display width in characters; string types use their Size, or 20 when Size is 0.
int DefaultDisplayWidth(TFieldType t, int size) {
    switch (t) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar: return size > 0 ? size : 20;
    case ftSmallint: case ftWord: return 6;
    case ftInteger: case ftAutoInc: return 11;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: return 10;
    case ftDate: return 10;
    case ftTime: return 8;
    case ftDateTime: case ftTimeStamp: return 19;
    case ftGuid: return 38;
    default: return 10;
    }
}
}  // namespace

// Numeric types are right-justified and all others left-justified.
TField::TField(TDataSet* dataSet, const TFieldDef& def, int index)
    : FDataSet(dataSet), FFieldName(def.Name), FDataType(def.DataType), FSize(def.Size),
      FFieldNo(def.FieldNo), FIndex(index), FRequired(def.Required),
      FAlignment(IsNumericType(def.DataType) ? taRightJustify : taLeftJustify),
      FDisplayWidth(DefaultDisplayWidth(def.DataType, def.Size)) {}

bool TField::IsNull() const { return FDataSet->IsFieldNull(*this); }

TVariant TField::Value() const {
    TVariant v;
    // False from ReadFieldValue (no record, no data or null) gives a null value.
    if (!FDataSet->ReadFieldValue(*this, v)) return TVariant();
    return v;
}

// Goes through GetFieldText, so a descendant's override decides the text; without a record the
// text is empty.
std::string TField::AsString() const {
    std::string s;
    FDataSet->GetFieldText(*this, s);
    return s;
}

int64_t TField::AsInteger() const {
    TVariant v = Value();
    // Null reads as 0 rather than raising; a non-null value that doesn't convert still raises
    // EConvertError.
    return v.IsNull() ? 0 : v.AsInteger();
}

double TField::AsFloat() const {
    TVariant v = Value();
    return v.IsNull() ? 0.0 : v.AsFloat();
}

bool TField::AsBoolean() const {
    TVariant v = Value();
    return v.IsNull() ? false : v.AsBoolean();
}

// The dataset checks the edit state and the read-only rules before storing.
void TField::SetValue(const TVariant& v) { FDataSet->WriteFieldValue(*this, v); }

void TField::SetAsString(std::string_view s) {
    if (IsStringType(FDataType)) { SetValue(TVariant(std::string(s))); return; }
    // For a non-string field, empty text clears the value to null.
    if (s.empty()) { SetValue(TVariant()); return; }
    std::string text(s);
    switch (FDataType) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: {
        int64_t i;
        // The trimmed text must be a whole int64_t; the field's narrower range is not checked
        // here.
        if (!TryStrToInt64(sys::Trim(text), i))
            throw EConvertError("'" + text + "' は有効な整数値ではありません");
        SetValue(TVariant(i));
        return;
    }
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: {
        // the digits typed are the value: a double would round a numeric's
        // digits ("0.1", "12345678901234567.123456789"); the database reads
        // the text as its column's type, exactly as from a statement
        const std::string t = sys::Trim(text);
        double d;
        std::string number = t;
        // Commas, then one '$' or '\\' after an optional minus, are removed only for the check:
        // "-$1,234.50" is checked as "-1234.50".
        if (FDataType == ftCurrency) {
            // an amount as money is shown: "$1,234.50", "-$5"
            number.erase(std::remove(number.begin(), number.end(), ','), number.end());
            const size_t sign = !number.empty() && number[0] == '-' ? 1 : 0;
            if (number.size() > sign && (number[sign] == '$' || number[sign] == '\\')) number.erase(sign, 1);
        }
        if (!sys::TryStrToFloat(number, d))
            throw EConvertError("'" + text + "' は有効な浮動小数点数値ではありません");
        // The stored value is the trimmed typed text, not the double, and not the cleaned currency
        // copy.
        SetValue(TVariant(t));
        return;
    }
    case ftBoolean: {
        std::string t = sys::Trim(text);
        // True, T, False and F are accepted in any case, after trimming.
        if (sys::SameText(t, "True") || sys::SameText(t, "T")) SetValue(TVariant(true));
        else if (sys::SameText(t, "False") || sys::SameText(t, "F")) SetValue(TVariant(false));
        else throw EConvertError("'" + text + "' は有効な論理値ではありません");
        return;
    }
    // Any text TryStrToDateTime accepts is stored whichever of the four types the field is.
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: {
        TSQLTimeStamp t;
        if (!dbtext::TryStrToDateTime(text, t))
            throw EConvertError("'" + text + "' は有効な日付および時刻ではありません");
        SetValue(TVariant(t));
        return;
    }
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftTypedBinary: case ftOraBlob:
        // Binary types take the text's bytes as they are.
        SetValue(TVariant(TBytes{text}));
        return;
    default:
        SetValue(TVariant(text));
        return;
    }
}

// ---------------------------------------------------------------------------
// TDataSet

namespace {
const char* const kClosed = "閉じたデータセットでは操作を実行できません";
const char* const kNotEditing = "データセットが編集モードでも挿入モードでもありません";
const char* const kReadOnly = "読み取り専用のデータセットは変更できません";
const char* const kEmpty = "空のデータセットでは操作を実行できません";
}  // namespace

TDataSet::TDataSet() = default;
TDataSet::~TDataSet() = default;

void TDataSet::CheckActive() const {
    if (FState == dsInactive) throw EDatabaseError(kClosed);
}

// Ends an edit before a move: a modified record is posted (which can raise and leave the edit in
// place), an unmodified one cancelled.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) {
        if (FModified) Post();
        else Cancel();
    }
}

void TDataSet::SetActive(bool value) {
    // Opening an open dataset or closing a closed one does nothing.
    if (value == Active()) return;
    if (value) OpenCursor();
    else CloseCursor();
}

void TDataSet::OpenCursor() {
    // A failed open leaves the dataset closed; an error of the close goes to
    // the application's handler, and the open's error goes on.
    auto closed = ScopeFail([this] {
        FState = dsInactive;
        FHasRecord = false;
        FEof = FBof = true;
        app::Guard([this] {
            if (IsCursorOpen()) InternalClose();
        });
        DestroyFields();
    });
    // InternalOpen builds FieldDefs; fields are made from them only when the descendant made none.
    InternalOpen();
    if (FFields.empty() && FFieldDefs.Count() > 0) CreateFields();
    // The state becomes dsBrowse before the first GetRecord.
    FState = dsBrowse;
    FModified = false;
    InternalFirst();
    // An empty dataset leaves FHasRecord false, so Eof and Bof are both true.
    FHasRecord = GetRecord(gmNext) == grOK;
    FBof = true;
    FEof = !FHasRecord;
}

void TDataSet::CloseCursor() {
    // The state is reset before InternalClose, so the dataset reads as closed even if that call
    // raises; the guard then clears the fields.
    FState = dsInactive;
    FModified = false;
    FHasRecord = false;
    FEof = FBof = true;
    auto destroy = ScopeExit([this] { DestroyFields(); });
    InternalClose();
}

// With count 3: gmNext from -1 gives row 0, and from 2 gives grEOF; gmPrior from 3 gives row 2,
// and from 0 gives grBOF. With count 0, gmNext from -1 gives grEOF.
TGetResult TDataSet::MoveRowCursor(int64_t& cursor, int64_t count, TGetMode mode) {
    switch (mode) {
    case gmCurrent:
        return cursor >= 0 && cursor < count ? grOK : grError;
    case gmNext:
        if (cursor >= count - 1) return grEOF;
        ++cursor;
        return grOK;
    default:
        if (cursor <= 0) return grBOF;
        cursor = std::min(cursor, count) - 1;
        return grOK;
    }
}

// The bookmark is the eight bytes of the row number in the host's byte order.
std::string TDataSet::RowBookmark(int64_t row) { return std::string(reinterpret_cast<const char*>(&row), sizeof row); }

int64_t TDataSet::CheckedBookmarkRow(const std::string& bookmark, int64_t count) {
    int64_t row = -1;
    // A bookmark of another size leaves row -1 and so raises.
    if (bookmark.size() == sizeof row) std::memcpy(&row, bookmark.data(), sizeof row);
    if (row < 0 || row >= count) throw EDatabaseError("ブックマークが範囲外です。[" + std::to_string(row) + "]");
    return row;
}

void TDataSet::CreateFields() {
    // Replacing the fields leaves earlier TField references dangling.
    FFields.clear();
    for (int i = 0; i < FFieldDefs.Count(); ++i)
        FFields.push_back(std::make_unique<TField>(this, FFieldDefs[i], i));
}

TField& TDataSet::Fields(int i) { return const_cast<TField&>(static_cast<const TDataSet*>(this)->Fields(i)); }
const TField& TDataSet::Fields(int i) const {
    if (i < 0 || i >= FieldCount()) throw EListError("リストのインデックスが範囲を超えています (" + std::to_string(i) + ")");
    return *FFields[static_cast<size_t>(i)];
}

TField* TDataSet::FindField(std::string_view name) {
    for (auto& f : FFields)
        if (sys::SameText(f->FieldName(), name)) return f.get();
    return nullptr;
}

TField& TDataSet::FieldByName(std::string_view name) {
    TField* f = FindField(name);
    if (!f) throw EDatabaseError("フィールド '" + std::string(name) + "' が見つかりません");
    return *f;
}

// Bof is always true after First; Eof only when there is no record.
void TDataSet::First() {
    CheckBrowseMode();
    InternalFirst();
    FHasRecord = GetRecord(gmNext) == grOK;
    FBof = true;
    FEof = !FHasRecord;
}

void TDataSet::Last() {
    CheckBrowseMode();
    InternalLast();
    FHasRecord = GetRecord(gmPrior) == grOK;
    FEof = true;
    FBof = !FHasRecord;
}

// At Eof this does nothing; when no next record exists the previous record stays active and Eof is
// set.
void TDataSet::Next() {
    CheckBrowseMode();
    if (FEof) return;
    FBof = false;
    if (GetRecord(gmNext) == grOK) FHasRecord = true;
    else FEof = true;
}

// Mirrors Next: a failed move keeps the record and sets Bof.
void TDataSet::Prior() {
    CheckBrowseMode();
    if (FBof) return;
    FEof = false;
    if (GetRecord(gmPrior) == grOK) FHasRecord = true;
    else FBof = true;
}

bool TDataSet::IsEmpty() const {
    // A dataset inserting its first record is not empty.
    return Active() && !FHasRecord && FState != dsInsert;
}

int TDataSet::RecordCount() {
    CheckActive();
    return GetRecordCount();
}

int TDataSet::RecNo() {
    CheckActive();
    return GetRecNo();
}

// The descendant moves the cursor and Resync reloads the record there.
void TDataSet::SetRecNo(int value) {
    CheckBrowseMode();
    InternalSetRecNo(value);
    Resync();
}

std::string TDataSet::GetBookmark() {
    CheckActive();
    std::string b;
    // Without a current record the bookmark is empty.
    if (FHasRecord) GetBookmarkData(b);
    return b;
}

void TDataSet::GotoBookmark(const std::string& bookmark) {
    CheckBrowseMode();
    InternalGotoBookmark(bookmark);
    Resync();
}

void TDataSet::InternalGotoBookmark(const std::string&) {
    throw EDatabaseError("このデータセットはブックマークをサポートしていません");
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    InternalRefresh();
    if (Active()) Resync();
}

void TDataSet::InternalRefresh() {}

// Tries the current, then the next, then the prior record, so after the current one is deleted the
// cursor lands on a neighbour; Eof and Bof are both cleared even at an end.
void TDataSet::Resync() {
    if (!Active()) return;
    if (GetRecord(gmCurrent) == grOK || GetRecord(gmNext) == grOK || GetRecord(gmPrior) == grOK) {
        FHasRecord = true;
        FEof = FBof = false;
    } else {
        FHasRecord = false;
        FEof = FBof = true;
    }
}

std::string TDataSet::ReadOnlyMessage() const {
    if (CanModify()) return std::string();
    const std::string reason = ReadOnlyReason();
    // The refusal and the reason are joined by CRLF.
    return reason.empty() ? std::string(kReadOnly) : std::string(kReadOnly) + "\r\n" + reason;
}

void TDataSet::CheckCanModify() const {
    if (!CanModify()) throw EDatabaseError(ReadOnlyMessage());
}

std::string TDataSet::FieldReadOnlyMessage(const TField& Field) const {
    if (Field.ReadOnly()) return "フィールド '" + Field.FieldName() + "' は変更できません";
    return std::string();
}

std::string TDataSet::CellReadOnlyMessage(int, const TField& Field) { return FieldReadOnlyMessage(Field); }

// Does nothing while already editing or inserting; with no record it inserts instead.
void TDataSet::Edit() {
    CheckActive();
    if (FState == dsEdit || FState == dsInsert) return;
    if (!FHasRecord) { Insert(); return; }
    CheckCanModify();
    InternalEdit();
    FState = dsEdit;
    FModified = false;
}

// Insert and Append differ only in the flag given to InternalInsert.
void TDataSet::Insert() {
    CheckBrowseMode();
    CheckCanModify();
    InternalInsert(false);
    FState = dsInsert;
    FModified = false;
    FEof = FBof = false;
}

void TDataSet::Append() {
    CheckBrowseMode();
    CheckCanModify();
    InternalInsert(true);
    FState = dsInsert;
    FModified = false;
    FEof = FBof = false;
}

// The base refuses as read-only; a dataset that edits overrides these.
void TDataSet::InternalInsert(bool) { throw EDatabaseError(kReadOnly); }
void TDataSet::InternalAddRecord(const std::vector<TVariant>&, bool) { throw EDatabaseError(kReadOnly); }

// Adds without entering dsInsert, then reloads the record at the cursor.
void TDataSet::AppendRecord(const std::vector<TVariant>& values) {
    CheckBrowseMode();
    CheckCanModify();
    InternalAddRecord(values, true);
    Resync();
}

void TDataSet::InternalPost() { throw EDatabaseError(kReadOnly); }
void TDataSet::InternalDelete() { throw EDatabaseError(kReadOnly); }
void TDataSet::SetFieldValue(TField&, const TVariant&) { throw EDatabaseError(kReadOnly); }

// Repeats op while the handler answers daRetry; daFail (also the answer with no handler) rethrows
// the original error and daAbort raises EAbort. Only EDatabaseError is caught.
void TDataSet::CheckOperation(void (TDataSet::*op)(),
                              const std::function<void(TDataSet&, EDatabaseError&, TDataAction&)>& handler) {
    for (;;) {
        try {
            (this->*op)();
            return;
        } catch (EDatabaseError& e) {
            TDataAction action = daFail;
            if (handler) handler(*this, e, action);
            if (action == daFail) throw;
            if (action == daAbort) throw EAbort("操作は中止されました");
        }
    }
}

// Outside edit or insert this does nothing. A raising BeforePost or a failed InternalPost leaves
// the dataset in its edit state.
void TDataSet::Post() {
    CheckActive();
    if (FState != dsEdit && FState != dsInsert) return;
    if (BeforePost) BeforePost(*this);
    CheckOperation(&TDataSet::InternalPost, OnPostError);
    FState = dsBrowse;
    FModified = false;
    Resync();
    if (AfterPost) AfterPost(*this);
}

// No active check is needed: an inactive dataset isn't editing and returns here.
void TDataSet::Cancel() {
    if (FState != dsEdit && FState != dsInsert) return;
    InternalCancel();
    FState = dsBrowse;
    FModified = false;
    Resync();
}

void TDataSet::Delete() {
    CheckActive();
    // Deleting while inserting only drops the new record; AfterDelete is not called then.
    if (FState == dsInsert) { Cancel(); return; }
    if (!FHasRecord) throw EDatabaseError(kEmpty);
    CheckCanModify();
    CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
    FState = dsBrowse;
    FModified = false;
    Resync();
    if (AfterDelete) AfterDelete(*this);
}

bool TDataSet::ReadRowValue(int, const TField&, TVariant& Value) {
    Value = TVariant();
    throw EDatabaseError("このデータセットは行番号による読み取りをサポートしていません");
}

bool TDataSet::Locate(const std::string&, const TVariant&) {
    throw EDatabaseError("このデータセットは Locate をサポートしていません");
}

TVariant TDataSet::Lookup(const std::string&, const TVariant&, const std::string&) {
    throw EDatabaseError("このデータセットは Lookup をサポートしていません");
}

bool TDataSet::ReadFieldValue(const TField& field, TVariant& value) {
    CheckActive();
    // While inserting there may be no stored record, yet the edit values are still read.
    if (!FHasRecord && FState != dsInsert) { value = TVariant(); return false; }
    if (!GetFieldValue(field, value)) { value = TVariant(); return false; }
    return !value.IsNull();
}

void TDataSet::WriteFieldValue(TField& field, const TVariant& value) {
    CheckActive();
    // Checked in order: active, editing, field writable; FModified is set only after SetFieldValue
    // succeeds.
    if (FState != dsEdit && FState != dsInsert) throw EDatabaseError(kNotEditing);
    const std::string refused = FieldReadOnlyMessage(field);
    if (!refused.empty()) throw EDatabaseError(refused);
    SetFieldValue(field, value);
    FModified = true;
}

bool TDataSet::IsFieldNull(const TField& field) {
    TVariant v;
    // A field that can't be read counts as null.
    return !ReadFieldValue(field, v) || v.IsNull();
}

std::unique_ptr<TDataBlobStream> TDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
    if (mode != bmRead) throw EDatabaseError(kReadOnly);
    TVariant v;
    auto s = std::make_unique<TDataBlobStream>();
    // The stream holds the value's text; a null leaves it empty.
    if (ReadFieldValue(field, v)) s->DataString = v.AsString();
    return s;
}

bool TDataSet::GetFieldTextView(const TField& field, std::string_view& text, std::string& scratch) {
    const bool has = GetFieldText(field, scratch);
    text = scratch;
    return has;
}

bool TDataSet::GetFieldText(const TField& field, std::string& text) {
    text.clear();
    // A blob's text comes from the stream from its Position on and is true even when the stream is
    // empty.
    if (field.IsBlob()) {
        auto s = CreateBlobStream(const_cast<TField&>(field), bmRead);
        text = s->DataString.substr(static_cast<size_t>(std::min<int64_t>(s->Position, s->Size())));
        return true;
    }
    TVariant v;
    if (!ReadFieldValue(field, v)) return false;
    // A date-time is formatted for the field's type, so an ftDate field shows only the date.
    if (v.IsDateTime()) text = dbtext::DateTimeToStr(v.AsDateTime(), field.DataType());
    else text = v.AsString();
    return true;
}
