#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "qel/geometry/CurveTesselationParameter.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/math/Interval.h"

namespace qel_detail {

/// Tessellation of a planar or space curve into a parameterised polyline, written once for both.
///
/// The curve is reached through its public virtual members (isValid, getDomain, evalPointAt,
/// evalDeriv1At, getPointAt), so overrides are honoured. The polyline needs only these members,
/// with the refusal rules of the polyline curves:
///   removeAllVertices(), getVertexCount(), getSegmentCount(), removeVertexAt(i),
///   appendVertex(t, P)      refuses t not more than twice the snap tolerance above the last one,
///   insertVertexAt(i, t, P) refuses t not more than that far from both neighbours,
///   getParameter(i), getVertex(i, P), getSegmentVector(i, V) (vertex i + 1 minus vertex i),
///   getParameterSnapTolerance().
/// Tangents is the list of unit tangents kept in step with the vertices while the angle bound
/// is active.
template <class Point, class Vector, class Tangents>
struct CurveTesselation {
    using Parameter = QEL_CurveTesselationParameter;
    static constexpr std::size_t MAX_RESERVED = 4096;
    /// Refinement stops here: a curve of huge extent against a small edge length bound would
    /// otherwise be split until memory runs out.
    static constexpr std::size_t MAX_VERTICES = 100000;

    /// Uniform sampling, thinning by the minimum edge length, then refinement of every segment,
    /// depth-first from the start. refine(segment, settings, polyline, tangents) is the curve's
    /// refinement step (a virtual member of space curves). False for unusable settings, curve or
    /// interval (polyline untouched) and when a vertex could not be evaluated (polyline holds
    /// what was sampled before, unrefined).
    template <class Curve, class Polyline, class Refine>
    static bool tesselate(Curve const& curve, Parameter const& settings, Polyline& polyline,
                          QEL_Interval const* range, Refine refine)
    {
        if (!settings.isValid() || !curve.isValid())
            return false;
        QEL_Interval domain = curve.getDomain();
        if (range != nullptr && range->isValid() && !range->isCollapsed()) {
            if (domain.contains(range->getMin()))
                domain = QEL_Interval(range->getMin(), domain.getMax());
            if (domain.contains(range->getMax()))
                domain = QEL_Interval(domain.getMin(), range->getMax());
        }
        if (!domain.isValid() || domain.isCollapsed() || !std::isfinite(domain.getMin()) ||
            !std::isfinite(domain.getMax()))
            return false;

        polyline.removeAllVertices();
        const bool useMin = settings.minEdgeLength > 0.0;
        const bool useAngle = settings.maxAngle > 0.0;
        const std::int32_t count = settings.initialEdgesCount;
        const double t0 = domain.getMin();
        const double step = domain.getLength() / count;
        // Room for the samples, but not more than a reservation should take: the list grows.
        const std::size_t room = static_cast<std::size_t>(count) + 1;
        Tangents tangents(useAngle ? (room < MAX_RESERVED ? room : MAX_RESERVED) : 0);

        bool ok = true;
        if (useMin && settings.minEdgeLength >= step) {
            ok = appendEnds(curve, domain, useAngle, polyline, tangents);
        } else {
            Point prev = Point::Unset;
            const double minSqr = settings.minEdgeLength * settings.minEdgeLength;
            for (std::int32_t i = 0; i <= count; ++i) {
                const double t = t0 + i * step;
                Point p;
                Vector d1;
                if (!evaluate(curve, t, useAngle, p, d1))
                    return false;
                if (useMin && (p - prev).LengthSqr() <= minSqr) {
                    if (i < count)
                        continue;
                    // The end vertex replaces the last one that lies too close to it.
                    if (polyline.getVertexCount() > 1) {
                        polyline.removeVertexAt(polyline.getVertexCount() - 1);
                        if (useAngle && tangents.size() > 0)
                            tangents.RemoveEnd();
                    }
                }
                if (polyline.appendVertex(t, p) && useAngle)
                    tangents.Append(d1.normalized());
                prev = p;
            }
        }

        if (ok && settings.isRefinementRequested() && polyline.getSegmentCount() > 0) {
            const std::size_t last = static_cast<std::size_t>(std::numeric_limits<int>::max());
            for (std::size_t s = 0; s < polyline.getSegmentCount() && s <= last; ++s) {
                while (polyline.getVertexCount() < MAX_VERTICES &&
                       refine(static_cast<int>(s), settings, polyline, tangents)) {
                }
            }
        }
        return ok;
    }

