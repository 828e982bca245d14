#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

#include "qel/curves/detail/ComposedDerivatives.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve1d.h"
#include "qel/math/Interval.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"

namespace qel_detail {

/// The planar and the space curve on a curve, written once as functions of their three parts:
/// the parameter curve g (from the curve's parameter t to the carrier's s), the optional
/// inverse h (from s back to t) and the carrier C. The point at t is C(g(t)). T names the
/// dimension: CurvePtr, NurbsPtr, Box, dimension, evaluate(carrier, s, out, nDeriv, side).
struct CurveOnCurveParameter {
    /// [g(start), g(end)] in the order g runs; the unset interval without g.
    static QEL_Interval image(QEL_Curve1d_ptr const& g);
    /// The curve parameter at a carrier parameter: by h, or else by the closest value of g.
    static bool mapBack(QEL_Curve1d_ptr const& g, QEL_Curve1d_ptr const& h, double value, double& parameter);
    /// Carries a NURBS h along the affine change of the curve's parameter from the old domain
    /// onto the new one (whose ends may be exchanged); any other h is dropped.
    static void followDomainChange(QEL_Curve1d_ptr& h, QEL_Interval const& oldDomain, QEL_Interval const& newDomain);
    /// g's domain set, h following; false, nothing changed, when g refuses.
    static bool setDomain(QEL_Curve1d_ptr& g, QEL_Curve1d_ptr& h, QEL_Interval const& domain);
    /// g reverted, h following; false, nothing changed, when g refuses.
    static bool revert(QEL_Curve1d_ptr& g, QEL_Curve1d_ptr& h);
    /// g smoothed; h rescaled along when the weights are kept, else dropped, once the
    /// parameters moved.
    static bool smoothParameterization(QEL_Curve1d_ptr& g, QEL_Curve1d_ptr& h, bool keepWeights,
                                       QEL_ListOfDouble* oldBreaks, QEL_ListOfDouble* newBreaks);
    /// g trimmed; false for a missing or invalid g or when g refuses.
    static bool trim(QEL_Curve1d_ptr& g, QEL_Interval const& range);
};

template <class T>
struct CurveOnCurveParts : CurveOnCurveParameter {
    using CurvePtr = typename T::CurvePtr;
    using NurbsPtr = typename T::NurbsPtr;
    using Box = typename T::Box;
    static constexpr std::size_t D = T::dimension;
    /// Evaluations up to this depth use buffers on the stack.
    static constexpr std::size_t STACK_DEPTH = 4;

    static QEL_Interval increasing(QEL_Interval range)
    {
        if (range.isDecreasing())
            range.swapLimits();
        return range;
    }

    /// g and C valid, and the image inside C's domain widened by C's snap tolerance.
    static bool isValid(QEL_Curve1d_ptr const& g, CurvePtr const& c)
    {
        if (g.IsNull() || c.IsNull() || !g->isValid() || !c->isValid())
            return false;
        const QEL_Interval range = image(g);
        const QEL_Interval domain = c->getDomain();
        const double tol = c->getParameterSnapTolerance();
        return domain.contains(range[0], tol) && domain.contains(range[1], tol);
    }

    static bool boundingBox(QEL_Curve1d_ptr const& g, CurvePtr const& c, Box& box)
    {
        if (!isValid(g, c))
            return false;
        const QEL_Interval range = increasing(image(g));
        if (range == c->getDomain())
            return c->getBoundingBox(box);
        CurvePtr piece(c->clone());
        return piece.IsValid() && piece->trim(range) && piece->getBoundingBox(box);
    }

    static int continuityAt(QEL_Curve1d_ptr const& g, CurvePtr const& c, double t)
    {
        if (!isValid(g, c))
            return QEL_KnotVector::INVALID_CONTINUITY;
        const int own = g->getContinuityAt(t);
        double s = QEL_UNSET;
        if (!g->evalPointAt(t, s))
            return own;
        return std::min(own, c->getContinuityAt(s));
    }

    /// The chain rule: C's derivatives at g(t) composed with g's, C taken from the other side
    /// where g decreases. g' is evaluated also at depth 0. False for a result that overflows.
    static bool evaluate(QEL_Curve1d_ptr const& g, CurvePtr const& c, double t, double* out, std::size_t nDeriv,
                         QEL_LimitSide side)
    {
        return isValid(g, c) && compose(g, c, t, out, nDeriv, side);
    }

    /// The same without the validity test: g and C must be present; their own evaluations refuse
    /// what they cannot evaluate.
    static bool compose(QEL_Curve1d_ptr const& g, CurvePtr const& c, double t, double* out, std::size_t nDeriv,
                        QEL_LimitSide side)
    {
        if (!out || g.IsNull() || c.IsNull())
            return false;
        const std::size_t m = std::max<std::size_t>(nDeriv, 1);
        double gStack[STACK_DEPTH + 1];
        double cStack[D * (STACK_DEPTH + 1)];
        std::vector<double> gHeap, cHeap;
        double* gd = gStack;
        double* cd = cStack;
        if (nDeriv > STACK_DEPTH) {
            if (nDeriv >= static_cast<std::size_t>(-1) / 32)
                return false;
            try {
                gHeap.resize(m + 1);
                cHeap.resize(D * (nDeriv + 1));
            } catch (std::bad_alloc const&) {
                return false;
            } catch (std::length_error const&) {
                return false;
            }
            gd = gHeap.data();
            cd = cHeap.data();
        }
        if (!g->evaluate1d(t, gd, m, side))
            return false;
        QEL_LimitSide carrierSide = side;
        QEL_Geometry::evalLimit(side, gd[1], carrierSide);
        if (!T::evaluate(*c, gd[0], cd, nDeriv, carrierSide))
            return false;
        if (!composeDerivatives(D, nDeriv, gd, cd, out))
            return false;
        // Products of large derivatives can overflow: such a result is no evaluation.
        for (std::size_t i = 0; i < D * (nDeriv + 1); ++i)
            if (!std::isfinite(out[i]))
                return false;
        return true;
    }

