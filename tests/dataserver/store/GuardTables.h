// The group's tables the guard's tests read, as the PostgreSQL store tells
// them: their columns, and which of those hold numbers.
#pragma once

#include "dataserver/store/PostgresGrammar.h"

namespace guardtest {

inline DataServer::ReaderTables GuardTables()
{
    DataServer::ReaderTables tables;
    tables.schema = "tarvo_g_main";
    tables.tables["sales"].columns = {"region", "amount", "id", "notes"};
    tables.tables["sales"].numbers = {"amount", "id"};
    tables.tables["lineitem"].columns = {"l_orderkey", "l_quantity", "l_extendedprice", "l_discount", "l_tax",
                                         "l_returnflag", "l_comment"};
    tables.tables["lineitem"].numbers = {"l_orderkey", "l_quantity", "l_extendedprice", "l_discount", "l_tax"};
    return tables;
}

} // namespace guardtest
