// Faces and face sets on planes, edited with random curve lists, indices, domains and maps from
// the fuzzer's bytes: nothing may crash, states stay within the face bits, a refused loop edit
// leaves the face (or face set) as it was, and the face count follows the edits.
#include "FuzzInput.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/topology/MultiFace.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

#include <cstddef>
#include <vector>

namespace {

// A value in [0, 1] on a grid of tenths, now and then any number.
double gridValue(FuzzInput& in)
{
    // Sixteen of the 256 byte values ask for an arbitrary number. The rest fall on the grid, both
    // ends included: byte 25 gives 25 % 11 = 3, so 0.3. So few distinct values make coinciding
    // corners common.
    const int b = in.byte();
    return b < 240 ? (b % 11) / 10.0 : in.number();
}

// A rectangle in either sense, or a random open or closed polyline, or a quadratic arc.
ListOfQEL_Curve2d_ptr curveList(FuzzInput& in)
{
    ListOfQEL_Curve2d_ptr curves;
    // Kind 0 is the empty list, 1 to 3 are rectangles, 4 and 5 are polylines, and only 5 can
    // contain arcs.
    const int kind = in.byte() % 6;
    if (kind == 0)
        return curves;
    std::vector<QEL_2dPoint> corners;
    if (kind <= 3) {
        const double x0 = gridValue(in), y0 = gridValue(in), x1 = gridValue(in), y1 = gridValue(in);
        corners = {QEL_2dPoint(x0, y0), QEL_2dPoint(x1, y0), QEL_2dPoint(x1, y1), QEL_2dPoint(x0, y1)};
        // Walks the same rectangle the other way round from the same start corner. The actual
        // sense also depends on whether x0 < x1 and y0 < y1.
        if (kind == 2)
            corners = {corners[0], corners[3], corners[2], corners[1]};
        corners.push_back(corners[0]);
    } else {
        const std::size_t n = 2 + in.index(5);
        for (std::size_t i = 0; i < n; ++i) {
            // x gets its own statement because C++ leaves the evaluation order of arguments open;
            // this way x takes its bytes before y.
            const double x = gridValue(in);
            corners.push_back(QEL_2dPoint(x, gridValue(in)));
        }
        if (in.byte() % 2 == 0)
            corners.push_back(corners[0]);
    }
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        QEL_Curve2d_ptr c;
        // An arc takes three corners as control points, so it covers two polyline segments. The
        // extra ++i below lets the next curve start where the arc ended: an arc at i = 0 uses
        // corners 0, 1 and 2, and the next curve starts at corner 2.
        if (kind == 5 && i + 2 < corners.size() && in.byte() % 3 == 0) {
            ListOfQEL_2dPoint points;
            points.Append(corners[i]);
            points.Append(corners[i + 1]);
            points.Append(corners[i + 2]);
            c.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, 3, QEL_Interval(0.0, 1.0), true), &points, nullptr));
            ++i;
        } else {
            c.Create(new QEL_PolylineCurve2d(corners[i], corners[i + 1], QEL_Interval(0.0, 1.0)));
        }
        // One byte value in eight puts a null pointer in the list instead of the curve, which also
        // leaves a hole in the chain.
        curves.Append(in.byte() % 32 == 0 ? QEL_Curve2d_ptr() : c);
    }
    return curves;
}

// Of 16 kinds, 0 gives a null surface, 1 a default-constructed one, 2 a rectangle over arbitrary
// intervals, and the other 13 the unit square.
QEL_Surface3d_ptr makePlane(FuzzInput& in)
{
    QEL_Surface3d_ptr s;
    const int kind = in.byte() % 16;
    if (kind == 0)
        return s;
    if (kind == 1) {
        s.Create(new QEL_NurbsSurface3d());
        return s;
    }
    QEL_Interval u(0.0, 1.0), v(0.0, 1.0);
    if (kind == 2) {
        u = QEL_Interval(in.number(), in.number());
        v = QEL_Interval(in.number(), in.number());
    }
    // The corners run round the rectangle and reuse the domain's interval ends as coordinates, so
    // the grid points that queries() picks lie near the unit square.
    s.Create(new QEL_NurbsSurface3d(QEL_3dPoint(u[0], v[0], 0.0), QEL_3dPoint(u[1], v[0], 0.0),
                                    QEL_3dPoint(u[1], v[1], 0.0), QEL_3dPoint(u[0], v[1], 0.0), u, v));
    return s;
}

