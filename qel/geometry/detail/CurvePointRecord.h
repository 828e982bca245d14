#pragma once

#include <cstddef>

#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Unset.h"

class QEL_Curve1dPoint;

namespace qel_detail {

/// The value record of a curve point, written once for one, two and three dimensions: a position,
/// four derivatives with respect to the curve parameter (valid up to the depth) and the one-sided
/// limit they were taken in. Traits name the point and vector types (double for scalar curves)
/// and the few operations that differ between them:
///   Point, Vector, dimension,
///   unsetPoint(), unsetVector(), firstAxis(),
///   loadPoint(const double*), loadVector(const double*),
///   unit(Vector) (the normalised vector; the sign for scalars),
///   normalFormFactor(Vector d1) (phi' of the change to the normal form: 1/|d1|; 1/d1 for
///   scalars, which reverses a decreasing function),
///   averageDirection(Vector a, Vector b, double w) (the common direction of an average).
/// Vector arithmetic goes through the operators (+, -, scaling, * as dot product), which double
/// has too.
template <class Derived, class Traits>
class CurvePointRecord {
public:
    using Point = typename Traits::Point;
    using Vector = typename Traits::Vector;

    /// An empty record: depth 0, unset position, d1 the first axis, the higher derivatives zero.
    CurvePointRecord();
    /// An empty record of the depth (at most 4), derivatives zero but d1 the first axis.
    explicit CurvePointRecord(std::size_t depth);
    /// As setData.
    CurvePointRecord(std::size_t depth, double const* data, QEL_LimitSide side);
    /// A record of depth 0, 1, 2, 3 or 4 holding the given position and derivatives, side from below.
    ///@{
    explicit CurvePointRecord(Point const& position);
    CurvePointRecord(Point const& position, Vector const& d1);
    CurvePointRecord(Point const& position, Vector const& d1, Vector const& d2);
    CurvePointRecord(Point const& position, Vector const& d1, Vector const& d2, Vector const& d3);
    CurvePointRecord(Point const& position, Vector const& d1, Vector const& d2, Vector const& d3,
                     Vector const& d4);
    ///@}
    /// A copy takes no limit side (the copy's side is 0); assignment takes it. Neither carries
    /// the direction cache.
    ///@{
    CurvePointRecord(const CurvePointRecord& other);
    CurvePointRecord& operator=(const CurvePointRecord& other);
    ///@}
    /// Destroys the record.
    ~CurvePointRecord() = default;

    /// The position, writable or as a copy; the unset point for an empty record.
    ///@{
    Point& Position() { return m_position; }
    Point Position() const { return m_position; }
    ///@}
    /// d_k for k = 1..4. Any other k gives the unset vector; the writable form hands out the
    /// direction cache set to it, so writing through it changes no derivative.
    ///@{
    Vector& Derivative(std::size_t k);
    Vector Derivative(std::size_t k) const;
    ///@}

    /// The depth; for depth 0, -1 for an empty record (unset position) and 0 otherwise.
    int getDerivativeDepth() const;
    /// Sets the depth, at most 4, keeping the stored derivatives.
    void setDerivativeDepth(std::size_t depth);
    /// The one-sided limit the derivatives were taken in; the setter stores it as given.
    ///@{
    QEL_LimitSide getLimitSide() const { return m_side; }
    void setLimitSide(QEL_LimitSide side) { m_side = side; }
    ///@}
    /// Loads an evaluation array (position, then one block per derivative). Null data empties
    /// the record; derivatives above the new depth keep their values.
    void setData(std::size_t depth, double const* data, QEL_LimitSide side);
    /// Empties the record: depth 0, unset position, d1 the first axis, the higher derivatives
    /// zero, side from below.
    void reset();
    /// Whether the depth is at least 1 and |d1|^2 reaches 1e-12.
    bool isRegular() const;

    /// Depth, derivatives up to the depth and side; the position is not compared.
    ///@{
    bool operator==(const Derived& other) const;
    bool operator!=(const Derived& other) const { return !(*this == other); }
    ///@}

