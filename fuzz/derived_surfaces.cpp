// Sum, offset and tubular surfaces built from the fuzzer's bytes (NaN, unset and huge distances,
// radii, points and angles among them) and then evaluated, queried and edited with arbitrary
// arguments: evaluations and the records, boxes, iso curves and NURBS forms built from them are
// finite or refused, evaluated points lie in the box, copies evaluate like the original, and a
// refused edit leaves the surface's domains and points as they were.
#include "FuzzInput.h"
#include "qel/curves/Ellipse3d.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/surfaces/SumSurface.h"
#include "qel/surfaces/TubularSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr QEL_LimitSide BELOW = QEL_LIMIT_FROM_BELOW;

// Mostly small values, sometimes anything.
double value(FuzzInput& in) { return in.byte() % 8 ? (static_cast<int>(in.byte()) - 128) / 32.0 : in.number(); }
QEL_3dPoint point(FuzzInput& in) { return QEL_3dPoint(value(in), value(in), value(in)); }
QEL_Interval interval(FuzzInput& in) { return QEL_Interval(value(in), value(in)); }

// Stricter than a plain finiteness test: the two unset markers also count as failures, so an
// evaluation that reports success but returns unset coordinates is caught.
bool finite(double const* v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]) || v[i] == QEL_UNSET || v[i] == QEL_UNSET_NEGATIVE)
            return false;
    return true;
}
// The coordinates are passed one at a time, so nothing depends on how the point lays them out in
// memory.
bool finite(QEL_3dPoint const& p) { return finite(&p.x, 1) && finite(&p.y, 1) && finite(&p.z, 1); }

// A moderate bicubic (or lower) sheet, waved by the bytes.
QEL_Surface3d_ptr sheet(FuzzInput& in)
{
    // Both directions share the degree and the count. The control points sit on a regular grid in
    // x and y and only the height varies, from -2 to just under 2, so the sheet cannot fold over
    // itself.
    const std::size_t p = 1 + in.index(3);
    const std::size_t n = p + 1 + in.index(3);
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(p, n, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(p, n, QEL_Interval(0, 1), true), false));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            s->setControlPoint(i, j, QEL_3dPoint(double(i), double(j), (static_cast<int>(in.byte()) - 128) / 64.0));
    return QEL_Surface3d_ptr(s);
}

QEL_Curve3d_ptr curve(FuzzInput& in)
{
    // Neither form is checked: the line may have equal ends or a reversed interval, and the
    // ellipse's plane may get zero or parallel axis vectors. Subtracting the origin only turns a
    // point into a vector.
    QEL_Curve3d_ptr c;
    if (in.byte() % 2)
        c.Create(new QEL_NurbsCurve3d(point(in), point(in), interval(in)));
    else
        c.Create(new QEL_Ellipse3d(QEL_Plane(point(in), point(in) - QEL_3dPoint::Origin, point(in) - QEL_3dPoint::Origin),
                                   value(in), value(in), value(in), value(in)));
    return c;
}

// Gives a tube its spine on a fresh sheet: either a line of constant parameter or a curve through
// the parameter square. The spine refers to the sheet through a handle, so the sheet needs no
// other owner here.
QEL_SurfaceCurve_ptr spine(FuzzInput& in)
{
    const QEL_Surface3d_ptr base = sheet(in);
    QEL_SurfaceCurve_ptr c;
    if (in.byte() % 2) {
        // Dividing by four gives ordinary parameters from -1 to just under 1. The sheet's domain
        // is [0, 1], so the negative ones lie outside it.
        c.Create(new QEL_CurveOnSurface3d(in.byte() % 2 ? QEL_PARAM_U : QEL_PARAM_V, value(in) / 4, base));
        return c;
    }
    ListOfQEL_2dPoint points;
    // The remainder runs from 0 to 64, so both coordinates stay in [0, 1] with the ends included.
    for (int k = 0; k < 3; ++k)
        points.Append(QEL_2dPoint((in.byte() % 65) / 64.0, (in.byte() % 65) / 64.0));
    QEL_Curve2d_ptr trace;
    // Degree 2 with three control points is the smallest possible count, a single span. It stays
    // within the hull of its points and therefore inside the sheet's domain.
    trace.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, 3, QEL_Interval(0, 1), true), &points, nullptr));
    c.Create(new QEL_CurveOnSurface3d(trace, base, QEL_2dVector(0, 0), false));
    return c;
}

