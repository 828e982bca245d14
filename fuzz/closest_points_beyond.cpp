// Closest points on extensions, between lines and curves and on meshes from the fuzzer's bytes.
// Every extension form leaves the geometry's outside-evaluation switch and domain as they were;
// bad input (null or invalid geometry, points or lines that are not finite, unusable samples)
// gives the failure outputs and leaves in-out ranges alone; a found foot lies at the distance
// reported (from the point, or across the line); the ordinary line-curve forms stay in the
// domain (the global form) or in the range searched (the local form). The mesh walk and edge forms take meshes whose faces name missing vertices and starts
// the adapter does not have: they fail or answer with a location the mesh has.
#include "FuzzFootChecks.h"
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "support/ArrayMeshAdapter.cpp"

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/Line.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using DU = QEL_DistUtils;

// Mostly small values on a grid; now and then anything.
double value(FuzzInput& in) { return in.byte() % 6 == 0 ? in.number() : (static_cast<int>(in.byte()) - 128) / 32.0; }

// Treats P as a plain run of doubles: its size gives the number of coordinates, two for a 2d point
// and three for a 3d one. P must hold nothing but doubles and convert to a double pointer.
template <class P>
P decodePoint(FuzzInput& in)
{
    P p;
    for (size_t c = 0; c < sizeof(P) / sizeof(double); ++c)
        static_cast<double*>(p)[c] = value(in);
    return p;
}

// The comparison is negated so that a NaN coordinate fails along with the large ones. Callers use
// it to skip distance comparisons where rounding would swamp the tolerance, not to decide whether
// input is valid.
template <class P>
bool moderate(P const& p)
{
    for (size_t c = 0; c < sizeof(P) / sizeof(double); ++c)
        if (!(std::fabs(static_cast<double const*>(p)[c]) < 1e6))
            return false;
    return true;
}
bool moderate(double x) { return std::fabs(x) < 1e6; }

// An unset coordinate counts as not finite, so it is tested apart from isfinite. A point such as
// (1e300, 0) passes here but not in moderate: the searches must still handle it, only its
// distances go uncompared.
template <class P>
bool finite(P const& p)
{
    for (size_t c = 0; c < sizeof(P) / sizeof(double); ++c) {
        const double x = static_cast<double const*>(p)[c];
        if (!std::isfinite(x) || x == QEL_UNSET)
            return false;
    }
    return true;
}

QEL_KnotVector decodeKnots(FuzzInput& in, size_t degree, size_t n)
{
    return in.byte() % 2 == 0 ? QEL_KnotVector(degree, n, QEL_Interval(0, 1 + in.index(3)), true)
                              : makeFuzzKnots(in, degree, n);
}

// Yields a null pointer when the first byte is a multiple of 16. Otherwise it has at least degree
// + 1 control points, the fewest a curve of that degree can have. The knots or weights may still
// make it invalid, so callers ask isValid() before they expect anything of it.
template <class Ptr, class Nurbs, class P>
Ptr decodeCurve(FuzzInput& in)
{
    Ptr curve;
    if (in.byte() % 16 == 0)
        return curve;
    const size_t degree = 1 + in.index(3);
    const size_t n = degree + 1 + in.index(4);
    const bool rational = in.byte() % 4 == 0;
    Nurbs* nurbs = new Nurbs(decodeKnots(in, degree, n), rational);
    // The bound is the curve's own count rather than n, so the indices fit whatever the
    // constructor made of the knots.
    for (size_t i = 0; i < nurbs->getControlPointCount(); ++i) {
        nurbs->setControlPoint(i, decodePoint<P>(in));
        // Seven byte values in eight give a positive weight, from 0.25 up to 0.25 + 255 / 64,
        // about 4.23; the rest take any number the input holds.
        if (rational)
            nurbs->setControlWeight(i, in.byte() % 8 == 0 ? in.number() : 0.25 + in.byte() / 64.0);
    }
    curve.Create(nurbs);
    return curve;
}

