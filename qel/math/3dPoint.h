#pragma once

// Double-precision points and vectors of space: plain values laid out as three doubles.

#include "qel/foundation/List.h"
#include "qel/math/detail/CoordinateTuple.h"

class QEL_3dVector;

/// A double-precision point of space: a plain value with public coordinates x, y, z; the
/// difference of two points is a QEL_3dVector.
class QEL_3dPoint : public qel_detail::PointTuple<QEL_3dPoint, QEL_3dVector, double, 3> {
    using Base = qel_detail::PointTuple<QEL_3dPoint, QEL_3dVector, double, 3>;

public:
    using Base::Base;
    using Base::operator=;

    /// The origin, and the unset point (every coordinate the unset value) that failed
    /// evaluations write.
    ///@{
    static const QEL_3dPoint Origin;
    static const QEL_3dPoint Unset;
    ///@}
};

/// A double-precision vector of space: a plain value with public coordinates x, y, z.
class QEL_3dVector : public qel_detail::SpaceVector<QEL_3dVector, QEL_3dPoint, double> {
    using Base = qel_detail::SpaceVector<QEL_3dVector, QEL_3dPoint, double>;

public:
    using Base::Base;
    using Base::operator=;

    /// The zero vector, the unset vector (every coordinate the unset value) and the unit axes.
    ///@{
    static const QEL_3dVector Zero;
    static const QEL_3dVector Unset;
    static const QEL_3dVector XAxis;
    static const QEL_3dVector YAxis;
    static const QEL_3dVector ZAxis;
    ///@}
};

inline constexpr QEL_3dPoint QEL_3dPoint::Origin{0.0, 0.0, 0.0};
inline constexpr QEL_3dPoint QEL_3dPoint::Unset{QEL_UNSET, QEL_UNSET, QEL_UNSET};
inline constexpr QEL_3dVector QEL_3dVector::Zero{0.0, 0.0, 0.0};
inline constexpr QEL_3dVector QEL_3dVector::Unset{QEL_UNSET, QEL_UNSET, QEL_UNSET};
inline constexpr QEL_3dVector QEL_3dVector::XAxis{1.0, 0.0, 0.0};
inline constexpr QEL_3dVector QEL_3dVector::YAxis{0.0, 1.0, 0.0};
inline constexpr QEL_3dVector QEL_3dVector::ZAxis{0.0, 0.0, 1.0};

/// Sets p to the unset point.
inline void unset(QEL_3dPoint& p) { p = QEL_3dPoint::Unset; }

/// The Euclidean distance of a and b and its square.
///@{
inline double Dist(const QEL_3dPoint& a, const QEL_3dPoint& b) { return a.Dist(b); }
inline double DistSqr(const QEL_3dPoint& a, const QEL_3dPoint& b) { return a.DistSqr(b); }
///@}

/// The cross product a x b.
inline QEL_3dVector CrossProduct(const QEL_3dVector& a, const QEL_3dVector& b)
{
    return qel_detail::crossProduct3(a, b);
}
/// a . (b x c)
inline double TripleProduct(const QEL_3dVector& a, const QEL_3dVector& b, const QEL_3dVector& c)
{
    return a * CrossProduct(b, c);
}

QEL_DECLARE_LIST(QEL_3dPoint)
QEL_DECLARE_LIST(QEL_3dVector)
QEL_DECLARE_LIST(ListOfQEL_3dPoint)
QEL_DECLARE_LIST(ListOfQEL_3dVector)
