#pragma once

#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/surfacecurves/Strip.h"

/// Flanges: ruled NURBS surfaces standing on boundary strips, reaching out by a length in a fixed
/// direction or along the strip's base normal, tilted about the strip's tangent by an angle. The
/// strips are joined into chains first (run replaces the input by the chains); each chain gets one
/// flange, or one mirrored through the chain, whose free edge is mitred at the chain's corners.
class QEL_FlangeSurfaceCreator : public QEL_GeoBaseOperator {
public:
    QEL_FlangeSurfaceCreator();
    ~QEL_FlangeSurfaceCreator() override;

    /// The boundary strips (shared); the setters store their values as given.
    void setInputStrips(ListOfQEL_Strip_ptr const& strips) { m_inputStrips = strips; }
    /// The gap and angle (radians) within which strips are joined into chains (default 0.01 and
    /// pi, any kink); the gap is also the closedness tolerance of a chain.
    void setTolerances(double distance, double angle);
    /// The tolerance of the NURBS fit of a strip that is no NURBS curve (default 0.001; 0 or less:
    /// one fit on the strip's own knot vector).
    void setDeviationTolerance(double tolerance) { m_deviationTolerance = tolerance; }
    /// Keep that fit C1 at its inner knots (default false).
    void setForceC1(bool force) { m_forceC1 = force; }
    /// Whether strips with cross derivatives use their base normal (default true); else the axis
    /// (0 x, 1 y) or, for -1, the vector (stored normalised); anything else the z axis (the
    /// default).
    void setDirection(bool useCrossDerivatives, QEL_Direction direction, QEL_3dVector const& vector);
    /// How far the flange reaches out (default 5).
    void setLength(double length) { m_length = length; }
    /// The tilt (radians) about the strip's tangent (default 0).
    void setAngle(double angle) { m_angle = angle; }
    /// mirrored also reaches back through the chain by the same length: as one surface with
    /// mirroredAsOne, else as a second surface; default neither.
    void setCreationMode(bool mirrored, bool mirroredAsOne);

    /// Forgets the earlier flanges first. Whether any flange results; false as well for a length
    /// or angle that is not finite.
    bool run() override;
    /// The flanges of the last run.
    ListOfQEL_Surface3d_ptr getResult() const { return m_resultSurfaces; }

private:
    void createFlange(QEL_Strip_ptr const& strip);

    double m_distanceTolerance = 0.01;
    double m_angleTolerance = 3.141592653589793;
    double m_deviationTolerance = 0.001;
    bool m_forceC1 = false;
    bool m_useCrossDerivatives = true;
    QEL_Direction m_direction = QEL_AXIS_NONE;
    QEL_3dVector m_directionVector = QEL_3dVector(0.0, 0.0, 0.0);
    double m_length = 5.0;
    double m_angle = 0.0;
    double m_mirrored = 0.0;
    double m_mirroredAsOne = 0.0;
    ListOfQEL_Strip_ptr m_inputStrips;
    ListOfQEL_Surface3d_ptr m_resultSurfaces;
};
