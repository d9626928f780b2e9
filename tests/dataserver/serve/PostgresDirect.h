// A connection of a test's own to a PostgreSQL database, beside the store's.
#pragma once

#include <libpq-fe.h>

#include <string>
#include <vector>

namespace dstest {

class Direct {
public:
    explicit Direct(const std::string& location) : m_connection(PQconnectdb(location.c_str()))
    {
        PQsetNoticeProcessor(m_connection, [](void*, const char*) {}, nullptr);
    }
    ~Direct() { PQfinish(m_connection); }
    Direct(const Direct&) = delete;
    Direct& operator=(const Direct&) = delete;
    bool Ok() const { return PQstatus(m_connection) == CONNECTION_OK; }
    // Every value of the result, row by row; {{"ERROR", message}} on failure.
    std::vector<std::vector<std::string>> Run(const std::string& sql)
    {
        PGresult* result = PQexec(m_connection, sql.c_str());
        std::vector<std::vector<std::string>> out;
        if (PQresultStatus(result) != PGRES_TUPLES_OK && PQresultStatus(result) != PGRES_COMMAND_OK)
            out = {{"ERROR", PQresultErrorMessage(result)}};
        for (int r = 0; r < PQntuples(result); ++r) {
            out.emplace_back();
            for (int c = 0; c < PQnfields(result); ++c)
                out.back().push_back(PQgetisnull(result, r, c) ? "<null>" : PQgetvalue(result, r, c));
        }
        PQclear(result);
        return out;
    }

private:
    PGconn* m_connection;
};

} // namespace dstest
