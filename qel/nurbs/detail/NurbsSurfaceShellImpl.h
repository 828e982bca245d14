/*
 * Wraps the dimension-independent surface m_core in an interface typed by the traits T, which
 * supply the point type, the finiteness tests and the curve class. Points go in through
 * setControlPoint, and the methods that report success fail as soon as it refuses one. Curves
 * taken off the surface go through intoNewCurve, which makes the object that m_core then fills.
 * createPlane and createBezierSurface check their input, reshape the core and only then write
 * points, since the shape fixes how many points there are. getBezierPatches cuts the surface into
 * one patch per pair of knot spans.
 */
#pragma once

// The bodies of the NURBS surface shells, included by the source of each dimension, which
// instantiates them for its traits.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "qel/foundation/MatrixOfDouble.h"
#include "qel/geometry/Geometry.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/nurbs/detail/NurbsCurveShellImpl.h"
#include "qel/nurbs/detail/NurbsSurfaceShell.h"

namespace qel_detail {

template <class T>
NurbsSurfaceShell<T>::NurbsSurfaceShell(QEL_KnotVector const& knotsU, QEL_KnotVector const& knotsV,
                                        PointNet const* points, QEL_MatrixOfDouble const* weights)
    : m_core(T::dimension, knotsU, knotsV, weights != nullptr)
{
    const size_t nu = m_core.getControlPointCount(QEL_PARAM_U);
    const size_t nv = m_core.getControlPointCount(QEL_PARAM_V);
    // A net smaller than the knot vectors need would leave unset points in the surface, and a
    // point or weight refused for not being finite (or for overflowing its point) a broken one:
    // either leaves the surface without a shape. A weight of 0 or below only ends the weights.
    bool refused = points && (points->rowCount() < nu || points->columnCount() < nv);
    // A net larger than needed is accepted, and only its first nu rows and nv columns are read.
    // For one that is too small refused is already true, so neither loop body runs.
    if (points)
        for (size_t i = 0; i < nu && i < points->rowCount() && !refused; ++i)
            for (size_t j = 0; j < nv && j < points->columnCount() && !refused; ++j)
                refused = !setControlPoint(i, j, (*points)(i, j));
    // Weights are tried only after the whole net went in, and the first one turned down ends both
    // loops. With 2, 1, 0, 3 in a row, 2 and 1 are set, 0 stops the pass without marking the
    // surface as refused, and 3 is not looked at. A NaN or an infinity in place of the 0 sets
    // refused instead.
    bool ok = !refused;
    if (weights)
        for (size_t i = 0; i < nu && i < weights->rowCount() && ok; ++i)
            for (size_t j = 0; j < nv && j < weights->columnCount() && ok; ++j)
                if (!(ok = setControlWeight(i, j, (*weights)(i, j))))
                    refused = !(std::isfinite((*weights)(i, j)) && (*weights)(i, j) <= 0.0);
    // The core is replaced by one that knows only its dimension, so the knots given do not survive
    // beside an incomplete net.
    if (refused)
        m_core = QEL_NurbsSurfaceBase(T::dimension);
}

template <class T>
NurbsSurfaceShell<T>::NurbsSurfaceShell(Point const& p00, Point const& p10, Point const& p11, Point const& p01,
                                        QEL_Interval const& domainU, QEL_Interval const& domainV)
    : m_core(T::dimension, QEL_KnotVector(1, domainU), QEL_KnotVector(1, domainV), false)
{
    // The corners arrive as a walk round the patch, while the net is indexed by (u, v): the third
    // argument belongs at (1, 1) and the fourth at (0, 1). Storing them in argument order would
    // twist the patch.
    setControlPoint(0, 0, p00);
    setControlPoint(1, 0, p10);
    setControlPoint(1, 1, p11);
    setControlPoint(0, 1, p01);
}

template <class T>
QEL_Geometry_ptr NurbsSurfaceShell<T>::clone() const
{
    return nurbs_shell::cloneOf(static_cast<Self const&>(*this));
}

template <class T>
bool NurbsSurfaceShell<T>::isEqual(Interface const& other, double tol) const
{
    return nurbs_shell::isEqualKind(static_cast<Self const&>(*this), other, tol);
}

// Two ways to qualify: the seam already has a continuity of 0 or more, or both ends are clamped
// and the surface closes within tol. The second is tried only when the first reports a negative
// continuity.
template <class T>
bool NurbsSurfaceShell<T>::isSeamShiftable(QEL_ParamDirection dir, double tol) const
{
    if (getSeamContinuity(dir, tol) >= 0)
        return true;
    return isClamped(dir, QEL_CURVE_BOTH_ENDS) && isClosed(dir, tol);
}

template <class T>
QEL_KnotVector NurbsSurfaceShell<T>::getFitKnotVector(QEL_ParamDirection dir) const
{
    // QEL_PARAM_BOTH gets a default knot vector, so m_core is asked only about U or V.
    if (dir != QEL_PARAM_U && dir != QEL_PARAM_V)
        return QEL_KnotVector();
    return m_core.getKnotVector(dir);
}

namespace nurbs_shell {
/// The NURBS curve make(nurbs) fills, handed out as out only on success.
template <class NurbsCurvePtr, class CurvePtr, class Make>
bool asInterfaceCurve(CurvePtr& out, Make const& make)
{
    // The curve is gathered in a local pointer because intoNewCurve sets its out argument before
    // the fill has succeeded. The caller's curve is touched only once make has returned true.
    NurbsCurvePtr nurbs;
    if (!make(nurbs))
        return false;
    out = nurbs;
    return true;
}
} // namespace nurbs_shell

template <class T>
bool NurbsSurfaceShell<T>::createIsoCurve(QEL_SurfaceSide side, CurvePtr& curve) const
{
    return nurbs_shell::asInterfaceCurve<NurbsCurvePtr>(
        curve, [&](NurbsCurvePtr& nurbs) { return this->createNurbsIsoCurve(side, nurbs); });
}

template <class T>
bool NurbsSurfaceShell<T>::createIsoCurve(QEL_ParamDirection dir, double t, CurvePtr& curve) const
{
    return nurbs_shell::asInterfaceCurve<NurbsCurvePtr>(
        curve, [&](NurbsCurvePtr& nurbs) { return this->createNurbsIsoCurve(dir, t, nurbs); });
}

// At a clamped end the outermost control row is the control row of the boundary curve, so it is
// taken directly. At an unclamped end that row generally lies off the surface, and the curve is
// cut at the domain end instead, with e = 0 for the lower and 1 for the upper.
template <class T>
bool NurbsSurfaceShell<T>::createNurbsIsoCurve(QEL_SurfaceSide side, NurbsCurvePtr& curve) const
{
    const QEL_ParamDirection d = QEL_getSideDirection(side);
    const int e = QEL_getSideBound(side);
    if (d == QEL_PARAM_BOTH || e < 0)
        return false;
    if (isClamped(d, static_cast<QEL_CurveSide>(e)))
        return getRowCurve(side, 0, curve);
    return this->createNurbsIsoCurve(d, this->getDomain(d)[static_cast<size_t>(e)], curve);
}

template <class T>
bool NurbsSurfaceShell<T>::createNurbsIsoCurve(QEL_ParamDirection dir, double t, NurbsCurvePtr& curve) const
{
    return intoNewCurve(curve, [&](QEL_NurbsCurveBase& c) { return m_core.createNurbsIsoCurve(dir, t, c); });
}

// The pointer gets a new curve before fill runs. After a false return out may be null, for want of
// memory, or hold a curve that fill did not complete, so callers must go by the return value and
// not by the pointer.
template <class T>
template <class Fill>
bool NurbsSurfaceShell<T>::intoNewCurve(NurbsCurvePtr& out, Fill const& fill)
{
    out.Create(new (std::nothrow) typename T::NurbsCurve());
    return !out.IsNull() && fill(out->base());
}

template <class T>
bool NurbsSurfaceShell<T>::createNurbsSurface(SelfPtr& surface) const
{
    if (!this->isValid())
        return false;
    QEL_Geometry_ptr copy = this->clone();
    if (copy.IsNull())
        return false;
    // The clone comes back as a general geometry pointer and is narrowed here, so the narrowed
    // pointer is tested as well.
    surface = copy;
    return !surface.IsNull();
}

// Rows are counted from the minimum side: index 2 in QEL_PARAM_U is the third control row from the
// U minimum, a curve that runs along V.
template <class T>
bool NurbsSurfaceShell<T>::createNurbsRowCurve(QEL_ParamDirection dir, size_t index, NurbsCurvePtr& curve) const
{
    if (dir == QEL_PARAM_U)
        return getRowCurve(QEL_SIDE_U_MIN, index, curve);
    if (dir == QEL_PARAM_V)
        return getRowCurve(QEL_SIDE_V_MIN, index, curve);
    return false;
}

template <class T>
bool NurbsSurfaceShell<T>::getRowCurve(QEL_SurfaceSide side, size_t index, NurbsCurvePtr& out) const
{
    return intoNewCurve(out, [&](QEL_NurbsCurveBase& c) { return m_core.getRowCurve(side, index, c); });
}

template <class T>
bool NurbsSurfaceShell<T>::setRowCurve(QEL_SurfaceSide side, size_t index, NurbsCurvePtr const& curve)
{
    if (curve.IsNull())
        return false;
    return m_core.setRowCurve(side, index, curve->base());
}

// dir is the direction in which index counts; the points themselves run along the other one. On a
// 4 by 3 net, QEL_PARAM_U with index 1 gives the 3 points (1, 0) to (1, 2), and QEL_PARAM_V with
// index 1 gives the 4 points (0, 1) to (3, 1).
template <class T>
bool NurbsSurfaceShell<T>::getControlPointRow(QEL_ParamDirection dir, size_t index, PointList& row) const
{
    if ((dir != QEL_PARAM_U && dir != QEL_PARAM_V) || index >= getControlPointCount(dir))
        return false;
    const QEL_ParamDirection other = dir == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U;
    const size_t n = getControlPointCount(other);
    row.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const bool ok = dir == QEL_PARAM_U ? getControlPoint(index, k, row[k]) : getControlPoint(k, index, row[k]);
        if (!ok)
            return false;
    }
    return true;
}

