/*
 * Moves the points of a container to where their binding record i puts them on the references as
 * they are now. For each point the kernel picks the governing reference, builds a frame there,
 * adjusts the stored local coordinates for flipping, direction and projection, and turns them back
 * into a position, which it may blend with the present one. Points are read through
 * ImpactPointAccess and written through set_pos, so a container has to work with both.
 */
#pragma once

#include <cmath>
#include <cstddef>

#include "qel/operators/ImpactOperator.h"
#include "qel/operators/detail/ImpactPointAccess.h"

// True only when every point was placed. After a false result some points may have moved and
// others not; only a missing binding record stops the call before any change.
template <class Points, class Displacements>
bool QEL_ImpactOperator::apply_points(bool project, size_t i, Points& points, Displacements& displacements)
{
    using Access = qel_detail::ImpactPointAccess<Points>;
    const size_t n = Access::count(points);
    if (!hasBindingRecord(i, n))
        return false;
    const bool partial = m_maxDistance[i] > m_impactRadius;
    const bool hasDirection = !(m_projectionDirection == QEL_3dVector::Unset);
    const bool curveIdentity = m_parameterTransformation1d.isIdentity();
    const bool surfaceIdentity = m_parameterTransformation2d.isIdentity();
    const size_t references = m_referenceObjects.size();
    const QEL_ListOfSizeType& governing = m_pointReference[i];
    const QEL_ListOfDouble& distances = m_pointDistance[i];
    const QEL_ListOfDouble& offsets = m_pointLateralOffset[i];
    const QEL_ListOfDouble& paramU = m_pointParamU[i];
    const QEL_ListOfDouble& paramV = m_pointParamV[i];
    const ListOfQEL_MeshAdapterParameter& locations = m_pointMeshLocation[i];
    const ListOfQEL_3dPoint& local = m_pointLocalCoordinates[i];
    const double pi = std::acos(-1.0);
    QEL_CoordinateSystem3d cs;
    bool all = true;
    for (size_t k = 0; k < n; ++k) {
        const double d = distances[k];
        const size_t r = governing[k];
        // The negated test also skips a distance that is not a number. A skipped point keeps its
        // position and its displacements entry.
        if (!(std::fabs(d) <= m_impactRadius) || r >= references) {
            all = false;
            continue;
        }
        QEL_3dPoint L = local[k];
        if (m_flipSide)
            L.z = -L.z;
        QEL_3dVector V;
        const QEL_Curve3d_ptr& curve = m_referenceCurves[r];
        const QEL_PolylineCurve3d_ptr& polyline = m_referencePolylines[r];
        const QEL_Surface3d_ptr* surfaceEntry = &m_referenceSurfaces[r];
        if (surfaceEntry->IsNull() && !m_referenceFaces[r].IsNull())
            surfaceEntry = &m_referenceFaces[r]->getSurface();
        if (surfaceEntry->IsNull() && !m_referenceMultiFaces[r].IsNull())
            surfaceEntry = &m_referenceMultiFaces[r]->getSurface();
        const QEL_Surface3d_ptr& surface = *surfaceEntry;
        if (!curve.IsNull() || !polyline.IsNull()) {
            if (k >= paramU.size()) {
                all = false;
                continue;
            }
            double tau = paramU[k];
            if (!curveIdentity)
                m_parameterTransformation1d.applyTrafo(tau);
            // A polyline is framed as at binding, so that an unchanged reference moves nothing.
            if (!curve.IsNull())
                eval_cs(curve, curve->getDomain().getValueAtBarycentricCoordinate(tau), m_referenceNormals[r], cs);
            else
                eval_cs(polyline, polyline->getDomain().getValueAtBarycentricCoordinate(tau), m_referenceNormals[r],
                        cs);
            if (hasDirection) {
                V = cs.getCoordinates(m_projectionDirection);
                // Takes out the part of L along V and, unless projecting, puts -d times V in its
                // place. With V = (0, 0, 2) and L = (0, 3, 4), s is 8 / 4 = 2 and L becomes (0, 3,
                // 0); with d = 1 and no projection s is 3 and L becomes (0, 3, -2).
                const double s = (L - QEL_3dPoint::Origin) * V / V.LengthSqr() + (project ? 0.0 : d);
                L = L - s * V;
            } else if (project) {
                L.y = 0;
                L.z = 0;
            }
        } else if (!surface.IsNull() || !m_referenceMeshes[r].IsNull() || !m_referenceVertices[r].IsNull()) {
            const bool vertex = surface.IsNull() && !m_referenceVertices[r].IsNull();
            if (!surface.IsNull()) {
                if (k >= paramU.size() || k >= paramV.size()) {
                    all = false;
                    continue;
                }
                QEL_2dPoint ab(paramU[k], paramV[k]);
                if (!surfaceIdentity)
                    m_parameterTransformation2d.applyTrafo(ab);
                const QEL_2dPoint uv(surface->getDomain(QEL_PARAM_U).getValueAtBarycentricCoordinate(ab.x),
                                     surface->getDomain(QEL_PARAM_V).getValueAtBarycentricCoordinate(ab.y));
                eval_cs(surface, uv, cs);
            } else if (vertex) {
                eval_cs(m_referenceVertices[r], cs);
            } else {
                if (k >= locations.size()) {
                    all = false;
                    continue;
                }
                eval_cs(m_referenceMeshes[r], locations[k], cs);
            }
            if (hasDirection)
                V = cs.getCoordinates(m_projectionDirection);
            if (vertex) {
                if (project && hasDirection) {
                    const QEL_3dVector g = cs.getVector(L - QEL_3dPoint::Origin);
                    const double s = g * m_projectionDirection / m_projectionDirection.LengthSqr();
                    L = L - s * V;
                } else if (project) {
                    L = QEL_3dPoint::Origin;
                }
            } else if (hasDirection && !project) {
                // The stored local coordinates are dropped here: the point is set off from the
                // frame's origin by d against the direction, in units of V's length.
                L = QEL_3dPoint::Origin - d * V;
            } else if (hasDirection) {
                // Slides L along V into the plane z = 0: L = (1, 0, 2) with V = (1, 0, 1) gives
                // (-1, 0, 0). A direction nearly parallel to that plane has no usable crossing, so
                // L stays as it is.
                if (std::fabs(V.z) > 1.490116119385e-8)
                    L = L - (L.z / V.z) * V;
            } else if (project) {
                L.z = 0;
            }
        } else {
            all = false;
            continue;
        }
        QEL_3dPoint P = cs.getPoint(L);
        QEL_3dPoint Q;
        // Read before set_pos overwrites the point, and needed only for the blend or the
        // displacement.
        if (partial || k < displacements.size())
            Q = Access::at(points, k);
        if (partial) {
            const double w = std::fmin(offsets[k] / m_impactRadius, 1.0);
            const double c = std::cos(pi * w);
            // The weights add up to 1: an offset of 0 gives the new position, half the radius the
            // midpoint, and the full radius or more leaves the point where it is.
            P = QEL_3dPoint::Origin + (0.5 + 0.5 * c) * (P - QEL_3dPoint::Origin) +
                (0.5 - 0.5 * c) * (Q - QEL_3dPoint::Origin);
        }
        // A reference edited beyond reason must not spread non-numbers into the object.
        if (!std::isfinite(P.x) || !std::isfinite(P.y) || !std::isfinite(P.z)) {
            all = false;
            continue;
        }
        if (k < displacements.size())
            displacements[k] = P - Q;
        set_pos(points, k, P);
    }
    return all;
}
