// Uniform cubic splines and spatial curves on inputs and settings from the fuzzer's bytes: NURBS
// curves of degree 1 to 3 (polylines among them), curves on NURBS surfaces with NURBS, polyline
// or clothoid parameter curves, and chains of those. Nothing may crash. A uniform spline is the
// input itself or a cubic, its spans of one length when its knots are of moderate size; a spatial curve is a
// NURBS curve, and an empty one reports deviation 0 with unset points and parameters.
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "qel/curves/Clothoid.h"
#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

#include <cmath>

namespace {

QEL_3dPoint point(FuzzInput& in, bool wild) { return QEL_3dPoint(draw(in, wild), draw(in, wild), draw(in, wild)); }

// A point of the unit square, now and then a little beyond it (or, wild, anywhere).
QEL_2dPoint planePoint(FuzzInput& in, bool wild)
{
    if (wild && in.byte() % 8 == 0)
        return QEL_2dPoint(in.number(), in.number());
    return QEL_2dPoint(in.smallInt(-1, 17) / 16.0, in.smallInt(-1, 17) / 16.0);
}

QEL_NurbsCurve3d_ptr spaceCurve(FuzzInput& in, bool wild)
{
    const QEL_KnotVector kv = knotsWithBreaks(in, wild);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(kv, false));
    for (size_t i = 0; i < kv.getControlPointCount(); ++i)
        c->setControlPoint(i, point(in, wild));
    return c;
}

// Whether every knot lies far above the rounding of the largest one: uniform spacing is then
// exact enough to be recognised.
bool moderateKnots(QEL_KnotVector const& K)
{
    const QEL_Interval d = K.getDomain();
    const double size = std::fmax(std::fabs(d[0]), std::fabs(d[1]));
    return std::isfinite(size) && size < 1e6 && d.getLength() > 1e-3;
}

// All spans of one length. (isUniform also asks for single outer knots, which a periodic knot
// vector of few spans, cycled to a lower seam continuity, does not have.)
bool equalSpans(QEL_KnotVector const& K)
{
    QEL_ListOfDouble breaks;
    if (!K.getSpanVector(breaks) || breaks.size() < 2)
        return false;
    const double h = (breaks[breaks.size() - 1] - breaks[0]) / static_cast<double>(breaks.size() - 1);
    for (size_t i = 0; i + 1 < breaks.size(); ++i)
        if (!(std::fabs(breaks[i + 1] - breaks[i] - h) <= h * 1e-6))
            return false;
    return true;
}

void fuzzUniformSpline(FuzzInput& in, bool wild)
{
    const QEL_NurbsCurve3d_ptr input = spaceCurve(in, wild);
    const size_t minSpans = in.index(10);
    const int history = in.smallInt(-3, 4);
    const QEL_ApproxUtils::DiscretisationMethod method =
        static_cast<QEL_ApproxUtils::DiscretisationMethod>(in.byte() % 12 == 0 ? 11 : in.index(10));
    const double tolerance = wild ? in.number() : (in.byte() % 4) * 0.01;
    // No span limit only for a single fit of a tame input, whose start count stays small.
    const size_t maxSpans = !wild && tolerance == 0.0 && in.byte() % 2 ? 0 : 1 + in.index(40);
    // Huge weights are halved one run at a time: a thousand fits for 1e300, slow but sound.
    QEL_ApproxUtils::Weight weights(in.byte() % 3 * 0.5, in.byte() % 3 * 0.5, in.byte() % 3 * 0.5);
    QEL_Curve3d_ptr result;
    double deviation = 0.0, tInput = 0.0, tResult = 0.0;
    QEL_3dPoint onInput, onResult;
    QEL_Curve3dApproxOperator::createUniformCubicSpline(
        QEL_Curve3d_ptr(input), result, deviation, onInput, onResult, tInput, tResult, minSpans, maxSpans, history,
        method, in.byte() % 2 ? QEL_UNSET : 0.5, in.index(4), in.index(3), in.byte() % 2, in.byte() % 2,
        in.byte() % 2, tolerance, weights);
    if (result.IsNull() || result.DataPtr() == input.DataPtr())
        return;
    const QEL_NurbsCurve3d_ptr cubic(result);
    FUZZ_CHECK(cubic.IsValid());
    FUZZ_CHECK(cubic->getDegree() == 3);
    if (input->isValid() && moderateKnots(input->getKnotVector()))
        FUZZ_CHECK(equalSpans(cubic->getKnotVector()));
}

