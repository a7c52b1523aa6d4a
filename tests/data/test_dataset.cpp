/*
 * Tests the in-memory dataset. A helper builds a three-row TMemDataSet from field definitions and
 * rows added before Open, and another walks it from First to Eof. The tests cover cursor flags,
 * field metadata, text conversion of values, the Edit/Insert/Post/Cancel state machine, the
 * post-error event, read-only refusal, bookmarks and date-time parsing. Each test opens its own
 * dataset, so no state is shared between tests. Field definitions and rows must be added before
 * Open, because Open is what builds the fields.
 */
#include <gtest/gtest.h>

#include "DataSet.h"
#include "MemDataSet.h"
#include "TestUtil.h"

namespace {

// ID integer, NAME string, with rows (1, "abc"), (2, NULL), (3, "表").
std::unique_ptr<TMemDataSet> ThreeRows() {
    // NAME is given a size of 10. The third row holds a non-ASCII character, so its stored bytes
    // can be checked later.
    auto ds = std::make_unique<TMemDataSet>();
    ds->FieldDefs().Add("ID", ftInteger);
    ds->FieldDefs().Add("NAME", ftString, 10);
    ds->AddRow({1, "abc"});
    // An empty TVariant stands for NULL. The tests rely on this null reading back as "" through
    // AsString.
    ds->AddRow({2, TVariant()});
    ds->AddRow({3, "表"});
    // Open comes after the rows are added and positions the cursor on the first record.
    ds->Open();
    return ds;
}

// Uses the first field of each record. It leaves the dataset at Eof with the last record still
// current, which callers use.
std::vector<std::string> Walk(TDataSet& ds) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.Fields(0).AsString());
    return out;
}

}  // namespace

TEST(DataSet, OpenPositionsOnFirstRecordAndWalksBothWays) {
    auto ds = ThreeRows();
    EXPECT_TRUE(ds->Active());
    // Right after Open, Bof and Eof are not exclusive: with rows, Bof is true and Eof is false.
    EXPECT_TRUE(ds->Bof());
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(ds->Fields(0).AsString(), "1");
    EXPECT_EQ(Walk(*ds), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->Fields(0).AsString(), "3");  // the last record stays current at Eof
    std::vector<std::string> back;
    // Mirrors Walk backwards. Prior from the first record sets Bof and ends the loop, so it
    // collects 3, 2, 1.
    for (ds->Last(); !ds->Bof(); ds->Prior()) back.push_back(ds->Fields(0).AsString());
    EXPECT_EQ(back, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(ds->RecordCount(), 3);
    // RecNo counts from 1, so record 2 is the row whose NAME is null.
    ds->SetRecNo(2);
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_TRUE(ds->Fields(1).IsNull());
    // The lowercase lookup shows that FieldByName matches names without regard to case.
    EXPECT_EQ(ds->FieldByName("name").AsString(), "");
    ds->SetRecNo(3);
    // Compares the raw bytes that AsString returns. The two bytes show that the stored form is a
    // double-byte encoding rather than UTF-8. Its trailing byte, 0x5C, equals the ASCII backslash
    // and must come through unchanged.
    EXPECT_EQ(testutil::Hex(ds->FieldByName("NAME").AsString()), "95 5C");
}

// With no rows, Bof and Eof are both true. Navigation keeps them that way, and fields read as
// null.
TEST(DataSet, EmptyDatasetIsAtEofAndBofAtOnce) {
    TMemDataSet ds;
    ds.FieldDefs().Add("A", ftString, 5);
    ds.Open();
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.IsEmpty());
    // Next and Last on an empty set must not throw or move the cursor off its empty state.
    ds.Next();
    ds.Last();
    EXPECT_TRUE(ds.Eof() && ds.Bof());
    EXPECT_TRUE(ds.Fields(0).IsNull());
    try {
        // Delete needs a current record, so it raises EDatabaseError here. The message is compared
        // exactly.
        ds.Delete();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "空のデータセットでは操作を実行できません");
    }
}

TEST(DataSet, ClosedDatasetRefusesNavigationAndDropsItsFields) {
    auto ds = ThreeRows();
    ds->Close();
    EXPECT_FALSE(ds->Active());
    // Closing discards the Field objects. FieldDefs survive, which is why the later Open rebuilds
    // two fields.
    EXPECT_EQ(ds->FieldCount(), 0);
    // Navigation and RecordCount both require an active dataset and raise EDatabaseError when
    // closed.
    EXPECT_THROW(ds->First(), EDatabaseError);
    EXPECT_THROW(ds->RecordCount(), EDatabaseError);
    ds->Open();
    EXPECT_EQ(ds->FieldCount(), 2);
    EXPECT_EQ(Walk(*ds).size(), 3u);
}

