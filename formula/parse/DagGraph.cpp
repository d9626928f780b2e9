// Depth-first topological order with an explicit stack, so a chain of a
// million formula cells does not exhaust the thread's stack.
#include "formula/parse/DagGraph.h"

#include <memory>
#include <utility>

DagGraph::DagGraph(int vertices) : V(vertices < 0 ? 0 : vertices), head(V, -1), tail(V, -1) {}

void DagGraph::AddEdge(int v, int w)
{
    const int32_t e = int32_t(edgeTo.size());
    edgeTo.push_back(w);
    edgeNext.push_back(-1);
    if (tail[v] < 0) head[v] = e;
    else edgeNext[tail[v]] = e;
    tail[v] = e;
}

void DagGraph::TopologicalSortUtil(int v, bool* visited, std::stack<int>& out) const
{
    // Each frame is a vertex and the next edge of its list still to walk;
    // this reproduces the order of the recursive visit exactly.
    std::vector<std::pair<int, int32_t>> frames;
    visited[v] = true;
    frames.emplace_back(v, head[v]);
    while (!frames.empty()) {
        auto& [u, edge] = frames.back();
        while (edge >= 0 && visited[edgeTo[edge]]) edge = edgeNext[edge];
        if (edge < 0) {
            out.push(u);
            frames.pop_back();
            continue;
        }
        const int w = edgeTo[edge];
        edge = edgeNext[edge];
        visited[w] = true;
        frames.emplace_back(w, head[w]); // may reallocate: u and edge are not used after this
    }
}

void DagGraph::TopologicalSort(std::stack<int>& out) const
{
    std::unique_ptr<bool[]> flags(new bool[V]());
    bool* visited = flags.get();
    for (int i = 0; i < V; ++i)
        if (!visited[i]) TopologicalSortUtil(i, visited, out);
}

void DagGraph::Reverse(std::stack<int>& s)
{
    std::vector<int> items;
    items.reserve(s.size());
    while (!s.empty()) {
        items.push_back(s.top());
        s.pop();
    }
    for (int x : items) s.push(x); // the old top goes in first and ends at the bottom
}

void DagGraph::InsertAtBottom(std::stack<int>& s, int x)
{
    std::vector<int> items;
    items.reserve(s.size());
    while (!s.empty()) {
        items.push_back(s.top());
        s.pop();
    }
    s.push(x);
    for (auto it = items.rbegin(); it != items.rend(); ++it) s.push(*it);
}