QEL_Surface3d_ptr surface(FuzzInput& in, bool wild)
{
    QEL_Surface3d_ptr s;
    if (in.byte() % 2) {
        s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(1, 0, 0), QEL_3dPoint(1, 1, 0),
                                        QEL_3dPoint(0, 1, 0), QEL_Interval(0, 1), QEL_Interval(0, 1)));
        return s;
    }
    const size_t pu = 1 + in.index(3), pv = 1 + in.index(3);
    const QEL_KnotVector ku(pu, pu + 1 + in.index(3), QEL_Interval(0, 1), true);
    const QEL_KnotVector kv(pv, pv + 1 + in.index(3), QEL_Interval(0, 1), true);
    MatrixOfQEL_3dPoint net(ku.getControlPointCount(), kv.getControlPointCount());
    for (size_t i = 0; i < ku.getControlPointCount(); ++i)
        for (size_t j = 0; j < kv.getControlPointCount(); ++j)
            net(i, j) = QEL_3dPoint(double(i), double(j), wild && in.byte() % 8 == 0 ? in.number() : draw(in, false));
    s.Create(new QEL_NurbsSurface3d(ku, kv, &net, nullptr));
    return s;
}

QEL_Curve2d_ptr parameterCurve(FuzzInput& in, bool wild, QEL_Interval const& domain)
{
    QEL_Curve2d_ptr g;
    switch (in.byte() % 4) {
    case 0: {
        ListOfQEL_2dPoint vertices;
        for (size_t k = 1 + in.index(5); k > 0; --k)
            vertices.Append(planePoint(in, wild));
        g.Create(new QEL_PolylineCurve2d(vertices));
        if (g.IsValid() && g->isValid())
            g->setDomain(domain);
        return g;
    }
    case 1:
        g.Create(new QEL_Clothoid2d(QEL_2dPoint(0.3, 0.3), 0.1 + in.index(4) / 8.0, 0.0, in.byte() % 2,
                                    QEL_Interval(0.0, 0.4), domain));
        return g;
    default: {
        const size_t p = 1 + in.index(3);
        QEL_KnotVector kv(p, p + 1 + in.index(4), domain, in.byte() % 4 != 0);
        if (in.byte() % 3 == 0)
            kv.insertKnot(domain.getValueAtBarycentricCoordinate(in.smallInt(1, 7) / 8.0), 1 + in.index(p + 1));
        QEL_NurbsCurve2d_ptr c;
        c.Create(new QEL_NurbsCurve2d(kv, false));
        for (size_t i = 0; i < kv.getControlPointCount(); ++i)
            c->setControlPoint(i, planePoint(in, wild));
        return QEL_Curve2d_ptr(c);
    }
    }
}

QEL_CurveOnSurface3d_ptr curveOnSurface(FuzzInput& in, bool wild, QEL_Surface3d_ptr const& s,
                                        QEL_Interval const& domain)
{
    QEL_CurveOnSurface3d_ptr c;
    c.Create(new QEL_CurveOnSurface3d(parameterCurve(in, wild, domain), s, false, false));
    return c;
}

// The adaptive searches refine a wild curve towards a tiny tolerance for hundreds of fits, each
// measured densely: wild inputs get a tolerance that asks for one fit per search, or none met.
double oneRunTolerance(FuzzInput& in)
{
    const double choices[] = {0.0, -1.0, std::nan(""), 1e300};
    return choices[in.byte() % 4];
}

