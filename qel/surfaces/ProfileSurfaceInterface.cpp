// Not built yet: the surface interface of the profile surface (validity, evaluation, domains,
// snap tolerances, trimming and extension, reversal, transformation, continuity, closedness,
// boxes, fit knot vectors, iso curves and the NURBS form). Until it exists every operation gives
// its failure output and changes nothing.

#include "qel/math/BoundingBox.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/surfaces/ProfileSurface.h"

namespace {
constexpr int NO_CONTINUITY = 2147483646;
}

bool QEL_ProfileSurface::isValid() const { return false; }

bool QEL_ProfileSurface::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    return false;
}

bool QEL_ProfileSurface::transform(QEL_Transformation3d const&) { return false; }

bool QEL_ProfileSurface::isClosed(QEL_ParamDirection, double) const { return false; }

int QEL_ProfileSurface::getSeamContinuity(QEL_ParamDirection, double) const { return -1; }

int QEL_ProfileSurface::getContinuityAt(QEL_ParamDirection, double) const { return NO_CONTINUITY; }

bool QEL_ProfileSurface::getInnerDiscontinuities(QEL_ParamDirection, QEL_ListOfDouble&, int, bool, bool) const
{
    return false;
}

QEL_Interval QEL_ProfileSurface::getDomain(QEL_ParamDirection) const { return QEL_Interval(); }

bool QEL_ProfileSurface::setDomain(QEL_ParamDirection, QEL_Interval const&) { return false; }

double QEL_ProfileSurface::getParameterSnapTolerance(QEL_ParamDirection) const { return 0.0; }

void QEL_ProfileSurface::setParameterSnapTolerance(QEL_ParamDirection, double) {}

bool QEL_ProfileSurface::evaluate3d(double, double, double*, std::size_t, QEL_LimitSide, QEL_LimitSide) const
{
    return false;
}

bool QEL_ProfileSurface::revert(QEL_ParamDirection) { return false; }

bool QEL_ProfileSurface::smoothParameterization(QEL_ParamDirection, bool, QEL_ListOfDouble*, QEL_ListOfDouble*)
{
    return false;
}

bool QEL_ProfileSurface::removeArtificialWeights() { return false; }

bool QEL_ProfileSurface::removeArtificialDiscontinuities(QEL_ParamDirection) { return false; }

bool QEL_ProfileSurface::trim(QEL_ParamDirection, QEL_Interval const&) { return false; }

bool QEL_ProfileSurface::extend(QEL_ParamDirection, QEL_Interval const&) { return false; }

QEL_KnotVector QEL_ProfileSurface::getFitKnotVector(QEL_ParamDirection) const { return QEL_KnotVector(); }

bool QEL_ProfileSurface::swapUV() { return false; }

bool QEL_ProfileSurface::createIsoCurve(QEL_ParamDirection, double, QEL_Curve3d_ptr& curve) const
{
    curve.Clear();
    return false;
}

bool QEL_ProfileSurface::createNurbsSurface(QEL_NurbsSurface3d_ptr&) const { return false; }
