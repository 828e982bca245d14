// Ducts through random rails (open or closed, a few pieces each, now and then a wild number),
// with random profiles, crowns, limits, ranges and settings. A false run carries the duct's
// code (2 or 3) or none; every result is a valid surface with finite control points.
#include "FuzzInput.h"
#include "qel/math/Interval.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/DuctSurfaceCreator.h"

#include <cmath>

namespace {

// Gives base plus 0 to 1 in quarter steps: with base 2, a second byte of 7 adds 0.25 * (7 % 5) and
// returns 2.5. When the first byte is a multiple of 32 the base is dropped and a number straight
// from the input is returned instead, which may be huge or not finite.
double coordinate(FuzzInput& in, double base)
{
    return in.byte() % 32 == 0 ? in.number() : base + 0.25 * (in.byte() % 5);
}

// An open polyline-like chain of one to three pieces of degree 1 to 3 at height z.
ListOfQEL_Curve3d_ptr openChain(FuzzInput& in, double z)
{
    ListOfQEL_Curve3d_ptr out;
    // Start point and t carry over from piece to piece: each curve begins at the end point of the
    // one before it, and its domain begins where the previous domain ended. Without either, the
    // chain would have gaps in space or in parameter.
    QEL_3dPoint start(0.0, 0.0, z);
    double t = 0.0;
    for (std::size_t k = 1 + in.index(3); k > 0; --k) {
        const std::size_t degree = 1 + in.index(3);
        ListOfQEL_3dPoint points;
        points.Append(start);
        QEL_3dPoint p = start;
        for (std::size_t i = 0; i < degree; ++i) {
            // x grows by 0.5 to 1.25 at each point, so the chain does not fold back along x. y
            // builds on the previous point, so a wild y is passed on to later points, while z is
            // measured from the fixed height again each time.
            p = QEL_3dPoint(p.x + 0.5 + 0.25 * (in.byte() % 4), coordinate(in, p.y), coordinate(in, z));
            points.Append(p);
        }
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d());
        // A refused piece ends the chain. The pieces made so far are still returned, so the list
        // may be shorter than drawn, or empty if the first one fails. The domain length is 0.5,
        // 1.5 or 2.5.
        if (!c->createClampedUniformCurve(degree, points, QEL_Interval(t, t + 0.5 + in.byte() % 3)))
            break;
        out.Append(QEL_Curve3d_ptr(c));
        t = c->getDomain().getMax();
        start = p;
    }
    return out;
}

// A closed rail made of a single piece: one full turn about the z axis at height z, with radius 1,
// 1.25, 1.5 or 1.75.
ListOfQEL_Curve3d_ptr circleChain(FuzzInput& in, double z)
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d());
    const double r = 1.0 + 0.25 * (in.byte() % 4);
    c->createArc(QEL_Plane(QEL_3dPoint(0.0, 0.0, z), QEL_3dVector::XAxis, QEL_3dVector::YAxis), r, 0.0,
                 6.283185307179586, false, 1e-12);
    ListOfQEL_Curve3d_ptr out;
    out.Append(QEL_Curve3d_ptr(c));
    return out;
}

// Builds one to three joined pieces of degree 1 or 2 from the origin. y climbs exactly 0.5 per
// point and never takes a wild number; x and z may. Unlike the rails, each piece has its own
// domain from 0 to 1.
ListOfQEL_Curve3d_ptr profile(FuzzInput& in)
{
    ListOfQEL_Curve3d_ptr out;
    QEL_3dPoint start(0.0, 0.0, 0.0);
    for (std::size_t k = 1 + in.index(3); k > 0; --k) {
        ListOfQEL_3dPoint points;
        points.Append(start);
        const std::size_t degree = 1 + in.index(2);
        for (std::size_t i = 0; i < degree; ++i) {
            start = QEL_3dPoint(coordinate(in, 0.0), start.y + 0.5, coordinate(in, 0.5));
            points.Append(start);
        }
        QEL_NurbsCurve3d_ptr c;
        c.Create(new QEL_NurbsCurve3d());
        if (!c->createClampedUniformCurve(degree, points, QEL_Interval(0.0, 1.0)))
            break;
        out.Append(QEL_Curve3d_ptr(c));
    }
    return out;
}

bool finiteSurface(QEL_Surface3d_ptr const& surface)
{
    const QEL_NurbsSurface3d_ptr s(surface);
    // A surface that does not convert to NURBS has no net to look at here and counts as finite. A
    // null result passes too, so the caller tests the pointer before calling this.
    if (s.IsNull())
        return true;
    for (std::size_t i = 0; i < s->getControlPointCount(QEL_PARAM_U); ++i)
        for (std::size_t j = 0; j < s->getControlPointCount(QEL_PARAM_V); ++j) {
            QEL_3dPoint p;
            s->getControlPoint(i, j, p);
            // The weight is tested along with the point, since a weight that is not finite spoils
            // the surface even where all coordinates are good.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
                !std::isfinite(s->getControlWeight(i, j)))
                return false;
        }
    return true;
}

} // namespace

