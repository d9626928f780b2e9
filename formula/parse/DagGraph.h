// A plain directed graph over the vertices 0..V-1 with a depth-first
// topological order; it knows nothing about cells or formulas.
#pragma once

#include <cstdint>
#include <stack>
#include <vector>

class DagGraph {
public:
    explicit DagGraph(int V);

    // Edge v -> w; both must lie in 0..V-1.
    void AddEdge(int v, int w);

    // Pushes every vertex once onto `out` (given empty): popping from the top
    // yields v before w for every edge v -> w of an acyclic graph. Start
    // vertices are tried in increasing number and edges in insertion order.
    // Cycles are not reported; one edge of each runs against the order.
    void TopologicalSort(std::stack<int>& out) const;
    // The visit of one vertex: everything reachable from v that is not yet
    // visited is pushed, then v. `visited` has one flag per vertex.
    void TopologicalSortUtil(int v, bool* visited, std::stack<int>& out) const;

    // Reverses `s` in place (the old bottom becomes the top).
    static void Reverse(std::stack<int>& s);
    // Puts x under all elements of `s`, keeping their order.
    static void InsertAtBottom(std::stack<int>& s, int x);

    int VertexCount() const { return V; }

private:
    int V;
    // Adjacency lists as linked lists in arrays, one node per edge, so adding
    // an edge allocates nothing per vertex: first/last edge of each vertex,
    // then the target and the next edge of each edge (-1 ends a list).
    std::vector<int32_t> head;
    std::vector<int32_t> tail;
    std::vector<int32_t> edgeTo;
    std::vector<int32_t> edgeNext;
};
