#pragma once

#include "qel/fitting/ApproxUtils.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/operators/GeoBaseOperator.h"

/// Projects a surface onto base surfaces, faces (their whole underlying surfaces) and meshes and
/// turns each valid projection into a NURBS surface: on the input's own knot vectors when the
/// projection may extend without a distance limit or tolerance, else by the knot-vector search.
/// Progress codes: 2 no input, 3 empty base, 4 no base gave a valid projection. A NURBS input is
/// needed for results; any other input makes run return false without a code.
/// Per-direction setters take 0, 1 or -1 (both); any other direction changes nothing.
class QEL_SurfaceProjectionOperator : public QEL_GeoBaseOperator {
public:
    QEL_SurfaceProjectionOperator();
    ~QEL_SurfaceProjectionOperator() override;

    /// The surface to project (shared, never changed; a NURBS surface for results); none by default.
    void setInputSurface(QEL_Surface3d_ptr const& surface) { m_input = surface; }
    /// The base objects: surfaces, faces and meshes (shared); none by default.
    void setProjectionBase(ListOfQEL_Geometry3d_ptr const& base) { m_base = base; }
    /// Unset projects along the base's normals.
    void setProjectionDirection(QEL_3dVector const& direction) { m_direction = direction; }
    /// The largest distance of a projected point from its foot (default no bound); at least 0.001
    /// (also for NaN).
    void setMaxDistance(double distance);
    /// The tolerance of the knot-vector search (default 0).
    void setDeviationTolerance(double tolerance) { m_tolerance = tolerance; }
    /// Measure the deviation of the results from the projections (default false).
    void setDeviationEvaluation(bool evaluate) { m_evaluate = evaluate; }
    /// The highest degree of the search in a direction (default 0); 0 or less: 9.
    void setMaxDegree(QEL_ParamDirection dir, int degree);
    /// The span bound of the search in a direction (default 0) and the limit that stands in for it
    /// (default 100): a bound of 0 or less takes the limit, a limit of 0 or less one span.
    ///@{
    void setMaxNSegments(QEL_ParamDirection dir, int count);
    void setLimitNSegments(QEL_ParamDirection dir, int count);
    ///@}
    /// The discretisation method of the search in a direction and its parameter (default
    /// KeepParameters and the unset value).
    void setDiscMethod(QEL_ParamDirection dir, QEL_ApproxUtils::DiscretisationMethod method, double parameter);
    /// The smoothing weights of the fits in a direction (default all 0).
    void setSmoothingWeights(QEL_ParamDirection dir, QEL_ApproxUtils::Weight const& weights);
    /// Let feet land beyond the domain of the base (default false).
    void setExtensionPermission(bool permission) { m_extension = permission; }
    /// Beyond a mesh border, extend in the mesh's tangent plane (default true).
    void setBoundaryPlaneUsage(bool usage) { m_boundaryPlane = usage; }

    /// Projects the input onto every base object and fits the valid projections; true when at
    /// least one surface results. Forgets the earlier results first.
    bool run() override;

    /// One NURBS surface per base that gave a valid projection, from the last run; empty before one.
    ListOfQEL_Surface3d_ptr getResult() const { return m_results; }
    /// The largest deviation of the last run (0 before any run and when not evaluated); non-null
    /// outputs receive its point on the projection and on the result.
    double getMaxDeviation(QEL_3dPoint* onProjection, QEL_3dPoint* onResult) const;

private:
    /// The fit of one projected surface; an empty pointer when it gives none.
    QEL_Surface3d_ptr fit(QEL_Surface3d_ptr const& projected, bool direct, double& deviation,
                          QEL_3dPoint& onProjection, QEL_3dPoint& onResult) const;

    QEL_3dVector m_direction = QEL_3dVector::Unset;
    double m_maxDistance;
    double m_tolerance = 0.0;
    bool m_evaluate = false;
    int m_maxDegree[2] = {0, 0};
    int m_maxSegments[2] = {0, 0};
    int m_limitSegments[2] = {100, 100};
    QEL_ApproxUtils::DiscretisationMethod m_method[2];
    double m_methodParameter[2];
    QEL_ApproxUtils::Weight m_smoothing[2];
    QEL_Surface3d_ptr m_input;
    ListOfQEL_Geometry3d_ptr m_base;
    bool m_extension = false;
    bool m_boundaryPlane = true;
    ListOfQEL_Surface3d_ptr m_results;
    double m_deviation = 0.0;
    QEL_3dPoint m_deviationOnProjection = QEL_3dPoint::Origin;
    QEL_3dPoint m_deviationOnResult = QEL_3dPoint::Origin;
};
