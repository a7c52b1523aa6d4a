#include "OdbcQuery.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "CP932Loss.h"
#include "OdbcConnection.h"
#include "OdbcQueryParts.h"
#include "OdbcText.h"
#include "OdbcValueText.h"
#include "SysUtils.h"

using odbc::ColumnText;
using odbc::TStmt;

// ---------------------------------------------------------------------------
// Editing: changes are written to the result's table at once

namespace {

// Types whose values compare reliably with what was read (no rounding, no
// text form of a date).
bool ComparableType(TFieldType t) {
    switch (t) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
    case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar: case ftMemo: case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// The text a statement runs as: its named parameters as '?'.
std::string RunText(const std::string& Sql, bool ParamCheck) { return ParamCheck ? odbc::ParseParamSQL(Sql).Text : Sql; }

// Whether the one table a statement reads itself is Table, in Schema when
// the statement names a schema.
bool ReadsItself(const odbc::TSingleTable& From, const std::string& Schema, const std::string& Table) {
    return !From.Name.empty() && sys::SameText(From.Name, Table) &&
           (From.Schema.empty() || sys::SameText(From.Schema, Schema));
}

}  // namespace

void TOdbcQuery::TraceUpdateTable(void* stmt) {
    SQLHSTMT st = stmt;
    const bool utf8 = FConnection->Utf8Api();
    FUpdateTable.clear();
    FReadOnlyReason.clear();
    FTableCatalog.clear();
    FTableSchema.clear();
    FTableName.clear();
    FRowIdField = -1;
    FRowIdName.clear();
    FTableColumns.clear();
    FTracePending = false;
    FOrigins = TColumnOrigins();
    const size_t count = static_cast<size_t>(FieldDefs().Count());
    FBaseColumns.assign(count, std::string());
    TColumnOrigins& o = FOrigins;
    o.Tables.assign(count, std::string());
    o.Columns.assign(count, std::string());
    bool any = false;
    // a name with "?" for a character CP932 cannot hold would name another table or column
    TTextLoss names;
    for (size_t c = 0; c < count; ++c) {
        const SQLUSMALLINT col = static_cast<SQLUSMALLINT>(c + 1);
        o.Tables[c] = ColumnText(st, col, SQL_DESC_BASE_TABLE_NAME, utf8, &names);
        o.Columns[c] = ColumnText(st, col, SQL_DESC_BASE_COLUMN_NAME, utf8, &names);
        any = any || !o.Tables[c].empty();
    }
    if (!any) {
        FReadOnlyReason = "結果の列はどれも表の列ではありません（式や定数の列です）。";
        return;
    }
    o.NamesLossy = names.Count > 0;
    if (FConnection->Sqlite()) {
        // the SQLite driver gives the label as the base column name, an alias included
        o.Labels.assign(count, std::string());
        for (size_t c = 0; c < count; ++c) o.Labels[c] = ColumnText(st, static_cast<SQLUSMALLINT>(c + 1), SQL_DESC_LABEL, utf8);
    }
    // the schema and catalog of each column of a table, and whether their names came through
    o.Schemas.assign(count, std::string());
    o.Catalogs.assign(count, std::string());
    o.PlaceLossy.assign(count, false);
    for (size_t c = 0; c < count; ++c) {
        if (o.Tables[c].empty()) continue;
        TTextLoss place;
        const SQLUSMALLINT col = static_cast<SQLUSMALLINT>(c + 1);
        o.Schemas[c] = ColumnText(st, col, SQL_DESC_SCHEMA_NAME, utf8, &place);
        o.Catalogs[c] = ColumnText(st, col, SQL_DESC_CATALOG_NAME, utf8, &place);
        o.PlaceLossy[c] = place.Count > 0;
    }
    // The rest (on SQLite a statement of its own on the connection) waits
    // until someone asks whether the result can be edited: a script of many
    // SELECTs shown as text never does.
    FTracePending = true;
}

void TOdbcQuery::EnsureTraced() const {
    // deciding fills the editing state, which every const question reads
    if (FTracePending && FConnection && FConnection->Connected()) const_cast<TOdbcQuery*>(this)->DecideUpdateTable();
}

void TOdbcQuery::DecideUpdateTable() {
    FTracePending = false;
    TColumnOrigins o = std::move(FOrigins);
    FOrigins = TColumnOrigins();
    std::vector<std::string>& tables = o.Tables;
    std::vector<std::string> columns = std::move(o.Columns);
    // whether a name read (a table's or column's, the schema or catalog of a column looked at) did not come through
    TTextLoss names;
    names.Count = o.NamesLossy ? 1 : 0;
    if (FConnection->Sqlite()) columns = SqliteBaseColumns(o.Labels, tables);
    bool one = true;
    for (int c = 0; c < FieldDefs().Count() && one; ++c) {
        const std::string& table = tables[static_cast<size_t>(c)];
        const std::string& column = columns[static_cast<size_t>(c)];
        if (table.empty()) continue;   // a computed column
        const std::string& schema = o.Schemas[static_cast<size_t>(c)];
        const std::string& catalog = o.Catalogs[static_cast<size_t>(c)];
        if (o.PlaceLossy[static_cast<size_t>(c)]) ++names.Count;
        if (FTableName.empty()) {
            FTableName = table;
            FTableSchema = schema;
            FTableCatalog = catalog;
        } else if (table != FTableName || schema != FTableSchema || catalog != FTableCatalog) {
            one = false;   // a join: which table a change belongs to is not known
        }
        if (column.empty()) continue;   // a column of the table whose name is not known for certain
        // the same column twice can be written only once
        if (std::find(FBaseColumns.begin(), FBaseColumns.end(), column) == FBaseColumns.end())
            FBaseColumns[static_cast<size_t>(c)] = column;
    }
    // The driver names each column's table and column but not which of the
    // table's rows the value came from: where the statement reads the table
    // more than once (a self-join, a subquery in FROM) a change would reach
    // another row than the one shown. So the columns count only where the
    // statement reads the one table itself (on SQLite they are told only then).
    if (one && !FTableName.empty() && !FConnection->Sqlite() &&
        !ReadsItself(odbc::SingleTable(RunText(FSQL, FParamCheck)), FTableSchema, FTableName))
        FBaseColumns.assign(FBaseColumns.size(), std::string());
    const bool named = std::any_of(FBaseColumns.begin(), FBaseColumns.end(), [](const std::string& b) { return !b.empty(); });
    if (names.Count > 0) {
        FReadOnlyReason = "表や列の名前にシフトJISで表せない文字があります（\"?\" や似た文字に置き換わった名前は別の表や列を指します）。";
        FTableName.clear();
        FRowIdField = -1;
        FBaseColumns.assign(FBaseColumns.size(), std::string());
        return;
    }
    if (!one || FTableName.empty() || !named) {
        FReadOnlyReason = !one ? "結果に複数の表の列があります（結合した結果です）。"
                               : "結果の列が表のどの列にあたるかを確かめられません（ビュー、副問い合わせ、結合などを通した結果です）。";
        FTableName.clear();
        FRowIdField = -1;
        FBaseColumns.assign(FBaseColumns.size(), std::string());
        return;
    }
    char quote[8] = {0};
    SQLSMALLINT qlen = 0;
    if (SQL_SUCCEEDED(SQLGetInfo(FConnection->Handle(), SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &qlen)) &&
        quote[0] != ' ')
        FQuote = quote;
    else FQuote.clear();
    FUpdateTable = (FTableSchema.empty() ? std::string() : Quoted(FTableSchema) + ".") + Quoted(FTableName);
}

std::vector<std::string> TOdbcQuery::SqlitePreparedLabels(const std::string& Sql) {
    std::vector<std::string> labels;
    TStmt st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, FConnection->Handle(), &st.H))) return labels;
    // through the API the statements of the connection use: the narrow one
    // (UTF-8) for a driver without the wide one, which the driver manager
    // would hand Latin-1
    const bool utf8 = FConnection->Utf8Api();
    std::string text = odbc::ApiText(Sql, utf8);
    const SQLINTEGER units = static_cast<SQLINTEGER>(text.size() / static_cast<size_t>(odbc::UnitSize(utf8)));
    text.append(2, '\0');
    const SQLRETURN r = utf8 ? SQLPrepare(st.H, reinterpret_cast<SQLCHAR*>(&text[0]), units)
                             : SQLPrepareW(st.H, reinterpret_cast<SQLWCHAR*>(&text[0]), units);
    if (!SQL_SUCCEEDED(r)) return labels;
    SQLSMALLINT n = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(st.H, &n))) return labels;
    for (SQLSMALLINT c = 1; c <= n; ++c) labels.push_back(ColumnText(st.H, static_cast<SQLUSMALLINT>(c), SQL_DESC_LABEL, utf8));
    return labels;
}

