#pragma once

#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/detail/LimitSides.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"

namespace qel_detail {

/// The defaults of the curve interfaces, written once for scalar, planar and space curves. They
/// turn the single core evaluator into every point, derivative and record query and reach other
/// queries through the public virtual members, so that a kind overriding one of them is honoured
/// by the rest. R names the dimension:
///   Curve, Point, Vector, Record, dimension,
///   evaluate(curve, t, data, nDeriv, side)  (the core evaluator),
///   coordinates(Point&) -> double*, loadPoint(const double*), loadVector(const double*),
///   unsetPoint(), unsetVector(), zeroPoint(),
///   speed(Vector) (length; |f'| for scalars), tangent(Vector d1, double d1Sqr) (the unit tangent
///   of a regular point), closedWithin(Point a, Point b, double tol), closedStartSide.
template <class R>
struct CurveRoad {
    using Curve = typename R::Curve;
    using Point = typename R::Point;
    using Vector = typename R::Vector;
    using Record = typename R::Record;
    static constexpr std::size_t N = R::dimension;
    /// Depths up to this one evaluate into stack buffers; the records keep no more.
    static constexpr std::size_t STACK_DEPTH = 4;
    /// Squared first-derivative length below which a point counts as singular.
    static constexpr double REGULAR_TOLERANCE = 1e-12;

    /// Evaluates depth (at most STACK_DEPTH) derivatives and copies the position and the first
    /// `count` of them into the outputs; every output unset on failure.
    static bool evalInto(Curve const& c, double t, std::size_t depth, Point& p, Vector* const* d,
                         std::size_t count, QEL_LimitSide side)
    {
        double data[N * (STACK_DEPTH + 1)];
        const bool ok = R::evaluate(c, t, data, depth, side);
        p = ok ? R::loadPoint(data) : R::unsetPoint();
        for (std::size_t k = 0; k < count; ++k)
            *d[k] = ok ? R::loadVector(data + N * (k + 1)) : R::unsetVector();
        return ok;
    }

    static bool evalPointAt(Curve const& c, double t, Point& p, QEL_LimitSide side)
    {
        // Straight into the caller's point.
        if (R::evaluate(c, t, R::coordinates(p), 0, side))
            return true;
        p = R::unsetPoint();
        return false;
    }

    static bool evalDeriv1At(Curve const& c, double t, Point& p, Vector& d1, QEL_LimitSide side)
    {
        Vector* const d[] = {&d1};
        return evalInto(c, t, 1, p, d, 1, side);
    }

    static bool evalDeriv2At(Curve const& c, double t, Point& p, Vector& d1, Vector& d2, QEL_LimitSide side)
    {
        Vector* const d[] = {&d1, &d2};
        return evalInto(c, t, 2, p, d, 2, side);
    }

    /// Any depth: deeper evaluations than the record keeps still go to the evaluator, on the heap.
    /// A depth whose buffer cannot even be sized fails like the evaluator would.
    static bool evalCurvePointAt(Curve const& c, double t, Record& record, std::size_t depth, QEL_LimitSide side)
    {
        // At a domain end the record keeps the side inside the domain, the only one its limit
        // direction can come from.
        side = sideWithinDomain(t, c.getDomain(), c.getParameterSnapTolerance(), side);
        double stack[N * (STACK_DEPTH + 1)];
        std::vector<double> heap;
        double* data = stack;
        if (depth > STACK_DEPTH) {
            if (depth >= heap.max_size() / N) {
                record.reset();
                return false;
            }
            try {
                heap.resize(N * (depth + 1));
            } catch (std::bad_alloc const&) {
                record.reset();
                return false;
            }
            data = heap.data();
        }
        const bool ok = R::evaluate(c, t, data, depth, side);
        if (ok)
            record.setData(depth, data, side);
        else
            record.reset();
        return ok;
    }

    static Point getPointAt(Curve const& c, double t, QEL_LimitSide side)
    {
        Point p = R::zeroPoint();
        c.evalPointAt(t, p, side);
        return p;
    }

    static Point getPointAtStart(Curve const& c)
    {
        Point p = R::zeroPoint();
        c.evalPointAt(c.getDomain().getMin(), p, QEL_LIMIT_FROM_ABOVE);
        return p;
    }

    static Point getPointAtEnd(Curve const& c)
    {
        Point p = R::zeroPoint();
        c.evalPointAt(c.getDomain().getMax(), p, QEL_LIMIT_FROM_BELOW);
        return p;
    }

    static double getSpeedAt(Curve const& c, double t, QEL_LimitSide side)
    {
        Point p;
        Vector d1;
        if (!evalDeriv1At(c, t, p, d1, side))
            return QEL_UNSET;
        return R::speed(d1);
    }

    static Vector getVelocityAt(Curve const& c, double t, QEL_LimitSide side)
    {
        Point p;
        Vector d1;
        evalDeriv1At(c, t, p, d1, side);
        return d1;
    }