// Every setting is made before the first run. The input is read in sequence, so adding, removing
// or moving a read changes what all later bytes mean and what stored inputs exercise.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_DuctSurfaceCreator duct;
    const bool closedRails = in.byte() % 4 == 0;
    ListOfListOfQEL_Curve3d_ptr chains;
    for (std::size_t i = 1 + in.index(4); i > 0; --i) {
        // Rail k starts at height 1.5 * k plus 0, 0.25 or 0.5, so start heights strictly rise: the
        // third rail lies between 3.0 and 3.5. Rails of one input are all closed or all open.
        const double z = 1.5 * double(chains.size()) + 0.25 * (in.byte() % 3);
        chains.Append(closedRails ? circleChain(in, z) : openChain(in, z));
    }
    duct.setOriginalParameterization(in.byte() % 4 == 0, in.byte() % 4 == 0);
    duct.setSplitAtLinks(in.byte() % 3 == 0, in.byte() % 3 == 0);
    duct.setForceSplitting(in.byte() % 3 == 0, in.byte() % 3 == 0);
    // There is at least one chain, so index gets a nonzero count. The other value, -2 as an
    // unsigned number, is far above any chain index.
    duct.setInputCurves(chains, in.byte() % 4 == 0 ? in.index(chains.size()) : static_cast<std::size_t>(-2));

    // At most one kind of cross shape is set per input; remainders 3 and 4 set none. The absolute
    // crown runs from -1 to 1 and the proportional one from 0 to 0.3, zero included in both.
    switch (in.byte() % 5) {
    case 0: duct.setProfileCurve(profile(in)); break;
    case 1: duct.setAbsoluteCrown(true, 0.5 * (in.byte() % 5) - 1.0); break;
    case 2: duct.setProportionalCrown(true, 0.1 * (in.byte() % 4), in.byte() % 2 == 0); break;
    default: break;
    }
    duct.setCrownShapeFactor(in.byte() % 2 == 0 ? 1.0 : 1.5);
    duct.setCrownBiasFactor(0.5 * (in.byte() % 5) - 1.0);
    duct.setCrownEvaluationBase(in.byte() % 2 == 0);
    duct.setProfileScalingDimension(in.smallInt(0, 3));
    duct.setParameterization(in.index(4), in.index(7), in.byte() % 3 == 0 ? in.index(5) : 0,
                             in.byte() % 3 == 0 ? in.index(5) : 0);
    duct.setMaxNSegments(in.byte() % 4 == 0 ? in.index(4) : 0, in.byte() % 4 == 0 ? in.index(4) : 0);
    duct.setAvoidMultipleKnots(in.byte() % 3 == 0, in.byte() % 3 == 0);
    duct.setAllowNonClamped(in.byte() % 2 == 0);
    duct.setClosedTopology(in.byte() % 3 == 0);
    duct.setSingleSurface(in.byte() % 2 == 0);
    duct.setTangencyMatching(in.byte() % 2 == 0);
    duct.setDeviationTolerance(in.byte() % 2 == 0 ? 0.01 : 0.002);
    duct.setLengthAdoption(QEL_DuctSurfaceCreator::LengthAdoptionType(in.index(3)),
                           QEL_DuctSurfaceCreator::LengthAdoptionType(in.index(3)));
    if (in.byte() % 4 == 0) {
        // Both lists have the same length, 0 to 4, drawn without regard to the number of rails, so
        // they may be empty, too short or too long. Ordinary pairs ascend: from is at most 0.4 and
        // to at least 0.6.
        QEL_ListOfDouble from, to;
        for (std::size_t i = in.index(5); i > 0; --i) {
            from.Append(in.byte() % 16 == 0 ? in.number() : 0.1 * (in.byte() % 5));
            to.Append(in.byte() % 16 == 0 ? in.number() : 1.0 - 0.1 * (in.byte() % 5));
        }
        duct.setInputRanges(from, to);
    }
    if (in.byte() % 4 == 0) {
        ListOfQEL_3dPoint from, to;
        // i counts down, so the base heights descend along the lists: three entries get 4.5, 3.0
        // and 1.5.
        for (std::size_t i = in.index(5); i > 0; --i) {
            from.Append(QEL_3dPoint(coordinate(in, 0.5), coordinate(in, 0.0), coordinate(in, 1.5 * double(i))));
            to.Append(QEL_3dPoint(coordinate(in, 2.0), coordinate(in, 0.0), coordinate(in, 1.5 * double(i))));
        }
        duct.setInputLimits(from, to);
    }

    // The second pass repeats the run on the same object with nothing changed, so whatever the
    // first run left behind must not break the same checks.
    for (int pass = 0; pass < 2; ++pass) {
        const bool built = duct.run();
        ListOfQEL_Surface3d_ptr result = duct.getResult();
        FUZZ_CHECK(built == (result.size() > 0));
        QEL_ListOfInt const& codes = duct.getProgressInfo();
        if (!built) {
            FUZZ_CHECK(codes.size() <= 1);
            if (codes.size() == 1)
                FUZZ_CHECK(codes[0] == 2 || codes[0] == 3);
        }
        for (std::size_t k = 0; k < result.size(); ++k) {
            FUZZ_CHECK(result[k].IsValid());
            FUZZ_CHECK(result[k]->isValid());
            FUZZ_CHECK(finiteSurface(result[k]));
        }
        QEL_3dPoint a, b;
        // Asked after failed runs as well: even with no result the deviation must not be NaN.
        const double deviation = duct.getMaxDeviation(&a, &b);
        FUZZ_CHECK(!std::isnan(deviation));
        if (in.byte() % 2 == 0)
            break;
    }
    return 0;
}
