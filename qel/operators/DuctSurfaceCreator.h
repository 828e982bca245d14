#pragma once

#include <cstddef>
#include <vector>

#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/Curve3dConnectOperator.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/operators/detail/ChainApproximation.h"
#include "qel/operators/detail/ChainAssembly.h"
#include "qel/operators/detail/ChainCoupling.h"

namespace qel_detail {
struct DuctConstruction;
}

/// NURBS surfaces through an ordered list of rails, each rail joined from one chain of curves;
/// with two rails the cross-section can be a crowned arc or a profile curve instead. The creator
/// joins clones of the host's curves, so the host's objects never change; a chain that cannot be
/// joined is dropped silently. Input ranges and limits are indexed by assembled rail.
class QEL_DuctSurfaceCreator : public QEL_GeoBaseOperator, public qel_detail::ChainApproxSetters {
public:
    /// How the rails' ends are matched to their neighbours' at the start or the end.
    enum LengthAdoptionType : int { KeepLength = 0, CutToShorter = 1, ExtendToLonger = 2 };

    /// The settings of the creator alone; u runs along the rails, v across them.
    struct Settings {
        double curveDistanceTolerance = 0.01;                 ///< setCurveTolerances, distance
        double curveAngleTolerance = 0.008726646259971648;    ///< setCurveTolerances, angle
        double profileDistanceTolerance = 0.01;               ///< setProfileCurveTolerances, distance
        double profileAngleTolerance = 3.141592653589793;     ///< setProfileCurveTolerances, angle
        double profileUniAngle = 0.008726646259971648;        ///< setProfileUniAngle
        double tolerance = 0.01;                              ///< setTolerance
        bool originalParameterizationU = false;               ///< setOriginalParameterization, u
        bool originalParameterizationV = false;               ///< setOriginalParameterization, v
        bool splitAtLinksU = false;                           ///< setSplitAtLinks, u
        bool splitAtLinksV = false;                           ///< setSplitAtLinks, v
        std::size_t degreeU = 0;                              ///< setParameterization, degree u
        std::size_t degreeV = 0;                              ///< setParameterization, degree v
        std::size_t segmentsU = 0;                            ///< setParameterization, spans u
        std::size_t segmentsV = 0;                            ///< setParameterization, spans v
        std::size_t maxSegmentsU = 0;                         ///< setMaxNSegments, u
        std::size_t maxSegmentsV = 0;                         ///< setMaxNSegments, v
        /// setLimitNSegments, v; the u limit is the shared one.
        std::size_t limitNSegmentsV = 0;
        int profileScalingDimension = 1;                      ///< setProfileScalingDimension
        bool crownEvaluationBase = true;                      ///< setCrownEvaluationBase
        double proportionalCrown = 0.0;                       ///< setProportionalCrown, factor
        bool proportionalCrownAcross = true;                  ///< setProportionalCrown, across
        double absoluteCrown = 0.0;                           ///< setAbsoluteCrown, height
        double crownShapeFactor = 1.0;                        ///< setCrownShapeFactor
        double crownBiasFactor = 0.0;                         ///< setCrownBiasFactor
        bool closedTopology = false;                          ///< setClosedTopology
        bool singleSurface = false;                           ///< setSingleSurface
        /// setAvoidMultipleKnots, v; the u flag is the shared one.
        bool avoidMultipleKnotsV = false;
        bool allowNonClamped = false;                         ///< setAllowNonClamped
        bool forceSplittingU = false;                         ///< setForceSplitting, u
        bool forceSplittingV = false;                         ///< setForceSplitting, v
        bool splitApproximation = false;                      ///< setSplitApproximation
        bool splitPosCoupling = false;                        ///< setSplitPosCoupling
        LengthAdoptionType lengthAdoption[2] = {KeepLength, KeepLength}; ///< setLengthAdoption
        QEL_ListOfDouble inputRanges[2];                      ///< setInputRanges
        ListOfQEL_3dPoint inputLimits[2];                     ///< setInputLimits
    };

    QEL_DuctSurfaceCreator();
    ~QEL_DuctSurfaceCreator() override;

