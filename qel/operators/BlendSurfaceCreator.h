#pragma once

#include <cstddef>
#include <vector>

#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/operators/detail/BlendConditions.h"
#include "qel/operators/detail/ChainApproximation.h"
#include "qel/operators/detail/ChainAssembly.h"
#include "qel/operators/detail/ChainCoupling.h"
#include "qel/surfacecurves/Strip.h"

QEL_DECLARE_LIST(ListOfQEL_Strip_ptr)

/// One NURBS blend surface between two chains of strips, meeting each strip's germ with the
/// continuity asked for. Each chain is joined into one strip of the creator's own (the host's
/// strips are never changed); a chain that cannot be joined is dropped silently. Side 0 is the
/// first assembled strip (v minimal), side 1 the second; setters and getters taking another side
/// are ignored.
class QEL_BlendSurfaceCreator : public QEL_GeoBaseOperator, public qel_detail::ChainApproxSetters {
public:
    /// The settings of one side; end arrays are indexed by the strip's start (0) and end (1).
    struct Side {
        int continuity = 0;                                  ///< setContinuity
        int endContinuity[2] = {0, 0};                       ///< setEndContinuity
        double endAngle[2] = {QEL_UNSET, QEL_UNSET};         ///< setEndAngle
        double endScaling[2] = {1.0, 1.0};                   ///< setEndScaling, scaling
        bool endScalingFlag[2] = {false, false};             ///< setEndScaling, flag
        /// One entry per station, all three lists of one length (setInnerScaling).
        ///@{
        QEL_ListOfDouble innerScalingValues;
        QEL_ListOfBool innerScalingFlags;
        ListOfQEL_3dPoint innerScalingPoints;
        ///@}
        bool crossOrientation = false;                       ///< setCrossOrientation
        double lengthRatio = 1.0;                            ///< setLengthRatio
        double smoothFactor = QEL_UNSET;                     ///< setSmoothFactor
        bool raiseDegree = false;                            ///< setRaiseDegree
        bool partial = false;                                ///< setPartial
        QEL_3dPoint endPositions[2] = {QEL_3dPoint::Unset, QEL_3dPoint::Unset}; ///< setEndPositions
    };
    /// The settings of the creator alone.
    struct Settings {
        double stripDistanceTolerance = 0.01;                ///< setStripTolerances, distance
        double stripAngleTolerance = 0.008726646259971648;   ///< setStripTolerances, angle
        std::size_t degreeU = 0;                             ///< setParameterizationU, degree
        std::size_t segmentsU = 0;                           ///< setParameterizationU, spans
        std::size_t maxSegmentsU = 0;                        ///< setMaxNSegmentsU
        bool forceKnotAtCoupling = false;                    ///< setForceKnotAtCoupling
        bool matching = true;                                ///< setMatching
        bool shaping = true;                                 ///< setShaping
        bool crossDirection = true;                          ///< setCrossDirection
        bool orthogonal = true;                              ///< setOrthogonal
    };

    /// What a run hands from the approximation to the surface construction.
    struct RunState {
        /// The degree across the strips: the two sides' continuities plus 1.
        std::size_t crossDegree = 0;
        /// Per side: the continuity lowered to the strip's cross-derivative depth.
        int continuity[2] = {0, 0};
        /// Whether the coupling re-parameterised the strips.
        bool couplingReparameterised = false;
        /// Whether the first strip has a coupling parameter between its ends.
        bool couplingPresent = false;
        /// Per side: whether the approximation re-parameterised the strip.
        bool reparameterisedStrip[2] = {false, false};
        /// Per side and end, written when the cross direction is off.
        double realisedEndAngle[2][2] = {{QEL_UNSET, QEL_UNSET}, {QEL_UNSET, QEL_UNSET}};
    };

    QEL_BlendSurfaceCreator();
    ~QEL_BlendSurfaceCreator() override;

