/*
 * Finds for every point of a geometry object the reference that governs it, and stores the point's
 * coordinates in a local frame at its foot there. bind_points runs the loop and ImpactBinding
 * answers for one reference at a time: examine finds a foot, extend may shift the winner past a
 * border, and frame builds the coordinate system from the parameters the first two left in the
 * Candidate, so this order matters. Results go into parallel lists where entry j belongs to point
 * j. The least and greatest distance are kept per object, and the apply code compares them with
 * the impact radius.
 */
#include <cmath>
#include <limits>

#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/math/Line.h"
#include "qel/math/Unset.h"
#include "qel/operators/ImpactOperator.h"
#include "qel/operators/detail/ImpactPointAccess.h"
#include "qel/utils/DistUtils.h"

namespace {

// Lies just below the top of size_t and therefore above any real number of references, so a test
// against the reference count recognises it.
constexpr size_t NO_REFERENCE = static_cast<size_t>(-2);
// Starting values for the minimum and maximum. NEAR is the smallest positive normal number, not
// the most negative one; that suffices because the distances collected are not negative.
constexpr double FAR = std::numeric_limits<double>::max();
constexpr double NEAR = std::numeric_limits<double>::min();

bool isFinitePoint(const QEL_3dPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A query on an invalid reference reports the unset foot and distance: such a foot never governs.
bool isFoot(const QEL_3dPoint& foot, double distance)
{
    // The unset markers are compared by value besides the finite tests, so a marker that is itself
    // a finite number is refused as well.
    return !(foot == QEL_3dPoint::Unset) && isFinitePoint(foot) && std::isfinite(distance) && distance != QEL_UNSET;
}

// Used for parameters as well as for parameter steps.
bool isStep(double s) { return std::isfinite(s) && s != QEL_UNSET; }

// Foot, location and boundary sides of one reference.
struct Candidate {
    QEL_3dPoint foot;
    // Written for curves and polylines only.
    double t = QEL_UNSET;
    // uv belongs to surfaces and faces, location to meshes. examine does not reset these two, so
    // they mean something only for the kind that was queried last.
    QEL_2dPoint uv;
    QEL_MeshAdapterParameter location;
    // For a curve or polyline only the first entry is used; for a surface the pair covers both
    // parameter directions.
    QEL_CurveSide sides[2] = {QEL_CURVE_NEITHER_END, QEL_CURVE_NEITHER_END};
    double distance = QEL_UNSET;

    void clearSides() { sides[0] = sides[1] = QEL_CURVE_NEITHER_END; }
};

} // namespace

namespace qel_detail {

// One call of the binding kernel: the references, the settings it reads and the scratch of the
// points it binds.
class ImpactBinding {
public:
    using Op = QEL_ImpactOperator;

    // Keeps references and a pointer, no copies, so the operator and the sample lists must outlive
    // this object. An unset projection direction selects closest points instead of projection,
    // once for the whole call.
    ImpactBinding(const Op& op, const ListOfQEL_ListOfDouble* const parameters, const ListOfListOfQEL_3dPoint& polylines,
                  const ListOfMatrixOfQEL_3dPoint& nets)
        : m_op(op), m_parameters(parameters), m_polylines(polylines), m_nets(nets),
          m_projection(!(op.m_projectionDirection == QEL_3dVector::Unset))
    {
    }

