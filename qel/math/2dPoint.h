#pragma once

// Double-precision points and vectors of the plane (surface parameters, trim curves): plain
// values laid out as two doubles.

#include "qel/foundation/List.h"
#include "qel/math/detail/CoordinateTuple.h"

class QEL_2dVector;

/// A double-precision point of the plane: a plain value with public coordinates x, y; the
/// difference of two points is a QEL_2dVector.
class QEL_2dPoint : public qel_detail::PlanePoint<QEL_2dPoint, QEL_2dVector, double, double> {
    using Base = qel_detail::PlanePoint<QEL_2dPoint, QEL_2dVector, double, double>;

public:
    using Base::Base;
    using Base::operator=;

    /// The origin, and the unset point (every coordinate the unset value) that failed
    /// evaluations write.
    ///@{
    static const QEL_2dPoint Origin;
    static const QEL_2dPoint Unset;
    ///@}
};

/// A double-precision vector of the plane: a plain value with public coordinates x, y.
class QEL_2dVector : public qel_detail::PlaneVector<QEL_2dVector, QEL_2dPoint, double, double> {
    using Base = qel_detail::PlaneVector<QEL_2dVector, QEL_2dPoint, double, double>;

public:
    using Base::Base;
    using Base::operator=;

    /// The zero vector, the unset vector (every coordinate the unset value) and the unit axes.
    ///@{
    static const QEL_2dVector Zero;
    static const QEL_2dVector Unset;
    static const QEL_2dVector XAxis;
    static const QEL_2dVector YAxis;
    ///@}
};

inline constexpr QEL_2dPoint QEL_2dPoint::Origin{0.0, 0.0};
inline constexpr QEL_2dPoint QEL_2dPoint::Unset{QEL_UNSET, QEL_UNSET};
inline constexpr QEL_2dVector QEL_2dVector::Zero{0.0, 0.0};
inline constexpr QEL_2dVector QEL_2dVector::Unset{QEL_UNSET, QEL_UNSET};
inline constexpr QEL_2dVector QEL_2dVector::XAxis{1.0, 0.0};
inline constexpr QEL_2dVector QEL_2dVector::YAxis{0.0, 1.0};

/// Sets p to the unset point.
inline void unset(QEL_2dPoint& p) { p = QEL_2dPoint::Unset; }

/// The Euclidean distance of a and b and its square.
///@{
inline double Dist(const QEL_2dPoint& a, const QEL_2dPoint& b) { return a.Dist(b); }
inline double DistSqr(const QEL_2dPoint& a, const QEL_2dPoint& b) { return a.DistSqr(b); }
///@}

/// The scalar a.x b.y - a.y b.x: positive when b lies counterclockwise of a.
inline double CrossProduct(const QEL_2dVector& a, const QEL_2dVector& b)
{
    return qel_detail::crossProduct2(a, b);
}

QEL_DECLARE_LIST(QEL_2dPoint)
QEL_DECLARE_LIST(QEL_2dVector)
QEL_DECLARE_LIST(ListOfQEL_2dPoint)
