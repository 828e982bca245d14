#pragma once

#include <cstddef>

#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/CoordinateSystem.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dConnectOperator.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/surfaces/ProfileSurface.h"
#include "qel/topology/Face.h"

QEL_DECLARE_LIST(ListOfListOfQEL_Curve3d_ptr)

/// Sweeps profile curves along a rail into profile surfaces (the pieces, one per joined profile
/// curve that every profile has), then approximates them by NURBS surfaces. The input setters
/// join clones of the host's curves at once, with the tolerances set before them; init builds
/// the pieces, and the queries preview frames and profiles at rail points from them. u runs
/// along the rail, v along the profile; pairs of settings hold the u value first.
class QEL_ProfileSurfaceCreator : public QEL_GeoBaseOperator {
public:
    /// How the frame travels along the rail. Rotate and slide types (8 to 23): bit 0 a target
    /// surface over the target curve, bit 1 the reference point at a profile end, bit 2 the axis.
    enum ProfileTravelType : int {
        Parallel = 0,
        Vector = 1,
        Native = 2,
        Normal = 3,
        Curve = 4,
        NativeAxis = 5,
        NormalAxis = 6,
        CurveAxis = 7,
        RotateCurve = 8,
        RotateSurface = 9,
        RotateCurveEnd = 10,
        RotateSurfaceEnd = 11,
        RotateCurveAxis = 12,
        RotateSurfaceAxis = 13,
        RotateCurveEndAxis = 14,
        RotateSurfaceEndAxis = 15,
        SlideCurve = 16,
        SlideSurface = 17,
        SlideCurveEnd = 18,
        SlideSurfaceEnd = 19,
        SlideCurveAxis = 20,
        SlideSurfaceAxis = 21,
        SlideCurveEndAxis = 22,
        SlideSurfaceEndAxis = 23
    };
    /// How a piece blends between several profiles.
    enum ProfileTransitionType : int { Linear = 0, Local = 1, Span = 2, Global = 3 };

    QEL_ProfileSurfaceCreator();
    ~QEL_ProfileSurfaceCreator() override;

    /// Builds the pieces; false with a code from 2 to 10 and no pieces.
    bool init();
    /// Forgets the earlier results, builds the pieces and approximates every piece by NURBS
    /// surfaces; true when at least one surface results.
    bool run() override;
    /// Drops the profiles, the pieces and the progress; rail, targets, settings and results stay.
    void reset();

    /// Inputs. A list that cannot be joined changes nothing (the target curve setter still drops
    /// the target surfaces).
    ///@{
    void setRailCurve(ListOfQEL_Curve3d_ptr const& curves);
    void setRailCurve(ListOfQEL_Strip_ptr const& strips);
    ///@}
    /// One profile per call, joined from the curves; flag is stored with it; railPoint places it
    /// on the rail, unset lets init find where the profile sits on the rail.
    void setProfileCurve(ListOfQEL_Curve3d_ptr const& curves, bool flag, QEL_3dPoint const& railPoint);
    /// The target curve, joined from the curves; drops the target surfaces.
    void setTargetCurve(ListOfQEL_Curve3d_ptr const& curves);
    /// The target surfaces (shared); drops the target curve.
    void setTargetSurface(ListOfQEL_Surface3d_ptr const& surfaces);
    /// The surfaces that give the frame normal of the normal and slide modes (shared).
    void setBaseSurface(ListOfQEL_Surface3d_ptr const& surfaces) { m_baseSurfaces = surfaces; }

