#include "qel/surfacecurves/CurveOverSurface3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "qel/geometry/Geometry3d.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/detail/ProjectionTargets.h"
#include "qel/topology/Face.h"
#include "qel/topology/SurfaceTopologyAdapter.h"
#include "support/ArrayMeshAdapter.h"
#include "surfacecurves/CurveOverSurfaceStandIns.h"
#include "topology/FaceFixtures.h"

namespace {

using qel_detail::ProjectionFace;
using qel_detail::ProjectionLoop;
using qel_detail::ProjectionServices;

// The plane z = 0 with u = x, v = y over [x0, x1] x [0, 1].
QEL_Surface3d_ptr strip(double x0, double x1)
{
    QEL_Surface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(x0, 0, 0), QEL_3dPoint(x1, 0, 0), QEL_3dPoint(x1, 1, 0),
                                    QEL_3dPoint(x0, 1, 0), QEL_Interval(x0, x1), QEL_Interval(0, 1)));
    return s;
}

// At height 0.2 along y = 0.5 from x = -0.5 to x = 2.5 on [0, 1]: x = -0.5 + 3 t.
QEL_Curve3d_ptr across()
{
    QEL_Curve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(QEL_3dPoint(-0.5, 0.5, 0.2), QEL_3dPoint(2.5, 0.5, 0.2), QEL_Interval(0, 1)));
    return c;
}

// The square [a, b]^2 of the parameter plane, clockwise as holes run.
QEL_Curve2d_ptr square(double a, double b)
{
    ListOfQEL_2dPoint points;
    QEL_ListOfDouble t;
    const QEL_2dPoint corners[] = {{a, a}, {a, b}, {b, b}, {b, a}, {a, a}};
    for (std::size_t k = 0; k < 5; ++k) {
        points.Append(corners[k]);
        t.Append(static_cast<double>(k));
    }
    QEL_Curve2d_ptr c;
    c.Create(new QEL_PolylineCurve2d(points, t));
    return c;
}

// Faces stand in as their elements: each element object reads as the face recorded for it.
std::map<void const*, ProjectionFace>& faces()
{
    static std::map<void const*, ProjectionFace> f;
    return f;
}

bool readStandIn(QEL_Geometry3d_ptr const& element, bool, bool skipHoles, ProjectionFace& face)
{
    const auto found = faces().find(element.DataPtr());
    if (found == faces().end())
        return false;
    face = found->second;
    if (skipHoles)
        face.holes.clear();
    return true;
}

// The crossings of the line x = -0.5 + 3 t with the hole's vertical sides, where y = 0.5 meets them.
bool crossingsStandIn(QEL_CurveOverSurface3d_ptr const&, ProjectionLoop const& loop, QEL_ListOfDouble& t)
{
    for (double x : {loop.box.getMinCorner().x, loop.box.getMaxCorner().x})
        t.Append((x + 0.5) / 3.0);
    return true;
}

// Crossings that cannot be computed.
bool failingCrossings(QEL_CurveOverSurface3d_ptr const&, ProjectionLoop const&, QEL_ListOfDouble&) { return false; }

// Strips [k, k + 1] x [0, 1] side by side; the neighbour across x = k + 1 is the next strip at the
// same point, continuity 1, and none at the outer borders. Optional holes per face.
class StripRow : public qel_detail::ProjectionTopology {
public:
    explicit StripRow(std::size_t n) : m_holes(n) {}
    std::vector<std::vector<ProjectionLoop>> m_holes;

    std::size_t getFaceCount() const override { return m_holes.size(); }
    bool getBoundingBox(std::size_t face, QEL_BoundingBox3d& box) const override
    {
        box.reset();
        box.expandBy(QEL_3dPoint(static_cast<double>(face), 0, 0));
        box.expandBy(QEL_3dPoint(static_cast<double>(face) + 1, 1, 0));
        return face < m_holes.size();
    }
    std::size_t getSubFaceCount(std::size_t) const override { return 1; }
    bool readSubFace(std::size_t face, std::size_t, bool, bool skipHoles, ProjectionFace& target) const override
    {
        target.surface = strip(static_cast<double>(face), static_cast<double>(face) + 1);
        if (!skipHoles)
            target.holes = m_holes[face];
        return true;
    }
    void getNeighbor(std::size_t face, QEL_2dPoint const& uv, QEL_2dVector const& d, bool, Neighbor& nb) const override
    {
        nb = Neighbor();
        nb.face = face;
        nb.uv = uv;
        const double x = uv.x - static_cast<double>(face);
        if (x > 1 - 1e-9 && d.x > 0 && face + 1 < m_holes.size()) {
            nb.face = face + 1;
            nb.continuity = 1;
        } else if (x < 1e-9 && d.x < 0 && face > 0) {
            nb.face = face - 1;
            nb.continuity = 1;
        }
    }
};