std::vector<std::string> TOdbcQuery::SqliteBaseColumns(const std::vector<std::string>& Labels,
                                                       std::vector<std::string>& Tables) {
    const size_t count = Labels.size();
    std::vector<std::string> bases(count);
    const std::string sql = RunText(FSQL, FParamCheck);
    // The driver names a column's table (through views and subqueries, the
    // table the value comes from) but not the column: its "base column" is
    // the label. The columns are told only where the statement reads the one
    // table itself, so that every name in its select list is a column of it;
    // the driver names no schema, so a table of an attached database is not.
    const odbc::TSingleTable from = odbc::SingleTable(sql);
    if (from.Name.empty() || (!from.Schema.empty() && !sys::SameText(from.Schema, "main"))) return bases;
    // A value of another table than the one read comes out of a subquery of
    // the select list: it is computed, not a column of the result's table.
    // (A view read gives none of its own name: nothing stays.)
    const std::string* table = nullptr;
    for (std::string& t : Tables) {
        if (t.empty()) continue;
        if (!sys::SameText(t, from.Name)) t.clear();
        else if (table && t != *table) return bases;
        else table = &t;
    }
    if (!table) return bases;
    std::string quoted = "\"";
    for (char ch : *table) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    const std::vector<std::string> own = SqlitePreparedLabels("SELECT * FROM " + quoted + "\"");
    if (own.empty()) return bases;
    // SQLite compares names without regard to case; the table's own spelling is used
    auto ownName = [&](const std::string& name) {
        for (const std::string& o : own)
            if (sys::SameText(o, name)) return o;
        return std::string();
    };
    // "*" (alone or among other items): the table's columns in their order
    const std::vector<std::string> items = odbc::SelectListColumns(sql, own);
    if (items.size() != count) return bases;
    FTableColumns = own;
    for (size_t c = 0; c < count; ++c) {
        if (items[c].empty()) continue;
        if (!Tables[c].empty()) bases[c] = ownName(items[c]);
        // a name SQLite gives the rowid, where no column of the table has
        // taken it: the rowid, which tells the table's rows apart
        if (bases[c].empty() && FRowIdField < 0 &&
            (sys::SameText(items[c], "rowid") || sys::SameText(items[c], "_rowid_") || sys::SameText(items[c], "oid"))) {
            FRowIdField = static_cast<int>(c);
            FRowIdName = items[c];
        }
    }
    return bases;
}

