#pragma once

#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/2dPoint.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/surfacecurves/Strip.h"
#include "qel/topology/Face.h"
#include "qel/topology/MultiFace.h"


/// Deforms the NURBS surface under a face (or face set) so that, along curves in its parameter
/// domain, it meets strips: their points and, up to each strip's cross-derivative depth, their
/// cross derivatives. The deformation is a weighted least-squares fit of a displacement field over
/// the control net, pinned to the strips along the curves and to the unchanged surface elsewhere;
/// the surface outside the face's parameter box stays as it was. The face, its surface and the
/// strips are never changed. A failing run keeps the earlier result.
class QEL_FaceAlignOperator : public QEL_GeoBaseOperator {
public:
    QEL_FaceAlignOperator();
    ~QEL_FaceAlignOperator() override;

    /// The face and the face set exclude each other: each setter drops the other.
    ///@{
    void setInputFace(QEL_Face_ptr const& face);
    void setInputMultiFace(QEL_MultiFace_ptr const& faces);
    ///@}
    /// Strip i is met along curve i. A strip without a flag shares its curve's parameter; a strip
    /// without a type is correlated by projection (types 1 and 2: relative arc length, flexure).
    void setInputStrips(ListOfQEL_Curve2d_ptr const& curves, ListOfQEL_Strip_ptr const& strips,
                        QEL_ListOfBool const& sharedParameter, QEL_ListOfInt const& types);
    /// -1 sets both directions; other directions change nothing.
    void setSmoothFactor(QEL_ParamDirection dir, double factor);

    bool run() override;
    /// The deformed surface of the last successful run; empty before one.
    QEL_Surface3d_ptr getResult() const { return m_result; }

    /// The inputs as set (the one not set is empty), and the smooth factor of direction 0 or 1
    /// (default 0; the unset value for any other direction).
    ///@{
    QEL_Face_ptr const& getInputFace() const { return m_face; }
    QEL_MultiFace_ptr const& getInputMultiFace() const { return m_faces; }
    double getSmoothFactor(QEL_ParamDirection dir) const;
    ///@}
    /// Read back for hosts and tests: the (u, v) and weights of the last run's samples along the
    /// curves, after shared corners were merged (empty when the run stopped at its checks).
    ///@{
    ListOfQEL_2dPoint const& getCurveSampleParameters() const { return m_sampleParameters; }
    QEL_ListOfDouble const& getCurveSampleWeights() const { return m_sampleWeights; }
    ///@}

    struct Run;

private:
    /// Samples along the curves (FaceAlignOperator.cpp).
    ///@{
    bool prepare(Run& run) const;
    void sampleCurve(Run& run, size_t i) const;
    void mergeCorners(Run& run);
    ///@}
    /// Fill-in, fits and result (FaceAlignFit.cpp).
    ///@{
    void addFillIn(Run& run) const;
    bool fit(Run& run);
    ///@}
    /// False when the result cannot be extended back over the surface's domain.
    bool restoreOutside(Run const& run, QEL_NurbsSurface3d_ptr const& result) const;

    QEL_Face_ptr m_face;
    QEL_MultiFace_ptr m_faces;
    ListOfQEL_Curve2d_ptr m_curves;
    ListOfQEL_Strip_ptr m_strips;
    double m_smooth[2] = {0.0, 0.0};
    const double m_projectionLimit = 1.0;
    QEL_ListOfBool m_shared;
    QEL_ListOfInt m_types;
    QEL_Surface3d_ptr m_result;
    ListOfQEL_2dPoint m_sampleParameters;
    QEL_ListOfDouble m_sampleWeights;
};