struct CurveProjection : ::testing::Test {
    CurveProjection() { over_surface_test::install(); }
    ~CurveProjection() override
    {
        over_surface_test::uninstall();
        ProjectionServices::readFace = &ProjectionServices::defaultReadFace;
        ProjectionServices::loopCrossings = &ProjectionServices::defaultLoopCrossings;
        ProjectionServices::readTopology = &ProjectionServices::defaultReadTopology;
        faces().clear();
    }
};

ListOfQEL_CurveOverSurface3d_ptr project(ListOfQEL_Geometry3d_ptr const& base, QEL_3dVector const& direction,
                                         bool skipHoles = false, bool const* enlarge = nullptr)
{
    return QEL_CurveOverSurface3d::getCurves(across(), base, false, false, skipHoles, direction, enlarge, QEL_UNSET,
                                             0.5, false);
}

void expectPieces(ListOfQEL_CurveOverSurface3d_ptr const& pieces, std::vector<QEL_Interval> const& domains)
{
    ASSERT_EQ(pieces.size(), domains.size());
    for (std::size_t k = 0; k < domains.size(); ++k) {
        ASSERT_TRUE(pieces[k]->isValid());
        EXPECT_NEAR(pieces[k]->getDomain().getMin(), domains[k].getMin(), 1e-6);
        EXPECT_NEAR(pieces[k]->getDomain().getMax(), domains[k].getMax(), 1e-6);
        const double t = pieces[k]->getDomain().getMid();
        const QEL_3dPoint p = pieces[k]->getPointAt(t);
        EXPECT_NEAR(p.Dist(QEL_3dPoint(-0.5 + 3 * t, 0.5, 0)), 0.0, 1e-9);
    }
}

// The pieces in the order of their domains.
void sortByStart(ListOfQEL_CurveOverSurface3d_ptr& pieces)
{
    std::vector<QEL_CurveOverSurface3d_ptr> sorted;
    for (std::size_t k = 0; k < pieces.size(); ++k)
        sorted.push_back(pieces[k]);
    std::sort(sorted.begin(), sorted.end(), [](QEL_CurveOverSurface3d_ptr const& a, QEL_CurveOverSurface3d_ptr const& b) {
        return a->getDomain().getMin() < b->getDomain().getMin();
    });
    pieces.RemoveAll(true);
    for (auto const& p : sorted)
        pieces.Append(p);
}

} // namespace

TEST_F(CurveProjection, TwoAbuttingPlanesGiveTwoConsecutivePieces)
{
    ListOfQEL_Geometry3d_ptr base;
    base.Append(QEL_Geometry3d_ptr(strip(0, 1)));
    base.Append(QEL_Geometry3d_ptr());
    QEL_Geometry3d_ptr mesh;
    mesh.Create(QEL_TestArrayMesh::unitSquareTriangles());
    base.Append(mesh);
    base.Append(QEL_Geometry3d_ptr(strip(1, 2)));
    for (QEL_3dVector const& d : {QEL_3dVector::Unset, QEL_3dVector(0, 0, 1)})
        expectPieces(project(base, d), {QEL_Interval(1.0 / 6, 0.5), QEL_Interval(0.5, 5.0 / 6)});
    EXPECT_EQ(QEL_CurveOverSurface3d::getCurves(QEL_Curve3d_ptr(), base, false, false, false, QEL_3dVector::Unset,
                                                nullptr, QEL_UNSET, 0.5, false)
                  .size(),
              0u);
    EXPECT_EQ(project(ListOfQEL_Geometry3d_ptr(), QEL_3dVector::Unset).size(), 0u);
}

