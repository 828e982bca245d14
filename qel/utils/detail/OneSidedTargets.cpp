/*
 * Gives one interface to a bare surface, a face and a set of faces. The constructor keeps a face
 * reader only for the trimmed kinds, and the methods branch on whether there is one. A foot found
 * here reports whether it lies on a border, and the same foot is then handed back to get the curve
 * along that border. The surface's derivatives are evaluated separately and take no account of
 * trims.
 */
#include "qel/utils/detail/OneSidedTargets.h"

#include "qel/curves/PolylineCurve2d.h"
#include "qel/geometry/Geometry3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/topology/Face.h"
#include "qel/topology/MultiFace.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/detail/DistUtilsAccess.h"
#include "qel/utils/detail/FaceReaders.h"
#include "qel/utils/detail/FootSearch.h"

namespace qel_detail {
namespace dist {

namespace {

// The tolerance of the loop tests in the parameter plane.
constexpr double LOOP_TOLERANCE = 1e-5;

} // namespace

SurfaceLike::SurfaceLike(QEL_Geometry3d_ptr const& geometry)
{
    // Each early return leaves m_usable false, and foot then gives d = -1 without searching.
    if (geometry.IsNull() || !geometry->isValid())
        return;
    if (geometry->IsAKindOf(QEL_Surface3d::ClassName())) {
        m_surface = QEL_Surface3d_ptr(geometry);
    } else if (geometry->IsAKindOf(QEL_Face::ClassName())) {
        m_reader = readFace(QEL_Face_ptr(geometry));
    } else if (geometry->IsAKindOf(QEL_MultiFace::ClassName())) {
        m_reader = readFaceSet(QEL_MultiFace_ptr(geometry));
    } else {
        return;
    }
    if (m_reader) {
        if (!m_reader->isValid())
            return;
        m_surface = m_reader->getSurface();
    }
    m_usable = m_surface.IsValid() && m_surface->isValid();
}

// Defined here because deleting m_reader needs the complete FaceReader type.
SurfaceLike::~SurfaceLike() = default;

int SurfaceLike::active(QEL_2dPoint const& uv) const
{
    if (!m_reader)
        return 1;
    int answer = 0;
    // A face that cannot tell does not end the loop, as a later one may still contain uv: unknown
    // then inside gives 1, unknown then outside gives -1.
    for (size_t f = 0; f < m_reader->getFaceCount(); ++f) {
        bool onLoop = false;
        const size_t k = m_reader->getExcludingLoopIndex(f, uv, onLoop, LOOP_TOLERANCE);
        if (k == FaceFoot::INSIDE || (onLoop && k != FaceFoot::NO_INDEX))
            return 1;
        if (k == FaceFoot::NO_INDEX)
            answer = -1;
    }
    return answer;
}

TargetFoot SurfaceLike::foot(QEL_3dPoint const& p, QEL_2dPoint const& start, QEL_Interval U, QEL_Interval V) const
{
    TargetFoot f;
    if (!m_usable)
        return f;
    double d = QEL_UNSET;
    if (m_reader) {
        const FaceFoot ff = closestFacePoint(p, *m_reader, start, U, V);
        f.q = ff.foot;
        f.uv = ff.uv;
        d = ff.dist;
        f.face = ff.face;
        f.loop = ff.loop;
        f.border = ff.face < m_reader->getFaceCount() && ff.loop < m_reader->getLoopCount(ff.face);
    } else {
        QEL_DistUtils::closestPoint(p, m_surface, start, U, V, f.q, &f.uv, &d, f.sides);
        f.border = f.sides[0] != QEL_CURVE_BOTH_ENDS || f.sides[1] != QEL_CURVE_BOTH_ENDS;
    }
    // A result that is not finite gets d = -1 but may leave q and uv filled, so test d before
    // using them.
    f.d = isFinite(d) && isFinitePoint(f.q) && isFinitePoint(f.uv) ? d : -1.0;
    return f;
}

QEL_SurfaceCurve_ptr SurfaceLike::borderCurve(TargetFoot const& f, QEL_Interval const& U,
                                              QEL_Interval const& V) const
{
    if (m_reader)
        return m_reader->getLoopCurve(f.face, f.loop);
    // A foot off the u ends lies on a v border: the line along u, else the line along v.
    QEL_Curve2d_ptr line;
    // At a corner both sides are set and the line along v is taken. Check f.border before calling:
    // an interior foot also has sides[0] at both ends and would get the line along u.
    if (f.sides[0] == QEL_CURVE_BOTH_ENDS)
        line.Create(new QEL_PolylineCurve2d(QEL_2dPoint(U[0], f.uv[1]), QEL_2dPoint(U[1], f.uv[1]), U));
    else
        line.Create(new QEL_PolylineCurve2d(QEL_2dPoint(f.uv[0], V[0]), QEL_2dPoint(f.uv[0], V[1]), V));
    QEL_SurfaceCurve_ptr curve;
    curve.Create(new QEL_CurveOnSurface3d(line, m_surface, QEL_2dVector::Unset, false));
    return curve;
}

bool SurfaceJet::eval(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, QEL_Interval const& U,
                      QEL_Interval const& V)
{
    // The outputs may be written even when the result is false.
    return surface->evalDeriv2At(uv[0], uv[1], P, Su, Sv, Suu, Suv, Svv, DistUtilsAccess::limitSide(uv[0], U),
                                 DistUtilsAccess::limitSide(uv[1], V)) &&
           isFinitePoint(P) && isFinitePoint(Su) && isFinitePoint(Sv) && isFinitePoint(Suu) && isFinitePoint(Suv) &&
           isFinitePoint(Svv);
}

} // namespace dist
} // namespace qel_detail
