#pragma once

#include <cstddef>

#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/CoordinateSystem.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfaces/RevolutionSurface.h"

class QEL_KnotVector;
class ListOfQEL_KnotVector;
class QEL_ProfileSurface_ptr;
class QEL_Transformation3d;

namespace qel_detail {
struct ProfileSurfaceAudit;
struct TargetSolution;
}

/// A surface swept by profile curves along a rail with a moving frame:
///   S(u, v) = C(u) + F(u) Q(u, v),
/// C the rail, F the axes of the frame at u (one of eight frame modes) and Q the profile in the
/// local coordinates of the frame: the single profile, or with several profiles the blend of
/// them along u (the frame surface, one of four transitions). u runs along the rail, v along the
/// profile.
///
/// Profiles and the touch profile are given in global coordinates; m_Model stands for the global
/// frame. The object keeps three groups of data apart: the configuration its setters store, the
/// data they prepare (rail samples, base-surface and target solutions per sample) and caches
/// that const queries fill (station frames, local profiles, touch data, the frame surface).
/// Copies share every curve and surface with their source and start with empty caches. Setters
/// ignore bad input.
class QEL_ProfileSurface : public QEL_Surface3d {
    QEL_DECLARE_CLASS(QEL_ProfileSurface, QEL_Surface3d)

    /// Frame modes.
    enum FrameMode : int {
        PARALLEL_OR_VECTOR = 0,
        NATIVE = 1,
        NORMAL = 2,
        CURVE = 3,
        ROTATE_CURVE = 4,
        ROTATE_SURFACE = 5,
        SLIDE_CURVE = 6,
        SLIDE_SURFACE = 7
    };
    /// Transitions between profiles.
    enum Transition : int { LINEAR = 0, LOCAL = 1, SPAN = 2, GLOBAL = 3 };

    /// The global frame: origin 0, axes x, y, z.
    static const QEL_CoordinateSystem3d m_Model;

    QEL_ProfileSurface();
    /// Copies share every curve and surface with their source and start with empty caches.
    ///@{
    QEL_ProfileSurface(const QEL_ProfileSurface& other);
    QEL_ProfileSurface& operator=(const QEL_ProfileSurface& other);
    ///@}
    /// Releases the curves, surfaces and caches.
    ~QEL_ProfileSurface() override;

