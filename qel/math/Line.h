#pragma once

// Infinite straight lines of the plane and of space: an origin and a unit direction.

#include "qel/foundation/List.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Plane.h"

class QEL_Transformation2d;
class QEL_Transformation3d;

namespace qel_detail {

/// What the lines of both dimensions share; L is the line class.
template <class L, class P, class V>
class StraightLine {
public:
    /// Origin a, direction b - a normalized (two equal points give a line that is not valid).
    StraightLine(const P& a, const P& b) : m_origin(a), m_direction(b - a) { m_direction.normalize(); }
    /// Origin and direction, normalized (a zero direction gives a line that is not valid).
    StraightLine(const P& origin, const V& direction) : m_origin(origin), m_direction(direction)
    {
        m_direction.normalize();
    }
    /// Copies take origin and direction.
    ///@{
    StraightLine(const StraightLine&) = default;
    StraightLine& operator=(const StraightLine&) = default;
    ///@}
    /// Destroys the line.
    virtual ~StraightLine() = default;

    /// Exact comparison of origin and direction: a reversed line differs.
    ///@{
    bool operator==(const L& other) const { return m_origin == other.m_origin && m_direction == other.m_direction; }
    bool operator!=(const L& other) const { return !(*this == other); }
    ///@}

    /// Sets the origin, or the direction normalized (zero makes the line not valid).
    ///@{
    void setOrigin(const P& origin) { m_origin = origin; }
    void setDirection(const V& direction)
    {
        m_direction = direction;
        m_direction.normalize();
    }
    ///@}
    /// The origin and the unit direction.
    ///@{
    P getOrigin() { return m_origin; }
    const P& getOrigin() const { return m_origin; }
    V getDirection() { return m_direction; }
    const V& getDirection() const { return m_direction; }
    ///@}

    /// The direction has unit length within tolerance; the origin is not tested.
    bool isValid() const { return hasUnitLength(m_direction); }

    /// The point at distance t from the origin along the direction.
    P getPointAt(double t) const { return m_origin + t * m_direction; }
    /// The foot of the perpendicular from p, as parameter or point; false, output untouched, for a
    /// line that is not valid.
    ///@{
    bool getClosestPoint(const P& p, double& t) const
    {
        if (!isValid())
            return false;
        t = (p - m_origin) * m_direction;
        return true;
    }
    bool getClosestPoint(const P& p, P& q) const
    {
        double t;
        if (!getClosestPoint(p, t))
            return false;
        q = getPointAt(t);
        return true;
    }
    ///@}
    /// Reverses the direction; false for a line that is not valid.
    bool invertDirection()
    {
        if (!isValid())
            return false;
        m_direction.negate();
        return true;
    }

protected:
    P m_origin;
    V m_direction;
};

/// Parameters s on a and t on b of the closest points of two lines. Parallel lines meet in the
/// middle between the projections of their origins.
template <class L>
bool closestLineParameters(const L& a, const L& b, double& s, double& t)
{
    if (!a.isValid() || !b.isValid())
        return false;
    const auto w = b.getOrigin() - a.getOrigin();
    const auto& d1 = a.getDirection();
    const auto& d2 = b.getDirection();
    const double A = d1 * d1;
    const double B = d1 * d2;
    const double C = d2 * d2;
    const double D = C * A - B * B;
    if (D < kUnitTolerance) {
        s = (w * d1) * 0.5;
        t = (w * d2) * -0.5;
    } else if (w.LengthSqr() < kUnitTolerance) {
        s = t = 0;
    } else {
        s = w * (C * d1 - B * d2) / D;
        t = w * (B * d1 - A * d2) / D;
    }
    return true;
}

template <class L, class P>
bool closestLinePoints(const L& a, const L& b, P& p, P& q)
{
    double s, t;
    if (!closestLineParameters(a, b, s, t))
        return false;
    p = a.getPointAt(s);
    q = b.getPointAt(t);
    return true;
}

} // namespace qel_detail

