/*
 * Answers farthest-distance queries between two curves by forwarding them to shared helpers,
 * without numerical work of its own. One form starts from given samples, one from a start
 * parameter on each curve, and one from the curves alone with optional ranges. The three forms
 * repeat for two planar curves, two space curves, and a surface curve with a planar curve, and the
 * argument types select the pairing.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/utils/detail/MaxDistance.h"

using namespace qel_detail::dist;

// The lists come in pairs: parameters1 belongs with points1 and parameters2 with points2. Both
// parameter lists have the same type, as do both point lists, so swapping them would compile and
// mix up the curves.
double QEL_DistUtils::evalMaxDist(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                  QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                  ListOfQEL_2dPoint const& points1, ListOfQEL_2dPoint const& points2,
                                  QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2)
{
    return sampledCurvePair(curve1, curve2, parameters1, parameters2, points1, points2, point1, point2, t1, t2);
}

// Both ranges are passed on by non-const reference, unlike in the global form. A caller that still
// needs its original ranges should pass copies.
double QEL_DistUtils::evalMaxDist(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2, double start1,
                                  double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_2dPoint* point1,
                                  QEL_2dPoint* point2, double* t1, double* t2)
{
    return localCurvePair(curve1, curve2, start1, start2, range1, range2, point1, point2, t1, t2);
}

// The ranges are input only here, and they come last, after the output pointers.
double QEL_DistUtils::evalMaxDist(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                  QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2,
                                  QEL_Interval const* range1, QEL_Interval const* range2)
{
    return globalCurvePair(curve1, curve2, point1, point2, t1, t2, range1, range2);
}

double QEL_DistUtils::evalMaxDist(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2,
                                  QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                  ListOfQEL_3dPoint const& points1, ListOfQEL_3dPoint const& points2,
                                  QEL_3dPoint* point1, QEL_3dPoint* point2, double* t1, double* t2)
{
    return sampledCurvePair(curve1, curve2, parameters1, parameters2, points1, points2, point1, point2, t1, t2);
}

double QEL_DistUtils::evalMaxDist(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, double start1,
                                  double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_3dPoint* point1,
                                  QEL_3dPoint* point2, double* t1, double* t2)
{
    return localCurvePair(curve1, curve2, start1, start2, range1, range2, point1, point2, t1, t2);
}

double QEL_DistUtils::evalMaxDist(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2,
                                  QEL_3dPoint* point1, QEL_3dPoint* point2, double* t1, double* t2,
                                  QEL_Interval const* range1, QEL_Interval const* range2)
{
    return globalCurvePair(curve1, curve2, point1, point2, t1, t2, range1, range2);
}

// The surface curve takes the first place, and its samples are 2D points like those of the planar
// curve. A caller holding the curves the other way round must swap the lists and outputs along
// with them.
double QEL_DistUtils::evalMaxDist(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                  QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                  ListOfQEL_2dPoint const& points1, ListOfQEL_2dPoint const& points2,
                                  QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2)
{
    return sampledCurvePair(curve1, curve2, parameters1, parameters2, points1, points2, point1, point2, t1, t2);
}

// The index 1 values are parameters of the surface curve and the index 2 values those of the
// planar curve; the two need not correspond.
double QEL_DistUtils::evalMaxDist(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2, double start1,
                                  double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_2dPoint* point1,
                                  QEL_2dPoint* point2, double* t1, double* t2)
{
    return localCurvePair(curve1, curve2, start1, start2, range1, range2, point1, point2, t1, t2);
}

double QEL_DistUtils::evalMaxDist(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                  QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2,
                                  QEL_Interval const* range1, QEL_Interval const* range2)
{
    return globalCurvePair(curve1, curve2, point1, point2, t1, t2, range1, range2);
}