TEST_F(CurveProjection, AFaceWithAHoleGivesThePiecesBeforeAndAfterIt)
{
    ProjectionServices::readFace = &readStandIn;
    ProjectionFace face;
    face.surface = strip(0, 1);
    ProjectionLoop hole;
    ASSERT_TRUE(qel_detail::makeProjectionLoop(square(0.4, 0.6), hole));
    face.holes.push_back(hole);
    // Any geometry object stands for the face.
    QEL_Geometry3d_ptr element;
    element.Create(QEL_TestArrayMesh::cube());
    faces()[element.DataPtr()] = face;
    ListOfQEL_Geometry3d_ptr base;
    base.Append(element);
    base.Append(QEL_Geometry3d_ptr(strip(1, 2)));

    // The hole's sides x = 0.4, 0.6 cut the piece at t = 0.3 and 1.1 / 3.
    expectPieces(project(base, QEL_3dVector::Unset),
                 {QEL_Interval(1.0 / 6, 0.3), QEL_Interval(1.1 / 3, 0.5), QEL_Interval(0.5, 5.0 / 6)});
    // Where the crossings cannot be computed the piece over the hole cannot be cut: that face
    // gives nothing.
    ProjectionServices::loopCrossings = &failingCrossings;
    expectPieces(project(base, QEL_3dVector::Unset), {QEL_Interval(0.5, 5.0 / 6)});
    ProjectionServices::loopCrossings = &crossingsStandIn;
    // Holes skipped: the face is whole again.
    expectPieces(project(base, QEL_3dVector::Unset, true), {QEL_Interval(1.0 / 6, 0.5), QEL_Interval(0.5, 5.0 / 6)});

    // A hole that holds the whole projection drops it.
    ASSERT_TRUE(qel_detail::makeProjectionLoop(square(-1, 1.5), faces()[element.DataPtr()].holes[0]));
    expectPieces(project(base, QEL_3dVector::Unset), {QEL_Interval(0.5, 5.0 / 6)});

    // Read for what it is, a mesh is no face and is skipped.
    ProjectionServices::readFace = &ProjectionServices::defaultReadFace;
    expectPieces(project(base, QEL_3dVector::Unset), {QEL_Interval(0.5, 5.0 / 6)});
}

namespace {

// The face on strip(0, 1) trimmed to x <= 0.5, optionally with a hole; then strip(1, 2).
ListOfQEL_Geometry3d_ptr trimmedFaceThenStrip(double const* holeBox)
{
    QEL_Face_ptr face;
    face.Create(new QEL_Face(strip(0, 1)));
    EXPECT_TRUE(face->setOuterLoop(qel_test::square(0, 0, 0.5, 1), false));
    if (holeBox) {
        EXPECT_TRUE(face->addLoop(qel_test::hole(holeBox[0], holeBox[1], holeBox[2], holeBox[3])));
    }
    EXPECT_TRUE(face->isValid());
    ListOfQEL_Geometry3d_ptr base;
    base.Append(QEL_Geometry3d_ptr(face));
    base.Append(QEL_Geometry3d_ptr(strip(1, 2)));
    return base;
}

} // namespace

TEST_F(CurveProjection, ATrimmedFaceKeepsOnlyWhatItsLoopsBound)
{
    // x = -0.5 + 3 t: the loop side x = 0.5 is t = 1/3, the hole's sides x = 0.1, 0.2 are t = 0.2, 0.7/3.
    const double apart[] = {0.1, 0.05, 0.2, 0.15}, across[] = {0.1, 0.4, 0.2, 0.6};
    const QEL_Interval onFace(1.0 / 6, 1.0 / 3), next(0.5, 5.0 / 6);
    struct Case {
        double const* hole;
        bool skipLoops, skipHoles;
        std::vector<QEL_Interval> pieces;
    } const cases[] = {
        // The part over x in (0.5, 1] is trimmed away and goes to no face.
        {nullptr, false, false, {onFace, next}},
        {apart, false, false, {onFace, next}},
        // Holes skipped, the outer loop still bounds; loops skipped, the whole strip takes it.
        {across, false, true, {onFace, next}},
        {across, true, false, {QEL_Interval(1.0 / 6, 0.5), next}},
        // The hole across the projection cuts the piece on the face.
        {across, false, false, {QEL_Interval(1.0 / 6, 0.2), QEL_Interval(0.7 / 3, 1.0 / 3), next}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.hole == across) << c.skipLoops << c.skipHoles);
        expectPieces(QEL_CurveOverSurface3d::getCurves(::across(), trimmedFaceThenStrip(c.hole), false,
                                                       c.skipLoops, c.skipHoles, QEL_3dVector::Unset, nullptr,
                                                       QEL_UNSET, 0.5, false),
                     c.pieces);
    }
    // Also along a direction (whose piece must evaluate at its end on the outer loop).
    for (QEL_3dVector const& d : {QEL_3dVector::Unset, QEL_3dVector(0, 0, -1)})
        expectPieces(project(trimmedFaceThenStrip(across), d),
                     {QEL_Interval(1.0 / 6, 0.2), QEL_Interval(0.7 / 3, 1.0 / 3), next});
    // A hole across the projection cannot be cut without its crossings: the face gives none.
    ProjectionServices::loopCrossings = &failingCrossings;
    expectPieces(project(trimmedFaceThenStrip(across), QEL_3dVector::Unset), {next});
    ProjectionServices::loopCrossings = &ProjectionServices::defaultLoopCrossings;

    // A face that is not valid is skipped.
    QEL_Face_ptr broken;
    broken.Create(new QEL_Face(QEL_Surface3d_ptr()));
    ListOfQEL_Geometry3d_ptr base;
    base.Append(QEL_Geometry3d_ptr(broken));
    EXPECT_EQ(project(base, QEL_3dVector::Unset).size(), 0u);
}

