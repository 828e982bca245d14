/*
 * Evaluates curves and surfaces at many parameters in one call. evaluateBasis turns a parameter
 * list into two tables, the first control point of each parameter's span and its p + 1 basis
 * values, and sumPolygon and sumNet combine these with the control points. The evalPolygon and
 * evalNet overloads pick the route: NURBS curves and nets go through the tables, a profile surface
 * shares one v table among its profiles, and other geometry is evaluated point by point. On the
 * table routes a parameter without a value travels as NO_SPAN and comes out as an unset point. A
 * null curve or surface leaves the output as it was.
 */
#include "qel/utils/ConstructionUtils.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "qel/foundation/MatrixOfDouble.h"
#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfaces/ProfileSurface.h"
#include "qel/nurbs/detail/KnotSearch.h"
#include "qel/nurbs/detail/NurbsCurveKernels.h"
#include "qel/utils/detail/Sampling.h"

// Batch evaluation: the basis functions of every parameter once, then each point as the sum of
// its span's homogeneous control points; no allocation but the outputs, the basis tables and one
// scratch table per call.

namespace {

using qel_detail::coordinateCount;
using qel_detail::coordinatesOf;

// Marks a table row that has no value, and inside evaluateBasis also the state before a first span
// is found. It must be tested before an index is multiplied into a control point offset.
constexpr size_t NO_SPAN = static_cast<size_t>(-2);

// Divides homogeneous coordinates by their weight (the last of dimension + 1).
void project(double const* homogeneous, size_t dimension, double* out)
{
    // The sum is taken in homogeneous form and divided once at the end: {2, 4, 6, 2} with
    // dimension 3 gives (1, 2, 3).
    const double w = homogeneous[dimension];
    for (size_t c = 0; c < dimension; ++c)
        out[c] = homogeneous[c] / w;
}

} // namespace

// Row i of basis holds the p + 1 weights for control points indices[i] to indices[i] + p. Both
// tables have one row per parameter, in the order given, so callers can walk them in step with
// their outputs.
void QEL_ConstructionUtils::evaluateBasis(QEL_KnotVector const& knots, QEL_ListOfDouble const& parameters,
                                          QEL_ListOfSizeType& indices, QEL_MatrixOfDouble& basis)
{
    const size_t p = knots.getDegree();
    const size_t n = parameters.size();
    const size_t width = p + 1;
    indices.resize(n);
    basis.resize(n, width);
    // Checked before any knot is read. With every index set to NO_SPAN, the summing functions
    // write unset points and never look at the zero rows.
    if (!knots.isValid(true)) {
        for (size_t i = 0; i < n; ++i)
            indices[i] = NO_SPAN;
        basis.SetAll(0.0);
        return;
    }
    // The span rule of the knot vector's own basis evaluation (from below at inner knots, the
    // end spans outside the domain), searched only when a parameter leaves the previous span:
    // sampled parameters mostly come in order.
    double const* K = knots.getKnot(0);
    const size_t count = knots.getControlPointCount();
    // The domain runs from K[p - 1] to K[count - 1]. With degree 2, four control points and knots
    // {0, 0, 1, 2, 2} that is K[1] = 0 to K[3] = 2.
    const double start = K[p - 1];
    const double end = K[count - 1];
    // These values depend on the knots and the span but not on t, so one buffer serves all
    // consecutive parameters of a span.
    std::vector<double> reciprocals(qel_detail::basisReciprocalCount(p));
    size_t span = NO_SPAN;
    for (size_t i = 0; i < n; ++i) {
        const double t = parameters[i];
        double* row = &basis(i, 0);
        // NaN fails every comparison below and would reach the search, and an unset value would be
        // evaluated like a real parameter. Skipping them leaves span and reciprocals alone, so the
        // next parameter can still reuse both.
        if (std::isnan(t) || t == QEL_UNSET) {
            indices[i] = NO_SPAN;
            std::memset(row, 0, width * sizeof(double));
            continue;
        }
        // s satisfies K[s - 1] < t <= K[s] inside the domain. For knots {0, 0, 1, 2, 2} and degree
        // 2, t = 1 gives s = 2 and t = 1.5 gives s = 3.
        size_t s;
        if (t <= start)
            s = p;
        else if (t >= end)
            s = count - 1;
        else if (span != NO_SPAN && K[span - 1] < t && t <= K[span])
            s = span;
        else
            s = qel_detail::firstNotBefore(K, p, count - 1, [t](double knot) { return knot < t; });
        // span and reciprocals have to change together, because the reuse test above looks at span
        // alone.
        if (s != span) {
            qel_detail::basisReciprocals(K, p, s, reciprocals.data());
            span = s;
        }
        qel_detail::basisFunctions(K, p, s, t, reciprocals.data(), row);
        // The first of the p + 1 control points that act on this span: with degree 2, s = 3 gives
        // index 1, so points 1, 2 and 3 are summed.
        indices[i] = s - p;
    }
}

