/*
 * Runs SQL through ODBC and serves the whole result as a dataset held in column stores. SetSQL
 * keeps FParameters in step with the named parameters of the text. ExecSQL and InternalOpen each
 * wrap one run in a connection step. Execute allocates the statement into a TRun, whose vectors
 * own every bound buffer until the run ends. OpenAndFetch skips results without columns and
 * fetches the first one that has them. Reads map a record through StoreRow to its store row and
 * check FInexact before any stored text is used.
 */
#include "OdbcQuery.h"

#include <algorithm>

#include "AppException.h"
#include "CP932.h"
#include "FileSystem.h"
#include "OdbcConnection.h"
#include "OdbcQueryParts.h"
#include "OdbcText.h"
#include "OdbcValueText.h"
#include "SysUtils.h"

using odbc::TStmt;
using odbc::vkBytes;
using odbc::vkInteger;
using odbc::vkFloat;
using odbc::vkBoolean;
using odbc::vkStamp;

// ---------------------------------------------------------------------------
// Parameters

void TOdbcParameter::LoadFromFile(const std::string& fileName, TFieldType dataType) {
    std::string bytes;
    if (!fs932::FileExists(fileName) || !fs932::ReadFile(fileName, bytes))
        throw EFOpenError("ファイル " + fileName + " を開けません");
    // DataType is set only after the read succeeded, so a failed load leaves the parameter as it
    // was.
    DataType = dataType;
    if (TField::IsStringType(dataType)) Value = TVariant(std::move(bytes));
    else Value = TVariant(TBytes{std::move(bytes)});
}

// Linear search; the first name equal under SameText wins, and SetSQL never lets two parameters
// share a name.
TOdbcParameter* TOdbcParameters::FindParam(std::string_view name) {
    for (auto& p : Items)
        if (sys::SameText(p.Name, name)) return &p;
    return nullptr;
}

TOdbcParameter& TOdbcParameters::ParamByName(std::string_view name) {
    TOdbcParameter* p = FindParam(name);
    if (!p) throw EDatabaseError("パラメータ '" + std::string(name) + "' が見つかりません");
    return *p;
}

// ---------------------------------------------------------------------------
// Running a statement

namespace {

// Raised before anything runs when a PostgreSQL statement would exchange copy data over the
// connection.
const char* const kClientCopy =
    "COPY ... FROM STDIN / TO STDOUT のように、データを接続を通して直接やり取りする文は"
    "この接続では実行できません。文は実行していません。";
}  // namespace

const char* const TOdbcQuery::kNoResultSet = "CommandText は結果セットを返しません。";

// The bound parameter values of one run; they live until the statement has run.
struct TOdbcQuery::TRun {
    TStmt Stmt;
    std::vector<std::string> Texts;
    std::vector<std::string> Bytes;
    std::vector<int64_t> Ints;
    std::vector<double> Floats;
    std::vector<SQL_TIMESTAMP_STRUCT> Stamps;
    std::vector<SQLLEN> Ind;
};

// Starts with no connection, so SetConnection registers the query with the given one, if any.
TOdbcQuery::TOdbcQuery(TOdbcConnection* connection) { SetConnection(connection); }

TOdbcQuery::~TOdbcQuery() {
    app::Guard([this] { Close(); });
    if (FConnection) FConnection->UnregisterDataSet(this);
}

// Closes before switching so that a result never outlives the connection it was read from; a null
// connection just detaches.
void TOdbcQuery::SetConnection(TOdbcConnection* connection) {
    if (connection == FConnection) return;
    Close();
    if (FConnection) FConnection->UnregisterDataSet(this);
    FConnection = connection;
    if (FConnection) FConnection->RegisterDataSet(this);
}

// On detach the pointer is dropped without UnregisterDataSet, since the connection itself is going
// away.
void TOdbcQuery::ConnectionClosing(bool detach) {
    // the connection closes whatever a query's close handlers do
    app::Guard([this] { Close(); });
    if (detach) FConnection = nullptr;
}