TEST_F(CurveProjection, AFaceSetIsWalkedAcrossItsNeighbours)
{
    // Normal projection with the box filter, parallel projection without it.
    const struct {
        QEL_3dVector direction;
        double maxDistance;
    } cases[] = {{QEL_3dVector::Unset, 0.5}, {QEL_3dVector(0, 0, 1), QEL_UNSET}};
    for (auto const& k : cases) {
        ListOfQEL_CurveOverSurface3d_ptr pieces;
        qel_detail::projectOntoFaceSet(across(), StripRow(2), false, false, false, false, k.direction, nullptr,
                                       QEL_UNSET, k.maxDistance, pieces);
        expectPieces(pieces, {QEL_Interval(1.0 / 6, 0.5), QEL_Interval(0.5, 5.0 / 6)});
    }
    // A hole in the first strip: the pieces before and after it, then the second strip. The part
    // over the hole is offered to the same face once more and ends there.
    ProjectionServices::loopCrossings = &crossingsStandIn;
    StripRow holed(2);
    ProjectionLoop hole;
    ASSERT_TRUE(qel_detail::makeProjectionLoop(square(0.4, 0.6), hole));
    holed.m_holes[0].push_back(hole);
    ListOfQEL_CurveOverSurface3d_ptr pieces;
    qel_detail::projectOntoFaceSet(across(), holed, false, false, false, false, QEL_3dVector::Unset, nullptr,
                                   QEL_UNSET, 0.5, pieces);
    expectPieces(pieces, {QEL_Interval(1.0 / 6, 0.3), QEL_Interval(1.1 / 3, 0.5), QEL_Interval(0.5, 5.0 / 6)});

    // Through the list: an element that reads as a face set.
    static StripRow const* row = nullptr;
    StripRow plain(2);
    row = &plain;
    ProjectionServices::readTopology = [](QEL_Geometry3d_ptr const& e) {
        std::unique_ptr<qel_detail::ProjectionTopology> t;
        if (e.IsValid() && e->IsAKindOf("QEL_MeshAdapter"))
            t.reset(new StripRow(*row));
        return t;
    };
    ListOfQEL_Geometry3d_ptr base;
    QEL_Geometry3d_ptr element;
    element.Create(QEL_TestArrayMesh::cube());
    base.Append(element);
    expectPieces(project(base, QEL_3dVector::Unset), {QEL_Interval(1.0 / 6, 0.5), QEL_Interval(0.5, 5.0 / 6)});
}

TEST_F(CurveProjection, NativeAdapterReadsAsAFaceSet)
{
    QEL_SurfaceTopology_ptr topology;
    topology.Create(new QEL_SurfaceTopology);
    ListOfQEL_Geometry3d_ptr faces;
    faces.Append(QEL_Geometry3d_ptr(strip(0, 1)));
    faces.Append(QEL_Geometry3d_ptr(strip(1, 2)));
    ASSERT_TRUE(topology->setFaceEntities(faces, true));
    QEL_SurfaceTopologyAdapter_ptr adapter;
    adapter.Create(new QEL_NativeSurfaceTopologyAdapter(topology));
    // Without computed topology only the geometric neighbour search walks across.
    ListOfQEL_CurveOverSurface3d_ptr pieces = QEL_CurveOverSurface3d::getCurves(
        across(), adapter, true, false, false, false, QEL_3dVector::Unset, nullptr, QEL_UNSET, 0.5);
    sortByStart(pieces);
    expectPieces(pieces, {QEL_Interval(1.0 / 6, 0.5), QEL_Interval(0.5, 5.0 / 6)});
    // In a list the adapter is projected the same way; an empty one gives nothing.
    ListOfQEL_Geometry3d_ptr base;
    base.Append(QEL_Geometry3d_ptr(adapter));
    EXPECT_EQ(project(base, QEL_3dVector::Unset).size(), 2u);
    QEL_SurfaceTopologyAdapter_ptr empty;
    empty.Create(new QEL_NativeSurfaceTopologyAdapter(QEL_SurfaceTopology_ptr()));
    EXPECT_EQ(QEL_CurveOverSurface3d::getCurves(across(), empty, true, false, false, false, QEL_3dVector::Unset,
                                                nullptr, QEL_UNSET, 0.5)
                  .size(),
              0u);
}
