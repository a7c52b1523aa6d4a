// A statement of the ODBC layer as a dataset. Open runs a query and holds its
// whole result (block fetches into compact columnar storage, so it is
// bidirectional and knows its record count); ExecSQL runs a statement and
// reports the rows it affected. With ParamCheck on, ":name" outside literals
// and comments is a named parameter.
//
// Every value is read as the driver's text (or bytes) and shown as
// OdbcValueText.h says: in the layer's form where it has the form of its
// column's type, otherwise as the database holds it. Only SQL NULL is null.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CP932Loss.h"
#include "DataSet.h"
#include "OdbcColumnStore.h"
#include "OdbcSqlText.h"

class TOdbcConnection;

class TOdbcParameter {
public:
    std::string Name;
    TFieldType DataType = ftUnknown;
    TVariant Value;
    // The file's bytes become the value (ftBytes and the blob kinds bind as binary).
    // Raises EFOpenError when the file cannot be read.
    void LoadFromFile(const std::string& fileName, TFieldType dataType);
};

class TOdbcParameters {
public:
    int Count() const { return static_cast<int>(Items.size()); }
    TOdbcParameter& operator[](int i) { return Items.at(static_cast<size_t>(i)); }
    TOdbcParameter* FindParam(std::string_view name);    // case-insensitive; null when absent
    TOdbcParameter& ParamByName(std::string_view name);  // raises EDatabaseError when absent
    std::vector<TOdbcParameter> Items;
};

namespace odbc {
// The field names of a result from its labels: a label that no other label
// equals (compared ignoring case, as fields are looked up) keeps its text, as
// does the first of a group of equal labels; each later one takes the first
// LABEL_n (n = 1, 2, ...) that no label of the result and no name given
// before uses.
std::vector<std::string> UniqueFieldNames(const std::vector<std::string>& labels);
}  // namespace odbc

// The characters of a result's text (its labels and values) that did not
// come through into CP932 exactly: each became the substitute "?" or the
// form of a look-alike (cp932::FateOf).
struct TTextLoss : cp932::TLoss {
    // Adds those of Bytes (text as the API gives it: UTF-8 or UTF-16).
    void Note(std::string_view Bytes, bool Utf8);
};

class TOdbcQuery : public TDataSet {
public:
    // The message (an EDatabaseError, not an EOdbcError) of Open on a
    // statement that ran but returned no result set.
    static const char* const kNoResultSet;

    explicit TOdbcQuery(TOdbcConnection* connection = nullptr);
    ~TOdbcQuery() override;

    TOdbcConnection* Connection() const { return FConnection; }
    void SetConnection(TOdbcConnection* connection);

    const std::string& SQL() const { return FSQL; }
    // Closes the dataset; with ParamCheck the parameters are rebuilt (values kept by name).
    void SetSQL(const std::string& sql);
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool v);
    TOdbcParameters& Parameters() { return FParameters; }

    // Off: numeric and decimal columns are floating-point fields (ftFloat);
    // on: BCD fields. Their values keep the exact digits the server sent.
    bool EnableBCD = true;

    // Called every 256 records while a result is fetched (to process pending
    // events); it may raise to stop the fetch.
    std::function<void()> OnFetchProgress;
    // The ODBC handle of the statement whose result is being fetched (for
    // OnFetchProgress to look at); null at any other time.
    void* StatementHandle() const { return FFetchStmt; }

    // Runs the statement without keeping a result.
    void ExecSQL();
    // Rows affected by the last ExecSQL (or by an opened statement without a result); -1 when unknown.
    int64_t RowsAffected() const { return FRowsAffected; }
    // True when some text of the result did not come through exactly.
    bool LossyText() const { return FLoss.Count > 0; }
    // Which characters of the result did not.
    const TTextLoss& TextLoss() const { return FLoss; }
    // True when the current record's value of field, as read, did not come
    // through exactly (shown with "?" or a look-alike in it).
    bool ValueLossy(const TField& field) const;

    // A result of one table, whose columns the driver traces back to it, can be
    // edited: each post, insert and delete is written to that table at once,
    // through the statement's connection (inside its open transaction, or in
    // one of its own that also holds the check of the record). A changed or
    // deleted record is found again by the table's primary key (or a rowid
    // the result selected), or, for a table without one, by all its values;
    // it is read again first (locked, on PostgreSQL), and every column to be
    // written (every column, for a delete) must still hold what was read.
    // A change that would reach no record, several, or a record changed since
    // it was read is refused and nothing is written. After a change the
    // record is read back, so that it shows what the database holds (the key
    // a new record was given, the form a value was stored in).
    // A value that did not come through CP932 exactly cannot find its record:
    // without a key, or in a key column, the change is refused saying so.
    bool CanModify() const override;
    // A column that is not one of the table's (an expression, a rowid) cannot be written.
    std::string FieldReadOnlyMessage(const TField& Field) const override;
    // Besides: a value that did not come through exactly cannot be written
    // back (its characters are named), nor can a record that cannot be found.
    std::string CellReadOnlyMessage(int Row, const TField& Field) override;
    // The table edits are written to ("schema"."table", quoted); empty when
    // the result cannot be edited.
    const std::string& UpdateTable() const {
        EnsureTraced();
        return FUpdateTable;
    }
    bool CanReadRows() const override { return true; }
    bool ReadRowValue(int Row, const TField& Field, TVariant& Value) override;
    bool GetFieldText(const TField& field, std::string& text) override;
    bool GetFieldTextView(const TField& field, std::string_view& text, std::string& scratch) override;
    bool IsFieldNull(const TField& field) override;

    // Called by the connection when it disconnects (detach: it is going away).
    void ConnectionClosing(bool detach);

