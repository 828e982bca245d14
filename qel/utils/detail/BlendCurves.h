#pragma once

// What the blend curves of QEL_CreationUtils share between the plane and space: the types of
// each dimension and the one Bezier span every construction hands out.

#include "qel/curves/detail/AngleSweep.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3d.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"

#include <cmath>

namespace qel_detail {

template <std::size_t N>
struct BlendSpace;

template <>
struct BlendSpace<2> {
    using Point = QEL_2dPoint;
    using Vector = QEL_2dVector;
    using CurvePoint = QEL_Curve2dPoint;
    using PointList = ListOfQEL_2dPoint;
    using Nurbs = QEL_NurbsCurve2d;
    using NurbsPtr = QEL_NurbsCurve2d_ptr;
    using CurvePtr = QEL_Curve2d_ptr;
    static constexpr std::size_t dimension = 2;
};

template <>
struct BlendSpace<3> {
    using Point = QEL_3dPoint;
    using Vector = QEL_3dVector;
    using CurvePoint = QEL_Curve3dPoint;
    using PointList = ListOfQEL_3dPoint;
    using Nurbs = QEL_NurbsCurve3d;
    using NurbsPtr = QEL_NurbsCurve3d_ptr;
    using CurvePtr = QEL_Curve3d_ptr;
    static constexpr std::size_t dimension = 3;
};

/// The Bezier of the points over [0, 1], rational when weights are given. False, with curve
/// untouched, for a point that is not finite, a weight that is not finite and positive, or a curve
/// that the points do not make valid.
template <class S>
bool makeBezierCurve(typename S::PointList const& points, QEL_ListOfDouble const* weights,
                     typename S::NurbsPtr& curve)
{
    if (points.size() < 2)
        return false;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!isFinitePoint(points[i], S::dimension))
            return false;
    if (weights != nullptr) {
        if (weights->size() != points.size())
            return false;
        // The homogeneous coordinates must stay finite too.
        for (std::size_t i = 0; i < weights->size(); ++i) {
            const double w = (*weights)[i];
            if (!isFiniteValue(w) || !(w > 0.0))
                return false;
            for (std::size_t k = 0; k < S::dimension; ++k)
                if (!isFiniteValue(w * points[i][k]))
                    return false;
        }
    }
    typename S::NurbsPtr made;
    made.Create(new typename S::Nurbs(QEL_KnotVector(points.size() - 1, QEL_Interval::Unit), &points, weights));
    if (made.IsNull() || !made->isValid())
        return false;
    curve = made;
    return true;
}

/// Every control point finite, and for a rational curve every weight positive and every
/// homogeneous coordinate finite (a curve placed in space can overflow where its plane form did
/// not).
template <class S>
bool hasFiniteControlPoints(typename S::Nurbs const& curve)
{
    const bool rational = curve.isRational();
    for (std::size_t i = 0; i < curve.getControlPointCount(); ++i) {
        typename S::Point p;
        if (!curve.getControlPoint(i, p) || !isFinitePoint(p, S::dimension))
            return false;
        if (!rational)
            continue;
        const double w = curve.getControlWeight(i);
        if (!isFiniteValue(w) || !(w > 0.0))
            return false;
        for (std::size_t k = 0; k < S::dimension; ++k)
            if (!isFiniteValue(w * p[k]))
                return false;
    }
    return true;
}

/// Runs build into a fresh pointer of type Made and hands that to result on success only.
template <class Made, class Result, class Build>
bool handOver(Result& result, Build build)
{
    Made made;
    if (!build(made))
        return false;
    result = made;
    return true;
}

/// The angle between two vectors in [0, pi]; 0 when one of them vanishes.
template <class V>
double angleBetween(V const& u, V const& v)
{
    const double lengths = u.Length() * v.Length();
    if (!(lengths > 0.0))
        return 0.0;
    const double c = (u * v) / lengths;
    return c >= 1.0 ? 0.0 : (c <= -1.0 ? 3.141592653589793 : std::acos(c));
}

} // namespace qel_detail
