/*
 * Supplies the explicit instantiation of the shared ellipse shell for the plane, which the header
 * declares extern.
 */
#include "qel/curves/Ellipse2d.h"

#include "qel/curves/detail/EllipseShellImpl.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/nurbs/NurbsCurve2d.h"

template class qel_detail::EllipseShell<qel_detail::Ellipse2dTraits>;

QEL_IMPLEMENT_CLASS(QEL_Ellipse2d)
QEL_IMPLEMENT_LIST(QEL_Ellipse2d_ptr)

QEL_Ellipse2d::~QEL_Ellipse2d() = default;