    /// Joins each chain into one strip and orients the strips alike; leading names a given chain,
    /// (size_t)-2 for none.
    void setInputStrips(ListOfListOfQEL_Strip_ptr const& chains, std::size_t leading);

    /// The largest gap and kink angle (radians) at which the strips of a chain are joined; defaults
    /// 0.01 and 0.008726646259971648 (half a degree).
    void setStripTolerances(double distance, double angle);
    /// The order of contact of the surface with the side's strip germ (0 position, 1 tangent
    /// plane, 2 curvature, up to 4), and of the end curves at the strip's start and end; default
    /// 0. Orders of contact above 4 are stored as 4.
    ///@{
    void setContinuity(int side, int continuity);
    void setEndContinuity(int side, const int continuity[2]);
    ///@}
    /// The angles (radians) at which the end curves leave the strip in the germ's tangent plane,
    /// from the strip's tangent into the blended piece; default unset, none.
    void setEndAngle(int side, const double angle[2]);
    /// The magnitude factors of the first cross derivative at the strip's start and end (default
    /// 1), and whether the side's scaling law has zero slope there (default false).
    void setEndScaling(int side, const double scaling[2], const bool flag[2]);
    /// Points near the strip that delimit the blended piece of a partial side; default unset.
    void setEndPositions(int side, const QEL_3dPoint position[2]);
    /// Blend only the piece of the side's strip between its end positions; default false.
    void setPartial(int side, bool partial);
    /// Turn the cross direction of the side's germ over, so the blend lies on its other side;
    /// default false.
    void setCrossOrientation(int side, bool turn);
    /// The magnitude factor of the derivatives of orders 2 to 4 at the side; default 1.
    void setLengthRatio(int side, double ratio);
    /// The smooth factor of the side's alignment; default unset, chosen from the u degree.
    void setSmoothFactor(int side, double factor);
    /// Let the side's alignment raise the degree; default false.
    void setRaiseDegree(int side, bool raise);
    /// The scaling values, zero-slope flags and positions of inner stations along the side's
    /// strip; default none. Entry i of each list describes station i; stations are kept only as
    /// far as all three lists reach.
    void setInnerScaling(int side, QEL_ListOfDouble const& values, QEL_ListOfBool const& flags,
                         ListOfQEL_3dPoint const& points);
    /// Set the strips' cross directions at the ends to the end curves' derivatives; default true.
    void setCrossDirection(bool on) { m_settings.crossDirection = on; }
    /// Build end curves and cross sections with the orthogonality condition; default true.
    void setOrthogonal(bool on) { m_settings.orthogonal = on; }
    /// Where scaling laws are needed, build the inner rows from cross sections along the strips
    /// rather than by completing the net; default true.
    void setShaping(bool on) { m_settings.shaping = on; }
    /// Align the surface's two long sides to the strips; default true.
    void setMatching(bool on) { m_settings.matching = on; }
    /// Force a knot of the common knot vector at every coupling parameter; default false.
    void setForceKnotAtCoupling(bool on) { m_settings.forceKnotAtCoupling = on; }
    /// The most spans along the strips; default 0, no maximum.
    void setMaxNSegmentsU(std::size_t n) { m_settings.maxSegmentsU = n; }
    /// The degree and the number of spans along the strips; 0, the default, lets the run choose.
    void setParameterizationU(std::size_t degree, std::size_t segments);

    /// Drops the last result; true when a blend surface was built.
    bool run() override;

    /// The blend surfaces of the last run (empty before one and after a failed one), and the strips
    /// the chains were joined into.
    ///@{
    ListOfQEL_Surface3d_ptr getResult() const { return m_result; }
    void getAssembledStrips(ListOfQEL_Strip_ptr& out) const { out = m_assembledStrips; }
    ///@}
    /// The largest deviation of the side's fitted curve from its strip, its points written to the
    /// pointers that are not null; the unset value, pointers untouched, for another side.
    double getMaxDeviation(int side, QEL_3dPoint* onResult, QEL_3dPoint* onInput) const;

