// Polygon faces with holes on a plane, cut by random polylines (now and then a quadratic arc) at
// random picks, with loop queries and seam repairs: nothing may crash, the input face and the
// cutting curve stay as they were, refused cuts leave the result list as documented, and every
// excluding-loop index is a loop of its face or one of the two codes.
#include "CurveSnapshot.h"
#include "FuzzInput.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/topology/FaceUtils.h"

#include <cstddef>
#include <vector>

namespace {

// A value in [-0.2, 1.2] on a grid of tenths, now and then any number.
double coordinate(FuzzInput& in)
{
    // The grid includes both ends of the unit interval: byte 2 gives 0.2 - 0.2 = 0 and byte 12
    // gives 1.2 - 0.2 = 1. Points can thus land on the border of the unit square as well as inside
    // or outside it.
    const int b = in.byte();
    return b < 248 ? (b % 15) / 10.0 - 0.2 : in.number();
}

QEL_2dPoint point(FuzzInput& in)
{
    const double x = coordinate(in);
    return QEL_2dPoint(x, coordinate(in));
}

QEL_Curve2d_ptr segment(QEL_2dPoint const& a, QEL_2dPoint const& b)
{
    QEL_Curve2d_ptr c;
    c.Create(new QEL_PolylineCurve2d(a, b, QEL_Interval(0.0, 1.0)));
    return c;
}

// The closed polygon through the corners as one segment per side.
ListOfQEL_Curve2d_ptr polygon(std::vector<QEL_2dPoint> const& corners)
{
    ListOfQEL_Curve2d_ptr curves;
    // The modulo joins the last corner to the first. Neighbouring sides receive the same corner
    // value, so the polygon has no gaps.
    for (std::size_t i = 0; i < corners.size(); ++i)
        curves.Append(segment(corners[i], corners[(i + 1) % corners.size()]));
    return curves;
}

// An axis-parallel rectangle in either sense, or a random polygon.
ListOfQEL_Curve2d_ptr loop(FuzzInput& in, bool outer)
{
    std::vector<QEL_2dPoint> corners;
    if (in.byte() % 3 != 0) {
        // The corner and size draws happen even for an outer rectangle, which then replaces them
        // with the unit square. Holes get sides of 0.1 to 0.8 and may stick out of the outer loop
        // or overlap one another.
        double x0 = coordinate(in), y0 = coordinate(in);
        double x1 = x0 + 0.1 + (in.byte() % 8) / 10.0, y1 = y0 + 0.1 + (in.byte() % 8) / 10.0;
        if (outer) {
            x0 = y0 = 0.0;
            x1 = y1 = 1.0;
        }
        corners = {QEL_2dPoint(x0, y0), QEL_2dPoint(x1, y0), QEL_2dPoint(x1, y1), QEL_2dPoint(x0, y1)};
        // Reverses the counterclockwise corners for a hole while keeping the same first corner.
        // The braced list copies all four points before the vector is overwritten.
        if (!outer)
            corners = {corners[0], corners[3], corners[2], corners[1]};
    } else {
        // Random corners may cross or coincide and run in either sense, so the face built from
        // them can be invalid. The target allows for that through refusable.
        const std::size_t n = 3 + in.index(4);
        for (std::size_t i = 0; i < n; ++i)
            corners.push_back(point(in));
    }
    return polygon(corners);
}

QEL_Curve2d_ptr cuttingCurve(FuzzInput& in)
{
    const int kind = in.byte() % 8;
    ListOfQEL_2dPoint points;
    const std::size_t n = 2 + in.index(5);
    for (std::size_t i = 0; i < n; ++i)
        points.Append(point(in));
    // Repeating the first point closes the polyline.
    if (kind == 0)
        points.Append(points[0]);
    QEL_Curve2d_ptr c;
    // Only the first three points become control points of the arc; further ones are dropped.
    if (kind == 1 && points.size() >= 3) {
        ListOfQEL_2dPoint three;
        for (std::size_t i = 0; i < 3; ++i)
            three.Append(points[i]);
        c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, 3, QEL_Interval(0.0, 1.0), true), &three, nullptr));
    } else {
        c.Create(new QEL_PolylineCurve2d(points));
    }
    return c;
}