void TOdbcQuery::SetSQL(const std::string& sql) {
    Close();
    FSQL = sql;
    // With ParamCheck off, the parameter list is left untouched.
    if (!FParamCheck) return;
    TOdbcParameters fresh;
    // One parameter per distinct name, in order of first appearance; a value is carried over by a
    // case-insensitive name match, then renamed to the new spelling. Example: old "Id" = 5, new
    // text ":id ... :name ... :ID" gives [id = 5, name = unknown and null].
    for (const std::string& name : odbc::ParseParamSQL(sql).Names) {
        if (fresh.FindParam(name)) continue;
        TOdbcParameter* old = FParameters.FindParam(name);
        fresh.Items.push_back(old ? *old : TOdbcParameter{name, ftUnknown, TVariant()});
        fresh.Items.back().Name = name;
    }
    FParameters = std::move(fresh);
}

void TOdbcQuery::SetParamCheck(bool v) {
    FParamCheck = v;
    // Turning the check on rebuilds the list through SetSQL, which also closes the dataset;
    // turning it off does not close it.
    if (!v) FParameters.Items.clear();
    else SetSQL(FSQL);
}

void TOdbcQuery::CheckConnected() const {
    if (!FConnection || !FConnection->Connected()) throw EDatabaseError("データベースに接続していません。");
}

