// The offset surface creator on random NURBS surfaces, faces and face sets on them, curves and
// derived surfaces, with random settings and host curves, by both methods: nothing may crash; a
// failed run leaves no result and at most one code of the input checks; a successful one gives a
// result of the input's kind with one result curve per host curve, only the fitting method's codes
// (6 to 8, none for the trivial method) and, for a non-zero offset, finite control points and
// finite deviations; the input's outside-evaluation flags are as before. The seam record and its
// upkeep run on the same surfaces with random edits in between.
#include "FuzzGeometry.h"
#include "support/RectangleLoops.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/OffsetSurfaceCreator.h"
#include "qel/operators/detail/OffsetSurfaceSeams.h"
#include "qel/surfaces/OffsetSurface.h"
#include "qel/topology/MultiFace.h"

#include <cmath>
#include <cstddef>
#include <string>

namespace {

// A rectangle in the domain given by fractions of it; clockwise for a hole.
ListOfQEL_Curve2d_ptr rectangle(FuzzInput& in, QEL_Surface3d_ptr const& s, bool hole)
{
    const QEL_Interval du = s->getDomain(QEL_PARAM_U), dv = s->getDomain(QEL_PARAM_V);
    // Dividing by 255 lets the fractions reach 0 and 1 exactly, so a rectangle can touch the
    // domain's border. Byte 51 gives 0.2, which on a domain from 2 to 12 is 4. The fractions are
    // not sorted: u0 may equal or exceed u1, and likewise for v. The braces fix the order in which
    // the bytes are read.
    const double f[4] = {in.byte() / 255.0, in.byte() / 255.0, in.byte() / 255.0, in.byte() / 255.0};
    const double u0 = du.getValueAtBarycentricCoordinate(f[0]), u1 = du.getValueAtBarycentricCoordinate(f[1]);
    const double v0 = dv.getValueAtBarycentricCoordinate(f[2]), v1 = dv.getValueAtBarycentricCoordinate(f[3]);
    return qel_test::rectangleLoop(u0, v0, u1, v1, hole);
}

QEL_Geometry3d_ptr decodeInput(FuzzInput& in, QEL_Surface3d_ptr const& surface)
{
    // Kind 0 is a line, 1 an offset surface, 2 to 4 the surface itself, 5 and 6 a face, and 7 a
    // face set.
    const int kind = in.byte() % 8;
    if (kind == 0) {
        ListOfQEL_3dPoint points;
        points.Append(decodePoint<QEL_3dPoint>(in));
        points.Append(decodePoint<QEL_3dPoint>(in));
        QEL_Curve3d_ptr curve;
        curve.Create(new QEL_NurbsCurve3d(QEL_KnotVector(1, 2, QEL_Interval::Unit, true), &points, nullptr));
        return QEL_Geometry3d_ptr(curve);
    }
    if (kind == 1) {
        QEL_Surface3d_ptr derived;
        derived.Create(new QEL_OffsetSurface(surface, value(in)));
        return QEL_Geometry3d_ptr(derived);
    }
    // An invalid surface goes back bare for the face kinds too. The code below builds loops from
    // the surface's domains, so it must only run on a valid one.
    if (!valid(surface) || kind <= 4)
        return QEL_Geometry3d_ptr(surface);
    if (kind <= 6) {
        QEL_Face_ptr face;
        face.Create(new QEL_Face(surface));
        if (in.byte() % 2)
            face->setOuterLoop(rectangle(in, surface, false), false);
        // Up to two holes, which are not tested for lying inside the outer loop or apart from each
        // other.
        for (int k = in.byte() % 3; k > 0; --k)
            face->addLoop(rectangle(in, surface, true));
        return QEL_Geometry3d_ptr(face);
    }
    QEL_MultiFace_ptr faces;
    faces.Create(new QEL_MultiFace(surface));
    // n is read once in the initializer; in the condition it would take a new byte on every pass.
    for (size_t f = 0, n = 1 + in.byte() % 3; f < n; ++f) {
        if (in.byte() % 2)
            faces->setOuterLoop(f, rectangle(in, surface, false), false);
        else if (f > 0)
            faces->setTrivialOuterLoop(f);
        if (in.byte() % 3 == 0)
            faces->addLoop(f, rectangle(in, surface, true));
    }
    return QEL_Geometry3d_ptr(faces);
}

QEL_NurbsSurface3d_ptr nurbsOf(QEL_Geometry3d_ptr const& g)
{
    // Faces and face sets are unwrapped to their carrier surface. Whatever is not NURBS underneath
    // comes back as a null pointer, so callers test IsValid first.
    if (g.IsAKindOf(QEL_Face::ClassName()))
        return QEL_NurbsSurface3d_ptr(QEL_Face_ptr(g)->getSurface());
    if (g.IsAKindOf(QEL_MultiFace::ClassName()))
        return QEL_NurbsSurface3d_ptr(QEL_MultiFace_ptr(g)->getSurface());
    return QEL_NurbsSurface3d_ptr(g);
}

void exerciseSeams(FuzzInput& in, QEL_Surface3d_ptr const& surface)
{
    QEL_NurbsSurface3d_ptr nurbs(surface);
    if (!nurbs.IsValid())
        return;
    QEL_ListOfDouble t[2], a[2], b[2];
    QEL_ListOfSizeType s[2];
    ListOfQEL_ListOfSizeType c1[2], g1[2];
    // The record is taken from the unedited surface, while the edits and the final restoring work
    // on a clone. The caller goes on to use the same surface as creator input, so it must not
    // change here.
    qel_detail::determineC0data(t, a, b, s, c1, g1, nurbs);
    QEL_NurbsSurface3d_ptr copy(nurbs->clone());
    for (int k = in.byte() % 4; k > 0; --k) {
        const size_t nu = copy->getControlPointCount(QEL_PARAM_U), nv = copy->getControlPointCount(QEL_PARAM_V);
        // index(0) would have no value to choose from, so an empty net ends the edits.
        if (nu == 0 || nv == 0)
            break;
        copy->setControlPoint(in.index(nu), in.index(nv), decodePoint<QEL_3dPoint>(in));
    }
    // The index is drawn without regard to the surface's size or the record's contents, so the
    // update also meets indices that match nothing recorded.
    if (in.byte() % 4 == 0)
        qel_detail::updateC0indices(s, c1, g1, in.byte() % 2 ? QEL_PARAM_U : QEL_PARAM_V, in.index(12));
    if (in.byte() % 4 == 0) {
        // Entry 0 is U and entry 1 is V. The edits above moved control points only, so these are
        // still the knots the record was made with.
        const QEL_KnotVector knots[2] = {copy->getKnotVector(QEL_PARAM_U), copy->getKnotVector(QEL_PARAM_V)};
        qel_detail::updateC0parameters(t, a, b, s, knots);
    }
    qel_detail::restoreC0conti(t, a, b, s, c1, g1, copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QEL_Surface3d_ptr surface = decodeSurface(in);
    // The seam exercise reads a varying number of bytes before the input is decoded, so moving it
    // would change what a saved fuzzer input means.
    exerciseSeams(in, surface);
    const QEL_Geometry3d_ptr input = decodeInput(in, surface);

    QEL_OffsetSurfaceCreator creator;
    creator.setGeometry(input);
    // Kept in a variable because the checks at the end depend on whether it is zero.
    const double offset = in.byte() % 4 == 0 ? in.number() : value(in);
    creator.setOffset(offset);
    const bool trivial = in.byte() % 2 != 0;
    creator.setTrivialMethod(trivial);
    // Small segment limits keep the fitting method's refinement short.
    creator.setLimitNSegments(1 + in.byte() % 8, 1 + in.byte() % 8);
    // Fixed and maximum counts run from 0 to 8 and are drawn apart from the limits above, so they
    // may exceed them or contradict each other.
    if (in.byte() % 4 == 0)
        creator.setFixNSegments(in.byte() % 9, in.byte() % 9);
    if (in.byte() % 4 == 0)
        creator.setMaxNSegments(in.byte() % 9, in.byte() % 9);
    if (in.byte() % 4 == 0)
        creator.setFixDegree(in.byte() % 7, in.byte() % 7);
    if (in.byte() % 4 == 0)
        creator.setMinDegree(in.byte() % 7);
    if (in.byte() % 4 == 0)
        creator.setShortEdgeTolerance(in.byte() % 2 ? in.number() : 0.01 * in.byte());
    creator.setEdgeAccuracy(in.byte() % 3 != 0);
    // The usual tolerance runs from 0 to 0.255, so zero is among the values tried.
    creator.setDeviationTolerance(in.byte() % 4 == 0 ? in.number() : 0.001 * in.byte());
    if (in.byte() % 4 == 0)
        creator.setMaxAngleTolerance(in.number());
    creator.setFaceCropping(in.byte() % 2 == 0);
    ListOfQEL_Curve2d_ptr curves;
    for (int k = in.byte() % 3; k > 0; --k) {
        QEL_Curve2d_ptr c;
        // When the remainder is 0 the pointer stays null and is appended all the same. Null host
        // curves count in curves.size(), so the later check expects an entry for them too.
        if (in.byte() % 3)
            c.Create(new QEL_PolylineCurve2d(decodePoint<QEL_2dPoint>(in), decodePoint<QEL_2dPoint>(in),
                                             QEL_Interval::Unit));
        curves.Append(c);
    }
    creator.setCurves(curves);

    const QEL_NurbsSurface3d_ptr base = nurbsOf(input);
    // The flags are recorded before the run and compared after it whether or not it succeeded, so
    // a failing path that leaves them changed is caught as well.
    const bool outside[2] = {base.IsValid() && base->isOutsideEvaluable(QEL_PARAM_U),
                             base.IsValid() && base->isOutsideEvaluable(QEL_PARAM_V)};
    const bool ok = creator.run();
    if (base.IsValid()) {
        FUZZ_CHECK(base->isOutsideEvaluable(QEL_PARAM_U) == outside[0]);
        FUZZ_CHECK(base->isOutsideEvaluable(QEL_PARAM_V) == outside[1]);
    }
    QEL_ListOfInt const& codes = creator.getProgressInfo();
    const QEL_Geometry3d_ptr result = creator.getResult();
    if (!ok) {
        // A failed run must hand back nothing: no geometry, no curves, a deviation of exactly zero
        // and at most one code, from 2 to 5.
        FUZZ_CHECK(codes.size() <= 1);
        FUZZ_CHECK(!result.IsValid());
        FUZZ_CHECK(creator.getResultCurves().size() == 0);
        FUZZ_CHECK(creator.getResultSurfaceDeviation(nullptr, nullptr) == 0.0);
        for (int code : codes.Vector())
            FUZZ_CHECK(code >= 2 && code <= 5);
        return 0;
    }
    for (int code : codes.Vector())
        FUZZ_CHECK(!trivial && code >= 6 && code <= 8);
    FUZZ_CHECK(result.IsValid());
    // Wrapping one side in a string compares the class names as text. A face must come back as a
    // face, not as its bare surface.
    FUZZ_CHECK(std::string(result->IsA()) == input->IsA());
    FUZZ_CHECK(creator.getResultCurves().size() == curves.size());
    const double deviation = creator.getResultSurfaceDeviation(nullptr, nullptr);
    FUZZ_CHECK(std::isfinite(deviation) && deviation >= 0.0);
    const double edgeDeviation = creator.getResultEdgeDeviation(nullptr, nullptr);
    FUZZ_CHECK(std::isfinite(edgeDeviation) && edgeDeviation >= 0.0);
    // The checks so far hold for a zero offset too; a NURBS surface with finite control points is
    // demanded only of a non-zero one. Negative zero also leaves here.
    if (offset == 0.0)
        return 0;
    QEL_NurbsSurface3d_ptr nurbs = nurbsOf(result);
    FUZZ_CHECK(nurbs.IsValid());
    for (size_t i = 0; i < nurbs->getControlPointCount(QEL_PARAM_U); ++i)
        for (size_t j = 0; j < nurbs->getControlPointCount(QEL_PARAM_V); ++j) {
            QEL_3dPoint p;
            // The return value is checked before p is read, so a refused index cannot pass
            // unnoticed.
            FUZZ_CHECK(nurbs->getControlPoint(i, j, p));
            FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
    return 0;
}