namespace {

// acc += w x for S doubles, written out so that the accumulators stay in registers.
template <size_t S>
inline void addScaled(double* acc, double w, double const* x)
{
    if constexpr (S == 1) {
        acc[0] += w * x[0];
    } else if constexpr (S == 2) {
        acc[0] += w * x[0];
        acc[1] += w * x[1];
    } else if constexpr (S == 3) {
        acc[0] += w * x[0];
        acc[1] += w * x[1];
        acc[2] += w * x[2];
    } else {
        static_assert(S == 4, "points of one to three coordinates and a weight");
        acc[0] += w * x[0];
        acc[1] += w * x[1];
        acc[2] += w * x[2];
        acc[3] += w * x[3];
    }
}

// sum = the basis-weighted sum of p + 1 consecutive points of S doubles from cp.
template <size_t S>
inline void spanSum(double const* b, size_t p, double const* cp, double* sum)
{
    // Local accumulators: the output may not be read back through the control points.
    double acc[S] = {};
    for (size_t j = 0; j <= p; ++j, cp += S) {
        const double w = b[j];
        // Skipping a zero weight also keeps a control point that is not finite out of the sum,
        // since zero times infinity is NaN.
        if (w == 0.0)
            continue;
        addScaled<S>(acc, w, cp);
    }
    for (size_t c = 0; c < S; ++c)
        sum[c] = acc[c];
}

// Every point of a curve of dimension D from its basis table; S = D (polynomial) or D + 1.
template <size_t D, size_t S, class Points, class Unset>
void sumPolygon(QEL_NurbsCurveBase const& core, QEL_ListOfSizeType const& indices, QEL_MatrixOfDouble const& basis,
                Points& points, Unset unset)
{
    const size_t p = core.getDegree();
    double const* cp = core.getCP(0);
    double scratch[S];
    // points must already hold at least indices.size() entries. Each one is written, either unset
    // or summed, so nothing from an earlier use of the list remains.
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] == NO_SPAN) {
            points[i] = unset;
            continue;
        }
        double* out = coordinatesOf(points[i]);
        // An ordinary if, so both branches are compiled for every S. The projection reads
        // scratch[D], which exists only when S is D + 1, and runs only then.
        if (S == D) {
            spanSum<S>(&basis(i, 0), p, cp + indices[i] * S, out);
        } else {
            spanSum<S>(&basis(i, 0), p, cp + indices[i] * S, scratch);
            project(scratch, D, out);
        }
    }
}

} // namespace

// The three curve overloads of evalPolygon share this body; the point type sets the dimension d,
// and the rational flag decides whether a weight is summed as an extra coordinate.
template <class CurvePtr>
void qel_detail::Sampling::curvePolygon(CurvePtr const& curve, QEL_ListOfDouble const& parameters,
                                        typename SampledCurve<CurvePtr>::Points& points)
{
    using Kind = SampledCurve<CurvePtr>;
    using Point = typename Kind::Point;
    constexpr size_t d = coordinateCount<Point>();
    // A null curve, or a NURBS curve that fails its validity test below, leaves points neither
    // cleared nor resized.
    if (curve.IsNull())
        return;
    // A scalar curve may be asked to write its values over its own parameters.
    const QEL_ListOfDouble* t = &parameters;
    QEL_ListOfDouble copy(0);
    // Compared as untyped addresses because the two lists have different types when the curve
    // yields 2d or 3d points.
    if (static_cast<void const*>(&parameters) == static_cast<void const*>(&points)) {
        copy = parameters;
        t = &copy;
    }
    const size_t n = t->size();
    const typename Kind::NurbsPtr nurbs(curve);
    // Curves that are not NURBS have no basis to tabulate. The limit from below agrees with
    // evaluateBasis, which assigns an inner knot to the span that ends there.
    if (nurbs.IsNull()) {
        points.resize(n);
        for (size_t i = 0; i < n; ++i)
            points[i] = curve->getPointAt((*t)[i], QEL_LIMIT_FROM_BELOW);
        return;
    }
    // Without valid knots and control points there is nothing to sum.
    if (!nurbs->isValid())
        return;
    QEL_NurbsCurveBase const& core = nurbs->base();
    QEL_ListOfSizeType indices(0);
    QEL_MatrixOfDouble basis;
    QEL_ConstructionUtils::evaluateBasis(core.getKnotVector(), *t, indices, basis);
    points.resize(n);
    if (core.isRational())
        sumPolygon<d, d + 1>(core, indices, basis, points, Kind::unsetPoint());
    else
        sumPolygon<d, d>(core, indices, basis, points, Kind::unsetPoint());
}

