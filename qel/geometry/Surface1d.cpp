/*
 * Binds the shared surface evaluation templates to scalar surfaces: Road names evaluate1d as the
 * evaluator, with one double per tuple, and the closing macro takes Road to define the default
 * members of the class.
 */
#include "qel/geometry/Surface1d.h"

#include "qel/geometry/Curve1d.h"
#include "qel/geometry/detail/SurfaceEvaluation.h"

QEL_IMPLEMENT_CLASS(QEL_Surface1d)
QEL_IMPLEMENT_LIST(QEL_Surface1d_ptr)
QEL_IMPLEMENT_MATRIX(QEL_Surface1d_ptr, ListOfQEL_Surface1d_ptr);

namespace {
using Road = qel_detail::SurfaceRoad<qel_detail::SurfaceTraits<QEL_Surface1d, double, double, QEL_Surface1dPoint, 1,
                                                               &QEL_Surface1d::evaluate1d>>;
} // namespace

QEL_Surface1d::~QEL_Surface1d() = default;

QEL_DEFINE_SURFACE_DEFAULTS(QEL_Surface1d, Road, double, double, QEL_Surface1dPoint, QEL_Curve1d_ptr,
                            QEL_NurbsCurve1d_ptr)
