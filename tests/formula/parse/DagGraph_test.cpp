// The dependency graph's topological order and its two stack helpers.
#include <gtest/gtest.h>

#include <random>
#include <stack>
#include <utility>
#include <vector>

#include "formula/parse/DagGraph.h"

namespace {

// Takes the stack by value, so the popping empties a copy and the caller's stack keeps its
// elements. Index 0 of the result is the top, which is the vertex that comes first in the sorted
// order.
std::vector<int> FromTop(std::stack<int> s)
{
    std::vector<int> out;
    for (; !s.empty(); s.pop()) out.push_back(s.top());
    return out;
}

// The inverse of FromTop: pushing from the back leaves the first element on top. {1, 2, 3} is
// pushed as 3, 2, 1 and read back as {1, 2, 3}.
std::stack<int> StackFromTop(const std::vector<int>& fromTop)
{
    std::stack<int> s;
    for (auto it = fromTop.rbegin(); it != fromTop.rend(); ++it) s.push(*it);
    return s;
}

TEST(DagGraph, Orders)
{
    const struct {
        const char* name;
        int V;
        std::vector<std::pair<int, int>> edges;
        // A vertex is pushed once its successors are done, so the last one finished is on top. In
        // "example" vertex 0 finishes 1, then 2, then itself, and 3 follows: pushed 1, 2, 0, 3,
        // read from the top as 3, 0, 2, 1.
        std::vector<int> fromTop;
    } cases[] = {
        {"empty", 0, {}, {}},
        {"no_edges", 4, {}, {3, 2, 1, 0}},
        {"example", 4, {{0, 1}, {0, 2}, {3, 1}}, {3, 0, 2, 1}},
        {"chain", 3, {{0, 1}, {1, 2}}, {0, 1, 2}},
        {"self_and_repeated_edges", 3, {{0, 1}, {0, 1}, {1, 1}, {1, 2}}, {0, 1, 2}},
        {"cycle", 2, {{0, 1}, {1, 0}}, {0, 1}},
        {"later_edges_popped_first", 4, {{0, 3}, {0, 1}, {1, 2}}, {0, 1, 2, 3}},
        {"reverse_chain", 4, {{3, 2}, {2, 1}, {1, 0}}, {3, 2, 1, 0}},
    };
    for (const auto& c : cases) {
        DagGraph g(c.V);
        for (auto [v, w] : c.edges) g.AddEdge(v, w);
        std::stack<int> out;
        g.TopologicalSort(out);
        EXPECT_EQ(FromTop(out), c.fromTop) << c.name;
        // Sorting leaves the graph unchanged.
        std::stack<int> again;
        g.TopologicalSort(again);
        EXPECT_EQ(FromTop(again), c.fromTop) << c.name;
    }
}

// The recursive visit written out, to compare the explicit-stack order with.
void Visit(const std::vector<std::vector<int>>& adj, int v, std::vector<bool>& seen, std::stack<int>& out)
{
    // Marked before the loop, so a self edge or a cycle finds v already seen and the recursion
    // ends.
    seen[v] = true;
    for (int w : adj[v])
        if (!seen[w]) Visit(adj, w, seen, out);
    // Pushed only after everything newly reached from v, which puts v above it.
    out.push(v);
}

TEST(DagGraph, MatchesTheRecursiveVisitOnRandomGraphs)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        // At least one vertex, since rng() % V needs a nonzero divisor. Up to 3 * V - 1 edges are
        // drawn freely, so self edges, repeats and cycles can occur.
        const int V = 1 + int(rng() % 60);
        const int E = int(rng() % (3 * V));
        DagGraph g(V);
        std::vector<std::vector<int>> adj(V);
        for (int e = 0; e < E; ++e) {
            const int v = int(rng() % V), w = int(rng() % V);
            g.AddEdge(v, w);
            // Must follow the same edge order as AddEdge: the neighbour order decides which of
            // several valid orders comes out, and the test compares the exact one.
            adj[v].push_back(w);
        }
        std::stack<int> expected;
        std::vector<bool> seen(V, false);
        for (int i = 0; i < V; ++i)
            if (!seen[i]) Visit(adj, i, seen, expected);
        std::stack<int> got;
        g.TopologicalSort(got);
        EXPECT_EQ(FromTop(got), FromTop(expected)) << "round " << round;
    }
}

TEST(DagGraph, LongChainDoesNotExhaustTheStack)
{
    // A recursive visit would nest a million calls here. The chain has just one valid order, 0, 1,
    // 2 and so on, so each popped value can be checked exactly.
    const int V = 1'000'000;
    DagGraph g(V);
    for (int v = 0; v + 1 < V; ++v) g.AddEdge(v, v + 1);
    std::stack<int> out;
    g.TopologicalSort(out);
    // Fatal on a mismatch, because top() on an empty stack is undefined.
    ASSERT_EQ(out.size(), size_t(V));
    for (int expected = 0; expected < V; ++expected) {
        ASSERT_EQ(out.top(), expected);
        out.pop();
    }
}

TEST(DagGraph, AcyclicOrderRespectsEveryEdge)
{
    std::mt19937 rng(11);
    const int V = 500;
    DagGraph g(V);
    std::vector<std::pair<int, int>> edges;
    for (int e = 0; e < 2000; ++e) {
        int v = int(rng() % V), w = int(rng() % V);
        // A self edge could not meet the final check, as no rank is less than itself.
        if (v == w) continue;
        if (v > w) std::swap(v, w); // low to high keeps it acyclic
        g.AddEdge(v, w);
        edges.emplace_back(v, w);
    }
    std::stack<int> out;
    g.TopologicalSort(out);
    std::vector<int> rank(V, -1);
    int k = 0;
    // rank[v] is the place at which v is popped, so an edge v->w needs rank[v] below rank[w].
    for (int v : FromTop(out)) rank[v] = k++;
    for (auto [v, w] : edges) EXPECT_LT(rank[v], rank[w]) << v << "->" << w;
}

TEST(DagGraph, VisitOfOneVertex)
{
    DagGraph g(4);
    g.AddEdge(1, 2);
    g.AddEdge(2, 3);
    // One flag per vertex, owned by the caller. The visit from 1 reaches 2 and 3 and must leave 0
    // unmarked.
    bool visited[4] = {false, false, false, false};
    std::stack<int> out;
    g.TopologicalSortUtil(1, visited, out);
    EXPECT_EQ(FromTop(out), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(visited[0]);
    EXPECT_TRUE(visited[3]);
}

TEST(DagGraph, StackHelpers)
{
    std::stack<int> s = StackFromTop({1, 2, 3});
    DagGraph::Reverse(s);
    EXPECT_EQ(FromTop(s), (std::vector<int>{3, 2, 1}));

    std::stack<int> empty;
    DagGraph::Reverse(empty);
    EXPECT_TRUE(empty.empty());
    DagGraph::InsertAtBottom(empty, 9);
    EXPECT_EQ(FromTop(empty), (std::vector<int>{9}));

    std::stack<int> t = StackFromTop({4, 5});
    DagGraph::InsertAtBottom(t, 6);
    EXPECT_EQ(FromTop(t), (std::vector<int>{4, 5, 6}));
}

} // namespace