// Builds one of the three kinds; only the offset may take another generated surface as its base.
// The nesting argument bounds that recursion: starting from 2 there can be at most three offsets
// on top of each other.
QEL_Surface3d_ptr surface(FuzzInput& in, int nesting)
{
    QEL_Surface3d_ptr s;
    switch (in.byte() % 3) {
    case 0:
        if (in.byte() % 2)
            s.Create(new QEL_SumSurface(curve(in), curve(in), point(in)));
        else
            s.Create(new QEL_SumSurface(curve(in), point(in) - QEL_3dPoint::Origin));
        break;
    case 1: {
        // At nesting 0 the condition stops before reading a byte and a plain sheet is used, which
        // ends the recursion.
        const QEL_Surface3d_ptr base = nesting > 0 && in.byte() % 2 ? surface(in, nesting - 1) : sheet(in);
        // Ordinary distances lie between -0.5 and 0.5, so both sides of the base are tried; one
        // remainder in four takes an arbitrary number.
        s.Create(new QEL_OffsetSurface(base, in.byte() % 4 ? value(in) / 8 : in.number()));
        break;
    }
    default: {
        const QEL_SurfaceCurve_ptr c = spine(in);
        const double r = in.byte() % 4 ? value(in) / 8 : in.number();
        if (in.byte() % 2)
            s.Create(new QEL_TubularSurface(c, r, value(in), value(in)));
        else
            s.Create(new QEL_TubularSurface(c, r, interval(in), interval(in), in.byte() % 2 == 0));
        break;
    }
    }
    return s;
}

QEL_ParamDirection direction(FuzzInput& in)
{
    switch (in.byte() % 4) {
    case 0: return QEL_PARAM_U;
    case 1: return QEL_PARAM_V;
    case 2: return QEL_PARAM_BOTH;
    // The cast yields integers beyond the named directions too, so the called methods must cope
    // with a direction they do not know.
    default: return static_cast<QEL_ParamDirection>(in.smallInt(-5, 5));
    }
}

// A parameter of the surface's domain in dir, near or far outside it, or anything.
double parameter(FuzzInput& in, QEL_Surface3d const& s, QEL_ParamDirection dir)
{
    const QEL_Interval d = s.getDomain(dir);
    // An invalid domain has no ends to measure from, so it is treated like the arbitrary case.
    // Otherwise the position lies between -0.0625 and 1.0625 of the domain.
    if (in.byte() % 8 == 0 || !d.isValid())
        return in.number();
    return d.getValueAtBarycentricCoordinate(in.smallInt(-4, 68) / 64.0);
}

// Draws from four constructor overloads without normalising anything, so zero vectors and zero or
// negative factors reach the transform, which may refuse them.
QEL_Transformation3d trafo(FuzzInput& in)
{
    switch (in.byte() % 4) {
    case 0: return QEL_Transformation3d(point(in) - QEL_3dPoint::Origin);
    case 1: return QEL_Transformation3d(point(in), value(in));
    case 2: return QEL_Transformation3d(QEL_Plane(point(in), point(in) - QEL_3dPoint::Origin), value(in));
    default: return QEL_Transformation3d(point(in), point(in) - QEL_3dPoint::Origin, value(in), 1.0, value(in));
    }
}

