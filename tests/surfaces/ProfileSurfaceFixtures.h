/*
 * Gives the profile surface tests access to private state and a few small rails and profiles to
 * build surfaces from. The accessor struct reads members directly or, for some cached values,
 * first calls the surface's own update method, so a test can choose between a cache as it stands
 * and a cache that has been filled. The builders return smart pointers, so test and surface can
 * hold the same curve and an edit made through one is seen through the other. A typical test
 * creates a rail, stands profiles on it, hands both to a surface and compares points, frames or
 * audited members.
 */
#pragma once

// Rails, profiles and a look inside the profile surface, shared by its tests.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RevolutionFixtures.h"
#include "qel/curves/Ellipse3d.h"
#include "qel/math/Plane.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/ProfileSurface.h"
#include "support/PointLists.h"

namespace qel_detail {
// Reads and calls what the surface keeps private.
struct ProfileSurfaceAudit {
    // The reference leads into the surface itself: it shows later edits and must not outlive the
    // surface. Copy the list first if a test needs the values from before an edit.
    static QEL_ListOfDouble const& stations(QEL_ProfileSurface const& s) { return s.m_profileParameters; }
    static QEL_ListOfBool const& spanFlags(QEL_ProfileSurface const& s) { return s.m_profileSpanFlags; }
    static ListOfQEL_NurbsCurve3d_ptr const& profiles(QEL_ProfileSurface const& s) { return s.m_profiles; }
    static std::size_t referenceIndex(QEL_ProfileSurface const& s) { return s.m_referenceProfileIndex; }
    static QEL_3dVector const& fixedDirection(QEL_ProfileSurface const& s) { return s.m_fixedDirection; }
    static bool usesFixedDirection(QEL_ProfileSurface const& s) { return s.m_useFixedDirection; }
    static QEL_3dVector const& referenceVector(QEL_ProfileSurface const& s) { return s.m_referenceVector; }
    static ListOfQEL_Surface3d_ptr const& baseSurfaces(QEL_ProfileSurface const& s) { return s.m_baseSurfaces; }
    static QEL_Curve3d_ptr const& targetCurve(QEL_ProfileSurface const& s) { return s.m_targetCurve; }
    static QEL_ListOfDouble const& railSamples(QEL_ProfileSurface const& s) { return s.m_railSampleParameters; }
    static QEL_ListOfDouble const& targetSamples(QEL_ProfileSurface const& s)
    {
        return s.m_targetCurveSampleParameters;
    }
    static QEL_ListOfSizeType const& baseIndices(QEL_ProfileSurface const& s) { return s.m_baseSurfaceIndices; }
    static ListOfQEL_3dPoint const& railPoints(QEL_ProfileSurface const& s) { return s.m_railSamplePoints; }
    static QEL_ListOfDouble const& targetParameters(QEL_ProfileSurface const& s) { return s.m_targetCurveParameters; }
    static QEL_ListOfSizeType const& targetIndices(QEL_ProfileSurface const& s) { return s.m_targetSurfaceIndices; }
    static ListOfQEL_2dPoint const& targetSurfaceParameters(QEL_ProfileSurface const& s)
    {
        return s.m_targetSurfaceParameters;
    }
    // Writes the member directly and takes a non-const surface for that reason. No setter or
    // update runs, so whatever was derived from the old indices stays as it was.
    static void setTargetIndices(QEL_ProfileSurface& s, QEL_ListOfSizeType const& indices)
    {
        s.m_targetSurfaceIndices = indices;
    }
    static ListOfQEL_2dPoint const& transformationData(QEL_ProfileSurface const& s) { return s.m_transformationData; }
    static ListOfQEL_2dPoint const& baseParameters(QEL_ProfileSurface const& s) { return s.m_baseSurfaceParameters; }
    static QEL_ListOfBool const& flipped(QEL_ProfileSurface const& s) { return s.m_baseSurfaceFlipped; }
    static double tolerance(QEL_ProfileSurface const& s) { return s.m_railClosureTolerance; }
    static double knotMergingTolerance(QEL_ProfileSurface const& s) { return s.m_knotMergingTolerance; }