    /// Settings; each stores its arguments only. The frame mode of the pieces; default Parallel.
    void setProfileTravel(ProfileTravelType type) { m_travelType = type; }
    /// How a piece blends between several profiles; default Global.
    void setProfileTransition(ProfileTransitionType type) { m_transitionType = type; }
    /// The scaling flag and dimension handed to every piece; default false and 1.
    ///@{
    void setProfileScalingFlag(bool on) { m_scalingFlag = on; }
    void setProfileScalingDimension(int dimension) { m_scalingDimension = dimension; }
    ///@}
    /// The fixed direction of the vector and rotate modes; default the z axis (zero: the rail's
    /// regression plane normal).
    void setBaseVector(QEL_3dVector const& v) { m_baseVector = v; }
    /// The axis of the modes whose name ends in Axis; default zero (the first profile's regression
    /// plane normal).
    void setRotationAxis(QEL_3dVector const& axis) { m_rotationAxis = axis; }
    /// A point on or near the profile where it touches the target (rotate and slide modes);
    /// default unset.
    void setProfilePoint(QEL_3dPoint const& point) { m_profilePoint = point; }
    /// The gap and angle (radians) within which rail and target curves are joined (default 0.01
    /// and 0.008726646259971648, half a degree); set them before those inputs.
    void setRailCurveTolerances(double maxDist, double maxAngle);
    /// The gap and angle within which profile curves are joined (default 0.01 and pi); set them
    /// before the profiles.
    void setProfileCurveTolerances(double maxDist, double maxAngle);
    /// The uni angle of the profile joining and of every piece; default 0.008726646259971648.
    void setProfileUniAngle(double angle) { m_profileUniAngle = angle; }
    /// The largest deviation of the result from the pieces; default 0.001.
    void setDeviationTolerance(double tol) { m_deviationTolerance = tol; }
    /// The largest deviation of the result from the profiles, and from the target; default 0, not
    /// measured.
    ///@{
    void setProfileDeviationTolerance(double tol) { m_profileDeviationTolerance = tol; }
    void setTargetDeviationTolerance(double tol) { m_targetDeviationTolerance = tol; }
    ///@}
    /// The degree and number of spans of the result along (u) and across (v) the rail; 0, the
    /// default, keeps the degree and gives no span count.
    void setParameterization(std::size_t degreeU, std::size_t degreeV, std::size_t segmentsU, std::size_t segmentsV);
    /// The most spans per direction; default 0, none.
    void setMaxNSegments(std::size_t u, std::size_t v);
    /// The refinement limit per direction (default 100 and 0); the one-value form sets both.
    ///@{
    void setLimitNSegments(std::size_t u, std::size_t v);
    void setLimitNSegments(std::size_t n) { setLimitNSegments(n, n); }
    ///@}
    /// Knot merging on the pieces and in the run, and its tolerance (default off, 0.1). The flag is
    /// always stored; a negative tolerance keeps the stored one.
    void setKnotMerging(bool on, double tolerance);
    /// The shortest span length, for the pieces and the run; default 0.
    void setShortEdgeTolerance(double tol) { m_shortEdgeTolerance = tol; }
    /// Spans without multiple knots per direction (default false each); the one-value form sets
    /// both.
    ///@{
    void setAvoidMultipleKnots(bool u, bool v);
    void setAvoidMultipleKnots(bool both) { setAvoidMultipleKnots(both, both); }
    ///@}
    /// The run starts from single spans instead of the input curves' knots; default false.
    void setIgnoreInputKnots(bool on) { m_ignoreInputKnots = on; }
    /// The refinement adds equally spaced knots; default false.
    void setAddEquallySpacedKnots(bool on) { m_addEquallySpacedKnots = on; }
    /// Two points near the rail bounding its swept part (default unset); a null pointer changes
    /// nothing.
    void setLimits(QEL_3dPoint const* limits);
    /// The run's fit is C1 at inner knots; default false.
    void setForceC1Approximation(bool on) { m_forceC1Approximation = on; }
    /// The run keeps the tangents at the rail links, so the result is G1 there; default false.
    void setG1Linkage(bool on) { m_g1Linkage = on; }
    /// Keep the parameterisation of the rail (u) and profile (v) input curves when joining them
    /// and in the run; default false each. Set it before those inputs.
    void setOriginalParameterization(bool u, bool v);
    /// Split the results at the links of the rail (u) and the profiles (v); default false each;
    /// the one-value form sets both.
    ///@{
    void setSplitAtLinks(bool u, bool v);
    void setSplitAtLinks(bool both) { setSplitAtLinks(both, both); }
    ///@}
    /// With split at links, put a knot at every link the knot vector lacks; default false each.
    void setForceSplitting(bool u, bool v);
    /// The end limits of the Span transition at the start and the end; default false each.
    void setEndLimits(bool atStart, bool atEnd);
    /// Make touch curves on the result, and target touch curves on the target surfaces; default
    /// false each.
    ///@{
    void setTouchCurveCreation(bool on) { m_touchCurveCreation = on; }
    void setTargetTouchCurveCreation(bool on) { m_targetTouchCurveCreation = on; }
    ///@}

