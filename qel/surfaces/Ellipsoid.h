#pragma once

#include "qel/geometry/Geometry3d.h"
#include "qel/math/3dPoint.h"

class QEL_BoundingBox3d;
class QEL_Plane;
class QEL_Transformation3d;
class ListOfQEL_NurbsSurface3d_ptr;
class ListOfQEL_Surface3d_ptr;

/// An exact ellipsoid: the image of the unit sphere under s -> C + s.x X + s.y Y + s.z Z. The
/// axes need be neither orthogonal nor of equal length. It is geometry, not a surface: points
/// and normals by longitude u and latitude v, a box, principal axes and NURBS patches.
///
/// Valid: centre and axes set and finite, each axis with a finite squared length above
/// 1.490116119385e-8, and no two axes parallel within 0.0017453292519943296 rad.
class QEL_Ellipsoid : public QEL_Geometry3d {
    QEL_DECLARE_CLASS(QEL_Ellipsoid, QEL_Geometry3d)

    /// Centre and axes zero: not valid.
    QEL_Ellipsoid();
    /// Every field as passed, unchecked.
    QEL_Ellipsoid(QEL_3dPoint const& centre, QEL_3dVector const& x, QEL_3dVector const& y, QEL_3dVector const& z);
    /// Centred at the plane's origin with the axes a x, b y and c times the normal of the plane.
    QEL_Ellipsoid(QEL_Plane const& plane, double a, double b, double c);
    /// Copies of every field.
    ///@{
    QEL_Ellipsoid(const QEL_Ellipsoid& other);
    QEL_Ellipsoid& operator=(const QEL_Ellipsoid& other);
    ///@}
    /// Nothing to free beyond the fields.
    ~QEL_Ellipsoid() override;

    /// See the class: set, finite, long enough and not parallel axes.
    bool isValid() const override;
    /// A copy; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// The exact box: the half extent along coordinate k is sqrt(X_k^2 + Y_k^2 + Z_k^2). The box
    /// is reset first; false when invalid.
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    /// The centre as a point, the axes as vectors; false when invalid.
    bool transform(QEL_Transformation3d const& trafo) override;

    /// The centre and the three axes, writable or read-only (a write is not checked: see isValid).
    ///@{
    QEL_3dPoint& getCenter() { return m_center; }
    QEL_3dPoint const& getCenter() const { return m_center; }
    QEL_3dVector& getXAxis() { return m_xAxis; }
    QEL_3dVector const& getXAxis() const { return m_xAxis; }
    QEL_3dVector& getYAxis() { return m_yAxis; }
    QEL_3dVector const& getYAxis() const { return m_yAxis; }
    QEL_3dVector& getZAxis() { return m_zAxis; }
    QEL_3dVector const& getZAxis() const { return m_zAxis; }
    ///@}

    /// Valid, the axes pairwise orthogonal within 0.0017453292519943296 rad and their lengths
    /// pairwise within 0.0001.
    bool isSphere() const;
    /// C + cos u cos v X + sin u cos v Y + sin v Z; no validity test.
    QEL_3dPoint getPointAt(double u, double v) const;
    /// The unit vector along Pu x Pv, outward for a right-handed frame X, Y, Z; the zero vector
    /// where Pu vanishes. No validity test.
    QEL_3dVector getNormalAt(double u, double v) const;

    /// Replaces the axes by principal axes of the same ellipsoid: pairwise orthogonal, X the
    /// longest and Z the shortest. Axes orthogonal within 0.0017453292519943296 rad stay as they
    /// are. False when invalid.
    bool normalize();

    /// The NURBS patches of the ellipsoid: those of the unit sphere about the centre, mapped by
    /// getSphereMapping. False, out untouched, when invalid or when the sphere cannot be built.
    bool createNurbsSurfaces(ListOfQEL_NurbsSurface3d_ptr& out) const;
    /// The affine map of the unit sphere about the centre onto the ellipsoid: the scalings along
    /// exactly orthogonal principal axes by their lengths, each fixing the plane through the
    /// centre normal to its axis. The identity for orthonormal axes. False when invalid.
    bool getSphereMapping(QEL_Transformation3d& trafo) const;
    /// Copies of the given patches of the unit sphere about the centre (NURBS surfaces) mapped
    /// onto the ellipsoid. False, out untouched, when invalid, when a patch is not a NURBS
    /// surface or cannot be copied or mapped.
    bool mapSpherePatches(ListOfQEL_Surface3d_ptr const& spherePatches, ListOfQEL_NurbsSurface3d_ptr& out) const;

private:
    /// The eigenvector steps of normalize, whatever the angles between the axes.
    void alignPrincipalAxes();

    QEL_3dPoint m_center;
    QEL_3dVector m_xAxis;
    QEL_3dVector m_yAxis;
    QEL_3dVector m_zAxis;
};
QEL_DECLARE_SMART_POINTER(QEL_Ellipsoid)
QEL_DECLARE_LIST(QEL_Ellipsoid_ptr)