    /// Joins each chain into one rail and orients the rails alike; leading names a given chain,
    /// (size_t)-2 for none.
    void setInputCurves(ListOfListOfQEL_Curve3d_ptr const& chains, std::size_t leading);
    /// Joins the curves into the profile curve; a profile drops both crowns, a failure keeps them.
    void setProfileCurve(ListOfQEL_Curve3d_ptr const& curves);

    /// The largest gap and kink angle (radians) at which the curves of a chain are joined into a
    /// rail; defaults 0.01 and 0.008726646259971648 (half a degree).
    void setCurveTolerances(double distance, double angle);
    /// The same for the profile curve; defaults 0.01 and pi (any kink).
    void setProfileCurveTolerances(double distance, double angle);
    /// The angle (radians) within which a joint of the profile counts as tangent-continuous when its
    /// pieces get unit domains; default 0.008726646259971648.
    void setProfileUniAngle(double angle) { m_settings.profileUniAngle = angle; }
    /// The distance within which an input limit point counts as the end of its rail; default 0.01.
    void setTolerance(double tolerance) { m_settings.tolerance = tolerance; }
    /// Whether the rails (u) and the profile (v) keep the parameterisation of their joined pieces
    /// rather than a smoothed one; default false each.
    void setOriginalParameterization(bool u, bool v);
    /// Whether the surfaces are split at the links of the rails (u) and of the profile (v); default
    /// false each.
    ///@{
    void setSplitAtLinks(bool u, bool v);
    void setSplitAtLinks(bool both) { setSplitAtLinks(both, both); }
    ///@}
    /// The degree and the number of spans of the result along (u) and across (v) the rails; 0, the
    /// default, lets the run choose.
    void setParameterization(std::size_t degreeU, std::size_t degreeV, std::size_t segmentsU, std::size_t segmentsV);
    /// The most spans along and across when the run chooses; default 0, no maximum.
    void setMaxNSegments(std::size_t u, std::size_t v);
    /// The span limit of the rail fit (u, shared with the chain options, default 100); v is stored in
    /// the settings (default 0).
    void setLimitNSegments(std::size_t u, std::size_t v);
    /// Whether spans are added without multiple knots along (u, the chain option) and across (v);
    /// default false each.
    void setAvoidMultipleKnots(bool u, bool v);
    /// The one-value forms set u and v alike.
    ///@{
    void setLimitNSegments(std::size_t both) { setLimitNSegments(both, both); }
    void setAvoidMultipleKnots(bool both) { setAvoidMultipleKnots(both, both); }
    ///@}
    /// With split at links, also split along (u) and across (v) at links that lie away from the
    /// knots, inserting a knot there; default false each.
    void setForceSplitting(bool u, bool v);
    /// The u flag of setForceSplitting alone.
    void setForceSplittingU(bool u) { m_settings.forceSplittingU = u; }
    /// Give every split knot of the common knot vector full multiplicity, so the surface is C0
    /// there; default false.
    void setSplitApproximation(bool on) { m_settings.splitApproximation = on; }
    /// Couple the rails at their split positions (the links where they are split); default false.
    void setSplitPosCoupling(bool on) { m_settings.splitPosCoupling = on; }
    /// With closed topology, keep avoiding multiple knots in u when the single cross construction
    /// is chosen; default false.
    void setAllowNonClamped(bool on) { m_settings.allowNonClamped = on; }
    /// Close the cross direction from the last rail back to the first (three rails or more);
    /// default false.
    void setClosedTopology(bool on) { m_settings.closedTopology = on; }
    /// With three rails or more, one surface through all of them instead of one per gap; default
    /// false.
    void setSingleSurface(bool on) { m_settings.singleSurface = on; }
    /// How the rails' starts and ends are matched to their neighbours'; default KeepLength each.
    void setLengthAdoption(LengthAdoptionType start, LengthAdoptionType end);
    /// Per rail, the start and end of the part used, as fractions of its arc length (default none:
    /// a list shorter than the rails leaves the others whole).
    void setInputRanges(QEL_ListOfDouble const& start, QEL_ListOfDouble const& end);
    /// Per rail, points at which it starts and ends (within the tolerance of an end, that end);
    /// default none.
    void setInputLimits(ListOfQEL_3dPoint const& start, ListOfQEL_3dPoint const& end);
    /// How the profile is scaled into place between two rails: 1 by its end points, 2 with an
    /// extra scaling in the plane, 3 with the transformation's own scaling; default 1.
    void setProfileScalingDimension(int dimension) { m_settings.profileScalingDimension = dimension; }
    /// Take the crown's rail direction from the control points of the first rail rather than
    /// from the surface; default true.
    void setCrownEvaluationBase(bool on) { m_settings.crownEvaluationBase = on; }
    /// The crown's shape: 1 (the default) a quadratic cross-section, any other value a cubic one
    /// with the inner points scaled by it.
    void setCrownShapeFactor(double factor) { m_settings.crownShapeFactor = factor; }
    /// Moves the crown along the chord: -1 towards rail 0, +1 towards rail 1, 0 (the default) the
    /// middle.
    void setCrownBiasFactor(double factor) { m_settings.crownBiasFactor = factor; }
    /// The crown height between two rails, absolute or in proportion to the chord (across the rails
    /// when across is set); default 0, none. A crown switched on releases the profile curve and
    /// zeroes the other crown; switched off it is 0.
    ///@{
    void setAbsoluteCrown(bool on, double height);
    void setProportionalCrown(bool on, double factor, bool across);
    ///@}

