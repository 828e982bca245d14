// Face loops of random polylines and quadratics on planes, edited and repaired with arguments
// from the fuzzer's bytes: nothing may crash, states stay within their bits, refused edits leave
// trims and loops as they were, and a checked loop whose ordering test passed has every
// junction meeting within the gap tolerance.
#include "FuzzInput.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/topology/FaceLoop.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// The using-declarations below make these base members callable from the fuzz target. The class
// adds no state and overrides nothing, so every step still runs the base class's own code.
class Loop : public QEL_FaceLoop {
public:
    Loop(Type type, double gap, double out, QEL_Surface3d_ptr const& surface, ListOfQEL_Curve2d_ptr const& curves,
         bool skip)
        : QEL_FaceLoop(type, gap, out, surface, curves, skip)
    {
    }
    using QEL_FaceLoop::addTrimCurves;
    using QEL_FaceLoop::checkState;
    using QEL_FaceLoop::closeTrimGaps;
    using QEL_FaceLoop::removeShakyTrimCurves;
    using QEL_FaceLoop::removeTinyTrimCurves;
};

// Compares bits first, so that a NaN equals itself, which == alone would deny. The second test
// lets 0.0 match -0.0, whose bits differ. Without the first test a snapshot holding a NaN would
// look changed after an edit that touched nothing.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || a == b; }
bool same(QEL_2dPoint const& a, QEL_2dPoint const& b) { return same(a.x, b.x) && same(a.y, b.y); }
bool same(QEL_Interval const& a, QEL_Interval const& b) { return same(a[0], b[0]) && same(a[1], b[1]); }

// Mostly coordinates on a coarse grid inside [0, 1], so that trims meet and loops get checked.
double coordinate(FuzzInput& in)
{
    // Bytes below 224 give multiples of 1/8, for example 13 % 9 = 4 and so 0.5. With only nine
    // values, separate draws often coincide exactly. The other 32 byte values pass on whatever
    // number() returns.
    const int b = in.byte();
    return b < 224 ? (b % 9) / 8.0 : in.number();
}

QEL_2dPoint point(FuzzInput& in)
{
    // x is drawn in its own statement because the order in which function arguments are evaluated
    // is unspecified. With both draws inside the constructor call, one input could give different
    // points under different compilers.
    const double x = coordinate(in);
    return QEL_2dPoint(x, coordinate(in));
}

// Builds one trim curve and leaves its final point in last, so that the next call can start there.
// Both the quadratic and the polyline take the same point list.
QEL_Curve2d_ptr makeCurve(FuzzInput& in, QEL_2dPoint& last)
{
    const int kind = in.byte() % 8;
    QEL_Curve2d_ptr c;
    // A null curve leaves last as it was, so the curve after the null entry can still join the one
    // before it.
    if (kind == 0)
        return c;
    ListOfQEL_2dPoint points;
    // Most curves start where the one before ended.
    points.Append(in.byte() % 4 != 0 && last != QEL_2dPoint::Unset ? last : point(in));
    const std::size_t n = 1 + in.index(5);
    for (std::size_t i = 0; i < n; ++i)
        points.Append(point(in));
    last = points.End();
    // A quadratic needs three control points. Kind 1 with only two points falls through to the
    // polyline.
    if (kind == 1 && points.size() >= 3) {
        QEL_KnotVector knots(2, points.size(), QEL_Interval(0.0, 1.0), true);
        c.Create(new QEL_NurbsCurve2d(knots, &points, nullptr));
    } else {
        c.Create(new QEL_PolylineCurve2d(points));
    }
    // The two ends are not put in order and the call's result is ignored, so the curve goes on
    // with whatever domain it then has.
    if (in.byte() % 8 == 0)
        c->setDomain(QEL_Interval(in.number(), in.number()));
    return c;
}

// Each corner is a domain end times su or sv, so parameter (u, v) corresponds to the space point
// (u * su, v * sv, 0). With the default scale of 1 both distances agree; with su = 2 a step of
// 0.25 in u is 0.5 in space. This matters for gap tests, which measure in space.
QEL_Surface3d_ptr makeSurface(FuzzInput& in)
{
    QEL_Interval u(0.0, 1.0), v(0.0, 1.0);
    double su = 1.0, sv = 1.0;
    if (in.byte() % 4 == 0) {
        u = QEL_Interval(in.number(), in.number());
        v = QEL_Interval(in.number(), in.number());
        su = in.number();
        sv = in.number();
    }
    QEL_Surface3d_ptr s;
    if (in.byte() % 16 == 0)
        return s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(u[0] * su, v[0] * sv, 0.0), QEL_3dPoint(u[1] * su, v[0] * sv, 0.0),
                                    QEL_3dPoint(u[1] * su, v[1] * sv, 0.0), QEL_3dPoint(u[0] * su, v[1] * sv, 0.0), u,
                                    v));
    return s;
}

