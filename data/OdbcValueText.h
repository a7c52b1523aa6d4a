// The ODBC layer reads every value as the driver's text and makes the text
// it shows from it here: a value of the form its column's type expects is
// shown in the layer's own form (an integer in plain decimal, a real with 15
// significant digits, a date as yyyy/mm/dd hh:nn:ss), any other value as it
// was read. A value is never made up: what cannot be read as its type is
// shown as the text the database holds.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "DataSet.h"

namespace odbc {

// Plain decimal: an optional '-', no leading zero, within the 64-bit range.
bool IsIntegerText(std::string_view s);
// The integer of such a text; false for any other text.
bool IntegerOfText(std::string_view s, int64_t& v);

// The words a text of a real may spell an infinity or a not-a-number with:
// only those its driver writes for a real (SQLite "Inf"; PostgreSQL
// "Infinity" and "NaN"), or the layer's own ("INF", "NAN"), read back from
// what it stored; rwAny takes all of them (a driver of another kind).
enum TRealWords : uint8_t { rwAny, rwSqlite, rwPostgres, rwLayer };

// A number ("12", "-1.5e3", "-0"; an infinity or a not-a-number only in the
// Words, with an optional '-' before an infinity) as the layer writes a real
// (dbtext::FloatToStr); false for any other text ("inf", "nan(1)", a word of
// another driver are text a column holds).
bool FloatText(std::string_view s, std::string& out, TRealWords Words = rwAny);
bool FloatOfText(std::string_view s, double& v, TRealWords Words = rwAny);

// The SQLite driver gives a blob, in whatever column, as the text X'hex'
// (upper-case digits, two a byte); it reads a text of that form back as
// those bytes too. True when s has that form: Hex is set to its digits,
// the form bytes are shown in.
bool SqliteBlobHex(std::string_view s, std::string_view& Hex);
// The bytes of such a text; false for any other text.
bool SqliteBlobBytes(std::string_view s, std::string& Bytes);
// Bytes in that form (for a value kept as the driver would give it).
std::string SqliteBlobText(std::string_view Bytes);

// A Boolean given as 1 or 0 as "True" or "False"; false for any other text
// (another number is shown as it is held).
bool BooleanText(std::string_view s, std::string& out);

// A date, a time or both in the forms databases write them
// ("yyyy-mm-dd", "yyyy-mm-dd hh:mm[:ss[.fffffffff]]" with ' ' or 'T' between,
// "hh:mm[:ss[.f...]]"; '/' may stand for '-'), checked (a real day of a real
// month, hours below 24) and written in the layer's form for a field of
// type: "yyyy/mm/dd", "yyyy/mm/dd hh:nn:ss[.f]" or "hh:nn:ss[.f]" (the
// fraction without trailing zeros). A date in a date-time field gets the
// time 00:00:00; every part the text holds is kept, so a date field holding
// a date and a time shows both. False for any other text (a time zone, an
// era, words), which is then shown as it is.
bool StampText(std::string_view s, TFieldType type, std::string& out);
// Whether Held, a date or time as the database wrote it, is the text the
// databases read for Shown (StampText's form): the same but for '-' in
// place of '/' ("1996-07-04 00:00:00" for "1996/07/04 00:00:00"), or the
// date alone of a time stamp at midnight ("1996-07-04"); not
// "1996-07-04T00:00" nor "1996-7-4". The grid finds and writes such a date
// alone by asking the database what it holds.
bool SameStampText(std::string_view Held, std::string_view Shown);
// The date-time of a text in the layer's form (as StampText writes it);
// false for any other text.
bool StampOfText(std::string_view s, TSQLTimeStamp& v);

}  // namespace odbc
