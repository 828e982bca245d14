/*
 * Passes calls straight through to static members of QEL_FaceUtils and hands back their results.
 * The arguments keep their order and nothing is checked, defaulted or stored here, so
 * preconditions and failure results are those of the called functions. The struct is defined by
 * its qualified name, which requires an earlier declaration in qel_detail, so the include must
 * stay above it.
 */
#pragma once

#include "qel/topology/FaceUtils.h"

// The private building blocks of the face trimming, for tests.
struct qel_detail::FaceUtilsAccess {
    static void computeLoopIntersections(QEL_Face_ptr const& face, QEL_NurbsCurve2d_ptr const& curve,
                                         QEL_LoopIntersectionRegistry_ptr& out)
    {
        QEL_FaceUtils::computeLoopIntersections(face, curve, out);
    }
    // The result has three parts: the return value, the curves in out and the flag in forward.
    // There are no default arguments, so a caller must pass clearOut, trimC and paramC explicitly.
    static bool computeLoopSector(QEL_Face_ptr const& face, std::size_t loop, std::size_t trimA, double paramA,
                                  std::size_t trimB, double paramB, ListOfQEL_Curve2d_ptr& out, bool clearOut,
                                  bool& forward, std::size_t trimC, double paramC)
    {
        return QEL_FaceUtils::computeLoopSector(face, loop, trimA, paramA, trimB, paramB, out, clearOut, forward,
                                                trimC, paramC);
    }
    static std::size_t findNextEntry(QEL_Face_ptr const& face, QEL_LoopIntersectionRegistry_ptr const& registry,
                                     std::size_t event, bool sequential)
    {
        return QEL_FaceUtils::findNextEntry(face, registry, event, sequential);
    }
    static bool needsReversion(QEL_Curve2d_ptr const& curve, QEL_PolylineCurve2d_ptr const& polyline)
    {
        return QEL_FaceUtils::needsReversion(curve, polyline);
    }
    // Face and registry are non-const references to smart pointers, so the callee is able to
    // replace both; a test should not rely on pointers it took from them before the call.
    static int removeExternalLoops(QEL_Face_ptr& face, QEL_PolylineCurve2d_ptr const& boundary,
                                   QEL_LoopIntersectionRegistry_ptr& registry)
    {
        return QEL_FaceUtils::removeExternalLoops(face, boundary, registry);
    }
    static bool tesselateCurves(ListOfQEL_Curve2d_ptr const& curves, QEL_CurveTesselationParameter const& parameter,
                                QEL_PolylineCurve2d_ptr& out, double joinTolerance)
    {
        return QEL_FaceUtils::tesselateCurves(curves, parameter, out, joinTolerance);
    }
    // The parameter is a raw pointer here but a reference in tesselateCurves, so only this call
    // can be made without one.
    static bool tesselateLoop(QEL_FaceLoop_ptr const& loop, QEL_PolylineCurve2d_ptr& out,
                              QEL_CurveTesselationParameter const* parameter)
    {
        return QEL_FaceUtils::tesselateLoop(loop, out, parameter);
    }
};
