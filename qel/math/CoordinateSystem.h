#pragma once

// Affine frames of the plane and of space: an origin and axes that need be neither orthogonal nor
// of unit length. They convert between global coordinates and coordinates relative to the frame.

#include "qel/foundation/List.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"

class QEL_Transformation2d;
class QEL_Transformation3d;

namespace qel_detail {

/// F is the frame class, N the dimension.
template <class F, class P, class V, int N>
class AffineFrame {
public:
    /// A regular frame has a determinant of magnitude above this.
    static constexpr double REGULARITY_THRESHOLD = 1.490116119385e-8;

    /// Exact comparison of the origin and the axes in order.
    ///@{
    bool operator==(const F& other) const
    {
        if (this == &other)
            return true;
        if (m_origin != other.m_origin)
            return false;
        for (std::size_t i = 0; i < N; ++i) {
            if (m_axes[i] != other.m_axes[i])
                return false;
        }
        return true;
    }
    bool operator!=(const F& other) const { return !(*this == other); }
    ///@}

    /// Axis i, writable or read-only; i must be below the dimension; it is not checked.
    ///@{
    V& Axis(std::size_t i) { return m_axes[i]; }
    const V& Axis(std::size_t i) const { return m_axes[i]; }
    ///@}
    /// The origin, writable or as a copy.
    ///@{
    P& Origin() { return m_origin; }
    P Origin() const { return m_origin; }
    ///@}

    /// The global point of local coordinates.
    P getPoint(const P& local) const
    {
        P p = m_origin;
        for (std::size_t i = 0; i < N; ++i)
            p += local[i] * m_axes[i];
        return p;
    }
    /// The global vector of local components (the origin left out).
    V getVector(const V& local) const
    {
        V v = local[0] * m_axes[0];
        for (std::size_t i = 1; i < N; ++i)
            v += local[i] * m_axes[i];
        return v;
    }
    /// The local coordinates of a global point; unset coordinates for a degenerate frame.
    P getCoordinates(const P& p) const { return P(static_cast<const F&>(*this).getCoordinates(p - m_origin)); }

protected:
    P m_origin;
    V m_axes[N];
};

} // namespace qel_detail

/// An affine frame of the plane: an origin and two axes, neither orthogonal nor of unit length of
/// necessity; converts between global and local coordinates.
class QEL_CoordinateSystem2d : public qel_detail::AffineFrame<QEL_CoordinateSystem2d, QEL_2dPoint, QEL_2dVector, 2> {
    using Base = qel_detail::AffineFrame<QEL_CoordinateSystem2d, QEL_2dPoint, QEL_2dVector, 2>;

public:
    /// Origin (0, 0), axes (1, 0) and (0, 1).
    QEL_CoordinateSystem2d() : QEL_CoordinateSystem2d(QEL_2dPoint::Origin, QEL_2dVector::XAxis, QEL_2dVector::YAxis) {}
    /// Origin and axes as given.
    QEL_CoordinateSystem2d(const QEL_2dPoint& origin, const QEL_2dVector& axis0, const QEL_2dVector& axis1)
    {
        m_origin = origin;
        m_axes[0] = axis0;
        m_axes[1] = axis1;
    }

    using Base::getCoordinates;
    /// The local components of a global vector, by Cramer's rule; the unset vector when
    /// |cross(axis0, axis1)| is not above the threshold.
    QEL_2dVector getCoordinates(const QEL_2dVector& v) const;
    /// Whether |cross(axis0, axis1)| is above the threshold.
    bool isRegular() const { return std::fabs(CrossProduct(m_axes[0], m_axes[1])) > REGULARITY_THRESHOLD; }
    /// Maps the origin as a point and the axes as vectors (neither normalized nor made
    /// orthogonal); always true.
    bool transform(const QEL_Transformation2d& t);
};

/// An affine frame of space: an origin and three axes, neither orthogonal nor of unit length of
/// necessity; converts between global and local coordinates.
class QEL_CoordinateSystem3d : public qel_detail::AffineFrame<QEL_CoordinateSystem3d, QEL_3dPoint, QEL_3dVector, 3> {
    using Base = qel_detail::AffineFrame<QEL_CoordinateSystem3d, QEL_3dPoint, QEL_3dVector, 3>;

public:
    /// Origin (0, 0, 0), axes (1, 0, 0), (0, 1, 0), (0, 0, 1).
    QEL_CoordinateSystem3d()
        : QEL_CoordinateSystem3d(QEL_3dPoint::Origin, QEL_3dVector::XAxis, QEL_3dVector::YAxis, QEL_3dVector::ZAxis)
    {
    }
    /// Origin and axes as given.
    QEL_CoordinateSystem3d(const QEL_3dPoint& origin, const QEL_3dVector& axis0, const QEL_3dVector& axis1,
                           const QEL_3dVector& axis2)
    {
        m_origin = origin;
        m_axes[0] = axis0;
        m_axes[1] = axis1;
        m_axes[2] = axis2;
    }

    using Base::getCoordinates;
    /// The local components of a global vector: adjugate over the determinant; the unset vector
    /// when |Spat()| is not above the threshold.
    QEL_3dVector getCoordinates(const QEL_3dVector& v) const;
    /// The determinant of the axes as columns: axis0 . (axis1 x axis2).
    double Spat() const { return TripleProduct(m_axes[0], m_axes[1], m_axes[2]); }
    /// Whether |Spat()| is above the threshold.
    bool isRegular() const { return std::fabs(Spat()) > REGULARITY_THRESHOLD; }
    /// Whether Spat() is positive.
    bool isRightHanded() const { return Spat() > 0; }
    /// Maps the origin as a point and the axes as vectors (neither normalized nor made
    /// orthogonal); always true.
    bool transform(const QEL_Transformation3d& t);
};

QEL_DECLARE_LIST(QEL_CoordinateSystem2d)
QEL_DECLARE_LIST(QEL_CoordinateSystem3d)
