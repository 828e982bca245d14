#pragma once

#include <cstddef>

#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/math/3dPoint.h"

class ListOfQEL_CurveOverMesh_ptr;
class ListOfQEL_Geometry3d_ptr;
class QEL_BoundingBox3d;
class QEL_Transformation3d;

/// A space curve lying on a host mesh: the base curve projected along the mesh normals (closest
/// points) or parallel to a fixed direction, with the base curve's parameter. The base curve is
/// sampled and projected once; every evaluation projects the base point again by a local walk from
/// the nearest sample's location. Points that do not project onto the mesh lie in an extension
/// plane through the nearest mesh point. The first derivative is the base velocity projected into
/// the mesh's tangent plane (along the direction); higher ones are zero.
///
/// The base curve and the mesh are shared; edits change the base curve in place. The boundary
/// cache grows inside const queries: one curve is used by one thread at a time.
class QEL_CurveOverMesh : public QEL_Curve3d {
    QEL_DECLARE_CLASS(QEL_CurveOverMesh, QEL_Curve3d)

public:
    /// The boundary index of a point at no boundary.
    static constexpr std::size_t NO_BOUNDARY = static_cast<std::size_t>(-2);

    /// Invalid.
    QEL_CurveOverMesh();
    /// maxDistance is raised to at least 0.001. With extensionPermission every sample stays (beyond
    /// the border in extension planes); without it the curve is cut to its first stretch over the
    /// mesh. boundaryPlaneUsage extends beyond the border in the mesh's tangent plane rather than in
    /// the boundary's regression plane (or the plane across the direction).
    QEL_CurveOverMesh(QEL_Curve3d_ptr const& baseCurve, QEL_MeshAdapter_ptr const& mesh, bool extensionPermission,
                      QEL_3dVector const& projectionDirection, double maxDistance, bool nurbsSampling,
                      bool boundaryPlaneUsage);
    /// The base curve cloned; the mesh cloned when cloneMesh, else shared.
    ///@{
    QEL_CurveOverMesh(QEL_CurveOverMesh const& other, bool cloneMesh = true);
    QEL_CurveOverMesh& operator=(QEL_CurveOverMesh const& other);
    ///@}
    /// Releases the base curve and the mesh.
    ~QEL_CurveOverMesh() override;

    /// Prepared with at least two samples, the base curve and the mesh valid.
    bool isValid() const override;
    /// A copy with the base curve and the mesh cloned.
    QEL_Geometry_ptr clone() const override;
    /// The box of the sample points; false when invalid.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// Meshes are the host's: never moved, false.
    bool transform(QEL_Transformation3d const& trafo) override;
    /// The base curve's answers; false, -1, 2147483646 or an unset interval when invalid.
    ///@{
    bool isSeamShiftable(double tol) const override;
    int getSeamContinuity(double tol) const override;
    int getContinuityAt(double t) const override;
    bool getInnerDiscontinuities(QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly,
                                 bool geometric) const override;
    QEL_Interval getDomain() const override;
    ///@}
    /// The base curve re-domained, the samples mapped along; false, nothing changed, when invalid
    /// or the base curve refuses.
    bool setDomain(QEL_Interval const& domain) override;
    /// The base curve's snap tolerance (0 without one), and setting it.
    ///@{
    double getParameterSnapTolerance() const override;
    void setParameterSnapTolerance(double tol) override;
    ///@}
    /// The unset point for an invalid curve or a parameter without a location.
    QEL_3dPoint getPointAt(double t, QEL_LimitSide side = QEL_LIMIT_FROM_BELOW) const override;
    /// Position and first derivative; deeper ones zero. False, out untouched, for an invalid curve
    /// or a parameter outside the domain.
    bool evaluate3d(double t, double* out, std::size_t depth, QEL_LimitSide side) const override;
    /// No NURBS form: false.
    bool createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const override;
    /// The base curve's edit with the samples following; false, nothing changed, when invalid or
    /// the base curve refuses.
    ///@{
    bool revert() override;
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    ///@}
    /// The base curve's own edit; false without a base curve or when it refuses.
    ///@{
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities() override;
    ///@}
    /// The samples outside the trimmed domain dropped, new end samples taken from the nearest ones.
    /// False, the curve as it was, when invalid or the base curve refuses.
    bool trim(QEL_Interval const& range) override;
    /// The base curve extended and prepared again; false, nothing changed (it is tried on a copy
    /// first), when invalid, the base curve refuses or the extension does not prepare.
    bool extend(QEL_Interval const& range) override;
    /// The samples rotated with the seam, not projected again; false, the curve as it was, when
    /// invalid or the base curve refuses.
    bool shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance) override;
    /// The base curve's fit knot vector; empty when invalid.
    QEL_KnotVector getFitKnotVector() const override;

    /// The base curve and the mesh (both shared), and whether the projection runs along a fixed
    /// direction.
    ///@{
    QEL_Curve3d_ptr const& getBaseCurve() const { return m_base; }
    QEL_MeshAdapter_ptr const& getMesh() const { return m_mesh; }
    bool isParallelProjection() const;
    ///@}
    /// The location of the curve point at t, with the point, whether it is a genuine projection and
    /// the boundary it lies at (written only when a location is found). Invalid outside the domain.
    QEL_MeshAdapterParameter getMeshParameter(double t, QEL_3dPoint& point, bool& located,
                                              std::size_t& boundaryIndex) const;
    /// A NURBS base curve's seam reduction; false for any other base curve or when invalid.
    bool reduceSeamContinuity(int continuity);
    /// A copy that shares the mesh.
    QEL_Geometry_ptr cloneSmart() const;

    /// The prepared samples: parameters, mesh locations, points and whether each is a genuine
    /// projection.
    ///@{
    QEL_ListOfDouble const& getSampleParameters() const { return m_t; }
    ListOfQEL_MeshAdapterParameter const& getSampleLocations() const { return m_locations; }
    ListOfQEL_3dPoint const& getSamplePoints() const { return m_points; }
    QEL_ListOfBool const& getSampleLocatedFlags() const { return m_located; }
    ///@}

    /// Cuts curve into the pieces that project onto the meshes of projectionBase (other kinds are
    /// skipped), mesh after mesh, each march going on from the end of the previous piece.
    static ListOfQEL_CurveOverMesh_ptr getCurves(QEL_Curve3d_ptr const& curve,
                                                 ListOfQEL_Geometry3d_ptr const& projectionBase,
                                                 bool extensionPermission, QEL_3dVector const& projectionDirection,
                                                 double maxDistance, bool nurbsSampling, bool boundaryPlaneUsage);