TEST(DataSet, FieldsCarryTypeAlignmentAndBlobKind) {
    TMemDataSet ds;
    struct Case { TFieldType type; TAlignment align; bool blob; const char* name; };
    // Cases are listed in the order they are added, so cases[i] lines up with Fields(i). Strings,
    // dates and binary are left-aligned; numbers are right-aligned. Only the three memo/blob kinds
    // report IsBlob.
    const Case cases[] = {
        {ftString, taLeftJustify, false, "String"},   {ftInteger, taRightJustify, false, "Integer"},
        {ftLargeint, taRightJustify, false, "LargeInt"}, {ftFloat, taRightJustify, false, "Float"},
        {ftBCD, taRightJustify, false, "BCD"},        {ftDateTime, taLeftJustify, false, "DateTime"},
        {ftMemo, taLeftJustify, true, "Memo"},        {ftWideMemo, taLeftJustify, true, "WideMemo"},
        {ftBlob, taLeftJustify, true, "Blob"},        {ftBytes, taLeftJustify, false, "Bytes"},
    };
    // Every definition gets size 8, including types for which the size has no effect. Each name is
    // "F" plus the type name, such as "FBytes".
    for (const Case& c : cases) ds.FieldDefs().Add(std::string("F") + c.name, c.type, 8);
    ds.Open();
    for (int i = 0; i < ds.FieldCount(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ds.Fields(i).DataType(), cases[i].type);
        EXPECT_EQ(ds.Fields(i).Alignment(), cases[i].align);
        EXPECT_EQ(ds.Fields(i).IsBlob(), cases[i].blob);
        EXPECT_STREQ(FieldTypeName(ds.Fields(i).DataType()), cases[i].name);
    }
    // ftBytes is not a blob, but it is still reported as binary.
    EXPECT_TRUE(ds.FieldByName("FBytes").IsBinary());
    // FindField returns nullptr for an unknown name, while FieldByName raises EDatabaseError with
    // the name quoted.
    EXPECT_EQ(ds.FindField("nothing"), nullptr);
    try {
        ds.FieldByName("nothing");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "フィールド 'nothing' が見つかりません");
    }
}

TEST(DataSet, ValuesConvertToText) {
    // The last member is the fraction. In frac, 120000000 renders as ".12" below, with trailing
    // zeros dropped.
    TSQLTimeStamp ts{2024, 1, 15, 9, 5, 7, 0};
    TSQLTimeStamp frac{2024, 1, 15, 0, 0, 0, 120000000};
    struct Case { TFieldType type; TVariant v; const char* text; };
    // 9007199254740993 is 2^53+1, which a double cannot hold, so the expected text proves int64
    // values skip floating point. 0.1+0.2 is 0.30000000000000004 as a double, yet it prints "0.3",
    // so floats are formatted with fewer than 17 significant digits. Large and small magnitudes
    // use an uppercase E without a plus sign or padding. The date and time types pick different
    // parts of the same timestamp.
    const Case cases[] = {
        {ftInteger, TVariant(-42), "-42"},
        {ftLargeint, TVariant(int64_t(9007199254740993)), "9007199254740993"},
        {ftBoolean, TVariant(true), "True"},
        {ftFloat, TVariant(1.5), "1.5"},
        {ftFloat, TVariant(0.1 + 0.2), "0.3"},
        {ftFloat, TVariant(1e20), "1E20"},
        {ftFloat, TVariant(-1.5e-7), "-1.5E-7"},
        {ftFloat, TVariant(123456.0), "123456"},
        {ftFloat, TVariant(0.0001), "0.0001"},
        {ftDate, TVariant(ts), "2024/01/15"},
        {ftTime, TVariant(ts), "09:05:07"},
        {ftDateTime, TVariant(ts), "2024/01/15 09:05:07"},
        {ftTimeStamp, TVariant(frac), "2024/01/15 00:00:00.12"},
        {ftBytes, TVariant(TBytes{std::string("\xFF\x01", 2)}), "\xFF\x01"},
    };
    // Each case gets a fresh one-field dataset of size 2, which is enough for the two raw bytes of
    // the ftBytes case.
    for (const Case& c : cases) {
        TMemDataSet ds;
        ds.FieldDefs().Add("V", c.type, 2);
        ds.AddRow({c.v});
        ds.Open();
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ds.Fields(0).AsString(), c.text);
    }
}