    /// Read-back for hosts and tests. getSide answers null for another side.
    ///@{
    Settings const& getSettings() const { return m_settings; }
    Side const* getSide(int side) const { return qel_detail::isChainSide(side) ? &m_sides[side] : nullptr; }
    RunState const& getRunState() const { return m_runState; }
    std::size_t getLeadingChainIndex() const { return m_leadingChain; }
    ListOfQEL_ListOfDouble const& getLinkParameters() const { return m_linkParameters; }
    ListOfListOfQEL_3dPoint const& getLinkPoints() const { return m_linkPoints; }
    ///@}

    /// The coupling found at the assembled strips' links and kinks: one list per strip, points
    /// and ascending parameters, both empty when nothing couples or there are not two strips.
    void getAutoCouplingPoints(ListOfListOfQEL_3dPoint& points, ListOfQEL_ListOfDouble& parameters) const;

private:
    /// The coupling parameters of the coupling points of both sides on the strips, one knot
    /// vector per strip giving the domain and the knots to snap to; see qel_detail::couplingParameters.
    void getCouplingParameter(ListOfQEL_KnotVector const& knotVectors, ListOfQEL_ListOfDouble& parameters) const;
    /// Fits both assembled strips on one common knot vector (see ChainApproximation.h): writes
    /// the per-side deviations and the coupling flags of the run state.
    void approxStripsSimultaneously(QEL_KnotVector& knotVector, bool& closed, ListOfQEL_Curve3d_ptr& curves);
    /// Adds segments in the direction up to the wanted count; see qel_detail::raiseSegments.
    static void raiseSegments(QEL_ParamDirection direction, std::size_t wanted, bool countIntervals,
                              QEL_NurbsSurface3d_ptr& surface)
    {
        qel_detail::raiseSegments(direction, wanted, countIntervals, surface);
    }
    /// Trims and turns the assembled strips in place to the blended pieces and builds the two
    /// end curves (null where none is built); writes the realised end angles.
    void createEndBlends(QEL_NurbsCurve3d_ptr endCurves[2]) const;
    /// Builds the net from the two fitted curves and the end curves, fills its inner rows and
    /// aligns its long sides to the strips; appends at most one surface to the result.
    void createSurface(QEL_KnotVector const& knotVector, ListOfQEL_Curve3d_ptr const& curves,
                       QEL_NurbsCurve3d_ptr const* endCurves);
    /// The inner rows of the net from cross sections along the strips under scaling and angle
    /// laws, the stations and whether a side's scaling is plain given per side; whether the last section was built (true for none).
    bool buildCrossSections(QEL_NurbsSurface3d_ptr const& net, int seamContinuity,
                            std::vector<qel_detail::ScalingStation> const* stations, bool const* plain,
                            bool const* anglesGiven) const;
    /// Joins neighbouring results (and the last with the first of a closed blend) in u.
    void connectResults(bool closed, bool smoothClosure);
    /// Brings the link lists of strip i into line with its orientation.
    void alignLinks(std::size_t i, bool reversed, bool seamShifted);

    Settings m_settings;
    Side m_sides[2];
    /// The end-curve construction writes the realised end angles.
    mutable RunState m_runState;

    std::size_t m_leadingChain = qel_detail::NO_CHAIN;
    ListOfQEL_Strip_ptr m_assembledStrips;
    ListOfQEL_ListOfDouble m_linkParameters;
    ListOfListOfQEL_3dPoint m_linkPoints;
    ListOfQEL_Surface3d_ptr m_result;
    double m_maxDeviation[2] = {QEL_UNSET, QEL_UNSET};
    QEL_3dPoint m_deviationOnInput[2] = {QEL_3dPoint::Origin, QEL_3dPoint::Origin};
    QEL_3dPoint m_deviationOnResult[2] = {QEL_3dPoint::Origin, QEL_3dPoint::Origin};
};