    // The foot of point on reference r; single: the one-reference queries (extension forms).
    void examine(size_t r, const QEL_3dPoint& point, bool single, Candidate& c)
    {
        // The same Candidate is reused from one reference to the next. After the reset, a query
        // that reports nothing leaves an unset foot, which isFoot refuses.
        c.clearSides();
        c.t = QEL_UNSET;
        c.distance = QEL_UNSET;
        c.foot = QEL_3dPoint::Unset;
        // With several references the feet are first compared on the references proper, and only
        // the winner may be extended later. With one there is nothing to compare, so the query may
        // use the continuation at once.
        const bool extended = single && m_op.m_extensionUsage;
        // Means something only in the projection branches, since otherwise the direction is unset.
        QEL_Line3d line(point, m_op.m_projectionDirection);
        // The kinds are tested in a fixed order, which frame and isCurve repeat; they must agree,
        // or a foot would be framed as another kind.
        if (!m_op.m_referenceCurves[r].IsNull()) {
            const QEL_Curve3d_ptr& curve = m_op.m_referenceCurves[r];
            const QEL_ListOfDouble& par = m_parameters[0][r];
            const ListOfQEL_3dPoint& pts = m_polylines[r];
            if (m_projection) {
                if (extended)
                    QEL_DistUtils::closestPointOnExtension(line, curve, par, pts, c.foot, &c.t, nullptr);
                else
                    QEL_DistUtils::closestPoint(line, curve, par, pts, c.foot, &c.t, nullptr, &c.sides[0]);
                // The line query is not asked for a distance, because the one that counts runs
                // from the point to the foot, not from the line to the curve.
                c.distance = Dist(point, c.foot);
            } else if (extended) {
                QEL_DistUtils::closestPointOnExtension(point, curve, par, pts, c.foot, &c.t, &c.distance);
            } else {
                QEL_DistUtils::closestPoint(point, curve, par, pts, c.foot, &c.t, &c.distance, &c.sides[0]);
            }
        } else if (!m_op.m_referenceSurfaces[r].IsNull()) {
            const QEL_Surface3d_ptr& surface = m_op.m_referenceSurfaces[r];
            const QEL_ListOfDouble& u = m_parameters[0][r];
            const QEL_ListOfDouble& v = m_parameters[1][r];
            const MatrixOfQEL_3dPoint& net = m_nets[r];
            bool hit = false;
            if (m_projection) {
                hit = extended ? QEL_DistUtils::intersectionPointOnExtension(line, surface, u, v, net, c.foot, &c.uv)
                               : QEL_DistUtils::intersectionPoint(line, surface, u, v, net, c.foot, &c.uv);
                // A hit leaves the sides cleared, so extend will not move it.
                if (hit)
                    c.distance = Dist(point, c.foot);
            }
            // A projection line that misses the surface falls back to the closest point, so a
            // point beside the surface can still be bound.
            if (!hit) {
                if (extended)
                    QEL_DistUtils::closestPointOnExtension(point, surface, u, v, net, c.foot, &c.uv, &c.distance);
                else
                    QEL_DistUtils::closestPoint(point, surface, u, v, net, c.foot, &c.uv, &c.distance, c.sides);
            }
        } else if (!m_op.m_referenceFaces[r].IsNull()) {
            const QEL_Face_ptr& face = m_op.m_referenceFaces[r];
            const QEL_ListOfDouble& u = m_parameters[0][r];
            const QEL_ListOfDouble& v = m_parameters[1][r];
            // Faces have no extension form here, so the extension setting has no effect on them. A
            // missed projection falls back as for surfaces.
            if (m_projection && QEL_DistUtils::intersectionPoint(line, face, u, v, m_nets[r], c.foot, &c.uv)) {
                c.distance = Dist(point, c.foot);
            } else {
                // The query also reports the loop, which binding does not need.
                size_t loop = 0;
                QEL_DistUtils::closestPoint(point, face, u, v, m_nets[r], c.foot, &c.uv, &c.distance, &loop);
            }
        } else if (!m_op.m_referenceMultiFaces[r].IsNull()) {
            const QEL_MultiFace_ptr& faces = m_op.m_referenceMultiFaces[r];
            const QEL_ListOfDouble& u = m_parameters[0][r];
            const QEL_ListOfDouble& v = m_parameters[1][r];
            if (m_projection && QEL_DistUtils::intersectionPoint(line, faces, u, v, m_nets[r], c.foot, &c.uv)) {
                c.distance = Dist(point, c.foot);
            } else {
                size_t face = 0;
                size_t loop = 0;
                QEL_DistUtils::closestPoint(point, faces, u, v, m_nets[r], c.foot, &c.uv, &c.distance, &face, &loop);
            }
        } else if (!m_op.m_referenceVertices[r].IsNull()) {
            // A vertex is its own foot, with or without projection.
            c.foot = m_op.m_referenceVertices[r]->getPoint();
            c.distance = Dist(point, c.foot);
        } else if (!m_op.m_referencePolylines[r].IsNull()) {
            // Polyline references carry no samples, so both paths take the exact global queries.
            const QEL_Curve3d_ptr curve = m_op.m_referencePolylines[r];
            if (m_projection) {
                QEL_DistUtils::closestPoint(line, curve, c.foot, &c.t, nullptr, &c.sides[0]);
                c.distance = Dist(point, c.foot);
            } else {
                QEL_DistUtils::closestPoint(point, curve, c.foot, &c.t, &c.distance, &c.sides[0]);
            }
        } else if (!m_op.m_referenceMeshes[r].IsNull()) {
            const QEL_MeshAdapter_ptr& mesh = m_op.m_referenceMeshes[r];
            // Meshes fall back to the closest point in the same way; the location takes the place
            // of curve or surface parameters.
            if (m_projection && QEL_DistUtils::intersectionPoint(line, mesh, c.foot, &c.location, true, false))
                c.distance = Dist(point, c.foot);
            else
                QEL_DistUtils::closestPoint(point, mesh, c.foot, &c.location, &c.distance);
        }
    }

