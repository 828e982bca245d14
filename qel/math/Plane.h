#pragma once

// An infinite plane: an origin and an orthonormal right-handed frame whose third axis is the
// normal. Also the frame of circles, spheres and cones.

#include "qel/foundation/List.h"
#include "qel/math/3dPoint.h"

class QEL_Transformation3d;

/// An infinite plane: an origin and an orthonormal right-handed frame whose third axis is the
/// normal; also the frame of circles, spheres and cones.
class QEL_Plane {
public:
    /// Origin (0, 0, 0), axes (1, 0, 0), (0, 1, 0), normal (0, 0, 1).
    QEL_Plane();
    /// The plane through three points (defineByPoints), of a frame (defineByFrame) or around a
    /// normal (defineByNormal). The constructors that define the plane start from zero fields: a
    /// failed definition leaves a plane that is not valid.
    ///@{
    QEL_Plane(const QEL_3dPoint& p0, const QEL_3dPoint& p1, const QEL_3dPoint& p2);
    QEL_Plane(const QEL_3dPoint& origin, const QEL_3dVector& x, const QEL_3dVector& y);
    QEL_Plane(const QEL_3dPoint& origin, const QEL_3dVector& normal);
    ///@}
    /// Copies take origin and frame.
    ///@{
    QEL_Plane(const QEL_Plane& other) = default;
    QEL_Plane& operator=(const QEL_Plane& other) = default;
    ///@}
    /// Destroys the plane.
    virtual ~QEL_Plane();

    /// Exact comparison of origin and frame.
    ///@{
    bool operator==(const QEL_Plane& other) const;
    bool operator!=(const QEL_Plane& other) const { return !(*this == other); }
    ///@}

    /// Frame from an x direction and a second direction in the plane (Gram-Schmidt). On failure
    /// (a zero or parallel direction) the plane is left as it was and false comes back.
    bool defineByFrame(const QEL_3dPoint& origin, const QEL_3dVector& x, const QEL_3dVector& y);
    /// Frame around a normal; the x axis drops the normal's smallest coordinate. False, the plane
    /// as it was, for a zero normal.
    bool defineByNormal(const QEL_3dPoint& origin, const QEL_3dVector& normal);
    /// defineByFrame(p0, p1 - p0, p2 - p0).
    bool defineByPoints(const QEL_3dPoint& p0, const QEL_3dPoint& p1, const QEL_3dPoint& p2);

    /// The origin, the frame axes and the normal; setOrigin moves the plane, the frame kept.
    ///@{
    const QEL_3dPoint& getOrigin() const { return m_origin; }
    const QEL_3dVector& getXAxis() const { return m_xAxis; }
    const QEL_3dVector& getYAxis() const { return m_yAxis; }
    const QEL_3dVector& getNormal() const { return m_normal; }
    void setOrigin(const QEL_3dPoint& origin) { m_origin = origin; }
    ///@}

    /// The point with plane coordinates (u, v) and, in the second form, height w along the normal.
    ///@{
    QEL_3dPoint getPointAt(double u, double v) const { return m_origin + u * m_xAxis + v * m_yAxis; }
    QEL_3dPoint getPointAt(double u, double v, double w) const
    {
        return m_origin + u * m_xAxis + v * m_yAxis + w * m_normal;
    }
    ///@}
    /// The foot of p, as plane coordinates or as a point; always true, answering also for a plane
    /// that is not valid.
    ///@{
    bool getClosestPoint(const QEL_3dPoint& p, double& u, double& v) const
    {
        const QEL_3dVector d = p - m_origin;
        u = d * m_xAxis;
        v = d * m_yAxis;
        return true;
    }
    bool getClosestPoint(const QEL_3dPoint& p, QEL_3dPoint& q) const;
    ///@}
    /// The distance of p and the signed distance (positive on the side of the normal); the unset
    /// value when the plane is not valid.
    ///@{
    double getDistanceTo(const QEL_3dPoint& p) const;
    double getSignedDistanceTo(const QEL_3dPoint& p) const;
    ///@}
    /// Exchanges the x and y axes and negates the normal (the frame stays right-handed); false,
    /// unchanged, when the normal does not have unit length.
    bool invertNormal();

    /// Unit axes and a right-handed orthonormal frame, within 1.490116119385e-8.
    bool isValid() const;
    /// Maps the origin and the x and y axes and defines the plane by them again, so the normal is
    /// recomputed (a mirror keeps the frame right-handed); the result of that definition.
    bool transform(const QEL_Transformation3d& t);

private:
    QEL_3dPoint m_origin;
    QEL_3dVector m_xAxis;
    QEL_3dVector m_yAxis;
    QEL_3dVector m_normal;
};

QEL_DECLARE_LIST(QEL_Plane)

namespace qel_detail {
constexpr double kUnitTolerance = 1.490116119385e-8;
constexpr double kAngleTolerance = 0.001745329252;

/// |1 - |v|^2| within the unit tolerance.
template <class V>
inline bool hasUnitLength(const V& v)
{
    return std::fabs(1.0 - v.LengthSqr()) <= kUnitTolerance;
}
} // namespace qel_detail