    /// The unit direction of travel; at a singular point the first non-vanishing higher
    /// derivative, with the sign the limit side gives it. The unset vector when there is none.
    Vector getDirection() const;

    /// Re-expresses the derivatives for the parameter change t = phi(s) with phi' = a1, ...,
    /// phi'''' = a4 (Faa di Bruno). All four are rewritten; depth, position and side stay.
    void applyTrafo(double const& a1, double const& a2 = 0.0, double const& a3 = 0.0,
                    double const& a4 = 0.0);
    /// The same with the derivatives of f, as far as f's stored depth reaches.
    void applyTrafo(QEL_Curve1dPoint const& f);
    /// To unit speed with higher derivatives orthogonal to d1 (regular records only; others stay
    /// as they are).
    void normalize();
    /// The derivatives for the reversed parameter: d1 and d3 change sign; depth, position and side
    /// stay.
    void revert();

    /// The parameter step whose leading-order image is v: (v . d1) / |d1|^2 at a regular point,
    /// else by the first non-vanishing higher derivative; the unset value for depth 0, 0 where no
    /// derivative gives a direction.
    double getImage(Vector const& v) const;
    /// The parameter change phi for which this record composed with phi matches other along d1,
    /// to the smaller depth of the two.
    QEL_Curve1dPoint getImage(Derived const& other) const;
    /// The term f^(k) d1 of the k-th derivative of C(f(s)) (k = 1..4); the zero vector when k, this
    /// record's depth or f's depth does not reach.
    Vector getLinearPart(std::size_t k, QEL_Curve1dPoint const& f) const;
    /// The other terms of the k-th derivative of C(f(s)) (k = 2..4), those of d2 to d4; the zero
    /// vector when k, this record's depth or f's depth does not reach.
    Vector getNonLinearPart(std::size_t k, QEL_Curve1dPoint const& f) const;
    /// This record taken at t = f(s): the record of C(f(s)).
    Derived getCurvePoint(QEL_Curve1dPoint const& f) const;

protected:
    /// The records of other dimensions read the scalar record's derivatives directly.
    template <class, class>
    friend class CurvePointRecord;

    static constexpr std::size_t MAX_DEPTH = 4;
    /// Squared length a first derivative or direction candidate must reach to count as regular.
    static constexpr double m_tolerance = 1e-12;

    const Vector& derivativeRef(std::size_t k) const;
    /// Fills the direction cache; see getDirection.
    void eval_direction() const;

    std::size_t m_depth;
    Point m_position;
    Vector m_d1;
    Vector m_d2;
    Vector m_d3;
    Vector m_d4;
    QEL_LimitSide m_side;
    mutable Vector m_direction;
    mutable bool m_regular;
    /// Length of the higher derivative that gave the direction; unset when d1 gave it.
    mutable double m_directionLength;
};

/// What the planar and space records add: the curvature vector and its derivatives, and the
/// re-expression in the parameter of another record.
template <class Derived, class Traits>
class FrameCurvePointRecord : public CurvePointRecord<Derived, Traits> {
    using Base = CurvePointRecord<Derived, Traits>;

public:
    using typename Base::Point;
    using typename Base::Vector;
    using Base::Base;
    using Base::getCurvePoint;

    /// K = (d1 x d2) x d1 / |d1|^4 and its derivatives with respect to t, up to order 2. Needs
    /// k + 2 <= depth and a regular d1, else the unset vector.
    ///@{
    Vector getCurvatureVector() const { return getCurvatureVectorDerivative(0); }
    Vector getCurvatureVectorDerivative(std::size_t k) const;
    ///@}
    /// This record re-expressed in the parameter of other.
    Derived getCurvePoint(Derived const& other) const;
};

/// The average of two records with weight w on b; mode 1 takes a's parameter, mode 2 b's, any
/// other mode brings both to unit speed along their common direction. Align turns the copies
/// A and B so that their first derivatives lie on one line (nothing for scalars).
template <class Traits, class Record, class Align>
Record averageCurvePoints(Record const& a, Record const& b, double w, int mode, Align align);

} // namespace qel_detail
