/*
 * Binds the shared surface evaluation templates to planar surfaces: Road names evaluate2d as the
 * evaluator, with two doubles per tuple, and the closing macro takes Road to define the default
 * members of the class.
 */
#include "qel/geometry/Surface2d.h"

#include "qel/geometry/Curve2d.h"
#include "qel/geometry/detail/SurfaceEvaluation.h"

QEL_IMPLEMENT_CLASS(QEL_Surface2d)
QEL_IMPLEMENT_LIST(QEL_Surface2d_ptr)
QEL_IMPLEMENT_MATRIX(QEL_Surface2d_ptr, ListOfQEL_Surface2d_ptr);

namespace {
using Road = qel_detail::SurfaceRoad<qel_detail::SurfaceTraits<QEL_Surface2d, QEL_2dPoint, QEL_2dVector, QEL_Surface2dPoint, 2,
                                                               &QEL_Surface2d::evaluate2d>>;
} // namespace

QEL_Surface2d::~QEL_Surface2d() = default;

QEL_DEFINE_SURFACE_DEFAULTS(QEL_Surface2d, Road, QEL_2dPoint, QEL_2dVector, QEL_Surface2dPoint, QEL_Curve2d_ptr,
                            QEL_NurbsCurve2d_ptr)
