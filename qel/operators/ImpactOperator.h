#pragma once

#include <cstddef>

#include "qel/curves/PolylineCurve3d.h"
#include "qel/fitting/ApproxUtils.h"
#include "qel/foundation/ListOfBool.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfDouble.h"
#include "qel/foundation/MatrixOfNumbers.h"
#include "qel/foundation/PointNets.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/MeshAdapter.h"
#include "qel/geometry/MeshAdapterParameter.h"
#include "qel/geometry/Surface3d.h"
#include "qel/geometry/Vertex.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/BoundingCuboid.h"
#include "qel/math/CoordinateSystem.h"
#include "qel/math/Interval.h"
#include "qel/math/Transformation1d.h"
#include "qel/math/Transformation2d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/GeoBaseOperator.h"
#include "qel/topology/Curve3dTopology.h"
#include "qel/topology/Face.h"
#include "qel/topology/FaceLoop.h"
#include "qel/topology/MultiFace.h"
#include "qel/topology/SurfaceTopology.h"

QEL_DECLARE_LIST(QEL_Vertex3d_ptr)
QEL_DECLARE_LIST(QEL_MeshAdapter_ptr)
QEL_DECLARE_LIST(QEL_BoundingCuboid)
QEL_DECLARE_LIST(ListOfQEL_MeshAdapterParameter)

namespace qel_detail {
struct ImpactOperatorAccess;
class ImpactBinding;
}

/// Binds the points of dependent geometry objects (NURBS curves and surfaces, faces and face sets
/// on NURBS surfaces, polyline curves, vertices, mutable meshes) to reference objects by local
/// frames, and re-places them when the references change. It moves the host's objects in place,
/// through the pointers handed in. One thread at a time.
class QEL_ImpactOperator : public QEL_GeoBaseOperator {
    friend struct qel_detail::ImpactOperatorAccess;
    friend class qel_detail::ImpactBinding;

public:
    QEL_ImpactOperator();
    ~QEL_ImpactOperator() override;

    /// Sorting by kind and binding; a list of the other kind set before is bound against it.
    ///@{
    void setReferenceObjects(const ListOfQEL_Geometry3d_ptr& references);
    void setGeometryObjects(const ListOfQEL_Geometry3d_ptr& objects);
    ///@}

    /// Moves the objects bound to replaced references; project moves every bound object.
    /// Without references code 2, without geometry objects code 3, and false.
    ///@{
    bool run() override;
    bool project();
    ///@}

    /// Exchanges references for others (edited copies, say) without rebinding: the objects bound
    /// to an exchanged one are marked and move on the next run. Stops at the first pair that fails;
    /// the pairs before it stay exchanged.
    bool replaceReferenceObjects(const ListOfQEL_Geometry3d_ptr& oldReferences,
                                 const ListOfQEL_Geometry3d_ptr& newReferences);
    /// Exchanges the whole list, first mapping the bound region of a single reference onto the
    /// new one by the parameter scale, shift, reflection, orientation and keep-ratio settings.
    bool replaceReferenceObjects(const ListOfQEL_Geometry3d_ptr& newReferences);