void* TOdbcQuery::Execute(TRun& run) {
    CheckConnected();
    // the driver would wait for ever for the copy data of such a statement
    if (FConnection->PostgreSql() && odbc::PgClientCopy(FParamCheck ? odbc::ParseParamSQL(FSQL).Text : FSQL))
        throw EDatabaseError(kClientCopy);
    SQLHDBC dbc = FConnection->Handle();
    const bool utf8 = FConnection->Utf8Api();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &run.Stmt.H)))
        FConnection->RaiseError(SQL_HANDLE_DBC, dbc, "SQL の準備");
    SQLHSTMT st = run.Stmt.H;

    std::string text;
    if (FParamCheck) {
        odbc::TParsedSQL parsed = odbc::ParseParamSQL(FSQL);
        text = odbc::ApiText(parsed.Text, utf8);
        const size_t n = parsed.Names.size();
        // reserve so that the addresses handed to the driver stay put
        run.Texts.reserve(n);
        run.Bytes.reserve(n);
        run.Ints.reserve(n);
        run.Floats.reserve(n);
        run.Stamps.reserve(n);
        run.Ind.reserve(n);
        for (size_t k = 0; k < n; ++k) {
            // Names repeat once per occurrence, and each occurrence is bound as its own marker k +
            // 1. ParamByName raises if the list was not rebuilt for this text.
            const TOdbcParameter& prm = FParameters.ParamByName(parsed.Names[k]);
            const TVariant& v = prm.Value;
            SQLUSMALLINT no = static_cast<SQLUSMALLINT>(k + 1);
            SQLRETURN r;
            if (v.IsNull()) {
                // NULL is sent with a null buffer; blob and byte types bind as binary so the
                // server sees a compatible type, and all others bind as text.
                run.Ind.push_back(SQL_NULL_DATA);
                bool binary = prm.DataType == ftBytes || prm.DataType == ftVarBytes || prm.DataType == ftBlob;
                r = SQLBindParameter(st, no, SQL_PARAM_INPUT, binary ? SQL_C_BINARY : odbc::TextCType(utf8),
                                     binary ? SQL_LONGVARBINARY : (utf8 ? SQL_VARCHAR : SQL_WVARCHAR), 1, 0, nullptr, 0,
                                     &run.Ind.back());
            } else if (v.IsBytes()) {
                // The bytes are copied into the run, so the parameter may change without affecting
                // the bound buffer.
                run.Bytes.push_back(std::get<TBytes>(v.V).Data);
                std::string& b = run.Bytes.back();
                run.Ind.push_back(static_cast<SQLLEN>(b.size()));
                // an empty value still has a buffer: the drivers take a null one for NULL
                r = SQLBindParameter(st, no, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                     std::max<SQLULEN>(b.size(), 1), 0, &b[0],
                                     static_cast<SQLLEN>(b.size()), &run.Ind.back());
            } else if (v.IsInteger() || v.IsBoolean()) {
                // Booleans are bound as 64-bit integers by way of AsInteger; 19 is the digit count
                // of the largest such value.
                run.Ints.push_back(v.AsInteger());
                run.Ind.push_back(0);
                r = SQLBindParameter(st, no, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0,
                                     &run.Ints.back(), 0, &run.Ind.back());
            } else if (v.IsFloat()) {
                run.Floats.push_back(v.AsFloat());
                run.Ind.push_back(0);
                r = SQLBindParameter(st, no, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                     &run.Floats.back(), 0, &run.Ind.back());
            } else if (v.IsDateTime()) {
                const TSQLTimeStamp& t = v.AsDateTime();
                // Column size 29 with 6 decimal digits declares a timestamp carrying microseconds.
                SQL_TIMESTAMP_STRUCT ts{t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.Fraction};
                run.Stamps.push_back(ts);
                run.Ind.push_back(0);
                r = SQLBindParameter(st, no, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 29, 6,
                                     &run.Stamps.back(), 0, &run.Ind.back());
            } else {
                run.Texts.push_back(odbc::ApiText(v.AsString(), utf8));
                std::string& w = run.Texts.back();
                // The column size counts characters: the byte length divided by the unit size, and
                // never less than 1. For example, 9000 bytes in 2-byte units is 4500 characters,
                // above 4000, so the long type is used.
                const SQLULEN chars = std::max<SQLULEN>(w.size() / static_cast<size_t>(odbc::UnitSize(utf8)), 1);
                SQLSMALLINT sqlType = utf8 ? (chars > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR)
                                           : (chars > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR);
                run.Ind.push_back(static_cast<SQLLEN>(w.size()));
                r = SQLBindParameter(st, no, SQL_PARAM_INPUT, odbc::TextCType(utf8), sqlType, chars, 0,
                                     &w[0], static_cast<SQLLEN>(w.size()), &run.Ind.back());
            }
            // Any failed binding raises with the statement's diagnostics; run still owns the
            // handle.
            if (!SQL_SUCCEEDED(r)) FConnection->RaiseError(SQL_HANDLE_STMT, st, "パラメータの設定");
        }
    } else {
        text = odbc::ApiText(FSQL, utf8);
    }
    // Two NUL bytes end the text both as narrow and as UTF-16. The lengths passed exclude them:
    // narrow "abc" becomes size 5, passed as 3; wide text of 8 bytes becomes size 10, passed as 10
    // / 2 - 1 = 4 units.
    text.push_back('\0');
    text.push_back('\0');
    SQLRETURN r = utf8 ? SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(&text[0]), static_cast<SQLINTEGER>(text.size() - 2))
                       : SQLExecDirectW(st, reinterpret_cast<SQLWCHAR*>(&text[0]), static_cast<SQLINTEGER>(text.size() / 2 - 1));
    // SQL_NO_DATA, which a searched change reaching no row may return, counts as success.
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) FConnection->RaiseError(SQL_HANDLE_STMT, st, "SQL の実行");
    // The handle stays owned by run; the caller must use it before run is destroyed.
    return st;
}

void TOdbcQuery::ExecSQL() {
    Close();
    FRowsAffected = -1;
    CheckConnected();
    // inside an open transaction a failure undoes only this statement; the
    // statement is let go after the undo (see InternalOpen)
    TRun run;
    // run is declared before step, so step is destroyed first and the statement is released only
    // after the step has ended.
    TOdbcConnection::TStep step(*FConnection, FSQL);
    try {
        SQLHSTMT st = Execute(run);
        SQLLEN rows = -1;
        // If the driver cannot report a count, RowsAffected stays -1.
        if (SQL_SUCCEEDED(SQLRowCount(st, &rows))) FRowsAffected = rows;
    } catch (EDatabaseError& e) {
        // The step records the failure before the exception is rethrown; Done is reached only on
        // success.
        step.Failed(e);
        throw;
    }
    step.Done();
}

