#pragma once

#include "qel/geometry/GeometryEnumerations.h"
#include "qel/geometry/Surface3d.h"
#include "qel/math/2dPoint.h"
#include "qel/math/3dPoint.h"
#include "qel/math/Interval.h"
#include "qel/utils/detail/FaceFoot.h"

#include <cstddef>
#include <memory>

class QEL_Geometry3d_ptr;
class QEL_SurfaceCurve_ptr;

/// The second object of the one-sided maximum distances: a surface, a face or a face set, read
/// through one interface so that every search sees the trims the same way.
namespace qel_detail {
namespace dist {

/// A foot on the object: its point, parameters and distance (d < 0 when the search failed);
/// border when it lies on a loop of a face or on the domain border of a bare surface.
struct TargetFoot {
    QEL_3dPoint q = QEL_3dPoint::Unset;
    QEL_2dPoint uv = QEL_2dPoint::Unset;
    double d = -1.0;
    bool border = false;
    size_t face = FaceFoot::NO_INDEX, loop = FaceFoot::NO_INDEX;
    QEL_CurveSide sides[2] = {QEL_CURVE_BOTH_ENDS, QEL_CURVE_BOTH_ENDS};
};

class SurfaceLike {
public:
    /// Unusable unless the geometry is valid and a surface, a face or a face set (tested in this
    /// order) on a valid surface.
    explicit SurfaceLike(QEL_Geometry3d_ptr const& geometry);
    ~SurfaceLike();

    bool usable() const { return m_usable; }
    bool trimmed() const { return m_reader != nullptr; }
    QEL_Surface3d_ptr const& surface() const { return m_surface; }

    /// Whether uv lies in the trimmed region, its loops counting as inside: 1, 0, or -1 when the
    /// loop test cannot tell. A bare surface is active everywhere.
    int active(QEL_2dPoint const& uv) const;
    /// The local closest point of p on the object from start within copies of the ranges.
    TargetFoot foot(QEL_3dPoint const& p, QEL_2dPoint const& start, QEL_Interval U, QEL_Interval V) const;
    /// The curve along the border that a border foot reached: the loop of a face, or on a bare
    /// surface the parameter line of the ranges through the foot; empty when there is none.
    QEL_SurfaceCurve_ptr borderCurve(TargetFoot const& f, QEL_Interval const& U, QEL_Interval const& V) const;

private:
    bool m_usable = false;
    QEL_Surface3d_ptr m_surface;
    std::unique_ptr<FaceReader> m_reader;
};

/// The surface's point and derivatives at uv, evaluated from the sides the ranges give.
struct SurfaceJet {
    QEL_3dPoint P;
    QEL_3dVector Su, Sv, Suu, Suv, Svv;
    bool eval(QEL_Surface3d_ptr const& surface, QEL_2dPoint const& uv, QEL_Interval const& U,
              QEL_Interval const& V);
};

} // namespace dist
} // namespace qel_detail
