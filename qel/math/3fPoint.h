#pragma once

// Single-precision points and vectors of space (mesh vertices, display data): plain values laid
// out as three floats. All arithmetic is done in float.

#include "qel/foundation/List.h"
#include "qel/math/detail/CoordinateTuple.h"

class QEL_3fVector;

/// A float-precision point of space: a plain value with public coordinates x, y, z; the
/// difference of two points is a QEL_3fVector.
class QEL_3fPoint : public qel_detail::PointTuple<QEL_3fPoint, QEL_3fVector, float, 3> {
    using Base = qel_detail::PointTuple<QEL_3fPoint, QEL_3fVector, float, 3>;

public:
    using Base::Base;
    using Base::operator=;

    /// The origin. There is no Unset point in this precision.
    static const QEL_3fPoint Origin;
};

/// A float-precision vector of space: a plain value with public coordinates x, y, z.
class QEL_3fVector : public qel_detail::SpaceVector<QEL_3fVector, QEL_3fPoint, float> {
    using Base = qel_detail::SpaceVector<QEL_3fVector, QEL_3fPoint, float>;

public:
    using Base::Base;
    using Base::operator=;

    /// The zero vector, the unset vector (every coordinate the unset value) and the unit axes.
    ///@{
    static const QEL_3fVector Zero;
    static const QEL_3fVector Unset;
    static const QEL_3fVector XAxis;
    static const QEL_3fVector YAxis;
    static const QEL_3fVector ZAxis;
    ///@}
};

inline constexpr QEL_3fPoint QEL_3fPoint::Origin{0.0f, 0.0f, 0.0f};
inline constexpr QEL_3fVector QEL_3fVector::Zero{0.0f, 0.0f, 0.0f};
inline constexpr QEL_3fVector QEL_3fVector::Unset{QEL_UNSET_FLOAT, QEL_UNSET_FLOAT, QEL_UNSET_FLOAT};
inline constexpr QEL_3fVector QEL_3fVector::XAxis{1.0f, 0.0f, 0.0f};
inline constexpr QEL_3fVector QEL_3fVector::YAxis{0.0f, 1.0f, 0.0f};
inline constexpr QEL_3fVector QEL_3fVector::ZAxis{0.0f, 0.0f, 1.0f};

/// The cross product a x b.
inline QEL_3fVector CrossProduct(const QEL_3fVector& a, const QEL_3fVector& b)
{
    return qel_detail::crossProduct3(a, b);
}
/// a . (b x c)
inline float TripleProduct(const QEL_3fVector& a, const QEL_3fVector& b, const QEL_3fVector& c)
{
    return a * CrossProduct(b, c);
}

QEL_DECLARE_LIST(QEL_3fPoint)
QEL_DECLARE_LIST(QEL_3fVector)