    /// Drops the last result; true when surfaces were built.
    bool run() override;

    /// The surfaces of the last run; empty before a run and after a failed one.
    ListOfQEL_Surface3d_ptr getResult() const { return m_result; }
    /// The rails as joined from the chains, and the rails after length adoption, limits and ranges
    /// (the curves the surfaces run along).
    ///@{
    void getAssembledCurves(ListOfQEL_Curve3d_ptr& out) const { out = m_assembledCurves; }
    void getTrimmedCurves(ListOfQEL_Curve3d_ptr& out) const { out = m_trimmedCurves; }
    ///@}
    /// Per rail, the start and end of the part used as fractions of its arc length (0 and 1 for the
    /// whole rail).
    void getResultRanges(QEL_ListOfDouble& start, QEL_ListOfDouble& end) const;
    /// The largest distance between the fitted rails and the trimmed rails, its points written to the
    /// pointers that are not null; 0 before a run.
    double getMaxDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onInput) const;

    /// Read-back for hosts and tests: the settings, the leading chain, the links and pieces of the
    /// rails, the profile curve with its links and pieces.
    ///@{
    Settings const& getSettings() const { return m_settings; }
    std::size_t getLeadingChainIndex() const { return m_leadingChain; }
    ListOfQEL_ListOfDouble const& getLinkParameters() const { return m_linkParameters; }
    ListOfListOfQEL_3dPoint const& getLinkPoints() const { return m_linkPoints; }
    ListOfListOfQEL_Curve3d_ptr const& getPieces() const { return m_pieces; }
    QEL_Curve3d_ptr getProfileCurve() const { return m_profileCurve; }
    QEL_ListOfDouble const& getProfileLinkParameters() const { return m_profileLinkParameters; }
    ListOfQEL_Curve3d_ptr const& getProfilePieces() const { return m_profilePieces; }
    ///@}

    /// The coupling found at the assembled rails' links and kinks: one list per rail, points and
    /// ascending parameters, all empty when nothing couples or there are fewer than two rails.
    void getAutoCouplingPoints(ListOfListOfQEL_3dPoint& points, ListOfQEL_ListOfDouble& parameters) const;

