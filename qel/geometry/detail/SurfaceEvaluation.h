#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/detail/LimitSides.h"
#include "qel/geometry/detail/SurfacePartials.h"
#include "qel/math/2dPoint.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"

namespace qel_detail {

/// The defaults of the surface interfaces, written once for every dimension. They turn the single
/// core evaluator into every point, derivative and record query and reach other queries through
/// the public virtual members, so that a kind overriding one of them is honoured by the rest.
/// R names the dimension:
///   Surface, Point, Vector, Record, dimension,
///   evaluate(surface, u, v, data, depth, sideU, sideV)  (the core evaluator),
///   coordinates(Point&) -> double*, loadPoint(const double*), loadVector(const double*),
///   unsetPoint(), unsetVector(), zeroPoint(), load(Record&, depth, data, sideU, sideV).
template <class R>
struct SurfaceRoad {
    using Surface = typename R::Surface;
    using Point = typename R::Point;
    using Vector = typename R::Vector;
    using Record = typename R::Record;
    static constexpr std::size_t N = R::dimension;
    /// Depths up to this one evaluate into stack buffers; the records keep no more.
    static constexpr std::size_t STACK_DEPTH = 4;
    /// The doubles of a stack buffer: an evaluation of that depth.
    static constexpr std::size_t STACK_SIZE = N * SurfacePartials::tupleCount(STACK_DEPTH);

    static bool isDirection(QEL_ParamDirection dir) { return dir == QEL_PARAM_U || dir == QEL_PARAM_V; }

    /// Evaluates depth (at most 2) and copies the position and the first `count` partials into
    /// the outputs; every output unset on failure.
    static bool evalInto(Surface const& s, double u, double v, std::size_t depth, Point& p, Vector* const* d,
                         std::size_t count, QEL_LimitSide sideU, QEL_LimitSide sideV)
    {
        double data[N * SurfacePartials::tupleCount(2)];
        const bool ok = R::evaluate(s, u, v, data, depth, sideU, sideV);
        p = ok ? R::loadPoint(data) : R::unsetPoint();
        for (std::size_t k = 0; k < count; ++k)
            *d[k] = ok ? R::loadVector(data + N * (k + 1)) : R::unsetVector();
        return ok;
    }

    static bool evalPointAt(Surface const& s, double u, double v, Point& p, QEL_LimitSide sideU, QEL_LimitSide sideV)
    {
        // Straight into the caller's point.
        if (R::evaluate(s, u, v, R::coordinates(p), 0, sideU, sideV))
            return true;
        p = R::unsetPoint();
        return false;
    }

    static bool evalDeriv1At(Surface const& s, double u, double v, Point& p, Vector& su, Vector& sv,
                             QEL_LimitSide sideU, QEL_LimitSide sideV)
    {
        Vector* const d[] = {&su, &sv};
        return evalInto(s, u, v, 1, p, d, 2, sideU, sideV);
    }

    static bool evalDeriv2At(Surface const& s, double u, double v, Point& p, Vector& su, Vector& sv, Vector& suu,
                             Vector& suv, Vector& svv, QEL_LimitSide sideU, QEL_LimitSide sideV)
    {
        Vector* const d[] = {&su, &sv, &suu, &suv, &svv};
        return evalInto(s, u, v, 2, p, d, 5, sideU, sideV);
    }

    /// The side of a parameter that the record keeps: one pointing out of the domain at a domain
    /// end is the side inside it, so that the limit normals and images there take their signs
    /// from the only side that exists.
    static QEL_LimitSide sideWithin(Surface const& s, QEL_ParamDirection dir, double t, QEL_LimitSide side)
    {
        return sideWithinDomain(t, s.getDomain(dir), s.getParameterSnapTolerance(dir), side);
    }

    /// Any depth: deeper evaluations than the record keeps still go to the evaluator, on the heap.
    /// A depth whose buffer cannot even be sized fails like the evaluator would.
    static bool evalSurfacePointAt(Surface const& s, double u, double v, Record& record, std::size_t depth,
                                   QEL_LimitSide sideU, QEL_LimitSide sideV)
    {
        sideU = sideWithin(s, QEL_PARAM_U, u, sideU);
        sideV = sideWithin(s, QEL_PARAM_V, v, sideV);
        double stack[STACK_SIZE];
        std::vector<double> heap;
        double* data = stack;
        if (depth > STACK_DEPTH) {
            // (depth + 1)(depth + 2)/2 tuples of N must fit into a vector.
            const std::size_t limit = heap.max_size() / N;
            if (depth >= limit || (depth + 2) / 2 + 1 > limit / (depth + 1)) {
                record.reset();
                return false;
            }
            try {
                heap.resize(N * SurfacePartials::tupleCount(depth));
            } catch (std::bad_alloc const&) {
                record.reset();
                return false;
            } catch (std::length_error const&) {
                record.reset();
                return false;
            }
            data = heap.data();
        }
        const bool ok = R::evaluate(s, u, v, data, depth, sideU, sideV);
        if (ok)
            R::load(record, depth, data, sideU, sideV);
        else
            record.reset();
        return ok;
    }

