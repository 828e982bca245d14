/*
 * Supplies a FaceReader whose faces are plain rectangles on a plane where position and parameters
 * agree, so that tests can work out expected results by hand. A test fills the public list of
 * faces and sets the flags, and the overrides answer from them on each call, without caching. The
 * surface is built once in the constructor and shared by the loop curves.
 */
#pragma once

// A stand-in for trimmed faces, read through the face reader of the distance and intersection
// utilities: faces trimmed by rectangles on a plane.

#include "qel/math/BoundingBox.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/detail/FaceFoot.h"

#include <vector>

namespace face_test {

using qel_detail::FaceFoot;

// An axis-parallel rectangle of the parameter plane.
struct Rect {
    double u0, u1, v0, v1;
    // True when p lies more than tol within the border. With u from 1 to 3 and tol 0.1, u = 1.2
    // passes and u = 1.05 does not.
    bool inside(QEL_2dPoint const& p, double tol) const
    {
        return p[0] > u0 + tol && p[0] < u1 - tol && p[1] > v0 + tol && p[1] < v1 - tol;
    }
    // The band of width tol on both sides of the border: within the enlarged rectangle but not
    // inside the shrunken one. A point farther out than tol is neither near nor inside.
    bool near(QEL_2dPoint const& p, double tol) const
    {
        const bool within = p[0] >= u0 - tol && p[0] <= u1 + tol && p[1] >= v0 - tol && p[1] <= v1 + tol;
        return within && !inside(p, tol);
    }
};

// Faces trimmed by rectangles on the plane x = u, y = v, z = 0 over [0, 4]^2: loop 0 of each face
// its outer rectangle, the others holes; the loop test is exact for rectangles.
class StandInFaces : public qel_detail::FaceReader {
public:
    // Each face needs at least its outer rectangle, since getBoundingBox reads loop 0 without a
    // check.
    std::vector<std::vector<Rect>> faces;
    bool trivial = false;
    bool valid = true;
    bool undecided = false;
    bool lostLoops = false;

    StandInFaces()
    {
        m_surface.Create(new QEL_NurbsSurface3d(QEL_3dPoint(0, 0, 0), QEL_3dPoint(4, 0, 0), QEL_3dPoint(4, 4, 0),
                                                QEL_3dPoint(0, 4, 0), QEL_Interval(0, 4), QEL_Interval(0, 4)));
    }

    bool isValid() const override { return valid; }
    bool isTrivial() const override { return trivial; }
    QEL_Surface3d_ptr getSurface() const override { return m_surface; }
    bool getBoundingBox(QEL_BoundingBox2d& box) const override
    {
        // The caller's box is emptied first, so old contents do not count. Two opposite corners of
        // the outer rectangles are enough, as holes lie within them.
        box = QEL_BoundingBox2d();
        for (auto const& f : faces) {
            box.expandBy(QEL_2dPoint(f[0].u0, f[0].v0));
            box.expandBy(QEL_2dPoint(f[0].u1, f[0].v1));
        }
        return !faces.empty();
    }
    size_t getFaceCount() const override { return faces.size(); }
    size_t getLoopCount(size_t face) const override { return faces[face].size(); }
    QEL_SurfaceCurve_ptr getLoopCurve(size_t face, size_t loop) const override
    {
        if (lostLoops)
            return QEL_SurfaceCurve_ptr();
        Rect const& r = faces[face][loop];
        // The first corner is repeated to close the polygon, hence five points for four edges.
        ListOfQEL_2dPoint corners;
        for (QEL_2dPoint const& p : {QEL_2dPoint(r.u0, r.v0), QEL_2dPoint(r.u1, r.v0), QEL_2dPoint(r.u1, r.v1),
                                     QEL_2dPoint(r.u0, r.v1), QEL_2dPoint(r.u0, r.v0)})
            corners.Append(p);
        QEL_Curve2d_ptr polygon;
        polygon.Create(new QEL_NurbsCurve2d(QEL_KnotVector(1, 5, QEL_Interval(0, 4), true), &corners, nullptr));
        QEL_SurfaceCurve_ptr curve;
        curve.Create(new QEL_CurveOnSurface3d(polygon, m_surface, QEL_2dVector::Unset, false));
        return curve;
    }
    size_t getExcludingLoopIndex(size_t face, QEL_2dPoint const& uv, bool& onLoop, double tol) const override
    {
        onLoop = false;
        if (undecided)
            return FaceFoot::NO_INDEX;
        std::vector<Rect> const& loops = faces[face];
        for (size_t k = 0; k < loops.size(); ++k) {
            // The border is tested first, because a point on it also fails the inside test of loop
            // 0 and would be returned without onLoop set. With an outer [0, 4]^2, a hole [1, 2]^2
            // and a small tol, (1.5, 1.5) gives loop 1, (2, 1.5) gives loop 1 with onLoop, and (3,
            // 3) gives INSIDE.
            if (loops[k].near(uv, tol)) {
                onLoop = true;
                return k;
            }
            if (k == 0 ? !loops[k].inside(uv, tol) : loops[k].inside(uv, tol))
                return k;
        }
        return FaceFoot::INSIDE;
    }

private:
    QEL_Surface3d_ptr m_surface;
};

} // namespace face_test