template <class T>
bool NurbsSurfaceShell<T>::setControlPointRow(QEL_ParamDirection dir, size_t index, PointList const& row)
{
    if ((dir != QEL_PARAM_U && dir != QEL_PARAM_V) || index >= getControlPointCount(dir))
        return false;
    const QEL_ParamDirection other = dir == QEL_PARAM_U ? QEL_PARAM_V : QEL_PARAM_U;
    const size_t n = getControlPointCount(other);
    // A list of the wrong length is turned down before anything is written. Once writing has
    // begun, a refused point ends it with the points before it already changed.
    if (row.size() != n)
        return false;
    for (size_t k = 0; k < n; ++k) {
        const bool ok = dir == QEL_PARAM_U ? setControlPoint(index, k, row[k]) : setControlPoint(k, index, row[k]);
        if (!ok)
            return false;
    }
    return true;
}

template <class T>
bool NurbsSurfaceShell<T>::getControlPoints(PointNet& net) const
{
    const size_t nu = getControlPointCount(QEL_PARAM_U);
    const size_t nv = getControlPointCount(QEL_PARAM_V);
    net.resize(nu, nv);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j)
            if (!getControlPoint(i, j, net(i, j)))
                return false;
    return true;
}

// The net must have exactly the shape the surface has now, as nothing is resized here. That is why
// createBezierSurface sets degrees and counts before it calls this.
template <class T>
bool NurbsSurfaceShell<T>::setControlPoints(PointNet const& net)
{
    const size_t nu = getControlPointCount(QEL_PARAM_U);
    const size_t nv = getControlPointCount(QEL_PARAM_V);
    if (net.rowCount() != nu || net.columnCount() != nv)
        return false;
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j)
            if (!setControlPoint(i, j, net(i, j)))
                return false;
    return true;
}

