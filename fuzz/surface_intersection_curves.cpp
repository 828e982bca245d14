// Surface intersection curves and offset surface curves over random surface pairs (bilinear
// patches, planes and biquadratic bumps) and offsets: a trace is a valid curve with strictly
// increasing node parameters or keeps no nodes at all, evaluations are finite or false with the
// output untouched, and refused edits change nothing. Until the intersection utilities land (until
// they correct two crossing planes) the Newton stand-ins of the tests do their searches.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "FuzzSurfaceCurves.h"
#include "../tests/surfacecurves/IntersectionStandIns.h"
#include "qel/foundation/PointNets.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfacecurves/OffsetSurfaceCurve.h"
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"

namespace {

double coordinate(FuzzInput& in) { return in.byte() % 16 ? (static_cast<int>(in.byte()) - 128) / 64.0 : in.number(); }

QEL_3dPoint pointOf(FuzzInput& in) { return QEL_3dPoint(coordinate(in), coordinate(in), coordinate(in)); }

QEL_Interval domainOf(FuzzInput& in)
{
    if (in.byte() % 8)
        return QEL_Interval(-1, 1);
    // The added 0.001 keeps b above a for ordinary draws even when the byte is 0: a = 0.5 and a
    // byte of 16 give [0.5, 1.501].
    const double a = coordinate(in), b = a + 0.001 + in.byte() / 16.0;
    return QEL_Interval(a, b);
}

QEL_Surface3d_ptr surfaceOf(FuzzInput& in)
{
    QEL_Surface3d_ptr s;
    switch (in.byte() % 4) {
    case 0: {
        // A biquadratic bump.
        const QEL_KnotVector k(2, domainOf(in));
        MatrixOfQEL_3dPoint net(3, 3);
        // The net is a 3 by 3 grid of unit spacing centred on o, where an odd byte shifts a point
        // in z. One knot vector serves both directions.
        const QEL_3dPoint o = pointOf(in);
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j)
                net(i, j) = o + QEL_3dVector(i - 1.0, j - 1.0, in.byte() % 2 ? coordinate(in) : 0.0);
        s.Create(new QEL_NurbsSurface3d(k, k, &net, nullptr));
        break;
    }
    case 1: {
        // A plane through a point, spanned by two vectors.
        const QEL_3dPoint o = pointOf(in);
        const QEL_3dVector a(coordinate(in), coordinate(in), coordinate(in)), b(coordinate(in), coordinate(in),
                                                                                 coordinate(in));
        // The corners go round a parallelogram centred on o. Parallel or zero vectors flatten it
        // to a segment or a point, so degenerate planes occur as well.
        s.Create(new QEL_NurbsSurface3d(o - a - b, o + a - b, o + a + b, o - a + b, domainOf(in), domainOf(in)));
        break;
    }
    default:
        s.Create(new QEL_NurbsSurface3d(pointOf(in), pointOf(in), pointOf(in), pointOf(in), domainOf(in),
                                        domainOf(in)));
        break;
    }
    return s;
}

QEL_2dPoint uvOf(FuzzInput& in, QEL_Surface3d_ptr const& s)
{
    switch (in.byte() % 8) {
    case 0: return QEL_2dPoint::Unset;
    case 1: return QEL_2dPoint(in.number(), in.number());
    default:
        // Bytes 0 and 255 hit the ends of the domain, so these draws stay within it: on [-1, 1] a
        // byte of 51 is the fraction 0.2 and gives -0.6.
        return QEL_2dPoint(s->getDomain(QEL_PARAM_U).getValueAtBarycentricCoordinate(in.byte() / 255.0),
                           s->getDomain(QEL_PARAM_V).getValueAtBarycentricCoordinate(in.byte() / 255.0));
    }
}

double parameter(FuzzInput& in, QEL_Interval const& domain) { return parameterIn(in, domain, 8); }