    /// Switching on crops the surfaces of the face and face-set objects to their loops and rebinds
    /// them; default off.
    void setCropping(bool on);
    /// Whether the control points themselves are bound and moved (on) or sample points that are then
    /// fitted (off, the default); a change rebinds every object.
    void setControlPointMode(bool on);
    /// Whether the references are evaluated beyond their domains; default off. A change rebinds every
    /// object.
    void setExtensionUsage(bool on);
    /// Whether the fit approximates the moves of the samples (on) or their new positions (off, the
    /// default).
    void setDifferenceApproximation(bool on) { m_differenceApproximation = on; }
    /// Whether faces with a loop other than the trivial one are moved as whole surfaces (on) rather
    /// than by samples inside their loops (off, the default).
    void setSurfaceApproach(bool on) { m_surfaceApproach = on; }
    /// The keep-ratio setting of replaceReferenceObjects; default on. A change rebinds every object.
    void setKeepRatio(bool on);
    /// The least degree of the fitted objects, default 1; objects of that degree or lower are bound
    /// again. Values outside 1 to 32 are stored and bind nothing again.
    void setMinDegree(int degree);
    /// The distance from the references beyond which bound points are not moved (default no bound).
    /// Radii up to the rough closeness tolerance (and NaN) are ignored.
    void setImpactRadius(double radius);
    /// The scale and shift of the bound parameter region that replaceReferenceObjects with a
    /// single reference applies: two values, u then v; a null pointer changes nothing.
    ///@{
    void setParameterScale(const double* scale);
    void setParameterShift(const double* shift);
    ///@}
    /// Reflects that mapping of the bound region (default off).
    void setParameterReflection(bool on) { m_parameterReflection = on; }
    /// Turns that mapping of a surface region by quarter turns about its centre and flips it
    /// (default none).
    void setOrientation(int quarterTurns, bool flip);
    /// Zero, unset, non-finite or too short: no direction.
    void setProjectionDirection(const QEL_3dVector& direction);
    /// The smoothing weights of the fits in a direction (default all 0). Directions -1 (both), 0
    /// and 1; any other changes nothing.
    void setSmoothingWeights(QEL_ParamDirection dir, const QEL_ApproxUtils::Weight& weight);
    /// Keep the junctions between the moved curve and surface objects by their topologies
    /// (default off); switching on evaluates the topologies.
    void setTopology(bool on);
    /// The highest continuity (0 to 4) the topologies restore at junctions (default 4; negative:
    /// none).
    void setMaxContinuity(int conti) { m_maxContinuity = conti; }
    /// With it the topologies measure the continuity at the junctions before they move the objects
    /// (default off).
    void setContinuityCheck(bool on) { m_continuityCheck = on; }
    /// The G0 to G4 limits of both topologies.
    void setTolerances(double t0, double t1, double t2, double t3, double t4);

    /// The number of geometry objects, the objects themselves and the number of references.
    ///@{
    size_t getGeometryObjectCount() const { return m_geometryObjects.size(); }
    void getGeometryObjects(ListOfQEL_Geometry3d_ptr& out) const { out = m_geometryObjects; }
    size_t getReferenceObjectCount() const { return m_referenceObjects.size(); }
    ///@}
    /// Both lists set and every geometry object bound.
    bool isInitialized() const;

    /// Free ends and junctions of the curve objects, then of the surface objects, as the
    /// topologies hold them from their last evaluation.
    ///@{
    void getBorderInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& codes) const;
    void getNeighborhoodInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& codes) const;
    ///@}
    /// The joined curve ends and glued pairs with geometry indices in place of the topologies'
    /// unit indices.
    ///@{
    void getNeighborhoodInfo(QEL_Curve3dTopologyNeighborhoodInfo& info) const;
    void getNeighborhoodInfo(QEL_SurfaceTopologyNeighborhoodInfo& info) const;
    ///@}

