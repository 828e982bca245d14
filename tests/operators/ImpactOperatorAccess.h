/*
 * Opens the private state of the impact operator to tests through static functions that take the
 * operator as their first argument. Most simply return a member, while a few forward to private
 * functions of the operator. The struct is defined under a qualified name, so the included header
 * has to declare it in qel_detail first, and private access further requires the operator to name
 * it as a friend. Renaming a member of the operator means changing the matching function here.
 */
#pragma once

#include "qel/operators/ImpactOperator.h"

// The private intake and binding state of the impact operator, for tests.
struct qel_detail::ImpactOperatorAccess {
    using Op = QEL_ImpactOperator;
    // The lists are returned by reference, not copied. A test sees later changes through the same
    // reference, and must not keep it beyond the operator's lifetime.
    static const ListOfQEL_Curve3d_ptr& referenceCurves(const Op& o) { return o.m_referenceCurves; }
    static const ListOfQEL_Surface3d_ptr& referenceSurfaces(const Op& o) { return o.m_referenceSurfaces; }
    static const ListOfQEL_Face_ptr& referenceFaces(const Op& o) { return o.m_referenceFaces; }
    static const ListOfQEL_MultiFace_ptr& referenceMultiFaces(const Op& o) { return o.m_referenceMultiFaces; }
    static const ListOfQEL_Vertex3d_ptr& referenceVertices(const Op& o) { return o.m_referenceVertices; }
    static const ListOfQEL_PolylineCurve3d_ptr& referencePolylines(const Op& o) { return o.m_referencePolylines; }
    static const ListOfQEL_MeshAdapter_ptr& referenceMeshes(const Op& o) { return o.m_referenceMeshes; }
    // On the geometry side curves and surfaces are held as NURBS types, while the reference side
    // above keeps them under the general curve and surface types.
    static const ListOfQEL_NurbsCurve3d_ptr& geometryNurbsCurves(const Op& o) { return o.m_geometryNurbsCurves; }
    static const ListOfQEL_NurbsSurface3d_ptr& geometryNurbsSurfaces(const Op& o)
    {
        return o.m_geometryNurbsSurfaces;
    }
    static const ListOfQEL_Face_ptr& geometryFaces(const Op& o) { return o.m_geometryFaces; }
    static const ListOfQEL_MultiFace_ptr& geometryMultiFaces(const Op& o) { return o.m_geometryMultiFaces; }
    static const ListOfQEL_Vertex3d_ptr& geometryVertices(const Op& o) { return o.m_geometryVertices; }
    static const ListOfQEL_PolylineCurve3d_ptr& geometryPolylines(const Op& o) { return o.m_geometryPolylines; }
    static const ListOfQEL_MeshAdapter_ptr& geometryMeshes(const Op& o) { return o.m_geometryMeshes; }
    static const QEL_ListOfBool& trivialOuterLoop(const Op& o) { return o.m_trivialOuterLoop; }
    // The index d goes straight into the member without a range check, here and in the other
    // functions that take it.
    static const ListOfQEL_KnotVector& inputKnotVectors(const Op& o, int d) { return o.m_inputKnotVectors[d]; }
    static const QEL_ListOfInt& seamContinuity(const Op& o, int d) { return o.m_seamContinuity[d]; }
    // Returned by value, so unlike the lists this is a snapshot that does not follow later
    // changes.
    static double referenceExtent(const Op& o, int d) { return o.m_referenceExtents[d]; }
    static const QEL_ListOfSizeType& curveTopologyObjects(const Op& o) { return o.m_curveTopologyObjects; }
    static const QEL_ListOfSizeType& surfaceTopologyObjects(const Op& o) { return o.m_surfaceTopologyObjects; }
    // Gives the whole list of lists. The overload further down with an extra index picks a single
    // entry from it.
    static const ListOfQEL_ListOfSizeType& pointReference(const Op& o) { return o.m_pointReference; }

    static bool cropping(const Op& o) { return o.m_cropping; }
    static int minDegree(const Op& o) { return o.m_minDegree; }
    static double impactRadius(const Op& o) { return o.m_impactRadius; }
    // A bare pointer carries no element count, so the caller has to know how many values may be
    // read.
    static const double* parameterScale(const Op& o) { return o.m_parameterScale; }
    static const double* parameterShift(const Op& o) { return o.m_parameterShift; }
    static const QEL_3dVector& projectionDirection(const Op& o) { return o.m_projectionDirection; }
    static const QEL_ApproxUtils::Weight& smoothingWeight(const Op& o, int d) { return o.m_smoothingWeights[d]; }
    static bool topology(const Op& o) { return o.m_topology; }