// What edit() compares around a refused call: the nodes with their parameters on both surfaces,
// the snap tolerance and the direction flag. The surface index is not part of it.
struct State {
    QEL_ListOfDouble t;
    ListOfQEL_3dPoint p;
    ListOfQEL_2dPoint uv0, uv1;
    double snap;
    bool reversed;
    explicit State(QEL_SurfaceIntersectionCurve const& c)
        : t(c.getNodeParameters()), p(c.getNodePoints()), uv0(c.getNodeSurfaceParameters(0)),
          uv1(c.getNodeSurfaceParameters(1)), snap(c.getParameterSnapTolerance()), reversed(c.isReversed())
    {
    }
    bool operator==(State const& o) const
    {
        return t == o.t && p == o.p && uv0 == o.uv0 && uv1 == o.uv1 && snap == o.snap && reversed == o.reversed;
    }
};

void checkNodes(QEL_SurfaceIntersectionCurve const& c)
{
    QEL_ListOfDouble const& t = c.getNodeParameters();
    // The four lists run in parallel, one entry per node, and must agree in length even for an
    // invalid curve, so this comes before the early return.
    FUZZ_CHECK(t.size() == c.getNodePoints().size() && t.size() == c.getNodeSurfaceParameters(0).size() &&
               t.size() == c.getNodeSurfaceParameters(1).size());
    if (!c.isValid())
        return;
    for (std::size_t i = 1; i < t.size(); ++i)
        FUZZ_CHECK(t[i - 1] < t[i]);
    // The first and last node parameters bound the domain; the early return above keeps invalid
    // curves, which may have no nodes, from reaching Start() and End().
    FUZZ_CHECK(c.getDomain() == QEL_Interval(t.Start(), t.End()));
}

template <class Curve>
void checkEvaluation(Curve const& c, FuzzInput& in)
{
    // One byte value in sixteen asks for up to 19 derivatives. A success is accepted only up to
    // 16, so requests for 17 to 19 must be refused.
    const std::size_t n = in.byte() % 16 == 0 ? in.index(20) : in.index(4);
    const double t = parameter(in, c.getDomain());
    const QEL_LimitSide side = in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    // Room for the point and n derivatives, nine values for n = 2. The filler 7.0 shows whether a
    // refused evaluation wrote to any entry.
    std::vector<double> out(3 * (n + 1), 7.0);
    if (c.evaluate3d(t, out.data(), n, side)) {
        FUZZ_CHECK(c.isValid() && n <= 16);
        for (double v : out)
            FUZZ_CHECK(std::isfinite(v));
    } else {
        for (double v : out)
            FUZZ_CHECK(v == 7.0);
    }
    std::vector<double> uv(2 * (n + 1), 7.0);
    if (c.evaluate2d(t, uv.data(), n, side)) {
        FUZZ_CHECK(c.isValid());
        for (double v : uv)
            FUZZ_CHECK(std::isfinite(v));
    } else {
        for (double v : uv)
            FUZZ_CHECK(v == 7.0);
    }
    QEL_Surface3dPoint point;
    if (c.evalSurfacePointAt(t, point, n % 5, side))
        FUZZ_CHECK(std::isfinite(point.Position().x) && std::isfinite(point.Position().z));
    const QEL_3dPoint p = c.getPointAt(t, side);
    // Unset is an accepted answer for a point that cannot be evaluated; otherwise all three
    // coordinates must be finite.
    FUZZ_CHECK(p == QEL_3dPoint::Unset || (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)));
    checkSurfaceCurveQueries(c, t, side);
}

