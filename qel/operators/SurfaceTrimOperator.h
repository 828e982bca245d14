#pragma once

#include <cstddef>
#include <vector>

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Plane.h"
#include "qel/operators/GeoBaseOperator.h"

class QEL_NurbsSurface3d_ptr;

/// Cuts a NURBS surface along a tool that crosses it from one boundary to the opposite one: one or
/// two curves in its parameter domain, a 3D curve (projected), a chain of 3D curves (joined first),
/// a surface or a plane. The pieces are untrimmed NURBS surfaces whose cut edge follows the tool:
/// exact sub-surfaces where the cut is an iso line, refitted ones elsewhere. Optionally the degree
/// along the cut is raised until the edge meets a deviation tolerance.
class QEL_SurfaceTrimOperator : public QEL_GeoBaseOperator {
public:
    QEL_SurfaceTrimOperator();
    ~QEL_SurfaceTrimOperator() override;

    /// The surface to cut (shared; a run with a deviation tolerance raises its degree along the cut
    /// in place, shape kept) and the pick point that chooses the piece kept (see setCreateAll;
    /// unset by default).
    void setInputSurface(QEL_Surface3d_ptr const& surface, QEL_3dPoint const& pickPoint);
    /// Each tool setter clears the tools of the other kinds, so the latest call decides; the plane
    /// is the tool when nothing else is set. A curve in the domain may leave it by up to its margin.
    ///@{
    void setTrimCurve(QEL_Curve2d_ptr const& curve, QEL_2dVector const& margin);
    void setTrimCurves(QEL_Curve2d_ptr const& first, QEL_2dVector const& firstMargin, QEL_Curve2d_ptr const& second,
                       QEL_2dVector const& secondMargin);
    void setTrimCurve(QEL_Curve3d_ptr const& curve);
    ///@}
    /// Joined within the curve tolerances in force; a list that cannot be joined (or an empty
    /// one) leaves the tool as it was.
    void setTrimCurves(ListOfQEL_Curve3d_ptr const& curves);
    /// The surface as the tool; clears the curve tools.
    void setTrimSurface(QEL_Surface3d_ptr const& surface);
    /// The plane (default y = 0), the tool while no curve or surface is set.
    void setTrimPlane(QEL_Plane const& plane) { m_plane = plane; }
    /// all true (the default): every piece (side -1); else the piece before (0) or after (1) the
    /// cut, or the one on the pick point's side (-1).
    void setCreateAll(bool all, QEL_CurveSide side);
    /// The gap and angle (radians) within which a chain of 3D curves is joined (default 0.01 and
    /// 0.008726646259971648, half a degree).
    void setCurveTolerances(double distance, double angle);
    /// The largest deviation of a cut edge from the tool; above 0 the degree along the cut is
    /// raised until it is met (default 0: no raise).
    void setDeviationTolerance(double tolerance) { m_deviationTolerance = tolerance; }
    /// The highest degree those raises reach (default 0; above 32 taken as 32).
    void setMaxDegree(std::size_t degree) { m_maxDegree = degree < 32 ? degree : 32; }
    /// Let a projected 3D curve grow at its ends up to the surface's border, by at most length
    /// (default off).
    void setEnlargement(bool enlarge, double length);

    /// True when at least one piece exists.
    bool run() override;
    /// Piece index of the last run; the input surface for any other index.
    QEL_Surface3d_ptr getResult(int index) const;
    /// The projected or intersection curve after a run with a 3D tool or a surface.
    QEL_Curve3d_ptr getPreparedTrimCurve() const { return m_curve3d; }
    /// The smallest maximum deviation of the cut edges reached; unset without a measurement.
    double getResultDeviation() const { return m_resultDeviation; }

private:
    /// Pieces of one trimming with the place of each, which tells the cut edges it has.
    struct Pieces {
        enum Kind { BEFORE, MIDDLE, AFTER };
        ListOfQEL_Surface3d_ptr surfaces;
        std::vector<int> kinds;
        void add(QEL_Surface3d_ptr const& piece, Kind kind)
        {
            surfaces.Append(piece);
            kinds.push_back(kind);
        }
    };

    bool prepareTrimCurve2d();
    bool prepareTrimCurve3d();
    bool prepareTrimPlane();
    bool prepareTrimSurface();
    enum class Tool { CURVE_2D, CURVE_3D, PLANE, SURFACE };
    /// With create-all off and no side yet, the side of the pick point, stored for later runs.
    void chooseSideByPickPoint(Tool tool);
    /// Cut direction of a curve from its end points in the domain, or -1.
    int classify(QEL_2dPoint const& p0, QEL_2dPoint const& p1) const;
    /// The curve projected normally onto the input surface (enlarged when asked); empty when the
    /// projection is not valid.
    QEL_Curve3d_ptr project(QEL_Curve3d_ptr const& curve, double maxDistance) const;
    /// The trimming: appends the pieces before, between and after the cuts; nothing when a cut
    /// cannot be followed.
    void applyTrimming(QEL_NurbsSurface3d_ptr const& surface, Pieces& pieces) const;
    /// Largest deviation of the pieces' cut edges from the tool; unset when none can be measured.
    double measure(Pieces const& pieces) const;

    double m_curveDistance = 0.01;
    double m_curveAngle = 0.008726646259971648;
    double m_deviationTolerance = 0.0;
    std::size_t m_maxDegree = 0;
    QEL_3dPoint m_pickPoint = QEL_3dPoint::Unset;
    bool m_createAll = true;
    int m_side = -1;
    QEL_Curve2d_ptr m_curve2d[2];
    QEL_2dVector m_margin[2];
    QEL_Curve3d_ptr m_curve3d;
    QEL_Surface3d_ptr m_trimSurface;
    QEL_Plane m_plane;
    bool m_enlarge = false;
    double m_enlargeLength = QEL_UNSET;
    QEL_Surface3d_ptr m_input;
    ListOfQEL_Surface3d_ptr m_results;
    double m_resultDeviation = QEL_UNSET;
    int m_cutDirection = -1;
};
