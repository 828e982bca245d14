/*
 * Isolates the zeros of a polynomial given by Bernstein coefficients, halving its interval until a
 * piece shows a single sign change or is narrow enough. Coefficients of one strict sign prove that
 * a piece has no zero, and it is dropped. The lower half is always taken first, so slots are
 * appended in increasing order.
 */
#include "qel/utils/detail/CompleteSearch.h"

namespace qel_detail {
namespace complete {

namespace {

int signOf(double x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }

// Where the control polygon first crosses zero, as a fraction of the interval.
double polygonRoot(std::vector<double> const& c)
{
    const size_t n = c.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        if (c[i] == 0.0)
            return double(i) / double(n);
        // For 2, -2, -4 the first leg crosses at 2 / (2 + 2) = 0.5 of its length, which is 0.25 of
        // the interval.
        if (signOf(c[i]) * signOf(c[i + 1]) < 0)
            return (double(i) + c[i] / (c[i] - c[i + 1])) / double(n);
    }
    return c[n] == 0.0 ? 1.0 : 0.5;
}

} // namespace

bool bernsteinSlots(std::vector<double> const& coefficients, double t0, double t1, double minWidth,
                    std::vector<Slot>& slots)
{
    // A function that hugs zero over a stretch would halve without end.
    long budget = 4000;
    struct Piece {
        std::vector<double> c;
        double lo, hi;
    };
    if (coefficients.size() < 2)
        return true;
    std::vector<Piece> stack;
    stack.push_back(Piece{coefficients, t0, t1});
    std::vector<double> work;
    while (!stack.empty()) {
        // On false, slots holds only what was found before the budget ran out.
        if (--budget < 0)
            return false;
        Piece top = std::move(stack.back());
        stack.pop_back();
        std::vector<double> const& c = top.c;
        const size_t n = c.size() - 1;
        bool positive = true, negative = true;
        int changes = 0, last = 0;
        double scale = 0.0;
        for (double x : c) {
            positive = positive && x > 0.0;
            negative = negative && x < 0.0;
            const int s = signOf(x);
            // Zeros are passed over, so 1, 0, -1 counts as one change.
            if (s != 0) {
                if (last != 0 && s != last)
                    ++changes;
                last = s;
            }
            scale = std::fmax(scale, std::fabs(x));
        }
        if (positive || negative || !std::isfinite(scale))
            continue;
        const double width = top.hi - top.lo;
        // Both ends must be nonzero, so a piece with a zero end coefficient is halved further,
        // down to minWidth. A zero exactly on a split point therefore gets a slot on each side of
        // it.
        const bool single = changes == 1 && signOf(c[0]) * signOf(c[n]) < 0;
        if (single || width <= minWidth || scale == 0.0) {
            slots.push_back(Slot{top.lo, top.hi, top.lo + polygonRoot(c) * width});
            continue;
        }
        // de Casteljau at the middle; the upper half goes on the stack first.
        Piece low{std::vector<double>(n + 1), top.lo, 0.5 * (top.lo + top.hi)};
        Piece high{std::vector<double>(n + 1), low.hi, top.hi};
        work = c;
        low.c[0] = work[0];
        high.c[n] = work[n];
        for (size_t r = 1; r <= n; ++r) {
            for (size_t i = 0; i + r <= n; ++i)
                work[i] = 0.5 * (work[i] + work[i + 1]);
            low.c[r] = work[0];
            high.c[n - r] = work[n - r];
        }
        stack.push_back(std::move(high));
        stack.push_back(std::move(low));
    }
    return true;
}

} // namespace complete
} // namespace qel_detail