private:
    struct Preparation;

    void prepareCurve(bool nurbsSampling);
    void projectSample(Preparation& prep, std::size_t c, std::size_t p);
    /// The point where the base curve leaves the mesh between the samples outside and inside.
    void findCrossing(Preparation& prep, std::size_t outside, std::size_t inside, double& t, QEL_3dPoint& point,
                      QEL_MeshAdapterParameter& location) const;
    /// The nearest stored sample to t, without projecting.
    QEL_MeshAdapterParameter getAuxMeshParameter(double t, QEL_3dPoint& point, bool& located) const;
    /// The boundary the location's dominant vertex lies on; NO_BOUNDARY for an inner vertex or an
    /// invalid location.
    std::size_t getBoundaryIndex(QEL_MeshAdapterParameter const& location) const;
    /// The fractional sample index of t; unset when it has none.
    double samplePosition(double t) const;
    /// Base point c moved from the mesh point p into its extension plane.
    QEL_3dPoint extensionPoint(QEL_3dPoint const& c, QEL_3dPoint const& p, QEL_MeshAdapterParameter const& location,
                               std::size_t boundary, bool usage) const;
    /// v reduced by its component along the projection (normal n or the direction).
    QEL_3dVector tangentPart(QEL_3dVector const& v, QEL_3dVector const& n, bool useDirection,
                             bool directionPlane) const;
    /// Runs the base curve's edit and the samples' update on a copy first: a base curve that
    /// refuses, or samples that no longer ascend (parameters beyond the doubles' precision), leave
    /// this curve as it was. Then the same base edit here and the copy's samples taken.
    template <class BaseEdit, class SampleEdit>
    bool applyEdit(BaseEdit const& baseEdit, SampleEdit const& sampleEdit);
    /// Removes sample i from every sample list, or inserts one there.
    ///@{
    void removeSample(std::size_t i);
    void insertSample(std::size_t i, double t, QEL_MeshAdapterParameter const& location, QEL_3dPoint const& point,
                      bool located, std::size_t boundary);
    ///@}
    /// An end sample at t taken from the nearest stored one (moved into the tangent plane when it
    /// is no genuine projection).
    void endSample(double t, QEL_MeshAdapterParameter& location, QEL_3dPoint& point, bool& located) const;

    QEL_Curve3d_ptr m_base;
    QEL_MeshAdapter_ptr m_mesh;
    bool m_extension = false;
    bool m_boundaryPlaneUsage = true;
    QEL_3dVector m_direction = QEL_3dVector::Unset;
    double m_maxDistance = 0.001;
    bool m_prepared = false;
    QEL_ListOfDouble m_t;
    ListOfQEL_MeshAdapterParameter m_locations;
    ListOfQEL_3dPoint m_points;
    QEL_ListOfBool m_located;
    QEL_ListOfSizeType m_boundaryIndex;
    mutable ListOfQEL_3dVector m_boundaryNormals;
    mutable ListOfQEL_ListOfSizeType m_boundaries;
};
QEL_DECLARE_SMART_POINTER(QEL_CurveOverMesh)
QEL_DECLARE_LIST(QEL_CurveOverMesh_ptr)
