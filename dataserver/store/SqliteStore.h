// The data server's embedded store: SQLite files in one data folder. The
// accounts, groups, dashboards and assets live in "tarvo.sqlite"; each group's
// tables in "tables/<group>.sqlite" as ordinary SQL tables whose column
// types name Tarvo's column types, so any SQLite tool reads them.
#pragma once

#include "dataserver/store/DataStore.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace DataServer {

class KeptStatements;

class SqliteStore final : public Store {
public:
    // Opens (creating when missing) the store in folder; false with a
    // reason. A write, and a read of the accounts, waits up to busyWait for
    // the file while another program holds it.
    bool Open(const std::filesystem::path& folder, std::string& error,
              std::chrono::milliseconds busyWait = std::chrono::seconds(10));
    SqliteStore();
    ~SqliteStore() override;

    std::vector<std::string> Groups() override;
    bool AddGroup(const std::string& group, std::string& error) override;

    std::vector<std::string> Tables(const std::string& group) override;
    bool WriteTable(const std::string& group, const std::string& table, const MiniFrad& rows, bool replace,
                    std::string& error) override;
    bool Query(const std::string& group, const std::string& statement, const QueryLimits& limits, MiniFrad& result,
               std::string& error, const std::vector<std::string>& parameters = {}) override;
    bool QueryRows(const std::string& group, const std::string& statement, const QueryLimits& limits,
                   ResultRows& result, std::string& error, const std::vector<std::string>& parameters = {}) override;

    bool PutAssets(const std::string& group, const std::string& table, const std::vector<Asset>& assets,
                   std::string& error) override;
    bool CopyAsset(const std::string& group, const std::string& from, const std::string& to,
                   const std::string& table, std::string& error) override;
    bool GetAsset(const std::string& group, const std::string& path, char kind, std::string& bytes) override;

    bool PutDashboard(const std::string& group, const std::string& name, const std::string& document,
                      const std::vector<DashboardFile>& files, std::string& error) override;
    std::vector<DashboardEntry> Dashboards() override;
    bool RecordViewed(const std::string& group, const std::string& name, int64_t when, std::string& error) override;
    bool GetDashboard(const std::string& group, const std::string& name, std::string& document) override;
    int64_t DataVersion(const std::string& group) override;
    bool GetDashboardFile(const std::string& group, const std::string& name, const std::string& kind,
                          const std::string& file, std::string& bytes) override;

    bool AddSession(const SessionRecord& session, std::string& error, size_t* pushedOut = nullptr) override;
    bool FindSession(const std::string& digest, int64_t now, SessionRecord& session) override;
    bool PushedOutSession(const std::string& digest, int64_t now) override;
    bool RemoveSession(const std::string& digest) override;

    WidgetKept SetSessionWidget(const std::string& digest, const std::string& dashboard, const std::string& widget,
                                const std::string& value, int64_t nowMs, const WidgetBounds& bounds,
                                std::string& error) override;
    std::map<std::string, std::string> SessionWidgetValues(const std::string& digest, const std::string& dashboard,
                                                           int64_t nowMs, int64_t touchBeforeMs) override;
    int64_t SessionWidgetPairs() override;

    std::vector<UserRecord> Users() override;
    bool FindUser(const std::string& name, UserRecord& user) override;
    std::string TakeUnavailable() override;
    bool Unreachable() override;
    bool FindUserByEmail(const std::string& email, UserRecord& user) override;
    bool ChangeUsers(std::vector<UserRecord>& save, const std::vector<int64_t>& remove, std::string& error) override;
    bool AddFirstAccount(UserRecord& user, bool& added, std::string& error) override;
    bool RecordSignIn(int64_t id, const std::string& cookieHash, int64_t when, std::string& error) override;

    // The version of the SQLite the server runs on ("3.40.1").
    static std::string LibraryVersion();
    // The JSON functions a reader's statement may call, as listed for users,
    // in the order SQLite's releases brought them.
    static const std::vector<std::string>& JsonFunctions();
    // Of the names, those the linked SQLite has no function of, each tried
    // on a connection of its own: SQLite's JSON functions came in later
    // releases than some systems link (json_error_position in 3.42, the
    // jsonb forms in 3.45, json_pretty in 3.46), and a statement that calls
    // one of them there is refused as calling no such function.
    static std::vector<std::string> MissingFunctions(const std::vector<std::string>& names);
    // The log's line of the JSON functions this SQLite lacks, "" when it has all.
    static std::string MissingJsonFunctionsSaid();

    // The SQL type a column of this Tarvo type is stored with, and back
    // (a declared type of no Tarvo type maps by SQLite's affinity rules).
    static std::string SqlType(int32_t tarvoType);
    static int32_t TarvoType(const std::string& declared);

private:
    // The group's open file, under m_writeMutex; written under its lock in m_groupLocks.
    sqlite3* GroupDatabase(const std::string& group, std::string& error);
    bool SaveUserLocked(UserRecord& user, std::string& error);
    std::filesystem::path GroupFile(const std::string& group) const;

    std::filesystem::path m_folder;
    std::chrono::milliseconds m_busyWait{0};
    sqlite3* m_meta = nullptr;
    std::unique_ptr<KeptStatements> m_kept; // of m_meta
    std::mutex m_metaMutex;
    std::mutex m_writeMutex;                                   // the open group files and their locks
    std::map<std::string, std::unique_ptr<std::mutex>> m_groupLocks; // one writer per group file
    std::map<std::string, sqlite3*> m_groups;
};

} // namespace DataServer