    static Point getPointAt(Surface const& s, double u, double v, QEL_LimitSide sideU, QEL_LimitSide sideV)
    {
        Point p = R::zeroPoint();
        s.evalPointAt(u, v, p, sideU, sideV);
        return p;
    }

    static Record getSurfacePointAt(Surface const& s, double u, double v, std::size_t depth, QEL_LimitSide sideU,
                                    QEL_LimitSide sideV)
    {
        Record record;
        s.evalSurfacePointAt(u, v, record, depth, sideU, sideV);
        return record;
    }

    static QEL_BoundingBox2d getDomain(Surface const& s)
    {
        const QEL_Interval du = s.getDomain(QEL_PARAM_U);
        const QEL_Interval dv = s.getDomain(QEL_PARAM_V);
        return QEL_BoundingBox2d(QEL_2dPoint(du.getMin(), dv.getMin()), QEL_2dPoint(du.getMax(), dv.getMax()));
    }

    /// apply(dir, interval) for u, then for v only when u succeeded.
    template <class Apply>
    static bool inBothDirections(QEL_BoundingBox2d const& box, Apply const& apply)
    {
        return apply(QEL_PARAM_U, box.getDomain(0)) && apply(QEL_PARAM_V, box.getDomain(1));
    }

    static QEL_2dVector getParameterSnapTolerances(Surface const& s)
    {
        return QEL_2dVector(s.getParameterSnapTolerance(QEL_PARAM_U), s.getParameterSnapTolerance(QEL_PARAM_V));
    }

    static void setParameterSnapTolerances(Surface& s, QEL_2dVector const& t)
    {
        if (t == QEL_2dVector::Unset)
            return;
        s.setParameterSnapTolerance(QEL_PARAM_U, t[0]);
        s.setParameterSnapTolerance(QEL_PARAM_V, t[1]);
    }

    static int getSeamContinuity(Surface const& s, QEL_ParamDirection dir, double tol)
    {
        return s.isClosed(dir, tol) ? 0 : -1;
    }

    static bool getInnerDiscontinuities(Surface const& s, QEL_ParamDirection dir, QEL_ListOfDouble& list)
    {
        list.RemoveAll(true);
        if (!isDirection(dir))
            return false;
        return s.isValid();
    }

    static double getPrevDiscontinuity(Surface const& s, QEL_ParamDirection dir, double t, int continuity, bool a,
                                       bool b)
    {
        QEL_ListOfDouble list(10);
        if (!isDirection(dir) || !s.getInnerDiscontinuities(dir, list, continuity, a, b))
            return QEL_UNSET;
        for (std::size_t i = list.size(); i-- > 0;) {
            if (list[i] < t)
                return list[i];
        }
        return s.getDomain().getMinCorner()[static_cast<std::size_t>(dir)];
    }

    static double getNextDiscontinuity(Surface const& s, QEL_ParamDirection dir, double t, int continuity, bool a,
                                       bool b)
    {
        QEL_ListOfDouble list(10);
        if (!isDirection(dir) || !s.getInnerDiscontinuities(dir, list, continuity, a, b))
            return QEL_UNSET;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] > t)
                return list[i];
        }
        return s.getDomain().getMaxCorner()[static_cast<std::size_t>(dir)];
    }

    /// The iso curve of a side through make(dir, t); false for a value that names no side.
    template <class Make>
    static bool onSide(Surface const& s, QEL_SurfaceSide side, Make const& make)
    {
        const QEL_ParamDirection dir = QEL_getSideDirection(side);
        const int bound = QEL_getSideBound(side);
        if (dir == QEL_PARAM_BOTH || bound < 0)
            return false;
        return make(dir, s.getDomain(dir)[static_cast<std::size_t>(bound)]);
    }

    /// The NURBS form of the iso curve; the curve itself is released on return unless the NURBS
    /// form holds it. A kind reporting success without a curve has made none.
    template <class CurvePtr, class NurbsPtr>
    static bool createNurbsIsoCurve(Surface const& s, QEL_ParamDirection dir, double t, NurbsPtr& out)
    {
        CurvePtr curve;
        if (!s.createIsoCurve(dir, t, curve) || curve.IsNull())
            return false;
        return curve->createNurbsCurve(out);
    }
};

