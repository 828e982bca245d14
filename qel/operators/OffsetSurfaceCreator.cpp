/*
 * Prepares and checks a surface, face or face set for offsetting, then hands the work to the
 * trivial or the non-trivial method. run clears the earlier results, handles a zero distance by
 * cloning the input, and otherwise picks the parameter ranges and rejects geometry whose normals
 * turn abruptly, that is not NURBS or that is too thin. Rejections leave a code in m_progress, and
 * a failed method has its partial results cleared. The remaining methods return the measured
 * deviations or forward C0 bookkeeping to qel_detail.
 */
#include "qel/operators/OffsetSurfaceCreator.h"

#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/detail/OffsetSurfaceSeams.h"
#include "qel/topology/FaceLoop.h"
#include "qel/topology/FaceTrim.h"
#include "qel/topology/MultiFace.h"

namespace {

// Reasons appended to m_progress by run. kInvalidInput covers several cases: invalid geometry, a
// distance that is not finite, a failed copy, an absent surface and a surface without extent.
enum Code { kInvalidInput = 2, kWrongKind = 3, kNotNurbs = 4, kNormalsTurn = 5 };

QEL_ParamDirection direction(int d)
{
    return d == 0 ? QEL_PARAM_U : QEL_PARAM_V;
}

// The normal from the first partials; zero when the surface cannot be evaluated there.
QEL_3dVector normalAt(QEL_Surface3d const& s, int d, double t, double w, QEL_LimitSide side)
{
    // The parameter t runs along direction d and w along the other one. Only direction d uses the
    // requested side, so two calls with opposite sides compare the normals across a line of
    // constant t. The cross product is not normalised, which lets callers detect a vanishing
    // normal by its length.
    QEL_3dPoint p;
    QEL_3dVector su, sv;
    const double u = d == 0 ? t : w, v = d == 0 ? w : t;
    const bool ok = d == 0 ? s.evalDeriv1At(u, v, p, su, sv, side, QEL_LIMIT_FROM_BELOW)
                           : s.evalDeriv1At(u, v, p, su, sv, QEL_LIMIT_FROM_BELOW, side);
    return ok ? CrossProduct(su, sv) : QEL_3dVector();
}

// The point where the first trim of a loop starts, on the surface.
QEL_3dPoint loopStart(QEL_FaceLoop_ptr const& loop, QEL_Surface3d_ptr const& surface)
{
    // Anything absent on the way gives an unset point rather than a failure, so a zero offset
    // still succeeds without a reference point.
    if (!loop.IsValid() || loop->getTrimCount() == 0 || !surface.IsValid())
        return QEL_3dPoint::Unset;
    QEL_FaceTrim_ptr trim = loop->getFaceTrim(0);
    if (!trim.IsValid())
        return QEL_3dPoint::Unset;
    const QEL_2dPoint uv = trim->getPointAtStart();
    return surface->getPointAt(uv.x, uv.y);
}

} // namespace

QEL_OffsetSurfaceCreator::QEL_OffsetSurfaceCreator() = default;
QEL_OffsetSurfaceCreator::~QEL_OffsetSurfaceCreator() = default;

// Both pointers are optional. After a failed run the deviation is 0.0, so the value has meaning
// only when run returned true.
double QEL_OffsetSurfaceCreator::getResultSurfaceDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onOffset) const
{
    if (onResult)
        *onResult = m_surfaceDeviationPointOnResult;
    if (onOffset)
        *onOffset = m_surfaceDeviationPointOnOffset;
    return m_surfaceDeviation;
}

double QEL_OffsetSurfaceCreator::getResultEdgeDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onOffset) const
{
    if (onResult)
        *onResult = m_edgeDeviationPointOnResult;
    if (onOffset)
        *onOffset = m_edgeDeviationPointOnOffset;
    return m_edgeDeviation;
}

// An invalid curve is copied as an empty entry instead of being left out, so that m_resultCurves
// keeps the same indices as m_curves.
void QEL_OffsetSurfaceCreator::copyHostCurves()
{
    m_resultCurves.RemoveAll(true);
    for (QEL_Curve2d_ptr const& curve : m_curves.Vector())
        m_resultCurves.Append(curve.IsValid() ? QEL_Curve2d_ptr(curve->clone()) : QEL_Curve2d_ptr());
}

