/*
 * Turns a strip's cross directions into four piecewise-linear planar curves, one per derivative
 * order, and evaluates the strip's germs through them. initCrossFunction collects breaks, attaches
 * the directions to them and stores the germs found there as control points. The evaluators take
 * the base germ at t, build the curves if one is missing and then map the base germ through their
 * values. The curves are mutable state filled by const evaluators, so code that changes the
 * directions, the domain or the knots has to adapt or reset them.
 */
#include <cmath>

#include "qel/nurbs/KnotVector.h"
#include "qel/surfacecurves/Strip.h"

namespace {
// Larger than 4, so the evaluators test for it before they limit the depth to 4; the other way
// round, a request for the maximum would become 4 even on a strip that offers less.
constexpr std::size_t MAX_STRIP_DEPTH = static_cast<std::size_t>(-2);

bool finiteVector(QEL_3dVector const& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The position and every derivative finite.
bool isFiniteSurfacePoint(QEL_Surface3dPoint const& p)
{
    if (!finiteVector(p.Position() - QEL_3dPoint(0, 0, 0)))
        return false;
    // k is the total order and i the order across: depth 2 tests (0,1), (1,0), (0,2), (1,1) and
    // (2,0).
    for (int k = 1; k <= p.getDerivativeDepth(); ++k)
        for (int i = 0; i <= k; ++i)
            if (!finiteVector(p.Derivative(static_cast<std::size_t>(i), static_cast<std::size_t>(k - i))))
                return false;
    return true;
}

QEL_2dVector derivativeOf(QEL_Curve2dPoint const& g, int k)
{
    // Orders the germ lacks read as zero, so a direction with a first derivative alone still fills
    // all four curves.
    return k <= g.getDerivativeDepth() ? g.Derivative(static_cast<std::size_t>(k)) : QEL_2dVector(0.0, 0.0);
}

// Multiplies derivative k by lambda^k; a germ without across part stays as it is.
void scaleTo(QEL_Curve2dPoint& g, double sigma)
{
    // With a first derivative (2, 1) and sigma 1 the factor is 0.5: the first derivative becomes
    // (1, 0.5) and the second is multiplied by 0.25. If the quotient overflows, the germ stays
    // unscaled.
    const double across = derivativeOf(g, 1)[0];
    if (across != 0.0 && std::isfinite(sigma / across))
        g.applyTrafo(sigma / across);
}

void scaleBy(QEL_Curve2dPoint& g, double lambda)
{
    if (lambda != 1.0 && std::isfinite(lambda))
        g.applyTrafo(lambda);
}

double factorFor(QEL_Curve2dPoint const& g, double sigma)
{
    // Kept apart from the scaling so that the germs on both sides of a break can take the same
    // factor and go on describing one curve in space. scaleBy ignores the 1.0 returned for a
    // missing across part.
    const double across = derivativeOf(g, 1)[0];
    return across != 0.0 ? sigma / across : 1.0;
}

// Clears along parts that are tiny against sigma, so that initCrossFunction can compare them with
// exactly 0.0. For sigma 1, an along part of 0.00005 becomes 0 and one of 0.001 stays.
void snap(QEL_Curve2dPoint& g, double sigma, int depth)
{
    const int n = depth < g.getDerivativeDepth() ? depth : g.getDerivativeDepth();
    for (int k = 1; k <= n; ++k) {
        QEL_2dVector& d = g.Derivative(static_cast<std::size_t>(k));
        if (std::fabs(d[1]) < std::fabs(sigma) * 0.0001)
            d[1] = 0.0;
    }
}

// What initCrossFunction learns from one side of a break. When ok is false, the germ is the plain
// across direction (1, 0) and the velocity is not filled in.
struct OneSided {
    QEL_Curve2dPoint germ;
    QEL_Surface3dPoint base;
    QEL_3dVector normal;
    QEL_3dVector velocity;
    bool ok = false;
};

QEL_2dPoint asPoint(QEL_2dVector const& v)
{
    return QEL_2dPoint(v[0], v[1]);
}
} // namespace

bool QEL_Strip::crossFunctionBuilt() const
{
    // A single empty curve counts as not built, because the evaluators use the curves up to their
    // depth without testing the pointers again.
    for (auto const& c : m_crossFunction)
        if (c.IsNull())
            return false;
    return true;
}

void QEL_Strip::resetCrossFunction() const
{
    for (auto& c : m_crossFunction)
        if (c.IsValid())
            c = QEL_NurbsCurve2d_ptr();
}

void QEL_Strip::initCrossFunction() const
{
    const int M = m_maxCrossDepth;
    // At least the first partials are needed, even for a maximum of 0: the normal and the image of
    // the velocity depend on them.
    const std::size_t depthM = static_cast<std::size_t>(M < 1 ? 1 : M);
    const double tol = getParameterSnapTolerance();
    const QEL_Interval domain = getDomain();
    const double a = domain.getMin();
    const double b = domain.getMax();
    // Leaves the member curves untouched, which is why the evaluators ask crossFunctionBuilt again
    // after calling this method.
    if (!domain.isIncreasing())
        return;
    const bool closed = isClosed(0.001);

    // Breaks: the geometry's own discontinuities that the base germ confirms.
    QEL_ListOfDouble breaks;
    const QEL_KnotVector knots = getFitKnotVector();
    QEL_ListOfDouble inner;
    if (knots.getInnerDiscontinuities(inner, M)) {
        QEL_ListOfDouble values;
        QEL_ListOfSizeType mult;
        knots.getCompressedKnotVector(values, mult);
        for (size_t i = 0; i < inner.size(); ++i) {
            const double u = inner[i];
            if (!(a < u && u < b))
                continue;
            size_t m = 0;
            for (size_t j = 0; j < values.size(); ++j)
                if (values[j] == u)
                    m = mult[j];
            // Degree minus multiplicity is the continuity the knot guarantees. Degree 3 with
            // multiplicity 2 leaves 1, so both germs are compared and the break is dropped if they
            // are equal; multiplicity 3 leaves 0 and the knot becomes a break without a
            // comparison.
            if (static_cast<int>(knots.getDegree()) - static_cast<int>(m) >= 1) {
                QEL_Surface3dPoint below, above;
                const bool okB = evalBaseSurfacePointAt(u, below, depthM, QEL_LIMIT_FROM_BELOW);
                const bool okA = evalBaseSurfacePointAt(u, above, depthM, QEL_LIMIT_FROM_ABOVE);
                if (okB && okA && below == above)
                    continue;
            }
            breaks.Append(u);
        }
    }
    breaks.Prepend(a);
    breaks.Append(b);

    // Attach each direction to a break, inserting new breaks where none matches.
    std::vector<size_t> index(breaks.size(), static_cast<size_t>(-2));
    // The directions ascend, so the search resumes at the cursor and a break goes to one direction
    // at most. With breaks 0, 5, 10 and directions at 5 and 7, the first takes break 5 and the
    // second is inserted, giving 0, 5, 7, 10.
    size_t cursor = 0;
    for (size_t j = 0; j < m_crossParameters.size(); ++j) {
        const double p = m_crossParameters[j];
        if (!domain.contains(p, false))
            continue;
        size_t i = cursor;
        while (i < breaks.size() && !(std::fabs(p - breaks[i]) <= tol))
            ++i;
        if (i < breaks.size()) {
            index[i] = j;
            cursor = i + 1;
            continue;
        }
        i = cursor;
        while (i < breaks.size() && !(breaks[i] > p))
            ++i;
        // A direction with no later break left has nowhere to go; one on a break taken by an
        // earlier direction would double that break.
        if (i >= breaks.size() || i == 0 || !(breaks[i - 1] < p))
            continue;
        breaks.InsertAt(i, p);
        index.insert(index.begin() + static_cast<std::ptrdiff_t>(i), j);
        cursor = i + 1;
    }
    const size_t n = breaks.size();
    // Both ends of a closed strip are the same place, so a direction at one end serves the other
    // too; the start wins if both have one.
    if (closed) {
        if (index.front() != static_cast<size_t>(-2))
            index.back() = index.front();
        else if (index.back() != static_cast<size_t>(-2))
            index.front() = index.back();
    }

    QEL_ListOfSizeType multiplicities;
    // Double inner knots give a degree 1 curve one control point for each side of a break, so it
    // may jump there. Breaks 0, 5, 10 get multiplicities 1, 2, 1 and four control points: one at
    // 0, two at 5, one at 10.
    for (size_t i = 0; i < n; ++i)
        multiplicities.Append(i == 0 || i + 1 == n ? 1 : 2);
    const QEL_KnotVector crossKnots(1, breaks, multiplicities);
    QEL_NurbsCurve2d_ptr curves[4];
    for (auto& c : curves)
        c.Create(new QEL_NurbsCurve2d(crossKnots, false));

    auto oneSided = [&](double t, QEL_LimitSide side, size_t dir) {
        OneSided r;
        r.ok = evalBaseSurfacePointAt(t, r.base, depthM, side) && r.base.getDerivativeDepth() >= 1;
        if (r.ok) {
            // A germ without a normal (a ruling along the curve) has no plane to map into:
            // it counts as failed.
            r.normal = r.base.getNormal();
            r.ok = r.normal[0] != QEL_UNSET && std::isfinite(r.normal * r.normal);
        }
        if (!r.ok) {
            r.germ = QEL_Curve2dPoint(QEL_2dPoint(0.0, 0.0), QEL_2dVector(1.0, 0.0));
            return r;
        }
        r.velocity = getVelocityAt(t, side);
        const QEL_2dVector w = r.base.getImage(r.velocity);
        // A direction almost parallel to the curve does not tell where the strip goes across, so
        // the default germ replaces it.
        const bool useDir = dir != static_cast<size_t>(-2) &&
                            !m_crossDirections[dir].Derivative(1).isParallel(r.velocity, 0.001745329252);
        if (!useDir) {
            r.germ = QEL_Curve2dPoint(depthM);
            // A quarter turn of the curve's image: (0, 1) gives (1, 0), purely across.
            r.germ.Derivative(1) = QEL_2dVector(w[1], -w[0]);
            return r;
        }
        r.germ = r.base.getImage(m_crossDirections[dir]);
        const QEL_2dVector g1 = derivativeOf(r.germ, 1);
        // A negative determinant means that the direction points to the other side of the curve
        // than the default germ. For w = (0, 1), a first derivative (-1, 0.5) gives -1 and is
        // turned round.
        if (g1[0] * w[1] - g1[1] * w[0] < 0.0)
            r.germ.revert();
        return r;
    };
    auto store = [&](size_t c, QEL_Curve2dPoint const& g) {
        for (int k = 0; k < 4; ++k)
            curves[k]->setControlPoint(c, asPoint(derivativeOf(g, k + 1)));
    };

    // The across part to be met at the next break. On an open strip the left germ of a break is
    // scaled to the value stored right of the previous break, so linear interpolation keeps the
    // across part constant in between.
    double sigma = 1.0;
    size_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = breaks[i];
        if (i == 0 && !closed) {
            OneSided g = oneSided(t, QEL_LIMIT_FROM_ABOVE, index[i]);
            scaleTo(g.germ, sigma);
            snap(g.germ, sigma, M);
            store(c++, g.germ);
            continue;
        }
        if (i == 0) {
            // The start germ of a closed strip is found together with the end germ at the last
            // break; until then its slot is a placeholder.
            for (auto& cv : curves)
                cv->setControlPoint(c, QEL_2dPoint::Unset);
            ++c;
            continue;
        }
        if (i + 1 == n && !closed) {
            OneSided g = oneSided(t, QEL_LIMIT_FROM_BELOW, index[i]);
            scaleTo(g.germ, sigma);
            snap(g.germ, sigma, M);
            store(c++, g.germ);
            continue;
        }
        const bool lastClosed = i + 1 == n;
        OneSided s0 = oneSided(t, QEL_LIMIT_FROM_BELOW, index[i]);
        OneSided s1 = lastClosed ? oneSided(breaks[0], QEL_LIMIT_FROM_ABOVE, index[0])
                                 : oneSided(t, QEL_LIMIT_FROM_ABOVE, index[i]);
        QEL_Curve2dPoint& g0 = s0.germ;
        QEL_Curve2dPoint& g1 = s1.germ;
        snap(g0, sigma, M);
        snap(g1, sigma, M);
        if (s0.ok && s1.ok) {
            const bool f0 = derivativeOf(g0, 1)[1] == 0.0;
            const bool f1 = derivativeOf(g1, 1)[1] == 0.0;
            // For unit normals, 0.996 is an angle of about 5 degrees. Beyond it the base has a
            // crease, and both germs follow the line shared by the two tangent planes, turned to
            // the side given by the left velocity and normal.
            if (s0.normal * s1.normal < 0.996) {
                QEL_3dVector line = CrossProduct(s0.normal, s1.normal);
                if (line * CrossProduct(s0.velocity, s0.normal) < 0.0)
                    line = -line;
                g0 = QEL_Curve2dPoint(depthM);
                g0.Derivative(1) = s0.base.getImage(line);
                g1 = QEL_Curve2dPoint(depthM);
                g1.Derivative(1) = s1.base.getImage(line);
                const double lambda = factorFor(g0, sigma);
                scaleBy(g0, lambda);
                scaleBy(g1, lambda);
            } else if (f0 != f1) {
                // The side whose germ has no along part is kept, and the other side takes the same
                // space curve expressed in its own base germ.
                if (f0) {
                    scaleTo(g0, sigma);
                    g1 = s1.base.getImage(s0.base.getCurvePoint(g0));
                } else {
                    g0 = s0.base.getImage(s1.base.getCurvePoint(g1));
                    const double lambda = factorFor(g0, sigma);
                    scaleBy(g0, lambda);
                    scaleBy(g1, lambda);
                }
            } else {
                // Neither side has precedence here: both bases are followed along the sum of the
                // two directions, and the average of the resulting curves is mapped back into each
                // parameter plane.
                const QEL_Curve3dPoint c0 = s0.base.getCurvePoint(g0);
                const QEL_Curve3dPoint c1 = s1.base.getCurvePoint(g1);
                const QEL_3dVector d = c0.getDirection() + c1.getDirection();
                const QEL_Curve3dPoint avg =
                    getAverageCurvePoint(s0.base.getCurvePoint(d), s1.base.getCurvePoint(d), 0.5, 1);
                g0 = s0.base.getImage(avg);
                g1 = s1.base.getImage(avg);
                const double lambda = factorFor(g0, sigma);
                scaleBy(g0, lambda);
                scaleBy(g1, lambda);
            }
        } else {
            // One side failed: both sides take the germ of the side that worked.
            if (!s0.ok && s1.ok)
                g0 = g1;
            else if (s0.ok && !s1.ok)
                g1 = g0;
            const double lambda = factorFor(g0, sigma);
            scaleBy(g0, lambda);
            scaleBy(g1, lambda);
        }
        snap(g0, sigma, M);
        store(c, g0);
        snap(g1, sigma, M);
        if (lastClosed) {
            store(0, g1);
            c = 0;
        } else {
            store(c + 1, g1);
            c += 2;
        }
        // The right germ follows the scale of the left one, so its across part may differ from the
        // old sigma; the next break has to meet the new value.
        sigma = derivativeOf(g1, 1)[0];
    }
    // The members are filled together after the loop, so an evaluation does not find a half-built
    // set.
    for (int k = 0; k < 4; ++k)
        m_crossFunction[k] = curves[k];
}

