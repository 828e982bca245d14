#pragma once

#include <memory>

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Transformation2d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"

class QEL_Curve2dApproxOperator;

/// Approximates a curve on a surface by a curve on the same surface whose parameter curve is a
/// planar NURBS curve: the parameter curve is fitted in the parameter plane by an owned planar
/// approximation operator (created on first use, holding every approximation setting, the 2D
/// result and the 2D deviation), and the result wrapped on the input's surface again. With
/// deviation evaluation on, the model-space deviation from the input is measured too.
class QEL_CurveOnSurfaceApproxOperator : public QEL_GeoBaseOperator {
public:
    QEL_CurveOnSurfaceApproxOperator();
    ~QEL_CurveOnSurfaceApproxOperator() override;

    /// Also clones the curve's surface for the 3D deviation and hands the parameter curve to the
    /// planar operator.
    void setInputCurveOnSurf(QEL_CurveOnSurface3d_ptr const& curve);
    /// The input curve as set; empty before one.
    QEL_CurveOnSurface3d_ptr const& getInputCurveOnSurf() const { return m_input; }
    /// The planar operator's range; an invalid interval before it exists.
    QEL_Interval getInputRange();

    /// Forwarded to the planar operator (see QEL_Curve2dApproxOperator).
    ///@{
    void setControlPointWeights(QEL_ListOfDouble const& weights);
    void setCyclic(bool cyclic);
    void setDeviationEvaluation(bool evaluate);
    void setDiscMethod(QEL_ApproxUtils::DiscretisationMethod method, double parameter);
    void setForceApproximation(bool force);
    void setInputRange(QEL_Interval const& range);
    void setKnotVector(QEL_KnotVector const& knots);
    void setPreserveBorder(QEL_CurveSide side, bool preserve);
    void setPreserveBorderTangent(QEL_CurveSide side, bool preserve);
    void setPreserveTangentParameters(QEL_ListOfDouble const& parameters);
    void setSmoothingWeights(QEL_ApproxUtils::Weight const& weights);
    void setVanishBorder2ndDerivative(QEL_CurveSide side, bool vanish);
    ///@}

    /// Forgets the earlier results first. False without a valid input, when the planar run fails,
    /// or when the wrapped result is not valid (it stays readable then).
    bool run() override;
    /// The curve on the input's surface of the last run; empty when it had none.
    QEL_CurveOnSurface3d_ptr getResult() { return m_result; }
    /// The planar deviation, its points mapped back when a transformation was suggested; the unset
    /// value, outputs untouched, without a planar operator or with a transformation that cannot be
    /// reversed.
    double get2dResultDeviation(QEL_2dPoint* onResult, QEL_2dPoint* onInput, double* parResult,
                                double* parInput) const;
    /// The model-space deviation of the last run; the unset value, outputs untouched, while input,
    /// planar operator or result is missing.
    double get3dResultDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onInput, double* parResult,
                                double* parInput) const;

protected:
    /// Forgets the result, the transformation and the model-space deviation (unset again).
    void resetResults();
    /// Measures the model-space deviation of the result from the input at samples of the result's
    /// parameter curve; false, the deviation unset, without input, planar operator or result, or
    /// when a sample cannot be evaluated or projected.
    bool computeDeviation3D();
    /// The scaling of the parameter plane by the surface's mean first-derivative lengths along the
    /// parameter curve; false, nothing changed, without input or for fewer than two samples.
    bool suggestTransformation(int sampleCount);

private:
    QEL_Curve2dApproxOperator& planar();
    bool fail3d();

    std::unique_ptr<QEL_Curve2dApproxOperator> m_planar;
    QEL_CurveOnSurface3d_ptr m_input;
    QEL_Transformation2d m_transformation;
    QEL_CurveOnSurface3d_ptr m_result;
    ListOfQEL_3dPoint m_resultSamples;
    double m_maxDeviation = QEL_UNSET;
    QEL_3dPoint m_pointOnInput;
    QEL_3dPoint m_pointOnResult;
    double m_parameterOnInput = QEL_UNSET;
    double m_parameterOnResult = QEL_UNSET;
    QEL_Surface3d_ptr m_surfaceCopy;
};