// Depends on the checks in run: the last branch treats the geometry as a face set without testing
// it. The deviations are not set here, because run has already reset them to zero.
bool QEL_OffsetSurfaceCreator::runZeroOffset()
{
    m_result = QEL_Geometry3d_ptr(m_geometry->clone());
    if (!m_result.IsValid())
        return false;
    copyHostCurves();
    QEL_3dPoint reference = QEL_3dPoint::Unset;
    if (m_geometry->IsAKindOf(QEL_Surface3d::ClassName())) {
        QEL_Surface3d_ptr surface(m_geometry);
        reference = surface->getPointAt(surface->getDomain(QEL_PARAM_U).getMin(),
                                        surface->getDomain(QEL_PARAM_V).getMin());
    } else if (m_geometry->IsAKindOf(QEL_Face::ClassName())) {
        QEL_Face_ptr face(m_geometry);
        reference = loopStart(face->getOuterLoop(), face->getSurface());
    } else {
        QEL_MultiFace_ptr faces(m_geometry);
        reference = loopStart(faces->getOuterLoop(0), faces->getSurface());
    }
    // Result and offset coincide at distance zero, so one point serves for both sides of both
    // deviations.
    m_surfaceDeviationPointOnOffset = m_surfaceDeviationPointOnResult = reference;
    m_edgeDeviationPointOnOffset = m_edgeDeviationPointOnResult = reference;
    return true;
}

// Looks for creases where an offset would tear or overlap, by comparing normals on both sides of
// the seam and of each inner break. It samples seven positions across each line, so a turn
// confined to the space between samples is not noticed.
bool QEL_OffsetSurfaceCreator::normalsTurn(QEL_Surface3d_ptr const& surface, bool const* fullRange,
                                           QEL_Interval const* ranges) const
{
    QEL_Surface3d const& s = *surface;
    // Equally oriented unless both normals exist and differ by more than the angle tolerance.
    auto differ = [this](QEL_3dVector const& lower, QEL_3dVector const& upper) {
        return lower.LengthSqr() > 1e-12 && upper.LengthSqr() > 1e-12 &&
               !lower.isParallelWithSameOrientation(upper, m_maxAngleTolerance);
    };
    for (int d = 0; d < 2; ++d) {
        QEL_Interval const& range = ranges[d];
        QEL_Interval const& across = ranges[1 - d];
        // Division by 6.0 keeps the fractions 0, 1/6, up to 1. With an integer 6 every k below 6
        // would give 0.
        auto acrossAt = [&across](int k) { return across.getValueAtBarycentricCoordinate(k / 6.0); };
        // The seam matters only when the whole domain is used, since a cropped range does not
        // bring its two ends together.
        if (fullRange[d] && s.isClosed(direction(d), 0.1 * QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE))
            for (int k = 0; k <= 6; ++k)
                if (differ(normalAt(s, d, range.getMax(), acrossAt(k), QEL_LIMIT_FROM_BELOW),
                           normalAt(s, d, range.getMin(), acrossAt(k), QEL_LIMIT_FROM_ABOVE)))
                    return true;
        QEL_ListOfDouble breaks;
        s.getInnerDiscontinuities(direction(d), breaks, 1, true, true);
        for (double t : breaks.Vector()) {
            // Breaks outside the range do not affect the cropped part, so they must not reject it.
            if (!range.contains(t, true))
                continue;
            for (int k = 0; k <= 6; ++k)
                if (differ(normalAt(s, d, t, acrossAt(k), QEL_LIMIT_FROM_BELOW),
                           normalAt(s, d, t, acrossAt(k), QEL_LIMIT_FROM_ABOVE)))
                    return true;
        }
    }
    return false;
}