void fuzzSpatialCurve(FuzzInput& in, bool wild)
{
    const QEL_Surface3d_ptr s = surface(in, wild);
    const int form = in.byte() % 4;
    QEL_Curve3d_ptr chainOrCurve;
    QEL_CurveOnSurface3d_ptr single = curveOnSurface(in, wild, s, QEL_Interval(0, 1));
    if (form == 0) {
        ListOfQEL_Curve3d_ptr segments;
        segments.Append(QEL_Curve3d_ptr(single));
        for (size_t k = in.index(3); k > 0; --k) {
            const QEL_Interval d(double(segments.size()), double(segments.size() + 1));
            if (in.byte() % 6 == 0)
                segments.Append(QEL_Curve3d_ptr(spaceCurve(in, false)));
            else
                segments.Append(QEL_Curve3d_ptr(curveOnSurface(in, wild, s, d)));
        }
        QEL_CompositeCurve3d_ptr chain;
        chain.Create(new QEL_CompositeCurve3d(segments, false, in.byte() % 2 ? 10.0 : 1e-6));
        chainOrCurve = QEL_Curve3d_ptr(chain);
    } else if (form == 1) {
        chainOrCurve = in.byte() % 2 ? QEL_Curve3d_ptr(single) : QEL_Curve3d_ptr(spaceCurve(in, wild));
    }

    QEL_Curve3d_ptr result;
    double deviation = -1.0;
    if (form == 3) {
        QEL_Curve3dApproxOperator::createSpatialCurve(single, result, deviation, wild ? oneRunTolerance(in) : 1e-3);
        FUZZ_CHECK(result.IsNull() || QEL_NurbsCurve3d_ptr(result).IsValid());
        return;
    }
    double tInput = 0.0, tResult = 0.0;
    QEL_3dPoint onInput, onResult;
    const size_t degree = in.index(5), degreeCap = in.index(5), raiseLimit = in.index(7);
    const size_t spans = in.index(6), maxSpans = in.index(8), spanBound = in.index(10);
    const int history = in.smallInt(-2, 4);
    const bool refine = in.byte() % 2;
    const QEL_ApproxUtils::DiscretisationMethod method =
        static_cast<QEL_ApproxUtils::DiscretisationMethod>(in.byte() % 12 == 0 ? -1 : in.index(10));
    const double tolerance = wild ? oneRunTolerance(in) : (in.byte() % 4) * 0.005;
    const double smoothing = in.byte() % 3 * 0.01;
    if (form == 2)
        QEL_Curve3dApproxOperator::createSpatialCurve(single, result, deviation, onInput, onResult, tInput, tResult,
                                                      degree, degreeCap, raiseLimit, spans, maxSpans, spanBound,
                                                      history, refine, method, QEL_UNSET, in.index(3), in.index(3),
                                                      in.byte() % 2, tolerance, 0.0, smoothing);
    else
        QEL_Curve3dApproxOperator::createSpatialCurve(chainOrCurve, result, deviation, onInput, onResult, tInput,
                                                      tResult, degree, degreeCap, raiseLimit, spans, maxSpans,
                                                      spanBound, history, refine, method, QEL_UNSET, in.index(3),
                                                      in.index(3), in.byte() % 2, tolerance, 0.0, smoothing);
    if (result.IsNull()) {
        FUZZ_CHECK(deviation == 0.0);
        FUZZ_CHECK(onInput == QEL_3dPoint::Unset && onResult == QEL_3dPoint::Unset);
        FUZZ_CHECK(isUnset(tInput) && isUnset(tResult));
    } else {
        FUZZ_CHECK(QEL_NurbsCurve3d_ptr(result).IsValid());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool wild = in.byte() % 4 == 0;
    if (in.byte() % 2)
        fuzzUniformSpline(in, wild);
    else
        fuzzSpatialCurve(in, wild);
    return 0;
}
