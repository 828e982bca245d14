/*
 * Adapts scalar functions to the shared CurveRoad template by describing points and vectors alike
 * as plain doubles. Evaluation is passed to the curve's virtual evaluate1d, so a concrete kind
 * supplies the numbers while the template supplies the query logic.
 */
#include "qel/geometry/Curve1d.h"

#include <cmath>

#include "qel/geometry/detail/CurveEvaluation.h"
#include "qel/nurbs/NurbsCurve1d.h"

QEL_IMPLEMENT_CLASS(QEL_Curve1d)

namespace {

struct Road1d {
    using Curve = QEL_Curve1d;
    using Point = double;
    using Vector = double;
    using Record = QEL_Curve1dPoint;
    static constexpr std::size_t dimension = 1;
    // The start value for the closedness test is taken from below, like the end value.
    static constexpr QEL_LimitSide closedStartSide = QEL_LIMIT_FROM_BELOW;

    static bool evaluate(Curve const& c, double t, double* data, std::size_t n, QEL_LimitSide side)
    {
        return c.evaluate1d(t, data, n, side);
    }
    // A double is its own single coordinate, so its address serves as an array of length
    // dimension.
    static double* coordinates(double& p) { return &p; }
    static double loadPoint(const double* data) { return data[0]; }
    static double loadVector(const double* data) { return data[0]; }
    static double unsetPoint() { return QEL_UNSET; }
    static double unsetVector() { return QEL_UNSET; }
    static double zeroPoint() { return 0.0; }
    static double speed(double d1) { return std::fabs(d1); }
    // The direction is only a sign: -3.0 gives -1.0, while 0.0 gives 1.0.
    static double tangent(double d1, double) { return d1 < 0.0 ? -1.0 : 1.0; }
    // The difference itself, not its square: a negative tolerance never reports closed.
    static bool closedWithin(double a, double b, double tol) { return std::fabs(b - a) <= tol; }
};

using Road = qel_detail::CurveRoad<Road1d>;

} // namespace

QEL_Curve1d::~QEL_Curve1d() = default;

QEL_DEFINE_CURVE_DEFAULTS(QEL_Curve1d, Road, double, double, QEL_Curve1dPoint)

QEL_NurbsCurve1d_ptr QEL_Curve1d::getNurbsCurve(bool) const { return Road::getNurbsCurve<QEL_NurbsCurve1d_ptr>(*this); }

bool QEL_Curve1d::isLine() const { return false; }