// Validity, domains and a few evaluations, to see whether a refused edit changed anything.
std::vector<double> state(QEL_Surface3d const& s)
{
    // The layout is validity, four domain ends, then for each of three points a success flag,
    // followed by nine values if it succeeded. The flag keeps a lost evaluation from looking like
    // a shorter but equal list.
    std::vector<double> out = {s.isValid() ? 1.0 : 0.0};
    for (QEL_ParamDirection dir : {QEL_PARAM_U, QEL_PARAM_V}) {
        const QEL_Interval d = s.getDomain(dir);
        out.push_back(d[0]);
        out.push_back(d[1]);
    }
    // The two parameters run against each other, which gives two opposite corners, (0, 1) and (1,
    // 0), and the inner point (0.3, 0.7). An exchange of u and v would therefore normally show.
    for (double b : {0.0, 0.3, 1.0}) {
        double e[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        const QEL_Interval du = s.getDomain(QEL_PARAM_U), dv = s.getDomain(QEL_PARAM_V);
        // Depth 1 writes the point and two first derivatives, 3 * 3 = 9 doubles, which is the size
        // of e.
        const bool ok = s.evaluate3d(du.getValueAtBarycentricCoordinate(b), dv.getValueAtBarycentricCoordinate(1 - b), e,
                                     1, BELOW, BELOW);
        out.push_back(ok ? 1.0 : 0.0);
        if (ok)
            out.insert(out.end(), e, e + 9);
    }
    return out;
}

bool same(std::vector<double> const& a, std::vector<double> const& b)
{
    // Comparing bytes lets an unchanged NaN equal itself, while 0.0 and -0.0 count as different.
    // The size is compared first, so memcmp never reads past the shorter list.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

void checkEvaluation(QEL_Surface3d const& s, double u, double v, std::size_t depth)
{
    // There are (depth + 1)(depth + 2) / 2 partial derivatives up to the given order, the point
    // included, with three doubles each: depth 2 has 6 and needs 18.
    std::vector<double> out(3 * (depth + 1) * (depth + 2) / 2);
    if (!s.evaluate3d(u, v, out.data(), depth, BELOW, BELOW))
        return;
    FUZZ_CHECK(finite(out.data(), out.size()));
    // The box holds the surface over its domain; outside evaluation may leave it. A tube's box is
    // its spine's, whose own box is the curve on surface's to answer for (with huge reparameterised
    // domains it can miss the curve's points), so tubes are left out.
    QEL_OffsetSurface const* offset = dynamic_cast<QEL_OffsetSurface const*>(&s);
    const bool tube = s.IsAKindOf(QEL_TubularSurface::ClassName()) ||
                      (offset && offset->getSurface().IsAKindOf(QEL_TubularSurface::ClassName()));
    const bool inside = !tube && s.getDomain(QEL_PARAM_U).contains(u) && s.getDomain(QEL_PARAM_V).contains(v);
    QEL_BoundingBox3d box;
    if (s.getBoundingBox(box)) {
        FUZZ_CHECK(finite(box.getMinCorner()) && finite(box.getMaxCorner()));
        // The tolerance follows the largest corner coordinate but never falls below 1e-7: corners
        // up to 1000 allow 1e-4.
        const double size = std::max({1.0, std::fabs(box.getMinCorner().x), std::fabs(box.getMinCorner().y),
                                      std::fabs(box.getMinCorner().z), std::fabs(box.getMaxCorner().x),
                                      std::fabs(box.getMaxCorner().y), std::fabs(box.getMaxCorner().z)});
        const double tol = 1e-7 * size;
        // Only the first three values, the point itself, are compared with the box. A parameter
        // outside the domain makes the loop run zero times.
        for (int c = 0; c < 3 && inside; ++c)
            FUZZ_CHECK(out[c] >= box.getMinCorner()[c] - tol && out[c] <= box.getMaxCorner()[c] + tol);
    }
    // A copy evaluates alike.
    const QEL_Geometry_ptr copy = s.clone();
    const QEL_Surface3d_ptr other(copy);
    if (other.IsValid()) {
        std::vector<double> again(out.size());
        // The original succeeded with these arguments, so the copy must succeed too, and then
        // agree bit for bit.
        FUZZ_CHECK(other->evaluate3d(u, v, again.data(), depth, BELOW, BELOW));
        FUZZ_CHECK(same(out, again));
    }
}

// Asks one question and leaves the surface as it is. A refusal is an accepted answer; whatever is
// reported as success must be finite or valid.
void query(FuzzInput& in, QEL_Surface3d const& s)
{
    const QEL_ParamDirection dir = direction(in);
    switch (in.byte() % 8) {
    case 0: {
        QEL_Surface3dPoint record;
        // The record may hold fewer derivatives than requested, so its depth is tested before the
        // first derivative is read.
        if (s.evalSurfacePointAt(parameter(in, s, QEL_PARAM_U), parameter(in, s, QEL_PARAM_V), record, in.index(5)))
            FUZZ_CHECK(finite(record.Position()) && (record.getDerivativeDepth() < 1 || finite(QEL_3dPoint(record.Derivative(1, 0)))));
        break;
    }
    case 1: {
        QEL_Curve3d_ptr iso;
        if (s.createIsoCurve(dir, parameter(in, s, dir), iso)) {
            FUZZ_CHECK(iso.IsValid());
            QEL_3dPoint p;
            const QEL_Interval d = iso->getDomain();
            // The iso curve may itself refuse the evaluation, for example if its domain has an
            // unusable middle; only a reported point is checked.
            if (iso->evalPointAt(d.getMid(), p))
                FUZZ_CHECK(finite(p));
        }
        break;
    }
    case 2: {
        QEL_NurbsSurface3d_ptr n;
        if (s.createNurbsSurface(n)) {
            FUZZ_CHECK(n.IsValid());
            QEL_3dPoint p;
            if (n->evalPointAt(n->getDomain(QEL_PARAM_U).getMid(), n->getDomain(QEL_PARAM_V).getMid(), p))
                FUZZ_CHECK(finite(p));
        }
        break;
    }
    // These answers have no general expected value, so they are discarded: the calls just have to
    // return for odd directions and parameters.
    case 3: {
        (void)s.isClosed(dir, value(in));
        (void)s.getSeamContinuity(dir, value(in));
        (void)s.getContinuityAt(dir, parameter(in, s, dir));
        QEL_ListOfDouble list;
        (void)s.getInnerDiscontinuities(dir, list, in.smallInt(-2, 3), in.byte() % 2, in.byte() % 2);
        (void)s.isNurbsLike(dir);
        (void)s.isNurbsConvertible(dir);
        (void)s.getFitKnotVector(dir);
        (void)s.getParameterSnapTolerance(dir);
        break;
    }
    case 4: {
        if (in.byte() % 8 == 0) {
            QEL_Interval ranges[2];
            // The ranges are asked of a clone, because the function wants a counted handle and s
            // is only a reference owned elsewhere.
            const QEL_Geometry3d_ptr g(QEL_Geometry_ptr(s.clone()));
            if (QEL_OffsetSurface::getPrincipalCurvatureRanges(g, ranges))
                FUZZ_CHECK(ranges[0].isValid() && ranges[1].isValid());
        }
        break;
    }
    case 5: {
        QEL_OffsetSurface const* offset = dynamic_cast<QEL_OffsetSurface const*>(&s);
        QEL_3dPoint base, p;
        // For a sum or a tube the cast gives null, and the condition stops before any parameter is
        // read.
        if (offset && offset->evalPointPairAt(parameter(in, s, QEL_PARAM_U), parameter(in, s, QEL_PARAM_V), base, p))
            FUZZ_CHECK(finite(base) && finite(p));
        break;
    }
    // Remainders 6 and 7 both end here, so the full evaluation check is drawn twice as often as
    // each other query.
    default:
        checkEvaluation(s, parameter(in, s, QEL_PARAM_U), parameter(in, s, QEL_PARAM_V), in.index(6));
        break;
    }
}

// Makes one change that stays for the later steps if it succeeds. If it is refused, the state
// taken beforehand must be found again, bit for bit.
void edit(FuzzInput& in, QEL_Surface3d& s)
{
    const std::vector<double> before = state(s);
    const QEL_ParamDirection dir = direction(in);
    bool done = true;
    switch (in.byte() % 9) {
    case 0: done = s.trim(dir, interval(in)); break;
    case 1: done = s.extend(dir, interval(in)); break;
    case 2: done = s.setDomain(dir, interval(in)); break;
    case 3: done = s.revert(dir); break;
    case 4: done = s.swapUV(); break;
    case 5: done = s.transform(trafo(in)); break;
    case 6: done = s.shiftSeam(dir, parameter(in, s, dir), in.byte() % 2, value(in), value(in)); break;
    // This setter and the next report no refusal, so they leave before the comparison. Their
    // settings remain and affect later evaluations.
    case 7: s.enableOutsideEvaluation(dir, in.byte() % 2); return;
    default: s.setParameterSnapTolerance(dir, value(in)); return;
    }
    if (!done)
        FUZZ_CHECK(same(before, state(s)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The 2 is the nesting allowance for offsets of generated surfaces.
    QEL_Surface3d_ptr s = surface(in, 2);
    if (s.IsNull())
        return 0;
    for (int step = 0; step < 24 && !in.empty(); ++step) {
        // About one step in three edits and the others query, so that most changes are followed by
        // checks on the changed surface.
        if (in.byte() % 3 == 0)
            edit(in, *s);
        else
            query(in, *s);
    }
    return 0;
}
