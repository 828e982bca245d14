#pragma once

// The arithmetic shared by the point and vector classes, written once for both precisions and
// both dimensions. The public classes derive from these templates and add nothing to their
// layout: each is exactly an array of two or three numbers.

#include "qel/math/Unset.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

class QEL_String;

namespace qel_detail {

/// Writes "( c0, c1[, c2] )", after the existing text when append is set, each number in the
/// string class's default form.
void appendCoordinates(QEL_String& text, bool append, const double* coordinates, std::size_t count);

template <class T>
constexpr T unsetOf()
{
    if constexpr (std::is_same_v<T, float>)
        return QEL_UNSET_FLOAT;
    else
        return QEL_UNSET;
}

template <class T>
constexpr T piOf()
{
    return static_cast<T>(3.141592653589793238462643383279502884);
}

template <class T>
constexpr T halfPiOf()
{
    return static_cast<T>(1.570796326794896619231321691639751442);
}

template <class T, int N>
struct CoordinateFields;

template <class T>
struct CoordinateFields<T, 2> {
    /// The coordinates, public.
    T x, y;

    /// Every coordinate 0, or the coordinates as given.
    ///@{
    constexpr CoordinateFields() : x(0), y(0) {}
    constexpr CoordinateFields(T x_, T y_) : x(x_), y(y_) {}
    ///@}
    /// Every index past the first selects the last coordinate: no index is rejected.
    ///@{
    constexpr T& at(std::size_t i) { return i == 0 ? x : y; }
    constexpr T at(std::size_t i) const { return i == 0 ? x : y; }
    ///@}
};

template <class T>
struct CoordinateFields<T, 3> {
    /// The coordinates, public.
    T x, y, z;