// 15 is the four low bits all set, so every combination of them passes; -1 is the only negative
// value let through.
bool stateInRange(int state) { return state >= -1 && state <= 15; }

// Equality goes by the identity of the loop objects and their trim counts, not by curve geometry.
// The raw pointers own nothing and are only compared, never followed, as a loop may be gone after
// an edit.
struct FaceSnapshot {
    int state;
    double gap, out;
    std::vector<QEL_FaceLoop const*> loops;
    std::vector<std::size_t> trims;
    explicit FaceSnapshot(QEL_Face const& f)
        : state(f.getState()), gap(f.getGapTolerance()), out(f.getOutsideTolerance())
    {
        for (std::size_t i = 0; i < f.getLoopCount(); ++i) {
            loops.push_back(f.getLoop(i).DataPtr());
            trims.push_back(f.getLoop(i).IsNull() ? 0 : f.getLoop(i)->getTrimCount());
        }
    }
    bool operator==(FaceSnapshot const& o) const
    {
        // Tolerances can be arbitrary numbers. Comparing bits keeps a NaN equal to itself, where
        // == would report a change that did not happen.
        return state == o.state && sameBits(gap, o.gap) && sameBits(out, o.out) && loops == o.loops &&
               trims == o.trims;
    }
};

// Holds states and loop identities per face. The length of the vectors is the face count, so a
// face added or lost by a refused edit shows up too.
struct SetSnapshot {
    std::vector<int> states;
    std::vector<std::vector<QEL_FaceLoop const*>> loops;
    explicit SetSnapshot(QEL_MultiFace const& m)
    {
        for (std::size_t f = 0; f < m.getFaceCount(); ++f) {
            states.push_back(m.getState(f));
            // Added even for a face without loops, so that loops[f] and states[f] describe the
            // same face.
            loops.emplace_back();
            for (std::size_t i = 0; i < m.getLoopCount(f); ++i)
                loops.back().push_back(m.getLoop(f, i).DataPtr());
        }
    }
    bool operator==(SetSnapshot const& o) const { return states == o.states && loops == o.loops; }
};

QEL_BoundingBox2d randomBox(FuzzInput& in)
{
    if (in.byte() % 4 == 0)
        return QEL_BoundingBox2d(QEL_2dPoint(in.number(), in.number()), QEL_2dPoint(in.number(), in.number()));
    // On grid values the lower corner lies in [-2, 2] and each side is 0.5 to 1.5 long, so the box
    // has positive size: a grid value of 0.3 gives 0.3 * 4 - 2 = -0.8.
    const double x = gridValue(in) * 4.0 - 2.0, y = gridValue(in) * 4.0 - 2.0;
    return QEL_BoundingBox2d(QEL_2dPoint(x, y), QEL_2dPoint(x + 0.5 + gridValue(in), y + 0.5 + gridValue(in)));
}

QEL_Transformation2d randomMap2d(FuzzInput& in)
{
    const int kind = in.byte() % 3;
    if (kind == 0)
        return QEL_Transformation2d(QEL_2dVector(gridValue(in) - 0.5, gridValue(in) - 0.5));
    if (kind == 1)
        return QEL_Transformation2d(QEL_2dPoint(gridValue(in), gridValue(in)), in.number());
    return QEL_Transformation2d(QEL_2dPoint(0.5, 0.5), in.byte() % 2 == 0, in.number(), 1.0);
}

// g is the same object as whichever of face and set is given; the other one is null and its search
// is skipped.
void queries(FuzzInput& in, QEL_Geometry3d_ptr const& g, QEL_Face_ptr const& face, QEL_MultiFace_ptr const& set)
{
    QEL_ListOfDouble u, v;
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::getDiscretization(g, u, v, net, nullptr, nullptr, 5, 5, 0, 0, 20, 20);
    // Both containers start empty, so this also holds if the discretization fills neither.
    FUZZ_CHECK(net.rowCount() == u.size());
    const QEL_3dPoint p(gridValue(in), gridValue(in), in.byte() % 8 == 0 ? in.number() : gridValue(in));
    QEL_3dPoint foot;
    double dist = 0.0;
    std::size_t index = 0, loop = 0;
    if (!face.IsNull())
        QEL_DistUtils::closestPoint(p, face, foot, nullptr, &dist, &loop);
    if (!set.IsNull())
        QEL_DistUtils::closestPoint(p, set, foot, nullptr, &dist, &index, &loop);
    // A NaN distance fails dist >= 0.0, so it is accepted only together with an unset foot point.
    FUZZ_CHECK(foot == QEL_3dPoint::Unset || dist >= 0.0);
}