/// An infinite straight line of the plane: an origin and a unit direction, parametrised by the
/// distance from the origin.
class QEL_Line2d : public qel_detail::StraightLine<QEL_Line2d, QEL_2dPoint, QEL_2dVector> {
    using Base = qel_detail::StraightLine<QEL_Line2d, QEL_2dPoint, QEL_2dVector>;

public:
    using Base::Base;
    /// Origin (0, 0), direction (1, 0).
    QEL_Line2d() : Base(QEL_2dPoint::Origin, QEL_2dVector::XAxis) {}
    /// Destroys the line.
    ~QEL_Line2d() override;

    /// The direction turned a quarter counterclockwise.
    QEL_2dVector getNormal() const { return QEL_2dVector(-m_direction.y, m_direction.x); }
    /// The signed distance of p, positive on the left of the direction; the unset value when not
    /// valid.
    double getSignedDistanceTo(const QEL_2dPoint& p) const { return isValid() ? (p - m_origin) * getNormal() : QEL_UNSET; }
    /// The distance of p; the unset value when not valid.
    double getDistanceTo(const QEL_2dPoint& p) const { return isValid() ? std::fabs((p - m_origin) * getNormal()) : QEL_UNSET; }
    /// The point where the two lines cross; false, q untouched, for lines that are not valid or
    /// parallel within 0.1 degree.
    bool getIntersectionPoint(const QEL_Line2d& other, QEL_2dPoint& q) const;
    /// Maps the origin and the direction (normalized again); false for a line that is not valid
    /// (its origin is mapped all the same) or a direction mapped to zero.
    bool transform(const QEL_Transformation2d& t);
};

/// An infinite straight line of space: an origin and a unit direction, parametrised by the
/// distance from the origin.
class QEL_Line3d : public qel_detail::StraightLine<QEL_Line3d, QEL_3dPoint, QEL_3dVector> {
    using Base = qel_detail::StraightLine<QEL_Line3d, QEL_3dPoint, QEL_3dVector>;

public:
    using Base::Base;
    /// Origin (0, 0, 0), direction (0, 0, 1).
    QEL_Line3d() : Base(QEL_3dPoint::Origin, QEL_3dVector::ZAxis) {}
    /// Destroys the line.
    ~QEL_Line3d() override;

    /// The distance of p; the unset value when not valid.
    double getDistanceTo(const QEL_3dPoint& p) const
    {
        double t;
        return getClosestPoint(p, t) ? p.Dist(getPointAt(t)) : QEL_UNSET;
    }
    /// The point where the line meets the plane; false, q untouched, for a line or plane that is
    /// not valid, or a direction within 0.1 degree of the plane.
    bool getIntersectionPoint(const QEL_Plane& plane, QEL_3dPoint& q) const;
    /// Maps the origin and the direction (normalized again); false for a line that is not valid
    /// (its origin is mapped all the same) or a direction mapped to zero.
    bool transform(const QEL_Transformation3d& t);
};

/// The closest points of two lines, as parameters s on a and t on b or as points; parallel lines
/// meet in the middle between the projections of their origins. False, outputs untouched, when
/// either line is not valid.
///@{
inline bool getClosestPoints(const QEL_Line2d& a, const QEL_Line2d& b, double& s, double& t)
{
    return qel_detail::closestLineParameters(a, b, s, t);
}
inline bool getClosestPoints(const QEL_Line2d& a, const QEL_Line2d& b, QEL_2dPoint& p, QEL_2dPoint& q)
{
    return qel_detail::closestLinePoints(a, b, p, q);
}
inline bool getClosestPoints(const QEL_Line3d& a, const QEL_Line3d& b, double& s, double& t)
{
    return qel_detail::closestLineParameters(a, b, s, t);
}
inline bool getClosestPoints(const QEL_Line3d& a, const QEL_Line3d& b, QEL_3dPoint& p, QEL_3dPoint& q)
{
    return qel_detail::closestLinePoints(a, b, p, q);
}
///@}

QEL_DECLARE_LIST(QEL_Line2d)
QEL_DECLARE_LIST(QEL_Line3d)