std::string TOdbcQuery::Quoted(const std::string& Name) const {
    if (FQuote.empty()) return Name;
    std::string out = FQuote;
    for (size_t i = 0; i < Name.size(); ++i) {
        if (Name.compare(i, FQuote.size(), FQuote) == 0) {
            out += FQuote + FQuote;
            i += FQuote.size() - 1;
        } else {
            out.push_back(Name[i]);
        }
    }
    return out + FQuote;
}

bool TOdbcQuery::CanModify() const {
    EnsureTraced();
    return Active() && !FUpdateTable.empty() && FConnection && FConnection->Connected();
}

std::string TOdbcQuery::ReadOnlyReason() const {
    EnsureTraced();
    if (!Active()) return "データセットが閉じています。";
    if (!FConnection || !FConnection->Connected()) return "データベースに接続していません。";
    return FReadOnlyReason;
}

std::string TOdbcQuery::FieldReadOnlyMessage(const TField& Field) const {
    EnsureTraced();
    std::string refused = TDataSet::FieldReadOnlyMessage(Field);
    const size_t i = static_cast<size_t>(Field.Index());
    if (refused.empty() && Field.Index() == FRowIdField)
        refused = "フィールド '" + Field.FieldName() + "' は行の番号（" + FRowIdName + "）のため変更できません";
    else if (refused.empty() && i < FBaseColumns.size() && FBaseColumns[i].empty())
        refused = "フィールド '" + Field.FieldName() + "' は表の列ではないため変更できません";
    return refused;
}

void TOdbcQuery::LoadKeyColumns() {
    EnsureTraced();
    if (FKeysLoaded) return;
    CheckConnected();
    const bool utf8 = FConnection->Utf8Api();
    FKeyColumns.assign(static_cast<size_t>(FieldDefs().Count()), false);
    std::vector<std::string> keys;
    cp932::TLoss keyLoss;
    // what the catalog could not be asked (a transaction the server has
    // stopped, say) is asked again next time, not taken for "none"
    bool asked = false;
    // the catalog's question is a step of the open transaction: failing, it undoes only itself
    std::optional<TOdbcConnection::TStep> step(std::in_place, *FConnection);
    TStmt st;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, FConnection->Handle(), &st.H))) {
        std::string cat = odbc::ApiText(FTableCatalog, utf8), sch = odbc::ApiText(FTableSchema, utf8),
                    tab = odbc::ApiText(FTableName, utf8);
        const SQLSMALLINT unit = static_cast<SQLSMALLINT>(odbc::UnitSize(utf8));
        auto len = [&](const std::string& s) { return static_cast<SQLSMALLINT>(s.size() / static_cast<size_t>(unit)); };
        cat.append(4, '\0');
        sch.append(4, '\0');
        tab.append(4, '\0');
        SQLRETURN r =
            utf8 ? SQLPrimaryKeys(st.H, FTableCatalog.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(&cat[0]),
                                  FTableCatalog.empty() ? 0 : static_cast<SQLSMALLINT>(cat.size() - 4),
                                  FTableSchema.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(&sch[0]),
                                  FTableSchema.empty() ? 0 : static_cast<SQLSMALLINT>(sch.size() - 4),
                                  reinterpret_cast<SQLCHAR*>(&tab[0]), static_cast<SQLSMALLINT>(tab.size() - 4))
                 : SQLPrimaryKeysW(st.H, FTableCatalog.empty() ? nullptr : reinterpret_cast<SQLWCHAR*>(&cat[0]),
                                   FTableCatalog.empty() ? 0 : static_cast<SQLSMALLINT>(len(cat) - 2),
                                   FTableSchema.empty() ? nullptr : reinterpret_cast<SQLWCHAR*>(&sch[0]),
                                   FTableSchema.empty() ? 0 : static_cast<SQLSMALLINT>(len(sch) - 2),
                                   reinterpret_cast<SQLWCHAR*>(&tab[0]), static_cast<SQLSMALLINT>(len(tab) - 2));
        asked = SQL_SUCCEEDED(r);
        if (asked) {
            std::string name(1024, '\0');
            while (SQL_SUCCEEDED(SQLFetch(st.H))) {
                SQLLEN ind = 0;
                if (!SQL_SUCCEEDED(SQLGetData(st.H, 4, odbc::TextCType(utf8), &name[0], static_cast<SQLLEN>(name.size() - 2), &ind)) ||
                    ind <= 0)
                    continue;
                keys.emplace_back();
                odbc::AppendApiText(std::string_view(name.data(), std::min<size_t>(static_cast<size_t>(ind), name.size() - 2)),
                                    utf8, keys.back(), keyLoss);
            }
        }
    }
    if (st.H) {
        SQLFreeHandle(SQL_HANDLE_STMT, st.H);
        st.H = SQL_NULL_HSTMT;
    }
    if (asked) step->Done();
    step.reset();   // not done: undone
    // a key counts only when every one of its columns is in the result (a
    // key column's name that did not come through exactly names another)
    bool whole = !keys.empty() && !keyLoss.Any();
    for (const std::string& k : keys) {
        auto it = std::find(FBaseColumns.begin(), FBaseColumns.end(), k);
        if (it == FBaseColumns.end()) { whole = false; break; }
        FKeyColumns[static_cast<size_t>(it - FBaseColumns.begin())] = true;
    }
    if (!whole) FKeyColumns.assign(FKeyColumns.size(), false);
    // without it, a rowid the result selected tells the rows apart
    if (!whole && FRowIdField >= 0) FKeyColumns[static_cast<size_t>(FRowIdField)] = true;
    FRowIdent.clear();
    if (!FConnection->PostgreSql()) {
        const std::string rowid = RowIdAlias();
        if (!rowid.empty()) FRowIdent.emplace_back(rowid, "");
    } else {
        // a table's rows have a version (a partitioned table's in their partition); a view's have none
        try {
            std::unique_ptr<TOdbcQuery> kind = RunEdit(
                "SELECT relkind FROM pg_catalog.pg_class WHERE oid = pg_catalog.to_regclass(:p1)", {TVariant(FUpdateTable)}, "");
            std::string relkind;
            if (kind->FRowCount == 1) kind->GetRowText(0, 0, relkind);
            if (relkind == "r" || relkind == "p") FRowIdent = {{"tableoid", "oid"}, {"ctid", "tid"}};
        } catch (const EDatabaseError&) {
            asked = false;   // told apart by its values alone, this time
        }
    }
    FKeysLoaded = asked;
}