// Applies one edit chosen by a byte, then checks the face. Edits that report failure through
// refused must leave the snapshot unchanged; the state checks at the end follow every edit.
void editFace(FuzzInput& in, QEL_Face& f)
{
    // The + 2 lets the index run past the last loop: with 3 loops it can be 3 or 4, which tries
    // the out-of-range answers.
    const std::size_t index = in.index(f.getLoopCount() + 2);
    const FaceSnapshot before(f);
    bool refused = false;
    switch (in.byte() % 18) {
    case 0: refused = !f.addLoop(curveList(in)); break;
    case 1: {
        ListOfListOfQEL_Curve2d_ptr lists;
        const std::size_t n = in.index(3);
        for (std::size_t i = 0; i < n; ++i)
            lists.Append(curveList(in));
        refused = !f.addLoops(lists);
        break;
    }
    case 2: refused = !f.setLoop(index, curveList(in), in.byte() % 4 == 0); break;
    case 3: refused = !f.setOuterLoop(curveList(in), in.byte() % 4 == 0); break;
    case 4: f.setTrivialOuterLoop(); break;
    case 5: refused = !f.extendLoop(index, curveList(in)); break;
    case 6: refused = !f.deleteLoop(index); break;
    case 7: f.deleteAllLoops(); break;
    case 8: f.removeInvalidLoops(); break;
    case 9: f.closeLoopGaps(in.byte() % 2 == 0); break;
    case 10: f.removeTinyTrimCurves(); break;
    case 11: f.removeShakyTrimCurves(); break;
    case 12: {
        // Taken before the crop for comparison afterwards. A refused crop is held only to an
        // unchanged surface domain, not to the full snapshot, so it does not set refused.
        const QEL_BoundingBox2d domain = f.getSurface().IsNull() ? QEL_BoundingBox2d() : f.getSurface()->getDomain();
        if (!f.crop(curveList(in)) && !f.getSurface().IsNull())
            FUZZ_CHECK(f.getSurface()->getDomain() == domain);
        break;
    }
    case 13: f.setDomain(randomBox(in)); break;
    case 14: f.transform(randomMap2d(in)); break;
    case 15: f.transform(QEL_Transformation3d(QEL_3dPoint::Origin, in.number())); break;
    case 16: f.checkState(in.byte() % 16, in.byte() % 128, in.byte() % 32); break;
    default: {
        QEL_Face_ptr copy(f.clone());
        FUZZ_CHECK(!copy.IsNull() && copy->getLoopCount() == f.getLoopCount() && copy->getState() == f.getState());
        // A face counts as compatible with its own clone exactly when it is valid; an invalid one
        // is not even compatible with a copy of itself.
        FUZZ_CHECK(f.isCompatible(*copy) == f.isValid());
        // cloneSmart() must share the surface object rather than copy it.
        FUZZ_CHECK(f.cloneSmart()->getSurface().DataPtr() == f.getSurface().DataPtr());
        break;
    }
    }
    if (refused)
        FUZZ_CHECK(FaceSnapshot(f) == before);
    FUZZ_CHECK(stateInRange(f.getState()));
    // Valid means state 0 exactly, so -1 makes a face invalid as well.
    FUZZ_CHECK(f.isValid() == (f.getState() == 0));
}