    /// The unit tangent; at a singular point the direction of the first non-vanishing higher
    /// derivative from a depth-4 record. A failed depth-4 evaluation leaves the reset record,
    /// whose direction is the first axis: callers rely on that fallback.
    static Vector getTangentAt(Curve const& c, double t, QEL_LimitSide side)
    {
        Point p;
        Vector d1;
        if (!evalDeriv1At(c, t, p, d1, side))
            return R::unsetVector();
        const double lengthSqr = d1 * d1;
        if (lengthSqr >= REGULAR_TOLERANCE)
            return R::tangent(d1, lengthSqr);
        Record record;
        c.evalCurvePointAt(t, record, STACK_DEPTH, side);
        return record.getDirection();
    }

    static Record getCurvePointAt(Curve const& c, double t, std::size_t depth, QEL_LimitSide side)
    {
        Record record;
        c.evalCurvePointAt(t, record, depth, side);
        return record;
    }

    /// End points that cannot be evaluated are unset on both sides and would coincide: such a
    /// curve is not closed.
    static bool isClosed(Curve const& c, double tol)
    {
        const QEL_Interval d = c.getDomain();
        const Point a = c.getPointAt(d.getMin(), R::closedStartSide);
        const Point b = c.getPointAt(d.getMax(), QEL_LIMIT_FROM_BELOW);
        if (a == R::unsetPoint() || b == R::unsetPoint())
            return false;
        return R::closedWithin(a, b, tol);
    }

    static int getSeamContinuity(Curve const& c, double tol) { return c.isClosed(tol) ? 0 : -1; }

    /// The result of createNurbsCurve on an empty pointer, whatever it reports.
    template <class NurbsPtr>
    static NurbsPtr getNurbsCurve(Curve const& c)
    {
        NurbsPtr curve;
        c.createNurbsCurve(curve);
        return curve;
    }

    static bool getInnerDiscontinuities(Curve const& c, QEL_ListOfDouble& list)
    {
        list.RemoveAll(true);
        return c.isValid();
    }

    static double getPrevDiscontinuity(Curve const& c, double t, int continuity, bool a, bool b)
    {
        QEL_ListOfDouble list;
        if (!c.getInnerDiscontinuities(list, continuity, a, b))
            return QEL_UNSET;
        for (std::size_t i = list.size(); i-- > 0;) {
            if (t > list[i])
                return list[i];
        }
        return c.getDomain()[0];
    }

    static double getNextDiscontinuity(Curve const& c, double t, int continuity, bool a, bool b)
    {
        QEL_ListOfDouble list;
        if (!c.getInnerDiscontinuities(list, continuity, a, b))
            return QEL_UNSET;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] > t)
                return list[i];
        }
        return c.getDomain()[1];
    }
};

/// The road traits of the planar and space curves. Eval is the core evaluator; StartSide the
/// limit side in which isClosed takes the start point.
template <class C, class P, class V, class Rec, std::size_t Dim,
          bool (C::*Eval)(double, double*, std::size_t, QEL_LimitSide) const, QEL_LimitSide StartSide>
struct FrameCurveTraits {
    using Curve = C;
    using Point = P;
    using Vector = V;
    using Record = Rec;
    static constexpr std::size_t dimension = Dim;
    static constexpr QEL_LimitSide closedStartSide = StartSide;

    static bool evaluate(C const& c, double t, double* data, std::size_t n, QEL_LimitSide side)
    {
        return (c.*Eval)(t, data, n, side);
    }
    static double* coordinates(P& p) { return p; }
    static P loadPoint(const double* data) { return P(data); }
    static V loadVector(const double* data) { return V(data); }
    static P unsetPoint() { return P::Unset; }
    static V unsetVector() { return V::Unset; }
    static P zeroPoint() { return P::Origin; }
    static double speed(V const& d1) { return std::sqrt(d1 * d1); }
    static V tangent(V const& d1, double lengthSqr) { return d1 / std::sqrt(lengthSqr); }
    /// Squared: a negative tolerance acts like its absolute value.
    static bool closedWithin(P const& a, P const& b, double tol) { return a.DistSqr(b) <= tol * tol; }
};

} // namespace qel_detail

