// The sizes of what one row of a reader's statement makes and reads, and
// the digits of its numeric arithmetic, estimated from the statement's
// text and held within their bounds.
#pragma once

#include "dataserver/store/PostgresGrammarNames.h"

#include <string>

namespace DataServer::Grammar {

// The statement's values and reads within their bounds; false with why.
bool CheckSizes(const Node& tree, Walk& walk, std::string& error);

} // namespace DataServer::Grammar
