#pragma once

#include "qel/curves/PolylineCurve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/Plane.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/topology/Face.h"

/// Plane sections of a surface (or of a face's surface, trims ignored) as polylines: a grid over
/// the parameter domain, the grid segments whose ends lie on different sides of the plane, and a
/// walk over neighbouring segments; curves from boundary to boundary first, then closed loops.
/// Each curve comes as a parameter polyline on the surface and as the 3D polyline of its points.
class QEL_SectionOperator : public QEL_GeoBaseOperator {
public:
    /// One grid segment crossing the plane.
    struct SurfaceBar {
        int family = 0;    ///< 0: on a line of constant u (running in v); 1: constant v
        int lineIndex = 0; ///< its grid line within the family
        /// The parameters (u, v) of the segment's start and end.
        ///@{
        double startU = 0.0, startV = 0.0, endU = 0.0, endV = 0.0;
        ///@}
        bool edge = false; ///< on the first or last line of its family, i.e. the domain boundary
    };

    QEL_SectionOperator();
    ~QEL_SectionOperator() override;

    /// The surface to cut (shared). A face set earlier wins over it: a run replaces the surface
    /// by the face's.
    void setInputSurface(QEL_Surface3d_ptr const& surface) { m_surface = surface; }
    /// Only the face's surface is used; the surface member stays until a run replaces it.
    void setInputSurface(QEL_Face_ptr const& face) { m_face = face; }
    /// The cutting plane (default the plane z = 0).
    void setPlane(QEL_Plane const& plane) { m_plane = plane; }

    /// Forgets the earlier curves first. True when the plane meets the surface's bounding box,
    /// also when no curve results; false without a valid surface or plane, or for a box collapsed
    /// in two directions.
    bool run() override;
    /// The section curves of the last run as parameter polylines on the surface.
    ListOfQEL_CurveOnSurface3d_ptr getResult() const { return m_results; }
    /// The same curves as 3D polylines, in the same order.
    ListOfQEL_PolylineCurve3d_ptr getResultPolylines() const { return m_polylines; }

private:
    QEL_Surface3d_ptr m_surface;
    QEL_Face_ptr m_face;
    QEL_Plane m_plane;
    double m_step = 0.5;
    ListOfQEL_CurveOnSurface3d_ptr m_results;
    ListOfQEL_PolylineCurve3d_ptr m_polylines;
};