// Works like decodeCurve, with degree, count and knots drawn separately for each direction and no
// weights.
QEL_Surface3d_ptr decodeSurface(FuzzInput& in)
{
    QEL_Surface3d_ptr surface;
    if (in.byte() % 16 == 0)
        return surface;
    const size_t du = 1 + in.index(2), dv = 1 + in.index(2);
    const size_t nu = du + 1 + in.index(2), nv = dv + 1 + in.index(2);
    QEL_NurbsSurface3d* nurbs = new QEL_NurbsSurface3d(decodeKnots(in, du, nu), decodeKnots(in, dv, nv), false);
    for (size_t i = 0; i < nurbs->getControlPointCount(QEL_PARAM_U); ++i)
        for (size_t j = 0; j < nurbs->getControlPointCount(QEL_PARAM_V); ++j)
            nurbs->setControlPoint(i, j, decodePoint<QEL_3dPoint>(in));
    surface.Create(nurbs);
    return surface;
}

QEL_Line3d decodeLine(FuzzInput& in)
{
    QEL_Line3d line(decodePoint<QEL_3dPoint>(in), decodePoint<QEL_3dVector>(in));
    // Now and then the line has no direction, which is why callers test line.isValid() as well as
    // the origin.
    if (in.byte() % 8 == 0)
        line.setDirection(QEL_3dVector(0, 0, 0));
    return line;
}

// Two NaN bounds count as equal. Ranges come straight from the input and may hold NaN, and with
// plain == an untouched range would then look changed.
bool sameInterval(QEL_Interval const& a, QEL_Interval const& b)
{
    auto same = [](double x, double y) { return x == y || (x != x && y != y); };
    return same(a[0], b[0]) && same(a[1], b[1]);
}

// The result of a curve form: unset together; a found foot at the distance reported, where the
// reference distanceTo can measure it.
template <class P, class Dist>
void checkFoot(P const& foot, double t, double d, Dist const& distanceTo, bool measurable = true)
{
    // The parameter is the mark of failure. Callers start t and d at 0.0, so unset values here
    // were written by the search and are not leftovers.
    if (t == QEL_UNSET) {
        FUZZ_CHECK(foot == P::Unset && d == QEL_UNSET);
        return;
    }
    // A found foot needs a distance even when the numbers are too large to compare.
    FUZZ_CHECK(d != QEL_UNSET);
    if (measurable && moderate(foot) && moderate(d) && moderate(t)) {
        const double expected = distanceTo(foot);
        // The tolerance is absolute near zero and relative further out: with both distances at 3
        // it is 1e-7 * 7, or 7e-7.
        FUZZ_CHECK(std::fabs(d - expected) <= 1e-7 * (1 + d + expected));
    }
}

