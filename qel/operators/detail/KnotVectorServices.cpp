#include "qel/operators/detail/KnotVectorServices.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qel_detail {

namespace {

// Link parameters within this of a knot snap onto it when the links are exact.
constexpr double EXACT_LINK_SNAP = 1.1920928955078125e-7;
// Share of its span within which a link parameter snaps onto a knot otherwise.
constexpr double LINK_SNAP_SHARE = 0.01;

// A ratio within rounding of a whole number counts as that number, so that the enlargements of
// the subdivision step land on whole ratios as they should.
double snapRatio(double rho)
{
    const double r = std::round(rho);
    return std::fabs(rho - r) <= 1e-9 * std::max(1.0, rho) ? r : rho;
}

bool validRange(size_t first, size_t last, QEL_ListOfDouble const& values, QEL_ListOfSizeType const& multiplicities,
                ListOfQEL_ListOfDouble const& companions)
{
    // An empty range has no segment to cut.
    if (first >= last || last >= values.size() || multiplicities.size() != values.size())
        return false;
    for (size_t c = 0; c < companions.size(); ++c) {
        if (companions[c].size() != values.size())
            return false;
    }
    for (size_t i = first; i <= last; ++i) {
        if (!std::isfinite(values[i]) || (i > first && !(values[i] > values[i - 1])))
            return false;
    }
    return true;
}

void removeAt(size_t i, QEL_ListOfDouble& values, QEL_ListOfSizeType& multiplicities,
              ListOfQEL_ListOfDouble& companions)
{
    values.RemovePosition(i);
    multiplicities.RemovePosition(i);
    for (size_t c = 0; c < companions.size(); ++c)
        companions[c].RemovePosition(i);
}

// Keeps the entries flagged in keep, in one pass over every list.
template <class L>
void compactList(std::vector<bool> const& keep, L& list)
{
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (keep[i])
            list[out++] = list[i];
    }
    list.resize(out);
}

void compact(std::vector<bool> const& keep, QEL_ListOfDouble& values, QEL_ListOfSizeType& multiplicities,
             ListOfQEL_ListOfDouble& companions)
{
    compactList(keep, values);
    compactList(keep, multiplicities);
    for (size_t c = 0; c < companions.size(); ++c)
        compactList(keep, companions[c]);
}

// a + t (b - a) / p, kept between a and b also where b - a overflows.
double partOf(double a, double b, size_t t, size_t p)
{
    const double d = b - a;
    const double s = static_cast<double>(t) / static_cast<double>(p);
    const double v = std::isfinite(d) ? a + static_cast<double>(t) * d / static_cast<double>(p) : a * (1.0 - s) + b * s;
    return std::min(std::max(v, std::min(a, b)), std::max(a, b));
}

// Cuts segment first + k into parts[k] equal parts, for every k at once; inserted companion
// entries divide theirs in the same proportions. The number of values inserted.
template <class L, class F>
void splitList(size_t first, QEL_ListOfSizeType const& parts, L& list, F const& inner)
{
    L out(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        out.Append(list[i]);
        const size_t k = i - first;
        if (i < first || k >= parts.size())
            continue;
        for (size_t t = 1; t < parts[k]; ++t)
            out.Append(inner(list[i], list[i + 1], t, parts[k]));
    }
    list = out;
}

size_t splitSegments(size_t first, QEL_ListOfSizeType const& parts, QEL_ListOfDouble& values,
                     QEL_ListOfSizeType& multiplicities, ListOfQEL_ListOfDouble& companions)
{
    size_t added = 0;
    for (size_t k = 0; k < parts.size(); ++k)
        added += parts[k] - 1;
    if (added == 0)
        return 0;
    auto share = [](double a, double b, size_t t, size_t p) { return partOf(a, b, t, p); };
    splitList(first, parts, values, share);
    // Rounding where a segment's width overflows must not turn the values back.
    for (size_t i = first + 1; i <= first + parts.size() + added; ++i)
        values[i] = std::max(values[i], values[i - 1]);
    for (size_t c = 0; c < companions.size(); ++c)
        splitList(first, parts, companions[c], share);
    splitList(first, parts, multiplicities, [](size_t, size_t, size_t, size_t) { return size_t(1); });
    return added;
}

} // namespace