// Records a face's state, its loops by address and the start point of each trim. Replacing a loop
// by an equal copy therefore counts as a change. The pointers own nothing and serve only for
// comparison.
struct FaceShape {
    int state;
    std::vector<QEL_FaceLoop const*> loops;
    std::vector<std::vector<QEL_2dPoint>> corners;
    explicit FaceShape(QEL_Face const& f) : state(f.getState())
    {
        for (std::size_t k = 0; k < f.getLoopCount(); ++k) {
            const QEL_FaceLoop_ptr l = f.getLoop(k);
            loops.push_back(l.DataPtr());
            corners.emplace_back();
            // A null loop adds a null pointer and an empty corner list, which keeps both vectors
            // the same length.
            for (std::size_t t = 0; !l.IsNull() && t < l->getTrimCount(); ++t)
                corners.back().push_back(l->getFaceTrim(t)->getPointAtStart());
        }
    }
    bool operator==(FaceShape const& o) const
    {
        if (state != o.state || loops != o.loops || corners.size() != o.corners.size())
            return false;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            if (corners[k].size() != o.corners[k].size())
                return false;
            for (std::size_t i = 0; i < corners[k].size(); ++i)
                if (!sameBits(corners[k][i], o.corners[k][i]))
                    return false;
        }
        return true;
    }
};

// Asks the same points of the list query, the single-point query and the activity query, and
// demands that the answers agree. If the list query refuses, nothing further is checked.
void checkQueries(FuzzInput& in, QEL_Face_ptr const& f)
{
    ListOfQEL_2dPoint points;
    const std::size_t n = 1 + in.index(6);
    for (std::size_t i = 0; i < n; ++i)
        points.Append(point(in));
    const double tolerance = in.byte() % 8 == 0 ? in.number() : 1e-5;
    QEL_ListOfSizeType indices;
    QEL_ListOfBool flags;
    if (!QEL_FaceUtils::getExcludingLoopIndex(f, points, indices, flags, tolerance))
        return;
    FUZZ_CHECK(indices.size() == n && flags.size() == n);
    const bool exclude = in.byte() % 2 == 0;
    QEL_ListOfBool active;
    FUZZ_CHECK(QEL_FaceUtils::isActiveParameter(f, points, active, exclude, tolerance));
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = indices[i];
        FUZZ_CHECK(k == QEL_FaceUtils::ON_FACE || k == QEL_FaceUtils::UNDECIDED || k < f->getLoopCount());
        // The flag marks a point lying on a loop, so it may be set only together with a real loop
        // index.
        FUZZ_CHECK(!flags[i] || k < f->getLoopCount());
        bool onLoop = false;
        FUZZ_CHECK(QEL_FaceUtils::getExcludingLoopIndex(f, points[i], onLoop, tolerance) == k);
        FUZZ_CHECK(onLoop == flags[i]);
        // Points on the face are active, and points on a loop are active only when exclude is off.
        // For example, index 0 with its flag set gives true for exclude = false and false for
        // exclude = true. An undecided point without the flag is inactive.
        FUZZ_CHECK(active[i] == (k == QEL_FaceUtils::ON_FACE || (flags[i] && !exclude)));
    }
}