    // How often a rebinding was asked for, and the index list of the last one.
    static size_t rebindCount(const Op& o) { return o.m_rebindCount; }
    static const QEL_ListOfSizeType& lastRebind(const Op& o) { return o.m_lastRebind; }

    // Binding record.
    static const QEL_ListOfSizeType& pointReference(const Op& o, size_t i) { return o.m_pointReference[i]; }
    static const QEL_ListOfDouble& pointDistance(const Op& o, size_t i) { return o.m_pointDistance[i]; }
    static const QEL_ListOfDouble& lateralOffset(const Op& o, size_t i) { return o.m_pointLateralOffset[i]; }
    static const QEL_ListOfDouble& paramU(const Op& o, size_t i) { return o.m_pointParamU[i]; }
    static const QEL_ListOfDouble& paramV(const Op& o, size_t i) { return o.m_pointParamV[i]; }
    static const ListOfQEL_3dPoint& localCoordinates(const Op& o, size_t i) { return o.m_pointLocalCoordinates[i]; }
    // The smallest and largest distance are single numbers per entry, whereas pointDistance gives
    // a list for the same index.
    static double minDistance(const Op& o, size_t i) { return o.m_minDistance[i]; }
    static double maxDistance(const Op& o, size_t i) { return o.m_maxDistance[i]; }
    static const QEL_ListOfSizeType& usedReferences(const Op& o, size_t i) { return o.m_usedReferences[i]; }

    // What an exchange of references writes.
    static const ListOfQEL_Geometry3d_ptr& referenceObjects(const Op& o) { return o.m_referenceObjects; }
    static const QEL_ListOfBool& affectedObjects(const Op& o) { return o.m_affectedObjects; }
    static const QEL_Transformation1d& parameterMap1d(const Op& o) { return o.m_parameterTransformation1d; }
    static const QEL_Transformation2d& parameterMap2d(const Op& o) { return o.m_parameterTransformation2d; }
    static bool flipSide(const Op& o) { return o.m_flipSide; }
    // The one function here that writes to a member of the operator. It lets a test plant a range
    // directly, and boundRange reads it back.
    static void setBoundRange(Op& o, int d, const QEL_Interval& range) { o.m_boundParameterRanges[d] = range; }

    static const QEL_Interval& boundRange(const Op& o, int d) { return o.m_boundParameterRanges[d]; }
    static const ListOfQEL_3dVector& referenceNormals(const Op& o) { return o.m_referenceNormals; }
    static const ListOfQEL_2dPoint& trimSamples(const Op& o, size_t i) { return o.m_trimSamples[i]; }
    static const QEL_ListOfDouble& trimSampleWeights(const Op& o, size_t i) { return o.m_trimSampleWeights[i]; }
    // Two indices are needed: d selects the outer element first, then i the list within it.
    // Swapping them still compiles but reads another entry.
    static const QEL_ListOfDouble& sampleParameters(const Op& o, int d, size_t i) { return o.m_sampleParameters[d][i]; }
    static const QEL_KnotVector& workingKnots(const Op& o, int d, size_t i) { return o.m_workingKnotVectors[d][i]; }
    static void discretize(const Op& o, ListOfQEL_ListOfDouble* parameters, ListOfListOfQEL_3dPoint& points,
                           ListOfMatrixOfQEL_3dPoint& nets, ListOfQEL_BoundingCuboid& boxes)
    {
        // The operator is const here, so the results come back through the four arguments, which
        // the caller has to provide.
        o.getReferenceDiscretization(parameters, points, nets, boxes);
    }

    template <class R, class... A>
    static QEL_CoordinateSystem3d frame(const R& reference, const A&... location)
    {
        QEL_CoordinateSystem3d cs;
        // The pack is expanded between the reference and the output frame, so this one wrapper
        // serves each form of eval_cs with that argument order. A combination without a matching
        // form fails to compile where it is used. The call needs no operator object, as eval_cs is
        // reached through the class.
        Op::eval_cs(reference, location..., cs);
        return cs;
    }

    template <class C>
    static void setPos(C& container, size_t index, const QEL_3dPoint& point)
    {
        // The container is passed on by non-const reference, so the point is written into the
        // caller's own object. Its type is deduced, which leaves the choice of the matching
        // set_pos to the compiler.
        Op::set_pos(container, index, point);
    }
};
