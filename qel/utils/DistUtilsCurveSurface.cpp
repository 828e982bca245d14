#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "qel/utils/detail/FootSearch.h"

#include <cfloat>
#include <cmath>

namespace {

using qel_detail::DistUtilsAccess;
using qel_detail::dist::isFinite;

constexpr double kEps = DBL_EPSILON;
constexpr int kMaxSteps = 30;

bool inUnit(double w) { return w >= 0.0 && w <= 1.0; }

bool usable(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface)
{
    return curve.IsValid() && surface.IsValid() && curve->isValid() && surface->isValid();
}

// The local coordinates of the four triangles around a quad's centre: first two corners each.
const QEL_2dPoint kFan[4][2] = {{QEL_2dPoint(0, 0), QEL_2dPoint(1, 0)},
                                {QEL_2dPoint(1, 0), QEL_2dPoint(1, 1)},
                                {QEL_2dPoint(1, 1), QEL_2dPoint(0, 1)},
                                {QEL_2dPoint(0, 1), QEL_2dPoint(0, 0)}};

double unitClamped(double w) { return w < 0.0 ? 0.0 : (w > 1.0 ? 1.0 : w); }

struct CurveSurfaceJet {
    double t = 0.0;
    QEL_2dPoint uv;
    QEL_3dPoint P, Q;
    QEL_3dVector Ct, Su, Sv;