void TOdbcQuery::InternalOpen() {
    CheckConnected();
    // The whole fetch is one step: a row that fails to come undoes only this
    // statement. The statement is let go after the undo: the PostgreSQL
    // driver closes the cursor of a statement let go inside a transaction
    // that its error has stopped only at the next statement, where the
    // closing recurses without end (a crash).
    TRun run;
    TOdbcConnection::TStep step(*FConnection, FSQL);
    try {
        OpenAndFetch(run);
    } catch (EDatabaseError& e) {
        // a statement without a result set ran all the same: it is kept
        if (e.Message == kNoResultSet && !dynamic_cast<const EOdbcError*>(&e))
            step.Done();
        else
            step.Failed(e);
        throw;
    }
    step.Done();
}

void TOdbcQuery::OpenAndFetch(TRun& run) {
    FRowsAffected = -1;
    FLoss = TTextLoss();
    SQLHSTMT st = Execute(run);
    SQLSMALLINT cols = 0;
    // Results without columns, such as a change ahead of a select in one batch, only record their
    // row count. Running out of results raises kNoResultSet, with RowsAffected holding the last
    // count.
    for (;;) {
        if (!SQL_SUCCEEDED(SQLNumResultCols(st, &cols))) FConnection->RaiseError(SQL_HANDLE_STMT, st, "結果の取得");
        if (cols > 0) break;
        SQLLEN rows = -1;
        if (SQL_SUCCEEDED(SQLRowCount(st, &rows))) FRowsAffected = rows;
        SQLRETURN r = SQLMoreResults(st);
        if (r == SQL_NO_DATA) throw EDatabaseError(kNoResultSet);
        if (!SQL_SUCCEEDED(r)) FConnection->RaiseError(SQL_HANDLE_STMT, st, "結果の取得");
    }
    Fetch(st);
    // No record has been edited yet, so the row count equals the store rows and FRowMap stays
    // empty.
    FStoreRows = FRowCount;
    FCursorOpen = true;
    // -1 places the cursor before the first record.
    FCur = -1;
}

const TOdbcQuery::TInexactCell* TOdbcQuery::InexactCell(size_t storeRow, int col) const {
    // The binary search needs FInexact sorted by store row, then column, which appending in fetch
    // order keeps.
    if (FInexact.empty()) return nullptr;
    auto it = std::lower_bound(FInexact.begin(), FInexact.end(), std::make_pair(storeRow, col),
                               [](const TInexactCell& c, const std::pair<size_t, int>& at) {
                                   return c.Row < at.first || (c.Row == at.first && c.Col < at.second);
                               });
    return it != FInexact.end() && it->Row == storeRow && it->Col == col ? &*it : nullptr;
}

void TOdbcQuery::NoteUnreadable(size_t storeRow, size_t col) {
    FAnyUnreadable = true;
    // one entry a cell: a text that lost characters on its way is unreadable all the same
    if (!FInexact.empty() && FInexact.back().Row == storeRow && FInexact.back().Col == static_cast<int>(col))
        FInexact.back().Unreadable = true;
    else
        FInexact.push_back(TInexactCell{storeRow, static_cast<int>(col), true, false, 0, 0, 0});
}