    bool isValid() const override;
    QEL_Geometry_ptr clone() const override;
    bool getBoundingBox(QEL_BoundingBox3d& box) const override;
    bool transform(QEL_Transformation3d const& trafo) override;
    bool isClosed(QEL_ParamDirection dir, double tol) const override;
    int getSeamContinuity(QEL_ParamDirection dir, double tol) const override;
    int getContinuityAt(QEL_ParamDirection dir, double t) const override;
    bool getInnerDiscontinuities(QEL_ParamDirection dir, QEL_ListOfDouble& parameters, int continuity,
                                 bool candidatesOnly, bool geometric) const override;
    using QEL_Surface3d::getDomain;
    QEL_Interval getDomain(QEL_ParamDirection dir) const override;
    using QEL_Surface3d::setDomain;
    bool setDomain(QEL_ParamDirection dir, QEL_Interval const& domain) override;
    double getParameterSnapTolerance(QEL_ParamDirection dir) const override;
    void setParameterSnapTolerance(QEL_ParamDirection dir, double tol) override;
    bool evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                    QEL_LimitSide sideV) const override;
    bool revert(QEL_ParamDirection dir) override;
    bool smoothParameterization(QEL_ParamDirection dir, bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                QEL_ListOfDouble* newBreaks) override;
    bool removeArtificialWeights() override;
    bool removeArtificialDiscontinuities(QEL_ParamDirection dir) override;
    using QEL_Surface3d::trim;
    bool trim(QEL_ParamDirection dir, QEL_Interval const& range) override;
    using QEL_Surface3d::extend;
    bool extend(QEL_ParamDirection dir, QEL_Interval const& range) override;
    QEL_KnotVector getFitKnotVector(QEL_ParamDirection dir) const override;
    bool swapUV() override;
    using QEL_Surface3d::createIsoCurve;
    bool createIsoCurve(QEL_ParamDirection dir, double t, QEL_Curve3d_ptr& curve) const override;
    bool createNurbsSurface(QEL_NurbsSurface3d_ptr& surface) const override;

    // Rail and profiles.

    /// Ignored unless the curve is set and valid; samples the rail and empties the caches.
    void setRailCurve(QEL_Curve3d_ptr const& rail);
    /// The rail, shared; empty until one is set.
    QEL_Curve3d_ptr const& getRailCurve() const { return m_railCurve; }
    /// Adds the profile at the station (a rail parameter), or replaces the profile whose station
    /// lies within the rail's snap tolerance of it; on a closed rail the two domain ends match.
    /// Ignored without a valid rail, for an invalid profile, a station outside the rail's domain
    /// and, beside the first profile, a profile whose domain length rounds differently.
    void setProfile(QEL_NurbsCurve3d_ptr const& profile, double station, bool spanFlag);

    // Frame modes. Each keeps the inputs of the other modes and empties the caches. A direction
    // other than zero becomes the frame's third axis in place of the rail tangent.

    /// Every frame keeps one fixed orientation along the rail (the default mode).
    void setParallelMode();
    /// Every frame keeps the orientation given by the vector v; ignored unless |v|^2 >
    /// 1.490116119385e-8, finite and set.
    void setVectorMode(QEL_3dVector const& v);
    /// The other frame modes with their inputs (base surfaces, a target curve or target
    /// surfaces, the touch profile with its parameter t and whether the touch point is fixed, a
    /// reference vector), shared and stored as given: these setters check nothing, and a mode
    /// whose inputs are missing leaves the surface invalid.
    ///@{
    void setNativeMode(QEL_3dVector const& direction);
    void setNormalMode(ListOfQEL_Surface3d_ptr const& bases, QEL_3dVector const& direction);
    void setCurveMode(QEL_Curve3d_ptr const& target, QEL_3dVector const& direction);
    void setRotateCurveMode(QEL_Curve3d_ptr const& target, QEL_NurbsCurve3d_ptr const& touch, double t,
                            bool fixedPoint, QEL_3dVector const& reference, QEL_3dVector const& direction);
    void setRotateSurfaceMode(ListOfQEL_Surface3d_ptr const& targets, QEL_NurbsCurve3d_ptr const& touch, double t,
                              bool fixedPoint, QEL_3dVector const& reference, QEL_3dVector const& direction);
    void setSlideCurveMode(QEL_Curve3d_ptr const& target, ListOfQEL_Surface3d_ptr const& bases,
                           QEL_NurbsCurve3d_ptr const& touch, double t, bool fixedPoint,
                           QEL_3dVector const& direction);
    void setSlideSurfaceMode(ListOfQEL_Surface3d_ptr const& targets, ListOfQEL_Surface3d_ptr const& bases,
                             QEL_NurbsCurve3d_ptr const& touch, double t, bool fixedPoint,
                             QEL_3dVector const& direction);
    ///@}
    /// Whether the parallel mode is set (the default).
    bool isParallelMode() const { return m_frameMode == PARALLEL_OR_VECTOR && m_useFixedDirection; }
    /// The frame mode, as the enum FrameMode (the vector mode reads PARALLEL_OR_VECTOR).
    int getFrameMode() const { return m_frameMode; }

    // Transitions (the caches are emptied with two or more profiles) and tolerances (kept for
    // the next rebuild of the caches).

    /// The blend of the profiles along the rail: piecewise linear, local of degree 2 (the default),
    /// cubic with double knots at the profiles whose span flag is set (here also at the added end
    /// profiles when atStart or atEnd), or one global span through all profiles.
    ///@{
    void setLinearTransition();
    void setLocalTransition();
    void setSpanTransition(bool atStart, bool atEnd);
    void setGlobalTransition();
    ///@}
    /// The transition, as the enum Transition.
    int getTransition() const { return m_transition; }
    /// When a closed rail counts as smoothly closed: end gap (default 0.01), tangent angle in radians
    /// (default 0.008726646259971648) and speed ratio (default 1.02) across its seam.
    void setTolerances(double closure, double angle, double speedRatio);
    /// When closed profiles get their seams moved and unit domains: joints whose two tangents lie
    /// within this angle (radians) are left as they are; default 0.008726646259971648.
    void setUniAngle(double angle);
    /// Knot merging on or off (off by default), with its tolerance (default 0.1), which is kept
    /// when negative.
    void setKnotMerging(bool on, double tolerance);
    /// The short-edge tolerance (default 0), stored unchecked.
    void setShortEdgeTolerance(double tol);
    /// Whether, and in how many dimensions (default 1), the profile is scaled to its target; off
    /// by default, stored unchecked.
    ///@{
    void setScalingFlag(bool on);
    void setScalingDimension(int dimension);
    ///@}

    // The moving frame.

    /// The rail derivatives the frame needs beyond the depth asked for.
    unsigned short getAddDerivDepth() const;
    /// The frame at u from the rail data (point and derivatives to depth + getAddDerivDepth(),
    /// as triples) and, in modes 0 to 3 with derivatives not null, the u-derivatives of the axes
    /// of orders 0 to depth in blocks of nine (x, y, z axis); blocks above order 2 are zero, and
    /// so are all above 0 where a divisor degenerates. A point that is not regular gives the unit
    /// axes at C; data that are not finite give a frame that is not regular.
    void evalFrame(double u, double const* railData, std::size_t depth, QEL_CoordinateSystem3d& frame,
                   double* derivatives) const;
    /// The frame at u from the given side; not regular where the rail cannot be evaluated.
    QEL_CoordinateSystem3d getFrame(double u, QEL_LimitSide side) const;

    // Profiles and conversion.

    /// The profile curve at rail parameter t in global coordinates; t unset asks for the single
    /// profile. Empty where there is none.
    QEL_NurbsCurve3d_ptr getProfile(double t, QEL_LimitSide side) const;
    /// The profiles and their stations (the lists emptied first): the profiles as set in modes 0
    /// to 3, the first one placed at its station in the rotate and slide modes.
    void getProfiles(ListOfQEL_NurbsCurve3d_ptr& curves, QEL_ListOfDouble& stations) const;
    /// Whether the NURBS form is rational in dir: along u when the rail's NURBS form is, along v
    /// when a profile (or the frame surface of several) is; QEL_PARAM_BOTH asks for either.
    bool isRational(QEL_ParamDirection dir) const;
    /// The weights to fit with in the direction; the list is left as it is where none can be given.
    void getControlWeights(QEL_ParamDirection dir, QEL_ListOfDouble& weights) const;

    // Target ranges and touch points.

    /// The rail range of the first run of solved rail samples in the rotate and slide modes (the
    /// unset interval without one); the rail's domain in the other modes.
    QEL_Interval getSuitableRailRange() const;
    /// The target-curve parameters at the first and the last rail sample inside the rail domain;
    /// an end is unset where that sample is unsolved, and the range runs backwards where the target
    /// runs against the rail.
    void getUsedTargetCurveRange(QEL_Interval& range) const;
    /// The rail ranges on which the target surface is touched (runs of one sample left out).
    void getTargetRanges(std::size_t targetIndex, ListOfQEL_Interval& ranges) const;
    /// In the rotate- and slide-surface modes the touch point on the target surface at rail
    /// parameter t, and the profile parameter of the touching point; unset otherwise.
    QEL_3dPoint getTouchPoint(double t, QEL_LimitSide side, double* profileParameter) const;
    /// In the rotate- and slide-surface modes the touch point's parameters on the target surface
    /// at rail parameter t, solving on that surface only; unset otherwise.
    QEL_2dPoint getTargetTouchPoint(std::size_t targetIndex, double t, QEL_LimitSide side) const;