namespace {

// Every net point from the u and v basis tables: (p + 1)(q + 1) products, zero ones skipped.
template <size_t S>
void sumNet(QEL_NurbsSurfaceBase const& core, size_t p, size_t q, QEL_ListOfSizeType const& indicesU,
            QEL_MatrixOfDouble const& basisU, QEL_ListOfSizeType const& indicesV, QEL_MatrixOfDouble const& basisV,
            MatrixOfQEL_3dPoint& net)
{
    // The net is stored row after row along u.
    double const* cp = core.getCP(0, 0);
    // Counted in doubles, not points. With 5 points along v and S = 4 it is 20, so the corner for
    // indices (2, 1) lies at 2 * 20 + 1 * 4 = 44, and a = 1, b = 2 reaches 44 + 20 + 8 = 72, which
    // is control point (3, 3).
    const size_t rowLength = core.getControlPointCount(QEL_PARAM_V) * S;
    for (size_t i = 0; i < indicesU.size(); ++i) {
        double const* bu = &basisU(i, 0);
        for (size_t j = 0; j < indicesV.size(); ++j) {
            QEL_3dPoint& point = net(i, j);
            // One u parameter without a value unsets its entire row of the net, and one such v
            // parameter its entire column.
            if (indicesU[i] == NO_SPAN || indicesV[j] == NO_SPAN) {
                point = QEL_3dPoint::Unset;
                continue;
            }
            double acc[S] = {};
            double const* bv = &basisV(j, 0);
            double const* corner = cp + indicesU[i] * rowLength + indicesV[j] * S;
            for (size_t a = 0; a <= p; ++a) {
                double const* row = corner + a * rowLength;
                for (size_t b = 0; b <= q; ++b) {
                    const double w = bv[b] * bu[a];
                    if (w == 0.0)
                        continue;
                    addScaled<S>(acc, w, row + b * S);
                }
            }
            // As in sumPolygon, both branches compile, but acc[3] exists and is read only for S =
            // 4.
            if (S == 4) {
                project(acc, 3, coordinatesOf(point));
            } else {
                double* out = coordinatesOf(point);
                for (size_t c = 0; c < 3; ++c)
                    out[c] = acc[c];
            }
        }
    }
}

// One profile curve per u value, summed over the v basis of the profiles' shared knot vector;
// a row whose profile is missing or on other knots goes point by point.
void profileNet(QEL_ProfileSurface const& surface, QEL_ListOfDouble const& u, QEL_ListOfDouble const& v,
                QEL_KnotVector const& knots, QEL_ListOfSizeType const& indices, QEL_MatrixOfDouble const& basis,
                MatrixOfQEL_3dPoint& net)
{
    const size_t nu = u.size();
    const size_t nv = v.size();
    net.resize(nu, nv);
    // Without shared knots the caller leaves indices and basis empty, so no row may use them.
    const bool shared = knots.getControlPointCount() > 0;
    // Scratch for one profile, reused for each u. It needs nv entries because sumPolygon fills it
    // by index, one per v parameter.
    ListOfQEL_3dPoint row(nv);
    row.resize(nv);
    for (size_t i = 0; i < nu; ++i) {
        const QEL_NurbsCurve3d_ptr profile =
            shared ? surface.getProfile(u[i], QEL_LIMIT_FROM_BELOW) : QEL_NurbsCurve3d_ptr();
        // The weights in basis were computed from knots, so a profile with any other knot vector
        // would be summed with the wrong weights. The rational choice is made per profile, since
        // it does not affect the table.
        if (profile.IsValid() && profile->isValid() && profile->getKnotVector() == knots) {
            QEL_NurbsCurveBase const& core = profile->base();
            if (core.isRational())
                sumPolygon<3, 4>(core, indices, basis, row, QEL_3dPoint::Unset);
            else
                sumPolygon<3, 3>(core, indices, basis, row, QEL_3dPoint::Unset);
            for (size_t j = 0; j < nv; ++j)
                net(i, j) = row[j];
            continue;
        }
        for (size_t j = 0; j < nv; ++j)
            net(i, j) = surface.getPointAt(u[i], v[j], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    }
}

} // namespace

// parameters and values may be the same list; curvePolygon then works from a copy of the
// parameters.
void QEL_ConstructionUtils::evalPolygon(QEL_Curve1d_ptr const& curve, QEL_ListOfDouble const& parameters,
                                        QEL_ListOfDouble& values)
{
    qel_detail::Sampling::curvePolygon(curve, parameters, values);
}

void QEL_ConstructionUtils::evalPolygon(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble const& parameters,
                                        ListOfQEL_2dPoint& points)
{
    qel_detail::Sampling::curvePolygon(curve, parameters, points);
}

void QEL_ConstructionUtils::evalPolygon(QEL_Curve3d_ptr const& curve, QEL_ListOfDouble const& parameters,
                                        ListOfQEL_3dPoint& points)
{
    qel_detail::Sampling::curvePolygon(curve, parameters, points);
}

// Each uv pair is evaluated separately, for NURBS surfaces too; no basis tables are built here.
void QEL_ConstructionUtils::evalPolygon(QEL_Surface3d_ptr const& surface, ListOfQEL_2dPoint const& uv,
                                        ListOfQEL_3dPoint& points)
{
    if (surface.IsNull())
        return;
    const size_t n = uv.size();
    points.resize(n);
    for (size_t i = 0; i < n; ++i) {
        double out[3];
        // A point the surface cannot evaluate must not pass for one.
        if (surface->evaluate3d(uv[i][0], uv[i][1], out, 0, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
            points[i] = QEL_3dPoint(out[0], out[1], out[2]);
        else
            points[i] = QEL_3dPoint::Unset;
    }
}

// The results are points in the surface's parameter plane, not in space.
void QEL_ConstructionUtils::evalPolygon(QEL_SurfaceCurve_ptr const& curve, QEL_ListOfDouble const& parameters,
                                        ListOfQEL_2dPoint& points)
{
    if (curve.IsNull())
        return;
    const QEL_CurveOnSurface3d_ptr onSurface(curve);
    if (onSurface.IsValid()) {
        // Passing on to the 2d overload gives a NURBS parameter curve the table route, and a null
        // one leaves points unchanged.
        evalPolygon(onSurface->getParameterCurve(), parameters, points);
        return;
    }
    const size_t n = parameters.size();
    points.resize(n);
    for (size_t i = 0; i < n; ++i) {
        double uv[2];
        points[i] = curve->evaluate2d(parameters[i], uv, 0, QEL_LIMIT_FROM_BELOW) ? QEL_2dPoint(uv[0], uv[1])
                                                                                   : QEL_2dPoint::Unset;
    }
}

void QEL_ConstructionUtils::evalNet(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& u,
                                    QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint& net)
{
    if (surface.IsNull())
        return;
    const size_t nu = u.size();
    const size_t nv = v.size();
    const QEL_NurbsSurface3d_ptr nurbs(surface);
    // This kind is handled before the NURBS test, and the name check is what the static_cast below
    // relies on.
    if (surface->IsAKindOf("QEL_ProfileSurface")) {
        auto const& profiled = static_cast<QEL_ProfileSurface const&>(*surface);
        const QEL_KnotVector knots = profiled.getFitKnotVector(QEL_PARAM_V);
        QEL_ListOfSizeType indices(0);
        QEL_MatrixOfDouble basis;
        // The same condition sets shared in profileNet; keep the two in agreement, or empty tables
        // would be read.
        if (knots.getControlPointCount() > 0)
            evaluateBasis(knots, v, indices, basis);
        profileNet(profiled, u, v, knots, indices, basis, net);
        return;
    }
    if (nurbs.IsNull()) {
        net.resize(nu, nv);
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j)
                net(i, j) = surface->getPointAt(u[i], v[j], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        return;
    }
    // An invalid NURBS surface leaves net as it was, without resizing it.
    if (!nurbs->isValid())
        return;
    QEL_NurbsSurfaceBase const& core = nurbs->base();
    const size_t p = core.getKnotVector(QEL_PARAM_U).getDegree();
    const size_t q = core.getKnotVector(QEL_PARAM_V).getDegree();
    QEL_ListOfSizeType indicesU(0), indicesV(0);
    QEL_MatrixOfDouble basisU, basisV;
    // One table per direction serves the whole grid: 50 u values and 40 v values need 90 basis
    // rows for 2000 points.
    evaluateBasis(core.getKnotVector(QEL_PARAM_U), u, indicesU, basisU);
    evaluateBasis(core.getKnotVector(QEL_PARAM_V), v, indicesV, basisV);
    // Rows follow u and columns follow v, the order in which sumNet addresses the net.
    net.resize(nu, nv);
    if (core.isRational())
        sumNet<4>(core, p, q, indicesU, basisU, indicesV, basisV, net);
    else
        sumNet<3>(core, p, q, indicesU, basisU, indicesV, basisV, net);
}

// uv points to two consecutive lists, u first and then v. A null pointer leaves net unchanged.
void QEL_ConstructionUtils::evalNet(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const* uv,
                                    MatrixOfQEL_3dPoint& net)
{
    if (uv)
        evalNet(surface, uv[0], uv[1], net);
}