    bool eval(QEL_Curve3d const& curve, QEL_Surface3d const& surface, QEL_Interval const& tr, QEL_Interval const& ur,
              QEL_Interval const& vr)
    {
        const bool onCurve = curve.evalDeriv1At(t, P, Ct, DistUtilsAccess::limitSide(t, tr));
        return surface.evalDeriv1At(uv.x, uv.y, Q, Su, Sv, DistUtilsAccess::limitSide(uv.x, ur),
                             DistUtilsAccess::limitSide(uv.y, vr)) &&
               onCurve;
    }
};

bool localSolve(QEL_Curve3d_ptr const& curvePtr, QEL_Surface3d_ptr const& surfacePtr, double t0, QEL_2dPoint const& uv0,
                QEL_Interval& tr, QEL_Interval& ur, QEL_Interval& vr, QEL_3dPoint& point, double* tOut,
                QEL_2dPoint* uvOut)
{
    if (!usable(curvePtr, surfacePtr) || !isFinite(t0) || !isFinite(uv0.x) || !isFinite(uv0.y))
        return false;
    QEL_Curve3d const& curve = *curvePtr;
    QEL_Surface3d const& surface = *surfacePtr;
    if (!tr.contains(t0, false))
        DistUtilsAccess::g1Range(curvePtr, t0, tr);
    if (!ur.contains(uv0.x, false) || !vr.contains(uv0.y, false))
        DistUtilsAccess::g1Range(surfacePtr, uv0, ur, vr);
    CurveSurfaceJet jet;
    jet.t = t0;
    jet.uv = uv0;
    const bool started = jet.eval(curve, surface, tr, ur, vr);
    const double tc = curve.getParameterSnapTolerance();
    const QEL_2dVector ts = surface.getParameterSnapTolerances();
    const double epsC = jet.Ct.Length() * tc;
    const double epsS = 0.5 * (ts.x * jet.Su.Length() + ts.y * jet.Sv.Length());
    const CurveSurfaceJet start = jet;
    bool failed = !started, curveDone = false, surfaceDone = false;
    for (int step = 0; step < kMaxSteps && !failed && !(curveDone && surfaceDone); ++step) {
        const double a = jet.Ct * jet.Ct, b = jet.Su * jet.Su, c = jet.Su * jet.Sv, d = jet.Sv * jet.Sv;
        const double det = b * d - c * c;
        const QEL_3dVector w = jet.Q - jet.P;
        double t = jet.t, u = jet.uv.x, v = jet.uv.y;
        if (!(a > kEps)) {
            failed = true;
        } else if (!(det > kEps)) {
            t += (w * jet.Ct) / a;
            tr.ropeValue(t);
            if (b > kEps) {
                u -= (w * jet.Su) / b;
                ur.ropeValue(u);
            } else if (d > kEps) {
                v -= (w * jet.Sv) / d;
                vr.ropeValue(v);
            } else {
                failed = true;
            }
        } else {
            const QEL_3dVector N = CrossProduct(jet.Su, jet.Sv);
            const double e = jet.Ct * N;
            if (!(std::fabs(e) > kEps)) {
                failed = true;
            } else {
                const double dt = (w * N) / e;
                t += dt;
                tr.ropeValue(t);
                const QEL_3dVector w1 = w - dt * jet.Ct;
                const double e1 = w1 * jet.Su, e2 = w1 * jet.Sv;
                u -= (e1 * d - e2 * c) / det;
                v -= (e2 * b - e1 * c) / det;
                ur.ropeValue(u);
                vr.ropeValue(v);
            }
        }
        if (!isFinite(t) || !isFinite(u) || !isFinite(v)) {
            failed = true;
            break;
        }
        const CurveSurfaceJet before = jet;
        jet.t = t;
        jet.uv = QEL_2dPoint(u, v);
        // A point either cannot evaluate ends the solve at the last pair they could.
        if (!jet.eval(curve, surface, tr, ur, vr)) {
            jet = before;
            failed = true;
            break;
        }
        curveDone = before.P.Dist(jet.P) <= epsC || std::fabs(t - before.t) <= tc;
        surfaceDone = before.Q.Dist(jet.Q) <= epsS ||
                      (std::fabs(u - before.uv.x) <= ts.x && std::fabs(v - before.uv.y) <= ts.y);
    }
    // A solve that drifted apart goes back to its start.
    if (jet.P.DistSqr(jet.Q) > start.P.DistSqr(start.Q))
        jet = start;
    point = QEL_3dPoint(0.5 * jet.P + 0.5 * jet.Q);
    if (tOut)
        *tOut = jet.t;
    if (uvOut)
        *uvOut = jet.uv;
    return !failed && (curveDone || surfaceDone) && std::isfinite(epsS + epsC) &&
           jet.P.Dist(jet.Q) <= epsS + epsC &&
           qel_detail::dist::isFinitePoint(point);
}

bool matching(QEL_ListOfDouble const& params, ListOfQEL_3dPoint const& points, QEL_ListOfDouble const& U,
              QEL_ListOfDouble const& V, MatrixOfQEL_3dPoint const& net)
{
    return params.size() == points.size() && U.size() == net.rowCount() && V.size() == net.columnCount();
}

// Start and ranges at a candidate's polyline and net indices.
bool localFromIndices(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& params,
                      QEL_ListOfDouble const& U, QEL_ListOfDouble const& V, double index, QEL_2dPoint const& netIndex,
                      QEL_3dPoint& point, double* t, QEL_2dPoint* uv)
{
    const double t0 = QEL_DistUtils::getParameter(params, index);
    const QEL_2dPoint uv0 = QEL_DistUtils::getParameter(U, V, netIndex);
    QEL_Interval tr = QEL_DistUtils::getRange(params, index, 1);
    QEL_Interval ur = QEL_DistUtils::getRange(U, netIndex.x, 1);
    QEL_Interval vr = QEL_DistUtils::getRange(V, netIndex.y, 1);
    return localSolve(curve, surface, t0, uv0, tr, ur, vr, point, t, uv);
}

void samples(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble& params,
             ListOfQEL_3dPoint& points, QEL_ListOfDouble& U, QEL_ListOfDouble& V, MatrixOfQEL_3dPoint& net)
{
    QEL_ConstructionUtils::getDiscretization(curve, params, points, nullptr, 30, 0, 0);
    QEL_ConstructionUtils::getDiscretization(surface, U, V, net, nullptr, nullptr, 30, 30, 0, 0, 0, 0);
}

} // namespace

