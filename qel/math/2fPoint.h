#pragma once

// Single-precision points and vectors of the plane (texture and display coordinates): plain
// values laid out as two floats.

#include "qel/foundation/List.h"
#include "qel/math/detail/CoordinateTuple.h"

class QEL_2fVector;

/// Rotation takes a double angle and computes in double; everything else is float.
/// A float-precision point of the plane: a plain value with public coordinates x, y; the
/// difference of two points is a QEL_2fVector.
class QEL_2fPoint : public qel_detail::PlanePoint<QEL_2fPoint, QEL_2fVector, float, double> {
    using Base = qel_detail::PlanePoint<QEL_2fPoint, QEL_2fVector, float, double>;

public:
    using Base::Base;
    using Base::operator=;

    /// The origin, and the unset point (every coordinate the unset value) that failed
    /// evaluations write.
    ///@{
    static const QEL_2fPoint Origin;
    static const QEL_2fPoint Unset;
    ///@}
};

/// A float-precision vector of the plane: a plain value with public coordinates x, y.
class QEL_2fVector : public qel_detail::PlaneVector<QEL_2fVector, QEL_2fPoint, float, float> {
    using Base = qel_detail::PlaneVector<QEL_2fVector, QEL_2fPoint, float, float>;

public:
    using Base::Base;
    using Base::operator=;

    /// The zero vector, the unset vector (every coordinate the unset value) and the unit axes.
    ///@{
    static const QEL_2fVector Zero;
    static const QEL_2fVector Unset;
    static const QEL_2fVector XAxis;
    static const QEL_2fVector YAxis;
    ///@}

    /// Direction tests within the angle tolerance tol (radians): orthogonal, parallel either way;
    /// false when either vector has zero length.
    /// The cosine is computed in float; the bounds of the orthogonal and parallel decisions are
    /// those of double precision, their final comparisons are made in double.
    ///@{
    bool isOrthogonal(const QEL_2fVector& other, float tol) const
    {
        float c;
        if (!cosineTo(other, c))
            return false;
        if (std::fabs(c) <= kDoubleEpsilon)
            return true;
        return std::fabs(static_cast<double>(std::acos(c)) - qel_detail::halfPiOf<double>()) <= tol;
    }
    bool isParallel(const QEL_2fVector& other, float tol) const
    {
        float c;
        if (!cosineTo(other, c))
            return false;
        const double wide = c;
        const double bound = 1.0 - std::numeric_limits<double>::epsilon();
        if (wide <= -bound || wide >= bound)
            return true;
        const double halfPi = qel_detail::halfPiOf<double>();
        return std::fabs(static_cast<double>(std::acos(c)) - halfPi) >= halfPi - tol;
    }
    ///@}
    /// Entirely in float, inherited.
    using Base::isParallelWithSameOrientation;

private:
    static constexpr float kDoubleEpsilon = static_cast<float>(std::numeric_limits<double>::epsilon());
};

inline constexpr QEL_2fPoint QEL_2fPoint::Origin{0.0f, 0.0f};
inline constexpr QEL_2fPoint QEL_2fPoint::Unset{QEL_UNSET_FLOAT, QEL_UNSET_FLOAT};
inline constexpr QEL_2fVector QEL_2fVector::Zero{0.0f, 0.0f};
inline constexpr QEL_2fVector QEL_2fVector::Unset{QEL_UNSET_FLOAT, QEL_UNSET_FLOAT};
inline constexpr QEL_2fVector QEL_2fVector::XAxis{1.0f, 0.0f};
inline constexpr QEL_2fVector QEL_2fVector::YAxis{0.0f, 1.0f};

/// The scalar a.x b.y - a.y b.x: positive when b lies counterclockwise of a.
inline float CrossProduct(const QEL_2fVector& a, const QEL_2fVector& b)
{
    return qel_detail::crossProduct2(a, b);
}

QEL_DECLARE_LIST(QEL_2fPoint)
QEL_DECLARE_LIST(QEL_2fVector)