template <class T>
bool NurbsSurfaceShell<T>::createPlane(Point const& p0, Point const& p1, Point const& p2,
                                       QEL_Interval const& domainU, QEL_Interval const& domainV, double tol)
{
    tol = QEL_SimpleFunctions::validateTolerance(tol, true, nurbs_shell::LINE_TOLERANCE, 0.0, 0.1);
    if (!T::isFinite(p0) || !T::isFinite(p1) || !T::isFinite(p2))
        return false;
    // All three pairs are tested, since p1 and p2 could coincide though both are clear of p0.
    if (!T::separated(p0, p1, tol) || !T::separated(p0, p2, tol) || !T::separated(p1, p2, tol))
        return false;
    if (!nurbs_shell::isProperDomain(domainU) || !nurbs_shell::isProperDomain(domainV))
        return false;
    // Nothing has been altered up to here, so the rejections above keep the old surface. The
    // shape, degree 1 by 1 with 2 by 2 points, comes first because the knots and corners below are
    // set for it.
    if (!changeCharacteristics(1, 1, 2, 2) || !setRational(false) || !makeClampedUniform(QEL_PARAM_U, domainU) ||
        !makeClampedUniform(QEL_PARAM_V, domainV))
        return false;
    // The fourth corner completes a parallelogram: p0 = (0, 0, 0), p1 = (2, 0, 0) and p2 = (0, 3,
    // 0) give p3 = (2, 3, 0). U runs from p0 to p1 and V from p0 to p2.
    const Point p3 = p1 + (p2 - p0);
    return setControlPoint(0, 0, p0) && setControlPoint(1, 0, p1) && setControlPoint(0, 1, p2) &&
           setControlPoint(1, 1, p3);
}