bool QEL_DistUtils::intersectionPoint(QEL_3dPoint const& p0, QEL_3dPoint const& p1, QEL_3dPoint const& q0,
                                      QEL_3dPoint const& q1, QEL_3dPoint const& q2, QEL_3dPoint& x, double* s,
                                      QEL_3dPoint* barycentric)
{
    QEL_3dVector e = p1 - p0;
    double L = 0.0;
    e.normalize(L);
    auto across = [&e](QEL_3dVector const& v) { return v - (v * e) * e; };
    const QEL_3dVector a = across(q0 - p0), b = across(q1 - p0), c = across(q2 - p0);
    const double det = TripleProduct(b - a, c - a, e);
    double fraction = 0.0;
    QEL_3dPoint l(0, 0, 0);
    bool hit = false;
    if (std::fabs(det) > kEps && L > kEps) {
        l = QEL_3dPoint(TripleProduct(b, c, e) / det, TripleProduct(c, a, e) / det, TripleProduct(a, b, e) / det);
        x = QEL_3dPoint(l.x * q0 + l.y * q1 + l.z * q2);
        fraction = ((x - p0) * e) / L;
        hit = inUnit(fraction) && inUnit(l.x) && inUnit(l.y) && inUnit(l.z);
    }
    if (s)
        *s = fraction;
    if (barycentric)
        *barycentric = l;
    return hit;
}

bool QEL_DistUtils::intersectionPoint(ListOfQEL_3dPoint const& polyline, QEL_3dPoint const& q00,
                                      QEL_3dPoint const& q01, QEL_3dPoint const& q10, QEL_3dPoint const& q11,
                                      QEL_3dPoint& x, double* index, QEL_2dPoint* st)
{
    if (polyline.size() < 2)
        return false;
    const QEL_3dPoint M = 0.25 * q00 + 0.25 * q01 + 0.25 * q10 + 0.25 * q11;
    const QEL_3dPoint* corners[4][2] = {{&q00, &q10}, {&q10, &q11}, {&q11, &q01}, {&q01, &q00}};
    for (size_t i = 0; i + 1 < polyline.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            QEL_3dPoint l;
            double s = 0.0;
            const bool hit = intersectionPoint(polyline[i], polyline[i + 1], *corners[k][0], *corners[k][1], M, x, &s, &l);
            if (index)
                *index = s;
            if (hit) {
                if (index)
                    *index = double(i) + s;
                if (st)
                    *st = QEL_2dPoint(unitClamped(l.x * kFan[k][0].x + l.y * kFan[k][1].x + l.z * 0.5),
                                      unitClamped(l.x * kFan[k][0].y + l.y * kFan[k][1].y + l.z * 0.5));
                return true;
            }
        }
    }
    return false;
}

bool QEL_DistUtils::intersectionPoint(ListOfQEL_3dPoint const& polyline, MatrixOfQEL_3dPoint const& net,
                                      QEL_3dPoint& x, double* index, QEL_2dPoint* netIndex)
{
    const size_t m = net.rowCount(), n = net.columnCount();
    if (m < 2 || n < 2)
        return false;
    for (size_t r = 0; r + 1 < m; ++r)
        for (size_t c = 0; c + 1 < n; ++c) {
            QEL_2dPoint st;
            if (intersectionPoint(polyline, net(r, c), net(r, c + 1), net(r + 1, c), net(r + 1, c + 1), x, index,
                                  &st)) {
                if (netIndex)
                    *netIndex = QEL_2dPoint(double(r) + st.x, double(c) + st.y);
                return true;
            }
        }
    return false;
}

bool QEL_DistUtils::intersectionPoints(ListOfQEL_3dPoint const& polyline, MatrixOfQEL_3dPoint const& net,
                                       ListOfQEL_3dPoint& points, QEL_ListOfDouble* indices,
                                       ListOfQEL_2dPoint* netIndices)
{
    points.RemoveAll(true);
    if (indices)
        indices->RemoveAll(true);
    if (netIndices)
        netIndices->RemoveAll(true);
    const size_t m = net.rowCount(), n = net.columnCount();
    if (m < 2 || n < 2)
        return false;
    for (size_t r = 0; r + 1 < m; ++r)
        for (size_t c = 0; c + 1 < n; ++c) {
            QEL_3dPoint x;
            double index = 0.0;
            QEL_2dPoint st;
            if (intersectionPoint(polyline, net(r, c), net(r, c + 1), net(r + 1, c), net(r + 1, c + 1), x, &index,
                                  &st)) {
                points.Append(x);
                if (indices)
                    indices->Append(index);
                if (netIndices)
                    netIndices->Append(QEL_2dPoint(double(r) + st.x, double(c) + st.y));
            }
        }
    return points.size() > 0;
}