void edit(QEL_SurfaceIntersectionCurve& c, FuzzInput& in)
{
    const State before(c);
    const QEL_Interval d = c.getDomain();
    bool ok = false;
    switch (in.byte() % 7) {
    case 0: ok = c.trim(QEL_Interval(parameter(in, d), parameter(in, d))); break;
    case 1: ok = c.extend(QEL_Interval(parameter(in, d), parameter(in, d))); break;
    case 2: ok = c.setDomain(QEL_Interval(in.number(), in.number())); break;
    case 3: ok = c.revert(); break;
    case 4: ok = c.smoothParameterization(in.byte() % 2, nullptr, nullptr); break;
    case 5:
        // No outcome is read from this setter or from setSurfaceIndex, so ok is set by hand and
        // the comparison is skipped.
        c.setParameterSnapTolerance(in.number());
        ok = true;
        break;
    default: c.setSurfaceIndex(in.byte()); ok = true; break;
    }
    if (!ok)
        FUZZ_CHECK(State(c) == before);
    // Runs after refused and accepted edits alike, since both must leave consistent nodes.
    checkNodes(c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool standIns = !intersection_test::searchesInPlace();
    if (standIns)
        intersection_test::install();
    {
        const QEL_Surface3d_ptr a = surfaceOf(in), b = surfaceOf(in);
        // Both pairs are drawn whether or not they are passed on, and a braced list reads its
        // bytes from left to right.
        QEL_2dPoint p0[2] = {uvOf(in, a), uvOf(in, a)}, p1[2] = {uvOf(in, b), uvOf(in, b)};
        // Separate bytes decide, so the constructor can meet all four combinations of given and
        // missing ends; the commonest is a given first pair and no second.
        const bool give0 = in.byte() % 4 != 0, give1 = in.byte() % 4 == 0;
        QEL_SurfaceIntersectionCurve c(a, b, give0 ? p0 : nullptr, give1 ? p1 : nullptr, in.byte());
        checkNodes(c);
        // A trace is a curve or keeps no nodes.
        FUZZ_CHECK(c.isValid() || c.getNodeParameters().size() == 0);
        // The offset of a segment on the first surface.
        QEL_Curve2d_ptr segment;
        segment.Create(new QEL_NurbsCurve2d(uvOf(in, a), uvOf(in, a), QEL_Interval(0, 1)));
        QEL_SurfaceCurve_ptr base;
        base.Create(new QEL_CurveOnSurface3d(segment, a, QEL_2dVector::Unset, false));
        const double offset = in.byte() % 4 ? (static_cast<int>(in.byte()) - 128) / 64.0 : in.number();
        QEL_OffsetSurfaceCurve o(base, offset, in.byte() % 2);
        // The equality works both ways: a finite, set offset on a valid base must be accepted, and
        // a bad offset or an invalid base must make the curve invalid.
        FUZZ_CHECK(o.isValid() == (base->isValid() && std::isfinite(offset) && offset != QEL_UNSET));
        int steps = 0;
        while (!in.empty() && steps++ < 12) {
            switch (in.byte() % 4) {
            case 0: edit(c, in); break;
            case 1: checkEvaluation(c, in); break;
            default: {
                checkEvaluation(o, in);
                // The value (5, 5) marks both outputs, so a refusal that writes to either is
                // noticed.
                QEL_2dPoint bp(5, 5), op(5, 5);
                if (o.evalPointPairAt(parameter(in, o.getDomain()), bp, op))
                    FUZZ_CHECK(std::isfinite(bp.x) && std::isfinite(op.y));
                else
                    FUZZ_CHECK(bp == QEL_2dPoint(5, 5) && op == QEL_2dPoint(5, 5));
                break;
            }
            }
        }
        // Whichever way the flag falls, the copy must have consistent nodes and the same validity
        // as its source.
        const QEL_SurfaceIntersectionCurve copy(c, in.byte() % 2);
        checkNodes(copy);
        FUZZ_CHECK(copy.isValid() == c.isValid());
        QEL_Interval range;
        (void)QEL_OffsetSurfaceCurve::getNormalCurvatureRange(QEL_SurfaceCurve_ptr(base), range);
    }
    if (standIns)
        intersection_test::uninstall();
    return 0;
}
