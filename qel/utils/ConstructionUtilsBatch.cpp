#include "qel/utils/ConstructionUtils.h"

#include <cstring>
#include <vector>

#include "qel/foundation/MatrixOfDouble.h"
#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/detail/Sampling.h"

// Batch evaluation: the basis functions of every parameter once, then each point as the sum of
// its span's homogeneous control points; no allocation but the outputs, the basis tables and one
// scratch table per call.

namespace {

using qel_detail::coordinateCount;
using qel_detail::coordinatesOf;

constexpr size_t NO_SPAN = static_cast<size_t>(-2);

// Divides homogeneous coordinates by their weight (the last of dimension + 1).
void project(double const* homogeneous, size_t dimension, double* out)
{
    const double w = homogeneous[dimension];
    for (size_t c = 0; c < dimension; ++c)
        out[c] = homogeneous[c] / w;
}

} // namespace

void QEL_ConstructionUtils::evaluateBasis(QEL_KnotVector const& knots, QEL_ListOfDouble const& parameters,
                                          QEL_ListOfSizeType& indices, QEL_MatrixOfDouble& basis)
{
    const size_t p = knots.getDegree();
    const size_t n = parameters.size();
    const size_t width = p + 1;
    indices.resize(n);
    basis.resize(n, width);
    std::vector<double> table(width * width);
    for (size_t i = 0; i < n; ++i) {
        size_t span = 0;
        double* row = &basis(i, 0);
        if (p >= 1 && knots.evaluateNurbsBasis(parameters[i], span, table.data(), QEL_LIMIT_FROM_BELOW)) {
            indices[i] = span - p;
            std::memcpy(row, table.data(), width * sizeof(double));
        } else {
            indices[i] = NO_SPAN;
            std::memset(row, 0, width * sizeof(double));
        }
    }
}

template <class CurvePtr>
void qel_detail::Sampling::curvePolygon(CurvePtr const& curve, QEL_ListOfDouble const& parameters,
                                        typename SampledCurve<CurvePtr>::Points& points)
{
    using Kind = SampledCurve<CurvePtr>;
    using Point = typename Kind::Point;
    constexpr size_t d = coordinateCount<Point>();
    if (curve.IsNull())
        return;
    // A scalar curve may be asked to write its values over its own parameters.
    const QEL_ListOfDouble* t = &parameters;
    QEL_ListOfDouble copy(0);
    if (static_cast<void const*>(&parameters) == static_cast<void const*>(&points)) {
        copy = parameters;
        t = &copy;
    }
    const size_t n = t->size();
    const typename Kind::NurbsPtr nurbs(curve);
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
    const size_t p = core.getDegree();
    QEL_ListOfSizeType indices(0);
    QEL_MatrixOfDouble basis;
    QEL_ConstructionUtils::evaluateBasis(core.getKnotVector(), *t, indices, basis);
    const bool rational = core.isRational();
    const size_t stride = rational ? d + 1 : d;
    points.resize(n);
    double scratch[d + 1];
    for (size_t i = 0; i < n; ++i) {
        if (indices[i] == NO_SPAN) {
            points[i] = Kind::unsetPoint();
            continue;
        }
        double* out = coordinatesOf(points[i]);
        double* sum = rational ? scratch : out;
        for (size_t c = 0; c < stride; ++c)
            sum[c] = 0.0;
        double const* b = &basis(i, 0);
        for (size_t j = 0; j <= p; ++j) {
            if (b[j] == 0.0)
                continue;
            double const* cp = core.getCP(indices[i] + j);
            for (size_t c = 0; c < stride; ++c)
                sum[c] += b[j] * cp[c];
        }
        if (rational)
            project(scratch, d, out);
    }
}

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

void QEL_ConstructionUtils::evalPolygon(QEL_SurfaceCurve_ptr const&, QEL_ListOfDouble const&, ListOfQEL_2dPoint&)
{
    // Not built yet: a "QEL_CurveOnSurface3d" is evaluated as its parameter curve, any other
    // surface curve by its evaluate2d (unset where that fails), once the surface curves exist.
    // Until then no pointer can hold one, and the output stays as for an empty pointer.
}

void QEL_ConstructionUtils::evalNet(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& u,
                                    QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint& net)
{
    if (surface.IsNull())
        return;
    const size_t nu = u.size();
    const size_t nv = v.size();
    const QEL_NurbsSurface3d_ptr nurbs(surface);
    // Not built yet: a "QEL_ProfileSurface" evaluates one profile curve per u value over a shared
    // v basis once profile surfaces exist; until then every other kind goes point by point.
    if (nurbs.IsNull()) {
        net.resize(nu, nv);
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j)
                net(i, j) = surface->getPointAt(u[i], v[j], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
        return;
    }
    if (!nurbs->isValid())
        return;
    QEL_NurbsSurfaceBase const& core = nurbs->base();
    const size_t p = core.getKnotVector(QEL_PARAM_U).getDegree();
    const size_t q = core.getKnotVector(QEL_PARAM_V).getDegree();
    QEL_ListOfSizeType indicesU(0), indicesV(0);
    QEL_MatrixOfDouble basisU, basisV;
    evaluateBasis(core.getKnotVector(QEL_PARAM_U), u, indicesU, basisU);
    evaluateBasis(core.getKnotVector(QEL_PARAM_V), v, indicesV, basisV);
    const bool rational = core.isRational();
    const size_t stride = rational ? 4 : 3;
    net.resize(nu, nv);
    double scratch[4];
    for (size_t i = 0; i < nu; ++i) {
        double const* bu = &basisU(i, 0);
        for (size_t j = 0; j < nv; ++j) {
            QEL_3dPoint& point = net(i, j);
            if (indicesU[i] == NO_SPAN || indicesV[j] == NO_SPAN) {
                point = QEL_3dPoint::Unset;
                continue;
            }
            double* out = coordinatesOf(point);
            double* sum = rational ? scratch : out;
            for (size_t c = 0; c < stride; ++c)
                sum[c] = 0.0;
            double const* bv = &basisV(j, 0);
            for (size_t a = 0; a <= p; ++a) {
                for (size_t b = 0; b <= q; ++b) {
                    const double w = bv[b] * bu[a];
                    if (w == 0.0)
                        continue;
                    double const* cp = core.getCP(indicesU[i] + a, indicesV[j] + b);
                    for (size_t c = 0; c < stride; ++c)
                        sum[c] += w * cp[c];
                }
            }
            if (rational)
                project(scratch, 3, out);
        }
    }
}

void QEL_ConstructionUtils::evalNet(QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const* uv,
                                    MatrixOfQEL_3dPoint& net)
{
    if (uv)
        evalNet(surface, uv[0], uv[1], net);
}