bool QEL_Strip::evalCrossCurvePointAt(double t, QEL_Curve3dPoint& point, std::size_t depth, QEL_LimitSide side) const
{
    if (depth == MAX_STRIP_DEPTH)
        depth = static_cast<std::size_t>(m_maxCrossDepth);
    if (depth > 4)
        depth = 4;
    QEL_Surface3dPoint base;
    if (!evalBaseSurfacePointAt(t, base, depth, side)) {
        point.reset();
        return false;
    }
    // A position needs no cross function, so depth 0 does not trigger the build.
    if (depth == 0) {
        point = QEL_Curve3dPoint(base.Position());
        return true;
    }
    if (!crossFunctionBuilt())
        initCrossFunction();
    if (!crossFunctionBuilt()) {
        point.reset();
        return false;
    }
    QEL_Curve2dPoint g(depth);
    for (std::size_t k = 1; k <= depth; ++k) {
        // The side matters at a break, where the curves can have two values.
        const QEL_2dPoint x = m_crossFunction[k - 1]->getPointAt(t, side);
        g.Derivative(k) = QEL_2dVector(x[0], x[1]);
    }
    point = base.getCurvePoint(g);
    // Keeps the cross curve starting exactly at the base point, free of rounding from the mapping.
    point.Position() = base.Position();
    return true;
}