/// How the values of a dimension are read and written: points and vectors of the plane or space.
template <class P, class V>
struct SurfaceValues {
    static double* coordinates(P& p) { return p; }
    static P loadPoint(const double* data) { return P(data); }
    static V loadVector(const double* data) { return V(data); }
    static P unsetPoint() { return P::Unset; }
    static V unsetVector() { return V::Unset; }
    static P zeroPoint() { return P::Origin; }
    template <class Rec>
    static void load(Rec& record, std::size_t depth, const double* data, QEL_LimitSide sideU, QEL_LimitSide sideV)
    {
        record.setData(depth, data, sideU, sideV);
    }
};

/// Scalars: the scalar record keeps no limit sides.
template <>
struct SurfaceValues<double, double> {
    static double* coordinates(double& p) { return &p; }
    static double loadPoint(const double* data) { return data[0]; }
    static double loadVector(const double* data) { return data[0]; }
    static double unsetPoint() { return QEL_UNSET; }
    static double unsetVector() { return QEL_UNSET; }
    static double zeroPoint() { return 0.0; }
    template <class Rec>
    static void load(Rec& record, std::size_t depth, const double* data, QEL_LimitSide, QEL_LimitSide)
    {
        record.setData(depth, data);
    }
};

/// The road traits of a surface kind. Eval is the core evaluator.
template <class S, class P, class V, class Rec, std::size_t Dim,
          bool (S::*Eval)(double, double, double*, std::size_t, QEL_LimitSide, QEL_LimitSide) const>
struct SurfaceTraits : SurfaceValues<P, V> {
    using Surface = S;
    using Point = P;
    using Vector = V;
    using Record = Rec;
    static constexpr std::size_t dimension = Dim;

    static bool evaluate(S const& s, double u, double v, double* data, std::size_t depth, QEL_LimitSide sideU,
                         QEL_LimitSide sideV)
    {
        return (s.*Eval)(u, v, data, depth, sideU, sideV);
    }
};

} // namespace qel_detail

