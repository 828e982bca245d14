#pragma once

#include <cstddef>

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/GeoBaseOperator.h"

/// Approximates any surface over a parameter rectangle by a NURBS surface on target knot vectors,
/// one per direction. Configure it with the setters, run it and read the result:
/// - A NURBS input whose knot vectors (trimmed to the ranges, raised to the targets' degrees) the
///   targets equal or refine is taken over exactly: the input object itself when its knot vectors
///   are the targets', else an adapted copy. Forced approximation fits a direction anyway when it
///   has smoothing or a discretisation method.
/// - One direction taken over: the other is fitted control row by control row with the curve
///   approximation operator.
/// - Otherwise the targets are cut at their C0 knots into segments and every pair of segments is
///   fitted by least squares to a sample grid of the input, with the optional re-parameterisation
///   passes, compensation and cross-tangent conditions.
/// A run that builds no result keeps the earlier result and deviation and answers whether one is
/// held. The operator reports no progress codes. Per-direction setters take 0 or 1 (those marked
/// "-1 both" also -1 for both directions); per-side setters 0 to 3, or -1 for all sides; any other
/// value changes nothing.
class QEL_SurfaceApproxOperator : public QEL_GeoBaseOperator {
public:
    QEL_SurfaceApproxOperator();
    ~QEL_SurfaceApproxOperator() override;

    /// The surface to approximate (shared). Both input setters empty the deviation sample cache.
    void setInputSurface(QEL_Surface3d_ptr const& surface);
    /// The parameter range of the input to work on in a direction; an invalid range (the default)
    /// means the input's domain in that direction.
    void setInputRange(QEL_ParamDirection dir, QEL_Interval const& range);
    /// Parameters of the direction at which the result passes through the input (default none).
    void setInterpolationParameters(QEL_ParamDirection dir, QEL_ListOfDouble const& parameters);
    /// The target knot vector of a direction (default degree 1 with 2 control points on [0, 1]).
    /// Moved onto the range by the run: only its proportions count.
    void setKnotVector(QEL_ParamDirection dir, QEL_KnotVector const& knots);
    /// Fit the direction closed with the seam continuity its knot vector supports (default false).
    void setCyclic(QEL_ParamDirection dir, bool cyclic);
    /// Used only when its rows match the control points of u and its columns those of v.
    void setControlPointWeights(QEL_MatrixOfDouble const& weights) { m_weights = weights; }
    /// How the samples of a direction are placed on the input, and the method's parameter
    /// (default KeepParameters and the unset value); -1 both.
    void setDiscMethod(QEL_ParamDirection dir, QEL_ApproxUtils::DiscretisationMethod method, double parameter);
    /// Extra samples between the sample parameters of a direction (default 0); -1 both.
    void setDivisions(QEL_ParamDirection dir, size_t divisions);
    /// The smoothing weights of a direction's fit (default all 0); -1 both.
    void setSmoothingWeights(QEL_ParamDirection dir, QEL_ApproxUtils::Weight const& weights);
    /// Keep the boundary curve, or the cross tangents, of a side (default none); -1 all sides.
    ///@{
    void setPreserveBorder(QEL_SurfaceSide side, bool preserve);
    void setPreserveBorderTangent(QEL_SurfaceSide side, bool preserve);
    ///@}
    /// Parameters of the direction at which the result takes the input's tangent in that direction
    /// (default none).
    void setPreserveTangentParameters(QEL_ParamDirection dir, QEL_ListOfDouble const& parameters);
    /// Fit even where the input can be taken over exactly (default false); it counts only for a
    /// direction with smoothing or a discretisation method.
    void setForceApproximation(bool force) { m_force = force; }
    /// Passes of re-parameterisation of the samples, each followed by a refit (default 0).
    void setIterations(size_t iterations) { m_iterations = iterations; }
    /// Even out the local maxima of the deviation by correction passes (default false).
    void setCompensation(bool compensation) { m_compensation = compensation; }
    /// Measure the deviation of each result from the input (default false).
    void setDeviationEvaluation(bool evaluate) { m_deviationEvaluation = evaluate; }

    bool run() override;