// ---------------------------------------------------------------------------
// Values that did not come through exactly

namespace {

// The characters a value lost, as the result's line names them: "U+00C9、U+301C→～", " ほか" for more.
std::string CharNames(const uint32_t* First, size_t Count, bool More) {
    std::string out;
    for (size_t i = 0; i < Count; ++i) {
        if (i) out += "、";
        out += cp932::LossName(First[i]);
    }
    if (More) out += " ほか";
    return out;
}

}  // namespace

std::string TOdbcQuery::InexactRefusal(size_t storeRow, int col) const {
    const std::string field = "フィールド '" + FieldDefs()[col].Name + "' ";
    std::string_view hex;
    const TColumnStore& store = FColumns.at(static_cast<size_t>(col));
    // bytes shown as their hex digits would go back as text
    if (FSqliteBlobs && !store.IsNull(storeRow) && odbc::SqliteBlobHex(store.Bytes(storeRow), hex))
        return field + "の値はバイナリ値のため、グリッドでは変更できません";
    const TInexactCell* x = InexactCell(storeRow, col);
    if (!x) return std::string();
    if (x->Unreadable) return field + "の値はドライバが表せない値のため、グリッドでは変更できません。";
    return field + "の値にはシフトJISで表せない文字（" + CharNames(&FInexactChars[x->CharsAt], x->Named, x->More) +
           "）があり、表示している値はデータベースの値と異なるため、グリッドでは変更できません"
           "（書き戻すと元の文字が失われます）。";
}

std::string TOdbcQuery::IdentityRefusal(size_t Row, const char* Action) {
    EnsureTraced();
    LoadKeyColumns();
    const bool keyed = std::find(FKeyColumns.begin(), FKeyColumns.end(), true) != FKeyColumns.end();
    for (int c = 0; c < FieldDefs().Count(); ++c) {
        const size_t i = static_cast<size_t>(c);
        if (keyed ? !FKeyColumns[i] : FBaseColumns[i].empty()) continue;
        const TInexactCell* x = InexactCell(Row, c);
        if (!x) continue;
        // what is shown is not what the table holds: it would find another
        // record, or none
        std::string why = std::string(Action) + "する行を特定できません。列 '" + FieldDefs()[c].Name + "' の値";
        why += x->Unreadable ? std::string("はドライバが表せない値のため、")
                             : "にシフトJISで表せない文字（" + CharNames(&FInexactChars[x->CharsAt], x->Named, x->More) +
                                   "）があり、表示している値はデータベースの値と異なるため、";
        return why + (keyed ? "キーの値で行を探せません。" : "読み込んだ値で行を探せません（主キーのない表です）。") +
               "何も書き込んでいません。";
    }
    return std::string();
}

std::string TOdbcQuery::CellReadOnlyMessage(int Row, const TField& Field) {
    EnsureTraced();
    std::string refused = FieldReadOnlyMessage(Field);
    if (!refused.empty() || !CanModify() || Row < 0 || static_cast<size_t>(Row) >= FRowCount) return refused;
    const size_t row = StoreRow(Row);
    refused = InexactRefusal(row, Field.Index());
    return refused.empty() ? IdentityRefusal(row, "更新") : refused;
}

// ---------------------------------------------------------------------------
// Writing a change

namespace {

// One grid change as a whole: in a transaction of the layer's own when the
// user has none open, so that the check of its record and the change itself
// are one and a failure undoes both; inside the user's open transaction (or
// the one the user typed BEGIN for), one step of it, which a failure undoes alone.
class TAtomicChange {
public:
    explicit TAtomicChange(TOdbcConnection& Conn)
        : FConn(Conn), FStep(Conn), FOwn(!Conn.InTransaction() && !Conn.TypedTransaction()) {
        if (FOwn) FConn.BeginOwnTrans();
    }
    ~TAtomicChange() {
        if (!FOwn) return;
        try {
            FConn.EndOwnTrans(false);
        } catch (...) {
            // a connection that is gone has nothing to undo
        }
    }
    TAtomicChange(const TAtomicChange&) = delete;
    TAtomicChange& operator=(const TAtomicChange&) = delete;
    void Commit() {
        FStep.Done();
        if (!FOwn) return;
        FConn.EndOwnTrans(true);
        FOwn = false;
    }

private:
    TOdbcConnection& FConn;
    // set before a transaction of its own begins, it sets no savepoint then
    TOdbcConnection::TStep FStep;
    bool FOwn;
};

// A date or time as a parameter: its text in the form the databases write
// and read ("2021-01-05 10:30:00"; a date or time alone where the field is
// one), which both SQLite (which keeps it as that text) and PostgreSQL
// (which reads it as the column's type) take as typed.
TVariant ParamValue(const TVariant& V, TFieldType Type) {
    if (!V.IsDateTime()) return V;
    const TSQLTimeStamp& t = V.AsDateTime();
    const bool noDate = t.Year == 0 && t.Month == 0 && t.Day == 0;
    const bool noTime = t.Hour == 0 && t.Minute == 0 && t.Second == 0 && t.Fraction == 0;
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(t.Year), static_cast<unsigned>(t.Month),
                  static_cast<unsigned>(t.Day));
    std::snprintf(time, sizeof time, "%02u:%02u:%02u", static_cast<unsigned>(t.Hour), static_cast<unsigned>(t.Minute),
                  static_cast<unsigned>(t.Second));
    std::string clock = time;
    if (t.Fraction) {
        char fraction[16];
        std::snprintf(fraction, sizeof fraction, ".%09u", static_cast<unsigned>(t.Fraction));
        std::string f = fraction;
        while (f.back() == '0') f.pop_back();
        clock += f;
    }
    if (noDate) return TVariant(clock);
    if (noTime && Type == ftDate) return TVariant(std::string(date));
    return TVariant(std::string(date) + " " + clock);
}

}  // namespace

