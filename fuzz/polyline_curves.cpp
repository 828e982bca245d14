// Polyline curve edits with arguments from the fuzzer's bytes, in the plane and in space: nothing
// may crash, a refused edit leaves the curve as it was, evaluation gives finite values or fails,
// a successful trim or extend gives the curve the range as its domain, and the validity kept
// for evaluation agrees with a fresh test.
#include "FuzzInput.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/geometry/detail/CurveEvaluation.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <cmath>
#include <cstddef>

namespace {

// Applies up to twelve fuzzed edits to one polyline curve, planar or spatial, through templates
// that take the differing types from Kind. Each step of run takes a Snapshot, performs one
// operation chosen by a byte, compares the curve with the snapshot if the operation reported
// refusal, and then evaluates the curve in checkEvaluation. The edits build on each other, so a
// later step meets whatever state the earlier ones left. The constant is the vertex count from
// which the growing edits are skipped.
constexpr std::size_t MAX_VERTICES = 200;

// What differs between the planar and the space curve: the evaluation road's traits plus the
// pointer and list types.
template <class C, class P, class V, class Record, class Ptr_, class List, class Nurbs, std::size_t Dim,
          bool (C::*Evaluate)(double, double*, std::size_t, QEL_LimitSide) const>
struct KindOf : qel_detail::FrameCurveTraits<C, P, V, Record, Dim, Evaluate, QEL_LIMIT_FROM_BELOW> {
    using Ptr = Ptr_;
    using PointList = List;
    using NurbsPtr = Nurbs;
    static constexpr std::size_t N = Dim;
};

// Only declared, so using the templates with a curve type that has no specialization below fails
// to compile.
template <class Curve>
struct Kind;
template <>
struct Kind<QEL_PolylineCurve2d>
    : KindOf<QEL_PolylineCurve2d, QEL_2dPoint, QEL_2dVector, QEL_Curve2dPoint, QEL_PolylineCurve2d_ptr,
             ListOfQEL_2dPoint, QEL_NurbsCurve2d_ptr, 2, &QEL_PolylineCurve2d::evaluate2d> {};
template <>
struct Kind<QEL_PolylineCurve3d>
    : KindOf<QEL_PolylineCurve3d, QEL_3dPoint, QEL_3dVector, QEL_Curve3dPoint, QEL_PolylineCurve3d_ptr,
             ListOfQEL_3dPoint, QEL_NurbsCurve3d_ptr, 3, &QEL_PolylineCurve3d::evaluate3d> {};

template <class Curve>
typename Kind<Curve>::Point point(FuzzInput& in)
{
    typename Kind<Curve>::Point p;
    for (std::size_t c = 0; c < Kind<Curve>::N; ++c)
        p[c] = in.number();
    return p;
}

// Mostly increasing parameters, so that many curves are valid and the edits get past their tests.
QEL_ListOfDouble parameters(FuzzInput& in, std::size_t n)
{
    QEL_ListOfDouble t;
    double at = in.number();
    // Start 2 with step bytes 0 and 16 gives 2, 2.25, 3.5. The fixed 0.25 keeps neighbours apart
    // even for a zero byte, unless the start is too large for the sum to change.
    const bool increasing = in.byte() % 4 != 0;
    for (std::size_t i = 0; i < n; ++i) {
        t.Append(at);
        at = increasing ? at + 0.25 + in.byte() / 16.0 : in.number();
    }
    return t;
}

template <class Curve>
typename Kind<Curve>::Ptr makeCurve(FuzzInput& in)
{
    // Zero and one are possible counts, so empty and single-vertex curves are built too. Points
    // and parameters share the count n.
    const std::size_t n = in.index(9);
    typename Kind<Curve>::PointList points;
    for (std::size_t i = 0; i < n; ++i)
        points.Append(point<Curve>(in));
    typename Kind<Curve>::Ptr c;
    c.Create(new Curve(points, parameters(in, n)));
    if (in.byte() % 4 == 0)
        c->setParameterSnapTolerance(in.number());
    return c;
}

// Bit for bit: vertices, parameters, snap tolerance and the outside-evaluation flag.
template <class Curve>
struct Snapshot {
    typename Kind<Curve>::PointList vertices;
    QEL_ListOfDouble parameters;
    double tolerance;
    bool outside;