    /// Previews; each builds the pieces first when there are none and writes its outputs only on
    /// success.
    /// The frame of the first piece at the rail point nearest to point.
    bool getFrame(QEL_3dPoint const& point, QEL_CoordinateSystem3d& frame);
    /// The rail points at the ends of the first piece's suitable rail range; null does nothing.
    bool getLimits(QEL_3dPoint* const limits);
    /// The single profile of the first piece; empty when it has several.
    QEL_NurbsCurve3d_ptr getProfile();
    /// One entry per piece (empty where a piece has none) at the rail point nearest to point.
    bool getProfile(QEL_3dPoint const& point, ListOfQEL_Curve3d_ptr& profiles);
    /// The profiles there and the first piece's frame, fitted to them on request.
    bool getProfile(QEL_3dPoint const& point, ListOfQEL_Curve3d_ptr& profiles, QEL_CoordinateSystem3d& frame,
                    bool fit);
    /// As getProfile, each profile cut into its input curves' stretches on their knot vectors.
    bool getOriginalProfile(QEL_3dPoint const& point, ListOfQEL_Curve3d_ptr& profiles, QEL_CoordinateSystem3d& frame,
                            bool fit);

    /// Results of the last run: the surfaces, the touch curves and the target touch curves (in
    /// the target surfaces' parameters); empty before a run and after a failed one.
    ///@{
    ListOfQEL_Surface3d_ptr getResult() const { return m_resultSurfaces; }
    ListOfQEL_Curve3d_ptr getResultTouchCurves() const { return m_resultTouchCurves; }
    ListOfListOfQEL_Curve2d_ptr getResultTargetTouchCurves() const { return m_resultTargetTouchCurves; }
    ///@}
    /// The largest deviation found by the last run (0 before one), with its points through the
    /// pointers that are not null.
    double getResultDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onInput) const;

    /// Read-back for hosts and tests.
    ///@{
    ProfileTravelType getProfileTravel() const { return m_travelType; }
    ProfileTransitionType getProfileTransition() const { return m_transitionType; }
    bool getKnotMerging(double* tolerance) const;
    void getLimitNSegments(std::size_t& u, std::size_t& v) const;
    QEL_Curve3d_ptr const& getRailCurve() const { return m_railCurve; }
    QEL_Interval const& getRailRange() const { return m_railRange; }
    QEL_ListOfDouble const& getRailLinkParameters() const { return m_railLinkParameters; }
    ListOfQEL_3dPoint const& getRailLinks() const { return m_railLinks; }
    ListOfQEL_Curve3d_ptr const& getRailPieces() const { return m_railPieces; }
    ListOfListOfQEL_Curve3d_ptr const& getProfileCurves() const { return m_profileCurves; }
    ListOfListOfListOfQEL_Curve3d_ptr const& getProfilePieces() const { return m_profilePieces; }
    ListOfQEL_ListOfDouble const& getProfileLinkParameters() const { return m_profileLinkParameters; }
    ListOfQEL_3dPoint const& getProfileLinks() const { return m_profileLinks; }
    ListOfQEL_3dPoint const& getProfileRailPoints() const { return m_profileRailPoints; }
    QEL_Curve3d_ptr const& getTargetCurve() const { return m_targetCurve; }
    ListOfQEL_Surface3d_ptr const& getTargetSurfaces() const { return m_targetSurfaces; }
    ListOfQEL_ProfileSurface_ptr const& getPieces() const { return m_pieces; }
    QEL_Curve3d_ptr const& getReferenceProfile() const { return m_referenceProfile; }
    double getReferenceParameter() const { return m_referenceParameter; }
    ///@}

    /// The knot data of the input curves overlapping range (all of each for an invalid range):
    /// knot vectors clamped where cut, rational flags and weights, in input order.
    static void get_orig_data(QEL_Interval const& range, ListOfQEL_Curve3d_ptr const& inputCurves,
                              ListOfQEL_KnotVector& knotVectors, QEL_ListOfBool& rational,
                              ListOfQEL_ListOfDouble& weights);
    /// Rewrites the frame's axes from the profiles at rail parameter t: x towards the farthest
    /// sample, y half its distance long; degenerate profiles leave the frame as it was.
    static void fitFrame(QEL_Curve3d_ptr const& rail, double t, ListOfQEL_Curve3d_ptr const& profiles,
                         bool parallel, QEL_CoordinateSystem3d& frame);
    /// Files a valid surface into the results, cut at the parameters of each direction whose flag
    /// is set (split and parameters name arrays of two, u then v); the surface object itself
    /// becomes the part at the lowest parameters. Null arrays mean no cuts.
    void post_process(QEL_Surface3d_ptr& surface, bool const* split, QEL_ListOfDouble const* parameters);