template <class T>
bool NurbsSurfaceShell<T>::createBezierSurface(PointNet const& net, QEL_Interval const& domainU,
                                               QEL_Interval const& domainV)
{
    const size_t rows = net.rowCount();
    const size_t columns = net.columnCount();
    // Each degree is one less than its count, so a count of 1 would give degree 0, and a count of
    // 0 would wrap round in the unsigned subtraction below.
    if (rows < 2 || columns < 2 || !nurbs_shell::isProperDomain(domainU) || !nurbs_shell::isProperDomain(domainV))
        return false;
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < columns; ++j)
            if (!T::isFinite(net(i, j)))
                return false;
    // A single Bezier span has one point more than its degree, so a net of 4 rows and 3 columns
    // becomes degree 3 in U and 2 in V.
    if (!changeCharacteristics(rows - 1, columns - 1, rows, columns) || !setRational(false) ||
        !makeClampedUniform(QEL_PARAM_U, domainU) || !makeClampedUniform(QEL_PARAM_V, domainV))
        return false;
    return setControlPoints(net);
}

template <class T>
bool NurbsSurfaceShell<T>::isCollapsed(QEL_SurfaceSide side, double tol) const
{
    const QEL_ParamDirection d = QEL_getSideDirection(side);
    const int e = QEL_getSideBound(side);
    // The negated comparison also turns away a NaN tolerance. Validity is tested before the row
    // index is formed, because count - 1 would wrap round if there were no control points.
    if (!this->isValid() || !(tol > 0.0) || d == QEL_PARAM_BOTH || e < 0)
        return false;
    const size_t index = e == 0 ? 0 : getControlPointCount(d) - 1;
    PointList row(10);
    getControlPointRow(d, index, row);
    return T::collapsed(row, tol);
}

namespace nurbs_shell {
/// The index of the first control row of the span starting at breakpoint a of a clamped knot
/// vector: the last stored knot at a, less the degree.
inline size_t firstRowOfSpan(QEL_KnotVector const& knots, double a)
{
    const size_t p = knots.getDegree();
    const size_t last = knots.getControlPointCount() - 1;
    // For the knots 0 0 0 1 1 1 2 2 2 of degree 3 there are 7 control points and last is 6.
    // Breakpoint 0 leaves s at 2 and gives row 0; breakpoint 1 carries s to 5 and gives row 3.
    // Stopping below last keeps the first row plus the degree inside the net, here 3 + 3 = 6.
    size_t s = p - 1;
    while (s + 1 < last && knots.getKnotValue(s + 1) <= a)
        ++s;
    return s + 1 - p;
}
} // namespace nurbs_shell

