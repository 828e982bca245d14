// The multi-blend creator and its selection update on soups of strips from the fuzzer's bytes
// (loops of one to six Bezier sides around up to three holes, some left open, reverted, doubled or
// empty, plain or with cross vectors) and any settings, lists of continuities, split definitions
// and positions, centres, normals and base geometry. A run that fails leaves every result empty;
// the star point lists keep one length and their hole indices never decrease. The selection
// update keeps its per-hole, per-strip and per-position lists of one length each, points at
// existing holes and strips, gives no or two gap points, and no continuity above what its strip
// carries.
#include "FuzzStrips.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/MultiBlendCreator.h"
#include "qel/surfacecurves/CurveSetStrip.h"
#include "qel/surfacecurves/CylinderStrip.h"

#include <cmath>
#include <vector>

namespace {

// Mostly ordinary coordinates on a coarse grid, so that loops close; now and then any number.
double coordinate(FuzzInput& in)
{
    return in.byte() % 8 == 0 ? in.number() : (static_cast<int>(in.byte() % 32) - 16) / 4.0;
}

QEL_3dPoint point(FuzzInput& in)
{
    return QEL_3dPoint(coordinate(in), coordinate(in), in.byte() % 2 ? 0.0 : coordinate(in));
}

// A Bezier side from a to b, degree 1 to 3, as a plain curve strip or with a cross vector.
QEL_Strip_ptr side(FuzzInput& in, QEL_3dPoint const& a, QEL_3dPoint const& b)
{
    const size_t degree = 1 + in.index(3);
    const ListOfQEL_3dPoint points = fuzzBezierPoints(a, b, degree, [&] { return point(in); });
    QEL_NurbsCurve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(degree, QEL_Interval::Unit), &points, nullptr));
    QEL_Strip_ptr strip;
    if (in.byte() % 2)
        strip.Create(new QEL_CurveSetStrip(QEL_Curve3d_ptr(curve)));
    else
        strip.Create(new QEL_CylinderStrip(QEL_Curve3d_ptr(curve), QEL_3dVector(coordinate(in), coordinate(in), 1.0)));
    if (in.byte() % 4 == 0)
        strip->revert();
    return strip;
}

ListOfQEL_Strip_ptr soup(FuzzInput& in)
{
    ListOfQEL_Strip_ptr strips;
    const size_t holes = 1 + in.index(3);
    for (size_t h = 0; h < holes; ++h) {
        const size_t n = 1 + in.index(6);
        std::vector<QEL_3dPoint> corners;
        for (size_t i = 0; i < n; ++i)
            corners.push_back(point(in));
        const bool open = in.byte() % 4 == 0;
        for (size_t i = 0; i + (open ? 1 : 0) < n; ++i) {
            if (in.byte() % 16 == 0)
                strips.Append(QEL_Strip_ptr());
            strips.Append(side(in, corners[i], corners[(i + 1) % n]));
        }
    }
    if (strips.size() > 1 && in.byte() % 8 == 0)
        strips.Append(strips[in.index(strips.size())]);
    return strips;
}

template <class List, class Make>
List listOf(FuzzInput& in, size_t most, Make make)
{
    List list;
    const size_t n = in.index(most + 1);
    for (size_t i = 0; i < n; ++i)
        list.Append(make());
    return list;
}

void runCreator(FuzzInput& in, ListOfQEL_Strip_ptr const& strips)
{
    QEL_MultiBlendCreator creator;
    creator.setInputStrips(strips);
    if (in.byte() % 8 == 0)
        creator.setTolerances(in.number(), in.number());
    const uint8_t degrees = in.byte();
    if (degrees % 4 == 0)
        creator.setDegree(in.index(40), in.index(40));
    creator.setSeamContinuity(in.byte() % 4 ? 1 : in.smallInt(-1, 3));
    creator.setSingle(in.byte() % 2);
    creator.setCrossVariation(in.byte() % 2);
    creator.setFreeDistribution(in.byte() % 2);
    creator.setCurvature(in.byte() % 4 == 0);
    creator.setCurvatureTransition(static_cast<QEL_MultiBlendCreator::CurvatureTransition>(in.smallInt(0, 3)));
    if (in.byte() % 8 == 0)
        creator.setShapeFactor(in.number());
    if (in.byte() % 8 == 0)
        creator.setBalanceFactor(in.number());
    // The derived base fits and aligns a patch per hole: kept rare.
    creator.setBaseGeometrySubstitution(in.byte() % 16 == 0);
    QEL_ListOfBool invert;
    for (size_t i = in.index(4); i > 0; --i)
        invert.Append(in.byte() % 2);
    creator.setInvert(invert);
    creator.setContinuity(listOf<QEL_ListOfInt>(in, 12, [&] { return in.smallInt(-2, 4); }));
    creator.setSplitDefinition(listOf<QEL_ListOfInt>(in, 12, [&] { return in.smallInt(-1, 4); }));
    creator.setSplitPositions(listOf<ListOfQEL_3dPoint>(in, 16, [&] {
        return in.byte() % 8 == 0 ? QEL_3dPoint::Unset : point(in);
    }));
    creator.setStarPositions(listOf<ListOfQEL_3dPoint>(in, 3, [&] { return point(in); }));
    creator.setStarNormals(
        listOf<ListOfQEL_3dVector>(in, 3, [&] { return QEL_3dVector(coordinate(in), coordinate(in), 1.0); }));
    creator.setBaseGeometry(fuzzPlaneBase(in));

    const bool made = creator.run();
    const size_t stars = creator.getResultStarPositions().size();
    FUZZ_CHECK(creator.getResultStarNormals().size() == stars);
    const QEL_ListOfSizeType holes = creator.getResultStarHoleIndices();
    FUZZ_CHECK(holes.size() == stars);
    for (size_t i = 1; i < holes.size(); ++i)
        FUZZ_CHECK(holes[i - 1] <= holes[i]);
    FUZZ_CHECK(made == (creator.getResult().size() > 0));
    if (!made) {
        FUZZ_CHECK(creator.getResultFaces().size() == 0 && creator.getResultRectangleGrids().size() == 0 &&
                   creator.getResultTriangleGrids().size() == 0 && stars == 0);
    }
}