private:
    friend struct qel_detail::ProfileSurfaceAudit;

    /// Copies configuration and prepared data, shares the curves and surfaces.
    void copyFrom(const QEL_ProfileSurface& other);
    /// A rail is set and valid.
    bool hasValidRail() const { return m_railCurve.IsValid() && m_railCurve->isValid(); }
    /// The inputs of the current frame mode are there.
    bool hasModeInputs() const;
    /// Stores the flag and direction shared by the mode setters.
    void setDirection(QEL_3dVector const& direction);
    /// The mode, direction and touch inputs shared by the rotate and slide modes.
    void setTouchMode(int mode, QEL_NurbsCurve3d_ptr const& touch, double t, bool fixedPoint,
                      QEL_3dVector const& direction);
    /// Stores the transition; the caches are emptied with two or more profiles.
    void setModeTransition(int transition);

    void resetFrames() const;
    void prepareRailCurve();

    /// Base surfaces under the rail.
    ///@{
    void prepareProjection();
    bool isRailOnBaseSurface() const;
    void getBaseSurfaceInfo(double t, QEL_3dPoint const& point, std::size_t& index, QEL_2dPoint& uv) const;
    QEL_Surface3dPoint getSurfacePoint(double t, QEL_3dPoint const& point, std::size_t depth) const;
    ///@}
    /// The oriented base-surface point under point; false, record reset, where there is none.
    bool findSurfacePoint(double t, QEL_3dPoint const& point, std::size_t depth, QEL_Surface3dPoint& record) const;
    /// The foot of point on base surface index from start; false where the projection fails.
    bool projectOnto(std::size_t index, QEL_3dPoint const& point, QEL_2dPoint const& start, QEL_2dPoint& uv,
                     double* distance) const;

    /// Targets.
    ///@{
    void prepareTargetCurve();
    void prepareTargetSurfaces();
    ///@}
    /// Solves every rail sample and refines the samples where solutions start, stop or change target.
    void prepareTargetSamples(bool surfaces);
    /// Inserts a rail sample into the rail lists and, in the slide modes, the base-surface lists.
    void insertRailSample(std::size_t position, double t);
    /// The stored solution of rail sample i (unset beyond the end of a list).
    qel_detail::TargetSolution getTargetSolution(std::size_t i) const;
    /// Start values at t from the stored solutions; false with fewer than two rail samples.
    bool evalInitialSolution(double t, qel_detail::TargetSolution& start) const;
    /// The solvers of the rotate and slide modes: the profile (or its touch point) turned or
    /// slid at the frame onto the target; false where no solution is found.
    ///@{
    bool rotateTouchPointOntoCurve(QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                                   qel_detail::TargetSolution& result) const;
    bool rotateProfileOntoCurve(QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                                qel_detail::TargetSolution const& start, bool approximate,
                                qel_detail::TargetSolution& result) const;
    bool rotateTouchPointOntoSurfaces(QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                                      qel_detail::TargetSolution const& start, bool keepStart,
                                      qel_detail::TargetSolution& result) const;
    bool slideOntoCurve(QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                        qel_detail::TargetSolution const& start, qel_detail::TargetSolution& result) const;
    bool slideTouchPointOntoSurfaces(QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                                     qel_detail::TargetSolution const& start, bool keepStart,
                                     qel_detail::TargetSolution& result) const;
    ///@}
    /// Tangential touch: the profile turned or slid until one of its points touches a target.
    ///@{
    bool turnIntoTouch(QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                       qel_detail::TargetSolution const& start, bool blind, bool keepStart,
                       qel_detail::TargetSolution& result) const;
    bool slideIntoTouch(QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                        qel_detail::TargetSolution const& start, bool approximate, bool keepStart,
                        qel_detail::TargetSolution& result) const;
    ///@}
    /// Turns profile point v onto a target from index and uv (searchOnly: the smallest turn over
    /// all targets' samples), giving the angle, the distance of an on-axis projection and the
    /// turning circle's axis.
    bool turnOntoSurface(QEL_CoordinateSystem3d const& frame, double v, std::size_t& index, QEL_2dPoint& uv,
                         double& angle, double& axisDistance, QEL_3dVector& axis, bool keepStart,
                         bool searchOnly) const;

    /// Sliding across the base surfaces.
    /// The section of the base surfaces by the frame's xy plane, parameterised by local x (0 at the
    /// frame origin); false where no base surface is cut.
    bool evalSlidingCurve(QEL_CoordinateSystem3d const& frame, QEL_Curve3d_ptr& curve) const;
    /// The touch profile placed at the frame, carried along the sliding curve in normal mode.
    bool evalSlidingSurface(QEL_CoordinateSystem3d const& frame, QEL_ProfileSurface_ptr& surface) const;
    /// The ray from the frame origin through the touch point (to four times its distance) carried
    /// along the sliding curve.
    bool evalSlidingRuledSurface(QEL_CoordinateSystem3d const& frame, QEL_ProfileSurface_ptr& surface) const;
    /// The profile placed at the frame, carried along the sliding curve in normal mode.
    bool makeSlidingSurface(QEL_CoordinateSystem3d const& frame, QEL_NurbsCurve3d_ptr const& profile,
                            QEL_ProfileSurface_ptr& surface) const;
    /// The placement followed by the move with the sliding surface's frame from u = 0 to u.
    static QEL_Transformation3d slidTrafo(QEL_Transformation3d const& placed, QEL_ProfileSurface_ptr const& sliding,
                                          double u);
    /// The parameter of the target curve where the plane through C with normal Z cuts it.
    bool intersectTargetCurve(QEL_3dPoint const& origin, QEL_3dVector const& normal, double& t) const;

    /// The placement of the local profile at u in the rotate and slide modes, with the target
    /// parameters of the solution and the touch parameters.
    ///@{
    bool evalTransformationCurve(double u, QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                                 double* targetParameter, QEL_2dPoint* touchParameters, bool approximate) const;
    bool evalTransformationSurface(double u, QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo,
                                   std::size_t* targetIndex, QEL_2dPoint* targetParameters,
                                   QEL_2dPoint* touchParameters, bool approximate, bool keepStart) const;
    ///@}
    /// The placement of the first local profile at u (modes 4 to 7); false where it cannot be found.
    bool getTouchPlacement(double u, QEL_CoordinateSystem3d const& frame, QEL_Transformation3d& trafo) const;

    /// Evaluation of the three families of modes into out.
    ///@{
    bool evaluateParallel(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                          QEL_LimitSide sideV) const;
    bool evaluateFramed(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                        QEL_LimitSide sideV) const;
    bool evaluateTouching(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                          QEL_LimitSide sideV) const;
    ///@}

    /// Conversion.
    /// The rail-direction knot vector that the corners of the target curve impose.
    QEL_KnotVector getCurveKnotVector(int seamContinuity) const;
    /// The rail parameter opposite the target point; false where it cannot be found.
    bool findRailParameter(QEL_3dPoint const& target, double& r) const;
    /// The merge of the knot vectors at the seam continuity; false where it cannot be made.
    static bool mergeKnotVectors(ListOfQEL_KnotVector const& knots, int seamContinuity, QEL_KnotVector& merged);
    /// The weights of the rail approximated on the knot vector; false where they cannot be made.
    bool approximateRailWeights(QEL_KnotVector const& knots, bool trimmed, QEL_ListOfDouble& weights) const;
    /// The u domain differs from the rail's domain; also true without a valid rail.
    bool isTrimmed() const;
    /// The fit knot vector of the rail trimmed to the u domain and clamped, when trimmed.
    QEL_KnotVector trimmedToDomain(QEL_KnotVector const& knots) const;

    /// Frames and profiles.
    ///@{
    void updateFrames() const;
    void updateFrameProfiles() const;
    void updateFrameSurface() const;
    ///@}
    /// Orients the local profiles alike and brings them onto one knot vector; false when they
    /// cannot share one.
    bool makeProfilesCompatible(QEL_KnotVector& knotsV, int& seamContinuity) const;
    /// The profile composed with a C1 mapping from the merged knot values (their levels the
    /// multiplicities, breaks at the degree) onto the profile's own values; empty on failure.
    static QEL_Curve3d_ptr reparameterizeProfile(QEL_ListOfDouble const& mergedValues,
                                                 QEL_ListOfSizeType const& multiplicities, std::size_t degree,
                                                 QEL_ListOfDouble const& profileValues, bool periodic,
                                                 QEL_NurbsCurve3d_ptr const& profile);
    /// The rail-direction knot vector and the stations with their span flags for the blend.
    bool getBlendStations(ListOfQEL_NurbsCurve3d_ptr& profiles, QEL_ListOfDouble& stations,
                          QEL_ListOfDouble& spanStations, QEL_KnotVector& knotsU, int& seamContinuity) const;

    /// Configuration.
    ///@{
    QEL_Curve3d_ptr m_railCurve;
    QEL_Interval m_railDomain;
    ListOfQEL_NurbsCurve3d_ptr m_profiles;
    QEL_ListOfDouble m_profileParameters;
    QEL_ListOfBool m_profileSpanFlags;
    bool m_spanAtStart = false;
    bool m_spanAtEnd = false;
    std::size_t m_referenceProfileIndex;
    QEL_NurbsCurve3d_ptr m_touchProfile;
    double m_touchParameter;
    bool m_fixedTouchPoint = false;
    double m_railClosureTolerance = 0.01;
    double m_railAngleTolerance = 0.008726646259971648;
    double m_railSpeedRatio = 1.02;
    double m_uniAngle = 0.008726646259971648;
    bool m_knotMerging = false;
    double m_knotMergingTolerance = 0.1;
    double m_shortEdgeTolerance = 0.0;
    int m_frameMode = PARALLEL_OR_VECTOR;
    QEL_3dVector m_referenceVector;
    bool m_useFixedDirection = true;
    QEL_3dVector m_fixedDirection;
    ListOfQEL_Surface3d_ptr m_baseSurfaces;
    QEL_Curve3d_ptr m_targetCurve;
    ListOfQEL_Surface3d_ptr m_targetSurfaces;
    int m_transition = LOCAL;
    bool m_scalingFlag = false;
    int m_scalingDimension = 1;
    ///@}

    /// Prepared data.
    ///@{
    QEL_ListOfBool m_baseSurfaceFlipped;
    QEL_ListOfDouble m_railSampleParameters;
    ListOfQEL_3dPoint m_railSamplePoints;
    QEL_ListOfSizeType m_baseSurfaceIndices;
    ListOfQEL_2dPoint m_baseSurfaceParameters;
    QEL_ListOfSizeType m_targetSurfaceIndices;
    ListOfQEL_2dPoint m_targetSurfaceParameters;
    QEL_ListOfDouble m_targetCurveParameters;
    ListOfQEL_2dPoint m_transformationData;
    ///@}

    /// Caches.
    ///@{
    mutable ListOfQEL_CoordinateSystem3d m_frames;
    mutable ListOfQEL_NurbsCurve3d_ptr m_frameProfiles;
    mutable QEL_NurbsCurve3d_ptr m_frameTouchProfile;
    mutable QEL_NurbsSurface3d_ptr m_frameSurface;
    mutable QEL_3dVector m_touchVector;
    mutable double m_touchAngle = 0.0;
    mutable QEL_RevolutionSurface_ptr m_touchRevolution;
    mutable QEL_ListOfDouble m_touchRevolutionParameters[2];
    mutable MatrixOfQEL_3dPoint m_touchRevolutionPoints;
    mutable QEL_CurveOnSurface3d_ptr m_touchCircle;
    mutable ListOfQEL_3dPoint m_touchCirclePoints;
    ///@}

    /// Prepared target samples and scratch.
    ///@{
    QEL_ListOfDouble m_targetCurveSampleParameters;
    ListOfQEL_3dPoint m_targetCurveSamplePoints;
    mutable ListOfQEL_3dPoint m_targetCurveLocalPoints;
    ListOfQEL_ListOfDouble m_targetSurfaceSampleParameters[2];
    ListOfMatrixOfQEL_3dPoint m_targetSurfaceSamplePoints;
    ///@}
};
QEL_DECLARE_SMART_POINTER(QEL_ProfileSurface)
QEL_DECLARE_LIST(QEL_ProfileSurface_ptr)
