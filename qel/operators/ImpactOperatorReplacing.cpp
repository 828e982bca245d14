/*
 * Swaps the reference objects of an impact operator for new ones of a matching kind and works out
 * how bound parameters move on the new reference. The overload taking only new objects first sets
 * the parameter transformations from the recorded bound ranges, scale, shift, orientation and, if
 * asked, the keep-ratio factors. It then hands over to the two-list overload, which exchanges
 * entry by entry, marks the dependent objects as affected and updates the outside evaluation.
 * Parameters are barycentric here, so 0 to 1 spans a reference whatever its real domain is.
 */
#include <algorithm>
#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/math/Unset.h"
#include "qel/operators/ImpactOperator.h"
#include "qel/utils/MeasureUtils.h"

namespace {

// Caps the length iteration in takeKeepRatioFactors, which otherwise ends once the length is
// within one percent of its target; at the cap the last range is used.
constexpr int MAX_RATIO_PASSES = 50;
const double HALF_PI = 2.0 * std::atan(1.0);

// Kinds in the order they are tried: a polyline curve is a curve too, but its own row comes first.
enum ExchangeRow { NO_ROW, VERTEX_ROW, POLYLINE_ROW, MESH_ROW, CURVE_ROW, SURFACE_ROW, FACE_ROW, MULTI_FACE_ROW };
// Entry k names the row with value k + 1, since NO_ROW has no name. The enum and this table must
// be changed together.
const char* const ROW_KINDS[] = {"QEL_Vertex3d", "QEL_PolylineCurve3d", "QEL_MeshAdapter", "QEL_Curve3d",
                                 "QEL_Surface3d", "QEL_Face", "QEL_MultiFace"};

bool sameCounts(ExchangeRow row, const QEL_Geometry3d_ptr& a, const QEL_Geometry3d_ptr& b)
{
    switch (row) {
    case POLYLINE_ROW:
        return QEL_PolylineCurve3d_ptr(a)->getVertexCount() == QEL_PolylineCurve3d_ptr(b)->getVertexCount();
    case MESH_ROW: {
        const QEL_MeshAdapter_ptr p(a), q(b);
        return p->getVertexCount() == q->getVertexCount() && p->getTriangleCount() == q->getTriangleCount() &&
               p->getQuadCount() == q->getQuadCount();
    }
    case FACE_ROW:
        return QEL_Face_ptr(a)->getLoopCount() == QEL_Face_ptr(b)->getLoopCount();
    case MULTI_FACE_ROW: {
        const QEL_MultiFace_ptr p(a), q(b);
        if (p->getFaceCount() != q->getFaceCount())
            return false;
        // Loops are compared face by face, not as a total: two faces with 1 and 3 loops do not
        // match two faces with 2 and 2.
        for (size_t f = 0; f < p->getFaceCount(); ++f) {
            if (p->getLoopCount(f) != q->getLoopCount(f))
                return false;
        }
        return true;
    }
    // Vertices, curves and surfaces have no counts to compare, so sharing the kind is enough.
    default:
        return true;
    }
}

// The first row whose kind both objects are of, when its counts agree; a null object has no row.
ExchangeRow exchangeRow(const QEL_Geometry3d_ptr& current, const QEL_Geometry3d_ptr& candidate)
{
    if (current.IsNull() || candidate.IsNull())
        return NO_ROW;
    for (int k = 0; k < MULTI_FACE_ROW; ++k) {
        if (!current->IsAKindOf(ROW_KINDS[k]) || !candidate->IsAKindOf(ROW_KINDS[k]))
            continue;
        const ExchangeRow row = static_cast<ExchangeRow>(k + 1);
        // The first shared kind decides alone. Two polyline curves with 4 and 5 vertices give no
        // row and are not tried again as plain curves.
        return sameCounts(row, current, candidate) ? row : NO_ROW;
    }
    return NO_ROW;
}

bool isFiniteRange(const QEL_Interval& range) { return std::isfinite(range[0]) && std::isfinite(range[1]); }

QEL_ParamDirection directionOf(int d) { return d == 0 ? QEL_PARAM_U : QEL_PARAM_V; }

// The surface a new single reference brings, if any.
QEL_Surface3d_ptr surfaceOf(const QEL_Geometry3d_ptr& object)
{
    if (object.IsNull())
        return QEL_Surface3d_ptr();
    if (object->IsAKindOf("QEL_Surface3d"))
        return QEL_Surface3d_ptr(object);
    if (object->IsAKindOf("QEL_Face"))
        return QEL_Face_ptr(object)->getSurface();
    if (object->IsAKindOf("QEL_MultiFace"))
        return QEL_MultiFace_ptr(object)->getSurface();
    return QEL_Surface3d_ptr();
}

// Failed measurements give the unset value.
bool isPositiveLength(double length) { return length > 0.0 && std::isfinite(length) && !isUnset(length); }

// Shrinks one parameter direction so that the bound region keeps the proportions of the recorded
// extents on a surface of other proportions. Any doubtful length leaves both factors at 1.
void takeKeepRatioFactors(const QEL_Surface3d_ptr& surface, const double (&extents)[2], bool flip,
                          double (&factors)[2])
{
    if (surface.IsNull() || isUnset(extents[0]) || isUnset(extents[1]))
        return;
    QEL_Curve3d_ptr iso[2];
    double lengths[2];
    for (int d = 0; d < 2; ++d) {
        // An odd number of quarter turns swaps U and V, so the surface direction is swapped too
        // and lengths[d] stays comparable with extents[d].
        const QEL_ParamDirection e = directionOf(flip ? 1 - d : d);
        const double mid = surface->getDomain(e).getMid();
        if (isUnset(mid) || !surface->createIsoCurve(e, mid, iso[d]) || iso[d].IsNull())
            return;
        lengths[d] = QEL_MeasureUtils::getArcLength(iso[d], nullptr);
    }
    const double limit = 100.0 * QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE;
    for (int d = 0; d < 2; ++d) {
        if (!(extents[d] > limit && lengths[d] > limit && isPositiveLength(extents[d]) && isPositiveLength(lengths[d])))
            return;
    }
    // Compares the two proportions; within one percent they count as equal. Recorded extents 2 and
    // 1 on iso curves of lengths 10 and 10 give a ratio of 2.
    const double ratio = (extents[0] / extents[1]) / (lengths[0] / lengths[1]);
    if (!std::isfinite(ratio) || (ratio >= 0.99 && ratio <= 1.01))
        return;
    // Index k is the iso curve that is too long for the proportions and m the other one, so the
    // target never exceeds lengths[k] and the region only shrinks. In the example k is 1 and the
    // target is 1 * 10 / 2 = 5.
    const int k = ratio >= 1.0 ? 1 : 0;
    const int m = 1 - k;
    const double target = extents[k] * lengths[m] / extents[m];
    // The direction along which iso[k] runs.
    const QEL_Interval domain = surface->getDomain(directionOf(flip ? k : m));
    if (!domain.isIncreasing() || !isFiniteRange(domain))
        return;
    const double c = domain.getMid();
    QEL_Interval range = domain;
    double q = target / lengths[k];
    // Arc length need not grow evenly with the parameter, so the range is scaled, measured again
    // and corrected until its length fits. With even parameters the example needs one pass: q =
    // 0.5 halves the range, the new length is 5 and q becomes 1.
    for (int pass = 0; pass < MAX_RATIO_PASSES && std::fabs(1.0 - q) > 0.01; ++pass) {
        // Both ends move relative to the domain's middle c, which stays fixed: the domain 0 to 10
        // with q = 0.5 becomes 2.5 to 7.5.
        range = QEL_Interval(c - (c - range.getMin()) * q, c - (c - range.getMax()) * q);
        if (!range.isIncreasing() || !isFiniteRange(range))
            return;
        const double length = QEL_MeasureUtils::getArcLength(iso[k], &range);
        if (!isPositiveLength(length))
            return;
        q = target / length;
    }
    // The kept fraction of the domain, which fits the barycentric bound ranges as a scale; 0.5 in
    // the example.
    factors[m] = range.getLength() / domain.getLength();
}

// The range, of barycentric parameters, that the bound range `src` of one direction moves onto
// under scale s and shift h: a shift moves it by that fraction of the free space on its side.
void mapBoundRange(const QEL_Interval& bound, double s, double h, QEL_Interval& src, QEL_Interval& dst)
{
    const bool outside = bound.getMax() <= 0.0 || bound.getMin() >= 1.0;
    // A range that overlaps the unit interval is cut to it, so -0.2 to 0.5 counts as 0 to 0.5. One
    // wholly outside keeps its ends.
    src = outside ? bound : QEL_Interval(std::max(bound.getMin(), 0.0), std::min(bound.getMax(), 1.0));
    dst = src;
    // An outside range has no free space to shift into; it is only scaled about its own middle, so
    // 1.2 to 1.6 at scale 0.5 becomes 1.3 to 1.5.
    if (outside)
        h = 0.0;
    if (!bound.isValid() || !std::isfinite(s) || !std::isfinite(h) || (s == 1.0 && h == 0.0))
        return;
    const double c = src.getMid();
    if (outside) {
        dst = QEL_Interval(c + (src.getMin() - c) * s, c + (src.getMax() - c) * s);
    } else {
        const double l = src.getLength();
        const double w = l / 2.0;
        // From this scale on the range would be at least as long as the unit interval, so it fills
        // it. A collapsed range is tested against 1 instead, which avoids dividing by zero.
        if (l > 0.0 ? s >= 1.0 / l : s >= 1.0) {
            dst = QEL_Interval::Unit;
        } else if (l > 0.0) {
            // The scales at which the range, growing about its middle, reaches 0 and 1. For 0.1 to
            // 0.5 they are 1.5 and 3.5.
            const double a = c / w, b = (1.0 - c) / w;
            double offset = 0.0;
            // Neither end is reached, so the middle stays until the shift. For 0.1 to 0.5, scale
            // 1.2 gives 0.06 to 0.54, and shift 0.5 then adds half of the 0.46 left above.
            if (s < std::min(a, b)) {
                dst = QEL_Interval(c - w * s, c + w * s);
                offset = h < 0.0 ? h * dst[0] : (h > 0.0 ? h * (1.0 - dst[1]) : 0.0);
            } else if (b > a) {
                // The lower end is reached first and stays at 0 while the range grows upwards;
                // only a positive shift has room. Scale 2 turns 0.1 to 0.5 into 0 to 0.8, and
                // shift 0.5 moves that to 0.1 to 0.9.
                dst = QEL_Interval(0.0, l * s);
                offset = h > 0.0 ? h * (1.0 - dst[1]) : 0.0;
            } else {
                // The mirrored case, held at 1, where only a negative shift has room: 0.5 to 0.9
                // at scale 2 becomes 0.2 to 1.
                dst = QEL_Interval(1.0 - l * s, 1.0);
                offset = h < 0.0 ? h * dst[0] : 0.0;
            }
            dst = QEL_Interval(dst[0] + offset, dst[1] + offset);
        }
        // A collapsed range maps by the identity whatever its target.
    }
    if (!isFiniteRange(dst))
        dst = src;
}

// A map whose matrix is not finite would carry the bound parameters off to infinity.
template <size_t M, class Map>
Map finiteOrIdentity(const Map& map)
{
    double matrix[M][M];
    map.fetchMatrixForm(matrix);
    for (size_t i = 0; i < M; ++i) {
        for (size_t j = 0; j < M; ++j) {
            if (!std::isfinite(matrix[i][j]))
                return Map();
        }
    }
    return map;
}

} // namespace