void TOdbcQuery::NoteLossy(size_t storeRow, size_t col, std::string_view Bytes, bool Utf8) {
    FLoss.Note(Bytes, Utf8);
    // the value's own characters, to name them; and a hash of what the
    // driver gave, which tells whether the database still holds it
    TTextLoss own;
    own.Note(Bytes, Utf8);
    // A 64-bit FNV-1a hash of the driver's bytes, so the text can later be compared without being
    // kept.
    uint64_t hash = 14695981039346656037ull;
    for (char ch : Bytes) hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    // At most kNamed characters are stored per cell; More flags the rest. Example: 5 characters
    // with kNamed 3 stores 3, with More true.
    const size_t named = std::min(own.First.size(), TTextLoss::kNamed);
    FInexact.push_back(TInexactCell{storeRow, static_cast<int>(col), false, own.More || own.First.size() > named,
                                    static_cast<uint8_t>(named), static_cast<uint32_t>(FInexactChars.size()), hash});
    FInexactChars.insert(FInexactChars.end(), own.First.begin(), own.First.begin() + static_cast<std::ptrdiff_t>(named));
}

void TOdbcQuery::RaiseUnreadable() const {
    throw EConvertError("データベースの値をドライバが表せないため、表示できません");
}

void TOdbcQuery::InternalClose() {
    FCursorOpen = false;
    FColumns.clear();
    // shrink_to_fit gives back the memory of a large result rather than keeping its capacity for
    // the next open.
    FColumns.shrink_to_fit();
    FRowCount = 0;
    FStoreRows = 0;
    FCur = -1;
    FRowMap.clear();
    FRowMap.shrink_to_fit();
    FEdit.clear();
    FKeysLoaded = false;
    FKeyColumns.clear();
    FTracePending = false;  // a closed result is not edited
    FOrigins = TColumnOrigins();
    FInexact.clear();
    FInexactChars.clear();
    FAnyUnreadable = false;
}

TGetResult TOdbcQuery::GetRecord(TGetMode mode) { return MoveRowCursor(FCur, static_cast<int64_t>(FRowCount), mode); }

void TOdbcQuery::InternalSetRecNo(int value) {
    // value is 1-based; out-of-range values leave the cursor where it is, so value 1 gives FCur 0.
    if (value >= 1 && static_cast<size_t>(value) <= FRowCount) FCur = value - 1;
}

void TOdbcQuery::GetBookmarkData(std::string& bookmark) { bookmark = RowBookmark(FCur); }

void TOdbcQuery::InternalGotoBookmark(const std::string& bookmark) {
    FCur = CheckedBookmarkRow(bookmark, static_cast<int64_t>(FRowCount));
}

bool TOdbcQuery::CellValue(size_t storeRow, int col, TVariant& value) const {
    // Returns false only for SQL NULL; an unreadable cell raises instead of yielding a value.
    const TColumnStore& store = FColumns.at(static_cast<size_t>(col));
    if (store.IsNull(storeRow)) return false;
    if (FAnyUnreadable) {
        const TInexactCell* x = InexactCell(storeRow, col);
        if (x && x->Unreadable) RaiseUnreadable();
    }
    // the value the stored text stands for; a text of another form is the value itself
    const std::string_view t = store.Bytes(storeRow);
    // A SQLite blob form wins over the column's kind: the value becomes the decoded bytes in any
    // column.
    if (FSqliteBlobs) {
        TBytes b;
        if (odbc::SqliteBlobBytes(t, b.Data)) {
            value = TVariant(std::move(b));
            return true;
        }
    }
    // A text that does not parse in its column's kind breaks out and is returned as the string
    // itself.
    switch (FValueKinds[static_cast<size_t>(col)]) {
    case vkBytes: value = TVariant(TBytes{std::string(t)}); return true;
    case vkInteger: {
        int64_t v = 0;
        if (odbc::IntegerOfText(t, v)) value = TVariant(v);
        else break;
        return true;
    }
    case vkFloat: {
        // an integer kept with all its digits, past those a double holds exactly, is that integer
        int64_t i = 0;
        double v = 0;
        // Integers beyond ±2^53 stay int64. "9007199254740993" keeps its last digit instead of
        // rounding to 9007199254740992; exactly 2^53 still becomes a double, which holds it
        // exactly.
        if (odbc::IntegerOfText(t, i) && (i > (int64_t(1) << 53) || i < -(int64_t(1) << 53))) value = TVariant(i);
        else if (odbc::FloatOfText(t, v, odbc::rwLayer)) value = TVariant(v);
        else break;
        return true;
    }
    case vkBoolean:
        // Only the exact spellings "True" and "False" read as booleans.
        if (t == "True" || t == "False") value = TVariant(t == "True");
        else break;
        return true;
    case vkStamp: {
        TSQLTimeStamp v;
        if (odbc::StampOfText(t, v)) value = TVariant(v);
        else break;
        return true;
    }
    default: break;
    }
    value = TVariant(std::string(t));
    return true;
}

