#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "qel/geometry/Curve1d.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/nurbs/KnotVector.h"

// Analytic test curves of one, two and three dimensions behind the curve interfaces:
//   C(t) = sum_j a_j t^j  (+ r (cos w t, sin w t) in the first two coordinates, when r != 0),
// with exact derivatives of every order. Switches make the evaluator fail (always, inside a
// parameter range, or above a depth) or the curve invalid; overrides of the queries the
// defaults build on record their calls, so tests can see which slots a default went through.
namespace qel_test {

// Takes over the first reference of a new object.
template <class P, class X>
P adopt(X* x)
{
    P p;
    p.Create(x);
    return p;
}

template <class Base, std::size_t N, class P, class V, class Rec>
class TestCurve : public Base {
public:
    using Point = P;
    using Vector = V;
    using Record = Rec;
    using Coefficient = std::array<double, N>;

    // Evaluation control.
    bool failing = false;
    // The evaluator fails for t in [failFrom, failTo].
    double failFrom = 1.0;
    double failTo = 0.0;
    // The evaluator fails for more derivatives than this.
    std::size_t maxDepth = static_cast<std::size_t>(-1);
    bool valid = true;
    bool linear = false;
    QEL_Interval domain = QEL_Interval(0.0, 1.0);
    double snapTolerance = 1e-6;
    // Replaces the default discontinuity list when set.
    bool ownDiscontinuities = false;
    bool discontinuitiesFail = false;
    QEL_ListOfDouble discontinuities;

    struct Evaluation {
        double t;
        std::size_t depth;
        QEL_LimitSide side;
    };
    // Every call of the core evaluator, and the overridden queries called, in order.
    mutable std::vector<Evaluation> evaluations;
    mutable std::vector<std::string> calls;

    TestCurve() = default;
    TestCurve(const TestCurve&) = default;

    // a_0 + a_1 t + ...
    void setPolynomial(std::vector<Coefficient> const& coefficients) { m_coefficients = coefficients; }
    void setCircle(double radius, double angularSpeed)
    {
        m_radius = radius;
        m_speed = angularSpeed;
    }
    void clearLog() const
    {
        evaluations.clear();
        calls.clear();
    }
    std::size_t countCalls(std::string const& name) const
    {
        std::size_t n = 0;
        for (auto const& c : calls)
            n += c == name ? 1 : 0;
        return n;
    }

    bool isValid() const override { return valid; }
    int getContinuityAt(double) const override { return 1000; }
    QEL_Interval getDomain() const override { return domain; }
    bool setDomain(QEL_Interval const& d) override
    {
        domain = d;
        return true;
    }
    double getParameterSnapTolerance() const override { return snapTolerance; }
    void setParameterSnapTolerance(double tol) override { snapTolerance = tol; }
    bool revert() override { return false; }
    bool smoothParameterization(bool, QEL_ListOfDouble*, QEL_ListOfDouble*) override { return false; }
    bool trim(QEL_Interval const&) override { return false; }
    bool extend(QEL_Interval const&) override { return false; }
    QEL_KnotVector getFitKnotVector() const override { return QEL_KnotVector(); }