// The order of the checks decides which code is reported. Normals are tested before the surface
// type, so a surface that fails both tests yields kNormalsTurn and not kNotNurbs.
bool QEL_OffsetSurfaceCreator::run()
{
    m_progress.RemoveAll(true);
    m_result.Clear();
    m_resultCurves.RemoveAll(true);
    m_surfaceDeviation = m_edgeDeviation = 0.0;

    if (!m_geometry.IsValid() || !m_geometry->isValid()) {
        m_progress.Append(kInvalidInput);
        return false;
    }
    const bool isSurface = m_geometry->IsAKindOf(QEL_Surface3d::ClassName());
    const bool isFace = !isSurface && m_geometry->IsAKindOf(QEL_Face::ClassName());
    const bool isFaceSet = !isSurface && !isFace && m_geometry->IsAKindOf(QEL_MultiFace::ClassName());
    if (!isSurface && !isFace && !isFaceSet) {
        m_progress.Append(kWrongKind);
        return false;
    }
    // A non-finite distance would give control points of NaN.
    if (!std::isfinite(m_offset)) {
        m_progress.Append(kInvalidInput);
        return false;
    }
    // This exit comes before the tests for normals, surface type and thinness, so a zero offset
    // also works for surfaces that a real offset would reject.
    if (m_offset == 0.0) {
        if (runZeroOffset())
            return true;
        m_progress.Append(kInvalidInput);
        return false;
    }

    QEL_Surface3d_ptr surface = isSurface ? QEL_Surface3d_ptr(m_geometry)
                                : isFace  ? QEL_Face_ptr(m_geometry)->getSurface()
                                          : QEL_MultiFace_ptr(m_geometry)->getSurface();
    if (!surface.IsValid()) {
        m_progress.Append(kInvalidInput);
        return false;
    }
    QEL_Interval ranges[2];
    // Cropping applies only to faces in the non-trivial method. If it is off or no box is
    // available, the ranges keep their default state and are replaced by the full domain below.
    if (!isSurface && m_faceCropping && !m_trivialMethod) {
        QEL_BoundingBox2d box;
        const bool boxed = isFace ? QEL_Face_ptr(m_geometry)->getBoundingBox(box)
                                  : QEL_MultiFace_ptr(m_geometry)->getBoundingBox(box);
        if (boxed) {
            ranges[0] = box.getDomain(0);
            ranges[1] = box.getDomain(1);
        }
    }
    bool fullRange[2] = {true, true};
    for (int d = 0; d < 2; ++d) {
        const QEL_Interval domain = surface->getDomain(direction(d));
        // A crop box that equals the domain exactly still counts as the full range, so the seam in
        // that direction is checked.
        if (ranges[d].isValid())
            fullRange[d] = ranges[d] == domain;
        else
            ranges[d] = domain;
    }
    if (normalsTurn(surface, fullRange, ranges)) {
        m_progress.Append(kNormalsTurn);
        return false;
    }
    if (!surface->IsAKindOf(QEL_NurbsSurface3d::ClassName())) {
        m_progress.Append(kNotNurbs);
        return false;
    }
    // A surface thin in two coordinates is a segment and has no normal to offset along.
    QEL_BoundingBox3d box;
    const bool boxed = surface->getBoundingBox(box);
    int thin = 0;
    // Including boxed in the condition avoids reading a box that was not filled. A flat rectangle
    // with extents 5, 3, 0 counts one thin coordinate and passes, while extents 5, 0, 0 count two
    // and are rejected.
    for (int c = 0; c < 3 && boxed; ++c)
        thin += std::fabs(box.getDiagonal()[c]) < QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE ? 1 : 0;
    if (!boxed || thin >= 2) {
        m_progress.Append(kInvalidInput);
        return false;
    }
    // Only the non-trivial method receives the ranges; the trivial one works without cropping.
    const bool done = m_trivialMethod ? runTrivialMethod() : runNonTrivialMethod(fullRange, ranges);
    // Codes in m_progress are kept, so the caller can still read why the run failed.
    if (!done) {
        // A failed method leaves no partial result behind.
        m_result.Clear();
        m_resultCurves.RemoveAll(true);
        m_surfaceDeviation = m_edgeDeviation = 0.0;
    }
    return done;
}

void QEL_OffsetSurfaceCreator::determineC0data(QEL_ListOfDouble* c0Parameters, QEL_ListOfDouble* prevKnots,
                                               QEL_ListOfDouble* nextKnots, QEL_ListOfSizeType* c0Indices,
                                               ListOfQEL_ListOfSizeType* c1Rows, ListOfQEL_ListOfSizeType* g1Rows,
                                               QEL_NurbsSurface3d_ptr const& surface)
{
    // The qualifier is essential in this and the following forwarding methods: without it the name
    // would resolve to the member itself and recurse without end.
    qel_detail::determineC0data(c0Parameters, prevKnots, nextKnots, c0Indices, c1Rows, g1Rows, surface);
}

// Takes the lists that determineC0data fills, here as read-only input, while the surface is passed
// by reference so that it can be changed.
void QEL_OffsetSurfaceCreator::restoreC0conti(QEL_ListOfDouble const* c0Parameters, QEL_ListOfDouble const* prevKnots,
                                              QEL_ListOfDouble const* nextKnots, QEL_ListOfSizeType const* c0Indices,
                                              ListOfQEL_ListOfSizeType const* c1Rows,
                                              ListOfQEL_ListOfSizeType const* g1Rows, QEL_NurbsSurface3d_ptr& surface)
{
    qel_detail::restoreC0conti(c0Parameters, prevKnots, nextKnots, c0Indices, c1Rows, g1Rows, surface);
}

// The parameter named direction hides the helper function of the same name within this method.
void QEL_OffsetSurfaceCreator::updateC0indices(QEL_ListOfSizeType* c0Indices, ListOfQEL_ListOfSizeType* c1Rows,
                                               ListOfQEL_ListOfSizeType* g1Rows, QEL_ParamDirection direction,
                                               size_t knotIndex)
{
    qel_detail::updateC0indices(c0Indices, c1Rows, g1Rows, direction, knotIndex);
}

// Reads c0Indices without changing them, whereas updateC0indices can modify them, so index updates
// belong before this call.
void QEL_OffsetSurfaceCreator::updateC0parameters(QEL_ListOfDouble* c0Parameters, QEL_ListOfDouble* prevKnots,
                                                  QEL_ListOfDouble* nextKnots, QEL_ListOfSizeType const* c0Indices,
                                                  QEL_KnotVector const* knotVectors)
{
    qel_detail::updateC0parameters(c0Parameters, prevKnots, nextKnots, c0Indices, knotVectors);
}