    // Parameters are read one by one until the vertices are covered and getParameter returns
    // QEL_UNSET, which ends the loop.
    explicit Snapshot(Curve const& c) : tolerance(c.getParameterSnapTolerance()), outside(c.isOutsideEvaluable())
    {
        c.getVertices(vertices);
        // The parameters may outnumber the vertices after edits through the polyline.
        for (std::size_t i = 0; i < c.getVertexCount() || c.getParameter(i) != QEL_UNSET; ++i)
            parameters.Append(c.getParameter(i));
    }
    bool matches(Curve const& c) const
    {
        // Builds a second snapshot the same way, so both sides list their parameters under the
        // same stopping rule. Comparing bits lets an unchanged NaN match and tells -0 from 0.
        const Snapshot now(c);
        return sameElementBits(vertices, now.vertices) && sameElementBits(parameters, now.parameters) &&
               sameBits(tolerance, now.tolerance) && outside == now.outside;
    }
};

template <class Curve>
void checkEvaluation(Curve const& c, FuzzInput& in)
{
    constexpr std::size_t N = Kind<Curve>::N;
    // This changes a flag that Snapshot records. It does no harm to the comparison, because run
    // takes a new snapshot before the next edit.
    c.enableOutsideEvaluation(in.byte() % 2);
    // The index range reaches one past the last vertex, so a parameter that belongs to no vertex
    // is tried as well.
    const double t = in.byte() % 2 ? in.number() : c.getParameter(in.index(c.getVertexCount() + 1));
    const std::size_t depth = in.index(4);
    // Room for the point and three derivatives, N numbers each: depth 3 in space fills (3 + 1) * 3
    // = 12.
    double out[4 * N];
    const QEL_LimitSide side = in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW;
    if (Kind<Curve>::evaluate(c, t, out, depth, side)) {
        for (std::size_t k = 0; k < (depth + 1) * N; ++k)
            FUZZ_CHECK(std::isfinite(out[k]));
        // Success is allowed only for a valid curve and a finite parameter, so evaluating at NaN
        // or on an invalid curve has to return false.
        FUZZ_CHECK(c.isValid() && std::isfinite(t));
    }
    // Also reached when evaluation failed, so each step of run, refused or not, tests the kept
    // validity.
    FUZZ_CHECK(c.isValid() == c.isValid(1.1920928955078125e-7));
}

template <class Curve>
void run(FuzzInput& in)
{
    using Ptr = typename Kind<Curve>::Ptr;
    Ptr curve = makeCurve<Curve>(in);
    for (int step = 0; step < 12 && !in.empty(); ++step) {
        Curve& c = *curve;
        const Snapshot<Curve> before(c);
        // Measured before the edit, so this is no hard limit: a curve of 199 vertices may still be
        // appended to itself. Once it is false the growing edits are skipped and count as
        // successful.
        const bool small = c.getVertexCount() < MAX_VERTICES;
        // Stays true for operations that report no refusal, such as setting the snap tolerance,
        // and their changes are then not compared with the snapshot.
        bool ok = true;
        switch (in.byte() % 24) {
        case 0: ok = !small || c.appendVertex(point<Curve>(in)); break;
        case 1: ok = !small || c.appendVertex(in.number(), point<Curve>(in)); break;
        case 2: ok = !small || c.insertVertexAt(in.index(12), in.number(), point<Curve>(in)); break;
        case 3: ok = c.removeVertexAt(in.index(12)); break;
        case 4: ok = c.setVertex(in.index(12), point<Curve>(in)); break;
        case 5: ok = c.setParameter(in.index(12), in.number()); break;
        // Half of the choices take the curve's own vertex count, so the list has a matching
        // length; the others take an arbitrary short length.
        case 6: ok = c.setParameters(parameters(in, in.index(2) ? c.getVertexCount() : in.index(12))); break;
        case 7:
        case 8: {
            // One time in three the argument is the curve itself, so the edit reads from the
            // object it is changing.
            const Ptr other = in.byte() % 3 == 0 ? curve : makeCurve<Curve>(in);
            const std::size_t index = in.byte() % 2 ? Curve::NO_INDEX : in.index(12);
            // A result of 0 counts as a refusal, so the curve must then match the snapshot.
            if (small)
                ok = (in.byte() % 2 ? c.append(other, index) : c.prepend(other, index)) > 0;
            break;
        }
        case 9: {
            const Ptr other = in.byte() % 3 == 0 ? curve : makeCurve<Curve>(in);
            ok = !small || c.append(other, in.byte() % 2 == 1, in.number());
            break;
        }
        case 10: {
            const int which = in.byte() % 3;
            ok = which == 0 ? c.setChordalParameterization()
                            : which == 1 ? c.setCentripetalParameterization() : c.setEquidistantParameterization();
            break;
        }
        case 11: ok = c.setDomain(QEL_Interval(in.number(), in.number())); break;
        case 12: {
            const std::size_t m = in.index(5);
            QEL_ListOfDouble from, to;
            for (std::size_t k = 0; k < m; ++k) {
                from.Append(in.byte() % 2 ? c.getParameter(in.index(c.getVertexCount() + 1)) : in.number());
                to.Append(in.number());
            }
            // Pins the outer entries to the domain ends, so that more maps cover the whole domain.
            // With m = 1 both writes hit the same entry and the upper end remains; m = 0 must be
            // kept out because m - 1 would wrap around.
            if (m > 0 && in.byte() % 2) {
                from[0] = c.getDomain()[0];
                from[m - 1] = c.getDomain()[1];
            }
            ok = !small || c.reparameterize(from, to);
            break;
        }
        case 13: {
            QEL_ListOfDouble from, to;
            ok = c.smoothParameterization(false, &from, &to);
            break;
        }
        case 14: ok = c.revert(); break;
        // Zero means that nothing was removed, and the snapshot then has to match bit for bit; the
        // same holds for cleanUp.
        case 15: ok = c.removeDuplicates(in.number()) > 0; break;
        case 16: ok = c.cleanUp(in.number()) > 0; break;
        case 17: ok = c.removeArtificialDiscontinuities(); break;
        case 18: {
            const QEL_Interval range(in.number(), in.number());
            // NaN equals nothing, so a trim that succeeds with a NaN bound in the range fails the
            // check below.
            ok = c.trim(range);
            if (ok)
                FUZZ_CHECK(c.getDomain()[0] == range[0] && c.getDomain()[1] == range[1]);
            break;
        }
        case 19: {
            // Copied before extend can change it. It is the expected result for [5, 2], and also
            // for a range with a NaN bound, because the <= below is then false.
            const QEL_Interval domain = c.getDomain();
            const QEL_Interval range(in.number(), in.number());
            ok = c.extend(range);
            if (ok) {
                // A range given backwards that contains the domain changes nothing; -0 and 0 agree.
                const QEL_Interval expected = range[0] <= range[1] ? range : domain;
                FUZZ_CHECK(c.getDomain()[0] == expected[0] && c.getDomain()[1] == expected[1]);
            }
            break;
        }
        case 20: c.setParameterSnapTolerance(in.number()); break;
        case 21: {
            typename Kind<Curve>::NurbsPtr nurbs;
            if (c.createNurbsCurve(nurbs))
                FUZZ_CHECK(nurbs.IsValid() && nurbs->isValid());
            // The results of these queries are not examined; the calls only have to return.
            QEL_ListOfDouble list;
            c.getInnerDiscontinuities(list, in.smallInt(-1, 3), in.byte() % 2, in.byte() % 2);
            c.getContinuityAt(in.number());
            break;
        }
        // The curve is not told of these edits, and ok stays true because a change is expected.
        // The evaluation after the switch then meets parameters that no longer fit the vertices.
        case 22: {
            // Through the polyline, behind the curve's back.
            if (in.byte() % 2)
                c.getPolyline()->setVertex(in.index(12), point<Curve>(in));
            else
                c.getPolyline()->removeVertexAt(in.index(12));
            break;
        }
        default: {
            // Tiny bounds split every segment down to twice the result's snap tolerance: the
            // domain is kept within 10^4 of those steps. Segment lengths play no part.
            QEL_CurveTesselationParameter settings;
            settings.initialEdgesCount = in.smallInt(-1, 32);
            settings.maxDistance = in.number();
            settings.maxAngle = in.number();
            settings.minEdgeLength = in.number();
            settings.maxEdgeLength = 0.0;
            // With the separate result and its tolerance of 0.001, domains up to length 10 pass
            // the test below. A NaN length fails the comparison and skips the call.
            const double length = c.getDomain().getLength();
            Curve result;
            result.setParameterSnapTolerance(0.001);
            // Half the time the curve is its own target, so it is tesselated in place and its own
            // snap tolerance sets the limit.
            Curve& target = in.byte() % 2 ? result : c;
            if (length <= 1e4 * target.getParameterSnapTolerance() && c.getVertexCount() <= 64)
                c.tesselate(settings, target);
            break;
        }
        }
        if (!ok)
            FUZZ_CHECK(before.matches(c));
        checkEvaluation(c, in);
    }
}

} // namespace

// The first byte picks the curve type, odd for the plane and even for space; the rest drives the
// edits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    if (in.byte() % 2)
        run<QEL_PolylineCurve2d>(in);
    else
        run<QEL_PolylineCurve3d>(in);
    return 0;
}