    bool isClosed(double tol) const override
    {
        calls.push_back("isClosed");
        return Base::isClosed(tol);
    }
    bool getInnerDiscontinuities(QEL_ListOfDouble& list, int continuity, bool a, bool b) const override
    {
        calls.push_back("getInnerDiscontinuities");
        if (!ownDiscontinuities)
            return Base::getInnerDiscontinuities(list, continuity, a, b);
        list = discontinuities;
        return !discontinuitiesFail;
    }
    bool evalPointAt(double t, P& p, QEL_LimitSide side) const override
    {
        calls.push_back("evalPointAt");
        return Base::evalPointAt(t, p, side);
    }
    bool evalDeriv1At(double t, P& p, V& d1, QEL_LimitSide side) const override
    {
        calls.push_back("evalDeriv1At");
        return Base::evalDeriv1At(t, p, d1, side);
    }
    bool evalCurvePointAt(double t, Rec& record, std::size_t depth, QEL_LimitSide side) const override
    {
        calls.push_back("evalCurvePointAt");
        return Base::evalCurvePointAt(t, record, depth, side);
    }
    P getPointAt(double t, QEL_LimitSide side) const override
    {
        calls.push_back("getPointAt");
        return Base::getPointAt(t, side);
    }
    Rec getCurvePointAt(double t, std::size_t depth, QEL_LimitSide side) const override
    {
        calls.push_back("getCurvePointAt");
        return Base::getCurvePointAt(t, depth, side);
    }

protected:
    // The shape's position and derivatives; on failure the array is filled with garbage (as far
    // as that is cheap), which no default may pass on.
    bool evaluateShape(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const
    {
        evaluations.push_back({t, nDeriv, side});
        if (failing || (failFrom <= t && t <= failTo) || nDeriv > maxDepth) {
            if (nDeriv <= 8)
                for (std::size_t i = 0; i < N * (nDeriv + 1); ++i)
                    out[i] = 42.0;
            return false;
        }
        for (std::size_t k = 0; k <= nDeriv; ++k) {
            double* block = out + N * k;
            for (std::size_t c = 0; c < N; ++c)
                block[c] = 0.0;
            // d^k/dt^k t^j = j!/(j-k)! t^(j-k)
            for (std::size_t j = k; j < m_coefficients.size(); ++j) {
                double factor = 1.0;
                for (std::size_t i = 0; i < k; ++i)
                    factor *= static_cast<double>(j - i);
                const double power = std::pow(t, static_cast<double>(j - k));
                for (std::size_t c = 0; c < N; ++c)
                    block[c] += m_coefficients[j][c] * factor * power;
            }
            if constexpr (N >= 2) {
                if (m_radius == 0.0)
                    continue;
                // d^k cos(w t) = w^k cos(w t + k pi/2)
                const double scale = m_radius * std::pow(m_speed, static_cast<double>(k));
                const double phase = m_speed * t + static_cast<double>(k) * 1.5707963267948966;
                block[0] += scale * std::cos(phase);
                block[1] += scale * std::sin(phase);
            }
        }
        return true;
    }

private:
    std::vector<Coefficient> m_coefficients;
    double m_radius = 0.0;
    double m_speed = 1.0;
};

} // namespace qel_test

class QEL_TestCurve1d
    : public qel_test::TestCurve<QEL_Curve1d, 1, double, double, QEL_Curve1dPoint> {
public:
    bool evaluate1d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return evaluateShape(t, out, nDeriv, side);
    }
    bool getBoundingBox(QEL_Interval&) const override { return false; }
    bool transform(QEL_Transformation1d const&) override { return false; }
    bool createNurbsCurve(QEL_NurbsCurve1d_ptr&) const override { return false; }
    bool rescale(QEL_ListOfDouble const&, QEL_ListOfDouble const&, QEL_ListOfDouble const&) override { return false; }
    bool removeArtificialWeights() override { return false; }
    bool removeArtificialDiscontinuities() override { return false; }
    QEL_Geometry_ptr clone() const override;
};

class QEL_TestCurve2d
    : public qel_test::TestCurve<QEL_Curve2d, 2, QEL_2dPoint, QEL_2dVector, QEL_Curve2dPoint> {
public:
    bool evaluate2d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return evaluateShape(t, out, nDeriv, side);
    }
    bool isLinear(double, double) const override { return linear; }
    bool getBoundingBox(QEL_BoundingBox2d&) const override { return false; }
    bool transform(QEL_Transformation2d const&) override { return false; }
    bool createNurbsCurve(QEL_NurbsCurve2d_ptr&) const override { return false; }
    QEL_Geometry_ptr clone() const override;
};

class QEL_TestCurve3d
    : public qel_test::TestCurve<QEL_Curve3d, 3, QEL_3dPoint, QEL_3dVector, QEL_Curve3dPoint> {
public:
    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override
    {
        return evaluateShape(t, out, nDeriv, side);
    }
    bool getBoundingBox(QEL_BoundingBox3d&) const override { return false; }
    bool transform(QEL_Transformation3d const&) override { return false; }
    bool createNurbsCurve(QEL_NurbsCurve3d_ptr&) const override { return false; }
    QEL_Geometry_ptr clone() const override;
};