    // Moves a clear winner at a curve end or a surface border onto the continuation.
    void extend(size_t r, const QEL_3dPoint& point, Candidate& c) const
    {
        // Expects the winner just found by examine, with its sides. Kinds other than curves and
        // surfaces pass through unchanged.
        if (!m_op.m_referenceCurves[r].IsNull()) {
            if (c.sides[0] == QEL_CURVE_NEITHER_END)
                return;
            const QEL_Curve3d_ptr& curve = m_op.m_referenceCurves[r];
            const QEL_Curve3dPoint p = curve->getCurvePointAt(c.t, 1, QEL_LIMIT_FROM_BELOW);
            // Turns the offset from the end to the point into a parameter step by means of the
            // first derivative. At t = 1 with s = 0.25 the extension query is handed 1.25, a
            // parameter past the end.
            const double s = p.getImage(point - p.Position());
            if (!isStep(s))
                return;
            QEL_Interval range = curve->getDomain();
            QEL_3dPoint foot;
            double t = QEL_UNSET;
            double distance = QEL_UNSET;
            QEL_DistUtils::closestPointOnExtension(point, curve, c.t + s, range, foot, &t, &distance);
            // Foot, parameter and distance are replaced together or not at all; if the query
            // fails, the foot at the end of the curve stays valid.
            if (isFoot(foot, distance) && isStep(t)) {
                c.foot = foot;
                c.t = t;
                c.distance = distance;
            }
        } else if (!m_op.m_referenceSurfaces[r].IsNull()) {
            // Lying on a border in one of the two directions is enough to go on.
            if (c.sides[0] == QEL_CURVE_NEITHER_END && c.sides[1] == QEL_CURVE_NEITHER_END)
                return;
            const QEL_Surface3d_ptr& surface = m_op.m_referenceSurfaces[r];
            const QEL_Surface3dPoint p =
                surface->getSurfacePointAt(c.uv.x, c.uv.y, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
            const QEL_2dVector step = p.getImage(point - p.Position());
            // A singular spot may give no usable step in one direction; the foot on the border is
            // then kept.
            if (!isStep(step.x) || !isStep(step.y))
                return;
            QEL_Interval uRange = surface->getDomain(QEL_PARAM_U);
            QEL_Interval vRange = surface->getDomain(QEL_PARAM_V);
            QEL_3dPoint foot;
            QEL_2dPoint uv;
            double distance = QEL_UNSET;
            QEL_DistUtils::closestPointOnExtension(point, surface, QEL_2dPoint(c.uv.x + step.x, c.uv.y + step.y),
                                                   uRange, vRange, foot, &uv, &distance);
            if (isFoot(foot, distance) && isStep(uv.x) && isStep(uv.y)) {
                c.foot = foot;
                c.uv = uv;
                c.distance = distance;
            }
        }
    }

    // The frame at the foot and the foot's parameters; false when the reference cannot frame it.
    bool frame(size_t r, const Candidate& c, double& u, double& v, QEL_CoordinateSystem3d& cs) const
    {
        // Vertices and meshes leave both values unset, which tells bind_points to store no
        // parameter for them.
        u = v = QEL_UNSET;
        if (!m_op.m_referenceCurves[r].IsNull()) {
            const QEL_Curve3d_ptr& curve = m_op.m_referenceCurves[r];
            if (!isStep(c.t))
                return false;
            Op::eval_cs(curve, c.t, m_op.m_referenceNormals[r], cs);
            // Stored relative to the domain rather than as the raw t. After an extension t may lie
            // outside the domain.
            u = curve->getDomain().getBarycentricCoordinateOf(c.t);
            return true;
        }
        // Faces and multi-faces are framed on their underlying surface, which is also what their
        // uv refers to.
        QEL_Surface3d_ptr surface = m_op.m_referenceSurfaces[r];
        if (surface.IsNull() && !m_op.m_referenceFaces[r].IsNull())
            surface = m_op.m_referenceFaces[r]->getSurface();
        if (surface.IsNull() && !m_op.m_referenceMultiFaces[r].IsNull())
            surface = m_op.m_referenceMultiFaces[r]->getSurface();
        if (!surface.IsNull()) {
            if (!isStep(c.uv.x) || !isStep(c.uv.y))
                return false;
            Op::eval_cs(surface, c.uv, cs);
            u = surface->getDomain(QEL_PARAM_U).getBarycentricCoordinateOf(c.uv.x);
            v = surface->getDomain(QEL_PARAM_V).getBarycentricCoordinateOf(c.uv.y);
            return true;
        }
        if (!m_op.m_referenceVertices[r].IsNull()) {
            Op::eval_cs(m_op.m_referenceVertices[r], cs);
            return true;
        }
        if (!m_op.m_referencePolylines[r].IsNull()) {
            if (!isStep(c.t))
                return false;
            Op::eval_cs(m_op.m_referencePolylines[r], c.t, m_op.m_referenceNormals[r], cs);
            u = m_op.m_referencePolylines[r]->getDomain().getBarycentricCoordinateOf(c.t);
            return true;
        }
        if (!m_op.m_referenceMeshes[r].IsNull()) {
            Op::eval_cs(m_op.m_referenceMeshes[r], c.location, cs);
            return true;
        }
        // The caller treats this like a missing foot, and the point stays unbound.
        return false;
    }

    // Curves measure the offset along the tangent, the others across the normal.
    bool isCurve(size_t r) const
    {
        // A polyline counts only if no kind that examine tests earlier is present, so the answer
        // fits the branch that produced the foot.
        return !m_op.m_referenceCurves[r].IsNull() ||
               (m_op.m_referenceSurfaces[r].IsNull() && m_op.m_referenceFaces[r].IsNull() &&
                m_op.m_referenceMultiFaces[r].IsNull() && m_op.m_referenceVertices[r].IsNull() &&
                !m_op.m_referencePolylines[r].IsNull());
    }

    bool projection() const { return m_projection; }

private:
    const Op& m_op;
    // Indexed first by direction, 0 for U or the curve parameter and 1 for V, then by reference.
    const ListOfQEL_ListOfDouble* const m_parameters;
    const ListOfListOfQEL_3dPoint& m_polylines;
    const ListOfMatrixOfQEL_3dPoint& m_nets;
    const bool m_projection;
};

} // namespace qel_detail

// Replaces the whole record of object i. The outer lists must already have an entry i, since only
// the inner ones are sized here.
template <class Points>
void QEL_ImpactOperator::bind_points(size_t i, const Points& points, const ListOfQEL_ListOfDouble* const parameters,
                                     const ListOfListOfQEL_3dPoint& polylines, const ListOfMatrixOfQEL_3dPoint& nets,
                                     const ListOfQEL_BoundingCuboid& boxes)
{
    using Access = qel_detail::ImpactPointAccess<Points>;
    const size_t n = Access::count(points);
    const size_t references = m_referenceObjects.size();
    QEL_ListOfSizeType& governing = m_pointReference[i];
    QEL_ListOfDouble& distances = m_pointDistance[i];
    QEL_ListOfDouble& offsets = m_pointLateralOffset[i];
    ListOfQEL_3dPoint& local = m_pointLocalCoordinates[i];
    QEL_ListOfDouble& paramU = m_pointParamU[i];
    QEL_ListOfDouble& paramV = m_pointParamV[i];
    ListOfQEL_MeshAdapterParameter& locations = m_pointMeshLocation[i];
    governing.resize(n);
    distances.resize(n);
    offsets.resize(n);
    local.resize(n);
    // These start values remain if no point can be bound; the minimum then exceeds any ordinary
    // radius and the object does not move.
    m_minDistance[i] = FAR;
    m_maxDistance[i] = NEAR;
    m_usedReferences[i].RemoveAll(true);
    if (references == 0)
        return;

    const bool single = references == 1;
    // The parameter lists are sized only where some reference can fill them. With several
    // references any kind may govern, so all are sized; a lone curve needs only U, a lone face U
    // and V, a lone mesh only the locations.
    const bool writesU = !single || !m_referenceCurves[0].IsNull() || !m_referenceSurfaces[0].IsNull() ||
                         !m_referenceFaces[0].IsNull() || !m_referenceMultiFaces[0].IsNull() ||
                         (m_referenceVertices[0].IsNull() && !m_referencePolylines[0].IsNull());
    const bool writesV = !single || (m_referenceCurves[0].IsNull() &&
                                     (!m_referenceSurfaces[0].IsNull() || !m_referenceFaces[0].IsNull() ||
                                      !m_referenceMultiFaces[0].IsNull()));
    const bool writesLocation = !single || (m_referenceCurves[0].IsNull() && m_referenceSurfaces[0].IsNull() &&
                                            m_referenceFaces[0].IsNull() && m_referenceMultiFaces[0].IsNull() &&
                                            m_referenceVertices[0].IsNull() && m_referencePolylines[0].IsNull() &&
                                            !m_referenceMeshes[0].IsNull());
    if (writesU)
        paramU.resize(n);
    if (writesV)
        paramV.resize(n);
    if (writesLocation)
        locations.resize(n);

    qel_detail::ImpactBinding binding(*this, parameters, polylines, nets);
    Candidate candidate;
    Candidate best;
    QEL_CoordinateSystem3d cs;
    for (size_t j = 0; j < n; ++j) {
        const QEL_3dPoint point = Access::at(points, j);
        size_t r = NO_REFERENCE;
        // A point that is unset or not finite skips the search and ends up unbound, without
        // disturbing the others.
        if (isFinitePoint(point) && !(point == QEL_3dPoint::Unset)) {
            if (single) {
                binding.examine(0, point, true, best);
                if (isFoot(best.foot, best.distance))
                    r = 0;
            } else {
                // Lets the first valid foot win, whatever its distance.
                best.distance = FAR;
                bool clearWinner = false;
                // The first pass looks only at references whose box contains the point; the second
                // takes all of them, and only if the first found no foot. The box therefore
                // outranks distance: a point inside the box of A at distance 8 is governed by A,
                // even if B, whose box it misses, is only 3 away.
                for (int pass = 0; pass < 2 && r == NO_REFERENCE; ++pass) {
                    for (size_t k = 0; k < references; ++k) {
                        if (pass == 0 && !boxes[k].contains(point, false))
                            continue;
                        binding.examine(k, point, false, candidate);
                        // Strictly less, so of two equally near references the one with the lower
                        // index stays.
                        if (!isFoot(candidate.foot, candidate.distance) || !(candidate.distance < best.distance))
                            continue;
                        // Must be taken before best is overwritten, as it compares with the
                        // previous best. If the tolerance were 0.001, going from 2.0 to 1.99 would
                        // be a clear win and going to 1.997 would not. The first foot is clear
                        // because it is compared with FAR.
                        clearWinner = best.distance - 5 * QEL_Geometry3d::ROUGH_CLOSENESS_TOLERANCE > candidate.distance;
                        best = candidate;
                        r = k;
                    }
                }
                // Near the common border of two references both are about equally close, and a
                // point there should not slide onto the continuation of just one.
                if (r != NO_REFERENCE && m_extensionUsage && clearWinner)
                    binding.extend(r, point, best);
            }
        }
        double u = QEL_UNSET;
        double v = QEL_UNSET;
        QEL_3dPoint coordinates = QEL_3dPoint::Unset;
        // Called after extend, so that frame and parameters belong to the final foot.
        if (r != NO_REFERENCE && binding.frame(r, best, u, v, cs)) {
            coordinates = cs.getCoordinates(point);
            // A degenerate frame can yield coordinates that are not finite; the point is then
            // treated as unbound.
            if (!isFinitePoint(coordinates))
                r = NO_REFERENCE;
        } else {
            r = NO_REFERENCE;
        }
        governing[j] = r;
        if (r == NO_REFERENCE) {
            // Unset values overwrite whatever an earlier binding left in these entries.
            if (writesU)
                paramU[j] = QEL_UNSET;
            if (writesV)
                paramV[j] = QEL_UNSET;
            if (writesLocation)
                locations[j] = QEL_MeshAdapterParameter();
            distances[j] = QEL_UNSET;
            offsets[j] = QEL_UNSET;
            local[j] = QEL_3dPoint::Unset;
            continue;
        }
        // Entries of a field that the governing kind does not write keep what they held.
        if (u != QEL_UNSET)
            paramU[j] = u;
        if (v != QEL_UNSET)
            paramV[j] = v;
        if (!m_referenceMeshes[r].IsNull() && writesLocation)
            locations[j] = best.location;
        // Points from the geometry point to its foot; the signs below depend on this.
        const QEL_3dVector d = best.foot - point;
        if (binding.isCurve(r)) {
            const double length = cs.Axis(0).Length();
            // Dividing by the length makes the offset independent of the axis scale: d = (3, 4, 0)
            // with axis (2, 0, 0) gives 6 / 2 = 3. A vanished tangent gives 0 instead of a
            // division by zero.
            offsets[j] = length > 0 ? std::fabs(d * cs.Axis(0)) / length : 0.0;
        } else {
            // For a unit normal this is the part of d lying in the tangent plane: d = (3, 4, 12)
            // with normal (0, 0, 1) gives 5.
            offsets[j] = CrossProduct(d, cs.Axis(2)).Length();
        }
        // Signed under projection: d = (0, 0, -2) with direction (0, 0, 1) stores -2. The minimum
        // and maximum below take the plain distance instead, because the impact radius is compared
        // with that.
        distances[j] = binding.projection() ? d * m_projectionDirection : best.distance;
        m_minDistance[i] = std::fmin(m_minDistance[i], best.distance);
        m_maxDistance[i] = std::fmax(m_maxDistance[i], best.distance);
        local[j] = coordinates;
        size_t seen = 0;
        // Each governing reference is listed once, in the order of first use.
        if (!m_usedReferences[i].findFirst(r, seen))
            m_usedReferences[i].Append(r);
    }
}

// The template body is visible only in this source, so each container type used elsewhere needs
// its instantiation here. A new type also needs a matching ImpactPointAccess.
template void QEL_ImpactOperator::bind_points(size_t, const ListOfQEL_3dPoint&, const ListOfQEL_ListOfDouble* const,
                                              const ListOfListOfQEL_3dPoint&, const ListOfMatrixOfQEL_3dPoint&,
                                              const ListOfQEL_BoundingCuboid&);
template void QEL_ImpactOperator::bind_points(size_t, const MatrixOfQEL_3dPoint&, const ListOfQEL_ListOfDouble* const,
                                              const ListOfListOfQEL_3dPoint&, const ListOfMatrixOfQEL_3dPoint&,
                                              const ListOfQEL_BoundingCuboid&);
template void QEL_ImpactOperator::bind_points(size_t, const QEL_Polyline3d&, const ListOfQEL_ListOfDouble* const,
                                              const ListOfListOfQEL_3dPoint&, const ListOfMatrixOfQEL_3dPoint&,
                                              const ListOfQEL_BoundingCuboid&);
template void QEL_ImpactOperator::bind_points(size_t, const QEL_MeshAdapter&, const ListOfQEL_ListOfDouble* const,
                                              const ListOfListOfQEL_3dPoint&, const ListOfMatrixOfQEL_3dPoint&,
                                              const ListOfQEL_BoundingCuboid&);