    // Fills the frame cache through updateFrames before handing it out, so the list matches the
    // current rail, mode and stations. Use cachedFrameCount to look at the cache without filling
    // it.
    static ListOfQEL_CoordinateSystem3d const& frames(QEL_ProfileSurface const& s)
    {
        s.updateFrames();
        return s.m_frames;
    }
    // Deliberately runs no update: a result of 0 after a setter shows that the setter emptied the
    // cache, which calling frames() would hide.
    static std::size_t cachedFrameCount(QEL_ProfileSurface const& s) { return s.m_frames.size(); }
    static ListOfQEL_NurbsCurve3d_ptr const& frameProfiles(QEL_ProfileSurface const& s)
    {
        s.updateFrameProfiles();
        return s.m_frameProfiles;
    }
    static QEL_NurbsSurface3d_ptr const& frameSurface(QEL_ProfileSurface const& s)
    {
        s.updateFrameSurface();
        return s.m_frameSurface;
    }
    // Reads the member with no update call before it, so the result depends on what the surface
    // has computed so far.
    static QEL_NurbsCurve3d_ptr const& frameTouchProfile(QEL_ProfileSurface const& s) { return s.m_frameTouchProfile; }
    static QEL_3dVector const& touchVector(QEL_ProfileSurface const& s) { return s.m_touchVector; }
    static double touchAngle(QEL_ProfileSurface const& s) { return s.m_touchAngle; }
    static QEL_CurveOnSurface3d_ptr const& touchCircle(QEL_ProfileSurface const& s) { return s.m_touchCircle; }
    static ListOfQEL_3dPoint const& touchCirclePoints(QEL_ProfileSurface const& s) { return s.m_touchCirclePoints; }
    static MatrixOfQEL_3dPoint const& touchRevolutionPoints(QEL_ProfileSurface const& s)
    {
        return s.m_touchRevolutionPoints;
    }

    // The curve comes back through c, and the return value tells whether the evaluation succeeded.
    static bool slidingCurve(QEL_ProfileSurface const& s, QEL_CoordinateSystem3d const& frame, QEL_Curve3d_ptr& c)
    {
        return s.evalSlidingCurve(frame, c);
    }
    static void baseSurfaceInfo(QEL_ProfileSurface const& s, double t, QEL_3dPoint const& p, std::size_t& index,
                                QEL_2dPoint& uv)
    {
        s.getBaseSurfaceInfo(t, p, index, uv);
    }
    static QEL_Surface3dPoint surfacePoint(QEL_ProfileSurface const& s, double t, QEL_3dPoint const& p,
                                           std::size_t depth)
    {
        return s.getSurfacePoint(t, p, depth);
    }
    static QEL_KnotVector curveKnotVector(QEL_ProfileSurface const& s, int seamContinuity)
    {
        return s.getCurveKnotVector(seamContinuity);
    }
    // Takes no surface because the method it forwards to is a static member; the result depends on
    // the arguments alone.
    static QEL_Curve3d_ptr reparameterize(QEL_ListOfDouble const& merged, QEL_ListOfSizeType const& multiplicities,
                                          std::size_t degree, QEL_ListOfDouble const& values, bool periodic,
                                          QEL_NurbsCurve3d_ptr const& profile)
    {
        return QEL_ProfileSurface::reparameterizeProfile(merged, multiplicities, degree, values, periodic, profile);
    }
};
} // namespace qel_detail

namespace qel_test {

using Audit = qel_detail::ProfileSurfaceAudit;

// A NURBS curve on the knots with the points (non-rational without weights).
inline QEL_NurbsCurve3d_ptr nurbsCurve(std::size_t degree, std::vector<double> const& knots,
                                       std::vector<QEL_3dPoint> const& points, std::vector<double> const& weights = {})
{
    // The knot list leaves out the extra knot at either end that some libraries store, so its
    // length is points + degree - 1. Four points of degree 3 need 4 + 3 - 1 = 6 knots, as in {0,
    // 0, 0, 1, 1, 1}; four points of degree 2 need 5.
    const QEL_KnotVector kv(degree, doubles(knots));
    const ListOfQEL_3dPoint pts = points3(points);
    const QEL_ListOfDouble w = doubles(weights);
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(kv, &pts, weights.empty() ? nullptr : &w));
    return c;
}