TEST(DataSet, EditPostAndCancelFollowTheModifiedFlag) {
    auto ds = ThreeRows();
    // Setting a field value while the dataset is in dsBrowse raises EDatabaseError.
    EXPECT_THROW(ds->Fields(1).SetAsString("x"), EDatabaseError);  // not editing
    ds->Edit();
    EXPECT_EQ(ds->State(), dsEdit);
    // Edit alone does not set Modified; only an actual field assignment does.
    EXPECT_FALSE(ds->Modified());
    ds->Fields(1).SetAsString("xyz");
    EXPECT_TRUE(ds->Modified());
    EXPECT_EQ(ds->Fields(1).AsString(), "xyz");
    // Cancel drops the edit buffer and restores the stored "abc".
    ds->Cancel();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->Fields(1).AsString(), "abc");

    ds->Edit();
    ds->Fields(0).SetAsString("10");
    // Navigating while in dsEdit with Modified set posts the record implicitly, so "10" is kept.
    ds->Next();  // moving posts a modified record
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Walk(*ds), (std::vector<std::string>{"10", "2", "3"}));

    try {
        ds->Edit();
        // The integer field parses text strictly: a trailing non-digit raises EConvertError, and
        // the message quotes the typed text.
        ds->Fields(0).SetAsString("1x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "'1x' は有効な整数値ではありません");
    }
}

// A number typed into a numeric, real or money field keeps the digits typed
// (a double would round them); what is no number is refused.
TEST(DataSet, ANumberTypedKeepsItsDigits) {
    // A null Kept marks a case where SetAsString must raise EConvertError instead of storing a
    // value.
    struct TCase {
        TFieldType Type;
        const char* Typed;
        const char* Kept;   // null: refused
    };
    // Accepted input is stored as the typed string itself, trimmed of outer spaces, so digits
    // beyond double precision survive and "1e-400" survives below double range. Currency fields
    // also accept a dollar sign and grouping commas, while ftFloat refuses "$5". The currency
    // refusal uses the same floating-point message.
    const TCase cases[] = {
        {ftFloat, "12345678901234567.123456789", "12345678901234567.123456789"},
        {ftFloat, " 0.1 ", "0.1"},
        {ftFloat, "-9223372036854775807", "-9223372036854775807"},
        {ftFloat, "1e-400", "1e-400"},
        {ftBCD, "1234567890123456789.5", "1234567890123456789.5"},
        {ftFMTBcd, "0.30000000000000004", "0.30000000000000004"},
        {ftCurrency, "$1,234.25", "$1,234.25"},
        {ftCurrency, "-$5", "-$5"},
        {ftFloat, "$5", nullptr},
        {ftFloat, "1x9", nullptr},
        {ftCurrency, "x", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        TMemDataSet ds;
        // No size is given; these numeric types are added with only a name and a type.
        ds.FieldDefs().Add("N", c.Type);
        ds.AddRow({TVariant()});
        ds.Open();
        ds.Edit();
        if (!c.Kept) {
            try {
                ds.Fields(0).SetAsString(c.Typed);
                ADD_FAILURE() << "taken";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message, std::string("'") + c.Typed + "' は有効な浮動小数点数値ではありません");
            }
            continue;
        }
        ds.Fields(0).SetAsString(c.Typed);
        // Compares against a string TVariant, which shows that the field stores the text form and
        // not a parsed number.
        EXPECT_EQ(ds.Fields(0).Value(), TVariant(std::string(c.Kept)));
    }
}

TEST(DataSet, AppendInsertAndDelete) {
    auto ds = ThreeRows();
    // Append enters dsInsert for a new record after the last one. Post stores it and leaves it
    // current as record 4.
    ds->Append();
    EXPECT_EQ(ds->State(), dsInsert);
    ds->Fields(0).SetAsInteger(4);
    ds->Post();
    EXPECT_EQ(ds->Fields(0).AsString(), "4");
    EXPECT_EQ(ds->RecNo(), 4);
    ds->First();
    ds->Next();
    // With record 2 current, Insert places the new row before it, so "15" becomes the second
    // record.
    ds->Insert();
    ds->Fields(0).SetAsString("15");
    ds->Post();
    EXPECT_EQ(Walk(*ds), (std::vector<std::string>{"1", "15", "2", "3", "4"}));
    ds->Last();
    // Deleting the last record makes the new last record ("3") current.
    ds->Delete();
    EXPECT_EQ(ds->Fields(0).AsString(), "3");
    ds->Append();
    // Cancelling an append discards the pending record, so the count stays at four.
    ds->Cancel();  // nothing added
    EXPECT_EQ(Walk(*ds), (std::vector<std::string>{"1", "15", "2", "3"}));
    ds->First();
    ds->Delete();
    // Deleting the first record makes its successor current.
    EXPECT_EQ(ds->Fields(0).AsString(), "15");
}

