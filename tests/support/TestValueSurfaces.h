/*
 * Fills a flat array with the values and partials of a surface by asking a callback for one
 * partial at a time. The template holds what does not depend on the dimension, such as the
 * callback, domains, tolerances and logs, while the two concrete classes forward their own
 * evaluator slot to evaluateValues. Limit sides are dropped on the way and reach neither the
 * callback nor the logs. The logs grow until the test empties the vectors itself.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "qel/geometry/Surface1d.h"
#include "qel/geometry/Surface2d.h"
#include "qel/nurbs/KnotVector.h"
#include "support/AnalyticSurfaces.h"

// Planar and scalar surfaces behind their interfaces whose evaluator is a closed form given by
// its partial (i, j) at (u, v) as N doubles. The evaluator can be made to fail; calls of the
// queries the defaults build on are logged.
namespace qel_test {

// N is the number of doubles per point and so the stride of the output array: 2 for the planar
// surface, 1 for the scalar one.
template <class Interface, std::size_t N>
class ValueSurfaceBase : public Interface {
public:
    using Partial = std::function<void(std::size_t, std::size_t, double, double, double*)>;

    // Must write exactly N doubles at the pointer; writing more would run into the slot of another
    // partial or past the array.
    Partial partial;
    bool failing = false;
    QEL_Interval domain[2] = {QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)};
    double snapTolerance[2] = {1e-6, 1e-6};
    // The depth of each evaluateValues call, including calls that fail.
    mutable std::vector<std::size_t> depths;
    // The base class adds nothing here; the createIsoCurve overrides of the derived classes do.
    mutable std::vector<std::string> calls;
    struct Iso {
        QEL_ParamDirection dir;
        double t;
    };
    mutable std::vector<Iso> isoRequests;
    bool isoSucceeds = false;

    explicit ValueSurfaceBase(Partial p) : partial(std::move(p)) {}

    bool isValid() const override { return true; }
    // Returns an empty handle instead of a copy, so code under test must not depend on cloning
    // these surfaces.
    QEL_Geometry_ptr clone() const override { return QEL_Geometry_ptr(); }
    int getContinuityAt(QEL_ParamDirection, double) const override { return 1000; }
    QEL_Interval getDomain(QEL_ParamDirection dir) const override { return domain[dir == QEL_PARAM_V ? 1 : 0]; }
    using Interface::getDomain;
    // Takes the interval as given, with no check of its order or length.
    bool setDomain(QEL_ParamDirection dir, QEL_Interval const& d) override
    {
        domain[dir == QEL_PARAM_V ? 1 : 0] = d;
        return true;
    }
    using Interface::setDomain;
    double getParameterSnapTolerance(QEL_ParamDirection dir) const override
    {
        return snapTolerance[dir == QEL_PARAM_V ? 1 : 0];
    }
    void setParameterSnapTolerance(QEL_ParamDirection dir, double tol) override
    {
        snapTolerance[dir == QEL_PARAM_V ? 1 : 0] = tol;
    }
    // Common body of evaluate1d and evaluate2d. When failing is set, the depth is still logged and
    // the output array stays untouched.
    bool evaluateValues(double u, double v, double* out, std::size_t depth) const
    {
        depths.push_back(depth);
        if (failing)
            return false;
        // Depth 1 asks for (0,0), (1,0) and (0,1), which makes six doubles for N = 2 and three for
        // N = 1. In general N (depth + 1)(depth + 2) / 2 doubles are written, and the caller
        // provides the room.
        for (std::size_t k = 0; k <= depth; ++k)
            for (std::size_t j = 0; j <= k; ++j)
                partial(k - j, j, u, v, out + N * tupleOf(k - j, j));
        return true;
    }
    bool revert(QEL_ParamDirection) override { return false; }
    bool smoothParameterization(QEL_ParamDirection, bool, QEL_ListOfDouble*, QEL_ListOfDouble*) override
    {
        return false;
    }
    bool removeArtificialWeights() override { return false; }
    bool removeArtificialDiscontinuities(QEL_ParamDirection) override { return false; }
    // Trimming and extending are refused and leave the domain alone; setDomain is the member that
    // changes it.
    bool trim(QEL_ParamDirection, QEL_Interval const&) override { return false; }
    using Interface::trim;
    bool extend(QEL_ParamDirection, QEL_Interval const&) override { return false; }
    using Interface::extend;
    QEL_KnotVector getFitKnotVector(QEL_ParamDirection) const override { return QEL_KnotVector(); }
    bool swapUV() override { return false; }
};

class TestSurface2d : public ValueSurfaceBase<QEL_Surface2d, 2> {
public:
    explicit TestSurface2d(Partial p) : ValueSurfaceBase(std::move(p)) {}
    bool getBoundingBox(QEL_BoundingBox2d&) const override { return false; }
    bool transform(QEL_Transformation2d const&) override { return false; }
    bool evaluate2d(double u, double v, double* out, std::size_t depth, QEL_LimitSide, QEL_LimitSide) const override
    {
        return evaluateValues(u, v, out, depth);
    }
    // What the pure createIsoCurve hands out.
    QEL_Curve2d_ptr* isoCurve = nullptr;
    bool createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve2d_ptr& out) const override
    {
        calls.push_back("createIsoCurve");
        isoRequests.push_back({dir, t});
        // Without a preset curve the caller's handle keeps its old value, whatever isoSucceeds
        // makes the call return.
        if (isoCurve)
            out = *isoCurve;
        return isoSucceeds;
    }
    using QEL_Surface2d::createIsoCurve;
    bool createNurbsSurface(QEL_NurbsSurface2d_ptr&) const override { return false; }
};

class TestSurface1d : public ValueSurfaceBase<QEL_Surface1d, 1> {
public:
    explicit TestSurface1d(Partial p) : ValueSurfaceBase(std::move(p)) {}
    bool getBoundingBox(QEL_Interval&) const override { return false; }
    bool transform(QEL_Transformation1d const&) override { return false; }
    bool evaluate1d(double u, double v, double* out, std::size_t depth, QEL_LimitSide, QEL_LimitSide) const override
    {
        return evaluateValues(u, v, out, depth);
    }
    // Records the request and reports isoSucceeds, but leaves the caller's handle as it was, so a
    // true result brings no curve with it.
    bool createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve1d_ptr&) const override
    {
        calls.push_back("createIsoCurve");
        isoRequests.push_back({dir, t});
        return isoSucceeds;
    }
    using QEL_Surface1d::createIsoCurve;
    bool createNurbsSurface(QEL_NurbsSurface1d_ptr&) const override { return false; }
};

} // namespace qel_test