// The straight profile from a to b over the domain.
inline QEL_NurbsCurve3d_ptr line(QEL_3dPoint const& a, QEL_3dPoint const& b,
                                 QEL_Interval const& domain = QEL_Interval(0.0, 1.0))
{
    QEL_NurbsCurve3d_ptr c;
    c.Create(new QEL_NurbsCurve3d(a, b, domain));
    return c;
}

// The circle of radius r about the origin in the plane z = 0, parameterised by the angle over
// [0, 2 pi]: closed and smooth.
inline QEL_Curve3d_ptr circleRail(double r)
{
    QEL_Curve3d_ptr c;
    // Equal radii turn the ellipse into a circle, with the point at t being (r cos t, r sin t, 0).
    // Tests rely on this to write expected frames in closed form.
    c.Create(new QEL_Ellipse3d(QEL_Plane(QEL_3dPoint::Origin, QEL_3dVector::XAxis, QEL_3dVector::YAxis), r, r, 0.0,
                               TWO_PI));
    return c;
}

// A cubic space curve over [0, 1], curved and twisted everywhere.
inline QEL_Curve3d_ptr spaceRail()
{
    return QEL_Curve3d_ptr(nurbsCurve(3, {0, 0, 0, 1, 1, 1},
                                      {{0, 0, 0}, {1, 0.2, 0.1}, {1.6, 1.1, -0.3}, {2.4, 1.5, 0.8}}));
}

// A planar cubic rail in z = 0 over [0, 1].
inline QEL_Curve3d_ptr planarRail()
{
    // The x coordinates 0, 1, 2, 3 are evenly spaced, so x = 3u and the tangent never vanishes.
    // The y values swing from 0.5 to -0.5, which gives an inflection near u = 0.47, where a
    // principal normal has no direction.
    return QEL_Curve3d_ptr(nurbsCurve(3, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 0.5, 0}, {2, -0.5, 0}, {3, 0.2, 0}}));
}

// The straight rail from the origin along x over [0, 1].
inline QEL_Curve3d_ptr straightRail() { return QEL_Curve3d_ptr(line({0, 0, 0}, {2, 0, 0})); }

// The profile moved in place to start on the rail at the station, where profiles stand in use
// (the sections are oriented by their ends in the stations' frames).
inline QEL_NurbsCurve3d_ptr placedOnRail(QEL_NurbsCurve3d_ptr const& profile, QEL_Curve3d_ptr const& rail,
                                         double station)
{
    // Shifts by rail point minus profile start, so the start lands on the rail and the shape is
    // kept. The caller's own object moves and the same pointer is returned: pass a fresh profile
    // for each station, or the second call drags the first one along.
    profile->transform(QEL_Transformation3d(rail->getPointAt(station) - profile->getPointAtStart()));
    return profile;
}

// Keeps the order and any duplicates, so a test can list the same surface twice on purpose.
inline ListOfQEL_Surface3d_ptr listOfSurfaces(std::vector<QEL_Surface3d_ptr> const& v)
{
    ListOfQEL_Surface3d_ptr list;
    for (auto const& s : v)
        list.Append(s);
    return list;
}

inline QEL_3dVector axisOf(QEL_CoordinateSystem3d const& f, std::size_t i) { return f.Axis(i); }

// Compares the origins and then the three axes one by one, without assuming that they are unit or
// orthogonal. A tolerance of 0.0 asks for identical frames.
inline void expectFrameNear(QEL_CoordinateSystem3d const& a, QEL_CoordinateSystem3d const& b, double tol)
{
    expectNear(a.Origin(), b.Origin(), tol);
    for (std::size_t i = 0; i < 3; ++i)
        expectNear(QEL_3dPoint(a.Axis(i)), QEL_3dPoint(b.Axis(i)), tol);
}

} // namespace qel_test