// The members of QEL_Surface1d, QEL_Surface2d and QEL_Surface3d that the three interfaces share,
// each handing over to the road R of its dimension (a SurfaceRoad). In the source of the class.
#define QEL_DEFINE_SURFACE_DEFAULTS(Class, R, Point, Vector, Record, CurvePtr, NurbsCurvePtr)                    \
    bool Class::isEqual(Class const& other, double) const { return &other == this; }                             \
    bool Class::isClosed(QEL_ParamDirection, double) const { return false; }                                     \
    bool Class::isSeamShiftable(QEL_ParamDirection, double) const { return false; }                              \
    int Class::getSeamContinuity(QEL_ParamDirection dir, double tol) const                                       \
    {                                                                                                            \
        return R::getSeamContinuity(*this, dir, tol);                                                            \
    }                                                                                                            \
    bool Class::getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int, bool, bool)   \
        const                                                                                                    \
    {                                                                                                            \
        return R::getInnerDiscontinuities(*this, dir, parameters);                                               \
    }                                                                                                            \
    double Class::getPrevDiscontinuity(QEL_ParamDirection dir, double t, int continuity, bool candidatesOnly,    \
                                       bool geometric) const                                                     \
    {                                                                                                            \
        return R::getPrevDiscontinuity(*this, dir, t, continuity, candidatesOnly, geometric);                    \
    }                                                                                                            \
    double Class::getNextDiscontinuity(QEL_ParamDirection dir, double t, int continuity, bool candidatesOnly,    \
                                       bool geometric) const                                                     \
    {                                                                                                            \
        return R::getNextDiscontinuity(*this, dir, t, continuity, candidatesOnly, geometric);                    \
    }                                                                                                            \
    QEL_BoundingBox2d Class::getDomain() const { return R::getDomain(*this); }                                   \
    bool Class::setDomain(QEL_BoundingBox2d const& domain)                                                       \
    {                                                                                                            \
        return R::inBothDirections(domain,                                                                       \
                                   [this](QEL_ParamDirection d, QEL_Interval const& i) { return setDomain(d, i); }); \
    }                                                                                                            \
    QEL_2dVector Class::getParameterSnapTolerances() const { return R::getParameterSnapTolerances(*this); }      \
    void Class::setParameterSnapTolerances(QEL_2dVector const& tolerances)                                       \
    {                                                                                                            \
        R::setParameterSnapTolerances(*this, tolerances);                                                        \
    }                                                                                                            \
    bool Class::evalPointAt(double u, double v, Point& p, QEL_LimitSide sideU, QEL_LimitSide sideV) const        \
    {                                                                                                            \
        return R::evalPointAt(*this, u, v, p, sideU, sideV);                                                     \
    }                                                                                                            \
    bool Class::evalDeriv1At(double u, double v, Point& p, Vector& su, Vector& sv, QEL_LimitSide sideU,          \
                             QEL_LimitSide sideV) const                                                          \
    {                                                                                                            \
        return R::evalDeriv1At(*this, u, v, p, su, sv, sideU, sideV);                                            \
    }                                                                                                            \
    bool Class::evalDeriv2At(double u, double v, Point& p, Vector& su, Vector& sv, Vector& suu, Vector& suv,     \
                             Vector& svv, QEL_LimitSide sideU, QEL_LimitSide sideV) const                        \
    {                                                                                                            \
        return R::evalDeriv2At(*this, u, v, p, su, sv, suu, suv, svv, sideU, sideV);                             \
    }                                                                                                            \
    bool Class::evalSurfacePointAt(double u, double v, Record& record, std::size_t depth, QEL_LimitSide sideU,   \
                                   QEL_LimitSide sideV) const                                                    \
    {                                                                                                            \
        return R::evalSurfacePointAt(*this, u, v, record, depth, sideU, sideV);                                  \
    }                                                                                                            \
    Point Class::getPointAt(double u, double v, QEL_LimitSide sideU, QEL_LimitSide sideV) const                  \
    {                                                                                                            \
        return R::getPointAt(*this, u, v, sideU, sideV);                                                         \
    }                                                                                                            \
    Record Class::getSurfacePointAt(double u, double v, std::size_t depth, QEL_LimitSide sideU,                  \
                                    QEL_LimitSide sideV) const                                                   \
    {                                                                                                            \
        return R::getSurfacePointAt(*this, u, v, depth, sideU, sideV);                                           \
    }                                                                                                            \
    bool Class::enableOutsideEvaluation(QEL_ParamDirection, bool) const { return false; }                        \
    bool Class::isOutsideEvaluable(QEL_ParamDirection) const { return false; }                                   \
    bool Class::trim(QEL_BoundingBox2d const& range)                                                             \
    {                                                                                                            \
        return R::inBothDirections(range, [this](QEL_ParamDirection d, QEL_Interval const& i) { return trim(d, i); }); \
    }                                                                                                            \
    bool Class::extend(QEL_BoundingBox2d const& range)                                                           \
    {                                                                                                            \
        return R::inBothDirections(range,                                                                        \
                                   [this](QEL_ParamDirection d, QEL_Interval const& i) { return extend(d, i); }); \
    }                                                                                                            \
    bool Class::shiftSeam(QEL_ParamDirection, double, bool, double, double) { return false; }                    \
    bool Class::isNurbsLike(QEL_ParamDirection) const { return false; }                                          \
    bool Class::isNurbsConvertible(QEL_ParamDirection dir) const { return isNurbsLike(dir); }                    \
    bool Class::createIsoCurve(QEL_SurfaceSide side, CurvePtr& curve) const                                      \
    {                                                                                                            \
        return R::onSide(*this, side, [&](QEL_ParamDirection d, double t) { return createIsoCurve(d, t, curve); }); \
    }                                                                                                            \
    bool Class::createNurbsIsoCurve(QEL_SurfaceSide side, NurbsCurvePtr& curve) const                            \
    {                                                                                                            \
        return R::onSide(*this, side,                                                                            \
                         [&](QEL_ParamDirection d, double t) { return createNurbsIsoCurve(d, t, curve); });      \
    }                                                                                                            \
    bool Class::createNurbsIsoCurve(QEL_ParamDirection dir, double t, NurbsCurvePtr& curve) const                \
    {                                                                                                            \
        return R::template createNurbsIsoCurve<CurvePtr>(*this, dir, t, curve);                                  \
    }