// The extension forms of one curve and target (a point or a line) in the form the bytes choose.
template <class Target, class CurvePtr, class P, class Points, class Dist>
void extensionForms(FuzzInput& in, Target const& target, CurvePtr const& curve, bool usable, Dist const& distanceTo,
                    bool measurable = true)
{
    // Half the time the switch is flipped, so the search meets both states on entry. The state is
    // then read back instead of being taken as !was, so the later check compares with what the
    // curve really reports.
    const bool was = curve.IsValid() && curve->isOutsideEvaluable();
    if (curve.IsValid() && in.byte() % 2 == 0)
        curve->enableOutsideEvaluation(!was);
    const bool before = curve.IsValid() && curve->isOutsideEvaluable();
    const QEL_Interval domain = curve.IsValid() ? curve->getDomain() : QEL_Interval();
    P foot;
    double t = 0.0, d = 0.0;
    const uint8_t form = in.byte() % 3;
    // Drawn for every form, though only the last one passes it on. The bounds may be reversed or
    // not finite; the copy shows later whether a failed search touched them.
    QEL_Interval range(value(in), value(in));
    const QEL_Interval passed = range;
    if (form == 0) {
        DU::closestPointOnExtension(target, curve, foot, &t, &d);
    } else if (form == 1) {
        QEL_ListOfDouble parameters;
        Points points;
        // With a null curve both lists stay empty and the search is still called, as it has to
        // fail on its own.
        if (curve.IsValid())
            QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, 2 + in.index(10), 0, 0);
        // Dropping one point leaves the lists with different lengths, for example five parameters
        // and four points. No particular outcome is demanded; the search may fail or return a foot
        // that passes checkFoot.
        if (in.byte() % 8 == 0 && points.size() > 0)
            points.RemoveEnd();
        DU::closestPointOnExtension(target, curve, parameters, points, foot, &t, &d);
    } else {
        DU::closestPointOnExtension(target, curve, value(in), range, foot, &t, &d);
    }
    // Comes before any look at the result, so the switch and domain must be back in place after
    // failed searches too.
    if (curve.IsValid()) {
        FUZZ_CHECK(curve->isOutsideEvaluable() == before);
        FUZZ_CHECK(sameInterval(curve->getDomain(), domain));
    }
    // Holds in one direction only: unusable input has to fail, but usable input may fail as well.
    // After a success the range is free to differ from what was passed.
    if (!usable)
        FUZZ_CHECK(t == QEL_UNSET);
    if (t == QEL_UNSET && form == 2)
        FUZZ_CHECK(sameInterval(range, passed));
    checkFoot(foot, t, d, distanceTo, measurable);
}

void curves(FuzzInput& in)
{
    if (in.byte() % 2 == 0) {
        const QEL_Curve2d_ptr curve = decodeCurve<QEL_Curve2d_ptr, QEL_NurbsCurve2d, QEL_2dPoint>(in);
        const QEL_2dPoint p = decodePoint<QEL_2dPoint>(in);
        const bool usable = finite(p) && curve.IsValid() && curve->isValid();
        // P and Points appear only in the body of extensionForms and cannot be deduced, so the
        // template arguments are spelled out.
        extensionForms<QEL_2dPoint, QEL_Curve2d_ptr, QEL_2dPoint, ListOfQEL_2dPoint>(
            in, p, curve, usable, [&](QEL_2dPoint const& f) { return p.Dist(f); });
        return;
    }
    const QEL_Curve3d_ptr curve = decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in);
    const QEL_3dPoint p = decodePoint<QEL_3dPoint>(in);
    const bool usable = finite(p) && curve.IsValid() && curve->isValid();
    extensionForms<QEL_3dPoint, QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint>(
        in, p, curve, usable, [&](QEL_3dPoint const& f) { return p.Dist(f); });
}

