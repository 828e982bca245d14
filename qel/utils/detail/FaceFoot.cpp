#include "qel/utils/detail/FaceFoot.h"
#include "qel/utils/detail/FootSearch.h"

#include "qel/geometry/Surface3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

#include <cfloat>
#include <vector>

namespace qel_detail {

namespace {

// The tolerance of the loop tests in the parameter plane.
constexpr double LOOP_TOLERANCE = 1e-5;

// A trivial face reports its foot on the outer loop when the surface search ends on the border.
void sidesToLoop(QEL_CurveSide const sides[2], FaceFoot& f)
{
    f.face = 0;
    f.loop = sides[0] == QEL_CURVE_BOTH_ENDS && sides[1] == QEL_CURVE_BOTH_ENDS ? FaceFoot::INSIDE : 0;
}

// The parameter box a local search keeps its feet in.
struct ParameterBox {
    QEL_Interval u, v;
    bool holds(QEL_2dPoint const& uv) const
    {
        return uv != QEL_2dPoint::Unset && u.contains(uv[0], false) && v.contains(uv[1], false);
    }
};

// The loop curve's point at t as a foot of point, with its parameters.
FaceFoot loopPoint(QEL_3dPoint const& point, QEL_SurfaceCurve const& curve, double t, size_t face, size_t loop)
{
    FaceFoot f;
    f.foot = curve.getPointAt(t, QEL_LIMIT_FROM_BELOW);
    if (f.foot == QEL_3dPoint::Unset)
        return FaceFoot();
    f.dist = point.Dist(f.foot);
    f.uv = curve.getSurfaceParameterAt(t, QEL_LIMIT_FROM_BELOW);
    f.face = face;
    f.loop = loop;
    return f;
}

// Samples of a loop curve searched for the part of it inside a parameter box.
constexpr int BOX_SAMPLES = 128;

// The nearest point of the loop curve whose parameters lie in the box: the best of a local search
// on every run of samples inside it and of the places where the curve crosses the box. The
// default foot when no part of the loop lies in the box.
FaceFoot footOnLoopInBox(QEL_3dPoint const& point, QEL_SurfaceCurve_ptr const& curve, ParameterBox const& box,
                         size_t face, size_t loop)
{
    const QEL_Interval domain = curve->getDomain();
    if (!domain.isIncreasing())
        return FaceFoot();
    std::vector<double> t(BOX_SAMPLES + 1);
    std::vector<char> in(BOX_SAMPLES + 1);
    for (int k = 0; k <= BOX_SAMPLES; ++k) {
        t[k] = domain.getValueAtBarycentricCoordinate(static_cast<double>(k) / BOX_SAMPLES);
        in[k] = box.holds(curve->getSurfaceParameterAt(t[k], QEL_LIMIT_FROM_BELOW));
    }
    FaceFoot best;
    auto offer = [&](FaceFoot const& f) {
        if (f.dist != QEL_UNSET && box.holds(f.uv) && (best.dist == QEL_UNSET || f.dist < best.dist))
            best = f;
    };
    const QEL_Curve3d_ptr asCurve(curve);
    for (int a = 0; a <= BOX_SAMPLES;) {
        if (!in[a]) {
            ++a;
            continue;
        }
        int b = a;
        while (b < BOX_SAMPLES && in[b + 1])
            ++b;
        // A local search over the run, from its sample nearest the point.
        FaceFoot nearest;
        int start = a;
        for (int k = a; k <= b; ++k) {
            const FaceFoot f = loopPoint(point, *curve, t[k], face, loop);
            if (f.dist != QEL_UNSET && (nearest.dist == QEL_UNSET || f.dist < nearest.dist)) {
                nearest = f;
                start = k;
            }
        }
        offer(nearest);
        if (a < b) {
            QEL_Interval range(t[a], t[b]);
            double at = QEL_UNSET;
            QEL_3dPoint q;
            QEL_DistUtils::closestPoint(point, asCurve, t[start], range, q, &at, nullptr, nullptr);
            if (at != QEL_UNSET)
                offer(loopPoint(point, *curve, at, face, loop));
        }
        // The crossings at both ends of the run, by bisection towards the inside sample.
        for (int side = 0; side < 2; ++side) {
            const int inner = side == 0 ? a : b;
            const int outer = side == 0 ? a - 1 : b + 1;
            if (outer < 0 || outer > BOX_SAMPLES)
                continue;
            double lo = t[inner], hi = t[outer];
            for (int step = 0; step < 60; ++step) {
                const double mid = 0.5 * (lo + hi);
                if (mid == lo || mid == hi)
                    break;
                (box.holds(curve->getSurfaceParameterAt(mid, QEL_LIMIT_FROM_BELOW)) ? lo : hi) = mid;
            }
            offer(loopPoint(point, *curve, lo, face, loop));
        }
        a = b + 1;
    }
    return best;
}

// The foot of point on the loop curve of the face: foot, dist and uv from its curve search, or
// loop (size_t)-2 with unset outputs when that search fails. With a box, a foot outside it is
// searched again on the part of the loop inside the box.
FaceFoot footOnLoop(QEL_3dPoint const& point, FaceReader const& faces, size_t face, size_t loop,
                    ParameterBox const* box)
{
    FaceFoot f;
    const QEL_SurfaceCurve_ptr curve = faces.getLoopCurve(face, loop);
    if (curve.IsNull())
        return f;
    double t = QEL_UNSET, d = QEL_UNSET;
    QEL_3dPoint q;
    QEL_DistUtils::closestPoint(point, QEL_Curve3d_ptr(curve), q, &t, &d, nullptr);
    if (t == QEL_UNSET || d == QEL_UNSET)
        return f;
    f.foot = q;
    f.dist = d;
    f.uv = curve->getSurfaceParameterAt(t, QEL_LIMIT_FROM_BELOW);
    f.face = face;
    f.loop = loop;
    if (box && !box->holds(f.uv))
        return footOnLoopInBox(point, curve, *box, face, loop);
    return f;
}

// The surface foot (foot, uv, dist) moved onto the loop that excludes it: the first face whose
// loop test holds the foot (inside, on a loop, or undecided) keeps it; otherwise the nearest
// point of the excluding loops of all faces, the lower face on ties. With a box, loop feet stay
// in it.
FaceFoot ontoExcludingLoop(QEL_3dPoint const& point, FaceReader const& faces, FaceFoot const& surfaceFoot,
                           ParameterBox const* box = nullptr)
{
    if (surfaceFoot.uv == QEL_2dPoint::Unset)
        return FaceFoot();
    const size_t count = faces.getFaceCount();
    std::vector<size_t> excluding(count, FaceFoot::NO_INDEX);
    for (size_t i = 0; i < count; ++i) {
        bool onLoop = false;
        const size_t k = faces.getExcludingLoopIndex(i, surfaceFoot.uv, onLoop, LOOP_TOLERANCE);
        const size_t n = faces.getLoopCount(i);
        if (k >= n || onLoop) {
            FaceFoot f = surfaceFoot;
            f.face = i;
            f.loop = k < n ? k : FaceFoot::INSIDE;
            return f;
        }
        excluding[i] = k;
    }
    FaceFoot best;
    double bestDist = DBL_MAX;
    bool found = false;
    for (size_t i = 0; i < count; ++i) {
        const FaceFoot f = footOnLoop(point, faces, i, excluding[i], box);
        if (f.loop != FaceFoot::NO_INDEX && f.dist < bestDist) {
            best = f;
            bestDist = f.dist;
            found = true;
        }
    }
    return found ? best : FaceFoot();
}

FaceFoot surfaceSampled(QEL_3dPoint const& point, QEL_Surface3d_ptr const& surface, QEL_ListOfDouble const& u,
                        QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net, QEL_CurveSide* sides)
{
    FaceFoot f;
    QEL_DistUtils::closestPoint(point, surface, u, v, net, f.foot, &f.uv, &f.dist, sides);
    return f;
}

FaceFoot sampledForm(QEL_3dPoint const& point, FaceReader const& faces, QEL_ListOfDouble const& u,
                     QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net)
{
    const QEL_Surface3d_ptr surface = faces.getSurface();
    if (faces.isTrivial()) {
        QEL_CurveSide sides[2] = {QEL_CURVE_BOTH_ENDS, QEL_CURVE_BOTH_ENDS};
        FaceFoot f = surfaceSampled(point, surface, u, v, net, sides);
        if (f.uv != QEL_2dPoint::Unset)
            sidesToLoop(sides, f);
        return f;
    }
    return ontoExcludingLoop(point, faces, surfaceSampled(point, surface, u, v, net, nullptr));
}

// A point that is not finite has no foot.
bool readable(QEL_3dPoint const& point, FaceReader const& faces)
{
    return faces.isValid() && dist::isFinitePoint(point);
}

} // namespace

FaceFoot closestFacePoint(QEL_3dPoint const& point, FaceReader const& faces)
{
    if (!readable(point, faces))
        return FaceFoot();
    const QEL_Surface3d_ptr surface = faces.getSurface();
    if (surface.IsNull())
        return FaceFoot();
    // A trimmed face samples its surface over the box of its loops only.
    QEL_BoundingBox2d box;
    QEL_Interval uRange, vRange;
    const bool boxed = !faces.isTrivial() && faces.getBoundingBox(box) && !box.isEmpty();
    if (boxed) {
        uRange = QEL_Interval(box.getMinCorner()[0], box.getMaxCorner()[0]);
        vRange = QEL_Interval(box.getMinCorner()[1], box.getMaxCorner()[1]);
    }
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    const size_t n = QEL_ConstructionUtils::MinSize;
    QEL_ConstructionUtils::getDiscretization(surface, u, v, net, boxed ? &uRange : nullptr, boxed ? &vRange : nullptr,
                                             n, n, 0, 0, 0, 0);
    return sampledForm(point, faces, u, v, net);
}

FaceFoot closestFacePoint(QEL_3dPoint const& point, FaceReader const& faces, QEL_ListOfDouble const& u,
                          QEL_ListOfDouble const& v, MatrixOfQEL_3dPoint const& net)
{
    if (!readable(point, faces))
        return FaceFoot();
    return sampledForm(point, faces, u, v, net);
}

FaceFoot closestFacePoint(QEL_3dPoint const& point, FaceReader const& faces, QEL_2dPoint const& start,
                          QEL_Interval& uRange, QEL_Interval& vRange)
{
    if (!readable(point, faces))
        return FaceFoot();
    const QEL_Surface3d_ptr surface = faces.getSurface();
    FaceFoot f;
    if (faces.isTrivial()) {
        QEL_CurveSide sides[2] = {QEL_CURVE_BOTH_ENDS, QEL_CURVE_BOTH_ENDS};
        QEL_DistUtils::closestPoint(point, surface, start, uRange, vRange, f.foot, &f.uv, &f.dist, sides);
        if (f.uv != QEL_2dPoint::Unset)
            sidesToLoop(sides, f);
        return f;
    }
    QEL_DistUtils::closestPoint(point, surface, start, uRange, vRange, f.foot, &f.uv, &f.dist, nullptr);
    // The loop foot stays in the ranges the surface search kept its foot in.
    const ParameterBox box{uRange, vRange};
    return ontoExcludingLoop(point, faces, f, &box);
}

} // namespace qel_detail