protected:
    std::string ReadOnlyReason() const override;
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return FCursorOpen; }
    void InternalFirst() override { FCur = -1; }
    void InternalLast() override { FCur = static_cast<int64_t>(FRowCount); }
    TGetResult GetRecord(TGetMode mode) override;
    int GetRecordCount() override { return static_cast<int>(FRowCount); }
    int GetRecNo() override {
        if (State() == dsInsert) return static_cast<int>(FInsertAt + 1);
        return FCur <= 0 ? 1 : static_cast<int>(FCur + 1);
    }
    void InternalSetRecNo(int value) override;
    void GetBookmarkData(std::string& bookmark) override;
    void InternalGotoBookmark(const std::string& bookmark) override;
    bool GetFieldValue(const TField& field, TVariant& value) override;
    void SetFieldValue(TField& field, const TVariant& value) override;
    void InternalEdit() override;
    void InternalInsert(bool append) override;
    void InternalPost() override;
    void InternalCancel() override { FEdit.clear(); }
    void InternalDelete() override;

private:
    struct TRun;
    struct TFetch;
    void* Execute(TRun& run);        // returns the executed statement handle
    // Runs the statement and fetches its whole result (InternalOpen makes it one step).
    void OpenAndFetch(TRun& run);
    void Fetch(void* stmt);
    // A value that did not come through exactly: text whose characters
    // CP932 cannot hold were replaced, or a value the driver could only give
    // in a made-up form (see TFetch), whose text raises EConvertError.
    struct TInexactCell {
        size_t Row;            // store row
        int Col;
        bool Unreadable;
        bool More;             // characters besides those named
        uint8_t Named;         // FInexactChars[CharsAt, CharsAt + Named): its first characters
        uint32_t CharsAt;
        uint64_t Hash;         // of the driver's bytes of the text
    };
    // The one answer to "did this value come through exactly": null when it did.
    const TInexactCell* InexactCell(size_t storeRow, int col) const;
    [[noreturn]] void RaiseUnreadable() const;
    void NoteUnreadable(size_t storeRow, size_t col);
    // Bytes (the API's text of the value at storeRow, col) did not come through exactly.
    void NoteLossy(size_t storeRow, size_t col, std::string_view Bytes, bool Utf8);
    // Why the value at storeRow, col cannot be written back; empty when it can.
    std::string InexactRefusal(size_t storeRow, int col) const;
    void CheckConnected() const;
    // Editing: where the rows of the result stand once records were changed,
    // added or deleted (none of this exists for a result that was only read).
    size_t StoreRow(int64_t row) const { return FRowMap.empty() ? static_cast<size_t>(row) : FRowMap[static_cast<size_t>(row)]; }
    bool CellValue(size_t storeRow, int col, TVariant& value) const;
    // Reads, while the statement is open, what the driver says of each
    // column's table; whether the result can be edited is decided from it
    // when first asked (EnsureTraced).
    void TraceUpdateTable(void* stmt);
    void EnsureTraced() const;
    void DecideUpdateTable();
    struct TColumnOrigins {
        std::vector<std::string> Tables, Columns, Labels, Schemas, Catalogs;
        std::vector<bool> PlaceLossy;  // a column's schema or catalog name did not come through
        bool NamesLossy = false;       // a table or column name did not come through
    };
    TColumnOrigins FOrigins;
    bool FTracePending = false;
    // SQLite: the base column of each field (empty where none can be told
    // with certainty); Labels are the driver's labels, Tables the base tables.
    // Where the statement reads one table, a field of another table can only
    // be an expression's (a subquery's): its table is cleared.
    std::vector<std::string> SqliteBaseColumns(const std::vector<std::string>& Labels,
                                               std::vector<std::string>& Tables);
    // SQLite: the labels of a statement prepared (not run) on the connection.
    std::vector<std::string> SqlitePreparedLabels(const std::string& Sql);
    void LoadKeyColumns();
    // Editing: how a record is found again, and read again.
    struct TFound;
    // Why the record at store row Row cannot be found again (a value it would
    // be found by did not come through exactly); empty when it can be.
    std::string IdentityRefusal(size_t Row, const char* Action);
    // The record of store row Row, read again (locked on PostgreSQL) by its
    // key or, without one, by its values: raises unless exactly one record
    // holds it, or when a field of Check no longer holds what was read.
    TFound FindRecord(size_t Row, const std::vector<bool>& Check, const char* Action);
    // The select list that reads the fields back (columns of the table, a rowid).
    std::string ReadBackList() const;
    // A statement of an edit through the connection: its rows when it has any
    // (a read, or a change that returns), else null with Affected set; a
    // database error is raised with Failure as its first line.
    std::unique_ptr<TOdbcQuery> RunEdit(const std::string& Sql, const std::vector<TVariant>& Values,
                                        const char* Failure, int64_t* Affected = nullptr);
    // The record of Where read back and kept as a new store row (its fields
    // that are not read back as those of store row Old, when given); false
    // when no single record is there.
    bool KeepReadBack(const std::string& Where, const std::vector<TVariant>& Values, size_t Old, size_t& StoreRowAt);
    // Values as a new store row, for a record that could not be read back.
    size_t KeepValues(const std::vector<TVariant>& Values, size_t Old);
    // Appends to field Col's store the value of From's store row FromRow,
    // field FromCol (null for no row), as the store keeps it.
    void AppendCell(int Col, const TOdbcQuery& From, size_t FromRow, int FromCol);
    // Appends V to field Col's store in the text a fetch stores.
    void KeepValue(int Col, const TVariant& V);
    // The stored text of a value (empty for null).
    void GetRowText(size_t StoreRowAt, int Col, std::string& Text) const;
    // SQLite: the name of the rowid that no column of the table has taken; empty when none.
    std::string RowIdAlias() const;
    // Whether the value at store row Row, field Col is still the one in
    // Now's row NowRow, field NowCol (compared as the two reads keep them).
    enum TSame { Same, Differs, Unknown };
    TSame SameValue(size_t Row, int Col, const TOdbcQuery& Now, size_t NowRow, int NowCol) const;
    std::string Quoted(const std::string& Name) const;
    void MaterialiseRowMap();

    TOdbcConnection* FConnection = nullptr;
    std::string FSQL;
    bool FParamCheck = true;
    TOdbcParameters FParameters;
    int64_t FRowsAffected = -1;
    TTextLoss FLoss;
    bool FCursorOpen = false;
    int64_t FCur = -1;
    size_t FRowCount = 0;
    std::vector<TColumnStore> FColumns;
    std::vector<uint8_t> FValueKinds;      // per field: how its stored text reads back as a value
    std::vector<TInexactCell> FInexact;    // sorted by store row, then field
    std::vector<uint32_t> FInexactChars;   // the characters they name
    bool FAnyUnreadable = false;
    // SQLite: a value in the driver's form of a blob (X'hex'), in whatever
    // column, is bytes: shown as its hex digits, its value those bytes
    bool FSqliteBlobs = false;
    void* FFetchStmt = nullptr;

    // Each record changed or added is read back into a new store row, so
    // that every row shows what the database held when it was last read.
    size_t FStoreRows = 0;                 // rows held in FColumns
    std::vector<size_t> FRowMap;           // row -> store row; empty: the same number
    std::vector<TVariant> FEdit;           // the record being edited or inserted
    int64_t FInsertAt = 0;
    std::string FUpdateTable;              // quoted; empty: not editable
    std::string FReadOnlyReason;           // why not, in words
    std::string FTableCatalog, FTableSchema, FTableName;
    std::vector<std::string> FBaseColumns; // per field; empty: not a column of the table
    std::string FQuote;                    // the driver's identifier quote
    bool FKeysLoaded = false;
    std::vector<bool> FKeyColumns;         // per field: part of the primary key (or the rowid that stands for it)
    int FRowIdField = -1;                  // SQLite: the field that is the rowid the result selected
    std::string FRowIdName;                // its name there ("rowid", "oid", "_rowid_")
    std::vector<std::string> FTableColumns;   // SQLite: the table's own columns
    // What tells a record of a table without a key apart, with the type its
    // value is compared as: PostgreSQL's tableoid and ctid (not in a view),
    // SQLite's rowid; none: only its values, as far as they compare in SQL.
    std::vector<std::pair<std::string, std::string>> FRowIdent;
};
