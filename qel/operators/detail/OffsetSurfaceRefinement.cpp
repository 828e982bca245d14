/*
 * Samples a knot vector, rebuilds a fitting knot vector from the stretched samples, and inserts
 * new knots one at a time. fittingKnots picks every perSpan-th value, so it depends on the order
 * in which sampleParameters writes them and on the same perSpan. spanLengths fills the record that
 * insertNear consults for the short-edge rule and splits after each insertion, which keeps it in
 * step with the knots.
 */
#include "qel/operators/detail/OffsetSurfaceRefinement.h"

#include "qel/math/Unset.h"

namespace qel_detail {

// The result has (m - 1) * perSpan + 1 values: knots 0, 1, 3 with perSpan 2 give 0, 0.5, 1, 2, 3.
void sampleParameters(QEL_ListOfDouble const& knots, size_t perSpan, QEL_ListOfDouble& t)
{
    t.resize(0);
    const size_t m = knots.size();
    if (m == 0 || perSpan == 0)
        return;
    const double s = static_cast<double>(perSpan);
    for (size_t i = 0; i + 1 < m; ++i) {
        t.Append(knots[i]);
        for (size_t j = 1; j < perSpan; ++j) {
            const double jj = static_cast<double>(j);
            t.Append(((s - jj) * knots[i] + jj * knots[i + 1]) / s);
        }
    }
    t.Append(knots[m - 1]);
}

QEL_KnotVector fittingKnots(QEL_ListOfDouble const& stretched, size_t perSpan, QEL_ListOfSizeType const& multiplicities,
                            int seam)
{
    const size_t m = multiplicities.size();
    // The count has to match the sampling exactly, or i * perSpan would pick values that do not
    // belong to knots.
    if (m < 2 || perSpan == 0 || (m - 1) * perSpan + 1 != stretched.size())
        return QEL_KnotVector();
    QEL_ListOfDouble values;
    for (size_t i = 0; i < m; ++i)
        values.Append(stretched[i * perSpan]);
    QEL_KnotVector knots(multiplicities[0], values, multiplicities);
    if (seam > 0 && !knots.cycleKnotVector(seam))
        return QEL_KnotVector();
    return knots.isValid(false) ? knots : QEL_KnotVector();
}

void spanLengths(QEL_ListOfDouble const& knots, QEL_ListOfDouble const& arcLengths, SpanLengths& spans)
{
    spans = SpanLengths();
    // On a size mismatch the record stays empty, which switches off the short-edge rule in
    // insertNear.
    if (arcLengths.size() != knots.size())
        return;
    for (size_t i = 0; i + 1 < knots.size(); ++i)
        spans.add(knots[i], knots[i + 1], std::fabs(arcLengths[i + 1] - arcLengths[i]));
}

double knotForAbscissa(QEL_KnotVector const& knots, double x, QEL_Interval const& domain)
{
    double local = QEL_UNSET;
    const double y = knots.getKnotOfGrevilleAbscissa(x, &local);
    if (isUnset(y) || !std::isfinite(y) || !domain.contains(y) || isUnset(local) || local < 0.02 || local > 0.98)
        return x;
    return y;
}

namespace {

// The recorded span that y (after its move) falls into.
size_t spanOf(SpanLengths const& spans, double y)
{
    // A y equal to an end belongs to the next span; one beyond the last end falls into the last
    // span.
    size_t k = 0;
    while (k + 1 < spans.length.size() && !(y < spans.end[k]))
        ++k;
    return k;
}

} // namespace

KnotInsertion insertNear(QEL_KnotVector& knots, double& y, double shortEdge, SpanLengths& spans)
{
    if (!std::isfinite(y))
        return KnotInsertion::Refused;
    const size_t p = knots.getPrevKnotIndex(y, false), n = knots.getNextKnotIndex(y, false);
    const bool hasPrev = p != QEL_KnotVector::NO_INDEX, hasNext = n != QEL_KnotVector::NO_INDEX;
    if (!hasPrev && !hasNext)
        return KnotInsertion::Refused;
    const double a = hasPrev ? knots.getKnotValue(p) : y, b = hasNext ? knots.getKnotValue(n) : y;
    // Indices left between the knots below and above y mean that y is itself a knot value.
    const bool onKnot = hasPrev && hasNext && n > p + 1;
    // On a knot y moves into the longer neighbouring span.
    const bool upwards = !hasPrev || (hasNext && (onKnot ? b - y > y - a : true));
    double fraction = 0.001;
    if (shortEdge > 0.0 && !spans.empty()) {
        const size_t k = !hasPrev ? 0
                         : !hasNext ? spans.length.size() - 1
                         : spanOf(spans, onKnot ? (upwards ? 0.5 * (y + b) : 0.5 * (a + y)) : 0.5 * (a + b));
        const double ratio = shortEdge / spans.length[k];
        // The negated test also refuses a NaN ratio. The limit of one half keeps the two clamps
        // below from overlapping.
        if (!(ratio <= 0.5))
            return KnotInsertion::Refused;
        fraction = ratio > 0.001 ? ratio : 0.001;
    }
    if (!hasPrev) {
        y = y + (b - y) * fraction;
    } else if (!hasNext) {
        y = y - (y - a) * fraction;
    } else if (!onKnot) {
        // With a = 0, b = 4 and fraction 0.25, h is 1: y = 0.4 moves to 1, y = 3.9 to 3, and y = 2
        // stays.
        const double h = fraction * (b - a);
        if (y - a < h)
            y = a + h;
        else if (b - y < h)
            y = b - h;
    } else if (upwards) {
        y = y + (b - y) * fraction;
    } else {
        y = y - (y - a) * fraction;
    }
    // Inserting into a copy leaves knots and spans as they were on refusal; y keeps its moved
    // value.
    QEL_KnotVector copy(knots);
    if (!std::isfinite(y) || !copy.insertKnot(y, 1) || !copy.isValid(false))
        return KnotInsertion::Refused;
    knots = copy;
    if (!spans.empty()) {
        const size_t k = spanOf(spans, y);
        // Read before the overwrite below. Splitting 0 to 4 with length 8 at y = 1 gives r = 0.25
        // and the lengths 2 and 6.
        const double s = spans.start[k], e = spans.end[k], h = spans.length[k];
        const double r = e > s ? (y - s) / (e - s) : 0.5;
        spans.end[k] = y;
        spans.length[k] = h * r;
        spans.start.insert(spans.start.begin() + static_cast<long>(k) + 1, y);
        spans.end.insert(spans.end.begin() + static_cast<long>(k) + 1, e);
        spans.length.insert(spans.length.begin() + static_cast<long>(k) + 1, h * (1.0 - r));
    }
    return KnotInsertion::Inserted;
}

} // namespace qel_detail