// How a record is found again: columns (as written in SQL) and their values,
// each compared as the type it is cast to (none: as the parameter is bound).
struct TOdbcQuery::TFound {
    struct TKey {
        std::string Column;
        TVariant Value;
        std::string Cast;
    };
    std::vector<TKey> Keys;
    bool RowVersion = false;   // Keys are PostgreSQL's tableoid and ctid, which a change gives anew
    // " WHERE ...", its parameters appended to Values (numbered on from those in it)
    std::string Where(std::vector<TVariant>& Values) const {
        std::string where;
        for (const TKey& k : Keys) {
            where += where.empty() ? " WHERE " : " AND ";
            if (k.Value.IsNull()) {
                where += k.Column + " IS NULL";
                continue;
            }
            Values.push_back(k.Value);
            const std::string p = ":p" + std::to_string(Values.size());
            where += k.Column + " = " + (k.Cast.empty() ? p : "CAST(" + p + " AS " + k.Cast + ")");
        }
        return where;
    }
    // The row version a statement returned (" RETURNING tableoid, ctid"); false when none.
    bool TakeRowVersion(const TOdbcQuery& Done) {
        if (Done.FRowCount != 1 || Done.FieldDefs().Count() < 2) return false;
        std::string oid, ctid;
        Done.GetRowText(0, 0, oid);
        Done.GetRowText(0, 1, ctid);
        Keys = {{"tableoid", TVariant(oid), "oid"}, {"ctid", TVariant(ctid), "tid"}};
        RowVersion = true;
        return true;
    }
};

std::string TOdbcQuery::ReadBackList() const {
    std::string list;
    for (int c = 0; c < FieldDefs().Count(); ++c) {
        const size_t i = static_cast<size_t>(c);
        if (c == FRowIdField) list += (list.empty() ? "" : ", ") + FRowIdName;
        else if (!FBaseColumns[i].empty()) list += (list.empty() ? "" : ", ") + Quoted(FBaseColumns[i]);
    }
    return list;
}

namespace {

// The column of each field in a read of ReadBackList (which follows First
// columns of its own); -1 for a field it does not read.
std::vector<int> ReadBackColumns(const std::vector<std::string>& Bases, int RowIdField, int First) {
    std::vector<int> cols(Bases.size(), -1);
    int at = First;
    for (size_t i = 0; i < Bases.size(); ++i)
        if (static_cast<int>(i) == RowIdField || !Bases[i].empty()) cols[i] = at++;
    return cols;
}

}  // namespace

std::unique_ptr<TOdbcQuery> TOdbcQuery::RunEdit(const std::string& Sql, const std::vector<TVariant>& Values,
                                                const char* Failure, int64_t* Affected) {
    auto q = std::make_unique<TOdbcQuery>(FConnection);
    q->EnableBCD = EnableBCD;   // the same fields, so that values read back compare with those read
    q->SetParamCheck(true);
    q->SetSQL(Sql);
    for (size_t k = 0; k < Values.size(); ++k) {
        TOdbcParameter& prm = q->Parameters().ParamByName("p" + std::to_string(k + 1));
        prm.Value = Values[k];
        prm.DataType = Values[k].IsBytes() ? ftBlob : ftUnknown;
    }
    try {
        if (Affected) {
            q->ExecSQL();
            *Affected = q->RowsAffected();
            return nullptr;
        }
        q->Open();
    } catch (const EOdbcError& e) {
        // the database's own words follow a line that says what failed
        throw EOdbcError(std::string(Failure) + "\r\n" + e.Message, e.SQLState, e.NativeError);
    }
    return q;
}

TOdbcQuery::TSame TOdbcQuery::SameValue(size_t Row, int Col, const TOdbcQuery& Now, size_t NowRow, int NowCol) const {
    const TColumnStore& was = FColumns.at(static_cast<size_t>(Col));
    const TColumnStore& is = Now.FColumns.at(static_cast<size_t>(NowCol));
    const bool wasNull = was.IsNull(Row), isNull = is.IsNull(NowRow);
    if (wasNull || isNull) return wasNull == isNull ? Same : Differs;
    const TInexactCell* x = InexactCell(Row, Col);
    const TInexactCell* y = Now.InexactCell(NowRow, NowCol);
    if ((x && x->Unreadable) || (y && y->Unreadable) ||
        FValueKinds[static_cast<size_t>(Col)] != Now.FValueKinds[static_cast<size_t>(NowCol)])
        return Unknown;
    // both read the same way, so a value unchanged reads as the same text (a
    // real with all its digits as the driver writes it); a text that did not
    // come through exactly is the same when the driver gave the same bytes
    if (was.Bytes(Row) != is.Bytes(NowRow) || !x != !y) return Differs;
    return !x || x->Hash == y->Hash ? Same : Differs;
}