QEL_Curve3dPoint QEL_Strip::getCrossCurvePointAt(double t, std::size_t depth, QEL_LimitSide side) const
{
    QEL_Curve3dPoint p;
    evalCrossCurvePointAt(t, p, depth, side);
    return p;
}

bool QEL_Strip::evalStripSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                        QEL_LimitSide side) const
{
    if (depth == MAX_STRIP_DEPTH)
        depth = static_cast<std::size_t>(m_maxCrossDepth);
    if (depth > 4)
        depth = 4;
    const bool ok = evalBaseSurfacePointAt(t, point, depth, side);
    if (depth == 0 || !ok)
        return ok;
    if (!crossFunctionBuilt())
        initCrossFunction();
    QEL_Curve3dPoint curve;
    if (!crossFunctionBuilt() || !evalCurvePointAt(t, curve, depth, side)) {
        point.reset();
        return false;
    }
    const QEL_Curve2dPoint c = point.getImage(curve);
    // X[k][j]: the j-th t-derivative of cross-function order k + 1.
    QEL_2dVector X[4][4];
    // The new parameters are c(t) plus the sum of X_k(t) s^k / k!, so k derivatives across and j
    // along give X[k - 1][j]. At depth 4, order 1 therefore needs three t-derivatives and order 4
    // none.
    for (std::size_t k = 1; k <= depth; ++k) {
        QEL_Curve2dPoint x;
        m_crossFunction[k - 1]->evalCurvePointAt(t, x, depth - k, side);
        X[k - 1][0] = QEL_2dVector(x.Position()[0], x.Position()[1]);
        for (std::size_t j = 1; j + k <= depth; ++j)
            X[k - 1][j] = static_cast<int>(j) <= x.getDerivativeDepth() ? x.Derivative(j) : QEL_2dVector(0.0, 0.0);
    }
    auto cj = [&](int j) { return derivativeOf(c, j); };
    switch (depth) {
    case 2:
        // The partials are passed by total order, those across first: (1,0), (0,1), (2,0), (1,1),
        // (0,2). The higher depths continue the pattern.
        point.applyTrafo(X[0][0], cj(1), X[1][0], X[0][1], cj(2));
        break;
    case 3:
        point.applyTrafo(X[0][0], cj(1), X[1][0], X[0][1], cj(2), X[2][0], X[1][1], X[0][2], cj(3));
        break;
    case 4:
        point.applyTrafo(X[0][0], cj(1), X[1][0], X[0][1], cj(2), X[2][0], X[1][1], X[0][2], cj(3), X[3][0],
                         X[2][1], X[1][2], X[0][3], cj(4));
        break;
    default:
        point.applyTrafo(X[0][0], cj(1));
        break;
    }
    // Cross functions of huge germs can overflow where the base point did not.
    if (!isFiniteSurfacePoint(point)) {
        point.reset();
        return false;
    }
    return ok;
}

