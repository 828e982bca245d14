/*
 * Supplies what the shared connect shell needs to know about planar curves: how a chain becomes
 * one container curve, and how closed sections are oriented against each other. For a closed curve
 * a centre, a start point and a sign for the sense of rotation are derived from sampled points.
 * Two sections are compared through the product of their signs, and frames() takes a single sense
 * for both, so opposite senses have to be reconciled before it is called.
 */
#include "qel/operators/Curve2dConnectOperator.h"

#include "qel/geometry/Geometry2d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/detail/CurveConnectCatenas.h"
#include "qel/operators/detail/CurveConnectChains.h"
#include "qel/operators/detail/CurveConnectOrientation.h"
#include "qel/utils/ConstructionUtils.h"

QEL_IMPLEMENT_LIST(QEL_CompositeCurve2d_ptr)

namespace qel_detail {

namespace {
constexpr double DEGENERATE_SENSE = 1.490116119385e-8;
constexpr std::size_t MIN_SENSE_SAMPLES = 9;
} // namespace

double Curve2dConnectTraits::closeness() { return QEL_Geometry2d::ROUGH_CLOSENESS_TOLERANCE; }

// The unnamed flag, cylinderStrips in the header, has no effect in the plane, and the callback
// that receives the composite does nothing.
QEL_Curve2d_ptr Curve2dConnectTraits::connectContainer(CurveList const& chain, bool merging, bool linearPT,
                                                       double gap, bool, QEL_ListOfDouble& joints,
                                                       QEL_ListOfBool& added)
{
    return connectInContainer<QEL_CompositeCurve2d_ptr, QEL_CompositeCurve2d, CurvePtr, CurvePtr>(
        chain, merging, linearPT, gap, joints, added, [](QEL_CompositeCurve2d_ptr const&) {});
}

bool Curve2dConnectTraits::eval_mean_plane(CurvePtr const& curve, Point& centre, Point& start, Normal& sense)
{
    if (curve.IsNull() || !curve->isValid() || !curve->isClosed(QEL_Geometry2d::ROUGH_CLOSENESS_TOLERANCE))
        return false;
    QEL_KnotVector knots = curve->getFitKnotVector();
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    if (!knots.isValid(false) || !knots.clampKnotVector(QEL_CURVE_BOTH_ENDS) ||
        !knots.getCompressedKnotVector(values, multiplicities) || values.size() < 2)
        return false;
    // Halving every span turns n values into 2n - 1, so a single span grows from 2 to 3, 5 and
    // then 9 values.
    while (values.size() < MIN_SENSE_SAMPLES) {
        QEL_ListOfDouble denser(2 * values.size());
        for (std::size_t k = 0; k + 1 < values.size(); ++k) {
            denser.Append(values[k]);
            denser.Append(0.5 * (values[k] + values[k + 1]));
        }
        denser.Append(values.End());
        values = denser;
    }
    ListOfQEL_2dPoint points(values.size());
    // The last value is left out: on a closed curve it would repeat the start point and weigh it
    // twice.
    for (std::size_t k = 0; k + 1 < values.size(); ++k) {
        QEL_2dPoint p;
        if (!curve->evalPointAt(values[k], p, QEL_LIMIT_FROM_BELOW))
            return false;
        points.Append(p);
    }
    QEL_2dPoint c;
    QEL_2dVector a1;
    QEL_2dVector a2;
    const bool axes = QEL_ConstructionUtils::evalMainAxesSystem(points, c, a1, a2);
    // Without main axes the mean of the sample points serves as centre.
    if (!axes) {
        QEL_2dVector sum;
        for (std::size_t k = 0; k < points.size(); ++k)
            sum += points[k] - QEL_2dPoint::Origin;
        c = QEL_2dPoint::Origin + sum * (1.0 / static_cast<double>(points.size()));
    }
    // Positive when the start tangent runs counter-clockwise around the centre, negative when
    // clockwise.
    const double turn = CrossProduct(points[0] - c, curve->getTangentAt(values[0], QEL_LIMIT_FROM_BELOW));
    double s = turn;
    if (axes) {
        // With axes their cross product gives the size and the turn at the start gives the sign.
        s = CrossProduct(a1, a2);
        if (s * turn < 0.0)
            s = -s;
    }
    centre = c;
    start = points[0];
    // A magnitude below about 1.22e-4, the root of the threshold, counts as undecided and yields
    // +1.
    sense = s * s >= DEGENERATE_SENSE && s < 0.0 ? -1.0 : 1.0;
    return true;
}

void Curve2dConnectTraits::frames(Point const& prevCentre, Point const& prevStart, Normal, Point const&, Normal sense,
                                  Vector& prevU, Vector& prevW, Vector& u, Vector& w)
{
    u = prevStart - prevCentre;
    u.normalize();
    w = u.perpendicular();
    if (sense < 0.0)
        w = -w;
    prevU = u;
    prevW = w;
}

template class CurveConnectShell<Curve2dConnectTraits>;

} // namespace qel_detail

QEL_Curve2dConnectOperator::~QEL_Curve2dConnectOperator() = default;