TOdbcQuery::TFound TOdbcQuery::FindRecord(size_t Row, const std::vector<bool>& Check, const char* Action) {
    const std::string refused = IdentityRefusal(Row, Action);
    if (!refused.empty()) throw EDatabaseError(refused);
    const std::string action = Action;
    const bool keyed = std::find(FKeyColumns.begin(), FKeyColumns.end(), true) != FKeyColumns.end();
    const int n = FieldDefs().Count();
    TFound found;
    for (int c = 0; c < n; ++c) {
        const size_t i = static_cast<size_t>(c);
        TVariant v;
        if (keyed) {
            if (!FKeyColumns[i]) continue;
            CellValue(Row, c, v);
            found.Keys.push_back({c == FRowIdField ? FRowIdName : Quoted(FBaseColumns[i]), ParamValue(v, FieldDefs()[c].DataType), ""});
        } else if (!FBaseColumns[i].empty()) {
            // without a key every value tells the record: those that compare
            // exactly in SQL narrow the search, the others are compared as read
            if (!CellValue(Row, c, v) || ComparableType(FieldDefs()[c].DataType))
                found.Keys.push_back({Quoted(FBaseColumns[i]), v, ""});
        }
    }
    // without a key, the record's own identity (PostgreSQL's row version, SQLite's rowid)
    const std::vector<std::pair<std::string, std::string>> ident = keyed ? decltype(FRowIdent)() : FRowIdent;
    std::string list;
    for (const auto& id : ident) list += id.first + ", ";
    std::vector<TVariant> values;
    std::string sql = "SELECT " + list + ReadBackList() + " FROM " + FUpdateTable + found.Where(values);
    // no other session changes it between this read and the change
    if (FConnection->PostgreSql()) sql += " FOR UPDATE";
    std::unique_ptr<TOdbcQuery> now = RunEdit(sql, values, (action + "する行を確認できませんでした。").c_str());
    const std::vector<int> cols = ReadBackColumns(FBaseColumns, FRowIdField, static_cast<int>(ident.size()));
    std::vector<size_t> holding;
    for (size_t r = 0; r < now->FRowCount; ++r) {
        bool all = true;
        for (int c = 0; c < n && all && !keyed; ++c)
            if (!FBaseColumns[static_cast<size_t>(c)].empty())
                all = SameValue(Row, c, *now, r, cols[static_cast<size_t>(c)]) == Same;
        if (all) holding.push_back(r);
    }
    if (holding.empty())
        throw EDatabaseError(action + "する行が見つかりません。読み込んだ後に変更または削除された可能性があります。");
    if (holding.size() > 1)
        throw EDatabaseError(action + "する行を一つに特定できません（該当 " + std::to_string(holding.size()) +
                             " 行）。同じ値の行が複数あります。");
    if (!keyed && ident.empty() && now->FRowCount > 1)
        throw EDatabaseError(action + "する行を一つに特定できません。主キーがなく、整数や文字列の列の値が同じ行が " +
                             std::to_string(now->FRowCount) + " 行あり、書き込む文で区別できません。");
    const size_t at = holding[0];
    for (int c = 0; c < n; ++c) {
        const size_t i = static_cast<size_t>(c);
        if (!Check[i] || cols[i] < 0) continue;
        switch (SameValue(Row, c, *now, at, cols[i])) {
        case Same: break;
        case Differs:
            throw EDatabaseError(action + "する行は、読み込んだ後に変更されています（列 '" + FieldDefs()[c].Name +
                                 "' の値が読み込んだ値と異なります）。何も書き込んでいません。");
        case Unknown:
            throw EDatabaseError(action + "する行を確かめられません。列 '" + FieldDefs()[c].Name +
                                 "' の値は読み込んだ値と比べられません（ドライバが表せない値です）。何も書き込んでいません。");
        }
    }
    if (!ident.empty()) {
        found.Keys.clear();
        for (size_t k = 0; k < ident.size(); ++k) {
            std::string id;
            now->GetRowText(at, static_cast<int>(k), id);
            found.Keys.push_back({ident[k].first, TVariant(id), ident[k].second});
        }
        found.RowVersion = FConnection->PostgreSql();
    }
    return found;
}

void TOdbcQuery::GetRowText(size_t StoreRowAt, int Col, std::string& Text) const {
    const TColumnStore& store = FColumns.at(static_cast<size_t>(Col));
    if (store.IsNull(StoreRowAt)) Text.clear();
    else Text.assign(store.Bytes(StoreRowAt));
}

bool TOdbcQuery::KeepReadBack(const std::string& Where, const std::vector<TVariant>& Values, size_t Old, size_t& StoreRowAt) {
    std::unique_ptr<TOdbcQuery> now;
    try {
        now = RunEdit("SELECT " + ReadBackList() + " FROM " + FUpdateTable + Where, Values, "");
    } catch (const EDatabaseError&) {
        return false;   // what was written stays: the values as given are shown
    }
    if (now->FRowCount != 1) return false;
    const std::vector<int> cols = ReadBackColumns(FBaseColumns, FRowIdField, 0);
    for (int c = 0; c < FieldDefs().Count(); ++c) {
        // a field not read back (an expression's) keeps what it showed
        const int col = cols[static_cast<size_t>(c)];
        if (col >= 0) AppendCell(c, *now, 0, col);
        else AppendCell(c, *this, Old, c);
    }
    StoreRowAt = FStoreRows++;
    return true;
}