private:
    void init();
    /// Rebinds the listed geometry objects, all of them for an empty list.
    void reinit(const QEL_ListOfSizeType& objects);
    /// Rebinds every geometry object.
    void rebindAll();
    void updateOutsideEvaluation(const QEL_ListOfSizeType& references);
    /// Moves the marked bound objects, or all of them (project).
    bool apply(bool all);
    /// Sorting of one reference or geometry entry by kind, and its clearing.
    ///@{
    void clearReferenceEntry(size_t r);
    void sortReference(size_t r);
    void clearGeometryEntry(size_t i);
    void sortGeometry(size_t i);
    ///@}
    /// Knot vectors, seam continuities and topology role of a NURBS surface that moves.
    void takeSurface(size_t i, const QEL_NurbsSurface3d_ptr& surface);
    void takeReferenceExtents();
    /// Hands the moving objects to the topologies, and evaluates them.
    ///@{
    void feedTopologies();
    void evaluateTopologies();
    ///@}

    static void set_pos(ListOfQEL_3dPoint& points, size_t index, const QEL_3dPoint& point);
    static void set_pos(MatrixOfQEL_3dPoint& net, size_t index, const QEL_3dPoint& point);
    static void set_pos(QEL_PolylineCurve3d& polyline, size_t index, const QEL_3dPoint& point);
    static void set_pos(QEL_MeshAdapter& mesh, size_t index, const QEL_3dPoint& point);

    /// Local frames at a location on a reference; an irregular frame falls back to a regular one.
    ///@{
    static void eval_cs(const QEL_Curve3d_ptr& curve, const double& t, const QEL_3dVector& dir,
                        QEL_CoordinateSystem3d& cs);
    static void eval_cs(const QEL_PolylineCurve3d_ptr& curve, const double& t, const QEL_3dVector& dir,
                        QEL_CoordinateSystem3d& cs);
    static void eval_cs(const QEL_Surface3d_ptr& surface, const QEL_2dPoint& uv, QEL_CoordinateSystem3d& cs);
    static void eval_cs(const QEL_MeshAdapter_ptr& mesh, const QEL_MeshAdapterParameter& p,
                        QEL_CoordinateSystem3d& cs);
    static void eval_cs(const QEL_Vertex3d_ptr& vertex, QEL_CoordinateSystem3d& cs);
    ///@}

    /// Samples and boxes of every reference (parameters: u lists, then v lists).
    void getReferenceDiscretization(ListOfQEL_ListOfDouble* const parameters, ListOfListOfQEL_3dPoint& points,
                                    ListOfMatrixOfQEL_3dPoint& nets, ListOfQEL_BoundingCuboid& cuboids) const;
    /// The plane normal of each flat curve or polyline reference, else zero.
    void takeReferenceNormals(const ListOfQEL_BoundingCuboid& cuboids);
    /// Binds the points of geometry object i to the references; instances for point lists, nets,
    /// polylines and meshes.
    ///@{
    template <class Points>
    void bind_points(size_t i, const Points& points, const ListOfQEL_ListOfDouble* const parameters,
                     const ListOfListOfQEL_3dPoint& polylines, const ListOfMatrixOfQEL_3dPoint& nets,
                     const ListOfQEL_BoundingCuboid& boxes);
    void bindCurve(size_t g, const ListOfQEL_ListOfDouble* const parameters, const ListOfListOfQEL_3dPoint& polylines,
                   const ListOfMatrixOfQEL_3dPoint& nets, const ListOfQEL_BoundingCuboid& boxes);
    void bindSurface(size_t g, const ListOfQEL_ListOfDouble* const parameters,
                     const ListOfListOfQEL_3dPoint& polylines, const ListOfMatrixOfQEL_3dPoint& nets,
                     const ListOfQEL_BoundingCuboid& boxes);
    void bindFaceSamples(size_t g, const ListOfQEL_ListOfDouble* const parameters,
                         const ListOfListOfQEL_3dPoint& polylines, const ListOfMatrixOfQEL_3dPoint& nets,
                         const ListOfQEL_BoundingCuboid& boxes);
    ///@}
    void takeWorkingKnotVectors(size_t g, int directions);
    void appendTrimSamples(size_t g, const QEL_FaceLoop_ptr& loop);
    void takeBoundParameterRanges(const QEL_ListOfSizeType& objects);

    /// Re-places the bound points of geometry object i on the references as they are now;
    /// instances for point lists, nets, polylines and meshes. Nothing is written when the
    /// container's point count is not the binding record's; false when any point was left as it was.
    ///@{
    template <class Points, class Displacements>
    bool apply_points(bool project, size_t i, Points& points, Displacements& displacements);
    /// Whether object i has a binding record of n points.
    bool hasBindingRecord(size_t i, size_t n) const;
    /// Whether object i moves in this run: every bound object when projecting, else the marked
    /// ones; never one whose bound points all lie beyond the impact radius.
    bool isMoving(bool project, size_t i) const;
    /// Whether the kernel leaves points of object i as they are, so that they must be loaded.
    bool keepsPoints(size_t i) const;
    /// Moving of one curve, face-sample or surface object, and of the topologies.
    ///@{
    void applyCurve(bool project, size_t i);
    void applyFaceSamples(bool project, size_t i);
    void applySurface(bool project, size_t i);
    void applyTopologies(bool project);
    ///@}

    /// Inputs, per reference and per geometry object, index-aligned with the object lists.
    ///@{
    ListOfQEL_Geometry3d_ptr m_referenceObjects;
    ListOfQEL_Curve3d_ptr m_referenceCurves;
    ListOfQEL_Surface3d_ptr m_referenceSurfaces;
    ListOfQEL_Face_ptr m_referenceFaces;
    ListOfQEL_MultiFace_ptr m_referenceMultiFaces;
    ListOfQEL_Vertex3d_ptr m_referenceVertices;
    ListOfQEL_PolylineCurve3d_ptr m_referencePolylines;
    ListOfQEL_MeshAdapter_ptr m_referenceMeshes;
    ListOfQEL_3dVector m_referenceNormals;
    ListOfQEL_Geometry3d_ptr m_geometryObjects;
    ListOfQEL_NurbsCurve3d_ptr m_geometryNurbsCurves;
    ListOfQEL_NurbsSurface3d_ptr m_geometryNurbsSurfaces;
    ListOfQEL_Face_ptr m_geometryFaces;
    ListOfQEL_MultiFace_ptr m_geometryMultiFaces;
    ListOfQEL_Vertex3d_ptr m_geometryVertices;
    ListOfQEL_PolylineCurve3d_ptr m_geometryPolylines;
    ListOfQEL_MeshAdapter_ptr m_geometryMeshes;
    QEL_ListOfBool m_trivialOuterLoop;
    ListOfQEL_KnotVector m_inputKnotVectors[2];
    QEL_ListOfInt m_seamContinuity[2];
    ///@}

    /// Settings.
    ///@{
    bool m_cropping = false;
    bool m_controlPointMode = false;
    bool m_extensionUsage = false;
    bool m_differenceApproximation = false;
    bool m_surfaceApproach = false;
    bool m_keepRatio = true;
    int m_minDegree = 1;
    double m_impactRadius;
    double m_parameterScale[2] = {1.0, 1.0};
    double m_parameterShift[2] = {0.0, 0.0};
    bool m_parameterReflection = false;
    int m_orientation = 0;
    bool m_orientationFlip = false;
    QEL_3dVector m_projectionDirection;
    QEL_ApproxUtils::Weight m_smoothingWeights[2];
    bool m_topology = false;
    int m_maxContinuity = 4;
    bool m_continuityCheck = false;
    ///@}

    /// Topologies over the moving objects, and the geometry index of each of their units.
    ///@{
    QEL_Curve3dTopology m_curveTopology;
    QEL_SurfaceTopology m_surfaceTopology;
    QEL_ListOfSizeType m_curveTopologyObjects;
    QEL_ListOfSizeType m_surfaceTopologyObjects;
    ///@}

    /// Binding record and working data of rebinding and moving, per geometry object.
    ///@{
    QEL_ListOfBool m_affectedObjects;
    ListOfQEL_KnotVector m_workingKnotVectors[2];
    ListOfQEL_ListOfDouble m_sampleParameters[2];
    ListOfListOfQEL_2dPoint m_trimSamples;
    ListOfQEL_ListOfDouble m_trimSampleWeights;
    ListOfQEL_ListOfSizeType m_pointReference;
    ListOfQEL_ListOfDouble m_pointDistance;
    ListOfQEL_ListOfDouble m_pointLateralOffset;
    QEL_ListOfDouble m_minDistance;
    QEL_ListOfDouble m_maxDistance;
    ListOfQEL_ListOfDouble m_pointParamU;
    ListOfQEL_ListOfDouble m_pointParamV;
    ListOfListOfQEL_MeshAdapterParameter m_pointMeshLocation;
    ListOfListOfQEL_3dPoint m_pointLocalCoordinates;
    double m_referenceExtents[2];
    QEL_Transformation1d m_parameterTransformation1d;
    QEL_Transformation2d m_parameterTransformation2d;
    bool m_flipSide = false;
    QEL_Interval m_boundParameterRanges[2];
    ListOfQEL_ListOfSizeType m_usedReferences;
    ///@}

    /// Scratch buffers reused by rebinding and moving.
    ///@{
    QEL_ListOfDouble m_scratchDoubles;
    ListOfQEL_3dPoint m_scratchPoints;
    MatrixOfQEL_3dPoint m_scratchNet;
    ListOfQEL_3dVector m_scratchVectors;
    MatrixOfQEL_3dVector m_scratchVectorNet;
    QEL_MatrixOfBool m_scratchMasks[2];
    ListOfQEL_3dPoint m_scratchPoints2;
    MatrixOfQEL_3dPoint m_scratchNet2;
    ListOfQEL_3dVector m_scratchVectors2;
    MatrixOfQEL_3dVector m_scratchVectorNet2;
    QEL_ListOfDouble m_scratchDoubles2;
    QEL_MatrixOfDouble m_scratchDoubleMatrix;
    ///@}

    /// What rebinding was asked for, so that the setters' rebinding rules can be seen.
    ///@{
    size_t m_rebindCount = 0;
    QEL_ListOfSizeType m_lastRebind;
    ///@}
};