bool QEL_DistUtils::intersectionPoint(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                      double t0, QEL_2dPoint const& uv0, QEL_Interval& tRange, QEL_Interval& uRange,
                                      QEL_Interval& vRange, QEL_3dPoint& point, double* t, QEL_2dPoint* uv)
{
    return localSolve(curve, surface, t0, uv0, tRange, uRange, vRange, point, t, uv);
}

bool QEL_DistUtils::intersectionPoint(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                      QEL_ListOfDouble const& curveParameters, QEL_ListOfDouble const& u,
                                      QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& curvePoints,
                                      MatrixOfQEL_3dPoint const& net, QEL_3dPoint& point, double* t,
                                      QEL_2dPoint* uv)
{
    if (!usable(curve, surface) || !matching(curveParameters, curvePoints, u, v, net))
        return false;
    double index = 0.0;
    QEL_2dPoint netIndex;
    if (!intersectionPoint(curvePoints, net, point, &index, &netIndex))
        return false;
    return localFromIndices(curve, surface, curveParameters, u, v, index, netIndex, point, t, uv);
}

bool QEL_DistUtils::intersectionPoint(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                      QEL_3dPoint& point, double* t, QEL_2dPoint* uv)
{
    if (!usable(curve, surface))
        return false;
    QEL_ListOfDouble params, U, V;
    ListOfQEL_3dPoint points;
    MatrixOfQEL_3dPoint net;
    samples(curve, surface, params, points, U, V, net);
    return intersectionPoint(curve, surface, params, U, V, points, net, point, t, uv);
}

bool QEL_DistUtils::intersectionPoints(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                       QEL_ListOfDouble const& curveParameters, QEL_ListOfDouble const& u,
                                       QEL_ListOfDouble const& v, ListOfQEL_3dPoint const& curvePoints,
                                       MatrixOfQEL_3dPoint const& net, ListOfQEL_3dPoint& points,
                                       QEL_ListOfDouble* ts, ListOfQEL_2dPoint* uvs)
{
    points.RemoveAll(true);
    if (ts)
        ts->RemoveAll(true);
    if (uvs)
        uvs->RemoveAll(true);
    if (!usable(curve, surface) || !matching(curveParameters, curvePoints, u, v, net))
        return false;
    QEL_ListOfDouble indices;
    ListOfQEL_2dPoint netIndices;
    intersectionPoints(curvePoints, net, points, &indices, &netIndices);
    QEL_ListOfDouble tList;
    ListOfQEL_2dPoint uvList;
    tList.resize(points.size());
    uvList.resize(points.size());
    // From the last candidate to the first, so that removals leave the earlier slots in place.
    for (size_t k = points.size(); k-- > 0;) {
        if (!localFromIndices(curve, surface, curveParameters, u, v, indices[k], netIndices[k], points[k], &tList[k],
                              &uvList[k])) {
            points.RemovePosition(k);
            tList.RemovePosition(k);
            uvList.RemovePosition(k);
        }
    }
    if (ts)
        *ts = tList;
    if (uvs)
        *uvs = uvList;
    return points.size() > 0;
}

bool QEL_DistUtils::intersectionPoints(QEL_Curve3d_ptr const& curve, QEL_Surface3d_ptr const& surface,
                                       ListOfQEL_3dPoint& points, QEL_ListOfDouble* ts, ListOfQEL_2dPoint* uvs)
{
    if (!usable(curve, surface))
        return false;
    QEL_ListOfDouble params, U, V;
    ListOfQEL_3dPoint curvePoints;
    MatrixOfQEL_3dPoint net;
    samples(curve, surface, params, curvePoints, U, V, net);
    return intersectionPoints(curve, surface, params, U, V, curvePoints, net, points, ts, uvs);
}