void TOdbcQuery::AppendCell(int Col, const TOdbcQuery& From, size_t FromRow, int FromCol) {
    TColumnStore& store = FColumns[static_cast<size_t>(Col)];
    const size_t at = store.Count();
    if (FromRow == static_cast<size_t>(-1) || From.FColumns[static_cast<size_t>(FromCol)].IsNull(FromRow)) {
        store.AppendNull();
        return;
    }
    if (From.FValueKinds[static_cast<size_t>(FromCol)] != FValueKinds[static_cast<size_t>(Col)]) {
        // read as another type than the result's column: its value in the result's form
        TVariant v;
        From.CellValue(FromRow, FromCol, v);
        KeepValue(Col, v);
        return;
    }
    // copied first: the store may be the one it comes from, and move as it grows
    const std::string bytes(From.FColumns[static_cast<size_t>(FromCol)].Bytes(FromRow));
    store.AppendBytes(bytes);
    if (const TInexactCell* x = From.InexactCell(FromRow, FromCol)) {
        TInexactCell copy = *x;
        const std::vector<uint32_t> chars(From.FInexactChars.begin() + x->CharsAt,
                                          From.FInexactChars.begin() + x->CharsAt + x->Named);
        copy.Row = at;
        copy.Col = Col;
        copy.CharsAt = static_cast<uint32_t>(FInexactChars.size());
        FInexactChars.insert(FInexactChars.end(), chars.begin(), chars.end());
        FInexact.push_back(copy);   // the newest store row: the list stays in order
        FAnyUnreadable = FAnyUnreadable || copy.Unreadable;
    }
}

void TOdbcQuery::KeepValue(int Col, const TVariant& V) {
    TColumnStore& store = FColumns[static_cast<size_t>(Col)];
    if (V.IsNull()) store.AppendNull();
    else if (V.IsBytes() && FSqliteBlobs && FValueKinds[static_cast<size_t>(Col)] != odbc::vkBytes)
        store.AppendBytes(odbc::SqliteBlobText(std::get<TBytes>(V.V).Data));   // as the driver gives it
    else if (V.IsBytes()) store.AppendBytes(std::get<TBytes>(V.V).Data);
    else if (V.IsDateTime()) store.AppendBytes(dbtext::DateTimeToStr(V.AsDateTime(), FieldDefs()[Col].DataType));
    else if (V.IsFloat()) store.AppendBytes(dbtext::FloatToStr(V.AsFloat()));
    else store.AppendBytes(V.AsString());
}

size_t TOdbcQuery::KeepValues(const std::vector<TVariant>& Values, size_t Old) {
    for (int c = 0; c < FieldDefs().Count(); ++c) {
        // a column of the table as written; a rowid or an expression as it was
        if (!FBaseColumns[static_cast<size_t>(c)].empty()) KeepValue(c, Values[static_cast<size_t>(c)]);
        else AppendCell(c, *this, Old, c);
    }
    return FStoreRows++;
}

std::string TOdbcQuery::RowIdAlias() const {
    // the names SQLite gives the rowid, unless a column of the table has taken them
    for (const char* alias : {"rowid", "_rowid_", "oid"})
        if (std::none_of(FTableColumns.begin(), FTableColumns.end(), [&](const std::string& t) { return sys::SameText(t, alias); }))
            return alias;
    return std::string();
}

void TOdbcQuery::MaterialiseRowMap() {
    if (!FRowMap.empty() || FRowCount == 0) return;
    FRowMap.resize(FRowCount);
    for (size_t i = 0; i < FRowCount; ++i) FRowMap[i] = i;
}

void TOdbcQuery::SetFieldValue(TField& field, const TVariant& value) {
    std::string refused = FieldReadOnlyMessage(field);
    if (refused.empty() && State() == dsEdit) refused = InexactRefusal(StoreRow(FCur), field.Index());
    if (!refused.empty()) throw EDatabaseError(refused);
    FEdit.at(static_cast<size_t>(field.Index())) = value;
}

void TOdbcQuery::InternalEdit() {
    EnsureTraced();
    FEdit.assign(static_cast<size_t>(FieldDefs().Count()), TVariant());
    const size_t row = StoreRow(FCur);
    for (int c = 0; c < FieldDefs().Count(); ++c) {
        // a value the driver could not give stays out of the record (it cannot be changed)
        const TInexactCell* x = FAnyUnreadable ? InexactCell(row, c) : nullptr;
        if (!x || !x->Unreadable) CellValue(row, c, FEdit[static_cast<size_t>(c)]);
    }
}

void TOdbcQuery::InternalInsert(bool append) {
    EnsureTraced();
    FEdit.assign(static_cast<size_t>(FieldDefs().Count()), TVariant());
    FInsertAt = append || FCur < 0 || static_cast<size_t>(FCur) >= FRowCount ? static_cast<int64_t>(FRowCount) : FCur;
}

