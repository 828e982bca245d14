#pragma once

#include <cstddef>

#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"

// A curve that carries a surface germ: along its curve, the position and the derivatives across
// it of a surface that the strip stands for. The germ's first parameter runs across the strip,
// its second along the curve, so Derivative(0, k) of a germ point are the curve's derivatives and
// Derivative(i, k) with i >= 1 the cross derivatives, up to the cross-derivative depth.
//
// Only the part of the family that the alignment kernels use is declared here; the kinds of
// strips implement it. Evaluating a strip may fill caches inside it, so one strip is evaluated by
// one thread at a time. Every evaluation reports whether it succeeded.
class QEL_Strip : public QEL_Curve3d {
    QEL_DECLARE_CLASS(QEL_Strip, QEL_Curve3d)

    QEL_Strip() = default;
    ~QEL_Strip() override;

    // The number of cross-derivative orders the strip carries.
    virtual int getCrossDerivativeDepth() const = 0;

    // The germ at strip parameter t, in the strip's own parameters (cross first, along second).
    virtual bool evalStripSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                         QEL_LimitSide side) const = 0;
    // The point of the carried surface at t with its partials up to the depth.
    virtual bool evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                    QEL_LimitSide side) const = 0;
    // As evalSurfacePointAt, with the cross direction re-expressed orthogonal to the curve within
    // the tangent plane.
    virtual bool evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                        QEL_LimitSide side) const = 0;
    // The strip's cross curve at t; the record is reset when the base surface cannot be evaluated.
    virtual bool evalCrossCurvePointAt(double t, QEL_Curve3dPoint& point, std::size_t depth,
                                       QEL_LimitSide side) const = 0;

protected:
    QEL_Strip(const QEL_Strip& other) : QEL_Curve3d(other) {}
    QEL_Strip& operator=(const QEL_Strip&) { return *this; }
};
QEL_DECLARE_SMART_POINTER(QEL_Strip)
