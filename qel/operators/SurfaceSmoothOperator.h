#pragma once

#include <cstddef>

#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/operators/GeoBaseOperator.h"

class QEL_NurbsSurface3d_ptr;

/// Smooths a NURBS surface (the initial surface) without changing its knot vectors: the surface,
/// or a compatible input surface in its place, is approximated again on its own knot vectors with
/// the smoothing weights (or only chosen control rows of it, each on its own knot vector), keeping
/// the borders, border tangents and border control rows asked for; a positive border influence
/// mixes in the surface completed from those border rows (alone, without smoothing, from 1 on with
/// all four sides kept). blend mixes the initial surface and the result. Closed directions keep no
/// border conditions; a direction smooth at its seam is fitted with the seam moved to its first
/// corner. The deviation from the initial surface is measured on request. The operator reports no
/// progress codes.
class QEL_SurfaceSmoothOperator : public QEL_GeoBaseOperator {
public:
    QEL_SurfaceSmoothOperator();
    ~QEL_SurfaceSmoothOperator() override;

    /// Also forgets the deviation samples and the input surface.
    void setInitialSurface(QEL_Surface3d_ptr const& surface);
    /// A surface compatible with the initial one that is smoothed in its place; set it after the
    /// initial surface.
    void setInputSurface(QEL_Surface3d_ptr const& surface) { m_input = surface; }
    /// Control rows across dir (at fixed indices of dir) smoothed alone; used when the list is not
    /// empty and shorter than the control point count of dir. Direction -1 is ignored.
    void setIndices(QEL_ParamDirection dir, QEL_ListOfSizeType const& indices);
    /// The smoothing weights of a direction (default all 0); -1 both directions.
    void setSmoothingWeights(QEL_ParamDirection dir, QEL_ApproxUtils::Weight const& weights);
    /// Keep a side's border, or its border tangents (default neither); -1 all sides.
    ///@{
    void setPreserveBorder(QEL_SurfaceSide side, bool preserve);
    void setPreserveBorderTangent(QEL_SurfaceSide side, bool preserve);
    ///@}
    /// With a preserved border tangent, keep the two border control rows exactly (default false).
    void setKeepControlPoints(bool keep) { m_keepControlPoints = keep; }
    /// The share of the completed surface at the kept borders (default 0); not clamped.
    void setBorderInfluence(double influence) { m_influence = influence; }
    /// Measure the deviation of each result and blend result from the initial surface (default
    /// false).
    void setDeviationEvaluation(bool evaluate) { m_deviationEvaluation = evaluate; }

    /// Whether a result is held afterwards; a run that builds none keeps the earlier one.
    bool run() override;
    /// (1 - factor) initial + factor result, control point by control point; false, and no blend
    /// result, unless both are valid compatible NURBS surfaces and the factor is finite.
    bool blend(double factor);

    /// The smoothed surface of the last run and its blend with the initial surface; empty before a
    /// run.
    ///@{
    QEL_Surface3d_ptr getResult() const { return m_result; }
    QEL_Surface3d_ptr getBlendResult() const { return m_blendResult; }
    ///@}
    /// The last measured deviation from the initial surface (of the result or of the last blend), 0
    /// before any measurement; the non-null outputs take its points and parameters.
    double getResultDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onInput, QEL_2dPoint* parResult,
                              QEL_2dPoint* parInput) const;

private:
    struct Run;

    QEL_NurbsSurface3d_ptr smoothWhole(Run const& run) const;
    QEL_NurbsSurface3d_ptr smoothRows(Run const& run) const;
    void measure(QEL_Surface3d_ptr const& surface);

    QEL_Surface3d_ptr m_initial;
    QEL_Surface3d_ptr m_input;
    QEL_ListOfSizeType m_indices[2];
    QEL_ApproxUtils::Weight m_smoothing[2];
    bool m_preserveBorder[4] = {false, false, false, false};
    bool m_borderTangent[4] = {false, false, false, false};
    bool m_keepControlPoints = false;
    double m_influence = 0.0;
    bool m_deviationEvaluation = false;
    QEL_ListOfDouble m_sampleParameters[2];
    MatrixOfQEL_3dPoint m_initialSamples;
    MatrixOfQEL_3dPoint m_resultSamples;
    QEL_Surface3d_ptr m_result;
    QEL_Surface3d_ptr m_blendResult;
    double m_deviation = 0.0;
    QEL_3dPoint m_pointOnInput;
    QEL_3dPoint m_pointOnResult;
    QEL_2dPoint m_parOnInput;
    QEL_2dPoint m_parOnResult;
};
