#pragma once

#include "qel/foundation/BaseUnknown.h"
#include "qel/foundation/SmartPointer.h"
#include "qel/math/3dPoint.h"

class QEL_CurveOnSurface3d;

/// The foot of a point on a curve on a surface by one bounded Newton search (cyclic on a closed
/// curve) from a start parameter over the whole domain. The curve is held by plain reference and
/// must outlive the analyzer. The foot is a stationary point of the distance: from a start near a
/// maximum it may be that maximum.
class QEL_CurveOnSurfaceDistanceAnalyzer : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_CurveOnSurfaceDistanceAnalyzer, QEL_BaseUnknown)

public:
    /// An analyzer of the curve (held by reference; it must outlive the analyzer).
    explicit QEL_CurveOnSurfaceDistanceAnalyzer(QEL_CurveOnSurface3d const& curve);
    ~QEL_CurveOnSurfaceDistanceAnalyzer() override;

    /// An unset start, or one outside the domain, starts at the domain's midpoint. False when the
    /// search fails (foot, parameter and distance untouched), the point or the domain is not
    /// finite, or the foot cannot be evaluated (then only the parameter is written).
    bool getClosestPoint(QEL_3dPoint const& point, QEL_3dPoint& foot, double start, double* parameter,
                         double* distance) const;

private:
    QEL_CurveOnSurface3d const& m_curve;
};

QEL_DECLARE_SMART_POINTER(QEL_CurveOnSurfaceDistanceAnalyzer)
