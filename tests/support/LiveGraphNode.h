// A live sheet's node in a data graph as the scan of its code leaves it: the
// sheet's node, then CONNECT(alias, database) and the SQL parts below it, for
// tests that run a live sheet's read without a sheet or a server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dataframe/graph/DF_Graph.h"

namespace tarvo::test {

inline void AddLiveGraphNode(GlobalGraph& graph, const std::string& name, const std::vector<std::string>& connect,
                             const std::vector<std::string>& select)
{
    const int32_t live = graph.NodeCount();
    graph.AddNode(name, 0, GGNode::Live, "");
    graph.AddNode(">Op", live, GGNode::Operation, "CONNECT");
    graph.Nodes[size_t(live) + 1].Args = connect;
    graph.AddNode(">Op", live + 1, GGNode::Operation, "SQL");
    graph.Nodes[size_t(live) + 2].Args = select;
}

} // namespace tarvo::test
