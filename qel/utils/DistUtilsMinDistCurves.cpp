/*
 * Gives the curve overloads of evalMinDist and evalMinDists one thin public face over the helpers
 * in qel_detail::dist. Three pairings are covered: two 2D curves, two 3D curves, and a surface
 * curve with a 2D curve. evalMinDist comes in a global form, a form that takes samples and a form
 * that takes start parameters with ranges, while evalMinDists has the first two. The bodies hold
 * no state and make no checks, so arguments reach the helper exactly as the caller gave them, and
 * its result is returned unchanged.
 */
#include "qel/utils/DistUtils.h"

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/Curve3d.h"
#include "qel/surfacecurves/SurfaceCurve.h"
#include "qel/utils/detail/MinDistance.h"

using namespace qel_detail::dist;

// With neither samples nor starts to go by, this form hands over just the curves and the four
// output pointers. The helper has the same name for the other pairings, and the argument types
// decide which version is compiled.
double QEL_DistUtils::evalMinDist(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2, QEL_2dPoint* point1,
                                  QEL_2dPoint* point2, double* t1, double* t2)
{
    return globalMinCurvePair(curve1, curve2, point1, point2, t1, t2);
}

// Both parameter lists come first, then both point lists. The lists for curve1 and curve2 have the
// same types, so swapping them by mistake still compiles and has to be caught by eye.
double QEL_DistUtils::evalMinDist(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                  QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                  ListOfQEL_2dPoint const& points1, ListOfQEL_2dPoint const& points2,
                                  QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2)
{
    return sampledMinCurvePair(curve1, curve2, parameters1, parameters2, points1, points2, point1, point2, t1, t2);
}

// The ranges are taken by non-const reference and passed on that way, so the helper is free to
// change the caller's intervals. Pass copies if the original ranges are needed afterwards.
double QEL_DistUtils::evalMinDist(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2, double start1,
                                  double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_2dPoint* point1,
                                  QEL_2dPoint* point2, double* t1, double* t2)
{
    return localMinCurvePair(curve1, curve2, start1, start2, range1, range2, point1, point2, t1, t2);
}

// Distances here are between points in space. A surface curve converted to QEL_Curve3d_ptr also
// comes through this overload, which is how the face code compares two trim loops.
double QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, QEL_3dPoint* point1,
                                  QEL_3dPoint* point2, double* t1, double* t2)
{
    return globalMinCurvePair(curve1, curve2, point1, point2, t1, t2);
}

// Differs from the 2D sampled form in its point type alone; the order of the arguments is the same
// and must stay so in the call below.
double QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2,
                                  QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                  ListOfQEL_3dPoint const& points1, ListOfQEL_3dPoint const& points2,
                                  QEL_3dPoint* point1, QEL_3dPoint* point2, double* t1, double* t2)
{
    return sampledMinCurvePair(curve1, curve2, parameters1, parameters2, points1, points2, point1, point2, t1, t2);
}

// As in 2D, start1 and range1 belong to curve1, start2 and range2 to curve2, and the ranges may
// come back altered.
double QEL_DistUtils::evalMinDist(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2, double start1,
                                  double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_3dPoint* point1,
                                  QEL_3dPoint* point2, double* t1, double* t2)
{
    return localMinCurvePair(curve1, curve2, start1, start2, range1, range2, point1, point2, t1, t2);
}

// The result points are 2D, so the surface curve is measured against curve2 in the plane and not
// in space. The surface curve comes first, and a caller holding the pair the other way round has
// to swap the outputs along with the curves.
double QEL_DistUtils::evalMinDist(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                  QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2)
{
    return globalMinCurvePair(curve1, curve2, point1, point2, t1, t2);
}

// points1 holds 2D points although curve1 is a surface curve; 3D samples of it do not fit this
// signature.
double QEL_DistUtils::evalMinDist(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                  QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                  ListOfQEL_2dPoint const& points1, ListOfQEL_2dPoint const& points2,
                                  QEL_2dPoint* point1, QEL_2dPoint* point2, double* t1, double* t2)
{
    return sampledMinCurvePair(curve1, curve2, parameters1, parameters2, points1, points2, point1, point2, t1, t2);
}

// start1 and range1 are in the parameter of the surface curve itself, a single number and not a
// surface uv pair.
double QEL_DistUtils::evalMinDist(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2, double start1,
                                  double start2, QEL_Interval& range1, QEL_Interval& range2, QEL_2dPoint* point1,
                                  QEL_2dPoint* point2, double* t1, double* t2)
{
    return localMinCurvePair(curve1, curve2, start1, start2, range1, range2, point1, point2, t1, t2);
}

// The distances go into a list the caller must supply by reference, whereas points and parameters
// go through pointers.
size_t QEL_DistUtils::evalMinDists(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                   QEL_ListOfDouble& dists, ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2,
                                   QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)
{
    return globalMinCurveList(curve1, curve2, dists, points1, points2, t1, t2);
}

// The input points are called samples here because points1 and points2 name the output lists. The
// inputs are const references and the outputs pointers, which keeps the two from being mixed up.
size_t QEL_DistUtils::evalMinDists(QEL_Curve2d_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                   QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                   ListOfQEL_2dPoint const& samples1, ListOfQEL_2dPoint const& samples2,
                                   QEL_ListOfDouble& dists, ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2,
                                   QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)
{
    return sampledMinCurveList(curve1, curve2, parameters1, parameters2, samples1, samples2, dists, points1, points2,
                               t1, t2);
}

size_t QEL_DistUtils::evalMinDists(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2,
                                   QEL_ListOfDouble& dists, ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2,
                                   QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)
{
    return globalMinCurveList(curve1, curve2, dists, points1, points2, t1, t2);
}

// The eleven arguments go on in the declared order: curves, sample parameters, sample points, then
// outputs.
size_t QEL_DistUtils::evalMinDists(QEL_Curve3d_ptr const& curve1, QEL_Curve3d_ptr const& curve2,
                                   QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                   ListOfQEL_3dPoint const& samples1, ListOfQEL_3dPoint const& samples2,
                                   QEL_ListOfDouble& dists, ListOfQEL_3dPoint* points1, ListOfQEL_3dPoint* points2,
                                   QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)
{
    return sampledMinCurveList(curve1, curve2, parameters1, parameters2, samples1, samples2, dists, points1, points2,
                               t1, t2);
}

// As in the single-pair form, points1 and t1 describe the surface curve and points2 and t2 the 2D
// curve.
size_t QEL_DistUtils::evalMinDists(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                   QEL_ListOfDouble& dists, ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2,
                                   QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)
{
    return globalMinCurveList(curve1, curve2, dists, points1, points2, t1, t2);
}

size_t QEL_DistUtils::evalMinDists(QEL_SurfaceCurve_ptr const& curve1, QEL_Curve2d_ptr const& curve2,
                                   QEL_ListOfDouble const& parameters1, QEL_ListOfDouble const& parameters2,
                                   ListOfQEL_2dPoint const& samples1, ListOfQEL_2dPoint const& samples2,
                                   QEL_ListOfDouble& dists, ListOfQEL_2dPoint* points1, ListOfQEL_2dPoint* points2,
                                   QEL_ListOfDouble* t1, QEL_ListOfDouble* t2)
{
    return sampledMinCurveList(curve1, curve2, parameters1, parameters2, samples1, samples2, dists, points1, points2,
                               t1, t2);
}
