#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

/// The search drivers of the complete intersection forms: root isolation of a function in
/// Bernstein form, and the subdivision of one piece or of a pair of pieces until every part that
/// the hulls cannot rule out is small and simple enough for a local solve.
namespace qel_detail {
namespace complete {

/// A parameter interval that holds at most one root (or has become too small to split), with the
/// start for the local solve.
struct Slot {
    double lo = 0.0, hi = 0.0, start = 0.0;
};

/// The real roots of sum c_i B_i over [t0, t1] isolated by the variation of the coefficients' signs:
/// none where all share a strict sign, one where the ends differ and the signs change once; else
/// halved, down to minWidth. False when the halving ran out of its budget (the slots then are
/// not complete).
bool bernsteinSlots(std::vector<double> const& coefficients, double t0, double t1, double minWidth,
                    std::vector<Slot>& slots);

/// The cubic in Bernstein form over one sample interval that matches f and f' at both ends.
inline std::vector<double> hermite(double f0, double d0, double f1, double d1, double h)
{
    return {f0, f0 + h * d0 / 3.0, f1 - h * d1 / 3.0, f1};
}

/// Whether a gap is down to the rounding of coordinates of the given size, so that no further
/// Newton step can shrink it.
inline bool atRounding(double gap, double size) { return gap <= 4.0 * 2.220446049250313e-16 * (1.0 + size); }

template <class P>
double sizeOf(P const& p, int dimension)
{
    double s = 0.0;
    for (int c = 0; c < dimension; ++c)
        s = std::fabs(p[c]) > s ? std::fabs(p[c]) : s;
    return s;
}

/// One entry per crossing: sorted stably by less, of the entries that same() pairs with an
/// earlier kept one none stays; the first of each group does.
template <class T, class Less, class Same>
void keepFirst(std::vector<T>& entries, Less const& less, Same const& same)
{
    std::stable_sort(entries.begin(), entries.end(), less);
    std::vector<T> kept;
    for (T const& x : entries) {
        bool repeated = false;
        for (T const& k : kept)
            repeated = repeated || same(x, k);
        if (!repeated)
            kept.push_back(x);
    }
    entries.swap(kept);
}

/// The pieces a whole search may visit: overlapping or touching geometry (infinitely many
/// crossings) would otherwise halve without end. A search that runs out reports it, and its caller
/// falls back to the samples.
struct Budget {
    long left = 30000;
    bool spend() { return --left >= 0; }
};

/// Subdivision of one piece: excluded(piece) rules it out, settled(piece, depth) says it is ready
/// for a local solve, emit(piece) takes it, split(piece, a, b) halves it. Pieces go depth first,
/// the lower half before the upper one, so that emits follow the parameter order. False when the
/// budget ran out.
template <class Piece, class Excluded, class Settled, class Emit, class Split>
bool subdivide(Piece const& root, int maxDepth, Budget& budget, Excluded const& excluded, Settled const& settled,
               Emit const& emit, Split const& split)
{
    if (excluded(root))
        return true;
    std::vector<std::pair<Piece, int>> stack;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
        if (!budget.spend())
            return false;
        std::pair<Piece, int> top = std::move(stack.back());
        stack.pop_back();
        if (top.second >= maxDepth || settled(top.first, top.second)) {
            emit(top.first);
            continue;
        }
        Piece low, high;
        split(top.first, low, high);
        if (!excluded(high))
            stack.emplace_back(std::move(high), top.second + 1);
        if (!excluded(low))
            stack.emplace_back(std::move(low), top.second + 1);
    }
    return true;
}

/// Subdivision of a pair: excluded(a, b) rules the pair out, settled(a, b, depth) makes it ready,
/// emit(a, b) takes it (or declines it with false, to have it halved on; a pair at the depth limit
/// is taken whatever it says), and splitFirst(a, b) tells which piece to halve. False when the budget ran
/// out.
template <class A, class B, class Excluded, class Settled, class Emit, class SplitA, class SplitB, class First>
bool subdividePair(A const& a, B const& b, int maxDepth, Budget& budget, Excluded const& excluded,
                   Settled const& settled, Emit const& emit, SplitA const& splitA, SplitB const& splitB,
                   First const& splitFirst)
{
    struct Entry {
        A a;
        B b;
        int depth;
    };
    // Most pairs are ruled out at once: no stack for them.
    if (excluded(a, b))
        return true;
    // Pairs go on the stack only when they are not ruled out.
    std::vector<Entry> stack;
    stack.push_back(Entry{a, b, 0});
    while (!stack.empty()) {
        if (!budget.spend())
            return false;
        Entry top = std::move(stack.back());
        stack.pop_back();
        // emit() may decline a settled pair (its solve failed on pieces still large): halved on.
        if (top.depth >= maxDepth) {
            emit(top.a, top.b);
            continue;
        }
        if (settled(top.a, top.b, top.depth) && emit(top.a, top.b))
            continue;
        if (splitFirst(top.a, top.b)) {
            A low, high;
            splitA(top.a, low, high);
            if (!excluded(high, top.b))
                stack.push_back(Entry{std::move(high), top.b, top.depth + 1});
            if (!excluded(low, top.b))
                stack.push_back(Entry{std::move(low), std::move(top.b), top.depth + 1});
        } else {
            B low, high;
            splitB(top.b, low, high);
            if (!excluded(top.a, high))
                stack.push_back(Entry{top.a, std::move(high), top.depth + 1});
            if (!excluded(top.a, low))
                stack.push_back(Entry{std::move(top.a), std::move(low), top.depth + 1});
        }
    }
    return true;
}

} // namespace complete
} // namespace qel_detail