bool QEL_ImpactOperator::replaceReferenceObjects(const ListOfQEL_Geometry3d_ptr& oldReferences,
                                                 const ListOfQEL_Geometry3d_ptr& newReferences)
{
    // Unequal lists, or more old objects than there are references, skip the loop and exchange
    // nothing.
    bool ok = oldReferences.size() == newReferences.size() && oldReferences.size() <= m_referenceObjects.size();
    QEL_ListOfSizeType exchanged;
    // Each pair is exchanged as soon as it passes, so a later mismatch returns false but leaves
    // the earlier exchanges in place.
    for (size_t i = 0; ok && i < oldReferences.size(); ++i) {
        size_t j = 0;
        const ExchangeRow row =
            m_referenceObjects.findFirst(oldReferences[i], j) ? exchangeRow(m_referenceObjects[j], newReferences[i])
                                                              : NO_ROW;
        ok = row != NO_ROW;
        if (!ok)
            break;
        const QEL_Geometry3d_ptr& object = newReferences[i];
        // The general list and the list of the object's kind share the index j and have to be
        // written together.
        m_referenceObjects[j] = object;
        switch (row) {
        case VERTEX_ROW: m_referenceVertices[j] = object; break;
        case POLYLINE_ROW: m_referencePolylines[j] = object; break;
        case MESH_ROW: m_referenceMeshes[j] = object; break;
        case CURVE_ROW: m_referenceCurves[j] = object; break;
        case SURFACE_ROW: m_referenceSurfaces[j] = object; break;
        case FACE_ROW: m_referenceFaces[j] = object; break;
        default: m_referenceMultiFaces[j] = object; break;
        }
        // The two lists may differ in length, so only indices present in both are visited. Marks
        // are set here and never cleared.
        const size_t marked = std::min(m_affectedObjects.size(), m_usedReferences.size());
        for (size_t g = 0; g < marked; ++g) {
            if (!m_affectedObjects[g] && m_usedReferences[g].contains(j, false))
                m_affectedObjects[g] = true;
        }
        exchanged.Append(j);
    }
    // Runs after a failure too, because entries exchanged before it still count.
    updateOutsideEvaluation(exchanged);
    return ok;
}

