/*
 * Evaluates through a callback that writes one partial derivative at a time, with tupleOf choosing
 * the slot in the output array. The overrides that wrap a default log their name first and then
 * run it, so when a default calls another logged slot, both names appear in call order. The logs
 * are mutable because const queries write to them, and they grow until clearLog empties them.
 * Domain changes pass through one private helper that either refuses or stores the new interval.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/KnotVector.h"
#include "support/AnalyticSurfaces.h"

// A space surface behind the surface interface whose evaluator is a closed-form surface of
// AnalyticSurfaces.h. Switches make the evaluator fail (always, or above a depth) or the surface
// invalid; overrides of the queries the defaults build on record their calls, so tests can see
// which slots a default went through.
namespace qel_test {

class TestSurface : public QEL_Surface3d {
public:
    using Partial = std::function<void(std::size_t, std::size_t, double, double, double*)>;

    // Called with the two derivative orders, then u and v; it must write three doubles at the
    // pointer it is given. An empty function throws std::bad_function_call at the first successful
    // pass through the failure test.
    Partial partial;
    bool failing = false;
    // The evaluator fails for depths above this.
    std::size_t maxDepth = static_cast<std::size_t>(-1);
    bool valid = true;
    // Index 0 belongs to u and index 1 to v, as in the other two-element arrays here. A direction
    // other than QEL_PARAM_V selects index 0.
    QEL_Interval domain[2] = {QEL_Interval(0.0, 1.0), QEL_Interval(0.0, 1.0)};
    double snapTolerance[2] = {1e-6, 1e-6};
    // Directions whose setDomain, trim and extend fail.
    bool refuse[2] = {false, false};
    // When set, getInnerDiscontinuities returns the list below as it stands, whatever direction
    // and continuity are asked for.
    bool ownDiscontinuities = false;
    QEL_ListOfDouble discontinuities;
    // What the pure createIsoCurve hands out, and whether it reports success.
    QEL_Curve3d_ptr* isoCurve = nullptr;
    bool isoSucceeds = false;

    struct Evaluation {
        double u, v;
        std::size_t depth;
        QEL_LimitSide sideU, sideV;
    };
    // One entry per evaluate3d call, including calls that fail.
    mutable std::vector<Evaluation> evaluations;
    mutable std::vector<std::string> calls;
    struct Iso {
        QEL_ParamDirection dir;
        double t;
    };
    mutable std::vector<Iso> isoRequests;

    explicit TestSurface(Partial p = Saddle{}) : partial(std::move(p)) {}
    // A copy starts with the log entries recorded so far, and it shares the object that isoCurve
    // points to.
    TestSurface(const TestSurface& other) = default;

    void clearLog() const
    {
        evaluations.clear();
        calls.clear();
        isoRequests.clear();
    }
    std::size_t countCalls(std::string const& name) const
    {
        std::size_t n = 0;
        for (auto const& c : calls)
            n += c == name ? 1 : 0;
        return n;
    }

    bool isValid() const override { return valid; }
    QEL_Geometry_ptr clone() const override;
    bool getBoundingBox(QEL_BoundingBox3d&) const override { return false; }
    bool transform(QEL_Transformation3d const&) override { return false; }
    int getContinuityAt(QEL_ParamDirection, double) const override { return 1000; }
    // Declaring one overload in this class hides the inherited ones of the same name, so the using
    // declaration that follows brings them back. The other using lines do the same for their
    // names.
    QEL_Interval getDomain(QEL_ParamDirection dir) const override { return domain[dir == QEL_PARAM_V ? 1 : 0]; }
    using QEL_Surface3d::getDomain;
    bool setDomain(QEL_ParamDirection dir, QEL_Interval const& d) override { return change(dir, d, "setDomain"); }
    using QEL_Surface3d::setDomain;
    double getParameterSnapTolerance(QEL_ParamDirection dir) const override
    {
        return snapTolerance[dir == QEL_PARAM_V ? 1 : 0];
    }
    void setParameterSnapTolerance(QEL_ParamDirection dir, double tol) override
    {
        snapTolerance[dir == QEL_PARAM_V ? 1 : 0] = tol;
    }
    bool evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override
    {
        // Logged ahead of the failure test so that failed requests can be counted as well. On
        // failure the output array is left untouched.
        evaluations.push_back({u, v, depth, sideU, sideV});
        if (failing || depth > maxDepth)
            return false;
        // Runs through the total orders k, and within each from pure u to pure v derivatives.
        // Depth 2 makes six calls, (0,0), (1,0), (0,1), (2,0), (1,1) and (0,2), and so writes 18
        // doubles.
        for (std::size_t k = 0; k <= depth; ++k)
            for (std::size_t j = 0; j <= k; ++j)
                partial(k - j, j, u, v, out + 3 * tupleOf(k - j, j));
        return true;
    }
    bool revert(QEL_ParamDirection) override { return false; }
    bool smoothParameterization(QEL_ParamDirection, bool, QEL_ListOfDouble*, QEL_ListOfDouble*) override
    {
        return false;
    }
    bool removeArtificialWeights() override { return false; }
    bool removeArtificialDiscontinuities(QEL_ParamDirection) override { return false; }
    bool trim(QEL_ParamDirection dir, QEL_Interval const& r) override { return change(dir, r, "trim"); }
    using QEL_Surface3d::trim;
    bool extend(QEL_ParamDirection dir, QEL_Interval const& r) override { return change(dir, r, "extend"); }
    using QEL_Surface3d::extend;
    QEL_KnotVector getFitKnotVector(QEL_ParamDirection) const override { return QEL_KnotVector(); }
    bool swapUV() override { return false; }
    bool createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& out) const override;
    using QEL_Surface3d::createIsoCurve;
    bool createNurbsIsoCurve(QEL_ParamDirection dir, double t, QEL_NurbsCurve3d_ptr& out) const override
    {
        calls.push_back("createNurbsIsoCurve");
        return QEL_Surface3d::createNurbsIsoCurve(dir, t, out);
    }
    using QEL_Surface3d::createNurbsIsoCurve;
    bool createNurbsSurface(QEL_NurbsSurface3d_ptr&) const override { return false; }

    bool isClosed(QEL_ParamDirection dir, double tol) const override
    {
        calls.push_back("isClosed");
        // The qualified name runs the interface's default directly; an unqualified call would come
        // back to this override and recurse without end. The other wrapping overrides rely on this
        // too.
        return QEL_Surface3d::isClosed(dir, tol);
    }
    bool getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& list, int c, bool a,
                                 bool b) const override
    {
        calls.push_back("getInnerDiscontinuities");
        if (!ownDiscontinuities)
            return QEL_Surface3d::getInnerDiscontinuities(dir, list, c, a, b);
        list = discontinuities;
        return true;
    }
    bool evalPointAt(double u, double v, QEL_3dPoint& p, QEL_LimitSide su, QEL_LimitSide sv) const override
    {
        calls.push_back("evalPointAt");
        return QEL_Surface3d::evalPointAt(u, v, p, su, sv);
    }
    bool evalSurfacePointAt(double u, double v, QEL_Surface3dPoint& r, std::size_t depth, QEL_LimitSide su,
                            QEL_LimitSide sv) const override
    {
        calls.push_back("evalSurfacePointAt");
        return QEL_Surface3d::evalSurfacePointAt(u, v, r, depth, su, sv);
    }

private:
    // Shared by setDomain, trim and extend. The interval is stored without being compared to the
    // old one, so trim can widen the domain and extend can shrink it.
    bool change(QEL_ParamDirection dir, QEL_Interval const& d, const char* name)
    {
        // The direction is part of the logged name, as in "trim v", and countCalls has to be given
        // that whole string. Refused calls are logged too, but leave the domain as it was.
        calls.push_back(std::string(name) + (dir == QEL_PARAM_V ? " v" : " u"));
        const std::size_t k = dir == QEL_PARAM_V ? 1 : 0;
        if (refuse[k])
            return false;
        domain[k] = d;
        return true;
    }
};


} // namespace qel_test
