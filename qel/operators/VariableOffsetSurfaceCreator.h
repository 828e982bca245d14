#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Surface1d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/operators/GeoBaseOperator.h"

class QEL_NurbsSurface3d_ptr;

/// Offsets a NURBS surface along its normals by a distance law over its parameters: the control
/// points move by the law times the normal at their Greville points, then are corrected until the
/// surface follows the offset. The result keeps the input's degrees, knots and control-point
/// counts; a law that is zero everywhere gives a copy of any valid surface. The law's domain is set
/// to the surface's by each run that gets that far. Progress codes: 2 surface missing or invalid,
/// 4 law missing or invalid, 5 the normal turns over across a closed seam or an inner
/// discontinuity, 3 surface not NURBS.
class QEL_VariableOffsetSurfaceCreator : public QEL_GeoBaseOperator {
public:
    QEL_VariableOffsetSurfaceCreator();
    ~QEL_VariableOffsetSurfaceCreator() override;

    /// The input NURBS surface (shared, never changed); none by default.
    void setSurface(const QEL_Surface3d_ptr& surface) { m_surface = surface; }
    /// The distance law over the surface's parameters (shared; a run sets its domain); none by
    /// default.
    void setOffset(const QEL_Surface1d_ptr& law) { m_law = law; }
    /// The largest angle (radians) between the normals on both sides of a seam or discontinuity that
    /// still counts as the same; default 0.001745329252 (0.1 degree).
    void setMaxAngleTolerance(double tolerance) { m_maxAngle = tolerance; }

    bool run() override;
    /// The offset surface of the last run; empty before a run and after a failed one.
    QEL_Surface3d_ptr getResult() const { return m_result; }

protected:
    /// The method behind run.
    bool runTrivialMethod();

private:
    /// The input's inner C0 knots and the control rows meeting there, per direction.
    struct C0Record {
        QEL_ListOfDouble parameters[2];
        QEL_ListOfDouble prevKnots[2];
        QEL_ListOfDouble nextKnots[2];
        QEL_ListOfSizeType indices[2];
        ListOfQEL_ListOfSizeType c1Rows[2];
        ListOfQEL_ListOfSizeType g1Rows[2];
    };
    static void determineC0data(C0Record& record, QEL_NurbsSurface3d_ptr const& surface);
    static void restoreC0conti(C0Record const& record, QEL_NurbsSurface3d_ptr& surface);
    /// Whether the normals agree across the closed seams and inner discontinuities of direction d.
    bool orientationConsistent(QEL_ParamDirection d) const;

    QEL_Surface3d_ptr m_surface;
    QEL_Surface1d_ptr m_law;
    double m_maxAngle = 0.001745329252;
    QEL_Surface3d_ptr m_result;
};