QEL_Surface3dPoint QEL_Strip::getStripSurfacePointAt(double t, std::size_t depth, QEL_LimitSide side) const
{
    QEL_Surface3dPoint p;
    evalStripSurfacePointAt(t, p, depth, side);
    return p;
}

QEL_Surface3dPoint QEL_Strip::getSurfacePointAt(double t, std::size_t depth, QEL_LimitSide side) const
{
    QEL_Surface3dPoint p;
    evalSurfacePointAt(t, p, depth, side);
    return p;
}

QEL_Surface3dPoint QEL_Strip::getBaseSurfacePointAt(double t, std::size_t depth, QEL_LimitSide side) const
{
    QEL_Surface3dPoint p;
    evalBaseSurfacePointAt(t, p, depth, side);
    return p;
}

QEL_3dVector QEL_Strip::normalOf(bool base, double t, QEL_LimitSide side) const
{
    if (m_crossDepth < 1)
        return QEL_3dVector::Unset;
    auto eval = [&](QEL_Surface3dPoint& p, std::size_t depth) {
        return base ? evalBaseSurfacePointAt(t, p, depth, side) : evalSurfacePointAt(t, p, depth, side);
    };
    QEL_Surface3dPoint p;
    eval(p, 1);
    // If the first partials do not make a regular germ, for instance because one vanishes, higher
    // derivatives are fetched to give getNormal more to work with.
    if (!p.isRegular() && m_crossDepth > 1)
        eval(p, static_cast<std::size_t>(m_crossDepth));
    return p.getNormal();
}

QEL_3dVector QEL_Strip::getNormalAt(double t, QEL_LimitSide side) const
{
    return normalOf(false, t, side);
}

QEL_3dVector QEL_Strip::getBaseNormalAt(double t, QEL_LimitSide side) const
{
    return normalOf(true, t, side);
}