void editSet(FuzzInput& in, QEL_MultiFace& m)
{
    const std::size_t count = m.getFaceCount();
    const std::size_t face = in.index(count + 2);
    // The face index may already be out of range here, so getLoopCount() has to cope with that;
    // the + 2 keeps the argument of index() above zero.
    const std::size_t loop = in.index(m.getLoopCount(face) + 2);
    const SetSnapshot before(m);
    bool refused = false;
    // Only an accepted setOuterLoop() or deleteFace() below changes this; after any other edit the
    // face count must be as before.
    std::size_t expectedCount = count;
    switch (in.byte() % 14) {
    case 0: refused = !m.addLoop(face, curveList(in)); break;
    case 1: {
        ListOfListOfQEL_Curve2d_ptr lists;
        lists.Append(curveList(in));
        lists.Append(curveList(in));
        refused = !m.addLoops(face, lists);
        break;
    }
    case 2: refused = !m.setLoop(face, loop, curveList(in), in.byte() % 4 == 0); break;
    case 3: {
        const ListOfQEL_Curve2d_ptr curves = curveList(in);
        refused = !m.setOuterLoop(face, curves, in.byte() % 4 == 0);
        // Setting an outer loop one past the last face appends a face: with 2 faces, index 2 gives
        // 3. setTrivialOuterLoop() at that index is expected to append nothing.
        if (!refused && face == count)
            expectedCount = count + 1;
        break;
    }
    case 4: m.setTrivialOuterLoop(face); break;
    case 5: refused = !m.deleteLoop(face, loop); break;
    case 6: m.deleteAllLoops(face); break;
    case 7: {
        const bool removed = m.deleteFace(face);
        refused = !removed;
        // When only one face is left, an accepted deletion is expected to keep the count at 1.
        if (removed && count > 1)
            expectedCount = count - 1;
        break;
    }
    case 8: m.closeLoopGaps(in.byte() % 2 == 0); break;
    // The result is ignored, so a failed crop is not compared with the snapshot; the count and
    // state checks still apply.
    case 9: m.crop(curveList(in)); break;
    case 10: m.setDomain(randomBox(in)); break;
    case 11: m.transform(randomMap2d(in)); break;
    case 12: m.transform(QEL_Transformation3d(QEL_3dPoint::Origin, in.number())); break;
    default: {
        m.checkState(face, in.byte() % 16, in.byte() % 128, in.byte() % 32);
        const QEL_Face_ptr view = m.getFace(face);
        // getFace() gives null exactly for indices outside the set; otherwise the face must agree
        // with the set on state and loop count.
        FUZZ_CHECK(view.IsNull() == (face >= count));
        if (!view.IsNull()) {
            FUZZ_CHECK(view->getState() == m.getState(face));
            FUZZ_CHECK(view->getLoopCount() == m.getLoopCount(face));
        }
        QEL_MultiFace_ptr copy(m.clone());
        FUZZ_CHECK(copy->getFaceCount() == count);
        FUZZ_CHECK(m.isCompatible(*copy) == m.isValid());
        break;
    }
    }
    if (refused)
        FUZZ_CHECK(SetSnapshot(m) == before);
    FUZZ_CHECK(m.getFaceCount() == expectedCount);
    // Asking for the state one past the last face must give 1, whatever the edit did.
    FUZZ_CHECK(m.getState(m.getFaceCount()) == 1);
    for (std::size_t f = 0; f < m.getFaceCount(); ++f)
        FUZZ_CHECK(stateInRange(m.getState(f)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QEL_Surface3d_ptr surface = makePlane(in);
    // Three times in four the tolerance lies between 1e-6 and 1e-6 * 256 = 2.56e-4, otherwise it
    // is arbitrary. The face and a set built from the surface both get it.
    const double gap = in.byte() % 4 == 0 ? in.number() : 1e-6 * (1 + in.byte());
    QEL_Face_ptr face;
    face.Create(new QEL_Face(surface, gap, in.byte() % 4 == 0 ? in.number() : 1e-6));
    FUZZ_CHECK(stateInRange(face->getState()));
    QEL_MultiFace_ptr set;
    // This set gets its own clone of the surface, so domain changes made through the face do not
    // reach it. A null surface is passed on as null, since it cannot be cloned.
    if (in.byte() % 2 == 0)
        set.Create(new QEL_MultiFace(surface.IsNull() ? QEL_Surface3d_ptr() : QEL_Surface3d_ptr(surface->clone()), gap,
                                     1e-6));
    else
        set.Create(new QEL_MultiFace(*face, in.byte() % 2 == 0));
    // At most 12 edits run, fewer if the bytes end first, and they accumulate on the same two
    // objects.
    for (int step = 0; step < 12 && !in.empty(); ++step) {
        if (in.byte() % 2 == 0)
            editFace(in, *face);
        else
            editSet(in, *set);
    }
    // The queries come last, so they meet whatever states the edits left behind.
    queries(in, QEL_Geometry3d_ptr(face), face, QEL_MultiFace_ptr());
    queries(in, QEL_Geometry3d_ptr(set), QEL_Face_ptr(), set);
    return 0;
}
