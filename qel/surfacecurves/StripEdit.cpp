/*
 * Answers continuity questions about a strip and carries its cross directions and cross function
 * through edits. Discontinuities start as knots of the fit knot vector and are confirmed by
 * evaluating the curve from both sides. The edits leave the kind's own curve alone: trim, extend
 * and setDomain need the domain from before the curve changes, whereas followCurveDomain and
 * shiftSeamPost read the one it has afterwards. An edit that returns false may already have
 * changed part of the state, so a kind that wants to undo it has to save the state first.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/Strip.h"

namespace {
constexpr double CLOSED_TOL = 1.490116119385e-08;

bool relativelyEqual(double x, double y)
{
    // Two values both smaller than 1e-12 count as equal whatever their signs. Larger ones may
    // differ by 1e-12 of the larger, which for 1000 is 1e-9.
    const double m = std::fmax(std::fabs(x), std::fabs(y));
    return m < 1e-12 || std::fabs(x - y) < m * 1e-12;
}

// Derivatives 1..c of two evaluations (3 (c + 1) doubles each) agree: relatively, or within an
// absolute tolerance.
bool derivativesAgree(std::vector<double> const& A, std::vector<double> const& B, int c, double absTol)
{
    // Starting at index 3 skips the position: for c = 1 the loop compares entries 3 to 5, the
    // first derivative. An absTol of 0 selects the relative test.
    for (std::size_t i = 3; i < 3 * static_cast<std::size_t>(c + 1); ++i)
        if (absTol > 0.0 ? !(std::fabs(A[i] - B[i]) < absTol) : !relativelyEqual(A[i], B[i]))
            return false;
    return true;
}

bool positionsAgree(std::vector<double> const& A, std::vector<double> const& B, double tol)
{
    // Written as a negated comparison so that a NaN counts as a disagreement.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(A[static_cast<std::size_t>(i)] - B[static_cast<std::size_t>(i)]) < tol))
            return false;
    return true;
}

// Whether the candidate u is a real discontinuity: false when the two sides agree.
bool isRealJump(QEL_Curve3d const& curve, double u, int c, bool geometric, double posTol, double derivTol)
{
    // c has to be at least 0, which the callers ensure. There are three doubles per order, so c =
    // 2 needs 9.
    const std::size_t size = 3 * static_cast<std::size_t>(c + 1);
    std::vector<double> A(size), B(size), C(size);
    const std::size_t depth = static_cast<std::size_t>(c);
    // A parameter that cannot be evaluated from both sides is reported as a discontinuity.
    if (!curve.evaluate3d(u, A.data(), depth, QEL_LIMIT_FROM_BELOW) ||
        !curve.evaluate3d(u, B.data(), depth, QEL_LIMIT_FROM_ABOVE))
        return true;
    if (!positionsAgree(A, B, posTol))
        return true;
    if (c == 0)
        return false;
    if (geometric) {
        // The dot product of the two first derivatives, positive when the curve goes on in roughly
        // the same direction. The adapted derivatives in C are then compared with A instead of the
        // raw ones in B.
        const double d = A[3] * B[3] + A[4] * B[4] + A[5] * B[5];
        if (derivTol > 0.0) {
            C = A;
            // Tangents that turn back are no tangent continuity, though a reversed parameter
            // adapts them.
            if (!(d > 0.0) || !QEL_Geometry::getAdaptedDerivatives(3, c, A.data(), B.data(), C.data()))
                return true;
            return !derivativesAgree(A, C, c, derivTol);
        }
        // Without a derivative tolerance, a product close to zero, as a vanishing derivative
        // gives, falls through to the plain comparison below; so does a failed adaptation.
        if (d > 1e-12) {
            C = A;
            if (QEL_Geometry::getAdaptedDerivatives(3, c, A.data(), B.data(), C.data()))
                return !derivativesAgree(A, C, c, 0.0);
        } else if (d <= -1e-12) {
            return true;
        }
    }
    return !derivativesAgree(A, B, c, derivTol);
}

bool isCandidate(std::size_t degree, std::size_t m, int c)
{
    // A knot guarantees continuity of degree minus multiplicity. Degree 3 with multiplicity 2
    // leaves 1, which makes the knot a candidate for c = 2 but not for c = 1.
    const auto gap = static_cast<std::size_t>(static_cast<long long>(degree) - static_cast<long long>(m));
    return !(gap >= static_cast<std::size_t>(static_cast<long long>(c)));
}
} // namespace

int QEL_Strip::getSeamContinuity(double tol) const
{
    if (!isValid())
        return -1;
    if (isNurbsLike()) {
        const QEL_NurbsCurve3d_ptr nurbs = getNurbsCurve(false);
        return nurbs.IsValid() ? nurbs->getSeamContinuity(tol) : -1;
    }
    // Other kinds are judged by closure alone, so even a smooth seam gives 0 here.
    return isClosed(tol) ? 0 : -1;
}

bool QEL_Strip::reduceSeamContinuity(int continuity)
{
    // A negative request is treated as 0, and an open strip, whose continuity is -1, answers true.
    return getSeamContinuity(CLOSED_TOL) <= (continuity > 0 ? continuity : 0);
}

bool QEL_Strip::getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                        bool geometric) const
{
    if (!isValid() || continuity < -1)
        return false;
    const bool ok = getFitKnotVector().getInnerDiscontinuities(parameters, continuity);
    // For a continuity of -1 there is nothing to compare across the knot, so the candidates are
    // returned unfiltered.
    if (!ok || candidatesOnly || parameters.size() == 0 || continuity < 0)
        return ok;
    QEL_ListOfDouble kept(parameters.size());
    // Derivatives are compared relatively here but by the absolute CLOSED_TOL in
    // nearestDiscontinuity, so the two searches can judge the same knot differently.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (isRealJump(*this, parameters[i], continuity, geometric, 1e-12, 0.0))
            kept.Append(parameters[i]);
    parameters = kept;
    return ok;
}

namespace {
// The first confirmed discontinuity after t (forward) or before it, else the domain end there.
double nearestDiscontinuity(QEL_Strip const& s, double t, int continuity, bool candidatesOnly, bool geometric,
                            bool forward)
{
    if (!s.isValid() || continuity < -1)
        return QEL_UNSET;
    const QEL_KnotVector knots = s.getFitKnotVector();
    const QEL_Interval domain = s.getDomain();
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    if (knots.getCompressedKnotVector(values, mult))
        for (size_t k = 0; k < values.size(); ++k) {
            // The backward search walks the same list from its end. With knots 0, 1, 2, 3 and t =
            // 1, the forward search tries 2 and, if the curve is smooth there, returns the domain
            // end 3.
            const size_t i = forward ? k : values.size() - 1 - k;
            const double u = values[i];
            // The comparisons are strict, so t itself is not found again and a caller can pass the
            // last result back in to step onwards.
            if (!(forward ? u > t : u < t) || !(u < domain.getMax()) || !(u > domain.getMin()) ||
                !isCandidate(knots.getDegree(), mult[i], continuity))
                continue;
            if (candidatesOnly || continuity < 0 || isRealJump(s, u, continuity, geometric, CLOSED_TOL, CLOSED_TOL))
                return u;
        }
    return forward ? domain.getMax() : domain.getMin();
}
} // namespace

double QEL_Strip::getNextDiscontinuity(double t, int continuity, bool candidatesOnly, bool geometric) const
{
    return nearestDiscontinuity(*this, t, continuity, candidatesOnly, geometric, true);
}

double QEL_Strip::getPrevDiscontinuity(double t, int continuity, bool candidatesOnly, bool geometric) const
{
    return nearestDiscontinuity(*this, t, continuity, candidatesOnly, geometric, false);
}

bool QEL_Strip::removeArtificialDiscontinuities()
{
    // The breaks of the cross function come from the fit knot vector, so it is dropped here and
    // rebuilt from the current knots when next needed.
    resetCrossFunction();
    return isValid();
}

bool QEL_Strip::trim(QEL_Interval const& range)
{
    const QEL_Interval domain = getDomain();
    const double tol = getParameterSnapTolerance();
    if (!isValid() || !range.isIncreasing() || !domain.contains(range, false) || range.getLength() < tol)
        return false;
    const double r0 = range.getMin();
    const double r1 = range.getMax();
    if (m_crossParameters.size() > 0) {
        // The germs at the new ends come from the strip as it still is.
        const std::size_t depth = static_cast<std::size_t>(m_maxCrossDepth);
        const QEL_Curve3dPoint atStart = getCrossCurvePointAt(r0, depth, QEL_LIMIT_FROM_ABOVE);
        const QEL_Curve3dPoint atEnd = getCrossCurvePointAt(r1, depth, QEL_LIMIT_FROM_BELOW);
        // Runs backwards so that a removal does not shift the positions still to be visited. Both
        // lists lose the same position, since entry i of one belongs to entry i of the other.
        for (size_t i = m_crossParameters.size(); i-- > 0;)
            if (!range.contains(m_crossParameters[i], false)) {
                m_crossParameters.RemovePosition(i);
                m_crossDirections.RemovePosition(i);
            }
        // New end directions keep the germ at the cuts. With directions at 2 and 8, a trim to 1..5
        // drops 8, keeps 2 and adds germs at 1 and 5. A direction within the tolerance of a cut is
        // moved onto it instead.
        if (m_crossParameters.size() > 0) {
            if (std::fabs(m_crossParameters.Start() - r0) < tol)
                m_crossParameters.Start() = r0;
            else if (m_crossParameters.Start() > r0 && atStart.getDerivativeDepth() >= 1) {
                m_crossParameters.Prepend(r0);
                m_crossDirections.Prepend(atStart);
            }
            // Snapped as at the start, so that no direction and the end germ share the last break.
            if (std::fabs(m_crossParameters.End() - r1) < tol)
                m_crossParameters.End() = r1;
            else if (m_crossParameters.End() < r1 && atEnd.getDerivativeDepth() >= 1) {
                m_crossParameters.Append(r1);
                m_crossDirections.Append(atEnd);
            }
        }
    }
    // Curves already built are cut to the range; empty ones are skipped and get built later from
    // the directions.
    for (auto& c : m_crossFunction)
        if (c.IsValid() && !c->trim(range))
            return false;
    return true;
}

bool QEL_Strip::extend(QEL_Interval const& range)
{
    // A closed strip is refused. The directions need no change, since their parameters stay inside
    // the wider range.
    if (!isValid() || isClosed(CLOSED_TOL) || !range.isIncreasing() || !range.contains(getDomain(), false))
        return false;
    for (auto& c : m_crossFunction)
        if (c.IsValid() && !c->extend(range))
            return false;
    return true;
}

void QEL_Strip::followCurveDomain(QEL_Interval const& range)
{
    const QEL_Interval domain = getDomain();
    if (!domain.isIncreasing() || (domain.getMin() == range.getMin() && domain.getMax() == range.getMax()))
        return;
    const double a = domain.getMin();
    const double b = domain.getMax();
    // Of the directions at or before the start the last stays, of those at or after the end the first.
    size_t before = 0;
    // If the curve now starts at 1 and the directions sit at 0.9, 1 and 4, two of them are at or
    // before the start; the one at 0.9 goes and the one at 1 stays.
    while (before < m_crossParameters.size() && m_crossParameters[before] <= a)
        ++before;
    for (size_t i = 1; i < before; ++i) {
        m_crossParameters.RemoveStart();
        m_crossDirections.RemoveStart();
    }
    size_t after = 0;
    while (after < m_crossParameters.size() && m_crossParameters[m_crossParameters.size() - 1 - after] >= b)
        ++after;
    for (size_t i = 1; i < after; ++i) {
        m_crossParameters.RemoveEnd();
        m_crossDirections.RemoveEnd();
    }
    // After the removals at most one direction per end still lies outside the domain, and clamping
    // puts it on that end.
    for (size_t i = 0; i < m_crossParameters.size(); ++i)
        m_crossParameters[i] = std::fmin(std::fmax(m_crossParameters[i], a), b);
    resetCrossFunction();
}

bool QEL_Strip::setDomain(QEL_Interval const& domain)
{
    // The curves refuse these and take a decreasing interval as its increasing form.
    if (!domain.isValid() || domain.isCollapsed() || !std::isfinite(domain.getMin()) ||
        !std::isfinite(domain.getMax()))
        return false;
    // Maps from the domain the curve still has, so this has to run before the kind changes its
    // curve.
    changeCrossDirectionDomain(getDomain(), domain);
    for (auto& c : m_crossFunction)
        if (c.IsValid() && !c->setDomain(domain))
            return false;
    return true;
}

bool QEL_Strip::revert()
{
    const size_t n = m_crossParameters.size();
    // Reversing the order and then negating keeps the parameters ascending: 1, 4, 9 becomes -9,
    // -4, -1, and each direction moves with its parameter.
    for (size_t i = 0; i < n / 2; ++i) {
        std::swap(m_crossParameters[i], m_crossParameters[n - 1 - i]);
        std::swap(m_crossDirections[i], m_crossDirections[n - 1 - i]);
    }
    for (size_t i = 0; i < n; ++i)
        m_crossParameters[i] = -m_crossParameters[i];
    // The along direction of the base germ turns with the curve: the along parts of the cross
    // function change sign so that the germ in space stays as it was.
    for (auto& c : m_crossFunction) {
        if (c.IsNull())
            continue;
        if (!c->revert())
            return false;
        for (size_t i = 0; i < c->getControlPointCount(); ++i) {
            QEL_2dPoint p;
            // An unset coordinate is left alone, because its negative would no longer be
            // recognised as unset.
            if (c->getControlPoint(i, p) && p[1] != QEL_UNSET) {
                p[1] = -p[1];
                c->setControlPoint(i, p);
            }
        }
    }
    return true;
}

bool QEL_Strip::transform(QEL_Transformation3d const& trafo)
{
    bool ok = true;
    // Stops at the first failure. The cross function is not touched, since it holds coordinates in
    // the base germ's parameters and not in space.
    for (size_t i = 0; i < m_crossDirections.size() && ok; ++i)
        ok = m_crossDirections[i].transform(trafo);
    return ok;
}

bool QEL_Strip::shiftSeamPost(double t, bool noCheck, double tol)
{
    resetCrossFunction();
    const QEL_Interval domain = getDomain();
    const double d0 = domain.getMin();
    const double d1 = domain.getMax();
    const double L = domain.getLength();
    if (!domain.isIncreasing() || !std::isfinite(L) || !(L > 0.0))
        return false;
    const size_t n = m_crossParameters.size();
    if (n > 0) {
        // Whole periods bring every parameter into the domain; each direction keeps its own
        // parameter, and a stable sort restores the order (a rotation of the list unless
        // rounding or a seam direction doubled at both ends breaks the cycle).
        std::vector<double> shifted(n);
        for (size_t i = 0; i < n; ++i) {
            double p = m_crossParameters[i];
            // For a new domain 3..13 with L = 10, the parameter 1 gives floor(-0.2) = -1 and moves
            // to 11. Directions at 1, 5, 12 thus become 11, 5, 12 and are sorted to 5, 11, 12.
            if (p < d0 || p > d1)
                p -= std::floor((p - d0) / L) * L;
            // Rounding in the shift could leave a parameter just outside the domain, so it is
            // clamped to the ends.
            shifted[i] = std::fmin(std::fmax(p, d0), d1);
        }
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = i;
        // Sorts positions instead of values, so that the same order can be applied to parameters
        // and directions.
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return shifted[x] < shifted[y]; });
        QEL_ListOfDouble params(n);
        ListOfQEL_Curve3dPoint dirs(n);
        for (size_t k = 0; k < n; ++k) {
            params.Append(shifted[order[k]]);
            dirs.Append(m_crossDirections[order[k]]);
        }
        m_crossParameters = params;
        m_crossDirections = dirs;
    }
    if (noCheck)
        return true;
    // The requested seam has to match a domain end within tol times the length. The directions
    // have already been moved when this returns false.
    return std::fabs(d0 - t) <= L * tol || std::fabs(d1 - t) <= L * tol;
}