void lines(FuzzInput& in)
{
    const QEL_Curve3d_ptr curve = decodeCurve<QEL_Curve3d_ptr, QEL_NurbsCurve3d, QEL_3dPoint>(in);
    const QEL_Line3d line = decodeLine(in);
    const bool usable = line.isValid() && finite(line.getOrigin()) && curve.IsValid() && curve->isValid();
    // The line's own distance loses the foot's offset against a huge origin (the searches
    // measure across the line and do not).
    auto across = [&](QEL_3dPoint const& f) { return line.getDistanceTo(f); };
    const bool measurable = moderate(line.getOrigin());
    if (in.byte() % 2 == 0) {
        extensionForms<QEL_Line3d, QEL_Curve3d_ptr, QEL_3dPoint, ListOfQEL_3dPoint>(in, line, curve, usable, across,
                                                                                     measurable);
        return;
    }
    // The ordinary forms: the foot's parameter in the domain, the side it has there.
    QEL_3dPoint foot;
    double t = 0.0, d = 0.0;
    // Starts at a value other than the one expected on failure, so the check for
    // QEL_CURVE_BOTH_ENDS proves that the search wrote it.
    QEL_CurveSide side = QEL_CURVE_START;
    QEL_Interval range(value(in), value(in));
    const QEL_Interval passed = range;
    const uint8_t form = in.byte() % 3;
    if (form == 0) {
        DU::closestPoint(line, curve, foot, &t, &d, &side);
    } else if (form == 1) {
        QEL_ListOfDouble parameters;
        ListOfQEL_3dPoint points;
        if (curve.IsValid())
            QEL_ConstructionUtils::getDiscretization(curve, parameters, points, nullptr, 2 + in.index(10), 0, 0);
        DU::closestPoint(line, curve, parameters, points, foot, &t, &d, &side);
    } else {
        DU::closestPoint(line, curve, value(in), range, foot, &t, &d, &side);
    }
    // The branches below dereference the curve and rely on this check: a null curve is never
    // usable, so t must be unset and they are not reached.
    if (!usable)
        FUZZ_CHECK(t == QEL_UNSET);
    if (t == QEL_UNSET) {
        FUZZ_CHECK(side == QEL_CURVE_BOTH_ENDS);
        if (form == 2)
            FUZZ_CHECK(sameInterval(range, passed));
    } else if (form == 0) {
        FUZZ_CHECK(curve->getDomain().contains(t));
        fuzz_feet::checkLineCurveFoot("global line-curve foot", line, curve, t, curve->getDomain());
    } else if (form == 2) {
        // A local search keeps to the range it searched, which the caller's may put outside the
        // domain.
        FUZZ_CHECK(range.contains(t));
        // The foot is compared against the range only when the domain holds all of it. With domain
        // [0, 1] and range [0.5, 2], just the containment of t is checked.
        if (curve->getDomain().contains(range))
            fuzz_feet::checkLineCurveFoot("local line-curve foot", line, curve, t, range);
    } else if (curve->getDomain().contains(t)) {
        // The sampled form is not required to end inside the domain; a parameter outside it skips
        // this check and goes on to checkFoot.
        fuzz_feet::checkLineCurveFoot("sampled line-curve foot", line, curve, t, curve->getDomain());
    }
    checkFoot(foot, t, d, across, measurable);
}

void surfaces(FuzzInput& in)
{
    const QEL_Surface3d_ptr surface = decodeSurface(in);
    const QEL_3dPoint p = decodePoint<QEL_3dPoint>(in);
    const bool usable = finite(p) && surface.IsValid() && surface->isValid();
    bool before[2] = {false, false};
    QEL_Interval domain[2];
    if (surface.IsValid()) {
        // Index 0 stands for U and 1 for V, here and in the comparison after the search. The
        // switch is set for each direction on its own, so one may be on while the other is off.
        for (int k = 0; k < 2; ++k) {
            const QEL_ParamDirection dir = k == 0 ? QEL_PARAM_U : QEL_PARAM_V;
            if (in.byte() % 2 == 0)
                surface->enableOutsideEvaluation(dir, true);
            before[k] = surface->isOutsideEvaluable(dir);
            domain[k] = surface->getDomain(dir);
        }
    }
    QEL_3dPoint foot;
    QEL_2dPoint uv;
    double d = 0.0;
    QEL_Interval U(value(in), value(in)), V(value(in), value(in));
    const QEL_Interval passedU = U, passedV = V;
    const uint8_t form = in.byte() % 3;
    if (form == 0) {
        DU::closestPointOnExtension(p, surface, foot, &uv, &d);
    } else if (form == 1) {
        QEL_ListOfDouble u, v;
        MatrixOfQEL_3dPoint net;
        if (surface.IsValid()) {
            const size_t n = 2 + in.index(6);
            QEL_ConstructionUtils::getDiscretization(surface, u, v, net, nullptr, nullptr, n, n, 0, 0, 0, 0);
        }
        DU::closestPointOnExtension(p, surface, u, v, net, foot, &uv, &d);
    } else {
        DU::closestPointOnExtension(p, surface, decodePoint<QEL_2dPoint>(in), U, V, foot, &uv, &d);
    }
    if (surface.IsValid())
        for (int k = 0; k < 2; ++k) {
            const QEL_ParamDirection dir = k == 0 ? QEL_PARAM_U : QEL_PARAM_V;
            FUZZ_CHECK(surface->isOutsideEvaluable(dir) == before[k]);
            FUZZ_CHECK(sameInterval(surface->getDomain(dir), domain[k]));
        }
    if (!usable)
        FUZZ_CHECK(uv == QEL_2dPoint::Unset);
    // Here uv plays the part t has for curves: if it is unset, foot and distance must be too, and
    // the local form must have left both ranges alone.
    if (uv == QEL_2dPoint::Unset) {
        FUZZ_CHECK(foot == QEL_3dPoint::Unset && d == QEL_UNSET);
        if (form == 2)
            FUZZ_CHECK(sameInterval(U, passedU) && sameInterval(V, passedV));
    } else if (moderate(foot) && moderate(d) && moderate(uv)) {
        FUZZ_CHECK(std::fabs(d - p.Dist(foot)) <= 1e-7 * (1 + d));
    }
}

