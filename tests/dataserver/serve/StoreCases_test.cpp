// The store's behaviour, one body for both stores: typed tables that
// round-trip Tarvo's column types and nulls, uploads that land whole or not
// at all, accounts changed as one transaction, assets and dashboards kept by
// group, and users' read statements refused, bounded and cut as the server
// promises whichever engine runs them.
#include "DataServerFixture.h"
#include "StoreKinds.h"

#include "data/values/ColumnTypes.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/StatementGuard.h"
#include "dataserver/publish/WebSessions.h"

#include <sqlite3.h>

#include <map>

namespace {

using dstest::BothStores;
using dstest::Cells;
using dstest::MakeTable;
using dstest::StoreKind;
using tarvo::test::PostgresTestDatabase;
using DataServer::QueryLimits;
using Rows = std::vector<std::vector<std::string>>;

// The suite adds nothing to BothStores. Each body runs once per StoreKind named at the end,
// reaching the engine through the inherited `store`. A test that opens the store again also uses
// the fixture's `folder` (SQLite) or `database` (PostgreSQL).
class StoreCases : public BothStores {};

TEST_P(StoreCases, TablesKeepTheirColumnTypesAndNulls)
{
    // The second row is empty throughout: an empty cell in a number column stands for a null,
    // while in a text column it stays an empty text. The "0" under "when" is a value and must not
    // come back as a null. The third name holds a real tab and a backslash followed by the letter
    // n, which must not turn into a line break on the way.
    MiniFrad rows = MakeTable({"id", "big", "ratio", "price", "name", "when", "pic", "lon"},
                              {TypeInt, TypeBigInt, TypeFloat, TypeBigFloat, TypeText, TypeDatetime, 7, 8},
                              {{"1", "10000000000", "0.5", "2.25", "alpha", "1700000000000000000", "/a.png", "4.5"},
                               {"", "", "", "", "", "", "", ""},
                               {"-3", "-7", "1.5", "-0.125", "beta\tgamma\\n", "0", "/b.png", "-120.25"}});
    std::string error;
    // The fourth argument chooses between replacing (true) and appending (false). A replace also
    // makes a table that is not there yet, as here.
    ASSERT_TRUE(store->WriteTable("main", "mixed", rows, true, error)) << error;
    MiniFrad back;
    ASSERT_TRUE(store->Query("main", "SELECT * FROM mixed", QueryLimits{}, back, error)) << error;
    ASSERT_TRUE(back.Validate(true));
    // Cells compares texts only, so a column that came back under another type with the same
    // digits would pass the last check. The types are therefore compared on their own.
    EXPECT_EQ(back.ColTypes, rows.ColTypes);
    EXPECT_EQ(back.ColNames, rows.ColNames);
    EXPECT_EQ(Cells(back), Cells(rows));
}

TEST_P(StoreCases, ValuesAtTheEdgesOfTheirTypesComeBackExactly)
{
    // The numbers sit at the ends of their ranges: 2147483647 and 9223372036854775807 are the
    // largest 32-bit and 64-bit integers, 1e+308 is close to the largest double, and -2.5e-310 is
    // so small that a double holds it only in denormal form. The texts hold UTF-8 characters of
    // two, three and four bytes, a carriage return, and a backslash followed by N, which
    // PostgreSQL's COPY text format reads as a null unless it is escaped.
    const MiniFrad rows = MakeTable({"i", "b", "d", "t"}, {TypeInt, TypeBigInt, TypeBigFloat, TypeText},
                                    {{"2147483647", "9223372036854775807", "1e+308", "\xc3\xb1 \xe2\x82\xac \xf0\x9d\x84\x9e"},
                                     {"-2147483647", "-9223372036854775807", "-2.5e-310", "\\N"},
                                     {"0", "0", "-0.125", "a\rb\\c"}});
    std::string error;
    ASSERT_TRUE(store->WriteTable("main", "edges", rows, true, error)) << error;
    MiniFrad back;
    ASSERT_TRUE(store->Query("main", "SELECT * FROM edges", QueryLimits{}, back, error)) << error;
    EXPECT_EQ(Cells(back), Cells(rows));
    // Appended to the table it made, in the same form.
    ASSERT_TRUE(store->WriteTable("main", "edges", rows, false, error)) << error;
    // Three rows written twice make 6. The sum is 0 because 2147483647 and -2147483647 cancel in
    // both copies, so an appended value that changed on the way would show here.
    ASSERT_TRUE(store->Query("main", "SELECT count(*), sum(i) FROM edges", QueryLimits{}, back, error)) << error;
    EXPECT_EQ(Cells(back), (Rows{{"6", "0"}}));
}

TEST_P(StoreCases, ResultsOfManyRowsKeepEveryValue)
{
    // Past the first few thousand rows a store may read its engine's rows
    // another way (PostgreSQL: in binary form); every value stays as it was.
    Rows cells;
    // Row r can be told from its values: i is r - 2500, b is r times 3,000,000,000 (past 32 bits
    // from r = 1 on), f ends in .5 and d in .25, fractions that binary floating point holds
    // exactly.
    for (int r = 0; r < 5000; ++r) {
        // Rows 3, 10, 17 and so on are empty in the first five columns, so nulls occur all along
        // the result and not just near its start. The flag column is filled in each row.
        const bool null = r % 7 == 3;
        cells.push_back({null ? "" : std::to_string(r - 2500), null ? "" : std::to_string(int64_t(r) * 3'000'000'000LL),
                         null ? "" : std::to_string(r) + ".5", null ? "" : std::to_string(-r) + ".25",
                         null ? "" : "text " + std::to_string(r), r % 2 ? "t" : "f"});
    }
    const MiniFrad rows = MakeTable({"i", "b", "f", "d", "t", "flag"},
                                    {TypeInt, TypeBigInt, TypeFloat, TypeBigFloat, TypeText, TypeText}, cells);
    std::string error;
    ASSERT_TRUE(store->WriteTable("main", "many", rows, true, error)) << error;
    MiniFrad back;
    ASSERT_TRUE(store->Query("main", "SELECT * FROM many", QueryLimits{}, back, error)) << error;
    ASSERT_TRUE(back.Validate(true));
    EXPECT_EQ(back.ColTypes, rows.ColTypes);
    EXPECT_EQ(Cells(back), Cells(rows));
    // Expressions too: integers, reals and texts of the engine's own making.
    ASSERT_TRUE(store->Query("main", "SELECT i * 2 AS twice, d / 2 AS half, t || '!' AS loud FROM many", QueryLimits{},
                             back, error))
        << error;
    // This must stop the test when rows are lacking, since got[4999] below reads the last one by
    // index.
    ASSERT_EQ(back.NbRows, 5000);
    const Rows got = Cells(back);
    // Row 4999 has i = 2499 and d = -4999.25, hence 4998 and -2499.625. The statement has no ORDER
    // BY, so the check also counts on the rows coming back in the order they were written.
    EXPECT_EQ(got[4999], (std::vector<std::string>{"4998", "-2499.625", "text 4999!"}));
    EXPECT_EQ(got[3], (std::vector<std::string>{"<null>", "<null>", "!"})); // an empty text is no null
    // A limit passed far into the rows ends the statement, and the store
    // answers the next one as before.
    QueryLimits few;
    // 4321 lies below the 5000 rows but past the first few thousand, so the limit strikes after a
    // store may have changed its way of reading.
    few.maxRows = 4321;
    EXPECT_FALSE(store->Query("main", "SELECT * FROM many", few, back, error));
    EXPECT_EQ(error, DataServer::RowLimitText(4321));
    // With takeRows equal to maxRows the same statement succeeds: the result is cut at 4321 rows
    // before the bound on rows counts as passed.
    few.takeRows = 4321;
    ASSERT_TRUE(store->Query("main", "SELECT * FROM many", few, back, error)) << error;
    EXPECT_EQ(back.NbRows, 4321);
}

// A save can be limited to named fields, so that a form filled from an older record does not write
// that record's other values back.
TEST_P(StoreCases, ASaveOfSomeFieldsLeavesTheOthersAsTheyAreNow)
{
    std::string error;
    DataServer::UserRecord ann;
    ann.name = "ann";
    ann.email = "ann@example.org";
    ann.access = DataServer::Access::Editor;
    ann.groups = {"main"};
    ASSERT_TRUE(store->SaveUser(ann, error)) << error;
    // The copy is taken after the save, so it carries the id the store gave the account. Without
    // that id a later save under the name "ann" would be a clash with the existing account.
    const DataServer::UserRecord stale = ann;
    // Meanwhile: a demotion and a sign-in.
    ann.access = DataServer::Access::Viewer;
    ASSERT_TRUE(store->SaveUser(ann, error)) << error;
    // The sign-in time goes straight to the account by its id. The records held in this test, ann
    // and stale, do not learn of it.
    ASSERT_TRUE(store->RecordSignIn(ann.id, "", 1234, error)) << error;
    // A change of the e-mail made from the record read before.
    DataServer::UserRecord edit = stale;
    edit.email = "ann@example.com";
    // The edit still says Editor and knows no sign-in. Naming the e-mail as the one field to save
    // keeps the demotion to Viewer and the time 1234 from being overwritten.
    edit.fields = DataServer::FieldEmail;
    ASSERT_TRUE(store->SaveUser(edit, error)) << error;
    DataServer::UserRecord now;
    ASSERT_TRUE(store->FindUser("ann", now));
    EXPECT_EQ(now.email, "ann@example.com");
    EXPECT_EQ(now.access, DataServer::Access::Viewer);
    EXPECT_EQ(now.lastSignIn, 1234);
}

// One table goes through create, append and replace, and its contents are read after the append
// and after the replace. The list of tables is read too, since a wrong name match would show as a
// second entry.
TEST_P(StoreCases, AppendsAddRowsAndAReplaceStartsAgain)
{
    std::string error;
    const MiniFrad first = MakeTable({"a", "b"}, {TypeInt, TypeText}, {{"1", "x"}, {"2", "y"}});
    const MiniFrad second = MakeTable({"a", "b"}, {TypeInt, TypeText}, {{"3", "z"}});
    ASSERT_TRUE(store->WriteTable("main", "t", first, true, error)) << error;
    ASSERT_TRUE(store->WriteTable("main", "t", second, false, error)) << error;
    MiniFrad back;
    ASSERT_TRUE(store->Query("main", "SELECT a, b FROM t ORDER BY a", QueryLimits{}, back, error)) << error;
    EXPECT_EQ(Cells(back), (Rows{{"1", "x"}, {"2", "y"}, {"3", "z"}}));
    // A replace drops all three earlier rows. Only the row of this upload is left, though the
    // append before wrote the same one.
    ASSERT_TRUE(store->WriteTable("main", "t", second, true, error)) << error;
    ASSERT_TRUE(store->Query("main", "SELECT a, b FROM t", QueryLimits{}, back, error)) << error;
    EXPECT_EQ(Cells(back), (Rows{{"3", "z"}}));
    EXPECT_EQ(store->Tables("main"), std::vector<std::string>{"t"});
    // Names compare without case: "T" is the same table.
    ASSERT_TRUE(store->WriteTable("main", "T", second, false, error)) << error;
    // The list keeps the spelling the table was made with. Writing to "T" neither renames it nor
    // adds an entry.
    EXPECT_EQ(store->Tables("main"), std::vector<std::string>{"t"});
}

// An append may bring other column types than the table has. The store decides by column type and,
// for reals going into an integer column, by the values, and a refusal must leave no row behind.
TEST_P(StoreCases, AppendsOfOtherColumnTypesAreCheckedAgainstTheTable)
{
    std::string error;
    const std::vector<std::string> names = {"n", "ratio", "label", "day"};
    // The first row has n = 1, a value no case uses, so the lookups by n below cannot find it by
    // mistake.
    ASSERT_TRUE(store->WriteTable("main", "counts",
                                  MakeTable(names, {TypeBigInt, TypeBigFloat, TypeText, TypeDatetime},
                                            {{"1", "0.5", "a", "1700000000"}}),
                                  true, error))
        << error;
    // A column whose values the table's column would read back as others
    // is refused by name, before any row lands; whole numbers go into a
    // real column, and numbers into a text column read as the program shows them.
    const struct {
        // The types the appended columns claim, in the order of names. The table's own types stay
        // as they were made.
        std::vector<int32_t> types;
        std::vector<std::string> cells;
        const char* refusedColumn; // nullptr: taken
        // The row as the table gives it back, which may be another form than was sent. It is empty
        // for a refused case and must not be indexed then.
        Rows readBack;
    } cases[] = {
        {{TypeBigFloat, TypeBigFloat, TypeText, TypeDatetime}, {"-2.5", "1", "b", "0"}, "column n", {}},
        {{TypeBigFloat, TypeBigFloat, TypeText, TypeDatetime}, {"1e300", "1", "b", "0"}, "column n", {}},
        {{TypeText, TypeBigFloat, TypeText, TypeDatetime}, {"12", "1", "b", "0"}, "column n", {}},
        {{TypeBigInt, TypeText, TypeText, TypeDatetime}, {"2", "1.5", "b", "0"}, "column ratio", {}},
        {{TypeBigInt, TypeBigFloat, TypeText, TypeText}, {"2", "1", "b", "2026-12-31"}, "column day", {}},
        {{TypeInt, TypeBigInt, TypeBigFloat, TypeBigInt}, {"3", "2", "0.1", "5"}, nullptr, {{"3", "2", "0.1", "5"}}},
        {{TypeBigInt, TypeFloat, TypeInt, TypeDatetime}, {"4", "0.25", "7", ""}, nullptr, {{"4", "0.25", "7", "<null>"}}},
    };
    // The text "12" is refused for n although it spells a whole number, and -2.5 and 1e300 because
    // a 64-bit integer cannot hold them. The real 0.1 goes into the text column as "0.1", the
    // integer 2 into the real one as "2", and the integer 5 into the datetime column as 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells[0] + "/" + c.cells[1] + "/" + c.cells[2] + "/" + c.cells[3]);
        std::string why;
        // The upload writes its message into a variable of its own, because the query below runs
        // before the message is looked at and has its own use for error.
        const bool taken = store->WriteTable("main", "counts", MakeTable(names, c.types, {c.cells}), false, why);
        MiniFrad back;
        // A taken row is looked up by its n. For a refused one the query asks for n = 2, the value
        // two of the refused rows carry; refused rows with another n are caught by the count after
        // the loop. The cast reads the day as its plain number, whatever form the engine keeps
        // datetimes in.
        ASSERT_TRUE(store->Query("main", "SELECT n, ratio, label, CAST(day AS BIGINT) FROM counts WHERE n = " +
                                             (c.refusedColumn ? std::string("2") : c.readBack[0][0]),
                                 QueryLimits{}, back, error))
            << error;
        if (c.refusedColumn) {
            EXPECT_FALSE(taken);
            EXPECT_NE(why.find(c.refusedColumn), std::string::npos) << why;
            EXPECT_EQ(back.NbRows, 0) << "a refused row landed";
        } else {
            EXPECT_TRUE(taken) << why;
            EXPECT_EQ(Cells(back), c.readBack);
            // Only the first three types are compared. The fourth column is the result of the cast
            // and says nothing of the table's column.
            EXPECT_EQ(std::vector<int32_t>(back.ColTypes.begin(), back.ColTypes.begin() + 3),
                      (std::vector<int32_t>{TypeBigInt, TypeBigFloat, TypeText}));
        }
    }
    MiniFrad count;
    ASSERT_TRUE(store->Query("main", "SELECT count(*) FROM counts", QueryLimits{}, count, error)) << error;
    // One row from the start and the two taken cases make 3. Any refused row that landed, under
    // whatever n, would raise the count.
    EXPECT_EQ(Cells(count), (Rows{{"3"}}));
}

TEST_P(StoreCases, AFailedUploadLeavesTheTableAsItWas)
{
    std::string error;
    ASSERT_TRUE(store->WriteTable("main", "t", MakeTable({"a"}, {TypeInt}, {{"1"}, {"2"}}), true, error));
    // Rows of another shape are refused before any row lands.
    const MiniFrad wrong = MakeTable({"a", "b"}, {TypeInt, TypeInt}, {{"5", "6"}});
    // Two columns offered to a table of one. The message must speak of columns, so that the
    // uploader learns that the shape is at fault and not a value.
    EXPECT_FALSE(store->WriteTable("main", "t", wrong, false, error));
    EXPECT_NE(error.find("columns"), std::string::npos) << error;
    MiniFrad back;
    ASSERT_TRUE(store->Query("main", "SELECT count(*) AS n FROM t", QueryLimits{}, back, error)) << error;
    EXPECT_EQ(Cells(back), (Rows{{"2"}}));

    // Names refused for either engine: empty ones, one with a slash, one with a leading space, one
    // with a double quote, and sqlite_master, which is SQLite's own catalogue but is refused by
    // the PostgreSQL store as well. A group name may not climb out of its place with "..".
    const struct {
        const char* group;
        const char* table;
    } refused[] = {{"main", ""}, {"main", "sqlite_master"}, {"main", "a/b"}, {"main", " lead"},
                   {"main", "quote\"d"}, {"../up", "t"}, {"", "t"}};
    // Each try is a replace with a plain one-column table, so nothing but the name can be the
    // reason for the refusal.
    for (const auto& r : refused)
        EXPECT_FALSE(store->WriteTable(r.group, r.table, MakeTable({"a"}, {TypeInt}, {{"1"}}), true, error))
            << r.group << "/" << r.table;
    // Spaces, digits and parentheses inside a name are fine, so the rule above must not be
    // tightened to plain identifiers.
    EXPECT_TRUE(store->WriteTable("main", "Sales 2024 (EU)", MakeTable({"a"}, {TypeInt}, {{"1"}}), true, error))
        << error;
}

// The data version is a number per group that grows with each table written. A reader that
// remembers the last number can tell whether any table of the group has changed since.
TEST_P(StoreCases, EveryWrittenTableMovesItsGroupsDataVersion)
{
    std::string error;
    ASSERT_TRUE(store->AddGroup("second", error)) << error;
    EXPECT_EQ(store->DataVersion("main"), 0) << "no table written yet";
    const MiniFrad rows = MakeTable({"a"}, {TypeInt}, {{"1"}});
    ASSERT_TRUE(store->WriteTable("main", "t", rows, true, error)) << error;
    const int64_t made = store->DataVersion("main");
    // The checks ask only for a greater number, not for the next one: how far a write moves the
    // version is left to the store.
    EXPECT_GT(made, 0);
    ASSERT_TRUE(store->WriteTable("main", "t", rows, false, error)) << error;
    const int64_t appended = store->DataVersion("main");
    EXPECT_GT(appended, made) << "an append moves it";
    ASSERT_TRUE(store->WriteTable("main", "u", rows, true, error)) << error;
    EXPECT_GT(store->DataVersion("main"), appended) << "another table of the group moves it";
    // The version is read again right before the refused write, so that the comparison after it
    // covers that write alone.
    const int64_t before = store->DataVersion("main");
    EXPECT_FALSE(store->WriteTable("main", "t", MakeTable({"a", "b"}, {TypeInt, TypeInt}, {{"5", "6"}}), false, error));
    EXPECT_EQ(store->DataVersion("main"), before) << "a refused write leaves it";
    EXPECT_EQ(store->DataVersion("second"), 0) << "the other group's stays";
    // A group that does not exist answers 0, like a group with no table written, and not with an
    // error.
    EXPECT_EQ(store->DataVersion("nowhere"), 0);
}

TEST_P(StoreCases, ColumnNamesSQLCannotHoldAreMadeDistinct)
{
    std::string error;
    ASSERT_TRUE(store->WriteTable("main", "t",
                                  MakeTable({"x", "X", "", "a\"b"}, {TypeInt, TypeInt, TypeInt, TypeInt},
                                            {{"1", "2", "3", "4"}}),
                                  true, error))
        << error;
    MiniFrad back;
    ASSERT_TRUE(store->Query("main", "SELECT * FROM t", QueryLimits{}, back, error)) << error;
    // "X" equals "x" when case is ignored and so gets a number, the nameless third column is
    // called after its place, and the double quote stays in the name. The last holds only if the
    // store escapes quotes when it puts column names into its SQL.
    EXPECT_EQ(back.ColNames, (std::vector<std::string>{"x", "X (2)", "Column 3", "a\"b"}));
}

// Follows accounts from a first save, through lookups that ignore case, to a change of several
// accounts that fails as a whole and one that succeeds as a whole.
TEST_P(StoreCases, AccountsAreSavedAndChangedAsOneTransaction)
{
    std::string error;
    DataServer::UserRecord ann;
    ann.name = "ann";
    ann.email = "ann@example.org";
    ann.groups = {"main", "sales"};
    ann.access = DataServer::Access::Editor;
    ann.passwordHash = "hash";
    ann.created = 1700000000;
    ASSERT_TRUE(store->SaveUser(ann, error)) << error;
    // SaveUser writes the new id into the record it is given. Ids start at 0, so 0 is a real
    // account and must not be read as "no id yet".
    EXPECT_EQ(ann.id, 0);
    DataServer::UserRecord found;
    ASSERT_TRUE(store->FindUser("ANN", found)); // names compare without case
    EXPECT_EQ(found.groups, ann.groups);
    EXPECT_EQ(found.access, DataServer::Access::Editor);
    EXPECT_EQ(found.passwordHash, "hash");
    EXPECT_EQ(found.created, 1700000000);
    ASSERT_TRUE(store->FindUserByEmail("Ann@Example.org", found));
    // A group named by an account exists and takes tables.
    EXPECT_EQ(store->Groups(), (std::vector<std::string>{"main", "sales"}));
    // Nobody called AddGroup for "sales". Saving an account that lists it was enough to make a
    // group that can hold tables.
    ASSERT_TRUE(store->WriteTable("sales", "t", MakeTable({"a"}, {TypeInt}, {{"1"}}), true, error)) << error;

    DataServer::UserRecord bob;
    bob.name = "bob";
    DataServer::UserRecord clash;
    clash.name = "Ann";
    // Bob comes first and is valid, and "Ann" clashes with "ann" as names ignore case. A store
    // that saved the records one by one without a transaction would have kept bob by the time it
    // met the clash.
    std::vector<DataServer::UserRecord> save{bob, clash};
    EXPECT_FALSE(store->ChangeUsers(save, {}, error));
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
    EXPECT_FALSE(store->FindUser("bob", found)) << "the whole change is rolled back";
    // The list is filled anew from bob, so that nothing the failed change may have written into
    // its records goes into the second try.
    save = {bob};
    // Saving bob and removing account 0, which is ann, happen in one call. Afterwards bob is the
    // only account.
    ASSERT_TRUE(store->ChangeUsers(save, {0}, error)) << error;
    EXPECT_FALSE(store->FindUser("ann", found));
    ASSERT_TRUE(store->FindUser("bob", found));
    ASSERT_EQ(store->Users().size(), 1u);
}

// A user table loaded before an account was deleted still names that
// account's id: no account made later, in the same change or after the
// store is opened again, is given it.
TEST_P(StoreCases, AnAccountIdIsNeverGivenTwice)
{
    std::string error;
    // Adds one account and removes the given ids in the same change, then returns the id the store
    // wrote into the saved record. It checks with EXPECT because gtest's ASSERT macros return
    // without a value and cannot be used in a function that returns one.
    const auto add = [&](const std::string& name, const std::vector<int64_t>& remove) {
        DataServer::UserRecord user;
        user.name = name;
        std::vector<DataServer::UserRecord> save{user};
        EXPECT_TRUE(store->ChangeUsers(save, remove, error)) << error;
        return save.front().id;
    };
    const int64_t ann = add("ann", {});
    const int64_t bob = add("bob", {});
    const int64_t cat = add("cat", {});
    // The ids follow each other from 0, which the exact numbers below build on.
    EXPECT_EQ(std::vector<int64_t>({ann, bob, cat}), std::vector<int64_t>({0, 1, 2}));
    // The highest id goes, alone and in the change that adds the next account.
    std::vector<DataServer::UserRecord> none;
    // Account 2 was the highest. A store that took the highest remaining id plus one would now
    // give 2 out again, where 3 is wanted.
    ASSERT_TRUE(store->ChangeUsers(none, {cat}, error)) << error;
    const int64_t dan = add("dan", {});
    EXPECT_EQ(dan, 3) << "dan took the id of the deleted account";
    // Here the removal and the addition share one change: dan's 3 goes while eve is added, and eve
    // must still get 4.
    const int64_t eve = add("eve", {dan});
    EXPECT_EQ(eve, 4) << "eve took the id deleted in her own change";

    // Eve's 4 is deleted and no account is left that shows it was ever used. The store must have
    // written down how far it had counted for the next opening to go on with 5.
    ASSERT_TRUE(store->ChangeUsers(none, {eve}, error)) << error;
    // The old store is closed before a second one opens the same files or database.
    store.reset();
    if (GetParam() == StoreKind::Sqlite) {
        // Open belongs to the concrete class and takes a folder here but a database location for
        // PostgreSQL. The store is therefore opened first and only then moved into the pointer the
        // tests share.
        auto sqlite = std::make_unique<DataServer::SqliteStore>();
        ASSERT_TRUE(sqlite->Open(folder, error)) << error;
        store = std::move(sqlite);
    } else {
        auto postgres = std::make_unique<DataServer::PostgresStore>();
        ASSERT_TRUE(postgres->Open(database->Location(), error)) << error;
        store = std::move(postgres);
    }
    EXPECT_EQ(add("fay", {}), 5) << "the store opened again gave out a deleted account's id";
    DataServer::UserRecord found;
    EXPECT_FALSE(store->FindUser("cat", found));
    // Ann (0), bob (1) and fay (5) remain; the gap between them is never filled.
    EXPECT_EQ(store->Users().size(), 3u);
}

TEST_P(StoreCases, AssetsAndDashboardsAreKeptByGroup)
{
    std::string error;
    // The length is given because the bytes hold a zero: made from the bare literal the string
    // would end after the G. The test thus also shows that assets are kept as bytes and not as C
    // strings.
    const std::string png("\x89PNG\0x", 6);
    ASSERT_TRUE(store->PutAssets("main", "t", {{"/img/a.png", 'I', png}}, error)) << error;
    std::string bytes;
    ASSERT_TRUE(store->GetAsset("main", "/img/a.png", 'I', bytes));
    EXPECT_EQ(bytes, png);
    EXPECT_FALSE(store->GetAsset("other", "/img/a.png", 'I', bytes));
    // The kind is part of an asset's key. The same path under 'A' is another asset, and there is
    // none.
    EXPECT_FALSE(store->GetAsset("main", "/img/a.png", 'A', bytes));
    ASSERT_TRUE(store->CopyAsset("main", "/img/a.png", "/img/b.png", "u", error)) << error;
    // The copy is read back under its new path and must hold the same bytes, the zero among them.
    ASSERT_TRUE(store->GetAsset("main", "/img/b.png", 'I', bytes));
    EXPECT_EQ(bytes, png);

    // The first document also has a zero byte inside its 6 bytes. The second upload under the same
    // group and name takes its place, so the list shows one dashboard and not two.
    ASSERT_TRUE(store->PutDashboard("main", "Sales", std::string("doc\0-1", 6), {{"geo", "world", "g"}}, error))
        << error;
    ASSERT_TRUE(store->PutDashboard("main", "Sales", "doc-2", {}, error)) << error;
    std::string document;
    ASSERT_TRUE(store->GetDashboard("main", "Sales", document));
    EXPECT_EQ(document, "doc-2");
    EXPECT_FALSE(store->GetDashboard("other", "Sales", document));
    // Stops the test when the list is empty, since the next line reads its first entry.
    ASSERT_EQ(store->Dashboards().size(), 1u);
    EXPECT_EQ(store->Dashboards()[0].name, "Sales");
    // A file published beside it, by its exact name only.
    ASSERT_TRUE(store->PutDashboard("main", "Sales", "doc-3", {{"asset", "logo.png", png}}, error)) << error;
    ASSERT_TRUE(store->GetDashboardFile("main", "Sales", "asset", "logo.png", bytes));
    EXPECT_EQ(bytes, png);
    EXPECT_FALSE(store->GetDashboardFile("main", "Sales", "geo", "logo.png", bytes));
    // File names are compared exactly, unlike table and account names, which ignore case.
    EXPECT_FALSE(store->GetDashboardFile("main", "Sales", "asset", "LOGO.png", bytes));
    EXPECT_FALSE(store->GetDashboardFile("other", "Sales", "asset", "logo.png", bytes));
}

// Each dashboard's last view, shared by the servers of a store: the latest
// time recorded stands (a server whose clock is behind never moves it back),
// a new version of the dashboard keeps it, and a store made before views
// were recorded gets their table with everything it held kept.
TEST_P(StoreCases, ADashboardsLastViewIsKeptApartFromItsDocument)
{
    std::string error;
    // Gathers the last view of each dashboard under "group/name", because two groups here have a
    // dashboard called Sales. The map sorts its keys, so the order in which the store lists
    // dashboards does not matter.
    const auto viewed = [&] {
        std::map<std::string, int64_t> out;
        for (const DataServer::DashboardEntry& entry : store->Dashboards())
            out[entry.group + "/" + entry.name] = entry.viewed;
        return out;
    };
    ASSERT_TRUE(store->AddGroup("other", error)) << error;
    ASSERT_TRUE(store->PutDashboard("main", "Sales", "doc-1", {}, error)) << error;
    ASSERT_TRUE(store->PutDashboard("other", "Sales", "doc-1", {}, error)) << error;
    ASSERT_TRUE(store->PutDashboard("main", "Costs", "doc-1", {}, error)) << error;
    using Views = std::map<std::string, int64_t>;
    // 0 stands for a dashboard nobody has viewed yet.
    EXPECT_EQ(viewed(), (Views{{"main/Costs", 0}, {"main/Sales", 0}, {"other/Sales", 0}}));
    struct Step {
        const char* what;
        std::string group, name;
        int64_t when;
        // The views of all three dashboards after the step, not just of the one viewed, so that a
        // time recorded for the wrong group or name shows up.
        Views after;
    };
    const Step steps[] = {
        {"a first view", "main", "Sales", 1'700'000'100, {{"main/Costs", 0}, {"main/Sales", 1'700'000'100}, {"other/Sales", 0}}},
        {"another group's dashboard of that name", "other", "Sales", 1'700'000'050,
         {{"main/Costs", 0}, {"main/Sales", 1'700'000'100}, {"other/Sales", 1'700'000'050}}},
        {"a later view", "main", "Sales", 1'700'000'200,
         {{"main/Costs", 0}, {"main/Sales", 1'700'000'200}, {"other/Sales", 1'700'000'050}}},
        {"an earlier one, from a server whose clock is behind", "main", "Sales", 1'700'000'150,
         {{"main/Costs", 0}, {"main/Sales", 1'700'000'200}, {"other/Sales", 1'700'000'050}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The steps build on each other and their order counts. The last one brings 1,700,000,150
        // after 1,700,000,200: the call still succeeds, but the later time stays.
        ASSERT_TRUE(store->RecordViewed(step.group, step.name, step.when, error)) << error;
        EXPECT_EQ(viewed(), step.after);
    }
    ASSERT_TRUE(store->PutDashboard("main", "Sales", "doc-2", {}, error)) << error;
    EXPECT_EQ(viewed()["main/Sales"], 1'700'000'200) << "a new version keeps its views";

    // A store from before the record: its table dropped, the store opened again.
    store.reset();
    if (GetParam() == StoreKind::Sqlite) {
        sqlite3* db = nullptr;
        // The file is opened with SQLite itself, behind the store's back. This works because the
        // store was closed just before, and the handle is closed again before the store opens the
        // file.
        ASSERT_EQ(sqlite3_open((folder / "tarvo.sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "DROP TABLE dashboard_views", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        auto sqlite = std::make_unique<DataServer::SqliteStore>();
        ASSERT_TRUE(sqlite->Open(folder, error)) << error;
        store = std::move(sqlite);
    } else {
        // In PostgreSQL the store's tables live in a schema named tarvo, so the table must be
        // named with it.
        ASSERT_TRUE(PostgresTestDatabase::Run(database->Location(), "DROP TABLE tarvo.dashboard_views", error)) << error;
        auto postgres = std::make_unique<DataServer::PostgresStore>();
        ASSERT_TRUE(postgres->Open(database->Location(), error)) << error;
        store = std::move(postgres);
    }
    // The dropped table took the times with it, so all views are back at 0, while the dashboards
    // and their documents are still there.
    EXPECT_EQ(viewed(), (Views{{"main/Costs", 0}, {"main/Sales", 0}, {"other/Sales", 0}}));
    std::string document;
    ASSERT_TRUE(store->GetDashboard("main", "Sales", document));
    EXPECT_EQ(document, "doc-2");
    // Opening the store must have made the table again, or there would be nowhere to record this
    // view.
    ASSERT_TRUE(store->RecordViewed("main", "Costs", 1'700'000'300, error)) << error;
    EXPECT_EQ(viewed()["main/Costs"], 1'700'000'300);
}

TEST_P(StoreCases, SessionsAreFoundByDigestUntilTheyExpire)
{
    std::string error;
    // The fields are the digest, the account's id and name, the kind, the time made and the time
    // of expiry. Both sessions belong to account 7 but differ in kind and expiry.
    DataServer::SessionRecord first{"digest-1", 7, "ann", 'B', 1000, 2000};
    DataServer::SessionRecord second{"digest-2", 7, "ann", 'P', 1500, 9000};
    ASSERT_TRUE(store->AddSession(first, error)) << error;
    ASSERT_TRUE(store->AddSession(second, error)) << error;
    DataServer::SessionRecord found;
    // The second argument is the time now. At 1999 the session that expires at 2000 still counts,
    // at 2000 it does not: the second of expiry is already outside.
    ASSERT_TRUE(store->FindSession("digest-1", 1999, found));
    EXPECT_EQ(found.userId, 7);
    EXPECT_EQ(found.userName, "ann");
    EXPECT_EQ(found.kind, 'B');
    EXPECT_EQ(found.expires, 2000);
    EXPECT_FALSE(store->FindSession("digest-1", 2000, found)) << "expired";
    ASSERT_TRUE(store->FindSession("digest-2", 1999, found)) << "an account has many sessions";
    EXPECT_EQ(found.kind, 'P');
    // A new session clears the expired ones; sign-out removes one.
    DataServer::SessionRecord third{"digest-3", 8, "bob", 'B', 5000, 6000};
    // The new session is made at 5000, past the expiry of digest-1 (2000) but before that of
    // digest-2 (9000), so just the first is cleared.
    ASSERT_TRUE(store->AddSession(third, error)) << error;
    // Asked as of time 0, an expired session that was still stored would be found. Not finding it
    // shows that it was removed and not merely passed over.
    EXPECT_FALSE(store->FindSession("digest-1", 0, found));
    EXPECT_TRUE(store->RemoveSession("digest-2"));
    // Again asked as of time 0, so the answer can only come from the removal and not from the
    // expiry.
    EXPECT_FALSE(store->FindSession("digest-2", 0, found));
    EXPECT_TRUE(store->FindSession("digest-3", 5500, found));
}

// The sign-in past the bound ends the session made first whatever the
// seconds say: sessions made within one second (their digests in any order)
// or under a clock set back leave in the order they were made, so that the
// one told "signed in elsewhere 32 times since" was signed in before all 32.
TEST_P(StoreCases, TheSessionMadeFirstLeavesFirstWhateverItsSecond)
{
    using DataServer::kMaxSessionsOfKind;
    struct Case {
        const char* what;
        // Plain function pointers, which the lambdas below convert to because they capture
        // nothing. Both get the place i of the sign-in, counted from 0.
        int64_t (*created)(int64_t i);
        std::string (*digest)(int64_t i);
    };
    // Each case breaks a tempting order: falling digests mislead a sort by digest when the seconds
    // are equal, and a clock running back misleads a sort by time, which would end the newest
    // session first.
    const Case cases[] = {
        {"one second, digests falling", [](int64_t) { return int64_t(1000); },
         [](int64_t i) { return "s-" + std::to_string(900 - i); }},
        {"one second, digests rising", [](int64_t) { return int64_t(1000); },
         [](int64_t i) { return "s-" + std::to_string(100 + i); }},
        {"a clock set back at every sign-in", [](int64_t i) { return int64_t(5000 - i); },
         [](int64_t i) { return "s-" + std::to_string(500 + i); }},
    };
    const int64_t bound = int64_t(kMaxSessionsOfKind);
    int64_t account = 20;
    for (const Case& c : cases) {
        // Each case signs in to an account of its own, 21 to 23, so the sessions left by the case
        // before do not count towards its bound.
        ++account;
        std::string error;
        for (int64_t i = 0; i < bound + 2; ++i) {
            // Starts at a value no sign-in can give, so that AddSession must write the count
            // itself, also when it is 0.
            size_t pushedOut = 99;
            // The account's number is added to the digest, which keeps digests of different cases
            // apart in the one store they share.
            ASSERT_TRUE(store->AddSession({c.digest(i) + "-" + std::to_string(account), account, "ann", 'B',
                                           c.created(i), 99000},
                                          error, &pushedOut))
                << c.what << ": " << error;
            // The first sign-ins up to the bound push nobody out. Each of the two after it ends
            // exactly one session.
            EXPECT_EQ(pushedOut, i < bound ? 0u : 1u) << c.what << ": " << i;
        }
        DataServer::SessionRecord found;
        for (int64_t i = 0; i < bound + 2; ++i) {
            const std::string digest = c.digest(i) + "-" + std::to_string(account);
            // With two sign-ins past the bound, sessions 0 and 1 are gone and remembered as pushed
            // out, and those from 2 on are live and not remembered so. The time 2000 lies well
            // before the common expiry of 99000, so expiry plays no part.
            EXPECT_EQ(store->FindSession(digest, 2000, found), i >= 2) << c.what << ": session " << i;
            EXPECT_EQ(store->PushedOutSession(digest, 2000), i < 2) << c.what << ": session " << i;
        }
    }
}

// However often an account signs in, it holds at most kMaxSessionsOfKind
// sessions of a kind: the oldest leaves first (known as ended by a later
// sign-in, so that its browser is told why), with the widget values it
// set, and neither another kind nor another account loses one.
TEST_P(StoreCases, AnAccountsSessionsOfAKindAreBoundedTheOldestLeavingFirst)
{
    using DataServer::kMaxSessionsOfKind;
    std::string error;
    const int64_t kinds = int64_t(kMaxSessionsOfKind);
    // Bob's session and ann's program session are made earlier than all of ann's browser sessions.
    // A bound that counted across accounts or kinds would end these two first.
    ASSERT_TRUE(store->AddSession({"bob-1", 8, "bob", 'B', 900, 99000}, error)) << error;
    ASSERT_TRUE(store->AddSession({"ann-program", 7, "ann", 'P', 950, 99000}, error)) << error;
    DataServer::SessionWidgets widgets(*store);
    // Three sign-ins past the bound. The last one claims the time 500, before all others, and must
    // still count as the newest.
    for (int64_t i = 0; i < kinds + 3; ++i) {
        const std::string digest = "ann-" + std::to_string(i);
        // The clock may run back: the newest session always stays.
        const int64_t created = i == kinds + 2 ? 500 : 1000 + i;
        size_t pushedOut = 99;
        ASSERT_TRUE(store->AddSession({digest, 7, "ann", 'B', created, 99000}, error, &pushedOut)) << error;
        EXPECT_EQ(pushedOut, i < kinds ? 0u : 1u) << "each sign-in past the bound ends one: " << i;
    }
    DataServer::SessionRecord found;
    // The session with the early time is looked up first: a store that ranked by time made would
    // have ended it at once, leaving a user who had just signed in signed out.
    EXPECT_TRUE(store->FindSession("ann-" + std::to_string(kinds + 2), 2000, found)) << "the newest stays";
    for (int64_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(store->FindSession("ann-" + std::to_string(i), 2000, found)) << "the oldest leave first: " << i;
        EXPECT_TRUE(store->PushedOutSession("ann-" + std::to_string(i), 2000)) << "known as ended: " << i;
        // The memory of an ended session lasts as long as the session itself would have. At 99000,
        // its expiry, it is simply an old session and no longer one ended by another sign-in.
        EXPECT_FALSE(store->PushedOutSession("ann-" + std::to_string(i), 99000)) << "until it would have expired";
    }
    // The sessions in between, 3 to kinds + 1, are all live; the newest, kinds + 2, was checked
    // above.
    for (int64_t i = 3; i < kinds + 2; ++i) {
        EXPECT_TRUE(store->FindSession("ann-" + std::to_string(i), 2000, found)) << i;
        EXPECT_FALSE(store->PushedOutSession("ann-" + std::to_string(i), 2000)) << i;
    }
    // A live session and a digest the store has never seen both answer false. True is kept for
    // sessions a later sign-in ended.
    EXPECT_FALSE(store->PushedOutSession("bob-1", 2000));
    EXPECT_FALSE(store->PushedOutSession("never-signed-in", 2000));
    // The ended ones are bounded too: as many as the live ones, the oldest
    // forgotten first; a sign-out of one leaves nothing.
    for (int64_t i = 0; i < kinds; ++i)
        ASSERT_TRUE(store->AddSession({"ann-late-" + std::to_string(i), 7, "ann", 'B', 1100 + i, 99000}, error));
    // The sign-ins above end ann-3 to ann-(kinds + 2), one each. With the three ended before, that
    // makes kinds + 3 ended sessions, of which the first three, ann-0 among them, are forgotten.
    EXPECT_FALSE(store->PushedOutSession("ann-0", 2000)) << "the oldest ended is forgotten";
    EXPECT_TRUE(store->PushedOutSession("ann-" + std::to_string(kinds + 1), 2000));
    // Removing works on a session that was already pushed out, too: it reports success and clears
    // the memory of it, so the browser is not told of another sign-in after its own sign-out.
    EXPECT_TRUE(store->RemoveSession("ann-" + std::to_string(kinds + 1)));
    EXPECT_FALSE(store->PushedOutSession("ann-" + std::to_string(kinds + 1), 2000));
    EXPECT_TRUE(store->FindSession("ann-program", 2000, found)) << "another kind keeps its own";
    EXPECT_TRUE(store->FindSession("bob-1", 2000, found)) << "another account keeps its own";
    // A session pushed out takes its widget values with it.
    const std::string token = "a browser's token";
    // The store knows sessions by digest, while the widgets are asked with the browser's token.
    // The session must be added under TokenDigest(token) for the two to meet.
    ASSERT_TRUE(store->AddSession({DataServer::TokenDigest(token), 9, "cy", 'B', 3000, 99000}, error)) << error;
    ASSERT_EQ(widgets.Set(token, "main/Q3", "w", "1", error), DataServer::WidgetKept::Kept) << error;
    for (int64_t i = 0; i < kinds; ++i)
        ASSERT_TRUE(store->AddSession({"cy-" + std::to_string(i), 9, "cy", 'B', 3001 + i, 99000}, error)) << error;
    // With cy's first session and as many again after it, the first is one too many and leaves.
    // Its widget value was the only one set in this test, so no pair is left.
    EXPECT_FALSE(store->FindSession(DataServer::TokenDigest(token), 4000, found));
    EXPECT_EQ(widgets.Sessions(), 0u);
}

// The widget values browser sessions set: per session and dashboard, bounded
// in values, bytes and pairs (the least recently used pair leaving first),
// and gone with the session that set them.
TEST_P(StoreCases, SessionWidgetsAreBoundedPerSessionAndInAll)
{
    using DataServer::SessionWidgets;
    using DataServer::WidgetKept;
    // A small number of pairs, so that a few sign-ins are enough to reach the bound in all.
    constexpr size_t kPairs = 8;
    std::string error;
    {
        SessionWidgets widgets(*store, {SessionWidgets::kMaxWidgetValues, kPairs}, 0);
        // An empty token or widget name is answered with TooMany, the same answer as for a bound
        // reached. The other tokens of this block have no session in the store either, and their
        // values are kept.
        EXPECT_EQ(widgets.Set("", "main/Q3", "w", "1", error), WidgetKept::TooMany) << "no session";
        EXPECT_EQ(widgets.Set("token", "main/Q3", "", "1", error), WidgetKept::TooMany) << "no widget";
        for (size_t i = 0; i < SessionWidgets::kMaxWidgetValues; ++i)
            ASSERT_EQ(widgets.Set("token", "main/Q3", "w" + std::to_string(i), "1", error), WidgetKept::Kept) << error;
        EXPECT_EQ(widgets.Set("token", "main/Q3", "one more", "1", error), WidgetKept::TooMany);
        // At the full number of widgets only a new name is refused. A new value for w0 replaces
        // the old one and needs no room.
        EXPECT_EQ(widgets.Set("token", "main/Q3", "w0", "2", error), WidgetKept::Kept) << "a widget set takes a new value";
        const std::string longest(SessionWidgets::kMaxWidgetValueBytes, 'x');
        EXPECT_EQ(widgets.Set("token", "main/Q3", "w1", longest, error), WidgetKept::Kept) << error;
        // One byte over the longest value is refused, and w2 keeps the "1" it had, as checked
        // below.
        EXPECT_EQ(widgets.Set("token", "main/Q3", "w2", longest + "x", error), WidgetKept::TooMany);
        // Quotes, a line break, a semicolon and a comment mark must come back as they are, which
        // they do only when the value reaches the database as data and not as part of the SQL
        // text.
        EXPECT_EQ(widgets.Set("token", "main/Q3", "w3", "it's \"ö\"\n\t;--", error), WidgetKept::Kept) << error;
        const std::map<std::string, std::string> values = widgets.Values("token", "main/Q3");
        EXPECT_EQ(values.size(), SessionWidgets::kMaxWidgetValues);
        EXPECT_EQ(values.at("w0"), "2");
        EXPECT_EQ(values.at("w1"), longest);
        EXPECT_EQ(values.at("w2"), "1") << "a refused value leaves the one before";
        EXPECT_EQ(values.at("w3"), "it's \"ö\"\n\t;--");
        EXPECT_TRUE(widgets.Values("token", "main/Other").empty()) << "per dashboard";
        EXPECT_TRUE(widgets.Values("other token", "main/Q3").empty()) << "per session";
        // Sessions counts pairs of a session and a dashboard, not values. Reading the two unknown
        // pairs above made no new ones.
        EXPECT_EQ(widgets.Sessions(), 1u);
    }
    // More pairs than kept: the least recently used leaves. A read counts as
    // a use once the touch interval has passed since the pair's last use.
    struct Case {
        const char* name;
        // The time in milliseconds that must have passed since a pair's last use before a read
        // counts as a new one. With 0 each read counts; with an hour none in this test does.
        int64_t touchMs;
        bool tokenKept;
    };
    const Case cases[] = {{"every read is a use", 0, true}, {"a read soon after a set is none", 3600 * 1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionWidgets widgets(*store, {SessionWidgets::kMaxWidgetValues, kPairs}, c.touchMs);
        // Sixteen new pairs, twice the bound, push out whatever the block above or the case before
        // left behind. The token then starts with no values, and its one value below is the w0 set
        // here.
        for (size_t i = 0; i < 2 * kPairs; ++i)
            ASSERT_EQ(widgets.Set("old" + std::to_string(i), "main/Q3", "w", "1", error), WidgetKept::Kept) << error;
        ASSERT_EQ(widgets.Set("token", "main/Q3", "w0", "3", error), WidgetKept::Kept) << error;
        // Eight more pairs follow, with the token read after t0 and t1. Up to t6 only old pairs
        // leave; at t7 the pairs are t0 to t6 and the token, and one of these must go. If the read
        // counted, t0 is the least recently used, otherwise the token is.
        for (size_t i = 0; i < kPairs; ++i) {
            if (i == 2)
                widgets.Values("token", "main/Q3");
            ASSERT_EQ(widgets.Set("t" + std::to_string(i), "main/Q3", "w", "1", error), WidgetKept::Kept) << error;
        }
        EXPECT_EQ(widgets.Sessions(), kPairs);
        EXPECT_EQ(widgets.Values("token", "main/Q3").size(), c.tokenKept ? 1u : 0u);
        // The two answers are opposites: when the token is kept t0 is gone, and when the token is
        // gone t0 is still there.
        EXPECT_EQ(widgets.Values("t0", "main/Q3").empty(), c.tokenKept) << "the oldest after the token leaves in its place";
        EXPECT_EQ(widgets.Values("t1", "main/Q3").size(), 1u);
        EXPECT_EQ(widgets.Values("t" + std::to_string(kPairs - 1), "main/Q3").size(), 1u);
        // A full pair set again takes no new place.
        ASSERT_EQ(widgets.Set("t1", "main/Q3", "w", "2", error), WidgetKept::Kept) << error;
        // Setting t1 again at the full number changes its value and pushes nothing out.
        EXPECT_EQ(widgets.Sessions(), kPairs);
    }
    // A sign-out and an expiry take the session's values with it.
    SessionWidgets widgets(*store);
    // The times are the sessions' expiries. The first ends at 2000, before the sign-in at 5000
    // below, and the other two outlast it.
    const std::pair<std::string, int64_t> sessions[] = {{"ends", 2000}, {"signs out", 9000}, {"stays", 9000}};
    for (const auto& [token, expires] : sessions) {
        ASSERT_TRUE(store->AddSession({DataServer::TokenDigest(token), 7, "ann", 'B', 1000, expires}, error)) << error;
        ASSERT_EQ(widgets.Set(token, "main/Q3", "w", "5", error), WidgetKept::Kept) << error;
    }
    // The session is removed through the store, without a word to the widgets object, and its
    // values must be gone all the same.
    EXPECT_TRUE(store->RemoveSession(DataServer::TokenDigest("signs out")));
    EXPECT_TRUE(widgets.Values("signs out", "main/Q3").empty()) << "signed out";
    // As with the sessions themselves, it is the next sign-in that clears what has expired. This
    // one belongs to another account, so the clearing is not limited to the account that signs in.
    ASSERT_TRUE(store->AddSession({DataServer::TokenDigest("new"), 9, "cy", 'B', 5000, 9000}, error)) << error;
    EXPECT_TRUE(widgets.Values("ends", "main/Q3").empty()) << "expired";
    EXPECT_EQ(widgets.Values("stays", "main/Q3").at("w"), "5");
}

// Read statements from users, over the group "main" beside a group "other".
class StoreStatements : public BothStores {
protected:
    void SetUp() override
    {
        BothStores::SetUp();
        // An ASSERT or a skip in the base's SetUp only returns from that function. Without this
        // check the lines below would go on with a store that may not have been opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(store->AddGroup("other", error)) << error;
        ASSERT_TRUE(store->WriteTable("main", "sales",
                                      MakeTable({"region", "amount"}, {TypeText, TypeBigFloat},
                                                {{"north", "10"}, {"south", "2.5"}, {"north", "4"}}),
                                      true, error))
            << error;
        // A table in the other group, there to be asked for from "main" and not found.
        ASSERT_TRUE(store->WriteTable("other", "secrets", MakeTable({"s"}, {TypeText}, {{"hidden"}}), true, error));
    }
    // Runs a statement that must fail in the group "main" and hands back its message for the
    // caller to compare. It also reports the statement itself if it was read after all.
    std::string Refusal(const std::string& statement, const QueryLimits& limits = QueryLimits{})
    {
        MiniFrad result;
        std::string error;
        EXPECT_FALSE(store->Query("main", statement, limits, result, error)) << statement;
        return error;
    }
};

TEST_P(StoreStatements, RefuseEverythingButReadingTheGroupsTables)
{
    // The text is a part the message must contain. An empty one is found in any message, so the
    // line on another group's table checks the refusal alone.
    const struct {
        const char* statement;
        const char* says;
    } cases[] = {
        {"INSERT INTO sales VALUES('x', 1)", "Only reading statements"},
        {"DELETE FROM sales", "Only reading statements"},
        {"DROP TABLE sales", "Only reading statements"},
        {"CREATE TABLE x(a int)", "Only reading statements"},
        {"UPDATE sales SET amount = 0", "Only reading statements"},
        {"SELECT * FROM sales; DELETE FROM sales", "Only one statement"},
        {"SELECT * FROM sales; SELECT 1", "Only one statement"},
        {"   ", "empty"},
        {"SELEC nonsense", "does not read"},
        {"SELECT * FROM secrets", ""}, // another group's table is not there to read
        {"SELECT * FROM nowhere", "does not read"},
    };
    for (const auto& c : cases) {
        const std::string error = Refusal(c.statement);
        EXPECT_NE(error.find(c.says), std::string::npos) << c.statement << " -> " << error;
    }
    // The table is untouched by all of it.
    MiniFrad result;
    std::string error;
    // One semicolon at the end is allowed and does not make a second statement. The count of 3
    // shows that none of the refused statements changed the table.
    ASSERT_TRUE(store->Query("main", "SELECT count(*) FROM sales;", QueryLimits{}, result, error)) << error;
    EXPECT_EQ(Cells(result), (Rows{{"3"}}));
    EXPECT_FALSE(store->Query("nogroup", "SELECT 1", QueryLimits{}, result, error));
    EXPECT_NE(error.find("No such database"), std::string::npos) << error;
}

TEST_P(StoreStatements, ReadWithJoinsAggregatesAndCommonTableExpressions)
{
    MiniFrad result;
    std::string error;
    // The statement begins with WITH and ends in a space and a semicolon, so the guard must not
    // take SELECT for the only way a reading statement can start.
    ASSERT_TRUE(store->Query("main",
                             "WITH t AS (SELECT region, amount FROM sales) SELECT region, sum(amount) AS total, "
                             "count(*) AS n, upper(region) AS big FROM t GROUP BY region ORDER BY region ;",
                             QueryLimits{}, result, error))
        << error;
    ASSERT_TRUE(result.Validate(true));
    EXPECT_EQ(result.ColNames, (std::vector<std::string>{"region", "total", "n", "big"}));
    // The sum of a real column stays real and a count is a 64-bit integer on either engine. North
    // has 10 + 4 = 14 over two rows, south 2.5 over one.
    EXPECT_EQ(result.ColTypes, (std::vector<int32_t>{TypeText, TypeBigFloat, TypeBigInt, TypeText}));
    EXPECT_EQ(Cells(result), (Rows{{"north", "14", "2", "NORTH"}, {"south", "2.5", "1", "SOUTH"}}));
}

TEST_P(StoreStatements, LimitsEndRunawayStatementsWithAnErrorThatSaysSo)
{
    QueryLimits rows;
    rows.maxRows = 2;
    // The table has three rows and the limit is two. The result is refused with the limit's own
    // message and not silently cut.
    EXPECT_EQ(Refusal("SELECT * FROM sales", rows), DataServer::RowLimitText(2));

    QueryLimits bytes;
    bytes.maxBytes = 100;
    // A thousand numbers need more than 100 bytes, while neither their rows nor their time come
    // near a limit, so the bound on bytes must be the one that answers.
    EXPECT_EQ(Refusal("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                      "SELECT i FROM n LIMIT 1000",
                      bytes),
              DataServer::ByteLimitText(100));

    QueryLimits time;
    time.maxTime = std::chrono::milliseconds(200);
    // The recursion has no end and the count would give its single row only after it. No limit on
    // rows or bytes can strike, which leaves the time to end it.
    EXPECT_EQ(Refusal("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                      "SELECT count(*) FROM n",
                      time),
              DataServer::TimeLimitText(std::chrono::milliseconds(200)));

    // The client's own limit cuts the rows without an error.
    QueryLimits take;
    // The same limit on rows that was refused above. With takeRows at the same number the
    // statement succeeds with two rows.
    take.maxRows = 2;
    take.takeRows = 2;
    MiniFrad result;
    std::string error;
    ASSERT_TRUE(store->Query("main", "SELECT * FROM sales", take, result, error)) << error;
    EXPECT_EQ(result.NbRows, 2);
    // 0 means no rows and not "no limit". The statement still succeeds and gives its column names,
    // so a client can ask for the columns alone.
    take.takeRows = 0;
    ASSERT_TRUE(store->Query("main", "SELECT * FROM sales", take, result, error)) << error;
    EXPECT_EQ(result.NbRows, 0);
    EXPECT_EQ(result.ColNames, (std::vector<std::string>{"region", "amount"}));
}

// One call of a function whose cost grows with the product of its
// arguments' lengths, or with one argument up to the store's limit on a
// value's length, ends by the statement's time limit: SQLite checks its
// deadline only between calls, so such a function must look at it itself;
// the PostgreSQL store refuses the calls the database would not interrupt
// (their multiplying argument no short constant), and cancels the rest. The
// inputs are small and the limit tiny: SQLite's own trim needs some
// seconds for the first.
TEST_P(StoreStatements, OneCallOfAFunctionEndsByTheTimeLimitWhateverItsArguments)
{
    const bool sqlite = GetParam() == StoreKind::Sqlite;
    // A set of lead bytes followed by ever more continuation bytes, then 'a':
    // a character of every length up to 300, and the text's own last.
    std::string lengths = "CAST(X'";
    // Builds the hexadecimal digits of the set: k = 0 adds C3, k = 1 adds C380, k = 2 adds C38080,
    // and so on. A trim must compare the text with characters of 300 different lengths, so one
    // that only handles characters of equal length quickly is caught too.
    for (int k = 0; k < 300; ++k)
        lengths += "C3" + [&] { std::string more; for (int i = 0; i < k; ++i) more += "80"; return more; }();
    lengths += "61' AS TEXT)";
    // The engines get lists of their own, since they make long texts with different functions:
    // printf with a repeated character in SQLite, repeat in PostgreSQL.
    const std::vector<std::string> worst =
        sqlite ? std::vector<std::string>{
                     "SELECT length(trim(printf('%.*c', 1000000, 'a'), printf('%.*c', 10000, 'b') || 'a'))",
                     "SELECT length(ltrim(printf('%.*c', 1000000, 'a'), printf('%.*c', 10000, 'b') || 'a'))",
                     "SELECT length(rtrim(printf('%.*c', 1000000, 'a'), printf('%.*c', 10000, 'b') || 'a'))",
                     "SELECT length(trim(printf('%.*c', 1000000, 'a'), " + lengths + "))",
                     "SELECT length(rtrim(printf('%.*c', 1000000, 'a'), " + lengths + "))",
                     // Linear in what they make, which the length limit bounds.
                     "SELECT length(printf('%.*c%.*c', 2000000, 'a', 2000000, 'b'))",
                     "SELECT length(format('%.2000000f', 1.0))", "SELECT length(printf('%2000000d', 1))",
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                     "SELECT length(group_concat(printf('%.*c', 20000, 'a'), printf('%.*c', 20000, 'b'))) FROM n",
                 }
               : std::vector<std::string>{
                     "SELECT length(btrim(repeat('a', 200000), repeat('b', 5000) || 'a'))",
                     "SELECT length(ltrim(repeat('a', 200000), repeat('b', 5000) || 'a'))",
                     "SELECT length(rtrim(repeat('a', 200000), repeat('b', 5000) || 'a'))",
                     "SELECT length(format('%s', repeat('a', 2000000)))",
                     "SELECT length(string_agg(repeat('a', 20000), repeat('b', 20000))) FROM generate_series(1, 100)",
                 };
    QueryLimits limits;
    // The time is 100 ms, but the check below allows 5 s. It tells a call that was ended from one
    // that ran to its end, not how closely the deadline is met.
    limits.maxTime = std::chrono::milliseconds(100);
    for (const std::string& statement : worst) {
        MiniFrad result;
        std::string error;
        const auto sent = std::chrono::steady_clock::now();
        const bool read = store->Query("main", statement, limits, result, error);
        const auto took = std::chrono::steady_clock::now() - sent;
        // Messages show the first 120 characters only, because the statements that use lengths run
        // to more than 90,000.
        EXPECT_LT(took, std::chrono::seconds(5)) << statement.substr(0, 120);
        // A statement that finishes within the 5 s is fine as well. If it fails, the reason must
        // be the time limit, a value grown too big or, on PostgreSQL only, the refusal of a call
        // the database could not stop; any other error would mean that the statement never put the
        // limit to the test.
        if (!read)
            EXPECT_TRUE(error == DataServer::TimeLimitText(limits.maxTime) || error.find("too big") != std::string::npos ||
                        (!sqlite && error.find("PostgreSQL could not stop it") != std::string::npos))
                << statement.substr(0, 120) << ": " << error;
    }
}

// Runs each StoreCases body once for SQLite and once for PostgreSQL. GetParam() in a body gives
// the kind, and StoreKindName makes the test's name from it.
INSTANTIATE_TEST_SUITE_P(Stores, StoreCases, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         dstest::StoreKindName);
// The statements suite needs a line of its own, as gtest ties the values to one suite. A new kind
// of store must be added to both.
INSTANTIATE_TEST_SUITE_P(Stores, StoreStatements, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         dstest::StoreKindName);

} // namespace
