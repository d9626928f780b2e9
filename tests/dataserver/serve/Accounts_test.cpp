// Accounts: salted slow hashes only, the first administrator and its
// password file, and the slowing of repeated failed sign-ins.
#include "DataServerFixture.h"

#include "dataserver/store/Accounts.h"

#include <sys/stat.h>

namespace {

// HashPassword and VerifyPassword are checked as a pair: two hashes of one password differ, so a
// check has to work from the salt held in the stored text and can't compare fresh hashes.
TEST(Accounts, PasswordsAreKeptAsSaltedHashes)
{
    const std::string hash = DataServer::HashPassword("correct horse");
    EXPECT_EQ(hash.rfind("scrypt$15$8$1$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("correct horse"), std::string::npos);
    EXPECT_NE(DataServer::HashPassword("correct horse"), hash) << "each hash has its own salt";
    EXPECT_TRUE(DataServer::VerifyPassword("correct horse", hash));
    // A trailing space makes a different password: nothing is trimmed before hashing.
    EXPECT_FALSE(DataServer::VerifyPassword("correct horse ", hash));
    EXPECT_FALSE(DataServer::VerifyPassword("", hash));
    // A stored value that can't be used has to fail the check, not match or throw: empty text, the
    // password itself in the clear, odd fields, and a real hash short of its last character.
    for (const std::string& bad : {std::string(), std::string("correct horse"), std::string("scrypt$15$8$1$zz$00"),
                                   std::string("scrypt$40$8$1$00$00"), hash.substr(0, hash.size() - 1)})
        EXPECT_FALSE(DataServer::VerifyPassword("correct horse", bad)) << bad;
}

TEST(Accounts, TheDecoyHashCostsWhatAStoredHashCostsAndTakesNoPassword)
{
    const std::string& decoy = DataServer::DecoyHash();
    EXPECT_EQ(decoy.rfind("scrypt$15$8$1$", 0), 0u) << decoy;
    // Equal length, like the equal prefix, keeps the decoy in the same form as a stored hash, so
    // VerifyPassword takes the same path for both.
    EXPECT_EQ(decoy.size(), DataServer::HashPassword("x").size());
    EXPECT_EQ(&DataServer::DecoyHash(), &decoy) << "made once";
    // The count is read after the hashing above and compared as a difference, so earlier checks in
    // the same process don't matter. The empty guess has to add one too.
    const uint64_t checks = DataServer::PasswordChecks();
    for (const std::string& guess : {std::string(), std::string("admin"), std::string("password")})
        EXPECT_FALSE(DataServer::VerifyPassword(guess, decoy)) << guess;
    EXPECT_EQ(DataServer::PasswordChecks(), checks + 3) << "each guess is worked through scrypt";
}

class FirstStart : public dstest::StoreFixture {};

TEST_F(FirstStart, MakesTheAdministratorOnceWithAPrivatePasswordFile)
{
    std::string password, error;
    ASSERT_TRUE(DataServer::EnsureAdministrator(store, folder, password, error)) << error;
    ASSERT_EQ(password.size(), 20u);
    DataServer::UserRecord admin;
    ASSERT_TRUE(store.FindUser("admin", admin));
    // The first account in an empty store gets id 0, so 0 is a real id and can't mean "no user".
    EXPECT_EQ(admin.id, 0);
    EXPECT_EQ(admin.access, DataServer::Access::Admin);
    EXPECT_TRUE(DataServer::VerifyPassword(password, admin.passwordHash));
    const std::filesystem::path file = folder / DataServer::kPasswordFile;
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(tarvo::test::ReadFile(file).find("password: " + password), std::string::npos);

    std::string again;
    // A second call still succeeds; the empty password is how a caller tells that no account was
    // made.
    ASSERT_TRUE(DataServer::EnsureAdministrator(store, folder, again, error)) << error;
    EXPECT_TRUE(again.empty()) << "accounts exist: nothing is made or printed";
    EXPECT_EQ(store.Users().size(), 1u);
}

TEST(SignInThrottle, SlowsRepeatedFailuresByNameAndByAddressAndForgetsThemOnlyWithTime)
{
    DataServer::SignInThrottle throttle;
    double now = 1000;
    // The clock reads now by reference, so adding to it moves the throttle's time without
    // sleeping.
    throttle.SetClock([&] { return now; });
    std::vector<int64_t> waits;
    // A new address each time keeps every address count at one, so only the name's count grows:
    // three failures are free, the fourth waits 1000 ms, and each later one doubles that.
    for (int i = 0; i < 6; ++i)
        waits.push_back(throttle.Failed("Ann", "10.0.0." + std::to_string(i)).count());
    EXPECT_EQ(waits, (std::vector<int64_t>{0, 0, 0, 1000, 2000, 4000}));
    EXPECT_EQ(throttle.Failed("ann", "10.0.1.1").count(), 8000) << "names compare without case";
    // One address guessing across many names is slowed on its own, past ten.
    waits.clear();
    // Here each name fails once and the address count alone sets the wait: the eleventh failure
    // gives 1000 ms, the twelfth 2000.
    for (int i = 0; i < 12; ++i)
        waits.push_back(throttle.Failed("name" + std::to_string(i), "10.9.9.9").count());
    EXPECT_EQ(waits, (std::vector<int64_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000, 2000}));
    // Time forgives: a failure a minute.
    now += 3 * DataServer::SignInThrottle::kForgetSeconds;
    EXPECT_EQ(throttle.Failed("ann", "10.0.2.1").count(), 2000) << "7 failures less 3 forgiven, plus this one";
    // At a failure a minute, an hour clears more than the five still counted; the count stops at
    // zero, so this failure is the first again.
    now += 3600;
    EXPECT_EQ(throttle.Failed("ann", "10.0.2.1").count(), 0);
    EXPECT_EQ(DataServer::SignInThrottle::DelayAfter(100).count(), 30000);
    // A server told to wait less scales every wait, its longest too.
    const std::chrono::milliseconds first{100};
    // The longest wait is thirty times the first: eight failures give 100 * 16 = 1600 ms, while
    // nine would give 3200 and are held to 3000.
    const std::pair<int, int64_t> scaled[] = {{3, 0}, {4, 100}, {5, 200}, {8, 1600}, {9, 3000}, {100, 3000}};
    for (const auto& [failures, ms] : scaled)
        EXPECT_EQ(DataServer::SignInThrottle::DelayAfter(failures, 0, first).count(), ms) << failures;
    DataServer::SignInThrottle quick(nullptr, first);
    for (int i = 0; i < 4; ++i)
        quick.Failed("bo", "10.0.3." + std::to_string(i));
    EXPECT_EQ(quick.Failed("bo", "10.0.3.9").count(), 200);
}

TEST(SignInThrottle, HugeAndCountlessNamesKeepItsMemoryBounded)
{
    DataServer::SignInThrottle throttle;
    // A megabyte name is counted as the longest name an account may have.
    const std::string huge(1 << 20, 'x');
    // The key is two characters followed by the name cut to 128.
    EXPECT_EQ(DataServer::SignInThrottle::NameKey(huge).size(), 2u + 128u);
    EXPECT_EQ(DataServer::SignInThrottle::NameKey(huge), DataServer::SignInThrottle::NameKey(huge + "y"));
    // These names differ only past the cut, so all four count under one key, and the fifth failure
    // below waits 2000 ms although its address is new.
    for (int i = 0; i < 4; ++i)
        throttle.Failed(huge + std::to_string(i), "10.0.0.1");
    EXPECT_EQ(throttle.Failed(huge, "10.0.0.2").count(), 2000) << "the cut names are one name";
    // More distinct names than the table holds force entries out, while the one address fails
    // every time. If its entry were dropped as well, its count would restart and the last wait
    // would fall short of the full 30000 ms.
    for (size_t i = 0; i < DataServer::SignInThrottle::kMaxEntries + 10; ++i)
        throttle.Failed("n" + std::to_string(i), "10.0.0.3");
    EXPECT_LE(throttle.Entries(), DataServer::SignInThrottle::kMaxEntries);
    // The address kept on failing: it is among the recent counts, and slowed.
    EXPECT_EQ(throttle.Failed("someone", "10.0.0.3").count(), 30000);
}

} // namespace