void meshes(FuzzInput& in)
{
    using Face = QEL_MeshAdapter::MeshFace;
    // Either count may be zero, so empty meshes and meshes of vertices without faces occur.
    const size_t nv = in.index(10), nf = in.index(7);
    std::vector<QEL_3dPoint> vertices;
    // Some vertices sit on a unit grid three wide, where k = 4 gives (1, 1, 0), so that
    // neighbouring faces with regular shapes turn up; the others are drawn freely.
    for (size_t k = 0; k < nv; ++k)
        vertices.push_back(in.byte() % 4 == 0 ? QEL_3dPoint(static_cast<double>(k % 3), static_cast<double>(k / 3), 0)
                                              : decodePoint<QEL_3dPoint>(in));
    // Faces name vertices that may be missing, or none at all.
    auto vertex = [&]() { return in.byte() % 16 == 0 ? QEL_MeshAdapter::NO_INDEX : in.index(nv + 2); };
    std::vector<Face> faces;
    for (size_t f = 0; f < nf; ++f) {
        const size_t a = vertex(), b = vertex(), c = vertex();
        // Nothing keeps the corners distinct, so a face may name the same vertex twice.
        faces.push_back(in.byte() % 2 == 0 ? Face(a, b, c) : Face(a, b, c, vertex()));
    }
    // The raw pointer is kept because the normals are set through the concrete adapter type before
    // the mesh pointer takes it.
    QEL_TestArrayMesh* raw = new QEL_TestArrayMesh(vertices, faces);
    if (in.byte() % 2 == 0) {
        std::vector<QEL_3dVector> normals;
        for (size_t k = 0; k < nv; ++k)
            normals.push_back(decodePoint<QEL_3dVector>(in));
        raw->setVertexNormals(normals);
    }
    QEL_MeshAdapter_ptr mesh;
    mesh.Create(raw);
    // Only the pointer is cleared. The vertices and faces remain, so the checks below must ask
    // mesh.IsValid() and not judge by nf.
    if (in.byte() % 16 == 0)
        mesh = QEL_MeshAdapter_ptr();
    auto knownLocation = [&](QEL_MeshAdapterParameter const& l) {
        return l.getFaceIndex() == QEL_MeshAdapterParameter::NO_INDEX || l.getFaceIndex() < nf;
    };
    const uint8_t form = in.byte() % 3;
    if (form == 0) {
        const QEL_3dPoint p = decodePoint<QEL_3dPoint>(in);
        double w[4];
        for (double& x : w)
            x = value(in);
        // The start face may lie past the last one, and the weights need not sum to one.
        const QEL_MeshAdapterParameter start(in.index(nf + 2), w,
                                             static_cast<QEL_MeshAdapterParameter::SubTriangleOfQuad>(in.index(6)));
        QEL_3dPoint foot;
        QEL_MeshAdapterParameter location;
        double d = 0.0;
        // Both flags start true, so a failing walk has to clear them itself to pass the check.
        bool inside = true, settled = true;
        DU::closestPoint(p, mesh, start, in.byte() % 2 == 0, foot, &location, &d, &inside, &settled);
        // The order matters: the face is looked up only once its index is known to be below nf,
        // and its corners only once it is valid. A triangle has three corners examined, a quad
        // four. Other faces are not considered, so a walk from a readable start must succeed even
        // if its neighbours name missing vertices.
        const bool readable = mesh.IsValid() && start.getFaceIndex() < nf && faces[start.getFaceIndex()].isValid() &&
                              [&] {
                                  Face const& f = faces[start.getFaceIndex()];
                                  for (size_t k = 0; k < (f.isTriangle() ? 3u : 4u); ++k)
                                      if (f[k] >= nv)
                                          return false;
                                  return true;
                              }();
        if (!readable || !finite(p)) {
            FUZZ_CHECK(foot == QEL_3dPoint::Unset && d == QEL_UNSET && !inside && !settled);
            FUZZ_CHECK(location.getFaceIndex() == QEL_MeshAdapterParameter::NO_INDEX);
            return;
        }
        // Unlike the curve and surface searches, a walk with a readable start and a finite point
        // may not report failure: it must end on a face of the mesh.
        FUZZ_CHECK(location.getFaceIndex() < nf);
        if (moderate(foot) && moderate(d))
            FUZZ_CHECK(std::fabs(d - p.Dist(foot)) <= 1e-9 * (1 + d));
        return;
    }
    const QEL_Line3d line = decodeLine(in);
    QEL_3dPoint foot;
    QEL_MeshAdapterParameter location;
    double d = 0.0;
    size_t boundary = 0;
    ListOfQEL_ListOfSizeType loops;
    if (form == 1) {
        DU::closestEdgePoint(line, mesh, foot, &location, &d);
        // This form has no boundary output. Left at 0, the variable would fail the shared check
        // below, as loops is empty.
        boundary = QEL_MeshAdapter::NO_INDEX;
    } else {
        // There may be no loops, empty loops, and loops that repeat a vertex or name a missing
        // one.
        const size_t count = in.index(3);
        for (size_t k = 0; k < count; ++k) {
            QEL_ListOfSizeType loop;
            const size_t n = in.index(6);
            for (size_t i = 0; i < n; ++i)
                loop.Append(in.index(nv + 2));
            loops.Append(loop);
        }
        DU::closestEdgePoint(line, mesh, loops, foot, &location, &d, &boundary);
    }
    // Both checks run before failure is considered, so they bind failed searches too. With no
    // loops, no index is below loops.size(), and boundary must have been changed from 0 to
    // NO_INDEX.
    FUZZ_CHECK(knownLocation(location));
    FUZZ_CHECK(boundary == QEL_MeshAdapter::NO_INDEX || boundary < loops.size());
    if (!mesh.IsValid() || !line.isValid() || !finite(line.getOrigin())) {
        FUZZ_CHECK(foot == QEL_3dPoint::Unset && d == QEL_UNSET);
        return;
    }
    // Finding nothing is allowed for good input, for instance on a mesh without faces, but then
    // all outputs must agree on it.
    if (foot == QEL_3dPoint::Unset) {
        FUZZ_CHECK(d == QEL_UNSET && location.getFaceIndex() == QEL_MeshAdapterParameter::NO_INDEX);
        return;
    }
    if (moderate(foot) && moderate(d) && moderate(line.getOrigin())) {
        const double across = line.getDistanceTo(foot);
        FUZZ_CHECK(std::fabs(d - across) <= 1e-7 * (1 + d + across));
    }
}

} // namespace

// The first byte picks the family, so 6 leads to surfaces, and every later choice is read from the
// same stream. Adding, removing or reordering a read shifts the meaning of the bytes after it, and
// saved inputs then decode to different cases.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    switch (in.byte() % 4) {
    case 0: curves(in); break;
    case 1: lines(in); break;
    case 2: surfaces(in); break;
    default: meshes(in); break;
    }
    return 0;
}