    /// C's discontinuities mapped back, increasing; nothing written on failure.
    static bool innerDiscontinuities(QEL_Curve1d_ptr const& g, QEL_Curve1d_ptr const& h, CurvePtr const& c,
                                     QEL_ListOfDouble& parameters, int continuity, bool candidatesOnly, bool geometric)
    {
        if (!isValid(g, c))
            return false;
        QEL_ListOfDouble found;
        if (!c->getInnerDiscontinuities(found, continuity, candidatesOnly, geometric))
            return false;
        for (std::size_t i = 0; i < found.size(); ++i)
            if (!mapBack(g, h, found[i], found[i]))
                return false;
        if (found.size() > 1 && found[0] > found[found.size() - 1])
            std::reverse(found.Vector().begin(), found.Vector().end());
        parameters = found;
        return true;
    }

    /// C's fit knot vector over the image, its knots mapped back and clamped to the curve's
    /// domain; the empty knot vector when invalid or when the knots cannot be mapped.
    static QEL_KnotVector fitKnotVector(QEL_Curve1d_ptr const& g, QEL_Curve1d_ptr const& h, CurvePtr const& c)
    {
        constexpr double KNOT_TRIM_TOLERANCE = 1.1920928955078125e-7;
        if (!isValid(g, c))
            return QEL_KnotVector();
        const QEL_Interval range = image(g);
        QEL_KnotVector knots = c->getFitKnotVector();
        if (knots.getDomain() != increasing(range) && !knots.trimDomain(increasing(range), KNOT_TRIM_TOLERANCE))
            return QEL_KnotVector();
        QEL_ListOfDouble values;
        if (!knots.getKnotValues(values))
            return QEL_KnotVector();
        if (range.isDecreasing())
            std::reverse(values.Vector().begin(), values.Vector().end());
        const std::size_t p = knots.getDegree();
        const std::size_t n = knots.getControlPointCount();
        const QEL_Interval domain = g->getDomain();
        for (std::size_t i = 0; i < p; ++i) {
            values[i] = domain[0];
            values[values.size() - 1 - i] = domain[1];
        }
        // Equal knots take the same mapped value.
        double previous = QEL_UNSET, previousMapped = QEL_UNSET;
        for (std::size_t i = p; i + 1 < n; ++i) {
            const double knot = values[i];
            if (knot == previous) {
                values[i] = previousMapped;
                continue;
            }
            if (!mapBack(g, h, knot, values[i]))
                return QEL_KnotVector();
            previous = knot;
            previousMapped = values[i];
        }
        if (!knots.setKnotValues(values))
            return QEL_KnotVector();
        return knots;
    }

    /// C's NURBS form between g's end values, in the curve's direction and over its domain;
    /// false, result untouched, when a step of it fails.
    static bool createNurbsCurve(QEL_Curve1d_ptr const& g, CurvePtr const& c, NurbsPtr& result)
    {
        if (!isValid(g, c))
            return false;
        NurbsPtr nurbs;
        const QEL_Interval range = image(g);
        if (!c->createNurbsCurve(nurbs) || nurbs.IsNull() || !nurbs->trim(increasing(range)))
            return false;
        if (range.isDecreasing() && !nurbs->revert())
            return false;
        const QEL_Interval domain = g->getDomain();
        if (nurbs->getDomain() != domain && !nurbs->setDomain(domain))
            return false;
        result = nurbs;
        return true;
    }

    /// g extended, and C (with h) where the new image leaves C's domain. A refusal of g or C
    /// changes nothing; an h that cannot follow is dropped.
    static bool extend(QEL_Curve1d_ptr& g, QEL_Curve1d_ptr& h, CurvePtr const& c, QEL_Interval const& range)
    {
        if (!isValid(g, c) || !range.isValid() || range.isCollapsed() || !range.contains(g->getDomain()))
            return false;
        // Tried on a copy of g first, so that a carrier refusing leaves g as it was.
        QEL_Curve1d_ptr trial(g->clone());
        if (trial.IsNull() || !trial->extend(range))
            return false;
        const QEL_Interval reach = increasing(image(trial));
        QEL_Interval carrierDomain = increasing(c->getDomain());
        if (reach.getMin() < carrierDomain.getMin() || reach.getMax() > carrierDomain.getMax()) {
            carrierDomain.setLimits(std::min(carrierDomain.getMin(), reach.getMin()),
                                    std::max(carrierDomain.getMax(), reach.getMax()));
            if (!c->extend(carrierDomain))
                return false;
            if (h.IsValid() && !h->extend(carrierDomain))
                h.Clear();
        }
        return g->extend(range);
    }
};

} // namespace qel_detail