void repairSeam(FuzzInput& in)
{
    ListOfQEL_Curve2d_ptr chain;
    QEL_2dPoint at = point(in);
    const std::size_t n = 1 + in.index(5);
    for (std::size_t i = 0; i < n; ++i) {
        // Each step is a multiple of 0.4 between -1.6 and 1.6 per direction, against domain
        // lengths of 1 to 3 in the first direction and usually 1 in the second. Single segments
        // can thus cross a seam; a draw of 4 for both gives a segment of zero length.
        const QEL_2dPoint next(at.x + (static_cast<int>(in.byte() % 9) - 4) * 0.4, at.y + (static_cast<int>(in.byte() % 9) - 4) * 0.4);
        chain.Append(segment(at, next));
        at = next;
    }
    const bool closed[2] = {in.byte() % 2 == 0, in.byte() % 2 == 0};
    const QEL_Interval domain[2] = {QEL_Interval(0.0, 1.0 + in.byte() % 3),
                                    in.byte() % 8 == 0 ? QEL_Interval(in.number(), in.number()) : QEL_Interval(0.0, 1.0)};
    const double tolerance[2] = {1e-6, in.byte() % 8 == 0 ? in.number() : 1e-6};
    // The result is ignored because the limits below must hold whether or not anything was
    // repaired: no curve may be lost.
    QEL_FaceUtils::repairSeamCrossing(chain, closed, domain, tolerance);
    // Each direction splits off at most one curve.
    FUZZ_CHECK(chain.size() >= n && chain.size() <= n + 2);
    for (std::size_t i = 0; i < chain.size(); ++i)
        FUZZ_CHECK(!chain[i].IsNull());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_Surface3d_ptr plane;
    // Corners and domain agree, so parameter (s, t) is the point (s, t, 0). The domain reaches
    // past the grid range of -0.2 to 1.2, so only coordinates taken from number() can fall outside
    // it.
    plane.Create(new QEL_NurbsSurface3d(QEL_3dPoint(-0.5, -0.5, 0.0), QEL_3dPoint(1.5, -0.5, 0.0),
                                        QEL_3dPoint(1.5, 1.5, 0.0), QEL_3dPoint(-0.5, 1.5, 0.0),
                                        QEL_Interval(-0.5, 1.5), QEL_Interval(-0.5, 1.5)));
    QEL_Face_ptr face;
    face.Create(new QEL_Face(plane));
    face->setOuterLoop(loop(in, true), false);
    const std::size_t holes = in.index(3);
    for (std::size_t h = 0; h < holes; ++h)
        face->addLoop(loop(in, false));

    const QEL_Curve2d_ptr curve = in.byte() % 32 == 0 ? QEL_Curve2d_ptr() : cuttingCurve(in);
    const QEL_2dPoint pick = in.byte() % 32 == 0 ? QEL_2dPoint::Unset : point(in);
    const FaceShape before(*face);
    const bool hasCurve = !curve.IsNull();
    // The snapshot needs some curve to be built from. Without a cutting curve a segment of zero
    // length stands in, and it is not compared later because that check tests hasCurve.
    Snapshot<QEL_Curve2d> curveBefore = hasCurve ? Snapshot<QEL_Curve2d>(*curve) : Snapshot<QEL_Curve2d>(*segment(pick, pick));

    ListOfQEL_Face_ptr result;
    // The list is filled beforehand with the input face itself, so that entries kept by the call
    // can be recognised by address.
    const std::size_t earlier = in.index(3);
    for (std::size_t i = 0; i < earlier; ++i)
        result.Append(face);
    const bool clear = in.byte() % 2 == 0;
    // Collects the refusals that can be predicted from the input. hasCurve is tested before the
    // curve is dereferenced. A cut may also fail for other reasons, so a false result outside
    // these cases is accepted.
    const bool refusable = !face->isValid() || !hasCurve || !curve->isValid() ||
                           !plane->getDomain().contains(pick, false);
    const bool ok = QEL_FaceUtils::addTrim(face, curve, pick, result, clear, 0.0);

    FUZZ_CHECK(FaceShape(*face) == before);
    if (hasCurve)
        FUZZ_CHECK(Snapshot<QEL_Curve2d>(*curve) == curveBefore);
    if (refusable) {
        FUZZ_CHECK(!ok);
        // The size must be unchanged even when clear is set, so a refused call may not empty the
        // list first.
        FUZZ_CHECK(result.size() == earlier);
    }
    // Earlier entries must still lead the list in this case. With clear set and no predicted
    // refusal, nothing is claimed about them.
    if (!clear || refusable) {
        FUZZ_CHECK(result.size() >= earlier);
        for (std::size_t i = 0; i < earlier; ++i)
            FUZZ_CHECK(result[i].DataPtr() == face.DataPtr());
    }
    for (std::size_t i = 0; i < result.size(); ++i)
        FUZZ_CHECK(!result[i].IsNull());

    // The input face is queried even when it is invalid or the cut was refused. At most three
    // result faces follow, which limits the work per input.
    checkQueries(in, face);
    for (std::size_t i = 0; i < result.size() && i < 3; ++i)
        checkQueries(in, result[i]);
    repairSeam(in);
    return 0;
}
