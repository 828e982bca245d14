#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"

class QEL_Geometry_ptr;

namespace qel_detail {

/// The clothoid segment of one dimension, written once: P(t) = center + C(t) X + S(t) Y for the
/// clothoid parameter t over the limits, reached from the curve parameter over the domain by the
/// affine map between the two. T names the dimension:
///   Interface, Self, Point, Vector, Box, Trafo, NurbsPtr, dimension.
/// The core evaluator (evaluate2d/3d) is the concrete class's, since its name differs by dimension.
/// The object keeps no caches: every query uses local storage only.
template <class T>
class ClothoidShell : public T::Interface {
public:
    using Interface = typename T::Interface;
    using Self = typename T::Self;
    using Point = typename T::Point;
    using Vector = typename T::Vector;
    using Box = typename T::Box;
    using Trafo = typename T::Trafo;
    using NurbsPtr = typename T::NurbsPtr;

    /// The spiral for t in [-1, 1] along the unit axes.
    ClothoidShell();
    /// Copies of every field, the snap tolerance included.
    ///@{
    ClothoidShell(const ClothoidShell& other);
    ClothoidShell& operator=(const ClothoidShell& other);
    ///@}
    /// The fields as given, unchecked; the default snap tolerance.
    ClothoidShell(Point const& center, Vector const& xAxis, Vector const& yAxis, QEL_Interval const& limits,
                  QEL_Interval const& domain);

    /// The centre and the two axes, read-only or writable (a write is not checked: see isValid).
    ///@{
    Point const& getCenter() const { return m_center; }
    Point& getCenter() { return m_center; }
    Vector const& getXAxis() const { return m_xAxis; }
    Vector& getXAxis() { return m_xAxis; }
    Vector const& getYAxis() const { return m_yAxis; }
    Vector& getYAxis() { return m_yAxis; }
    ///@}
    /// The range of the clothoid parameter; it may run backwards.
    QEL_Interval const& getLimits() const { return m_limits; }

    /// Both axes of squared length above 1.490116119385e-8 and not parallel, limits and an
    /// increasing domain of length above 1.490116119385e-8, and no field unset or not finite.
    bool isValid() const override;
    /// Valid, the axes orthogonal and of equal length within 1e-4: a true clothoid, not an affine
    /// image of one.
    bool isRegularClothoid() const;
    /// A copy; empty when memory runs out.
    QEL_Geometry_ptr clone() const override;
    /// Both ends and the interior extremes of every coordinate, at most four on each side of the
    /// inflection point.
    bool getBoundingBox(Box& box) const override;
    /// The center as a point, the axes as vectors; refused for a singular transformation.
    bool transform(Trafo const& trafo) override;
    /// Same object, or a valid clothoid of equal center, axes of the same direction and length,
    /// limits and domain, all within tol; only clothoids of this dimension can be equal.
    ///@{
    bool isEqual(Self const& other, double tol) const;
    bool isEqual(Interface const& other, double tol) const override;
    ///@}
    /// A clothoid never closes: always false.
    bool isClosed(double tol) const override;
    /// Smooth (2147483647) everywhere.
    int getContinuityAt(double t) const override;
    /// The curve parameter's domain, [-1, 1] by default.
    QEL_Interval getDomain() const override { return m_domain; }
    /// The same piece of spiral over a new increasing domain; the snap tolerance scales with it.
    /// False, nothing changed, for a range that is not usable or would leave the clothoid invalid.
    bool setDomain(QEL_Interval const& domain) override;
    /// The parameter snap tolerance, 1.2e-7 by default; the setter restores it for a negative tol
    /// and holds a positive one between 2.2e-16 and 0.001.
    ///@{
    double getParameterSnapTolerance() const override { return m_snapTolerance; }
    void setParameterSnapTolerance(double tol) override;
    ///@}
    /// A clothoid has no NURBS form: always false, result untouched.
    bool createNurbsCurve(NurbsPtr& result) const override;
    /// The point at -u afterwards is the point at u before.
    bool revert() override;
    /// The parameterisation is regular already: with both lists given, each becomes the domain.
    bool smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks) override;
    /// To an increasing range inside the domain; ends within the snap tolerance of the domain's
    /// ends keep their limit.
    bool trim(QEL_Interval const& range) override;
    /// To an increasing range containing the domain, continuing the clothoid parameter linearly.
    bool extend(QEL_Interval const& range) override;
    /// Cubic, one span per eighth of a turn of the clothoid parameter's length (at most
    /// MAX_FIT_SPANS), a single span below two.
    QEL_KnotVector getFitKnotVector() const override;

    /// The most spans of the fit knot vector.
    static constexpr std::size_t MAX_FIT_SPANS = 4096;
    /// The point dimension.
    static constexpr std::size_t dimension = T::dimension;

protected:
    ~ClothoidShell() override = default;
    /// The shared core evaluator.
    bool evaluate(double u, double* out, std::size_t nDeriv) const;
    /// Every field as given, the snap tolerance too (as taken from another clothoid).
    void assign(Point const& center, Vector const& xAxis, Vector const& yAxis, QEL_Interval const& limits,
                QEL_Interval const& domain, double snapTolerance)
    {
        m_center = center;
        m_xAxis = xAxis;
        m_yAxis = yAxis;
        m_limits = limits;
        m_domain = domain;
        m_snapTolerance = snapTolerance;
    }

private:
    /// The clothoid parameter at curve parameter u and the speed factor dt/du.
    void clothoidParameter(double u, double& t, double& sigma) const;
    /// Takes the new fields unless they would leave a valid clothoid invalid (a range below the
    /// length threshold, collapsed or overflowing axes); whether it took them.
    bool replaceFields(Point const& center, Vector const& xAxis, Vector const& yAxis, QEL_Interval const& limits,
                       QEL_Interval const& domain, double snapTolerance);

    Point m_center;
    Vector m_xAxis;
    Vector m_yAxis;
    QEL_Interval m_limits;
    QEL_Interval m_domain;
    double m_snapTolerance;
};

} // namespace qel_detail