private:
    struct InputKnots;
    struct RunState;
    struct PieceState;
    struct AdaptiveState;

    /// The run's steps.
    ///@{
    void analyseSymmetry(RunState& rs) const;
    /// A piece that is not valid after its trim gives false (code 14).
    bool preparePiece(RunState& rs, PieceState& ps);
    void findInputKnotsV(RunState const& rs, PieceState& ps) const;
    void findLinksV(PieceState& ps) const;
    void findRailClosure(RunState const& rs, PieceState& ps) const;
    void adaptKnots(PieceState& ps, int d) const;
    void approximateAdaptively(RunState& rs, PieceState& ps);
    void prepareAdaptive(RunState& rs, PieceState const& ps, AdaptiveState& as) const;
    void measureAdaptive(PieceState const& ps, AdaptiveState& as) const;
    ///@}
    /// False when the refinement stops the loop.
    ///@{
    bool refineEqually(RunState const& rs, PieceState& ps, AdaptiveState& as) const;
    bool refineSingle(RunState const& rs, PieceState& ps, AdaptiveState& as);
    ///@}
    /// The approximation on the input curves' own knot vectors.
    void approximateOnInputs(RunState& rs, PieceState& ps);
    /// The touch curves and target touch curves of the results.
    void buildTouchCurves();
    /// The target-mode queries of a piece that the run reads.
    ///@{
    static bool usedTargetCurveRange(QEL_ProfileSurface_ptr const& piece, QEL_Interval& range);
    static QEL_3dPoint touchPoint(QEL_ProfileSurface_ptr const& piece, double t, double* v);
    static void targetRanges(QEL_ProfileSurface_ptr const& piece, std::size_t s, ListOfQEL_Interval& ranges);
    static QEL_2dPoint targetTouchPoint(QEL_ProfileSurface_ptr const& piece, std::size_t s, double t);
    ///@}
    /// The working values of one init call.
    struct Placement {
        QEL_Interval domain;
        QEL_3dPoint start;
        QEL_3dPoint end;
        std::size_t used = 0;
        std::size_t shared = 0;
        QEL_ListOfDouble railParameter;
        QEL_ListOfInt touchSide;
        QEL_ListOfSizeType touchIndex;
        QEL_3dVector baseVector;
        QEL_3dVector axis;
    };

    void addProgress(int code) { m_progress.Append(code); }
    /// The code of what the travel type needs and lacks, 0 when nothing is missing.
    int missingInput() const;
    /// The steps of init that place the rail range and the profiles and build the pieces.
    ///@{
    void takeRailEnds(Placement& p) const;
    void findRailRange(Placement& p);
    void turnRailSeam(Placement& p);
    void matchProfiles(Placement& p);
    void placeProfile(Placement& p, std::size_t i);
    void turnProfiles(Placement& p);
    void turnProfile(std::size_t i, std::size_t m);
    void findVectors(Placement& p) const;
    bool findReferencePoint(Placement const& p);
    bool findTangentialReference(Placement const& p, QEL_3dPoint const& p0);
    void buildPieces(Placement const& p);
    ///@}
    /// Decided once per init and given to every piece.
    ///@{
    void setFrameModes(Placement const& p);
    void fitRailRange(Placement const& p);
    ///@}
    /// The rail parameter nearest to point; false without rail or pieces once init fails.
    bool prepareQuery(QEL_3dPoint const& point, double& t);
    /// Runs the connect operator with the rail tolerances and takes its first chain as the rail,
    /// with its links and pieces; a failed join changes nothing.
    void applyJoinedRail(QEL_Curve3dConnectOperator& connect);

    ProfileTravelType m_travelType = Parallel;
    ProfileTransitionType m_transitionType = Global;
    bool m_scalingFlag = false;
    int m_scalingDimension = 1;
    QEL_3dVector m_baseVector = QEL_3dVector::ZAxis;
    QEL_3dVector m_rotationAxis = QEL_3dVector::Zero;
    QEL_Curve3d_ptr m_referenceProfile;
    QEL_3dPoint m_profilePoint = QEL_3dPoint::Unset;
    double m_referenceParameter;
    QEL_Interval m_railRange;
    double m_railMaxDist = 0.01;
    double m_railMaxAngle = 0.008726646259971648;
    double m_speedRatioTolerance = 1.02;
    double m_profileMaxDist = 0.01;
    double m_profileMaxAngle = 3.141592653589793;
    double m_profileUniAngle = 0.008726646259971648;
    double m_deviationTolerance = 0.001;
    double m_profileDeviationTolerance = 0.0;
    double m_targetDeviationTolerance = 0.0;
    std::size_t m_degree[2] = {0, 0};
    std::size_t m_segmentCount[2] = {0, 0};
    std::size_t m_maxNSegments[2] = {0, 0};
    std::size_t m_limitNSegments[2] = {100, 0};
    bool m_knotMerging = false;
    double m_knotMergingTolerance = 0.1;
    double m_shortEdgeTolerance = 0.0;
    bool m_avoidMultipleKnots[2] = {false, false};
    bool m_ignoreInputKnots = false;
    bool m_addEquallySpacedKnots = false;
    QEL_3dPoint m_limits[2] = {QEL_3dPoint::Unset, QEL_3dPoint::Unset};
    double m_pointSnapTolerance = 0.01;
    bool m_forceC1Approximation = false;
    bool m_g1Linkage = false;
    bool m_originalParameterization[2] = {false, false};
    bool m_splitAtLinks[2] = {false, false};
    bool m_forceSplitting[2] = {false, false};
    QEL_Curve3d_ptr m_railCurve;
    ListOfQEL_3dPoint m_railLinks;
    QEL_ListOfDouble m_railLinkParameters;
    ListOfQEL_Curve3d_ptr m_railPieces;
    ListOfListOfQEL_Curve3d_ptr m_profileCurves;
    QEL_ListOfBool m_profileFlags;
    bool m_endLimits[2] = {false, false};
    bool m_touchCurveCreation = false;
    bool m_targetTouchCurveCreation = false;
    ListOfListOfListOfQEL_Curve3d_ptr m_profilePieces;
    ListOfQEL_ListOfDouble m_profileLinkParameters;
    ListOfQEL_3dPoint m_profileLinks;
    ListOfQEL_3dPoint m_profileRailPoints;
    ListOfQEL_Surface3d_ptr m_baseSurfaces;
    QEL_Curve3d_ptr m_targetCurve;
    ListOfQEL_Surface3d_ptr m_targetSurfaces;
    ListOfQEL_ProfileSurface_ptr m_pieces;
    ListOfQEL_Surface3d_ptr m_resultSurfaces;
    ListOfQEL_Curve3d_ptr m_resultTouchCurves;
    ListOfListOfQEL_Curve2d_ptr m_resultTargetTouchCurves;
    double m_resultDeviation = 0.0;
    QEL_3dPoint m_deviationPointOnInput = QEL_3dPoint::Origin;
    QEL_3dPoint m_deviationPointOnResult = QEL_3dPoint::Origin;
};