void subdivideProportionally(QEL_ListOfDouble const& widths, size_t add, QEL_ListOfSizeType& parts)
{
    const size_t m = widths.size();
    parts.RemoveAll(true);
    parts.resize(m, 1);
    double widest = 0.0;
    for (size_t k = 0; k < m; ++k)
        widest = std::max(widest, widths[k]);
    if (add == 0 || !(widest > 0.0) || !std::isfinite(widest))
        return;
    double step = widest / (static_cast<double>(add) + 1.0);
    auto total = [&](double at) {
        size_t sum = 0;
        for (size_t k = 0; k < m; ++k) {
            const double rho = snapRatio(widths[k] / at);
            if (rho >= 2.0)
                sum += static_cast<size_t>(std::floor(rho)) - 1;
        }
        return sum;
    };
    // The enlargements below visit every step at which a segment's part count changes, in
    // ascending order, and stop at the first that gives at most add values. The count is
    // monotone in the step, so bisection first brings the step near that point; the loop then
    // takes the last few enlargements as they come.
    if (total(step) > add) {
        double lo = step;
        double hi = 2.0 * widest;
        for (int i = 0; i < 200 && hi > lo; ++i) {
            const double mid = 0.5 * (lo + hi);
            if (!(mid > lo && mid < hi))
                break;
            if (total(mid) > add)
                lo = mid;
            else
                hi = mid;
        }
        // Backed off so that the loop meets the last changes on its own exact steps.
        step = std::max(step, lo * (1.0 - 1e-6));
    }
    for (;;) {
        size_t total = 0;
        double enlarge = 0.0;
        for (size_t k = 0; k < m; ++k) {
            const double rho = snapRatio(widths[k] / step);
            if (!(rho >= 2.0))
                continue;
            const double whole = std::floor(rho);
            total += static_cast<size_t>(whole) - 1;
            const double factor = rho == whole ? rho / (rho - 1.0) : rho / whole;
            if (enlarge == 0.0 || factor < enlarge)
                enlarge = factor;
        }
        if (total <= add || !(enlarge > 1.0))
            break;
        step *= enlarge;
    }
    for (size_t k = 0; k < m; ++k) {
        const double rho = snapRatio(widths[k] / step);
        if (rho >= 2.0)
            parts[k] = static_cast<size_t>(std::floor(rho));
    }
}

void setSegments(size_t count, size_t first, size_t& last, QEL_ListOfDouble& values,
                 QEL_ListOfSizeType& multiplicities, ListOfQEL_ListOfDouble& companions)
{
    if (count == 0 || !validRange(first, last, values, multiplicities, companions))
        return;
    const size_t n = count;
    size_t l = last;

    // Uniform thinning: keep the values nearest to the ideal positions.
    if (l - first > n) {
        const size_t d = l - first;
        const double w = (values[l] - values[first]) / static_cast<double>(d);
        bool uniform = true;
        for (size_t i = first; uniform && i < l; ++i) {
            if (!(std::fabs(values[i + 1] - values[i] - w) < 0.01 * w))
                uniform = false;
            if (i > first && i + 1 < l && multiplicities[i] != multiplicities[i + 1])
                uniform = false;
        }
        if (uniform) {
            const size_t q = d / n;
            const size_t r = d % n;
            const size_t K = (n - 1) / 2;
            std::vector<bool> keep(values.size(), true);
            size_t dropped = 0;
            for (size_t i = l - 1; i > first; --i) {
                const size_t j = i - first;
                bool stays = false;
                if (r == 0) {
                    stays = j % q == 0;
                } else {
                    const size_t jn = j * n;
                    for (size_t k = 0; !stays && k <= K; ++k)
                        stays = (jn >= k && (jn - k) % d == 0) || (jn + k) % d == 0;
                }
                keep[i] = stays;
                dropped += stays ? 0 : 1;
            }
            compact(keep, values, multiplicities, companions);
            l -= dropped;
        }
    }

    // Removal: the smallest multiplicity first, then the closest neighbours, then the lowest index.
    while (l - first > n) {
        size_t best = first + 1;
        for (size_t i = first + 2; i < l; ++i) {
            const bool lower = multiplicities[i] < multiplicities[best];
            const bool same = multiplicities[i] == multiplicities[best];
            if (lower || (same && values[i + 1] - values[i - 1] < values[best + 1] - values[best - 1]))
                best = i;
        }
        removeAt(best, values, multiplicities, companions);
        --l;
    }

    // Proportional subdivision, from the last segment to the first.
    if (l - first < n) {
        QEL_ListOfDouble widths(l - first);
        for (size_t i = first; i < l; ++i)
            widths.Append(values[i + 1] - values[i]);
        QEL_ListOfSizeType parts;
        subdivideProportionally(widths, n - (l - first), parts);
        l += splitSegments(first, parts, values, multiplicities, companions);
    }

    // Halving of the widest segment.
    while (l - first < n) {
        size_t widest = first;
        for (size_t i = first + 1; i < l; ++i) {
            if (values[i + 1] - values[i] > values[widest + 1] - values[widest])
                widest = i;
        }
        QEL_ListOfSizeType halves(1);
        halves.Append(2);
        l += splitSegments(widest, halves, values, multiplicities, companions);
    }
    last = l;
}