bool TOdbcQuery::GetFieldValue(const TField& field, TVariant& value) {
    if (State() == dsEdit || State() == dsInsert) {
        const size_t i = static_cast<size_t>(field.Index());
        // While editing or inserting, the values come from FEdit; a field past its end reads as
        // null, and a null returns false.
        value = i < FEdit.size() ? FEdit[i] : TVariant();
        return !value.IsNull();
    }
    // Before the first or after the last record, there is no value.
    if (FCur < 0 || static_cast<size_t>(FCur) >= FRowCount) return false;
    return CellValue(StoreRow(FCur), field.Index(), value);
}

bool TOdbcQuery::ValueLossy(const TField& field) const {
    if (FInexact.empty() || State() != dsBrowse || FCur < 0 || static_cast<size_t>(FCur) >= FRowCount) return false;
    const TInexactCell* x = InexactCell(StoreRow(FCur), field.Index());
    // Unreadable cells are not reported here; reading them raises instead.
    return x && !x->Unreadable;
}

bool TOdbcQuery::ReadRowValue(int Row, const TField& Field, TVariant& Value) {
    CheckActive();
    Value = TVariant();
    // Row is a record number mapped through StoreRow, and the cursor is not moved.
    if (Row < 0 || static_cast<size_t>(Row) >= FRowCount) return false;
    return CellValue(StoreRow(Row), Field.Index(), Value);
}

bool TOdbcQuery::GetFieldText(const TField& field, std::string& text) {
    text.clear();
    std::string_view view;
    const bool has = GetFieldTextView(field, view, text);
    // The view points either into the store or into text itself; a copy is made only in the first
    // case.
    if (view.data() != text.data()) text.assign(view.begin(), view.end());
    return has;
}

bool TOdbcQuery::GetFieldTextView(const TField& field, std::string_view& text, std::string& scratch) {
    text = std::string_view();
    // Raises when the dataset is not active; the view stays empty.
    if (!Active()) CheckActive();
    if (State() != dsBrowse) {
        // the base class's text, not TDataSet::GetFieldTextView: that one calls
        // our GetFieldText, which comes back here
        const bool has = TDataSet::GetFieldText(field, scratch);
        text = scratch;
        return has;
    }
    if (FCur < 0 || static_cast<size_t>(FCur) >= FRowCount) return false;
    const TColumnStore& store = FColumns.at(static_cast<size_t>(field.Index()));
    const size_t row = StoreRow(FCur);
    if (store.IsNull(row)) return false;
    if (FAnyUnreadable) {
        const TInexactCell* x = InexactCell(row, field.Index());
        if (x && x->Unreadable) RaiseUnreadable();
    }
    // The view points into the column store's own bytes, with no copy.
    text = store.Bytes(row);  // where the store keeps it
    std::string_view hex;
    // A SQLite blob is shown as the hex digits inside its stored form.
    if (FSqliteBlobs && odbc::SqliteBlobHex(text, hex)) text = hex;
    return true;
}

bool TOdbcQuery::IsFieldNull(const TField& field) {
    CheckActive();
    if (State() != dsBrowse) return TDataSet::IsFieldNull(field);
    // A cursor outside the records counts as null.
    if (FCur < 0 || static_cast<size_t>(FCur) >= FRowCount) return true;
    return FColumns.at(static_cast<size_t>(field.Index())).IsNull(StoreRow(FCur));
}