    /// Splits segment s when it is too long, too far from the curve at its middle parameter or
    /// too steep against the tangent at either end, inserting up to refinementVertexCount
    /// vertices at equal parameter steps. Whether it inserted any; it stops at the first vertex
    /// it cannot evaluate or that lies within the minimum edge length of its neighbours (what it
    /// inserted before stays) and at the first vertex the polyline refuses.
    template <class Curve, class Polyline>
    static bool refine(Curve const& curve, int segment, Parameter const& settings, Polyline& polyline,
                       Tangents& tangents)
    {
        const std::int64_t count = settings.refinementVertexCount;
        if (segment < 0 || count < 1)
            return false;
        const std::size_t s = static_cast<std::size_t>(segment);
        Vector v;
        if (!polyline.getSegmentVector(s, v))
            return false;
        const double length = v.Length();
        const double minLength = settings.minEdgeLength;
        const bool useMin = minLength > 0.0;
        if (useMin && minLength > length)
            return false;
        const double ta = polyline.getParameter(s);
        const double tb = polyline.getParameter(s + 1);
        const double dt = (tb - ta) / (static_cast<double>(count) + 1.0);
        if (2.0 * polyline.getParameterSnapTolerance() > dt)
            return false;

        Point start;
        Point end;
        if (!polyline.getVertex(s, start) || !polyline.getVertex(s + 1, end))
            return false;
        bool split = settings.maxEdgeLength > 0.0 && settings.maxEdgeLength > minLength &&
                     length > settings.maxEdgeLength;
        if (!split && settings.maxDistance > 0.0) {
            Point middle;
            if (!curve.evalPointAt((ta + tb) * 0.5, middle, QEL_LIMIT_FROM_BELOW) || middle == Point::Unset)
                return false;
            const Point chordMiddle = start + v / 2.0;
            split = (chordMiddle - middle).Length() > settings.maxDistance;
        }
        const bool useAngle = settings.maxAngle > 0.0;
        // Outside [-1, 1] through rounding, acos gives no angle and so no split.
        if (useAngle && !split && tangents.size() > s + 1) {
            const Vector u = v / length;
            split = std::acos(tangents[s] * u) > settings.maxAngle ||
                    std::acos(tangents[s + 1] * u) > settings.maxAngle;
        }
        if (!split)
            return false;

        bool inserted = false;
        Point prev = start;
        for (std::int64_t i = 1; i <= count; ++i) {
            const double t = ta + static_cast<double>(i) * dt;
            Point p;
            Vector d1;
            if (!evaluate(curve, t, useAngle, p, d1))
                return false;
            if (useMin && !((p - prev).Length() > minLength && (end - p).Length() > minLength))
                return false;
            const std::size_t at = s + static_cast<std::size_t>(i);
            if (!polyline.insertVertexAt(at, t, p))
                break;
            inserted = true;
            if (useAngle && at <= tangents.size())
                tangents.InsertAt(at, d1.normalized());
            prev = p;
        }
        return inserted;
    }

private:
    /// A vertex, with its first derivative when tangents are kept; an unset point counts as a
    /// failed evaluation.
    template <class Curve>
    static bool evaluate(Curve const& curve, double t, bool withDerivative, Point& p, Vector& d1)
    {
        const bool ok = withDerivative ? curve.evalDeriv1At(t, p, d1, QEL_LIMIT_FROM_BELOW)
                                       : curve.evalPointAt(t, p, QEL_LIMIT_FROM_BELOW);
        return ok && p != Point::Unset;
    }

    /// The two end vertices alone; both are appended even when one cannot be evaluated, which
    /// makes the result false.
    template <class Curve, class Polyline>
    static bool appendEnds(Curve const& curve, QEL_Interval const& domain, bool useAngle, Polyline& polyline,
                           Tangents& tangents)
    {
        const Point a = curve.getPointAt(domain.getMin(), QEL_LIMIT_FROM_ABOVE);
        const Point b = curve.getPointAt(domain.getMax(), QEL_LIMIT_FROM_BELOW);
        bool ok = a != Point::Unset && b != Point::Unset;
        const bool acceptedA = polyline.appendVertex(domain.getMin(), a);
        const bool acceptedB = polyline.appendVertex(domain.getMax(), b);
        if (useAngle) {
            Point p;
            Vector da;
            Vector db;
            ok = curve.evalDeriv1At(domain.getMin(), p, da, QEL_LIMIT_FROM_BELOW) && ok;
            ok = curve.evalDeriv1At(domain.getMax(), p, db, QEL_LIMIT_FROM_BELOW) && ok;
            if (acceptedA)
                tangents.Append(da.normalized());
            if (acceptedB)
                tangents.Append(db.normalized());
        }
        return ok;
    }
};

} // namespace qel_detail