void TOdbcQuery::InternalPost() {
    EnsureTraced();
    CheckConnected();
    LoadKeyColumns();
    const int n = FieldDefs().Count();
    std::vector<TVariant> values;
    if (State() == dsEdit) {
        const size_t row = StoreRow(FCur);
        std::vector<bool> check(static_cast<size_t>(n), false), written(static_cast<size_t>(n), false);
        auto changed = [&](int c) { return written[static_cast<size_t>(c)]; };
        std::string set;
        for (int c = 0; c < n; ++c) {
            const size_t i = static_cast<size_t>(c);
            check[i] = FKeyColumns[i];
            if (FBaseColumns[i].empty() || InexactCell(row, c)) continue;
            TVariant old;
            CellValue(row, c, old);
            if (FEdit[i] == old) continue;
            check[i] = written[i] = true;   // what it held must still be there
            set += set.empty() ? " SET " : ", ";
            set += Quoted(FBaseColumns[i]) + " = ";
            if (FEdit[i].IsNull()) {
                set += "NULL";
            } else {
                values.push_back(ParamValue(FEdit[i], FieldDefs()[c].DataType));
                set += ":p" + std::to_string(values.size());
            }
        }
        if (set.empty()) {
            FEdit.clear();
            return;
        }
        TAtomicChange transaction(*FConnection);
        TFound found = FindRecord(row, check, "更新");
        // the WHERE's parameters are numbered on from the SET's
        const std::string sql = "UPDATE " + FUpdateTable + set + found.Where(values);
        TFound after = found;
        if (found.RowVersion) {
            // the record's row version changes with it
            std::unique_ptr<TOdbcQuery> done = RunEdit(sql + " RETURNING tableoid, ctid", values, "行を更新できませんでした。");
            if (!after.TakeRowVersion(*done))
                throw EDatabaseError("更新する行が見つかりません。読み込んだ後に変更または削除された可能性があります。");
        } else {
            int64_t done = 0;
            RunEdit(sql, values, "行を更新できませんでした。", &done);
            if (done == 0) throw EDatabaseError("更新する行が見つかりません。読み込んだ後に変更または削除された可能性があります。");
            // a value written is the one the record is found by from now on
            for (TFound::TKey& k : after.Keys)
                for (int c = 0; c < n; ++c)
                    if (changed(c) && k.Column == Quoted(FBaseColumns[static_cast<size_t>(c)]))
                        k.Value = ParamValue(FEdit[static_cast<size_t>(c)], FieldDefs()[c].DataType);
        }
        // the record as the database now holds it
        std::vector<TVariant> afterValues;
        const std::string afterWhere = after.Where(afterValues);
        size_t now = 0;
        if (!KeepReadBack(afterWhere, afterValues, row, now)) now = KeepValues(FEdit, row);
        transaction.Commit();
        MaterialiseRowMap();
        FRowMap[static_cast<size_t>(FCur)] = now;
    } else {
        std::string cols, vals;
        for (int c = 0; c < n; ++c) {
            const size_t i = static_cast<size_t>(c);
            if (FBaseColumns[i].empty() || FEdit[i].IsNull()) continue;
            cols += (cols.empty() ? "" : ", ") + Quoted(FBaseColumns[i]);
            values.push_back(ParamValue(FEdit[i], FieldDefs()[c].DataType));
            vals += (vals.empty() ? ":p" : ", :p") + std::to_string(values.size());
        }
        const std::string sql = cols.empty() ? "INSERT INTO " + FUpdateTable + " DEFAULT VALUES"
                                              : "INSERT INTO " + FUpdateTable + " (" + cols + ") VALUES (" + vals + ")";
        TAtomicChange transaction(*FConnection);
        // the new record, to read it back with the values the database gave it (a generated key, defaults)
        TFound added;
        if (FConnection->PostgreSql() && !FRowIdent.empty()) {
            std::unique_ptr<TOdbcQuery> done = RunEdit(sql + " RETURNING tableoid, ctid", values, "行を追加できませんでした。");
            added.TakeRowVersion(*done);
        } else {
            int64_t done = 0;
            RunEdit(sql, values, "行を追加できませんでした。", &done);
            // by the key it was given, else (SQLite) as the record it inserted last
            bool given = std::find(FKeyColumns.begin(), FKeyColumns.end(), true) != FKeyColumns.end();
            for (int c = 0; c < n && given; ++c)
                if (FKeyColumns[static_cast<size_t>(c)]) {
                    given = c != FRowIdField && !FEdit[static_cast<size_t>(c)].IsNull();
                    if (given)
                        added.Keys.push_back({Quoted(FBaseColumns[static_cast<size_t>(c)]),
                                              ParamValue(FEdit[static_cast<size_t>(c)], FieldDefs()[c].DataType), ""});
                }
            if (!given) added.Keys.clear();
        }
        std::vector<TVariant> addedValues;
        std::string addedWhere = added.Where(addedValues);
        const std::string rowid = FConnection->PostgreSql() ? std::string() : RowIdAlias();
        if (added.Keys.empty() && !rowid.empty()) addedWhere = " WHERE " + rowid + " = last_insert_rowid()";
        size_t storeRow = 0;
        if (addedWhere.empty() || !KeepReadBack(addedWhere, addedValues, static_cast<size_t>(-1), storeRow))
            storeRow = KeepValues(FEdit, static_cast<size_t>(-1));
        transaction.Commit();
        if (FRowMap.empty() && static_cast<size_t>(FInsertAt) == FRowCount && storeRow == FRowCount) {
            // still every row at its own number
        } else {
            MaterialiseRowMap();
            FRowMap.insert(FRowMap.begin() + FInsertAt, storeRow);
        }
        ++FRowCount;
        FCur = FInsertAt;
    }
    FEdit.clear();
}

void TOdbcQuery::InternalDelete() {
    EnsureTraced();
    CheckConnected();
    LoadKeyColumns();
    const int n = FieldDefs().Count();
    const size_t row = StoreRow(FCur);
    // the whole record goes: every value must still be what was read
    std::vector<bool> check(static_cast<size_t>(n), false);
    for (int c = 0; c < n; ++c) check[static_cast<size_t>(c)] = c == FRowIdField || !FBaseColumns[static_cast<size_t>(c)].empty();
    TAtomicChange transaction(*FConnection);
    const TFound found = FindRecord(row, check, "削除");
    std::vector<TVariant> values;
    int64_t done = 0;
    RunEdit("DELETE FROM " + FUpdateTable + found.Where(values), values, "行を削除できませんでした。", &done);
    if (done == 0) throw EDatabaseError("削除する行が見つかりません。読み込んだ後に変更または削除された可能性があります。");
    transaction.Commit();
    MaterialiseRowMap();
    FRowMap.erase(FRowMap.begin() + FCur);
    --FRowCount;
    if (FCur >= static_cast<int64_t>(FRowCount)) FCur = static_cast<int64_t>(FRowCount) - 1;
}