    /// Every coordinate 0, or the coordinates as given.
    ///@{
    constexpr CoordinateFields() : x(0), y(0), z(0) {}
    constexpr CoordinateFields(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    ///@}
    /// Every index past the second selects the last coordinate: no index is rejected.
    ///@{
    constexpr T& at(std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr T at(std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }
    ///@}
};

/// Builds an R from f(0), f(1)[, f(2)].
template <class R, int N, class F>
inline R buildCoordinates(F f)
{
    if constexpr (N == 2)
        return R(f(0), f(1));
    else
        return R(f(0), f(1), f(2));
}

/// What every point and vector class has: access, exact comparison, scaling, dot product, length.
/// D is the derived class, T the coordinate type, N the dimension.
template <class D, class T, int N>
class CoordinateTuple : public CoordinateFields<T, N> {
    using Fields = CoordinateFields<T, N>;

public:
    using Fields::Fields;
    /// Every coordinate 0.
    constexpr CoordinateTuple() = default;

    /// A null array gives the zero tuple; otherwise the first N values, converted to T.
    ///@{
    CoordinateTuple(const double* values) { assignFrom(values); }
    CoordinateTuple(const float* values) { assignFrom(values); }
    ///@}

    /// The first N values of the array, converted to T; a null array gives the zero tuple.
    ///@{
    D& operator=(const double* values)
    {
        assignFrom(values);
        return self();
    }
    D& operator=(const float* values)
    {
        assignFrom(values);
        return self();
    }
    ///@}

    /// The coordinates by name (Z only in three dimensions), writable through the non-const forms.
    ///@{
    T& X() { return this->x; }
    T X() const { return this->x; }
    T& Y() { return this->y; }
    T Y() const { return this->y; }
    template <int M = N, std::enable_if_t<M == 3, int> = 0>
    T& Z() { return this->z; }
    template <int M = N, std::enable_if_t<M == 3, int> = 0>
    T Z() const { return this->z; }
    ///@}

    /// Coordinate i (0 x, 1 y, 2 z); the index is not checked.
    ///@{
    T& operator[](std::size_t i) { return this->at(i); }
    T operator[](std::size_t i) const { return this->at(i); }
    ///@}
    /// Coordinate i for an index of any other integer type, not checked either. Other integer
    /// index types would be ambiguous with the built-in subscript of the pointer conversion below.
    ///@{
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, std::size_t>, int> = 0>
    T& operator[](I i) { return this->at(static_cast<std::size_t>(i)); }
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, std::size_t>, int> = 0>
    T operator[](I i) const { return this->at(static_cast<std::size_t>(i)); }
    ///@}

    /// The coordinates as an array: evaluators write results through it.
    ///@{
    operator T*() { return &this->x; }
    operator const T*() const { return &this->x; }
    ///@}

    /// Exact comparison of every coordinate (the unset tuple equals only itself).
    ///@{
    bool operator==(const D& other) const
    {
        if constexpr (N == 2)
            return this->x == other.x && this->y == other.y;
        else
            return this->x == other.x && this->y == other.y && this->z == other.z;
    }
    bool operator!=(const D& other) const
    {
        if constexpr (N == 2)
            return this->x != other.x || this->y != other.y;
        else
            return this->x != other.x || this->y != other.y || this->z != other.z;
    }
    ///@}

    /// Dot product with a point or vector of the same precision and dimension.
    T operator*(const Fields& other) const
    {
        if constexpr (N == 2)
            return this->x * other.x + this->y * other.y;
        else
            return this->x * other.x + this->y * other.y + this->z * other.z;
    }
    /// Every coordinate times s.
    ///@{
    D operator*(T s) const
    {
        return buildCoordinates<D, N>([&](std::size_t i) { return this->at(i) * s; });
    }
    friend D operator*(T s, const D& d) { return d * s; }
    D& operator*=(T s)
    {
        forEach([s](T& c) { c *= s; });
        return self();
    }
    ///@}

    /// The squared Euclidean length and the length (0 for the zero tuple).
    ///@{
    T LengthSqr() const { return *this * *this; }
    T Length() const
    {
        const T lengthSqr = LengthSqr();
        return lengthSqr > 0 ? std::sqrt(lengthSqr) : T(0);
    }
    ///@}

    /// Writes "( x, y, z )" as QEL_String text, replacing it or, with append, after it.
    /// The float classes print their coordinates widened to double.
    void toString(QEL_String& text, bool append) const
    {
        double wide[N];
        for (std::size_t i = 0; i < N; ++i)
            wide[i] = static_cast<double>(this->at(i));
        appendCoordinates(text, append, wide, N);
    }

protected:
    D& self() { return static_cast<D&>(*this); }
    const D& self() const { return static_cast<const D&>(*this); }

    template <class F>
    void forEach(F f)
    {
        f(this->x);
        f(this->y);
        if constexpr (N == 3)
            f(this->z);
    }

    template <class S>
    void assignFrom(const S* values)
    {
        for (std::size_t i = 0; i < N; ++i)
            this->at(i) = values ? static_cast<T>(values[i]) : T(0);
    }

    /// The reciprocal, then N multiplications: the result may differ in the last bit from N divisions.
    D scaledByReciprocal(T s) const { return *this * (T(1) / s); }

    /// The three direction decisions on the cosine c of the angle between two non-zero vectors,
    /// eps the rounding margin at the bounds, tol the angle tolerance.
    ///@{
    static bool isOrthogonalCosine(T c, T eps, T tol)
    {
        if (std::fabs(c) <= eps)
            return true;
        return std::fabs(std::acos(c) - halfPiOf<T>()) <= tol;
    }
    static bool isParallelCosine(T c, T eps, T tol)
    {
        if (c <= -(1 - eps) || c >= 1 - eps)
            return true;
        return std::fabs(std::acos(c) - halfPiOf<T>()) >= halfPiOf<T>() - tol;
    }
    static bool isSameOrientationCosine(T c, T eps, T tol)
    {
        if (c >= 1 - eps)
            return true;
        if (c <= 0)
            return false;
        return std::acos(c) <= tol;
    }
    ///@}
};

/// Points: P the point class, V the vector class of the same precision.
template <class P, class V, class T, int N>
class PointTuple : public CoordinateTuple<P, T, N> {
    using Base = CoordinateTuple<P, T, N>;

public:
    using Base::Base;
    using Base::operator=;

    /// The origin.
    constexpr PointTuple() = default;
    /// The point at the vector's coordinates (the origin plus v).
    ///@{
    PointTuple(const V& v) { copyFrom(v); }
    P& operator=(const V& v)
    {
        copyFrom(v);
        return this->self();
    }
    ///@}

    /// Coordinate-wise sums and differences: point + vector is a point, point - point a vector.
    ///@{
    P operator+(const P& p) const { return sum(p); }
    P operator+(const V& v) const { return sum(v); }
    P operator-(const V& v) const
    {
        return buildCoordinates<P, N>([&](std::size_t i) { return this->at(i) - v.at(i); });
    }
    V operator-(const P& p) const
    {
        return buildCoordinates<V, N>([&](std::size_t i) { return this->at(i) - p.at(i); });
    }
    ///@}
    /// No test: division by 0 gives infinities or NaN.
    P operator/(T s) const { return this->scaledByReciprocal(s); }

    /// In place: the coordinates of a point or vector added or subtracted, or divided by s.
    ///@{
    P& operator+=(const P& p) { return add(p); }
    P& operator+=(const V& v) { return add(v); }
    P& operator-=(const P& p) { return subtract(p); }
    P& operator-=(const V& v) { return subtract(v); }
    P& operator/=(T s) { return this->self() = this->scaledByReciprocal(s); }
    ///@}

    /// The Euclidean distance to p and its square.
    ///@{
    T Dist(const P& p) const { return (*this - p).Length(); }
    T DistSqr(const P& p) const { return (*this - p).LengthSqr(); }
    ///@}

private:
    template <class O>
    void copyFrom(const O& o)
    {
        for (std::size_t i = 0; i < N; ++i)
            this->at(i) = o.at(i);
    }
    template <class O>
    P sum(const O& o) const
    {
        return buildCoordinates<P, N>([&](std::size_t i) { return this->at(i) + o.at(i); });
    }
    template <class O>
    P& add(const O& o)
    {
        for (std::size_t i = 0; i < N; ++i)
            this->at(i) += o.at(i);
        return this->self();
    }
    template <class O>
    P& subtract(const O& o)
    {
        for (std::size_t i = 0; i < N; ++i)
            this->at(i) -= o.at(i);
        return this->self();
    }
};

/// Vectors: V the vector class (with a static constant Unset), P the point class.
template <class V, class P, class T, int N>
class VectorTuple : public CoordinateTuple<V, T, N> {
    using Base = CoordinateTuple<V, T, N>;

public:
    using Base::Base;
    using Base::operator=;

    /// The zero vector.
    constexpr VectorTuple() = default;
    /// The vector from the origin to p.
    ///@{
    VectorTuple(const P& p)
    {
        for (std::size_t i = 0; i < N; ++i)
            this->at(i) = p.at(i);
    }
    V& operator=(const P& p) { return this->self() = V(p); }
    ///@}

    /// Coordinate-wise sums and differences; vector + point is a point.
    ///@{
    V operator+(const V& v) const
    {
        return buildCoordinates<V, N>([&](std::size_t i) { return this->at(i) + v.at(i); });
    }
    P operator+(const P& p) const
    {
        return buildCoordinates<P, N>([&](std::size_t i) { return this->at(i) + p.at(i); });
    }
    V operator-(const V& v) const
    {
        return buildCoordinates<V, N>([&](std::size_t i) { return this->at(i) - v.at(i); });
    }
    ///@}
    /// The opposite vector. No test for Unset here, unlike negate.
    V operator-() const
    {
        return buildCoordinates<V, N>([&](std::size_t i) { return -this->at(i); });
    }
    /// Every coordinate divided by s; the unset vector for s = 0 or an unset vector.
    V operator/(T s) const
    {
        if (s == 0 || isUnset())
            return V::Unset;
        return this->scaledByReciprocal(s);
    }

    /// In place: v added or subtracted; division by s = 0 or of an unset vector changes nothing.
    ///@{
    V& operator+=(const V& v)
    {
        for (std::size_t i = 0; i < N; ++i)
            this->at(i) += v.at(i);
        return this->self();
    }
    V& operator-=(const V& v)
    {
        for (std::size_t i = 0; i < N; ++i)
            this->at(i) -= v.at(i);
        return this->self();
    }
    V& operator/=(T s)
    {
        if (s != 0 && !isUnset())
            this->self() = this->scaledByReciprocal(s);
        return this->self();
    }
    ///@}

    /// The opposite vector, in place or as a copy; an unset vector stays unset.
    ///@{
    V& negate()
    {
        if (!isUnset())
            this->forEach([](T& c) { c = -c; });
        return this->self();
    }
    V negated() const
    {
        V copy(this->self());
        return copy.negate();
    }
    ///@}

    /// An unset vector keeps its coordinates and reports the unset length; a zero vector stays zero.
    V& normalize(T& length)
    {
        if (isUnset()) {
            length = unsetOf<T>();
            return this->self();
        }
        length = this->Length();
        if (length > 0)
            this->forEach([length](T& c) { c /= length; });
        return this->self();
    }
    /// The unit vector, in place or as a copy; see normalize(length).
    ///@{
    V& normalize()
    {
        T length;
        return normalize(length);
    }
    V normalized() const
    {
        V copy(this->self());
        return copy.normalize();
    }
    ///@}

    /// Direction tests within the angle tolerance tol (radians): orthogonal, parallel either way,
    /// parallel with the same orientation; false when either vector has zero length.
    ///@{
    bool isOrthogonal(const V& other, T tol) const
    {
        T c;
        return cosineTo(other, c) && Base::isOrthogonalCosine(c, epsilon(), tol);
    }
    bool isParallel(const V& other, T tol) const
    {
        T c;
        return cosineTo(other, c) && Base::isParallelCosine(c, epsilon(), tol);
    }
    bool isParallelWithSameOrientation(const V& other, T tol) const
    {
        T c;
        return cosineTo(other, c) && Base::isSameOrientationCosine(c, epsilon(), tol);
    }
    ///@}

protected:
    bool isUnset() const { return this->self() == V::Unset; }
    static constexpr T epsilon() { return std::numeric_limits<T>::epsilon(); }

    /// The cosine of the angle to other; false when a length is zero (or NaN).
    bool cosineTo(const V& other, T& c) const
    {
        const T lengths = this->Length() * other.Length();
        if (!(lengths > 0))
            return false;
        c = (*this * other) / lengths;
        return true;
    }
    /// Sine of the signed angle (2D) by the same rule.
    template <class Cross>
    bool sineTo(const V& other, T& s, Cross cross) const
    {
        const T lengths = this->Length() * other.Length();
        if (!(lengths > 0))
            return false;
        s = cross(this->self(), other) / lengths;
        return true;
    }
};

/// Turns (x, y) counterclockwise by angle, computing in C.
template <class T, class C>
inline void rotateCoordinates(T& x, T& y, C angle)
{
    const C c = std::cos(angle);
    const C s = std::sin(angle);
    const C px = x;
    const C py = y;
    x = static_cast<T>(px * c - py * s);
    y = static_cast<T>(py * c + px * s);
}

template <class V>
inline auto crossProduct2(const V& a, const V& b)
{
    return a.x * b.y - a.y * b.x;
}

template <class V>
inline V crossProduct3(const V& a, const V& b)
{
    return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

/// 2D points: rotation in precision C.
template <class P, class V, class T, class C>
class PlanePoint : public PointTuple<P, V, T, 2> {
    using Base = PointTuple<P, V, T, 2>;

public:
    using Base::Base;
    using Base::operator=;

    /// Turned counterclockwise about the origin by angle (radians), in place or as a copy.
    ///@{
    P& rotate(C angle)
    {
        rotateCoordinates(this->x, this->y, angle);
        return this->self();
    }
    P rotated(C angle) const
    {
        P copy(this->self());
        return copy.rotate(angle);
    }
    ///@}
};

/// 2D vectors: rotation in precision C, angles, quarter turn.
template <class V, class P, class T, class C>
class PlaneVector : public VectorTuple<V, P, T, 2> {
    using Base = VectorTuple<V, P, T, 2>;

public:
    using Base::Base;
    using Base::operator=;

    /// Turned counterclockwise by angle (radians), in place or as a copy.
    ///@{
    V& rotate(C angle)
    {
        rotateCoordinates(this->x, this->y, angle);
        return this->self();
    }
    V rotated(C angle) const
    {
        V copy(this->self());
        return copy.rotate(angle);
    }
    ///@}

    /// Unsigned angle in [0, pi]; the bounds are exactly -1 and 1, with no shortcut for right angles.
    /// 0 when either vector has zero length.
    T Angle(const V& other) const
    {
        T c;
        if (!this->cosineTo(other, c))
            return 0;
        if (c <= -1)
            return piOf<T>();
        if (c >= 1)
            return 0;
        return std::acos(c);
    }
    /// Polar angle in (-pi, pi].
    T Angle() const { return std::atan2(this->y, this->x); }

    /// Signed angle from this to other in (-pi, pi], positive counterclockwise; 0 when either
    /// vector has zero length.
    T SignedAngle(const V& other) const
    {
        T s;
        if (!this->sineTo(other, s, crossProduct2<V>))
            return 0;
        if (s <= -1)
            return -halfPiOf<T>();
        if (s >= 1)
            return halfPiOf<T>();
        const T alpha = std::asin(s);
        if (*this * other >= 0)
            return alpha;
        return s >= 0 ? piOf<T>() - alpha : -piOf<T>() - alpha;
    }

    /// The vector turned a quarter counterclockwise.
    V perpendicular() const { return V(-this->y, this->x); }
};

/// 3D vectors.
template <class V, class P, class T>
class SpaceVector : public VectorTuple<V, P, T, 3> {
    using Base = VectorTuple<V, P, T, 3>;

public:
    using Base::Base;
    using Base::operator=;
    using Base::operator*=;

    /// Coordinate-wise product (neither dot nor cross product).
    V& operator*=(const V& v)
    {
        this->x *= v.x;
        this->y *= v.y;
        this->z *= v.z;
        return this->self();
    }

    /// Angle in [0, pi], with margins of one rounding unit at 0, pi/2 and pi; 0 when either vector
    /// has zero length.
    T Angle(const V& other) const
    {
        T c;
        if (!this->cosineTo(other, c))
            return 0;
        const T eps = Base::epsilon();
        if (c <= -(1 - eps))
            return piOf<T>();
        if (c >= 1 - eps)
            return 0;
        if (std::fabs(c) <= eps)
            return halfPiOf<T>();
        return std::acos(c);
    }

    /// Drops the coordinate of smallest magnitude (ties: x before y before z) and swaps the other
    /// two with one sign change. Not normalized.
    V perpendicular() const
    {
        const T ax = std::fabs(this->x);
        const T ay = std::fabs(this->y);
        const T az = std::fabs(this->z);
        int k;
        if (ay >= ax)
            k = az >= ax ? 0 : 2;
        else
            k = az >= ay ? 1 : 2;
        if (k == 0)
            return V(0, this->z, -this->y);
        if (k == 1)
            return V(this->z, 0, -this->x);
        return V(this->y, -this->x, 0);
    }
};

} // namespace qel_detail
