#pragma once

#include <array>
#include <cstddef>

#include "support/TestCurves.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/Strip.h"

// A strip carrying the germ of the graph surface N(x, y) = (x, y, h(x, y)), h a polynomial of
// degree at most 4 in each variable, along its iso curve y = y0: the strip's curve is
// c(t) = N(t, y0), the germ's first parameter is y (across) and its second t = x (along), so
// germ Derivative(i, k) = d^i/dy^i d^k/dx^k N at (t, y0), exactly. The carried surface
// (evalSurfacePointAt) is the germ itself, and so is the base surface
// with its cross direction along y too, so that without cross directions the strip surface
// point is the exact germ and the cross curve is y -> N(t, y).
// With a NURBS curve set, the strip's curve is that curve instead (the germ stays N's) and the
// strip is NURBS-like. Every evaluation of the curve is logged in `evaluations`.
class QEL_TestStrip : public qel_test::TestCurve<QEL_Strip, 3, QEL_3dPoint, QEL_3dVector, QEL_Curve3dPoint> {
public:
    // h(x, y) = sum c[m][n] x^m y^n.
    std::array<std::array<double, 5>, 5> c{};
    double y0 = 0.0;
    QEL_NurbsCurve3d_ptr nurbs;
    // The germ evaluations fail for t in [germFailFrom, germFailTo].
    double germFailFrom = 1.0;
    double germFailTo = 0.0;

    // d^a/dx^a d^b/dy^b h at (x, y).
    double partial(std::size_t a, std::size_t b, double x, double y) const;
    // d^a/dx^a d^b/dy^b N at (x, y).
    QEL_3dVector partialN(std::size_t a, std::size_t b, double x, double y) const;
    // The unit normal dN/dx x dN/dy at (x, y).
    QEL_3dVector normal(double x, double y) const;

    QEL_TestStrip() { setCrossDerivativeDepth(1); }

    // The exact germ at t.
    bool evalGerm(double t, QEL_Surface3dPoint& point, std::size_t depth) const;
    bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                            QEL_LimitSide side) const override;
    bool evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                QEL_LimitSide side) const override;

    bool evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const override;
    bool getBoundingBox(QEL_BoundingBox3d&) const override { return false; }
    bool transform(QEL_Transformation3d const&) override { return false; }
    bool isNurbsLike() const override { return nurbs.IsValid(); }
    bool createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const override;
    QEL_Geometry_ptr clone() const override;
};
