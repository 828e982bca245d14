#pragma once

// Planar and spatial chains of NURBS lines and waves for the composite curve tests: K names the
// dimension (Planar, Spatial), and the helpers build segments and chains of either.
#include "qel/curves/CompositeCurve.h"
#include "qel/curves/PolylineCurve2d.h"
#include "qel/curves/PolylineCurve3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation2d.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "support/TestCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qel_composite_test {

constexpr double PI = 3.14159265358979323846;


constexpr size_t NONE = static_cast<size_t>(-2);

struct Planar {
    using Chain = QEL_CompositeCurve2d;
    using ChainPtr = QEL_CompositeCurve2d_ptr;
    using CurvePtr = QEL_Curve2d_ptr;
    using List = ListOfQEL_Curve2d_ptr;
    using Nurbs = QEL_NurbsCurve2d;
    using NurbsPtr = QEL_NurbsCurve2d_ptr;
    using Point = QEL_2dPoint;
    using Box = QEL_BoundingBox2d;
    using Test = QEL_TestCurve2d;
    using Polyline = QEL_PolylineCurve2d;
    using PolylinePtr = QEL_PolylineCurve2d_ptr;
    using Points = ListOfQEL_2dPoint;
    static Point point(double x, double y) { return Point(x, y); }
    using Vector = QEL_2dVector;
    using Trafo = QEL_Transformation2d;
    static constexpr size_t DIM = 2;
    static bool evaluate(QEL_Curve2d const& c, double t, double* out, size_t n, QEL_LimitSide s)
    {
        return c.evaluate2d(t, out, n, s);
    }
    // The circular arc around (cx, cy) in the x, y plane, its parameter the angle.
    static NurbsPtr arc(double cx, double cy, double radius, double a0, double a1)
    {
        NurbsPtr c;
        c.Create(new Nurbs());
        EXPECT_TRUE(c->createArc(QEL_2dPoint(cx, cy), radius, a0, a1, false, 1e-12));
        return c;
    }
    // Rotation about the origin in the x, y plane, then scaling.
    static Trafo rotation(double angle, double scale) { return Trafo(QEL_2dPoint(0, 0), true, angle, scale); }
    static Trafo scaling(double factor) { return Trafo(QEL_2dPoint(0, 0), factor); }
};

struct Spatial {
    using Chain = QEL_CompositeCurve3d;
    using ChainPtr = QEL_CompositeCurve3d_ptr;
    using CurvePtr = QEL_Curve3d_ptr;
    using List = ListOfQEL_Curve3d_ptr;
    using Nurbs = QEL_NurbsCurve3d;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    using Point = QEL_3dPoint;
    using Box = QEL_BoundingBox3d;
    using Test = QEL_TestCurve3d;
    using Polyline = QEL_PolylineCurve3d;
    using PolylinePtr = QEL_PolylineCurve3d_ptr;
    using Points = ListOfQEL_3dPoint;
    static Point point(double x, double y) { return Point(x, y, 0.5 * x - y); }
    using Vector = QEL_3dVector;
    using Trafo = QEL_Transformation3d;
    static constexpr size_t DIM = 3;
    static bool evaluate(QEL_Curve3d const& c, double t, double* out, size_t n, QEL_LimitSide s)
    {
        return c.evaluate3d(t, out, n, s);
    }
    static NurbsPtr arc(double cx, double cy, double radius, double a0, double a1)
    {
        NurbsPtr c;
        c.Create(new Nurbs());
        const QEL_Plane plane(QEL_3dPoint(cx, cy, 0), QEL_3dVector(1, 0, 0), QEL_3dVector(0, 1, 0));
        EXPECT_TRUE(c->createArc(plane, radius, a0, a1, false, 1e-12));
        return c;
    }
    // Rotation about the z axis, then scaling.
    static Trafo rotation(double angle, double scale)
    {
        return Trafo(Trafo(QEL_3dPoint(0, 0, 0), QEL_3dVector(0, 0, 1), angle, 1.0, 0.0),
                     Trafo(QEL_3dPoint(0, 0, 0), scale));
    }
    static Trafo scaling(double factor) { return Trafo(QEL_3dPoint(0, 0, 0), factor); }
};

template <class K>
typename K::NurbsPtr line(typename K::Point const& a, typename K::Point const& b, QEL_Interval const& domain)
{
    typename K::NurbsPtr c;
    c.Create(new typename K::Nurbs());
    EXPECT_TRUE(c->createLine(a, b, domain, 0.0));
    return c;
}

// A cubic through the points' plane curve x -> (x, sin x) (lifted as K::point does).
template <class K>
typename K::NurbsPtr wave(double x0, double x1, QEL_Interval const& domain)
{
    typename K::NurbsPtr c;
    c.Create(new typename K::Nurbs());
    typename K::Nurbs::PointList points;
    for (int i = 0; i < 6; ++i) {
        const double x = x0 + (x1 - x0) * i / 5.0;
        points.Append(K::point(x, std::sin(x)));
    }
    EXPECT_TRUE(c->createClampedUniformCurve(3, points, domain));
    return c;
}

template <class K>
typename K::ChainPtr chainOf(typename K::List const& curves, double gap = 1e-3)
{
    typename K::ChainPtr chain;
    chain.Create(new typename K::Chain(curves, false, gap));
    return chain;
}

// Segments from (i, 0) to (i + 1, 0) over the given consecutive domains.
template <class K>
typename K::ChainPtr lineChain(std::vector<double> const& breaks)
{
    typename K::List curves;
    for (size_t i = 0; i + 1 < breaks.size(); ++i)
        curves.Append(line<K>(K::point(double(i), 0), K::point(double(i + 1), 0), QEL_Interval(breaks[i], breaks[i + 1])));
    auto chain = chainOf<K>(curves);
    EXPECT_EQ(chain->getSegmentCount(), breaks.size() - 1);
    return chain;
}

template <class K>
std::vector<QEL_Interval> domainsOf(typename K::ChainPtr const& chain)
{
    std::vector<QEL_Interval> d;
    for (size_t i = 0; i < chain->getSegmentCount(); ++i)
        d.push_back(chain->getSegment(i)->getDomain());
    return d;
}

template <class K>
typename K::Test::Coefficient coefficient(double x, double y)
{
    typename K::Test::Coefficient c{};
    c[0] = x;
    c[1] = y;
    return c;
}

// A polynomial test curve (of K::Test or a kind derived from it) over [a, b]; its parameter is
// the chain's.
template <class K, class Curve = typename K::Test>
typename K::CurvePtr polynomial(std::vector<typename K::Test::Coefficient> const& coefficients, double a, double b,
                                Curve* curve = new Curve())
{
    typename K::CurvePtr c;
    curve->setPolynomial(coefficients);
    curve->domain = QEL_Interval(a, b);
    c.Create(curve);
    return c;
}

template <class K>
typename K::ChainPtr pair(typename K::CurvePtr const& a, typename K::CurvePtr const& b, double gap = 1e-3)
{
    typename K::List curves;
    curves.Append(a);
    curves.Append(b);
    auto chain = chainOf<K>(curves, gap);
    EXPECT_EQ(chain->getSegmentCount(), 2u);
    return chain;
}

// The two dimensions every typed chain test runs in.
using Kinds = ::testing::Types<Planar, Spatial>;

} // namespace qel_composite_test