private:
    /// The rails of one run: the fitted curves on one knot vector (one step), or the pieces of
    /// every rail (one step per piece).
    struct RailNet {
        bool piecePath = false;
        bool closedU = false;
        bool smoothClosure = false;
        bool avoidV = false;
        std::size_t gaps = 0;
        std::size_t m = 1;
        QEL_KnotVector knotsU;
        /// steps[rail][piece]
        ListOfListOfQEL_Curve3d_ptr steps;
        QEL_ListOfDouble mean;
        QEL_ListOfDouble least;
    };
    struct ProfileChoice {
        QEL_Curve3d_ptr curve;
        QEL_KnotVector knotsV;
        QEL_CurveSide side = QEL_CURVE_NEITHER_END;
        bool reversed = false;
        std::size_t startPiece = 0;
    };
    /// A surface made by a construction: its u piece and its place among the step's surfaces.
    struct Made {
        QEL_Surface3d_ptr surface;
        std::size_t piece;
        std::size_t slot;
    };

    qel_detail::DuctConstruction construction(ListOfQEL_Curve3d_ptr const& profilePieces);
    void adoptLengths();
    void applyLimitsAndRanges();
    /// The rails' pieces when the run may keep their own knot vectors; false when it may not.
    bool piecePath(ListOfListOfQEL_Curve3d_ptr& rails) const;
    /// The run's steps after the rails are trimmed: the rail net, the cross direction, the
    /// surfaces, and their splitting and joining.
    ///@{
    bool railsAndGaps(RailNet& rails, ListOfListOfQEL_Curve3d_ptr const& pieceRails);
    bool chooseProfile(RailNet const& rails, ProfileChoice& out);
    void buildSurfaces(RailNet const& rails, ProfileChoice& profile);
    void splitAndJoin(RailNet const& rails);
    ///@}

    /// The coupling parameters of the coupling points on the trimmed rails, one knot vector per
    /// rail giving the domain and the knots to snap to; see qel_detail::couplingParameters.
    void getCouplingParameter(ListOfQEL_KnotVector const& knotVectors, ListOfQEL_ListOfDouble& parameters) const;
    /// The split parameters u of the trimmed rails at their links (knots may be inserted into
    /// knotVectors); see qel_detail::splitParameters.
    void getSplitParameter(ListOfQEL_KnotVector& knotVectors, ListOfQEL_ListOfDouble& parameters) const;
    /// Fits the trimmed rails (changed in place where the coupling re-parameterises them) on one
    /// common knot vector (see ChainApproximation.h); appends the split knots to the split
    /// parameters u and writes the deviation.
    void approxCurvesSimultaneously(QEL_KnotVector& knotVector, bool& closed, ListOfQEL_Curve3d_ptr& curves);
    /// Adds segments in the direction up to the wanted count; see qel_detail::raiseSegments.
    static void raiseSegments(QEL_ParamDirection direction, std::size_t wanted, bool countIntervals,
                              QEL_NurbsSurface3d_ptr& surface)
    {
        qel_detail::raiseSegments(direction, wanted, countIntervals, surface);
    }
    /// The list handed to the connect operator for one chain: clones, in NURBS form where the
    /// chain mixes kinds.
    static ListOfQEL_Curve3d_ptr connectList(ListOfQEL_Curve3d_ptr const& chain);
    /// Reverses the links and pieces of rail i after orientation turned it.
    void alignReversed(std::size_t i, bool seamShifted);
    /// Rebuilds the links and piece domains of rail i after its seam moved.
    void alignShiftedSeam(std::size_t i);

    Settings m_settings;
    std::size_t m_leadingChain = qel_detail::NO_CHAIN;
    ListOfQEL_Curve3d_ptr m_assembledCurves;
    ListOfQEL_Curve3d_ptr m_trimmedCurves;
    QEL_ListOfBool m_limitReversed;
    QEL_ListOfDouble m_splitParameters[2];
    ListOfQEL_ListOfDouble m_linkParameters;
    ListOfListOfQEL_3dPoint m_linkPoints;
    ListOfListOfQEL_Curve3d_ptr m_pieces;
    QEL_ListOfDouble m_profileLinkParameters;
    ListOfQEL_Curve3d_ptr m_profilePieces;
    QEL_Curve3d_ptr m_profileCurve;
    ListOfQEL_Surface3d_ptr m_result;
    double m_maxDeviation = QEL_UNSET;
    QEL_3dPoint m_deviationOnInput = QEL_3dPoint::Origin;
    QEL_3dPoint m_deviationOnResult = QEL_3dPoint::Origin;
    QEL_ListOfDouble m_resultRanges[2];
    std::vector<Made> m_madeBy;
};