void runSelection(FuzzInput& in, ListOfQEL_Strip_ptr const& strips)
{
    QEL_ListOfSizeType sideCounts, holeIndices, splitStripIndices, splitSideIndices, splitPointIndices;
    QEL_ListOfBool invert;
    for (size_t i = in.index(4); i > 0; --i)
        invert.Append(in.byte() % 2);
    QEL_ListOfInt continuity = listOf<QEL_ListOfInt>(in, 12, [&] { return in.smallInt(-2, 5); });
    QEL_ListOfInt splitDefinition = listOf<QEL_ListOfInt>(in, 12, [&] { return in.smallInt(-1, 4); });
    ListOfQEL_3dPoint splitPositions =
        listOf<ListOfQEL_3dPoint>(in, 16, [&] { return in.byte() % 8 == 0 ? QEL_3dPoint::Unset : point(in); });
    QEL_ListOfInt maxContinuity, cornerContinuity;
    ListOfQEL_3dPoint breakPoints, gapPoints;
    const double maxDist = in.byte() % 8 == 0 ? in.number() : 0.01;
    const double maxAngle = in.byte() % 8 == 0 ? in.number() : 0.017453292519943295;
    // A marker no update writes: still there, the update changed nothing.
    const size_t marker = 999999;
    sideCounts.Append(marker);
    const QEL_ListOfBool givenInvert(invert);
    const QEL_ListOfInt givenContinuity(continuity);
    QEL_MultiBlendCreator::updateSelection(strips, maxDist, maxAngle, in.smallInt(-1, 3), in.smallInt(-1, 4),
                                           sideCounts, invert, holeIndices, continuity, maxContinuity,
                                           cornerContinuity, splitDefinition, splitStripIndices, splitSideIndices,
                                           splitPointIndices, splitPositions, breakPoints, gapPoints);
    if (sideCounts.size() == 1 && sideCounts[0] == marker) {
        FUZZ_CHECK(invert == givenInvert && continuity == givenContinuity && holeIndices.size() == 0 &&
                   gapPoints.size() == 0);
        return;
    }
    const size_t perHole = sideCounts.size();
    FUZZ_CHECK(invert.size() == perHole);
    const size_t perStrip = holeIndices.size();
    FUZZ_CHECK(continuity.size() == perStrip && maxContinuity.size() == perStrip &&
               cornerContinuity.size() == perStrip && splitDefinition.size() == perStrip);
    FUZZ_CHECK(breakPoints.size() >= perStrip);
    const size_t perPosition = splitPositions.size();
    FUZZ_CHECK(splitStripIndices.size() == perPosition && splitSideIndices.size() == perPosition &&
               splitPointIndices.size() == perPosition);
    FUZZ_CHECK(perPosition >= perStrip);
    for (size_t i = 0; i < perStrip; ++i) {
        FUZZ_CHECK(holeIndices[i] < perHole);
        FUZZ_CHECK(i == 0 || holeIndices[i - 1] <= holeIndices[i]);
        FUZZ_CHECK(continuity[i] <= maxContinuity[i] && cornerContinuity[i] <= maxContinuity[i]);
    }
    for (size_t k = 0; k < perPosition; ++k)
        FUZZ_CHECK(splitStripIndices[k] < perStrip && splitPointIndices[k] < 4);
    FUZZ_CHECK(gapPoints.size() == 0 || gapPoints.size() == 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const ListOfQEL_Strip_ptr strips = soup(in);
    if (in.byte() % 2)
        runCreator(in, strips);
    else
        runSelection(in, strips);
    return 0;
}