// Values copied from one trim, for comparison after an edit. The violation tolerance is not among
// them, so a test that cares about it must save it separately. Curve geometry shows only through
// the two end points.
struct TrimSnapshot {
    QEL_Interval domain, trimDomain;
    QEL_2dPoint start, end;
    bool reverted;
    int state;
    explicit TrimSnapshot(QEL_FaceTrim const& t)
        : domain(t.getDomain()), trimDomain(t.getTrimDomain()), start(t.getPointAtStart()), end(t.getPointAtEnd()),
          reverted(t.isReverted()), state(t.getState())
    {
    }
    bool operator==(TrimSnapshot const& o) const
    {
        return same(domain, o.domain) && same(trimDomain, o.trimDomain) && same(start, o.start) &&
               same(end, o.end) && reverted == o.reverted && state == o.state;
    }
};

// Dereferences each trim without a null test. This relies on checkStates, which runs after
// construction and after every step and demands that all indices below the trim count give a trim.
std::vector<TrimSnapshot> snapshot(QEL_FaceLoop const& loop)
{
    std::vector<TrimSnapshot> s;
    for (std::size_t k = 0; k < loop.getTrimCount(); ++k)
        s.emplace_back(*loop.getFaceTrim(k));
    return s;
}

// Loop states must fit in seven bits (0 to 127) and trim states in five (0 to 31), and a loop
// counts as valid exactly when its state is 0. A new state bit in either class needs its mask
// widened here.
void checkStates(QEL_FaceLoop const& loop)
{
    FUZZ_CHECK(loop.getState() >= 0 && (loop.getState() & ~0x7f) == 0);
    FUZZ_CHECK(loop.isValid() == (loop.getState() == 0));
    for (std::size_t k = 0; k < loop.getTrimCount(); ++k) {
        const QEL_FaceTrim_ptr t = loop.getFaceTrim(k);
        FUZZ_CHECK(t.IsValid());
        FUZZ_CHECK(t->getState() >= 0 && (t->getState() & ~0x1f) == 0);
    }
    // One index past the end must give null. The edit loop counts on this when it draws an index
    // equal to the trim count.
    FUZZ_CHECK(loop.getFaceTrim(loop.getTrimCount()).IsNull());
}