void adaptKnotVector(QEL_KnotVector& knots, size_t degree, size_t segmentCount, size_t maxSegmentCount,
                     QEL_ListOfDouble& linkParameters, bool exactLinks, bool g1Linkage, bool splitAtLinks,
                     bool forceSplitting, bool avoidMultipleKnots, QEL_ListOfDouble& linkKnots)
{
    linkKnots.RemoveAll(true);
    if (!knots.isValid(true))
        return;
    // Every step works on a copy, so that a refused step leaves the caller's knot vector as it was.
    QEL_KnotVector work(knots);
    if (degree != 0 && degree != work.getDegree()) {
        const bool ok = degree > work.getDegree() ? work.raiseDegree(degree) : work.reduceDegree(degree, true);
        if (!ok)
            return;
    }
    const size_t p = work.getDegree();
    QEL_ListOfDouble links(linkParameters);

    // Snapping and splitting.
    for (size_t k = 0; k < links.size(); ++k) {
        const double t = links[k];
        const QEL_Interval domain = work.getDomain();
        if (!std::isfinite(t) || !(t > domain[0] && t < domain[1]) || work.getKnotValueMultiplicity(t) > 0)
            continue;
        QEL_ListOfDouble breaks;
        if (!work.getSpanVector(breaks) || breaks.size() < 2)
            return;
        size_t above = 0;
        while (above < breaks.size() && !(breaks[above] > t))
            ++above;
        if (above == 0 || above >= breaks.size())
            continue;
        const double a = breaks[above - 1];
        const double b = breaks[above];
        const double snap = exactLinks ? EXACT_LINK_SNAP : LINK_SNAP_SHARE * (b - a);
        if (t - a < snap)
            links[k] = a;
        else if (b - t < snap)
            links[k] = b;
        else if (splitAtLinks && forceSplitting && !work.insertKnot(t, 1))
            return;
    }

    // The compressed form of the clamped copy.
    QEL_KnotVector clamped(work);
    if (!clamped.clampKnotVector(QEL_CURVE_BOTH_ENDS))
        return;
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    if (!clamped.getCompressedKnotVector(values, mult) || values.size() < 2)
        return;
    const size_t N = values.size();

    // Marking: link parameters in ascending order, each matched to an equal inner value.
    std::vector<bool> marked(N, false);
    size_t start = 1;
    const QEL_Interval domain = clamped.getDomain();
    for (size_t k = 0; k < links.size(); ++k) {
        const double t = links[k];
        if (!(t > domain[0] && t < domain[1]))
            continue;
        for (size_t i = start; i + 1 < N && !(values[i] > t); ++i) {
            if (values[i] == t) {
                marked[i] = true;
                start = i + 1;
                break;
            }
        }
    }

    // Multiplicities.
    QEL_ListOfDouble found(N);
    for (size_t i = 1; i + 1 < N; ++i) {
        size_t m = mult[i];
        if (marked[i]) {
            found.Append(values[i]);
            if (!exactLinks) {
                if (m != p && !splitAtLinks && avoidMultipleKnots)
                    m = 1;
            } else if (!g1Linkage) {
                if (!splitAtLinks && avoidMultipleKnots)
                    m = 1;
            } else if (!splitAtLinks && avoidMultipleKnots) {
                m = 1;
            } else if (m < p) {
                m = p;
            }
        } else if (m > 1 && avoidMultipleKnots) {
            m = 1;
        }
        if (m != mult[i]) {
            if (!work.setKnotValueMultiplicity(values[i], m))
                return;
            mult[i] = m;
        }
    }

    if (segmentCount != 0 || maxSegmentCount != 0) {
        const int seam = work.getSupportedSeamContinuity();
        QEL_ListOfSizeType bounds(N);
        bounds.Append(0);
        if (splitAtLinks) {
            for (size_t i = 1; i + 1 < N; ++i) {
                if (marked[i])
                    bounds.Append(i);
            }
        }
        bounds.Append(N - 1);
        ListOfQEL_ListOfDouble none;
        for (size_t r = bounds.size() - 1; r-- > 0;) {
            const size_t first = bounds[r];
            size_t last = bounds[r + 1];
            const size_t d = last - first;
            size_t wanted = 0;
            if (segmentCount != 0 && segmentCount != d)
                wanted = segmentCount;
            else if (maxSegmentCount != 0 && maxSegmentCount < d)
                wanted = maxSegmentCount;
            if (wanted != 0)
                setSegments(wanted, first, last, values, mult, none);
        }
        QEL_KnotVector rebuilt(p, values, mult);
        if (!rebuilt.isValid(true))
            return;
        if (seam > 0 && !rebuilt.cycleKnotVector(seam))
            return;
        work = rebuilt;
    }
    knots = work;
    linkParameters = links;
    linkKnots = found;
}

} // namespace qel_detail