bool QEL_ImpactOperator::replaceReferenceObjects(const ListOfQEL_Geometry3d_ptr& newReferences)
{
    // The keep-ratio step writes a factor only on success, so both must start at 1.
    double factors[2] = {1.0, 1.0};
    const bool single = m_referenceObjects.size() == 1;
    if (m_keepRatio && single && newReferences.size() == 1)
        takeKeepRatioFactors(surfaceOf(newReferences[0]), m_referenceExtents, (m_orientation & 1) != 0, factors);
    // Cleared first, so several references, or a single vertex or mesh, end up with default
    // transformations and no side flip.
    m_parameterTransformation1d = QEL_Transformation1d();
    m_parameterTransformation2d = QEL_Transformation2d();
    m_flipSide = false;
    int directions = 0;
    // The kind is read from the current reference, so this has to happen before the exchange.
    if (single && (!m_referenceCurves[0].IsNull() || !m_referencePolylines[0].IsNull()))
        directions = 1;
    else if (single && (!m_referenceSurfaces[0].IsNull() || !m_referenceFaces[0].IsNull() ||
                        !m_referenceMultiFaces[0].IsNull()))
        directions = 2;
    QEL_Interval src[2], dst[2];
    for (int d = 0; d < directions; ++d)
        mapBoundRange(m_boundParameterRanges[d], factors[d] * m_parameterScale[d], m_parameterShift[d], src[d],
                      dst[d]);
    if (directions == 1) {
        QEL_Transformation1d map(src[0], dst[0]);
        // Mirrors about the middle of the unit interval, taking 0.2 to 0.8.
        if (m_parameterReflection)
            map.appendTrafo(QEL_Transformation1d(0.5, -1.0));
        m_parameterTransformation1d = finiteOrIdentity<2>(map);
    } else if (directions == 2) {
        QEL_Transformation2d map(QEL_BoundingBox2d(src[0], src[1]), QEL_BoundingBox2d(dst[0], dst[1]));
        m_flipSide = m_orientationFlip;
        const QEL_2dPoint center(0.5, 0.5);
        // The remainder of a negative number is negative in C++, so 4 is added and the remainder
        // taken again: -1 becomes 3 quarter turns.
        const int quarterTurns = ((m_orientation % 4) + 4) % 4;
        if (quarterTurns != 0)
            map.appendTrafo(QEL_Transformation2d(center, true, quarterTurns * HALF_PI, 1.0));
        // Flip and reflection use the same mirror and cancel when both are set, so it is applied
        // only when exactly one is. The side flip above depends on the orientation flip alone.
        if (m_orientationFlip != m_parameterReflection)
            map.appendTrafo(QEL_Transformation2d(center, QEL_2dVector::XAxis, -1.0));
        m_parameterTransformation2d = finiteOrIdentity<3>(map);
    }
    // A copy: the exchange rewrites the list it searches.
    const ListOfQEL_Geometry3d_ptr current = m_referenceObjects;
    return replaceReferenceObjects(current, newReferences);
}