// After a check that ran the ordering test and passed it, consecutive trims meet: their surface
// points lie within the gap tolerance.
void checkJunctions(QEL_FaceLoop const& loop)
{
    const int s = loop.getState();
    const std::size_t n = loop.getTrimCount();
    // One of the four lowest bits is enough to skip the test; the bits in 0x70 do not matter here.
    // The return also comes before the first trim and its surface are dereferenced.
    if ((s & 0xf) != 0 || n < 2)
        return;
    const double g = loop.getGapTolerance();
    const QEL_Surface3d_ptr surface = loop.getFaceTrim(0)->getSurface();
    // Starts at 1 and compares each trim with its predecessor, so the junction from the last trim
    // back to the first is not covered.
    for (std::size_t i = 1; i < n; ++i) {
        const QEL_2dPoint e = loop.getFaceTrim(i - 1)->getPointAtEnd();
        const QEL_2dPoint b = loop.getFaceTrim(i)->getPointAtStart();
        const double d = surface->getPointAt(e.x, e.y).Dist(surface->getPointAt(b.x, b.y));
        // The relative slack absorbs rounding: a gap tolerance of 1e-6 allows 1.000000001e-6. The
        // tiny absolute term keeps the limit above zero when the tolerance is 0.
        FUZZ_CHECK(d <= g * (1.0 + 1e-9) + 1e-300);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QEL_Surface3d_ptr surface = makeSurface(in);
    const int typeByte = in.byte() % 4;
    // Bytes 0 and 2 give type 1, byte 1 gives type 2, and byte 3 gives 7, which is neither, to see
    // how the loop copes with a foreign value.
    const QEL_FaceLoop::Type type = static_cast<QEL_FaceLoop::Type>(typeByte == 3 ? 7 : 1 + typeByte % 2);
    // Three times in four the tolerance lies between 1e-6 and 256e-6, far below the grid step of
    // 1/8. Distinct grid points therefore do not pass as meeting on an unscaled plane.
    const double gap = in.byte() % 4 == 0 ? in.number() : 1e-6 * (1 + in.byte());
    const bool skip = in.byte() % 8 == 0;
    ListOfQEL_Curve2d_ptr curves;
    QEL_2dPoint last = QEL_2dPoint::Unset;
    const std::size_t n = in.index(7);
    for (std::size_t i = 0; i < n; ++i)
        curves.Append(makeCurve(in, last));
    // Loops are never built from empty curve pointers by their owners, but must survive them.
    QEL_FaceLoop_ptr keep;
    // The raw pointer stays in use because only the Loop type exposes the extra methods. Ownership
    // goes to keep, so nothing here deletes the loop.
    Loop* loop = new Loop(type, gap, in.number(), surface, curves, skip);
    keep.Create(loop);
    checkStates(*loop);
    // With skip set, junctions are not tested at this point; case 0 runs a full check before it
    // tests them.
    if (!skip)
        checkJunctions(*loop);

    for (int step = 0; step < 12 && !in.empty(); ++step) {
        const std::vector<TrimSnapshot> before = snapshot(*loop);
        const int stateBefore = loop->getState();
        const std::size_t count = loop->getTrimCount();
        // The index may equal count, which gives a null trim, so every case that uses trim tests
        // it first. On an empty loop this is the only outcome.
        const QEL_FaceTrim_ptr trim = loop->getFaceTrim(in.index(count + 1));
        switch (in.byte() % 16) {
        case 0:
            // These masks cover all the bits that checkStates allows, so the junction test that
            // follows works on a freshly computed state.
            loop->checkState(0x7f, 0x1f);
            checkJunctions(*loop);
            break;
        case 1:
            // The masks may reach 255 and 63, beyond the seven and five bits in use. checkStates
            // after the switch then shows that surplus bits do not end up in a state.
            loop->checkState(in.smallInt(0, 255), in.smallInt(0, 63));
            break;
        case 2:
            // Reverting must succeed exactly when there are trims, and it must not alter the
            // loop's state.
            FUZZ_CHECK(loop->revert() == (count > 0));
            if (count > 0)
                FUZZ_CHECK(loop->getState() == stateBefore);
            break;
        case 3: {
            QEL_Transformation2d trafo(QEL_2dVector(in.number(), in.number()));
            if (in.byte() % 2)
                trafo = QEL_Transformation2d(QEL_2dPoint(coordinate(in), coordinate(in)), in.number());
            if (trim.IsValid() && in.byte() % 2) {
                // One trim alone: a refused transform leaves it as it was, tolerance included.
                const TrimSnapshot own(*trim);
                const QEL_2dVector tolerance = trim->getViolationTolerance();
                if (!trim->transform(trafo)) {
                    FUZZ_CHECK(TrimSnapshot(*trim) == own);
                    FUZZ_CHECK(same(trim->getViolationTolerance().x, tolerance.x) &&
                               same(trim->getViolationTolerance().y, tolerance.y));
                }
            } else {
                // No rollback is demanded when the whole loop is transformed; only the state
                // ranges are checked afterwards.
                loop->transform(trafo);
            }
            break;
        }
        case 4:
            if (trim.IsValid()) {
                const QEL_Interval d(in.number(), in.number());
                // A refusal must leave every trim of the loop unchanged, not just this one.
                // Success must store d exactly and keep it inside the trim's domain.
                if (!trim->setTrimDomain(d))
                    FUZZ_CHECK(snapshot(*loop) == before);
                else
                    FUZZ_CHECK(same(trim->getTrimDomain(), d) && trim->getDomain().contains(d));
            }
            break;
        case 5:
            if (trim.IsValid()) {
                const QEL_Interval d(in.number(), in.number());
                if (!trim->setDomain(d))
                    FUZZ_CHECK(snapshot(*loop) == before);
            }
            break;
        case 6:
            if (trim.IsValid()) {
                QEL_CurveTesselationParameter p;
                p.initialEdgesCount = in.smallInt(-2, 40);
                p.refinementVertexCount = in.smallInt(-1, 4);
                p.minEdgeLength = in.number();
                p.maxEdgeLength = in.number();
                p.maxDistance = in.number();
                p.maxAngle = in.number();
                const bool built = trim->buildTesselationCache(p);
                // Cache and parameter must exist exactly when the build succeeded, so a failed
                // build may not leave an earlier cache behind. Negative counts and arbitrary
                // lengths are passed in on purpose.
                FUZZ_CHECK(built == trim->getTesselationCache().IsValid());
                FUZZ_CHECK(built == (trim->getTesselationCacheParameter() != nullptr));
                FUZZ_CHECK(snapshot(*loop) == before);
            }
            break;
        case 7: {
            const bool moved = loop->closeTrimGaps(in.number(), in.byte() % 2 == 0);
            if (!moved && in.byte() % 2 == 0)
                loop->checkState(0x7f, 0x1f);
            break;
        }
        case 8: {
            const std::size_t removed = loop->removeTinyTrimCurves(in.number(), in.byte() % 2 == 0);
            // -2 cast to size_t is the refusal code and must be tested before the count, since as
            // an unsigned number it is huge. Another negative code, such as -1, would fail the
            // check below.
            if (removed == static_cast<std::size_t>(-2))
                FUZZ_CHECK(snapshot(*loop) == before);
            else
                FUZZ_CHECK(removed <= count);
            break;
        }
        case 9: {
            const std::size_t removed = loop->removeShakyTrimCurves(in.number(), in.byte() % 2 == 0);
            FUZZ_CHECK(removed <= count && loop->getTrimCount() <= count);
            if (count < 2)
                FUZZ_CHECK(removed == 0 && snapshot(*loop) == before);
            break;
        }
        case 10: {
            QEL_Curve2d_ptr c;
            const bool made = loop->createCurve(c);
            // A true result promises a valid curve, but a false one may still leave a curve in c.
            // The NURBS form is stricter: its pointer is set exactly when it returns true.
            FUZZ_CHECK(!made || (c.IsValid() && c->isValid()));
            QEL_NurbsCurve2d_ptr nurbs;
            FUZZ_CHECK(loop->createNurbsCurve(nurbs) == nurbs.IsValid());
            if (!loop->isValid())
                FUZZ_CHECK(nurbs.IsNull());
            loop->getSurfaceCurve();
            break;
        }
        case 11: {
            QEL_BoundingBox2d box;
            loop->getBoundingBox(box);
            loop->isTrivialOuterLoop(in.number());
            loop->isNurbsLike();
            break;
        }
        case 12: {
            const QEL_FaceLoop_ptr copy(loop->clone());
            FUZZ_CHECK(copy.IsValid() && copy->getState() == loop->getState());
            FUZZ_CHECK(snapshot(*copy) == snapshot(*loop));
            loop->synchronize(copy);
            break;
        }
        case 13: {
            ListOfQEL_Curve2d_ptr sides;
            if (QEL_FaceLoop::getTrivialOuterLoopTrimCurves(surface, sides))
                FUZZ_CHECK(sides.size() == 4);
            else
                FUZZ_CHECK(sides.size() == 0);
            // After a refusal sides is empty, so addTrimCurves is also tried with no curves at
            // all.
            if (in.byte() % 2)
                loop->addTrimCurves(in.number(), surface, sides);
            break;
        }
        // Values 14 and 15 land here and only query the trim, so the snapshot at the end must
        // equal the one taken before the step.
        default:
            if (trim.IsValid()) {
                QEL_Curve2d_ptr c;
                // A clone that is not valid is handed out with false.
                FUZZ_CHECK(!trim->createCurve(c) || (c.IsValid() && c->isValid()));
                QEL_NurbsCurve2d_ptr nurbs;
                FUZZ_CHECK(trim->createNurbsCurve(nurbs) == nurbs.IsValid());
                if (!trim->isValid())
                    FUZZ_CHECK(c.IsNull() && nurbs.IsNull() && !trim->isNurbsLike());
                trim->getSurfaceCurve();
                trim->getIsoType();
                trim->getTangentAtStart();
                QEL_BoundingBox2d box;
                trim->getBoundingBox(box);
                FUZZ_CHECK(snapshot(*loop) == before);
            }
            break;
        }
        checkStates(*loop);
    }
    return 0;
}