    /// The result (shared), or an empty pointer.
    QEL_Surface3d_ptr getResult() const { return m_result; }
    /// The deviation of the last run that measured it; the non-null outputs get its points and
    /// parameters.
    double getResultDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onInput, QEL_2dPoint* parResult,
                              QEL_2dPoint* parInput) const;

    /// Refines knot vectors, degrees and smoothing by repeated approximation until the deviation
    /// is within the tolerance; the outputs receive the best pass (smallest deviation) and keep
    /// the caller's values when no pass succeeds. Every pointer names an array of two (u, v);
    /// reserved is not read.
    static void adaptKnotVector(QEL_Surface3d_ptr const& input, QEL_KnotVector* const knotVectors,
                                QEL_Surface3d_ptr& result, double& deviation, QEL_3dPoint& pointOnInput,
                                QEL_3dPoint& pointOnResult, QEL_2dPoint& parOnInput, QEL_2dPoint& parOnResult,
                                size_t const* const maxDegree, size_t const* const maxSpans, int historyLength,
                                bool useSpanVector, bool const* const cyclic, bool const* const limitMultiplicity,
                                QEL_ApproxUtils::DiscretisationMethod const* const method,
                                double const* const methodParameter, size_t const* const divisions,
                                size_t iterations, bool compensation, double tolerance, double const* const reserved,
                                double* const shiftFactor, QEL_ApproxUtils::Weight* const smoothing);
    /// Gives the caller's surface count more spans in dir, spread over its spans in proportion to
    /// their lengths; false, the surface as it was, for direction -1, an empty or invalid surface
    /// or a refused knot insertion.
    static bool addSegments(size_t count, QEL_ParamDirection dir, QEL_NurbsSurface3d_ptr surface);

private:
    struct Run;
    struct Pair;

    /// Run steps (SurfaceApproxOperator.cpp).
    ///@{
    bool prepare(Run& run) const;
    bool adaptDirection(Run const& run, QEL_NurbsSurface3d& surface, int d) const;
    void shortCut(Run const& run);
    void rowWise(Run const& run, int fitted);
    bool keep(QEL_Surface3d_ptr const& result);
    void fittedDeviation(Run const& run);
    void takeDeviation(double deviation, QEL_3dPoint const& onInput, QEL_3dPoint const& onResult,
                       QEL_2dPoint const& parInput, QEL_2dPoint const& parResult);
    ///@}
    /// The net fit (SurfaceApproxNetFit.cpp).
    ///@{
    bool fitNet(Run& run, MatrixOfQEL_3dPoint& net) const;
    bool segmentIntervals(Run& run, int d) const;
    void sampleParameters(Run const& run, Pair& pair, int d, size_t s) const;
    bool fitPair(Run const& run, Pair& pair) const;
    void iterate(Run const& run, Pair& pair) const;
    void compensate(Run const& run, Pair& pair) const;
    bool crossTangents(Run const& run, Pair& pair) const;
    void restoreG1(Run const& run, MatrixOfQEL_3dPoint& net) const;
    ///@}

    QEL_Surface3d_ptr m_input;
    QEL_Interval m_range[2];
    QEL_ListOfDouble m_interpolationParameters[2];
    QEL_KnotVector m_knots[2];
    bool m_cyclic[2] = {false, false};
    QEL_MatrixOfDouble m_weights;
    QEL_ApproxUtils::DiscretisationMethod m_method[2] = {QEL_ApproxUtils::KeepParameters,
                                                         QEL_ApproxUtils::KeepParameters};
    double m_methodParameter[2];
    QEL_ApproxUtils::Weight m_smoothing[2];
    bool m_force = false;
    bool m_preserveBorder[4] = {false, false, false, false};
    bool m_borderTangent[4] = {false, false, false, false};
    QEL_ListOfDouble m_tangentParameters[2];
    size_t m_divisions[2] = {0, 0};
    size_t m_iterations = 0;
    bool m_compensation = false;
    bool m_deviationEvaluation = false;
    ListOfQEL_ListOfDouble m_inputSampleParameters[2];
    ListOfQEL_ListOfDouble m_resultSampleParameters[2];
    MatrixOfMatrixOfQEL_3dPoint m_inputSamples;
    ListOfQEL_Interval m_cachedIntervals[2];
    MatrixOfQEL_3dPoint m_resultSamples;
    QEL_Surface3d_ptr m_result;
    double m_deviation = 0.0;
    QEL_3dPoint m_pointOnInput;
    QEL_3dPoint m_pointOnResult;
    QEL_2dPoint m_parOnInput;
    QEL_2dPoint m_parOnResult;
};