TEST(DataSet, PostErrorEventDecidesBetweenFailAndSilentAbort) {
    int calls = 0;
    // A descendant's refusal reaches the post-error event as a database error.
    struct Refusing : TMemDataSet {
        // InternalPost is where Post hands off storage. Throwing here with help context 77 lets
        // the test check that both the message and the context reach the handler unchanged.
        void InternalPost() override { throw EDatabaseError("拒否しました", 77); }
    } r;
    r.FieldDefs().Add("A", ftInteger);
    r.AddRow({1});
    r.Open();
    r.Edit();
    r.Fields(0).SetAsInteger(5);
    // Without an OnPostError handler, the original EDatabaseError propagates. The dataset stays in
    // dsEdit so the user can retry or cancel.
    EXPECT_THROW(r.Post(), EDatabaseError);  // no handler: the error passes
    EXPECT_EQ(r.State(), dsEdit);
    std::string seen;
    r.OnPostError = [&](TDataSet&, EDatabaseError& e, TDataAction& a) {
        ++calls;
        seen = e.Message + "/" + std::to_string(e.HelpContext);
        // Setting daAbort turns the failure into an EAbort, a silent abort, instead of the
        // original error.
        a = daAbort;
    };
    EXPECT_THROW(r.Post(), EAbort);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "拒否しました/77");
    // Neither outcome of a failed post leaves editing or clears Modified.
    EXPECT_EQ(r.State(), dsEdit);   // the record stays in editing
    EXPECT_TRUE(r.Modified());
    r.Cancel();
    // Cancel after the refused posts restores the stored value 1.
    EXPECT_EQ(r.Fields(0).AsInteger(), 1);
}

TEST(DataSet, ReadOnlyDatasetRefusesChanges) {
    auto ds = ThreeRows();
    ds->Modifiable = false;
    // Calls Edit, Append and Delete through member-function pointers. Each one must raise the
    // read-only error before it changes the state, so State stays dsBrowse after every refusal.
    for (auto op : {&TDataSet::Edit, &TDataSet::Append, &TDataSet::Delete}) {
        try {
            ((*ds).*op)();
            FAIL();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message, "読み取り専用のデータセットは変更できません");
        }
        EXPECT_EQ(ds->State(), dsBrowse);
    }
}

TEST(DataSet, BookmarksReturnToTheirRecord) {
    auto ds = ThreeRows();
    ds->Next();
    // The bookmark is an opaque byte string captured on record 2. GotoBookmark returns to that
    // record from anywhere.
    std::string b = ds->GetBookmark();
    ds->Last();
    ds->GotoBookmark(b);
    EXPECT_EQ(ds->Fields(0).AsString(), "2");
    int64_t past = 3;
    try {
        // Hands in the raw bytes of an int64 holding 3. With three records this counts as past the
        // end, so the check treats the index as zero-based, and the offending value appears in
        // brackets in the message.
        ds->GotoBookmark(std::string(reinterpret_cast<const char*>(&past), sizeof past));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "ブックマークが範囲外です。[3]");
    }
}

TEST(DataSet, DateTimeTextIsReadBack) {
    struct Case { const char* text; bool ok; TSQLTimeStamp ts; };
    // Slashes and dashes both separate date parts. A time alone leaves the date parts at zero.
    // 2023 is not a leap year, so Feb 29 is refused; month 13 and hour 25 are out of range.
    const Case cases[] = {
        {"2024/02/29 23:59:58", true, {2024, 2, 29, 23, 59, 58, 0}},
        {"2024-01-02", true, {2024, 1, 2, 0, 0, 0, 0}},
        {"12:30", true, {0, 0, 0, 12, 30, 0, 0}},
        {"2023/02/29", false, {}},
        {"2024/13/01", false, {}},
        {"2024/01/01 25:00", false, {}},
        {"x", false, {}},
    };
    for (const Case& c : cases) {
        TSQLTimeStamp t;
        SCOPED_TRACE(c.text);
        // The return value reports whether parsing succeeded. The timestamp is compared only on
        // success, because t is otherwise unspecified.
        EXPECT_EQ(dbtext::TryStrToDateTime(c.text, t), c.ok);
        if (c.ok) {
            EXPECT_TRUE(t == c.ts);
        }
    }
}
