#include "qel/nurbs/NurbsCurve2d.h"

#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation2d.h"
#include "qel/nurbs/detail/NurbsCurveShellImpl.h"

template class qel_detail::NurbsCurveShell<qel_detail::NurbsCurve2dTraits>;
template class qel_detail::FrameNurbsCurveShell<qel_detail::NurbsCurve2dTraits>;

QEL_IMPLEMENT_CLASS(QEL_NurbsCurve2d)
QEL_IMPLEMENT_LIST(QEL_NurbsCurve2d_ptr)
QEL_IMPLEMENT_MATRIX(QEL_NurbsCurve2d_ptr, ListOfQEL_NurbsCurve2d_ptr);

QEL_NurbsCurve2d::~QEL_NurbsCurve2d() = default;

// Up to four rational quadratic segments of equal sweep, each of at most a quarter turn: the
// middle control point of a segment of sweep s lies at radius r / cos(s/2) with weight cos(s/2).
// The knots are assembled and set as one list (set one by one, a new value could overtake the
// old knots still stored after it, which the knot setter refuses).
bool QEL_NurbsCurve2d::createArc(QEL_2dPoint const& center, double radius, double startAngle, double endAngle,
                                 bool complement, double tol)
{
    constexpr double PI = 3.14159265358979323846;
    constexpr double TWO_PI = 2.0 * PI;
    tol = QEL_SimpleFunctions::validateTolerance(tol, true, 1.1920928955078125e-7, 0.0, 0.1);
    if (!qel_detail::NurbsCurve2dTraits::isFinite(center) || !(radius > tol) || !std::isfinite(radius) ||
        !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return false;
    // Far from zero, turns are taken off exactly first: the reduction by subtracting whole
    // turns loses every digit of a huge angle.
    const auto reduced = [](double angle) {
        return QEL_SimpleFunctions::mod2Pi(std::fabs(angle) >= 1048576.0 ? std::fmod(angle, TWO_PI) : angle, false);
    };
    double a0 = reduced(startAngle);
    const double a1 = reduced(endAngle);
    if (endAngle > startAngle && a0 >= a1)
        a0 -= TWO_PI;
    else if (startAngle > endAngle && a1 >= a0)
        a0 += TWO_PI;
    const double d = std::fabs(a1 - a0);
    const bool full = d <= tol;
    double dir = 1.0;
    double sweep = TWO_PI;
    if (full) {
        dir = complement ? -1.0 : 1.0;
    } else {
        dir = (a1 > a0) != complement ? 1.0 : -1.0;
        sweep = complement ? TWO_PI - d : d;
    }
    const size_t segments = full ? 4 : sweep <= PI / 2 ? 1 : sweep <= PI ? 2 : sweep <= 1.5 * PI ? 3 : 4;
    if (!changeCharacteristics(2, 2 * segments + 1) || !setRational(true))
        return false;
    const double step = sweep / static_cast<double>(segments);
    const double w = std::cos(step / 2);
    const double outer = radius / w;
    QEL_ListOfDouble knots(2 * segments + 2);
    bool ok = true;
    for (size_t k = 0; k <= segments && ok; ++k) {
        const double alpha = a0 + static_cast<double>(k) * dir * step;
        knots.Append(dir * alpha);
        knots.Append(dir * alpha);
        QEL_2dPoint p = center + radius * QEL_2dVector(std::cos(alpha), std::sin(alpha));
        // The circle closes exactly.
        if (full && k == segments)
            ok = getControlPoint(0, p);
        ok = ok && setControlWeight(2 * k, 1.0) && setControlPoint(2 * k, p);
        if (ok && k < segments) {
            const double beta = a0 + (static_cast<double>(k) + 0.5) * dir * step;
            ok = setControlWeight(2 * k + 1, w) &&
                 setControlPoint(2 * k + 1, center + outer * QEL_2dVector(std::cos(beta), std::sin(beta)));
        }
    }
    return ok && setKnotValues(knots) && isValid();
}