// The members of QEL_Curve1d, QEL_Curve2d and QEL_Curve3d that the three interfaces share, each
// handing over to the road R of its dimension (a CurveRoad). In the source of the class.
#define QEL_DEFINE_CURVE_DEFAULTS(Class, R, Point, Vector, Record)                                         \
    bool Class::isEqual(Class const& other, double) const { return &other == this; }                       \
    bool Class::isClosed(double tol) const { return R::isClosed(*this, tol); }                             \
    bool Class::isSeamShiftable(double) const { return false; }                                            \
    int Class::getSeamContinuity(double tol) const { return R::getSeamContinuity(*this, tol); }            \
    bool Class::getInnerDiscontinuities(QEL_ListOfDouble& parameters, int, bool, bool) const               \
    {                                                                                                      \
        return R::getInnerDiscontinuities(*this, parameters);                                              \
    }                                                                                                      \
    double Class::getPrevDiscontinuity(double t, int continuity, bool candidatesOnly, bool geometric) const \
    {                                                                                                      \
        return R::getPrevDiscontinuity(*this, t, continuity, candidatesOnly, geometric);                   \
    }                                                                                                      \
    double Class::getNextDiscontinuity(double t, int continuity, bool candidatesOnly, bool geometric) const \
    {                                                                                                      \
        return R::getNextDiscontinuity(*this, t, continuity, candidatesOnly, geometric);                   \
    }                                                                                                      \
    bool Class::reparameterize(QEL_ListOfDouble const&, QEL_ListOfDouble const&) { return false; }         \
    bool Class::evalPointAt(double t, Point& p, QEL_LimitSide side) const                                  \
    {                                                                                                      \
        return R::evalPointAt(*this, t, p, side);                                                          \
    }                                                                                                      \
    bool Class::evalDeriv1At(double t, Point& p, Vector& d1, QEL_LimitSide side) const                     \
    {                                                                                                      \
        return R::evalDeriv1At(*this, t, p, d1, side);                                                     \
    }                                                                                                      \
    bool Class::evalDeriv2At(double t, Point& p, Vector& d1, Vector& d2, QEL_LimitSide side) const         \
    {                                                                                                      \
        return R::evalDeriv2At(*this, t, p, d1, d2, side);                                                 \
    }                                                                                                      \
    bool Class::evalCurvePointAt(double t, Record& record, std::size_t depth, QEL_LimitSide side) const    \
    {                                                                                                      \
        return R::evalCurvePointAt(*this, t, record, depth, side);                                         \
    }                                                                                                      \
    Point Class::getPointAt(double t, QEL_LimitSide side) const { return R::getPointAt(*this, t, side); }  \
    Point Class::getPointAtStart() const { return R::getPointAtStart(*this); }                             \
    Point Class::getPointAtEnd() const { return R::getPointAtEnd(*this); }                                 \
    double Class::getSpeedAt(double t, QEL_LimitSide side) const { return R::getSpeedAt(*this, t, side); } \
    Vector Class::getVelocityAt(double t, QEL_LimitSide side) const                                        \
    {                                                                                                      \
        return R::getVelocityAt(*this, t, side);                                                           \
    }                                                                                                      \
    Vector Class::getTangentAt(double t, QEL_LimitSide side) const                                         \
    {                                                                                                      \
        return R::getTangentAt(*this, t, side);                                                            \
    }                                                                                                      \
    Record Class::getCurvePointAt(double t, std::size_t depth, QEL_LimitSide side) const                   \
    {                                                                                                      \
        return R::getCurvePointAt(*this, t, depth, side);                                                  \
    }                                                                                                      \
    bool Class::enableOutsideEvaluation(bool) const { return false; }                                      \
    bool Class::isOutsideEvaluable() const { return false; }                                               \
    bool Class::isNurbsLike() const { return false; }                                                      \
    bool Class::isNurbsConvertible() const { return isNurbsLike(); }                                       \
    bool Class::shiftSeam(double, bool, double, double) { return false; }

// What the planar and space interfaces add to those: curvature from a depth-2 record, the
// artificial-feature removals that change nothing, and tessellation (the source includes the
// polyline curve of its dimension and detail/CurveTesselation.h).
#define QEL_DEFINE_FRAME_CURVE_DEFAULTS(Class, Point, Vector, Polyline, Tangents)                          \
    bool Class::isLinear(double, double) const { return false; }                                           \
    Vector Class::getCurvatureVectorAt(double t, QEL_LimitSide side) const                                 \
    {                                                                                                      \
        return getCurvePointAt(t, 2, side).getCurvatureVector();                                           \
    }                                                                                                      \
    double Class::getCurvatureAt(double t, QEL_LimitSide side) const                                       \
    {                                                                                                      \
        return getCurvePointAt(t, 2, side).getCurvature();                                                 \
    }                                                                                                      \
    bool Class::removeArtificialWeights() { return isValid(); }                                            \
    bool Class::removeArtificialDiscontinuities() { return isValid(); }                                    \
    /* qel_detail::CurveTesselation over this curve, refining through refineTesselation. A polyline */   \
    /* curve tessellated into itself works on a copy of itself.                                     */   \
    bool Class::tesselate(QEL_CurveTesselationParameter const& settings, Polyline& polyline,               \
                          QEL_Interval const* range) const                                                 \
    {                                                                                                      \
        if (static_cast<Class const*>(&polyline) == this) {                                                \
            Polyline copy(polyline);                                                                       \
            return copy.tesselate(settings, polyline, range);                                              \
        }                                                                                                  \
        using Road = qel_detail::CurveTesselation<Point, Vector, Tangents>;                                \
        auto refine = [this](int s, QEL_CurveTesselationParameter const& p, Polyline& pl, Tangents& tg) {  \
            return refineTesselation(s, p, pl, tg);                                                        \
        };                                                                                                 \
        return Road::tesselate(*this, settings, polyline, range, refine);                                  \
    }                                                                                                      \
    bool Class::refineTesselation(int segment, QEL_CurveTesselationParameter const& settings,              \
                                  Polyline& polyline, Tangents& tangents) const                            \
    {                                                                                                      \
        using Road = qel_detail::CurveTesselation<Point, Vector, Tangents>;                                \
        return Road::refine(*this, segment, settings, polyline, tangents);                                 \
    }