/// The patches are read from the piecewise Bezier net, made straight from this net when the
/// surface is clamped at all four ends and from a converted copy otherwise; each span's first row
/// is found from the refined knots, since a knot of multiplicity above the degree shifts every
/// later patch.
template <class T>
bool NurbsSurfaceShell<T>::getBezierPatches(SelfMatrix& patches) const
{
    if (!this->isValid())
        return false;
    QEL_KnotVector knots[2];
    // A null result sends the work to the converted copy below, which then supplies both net and
    // knots. Otherwise the array belongs to this method, and owner frees it at whichever return is
    // taken.
    double* refined = m_core.getPiecewiseBezierNet(knots);
    std::unique_ptr<double, decltype(&std::free)> owner(refined, &std::free);
    // Declared outside the branch because net may point into it until the last patch is set.
    Self copy;
    if (!refined) {
        copy = static_cast<Self const&>(*this);
        if (!copy.base().convertToPiecewiseBezierSurface())
            return false;
        knots[0] = copy.base().getKnotVector(QEL_PARAM_U);
        knots[1] = copy.base().getKnotVector(QEL_PARAM_V);
    }
    QEL_NurbsSurfaceBase const& bezier = refined ? m_core : static_cast<Self const&>(copy).base();
    double const* net = refined ? refined : bezier.getCP(0, 0);
    QEL_ListOfDouble breaks[2] = {QEL_ListOfDouble(10), QEL_ListOfDouble(10)};
    if (!net || !knots[0].getSpanVector(breaks[0]) || !knots[1].getSpanVector(breaks[1]) || breaks[0].size() < 2 ||
        breaks[1].size() < 2)
        return false;
    // There is one breakpoint more than there are spans: 0, 1, 2 in U and 0, 1 in V give 2 by 1
    // patches.
    const size_t nU = breaks[0].size() - 1;
    const size_t nV = breaks[1].size() - 1;
    const bool rational = bezier.isRational();
    const size_t S = bezier.getStride();
    const size_t countU = knots[0].getControlPointCount();
    const size_t countV = knots[1].getControlPointCount();
    // One knot vector per span and direction, shared by the patches of that span.
    std::vector<QEL_KnotVector> spanKnots[2];
    std::vector<size_t> firstRows[2];
    const size_t counts[2] = {countU, countV};
    for (size_t d = 0; d < 2; ++d) {
        const size_t p = knots[d].getDegree();
        const size_t spans = breaks[d].size() - 1;
        spanKnots[d].reserve(spans);
        firstRows[d].resize(spans);
        for (size_t j = 0; j < spans; ++j) {
            firstRows[d][j] = nurbs_shell::firstRowOfSpan(knots[d], breaks[d][j]);
            spanKnots[d].emplace_back(p, QEL_Interval(breaks[d][j], breaks[d][j + 1]));
            // Checked once here, the patches' copies remember it.
            if (firstRows[d][j] + p >= counts[d] || spanKnots[d][j].getControlPointCount() != p + 1 ||
                !spanKnots[d][j].isValidKept())
                return false;
        }
    }
    // The caller's matrix is resized only after every span has passed its checks, so the failures
    // above leave it as it was.
    patches.resize(nU, nV);
    for (size_t i = 0; i < nU; ++i)
        for (size_t j = 0; j < nV; ++j) {
            SelfPtr& patch = patches(i, j);
            patch.Create(new (std::nothrow) Self());
            // V runs fastest in the net, so one step in U is countV * S doubles. With 7 points in
            // V, S = 3 and first rows 3 and 3, the patch starts at double (3 * 7 + 3) * 3 = 72 and
            // its rows lie 21 apart.
            if (patch.IsNull() ||
                !patch->base().setPatch(spanKnots[0][i], spanKnots[1][j], rational,
                                        net + (firstRows[0][i] * countV + firstRows[1][j]) * S, countV * S))
                return false;
        }
    return true;
}

} // namespace qel_detail
