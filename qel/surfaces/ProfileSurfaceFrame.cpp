/*
 * Builds the frame that travels along the rail: its origin is the rail point and its axes follow
 * from the frame mode. evalFrame works on rail derivatives the caller has already evaluated and
 * can also deliver the axes' u-derivatives as blocks of nine doubles. Axes and derivatives are
 * carried together as jets, and a flag tells whether the derivatives hold; if not, only the order
 * 0 block is filled. getFrame evaluates the rail and asks for the axes alone, and updateFrames
 * caches its results for the profile stations.
 */
#include <algorithm>
#include <cmath>

#include "qel/geometry/Curve2dPoint.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/surfaces/ProfileSurface.h"

#include "qel/math/Plane.h"
#include "qel/utils/DistUtils.h"
#include "qel/surfaces/detail/FrameJet.h"

using qel_detail::ScalarJet;
using qel_detail::VectorJet;

namespace {
constexpr double EPS = 1.490116119385e-8;
// Frame blocks above this order are zero.
constexpr std::size_t MAX_BLOCK_ORDER = 2;
// Rail data deeper than this are not read.
constexpr std::size_t MAX_RAIL_ORDER = 4;

bool isFinite(QEL_3dVector const& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::fabs(v[0]) < QEL_UNSET &&
           std::fabs(v[1]) < QEL_UNSET && std::fabs(v[2]) < QEL_UNSET;
}

bool isFinite(QEL_3dPoint const& p) { return isFinite(QEL_3dVector(p[0], p[1], p[2])); }

// The result of every early failure; getFrame recognises it by its unset origin.
QEL_CoordinateSystem3d notRegularFrame()
{
    return QEL_CoordinateSystem3d(QEL_3dPoint::Unset, QEL_3dVector::Zero, QEL_3dVector::Zero, QEL_3dVector::Zero);
}

void storeVector(double* at, QEL_3dVector const& v)
{
    at[0] = v[0];
    at[1] = v[1];
    at[2] = v[2];
}

// The axes of one frame and, where they exist, their exact u-derivatives.
struct AxisJets {
    // d[0] is the axis itself, d[1] and d[2] its derivatives, which may be read only while exact
    // is true.
    VectorJet axes[3];
    bool exact = false;
};

// X = unit(W), Y = unit(Z x X) with their derivatives; exact only when W is long enough.
void crossFrame(VectorJet const& w, VectorJet const& z, AxisJets& out)
{
    out.axes[2] = z;
    // The plain axes are set first so that a frame value exists even when the jets below can't be
    // formed.
    out.axes[0].d[0] = w.d[0].normalized();
    out.axes[1].d[0] = CrossProduct(z.d[0], out.axes[0].d[0]).normalized();
    VectorJet x;
    VectorJet y;
    // The order of the tests matters: y is built from x, so x must have been normalised
    // successfully before.
    out.exact = w.d[0].LengthSqr() >= EPS && normalized(w, x) && normalized(cross(z, x), y);
    if (out.exact) {
        out.axes[0] = x;
        out.axes[1] = y;
    }
}
} // namespace

// Tells how many rail derivatives the frame needs beyond the requested order: two where
// acceleration shapes it, one for the tangent, none for a fixed direction. NATIVE is asked first
// because it needs the acceleration even with a fixed direction.
unsigned short QEL_ProfileSurface::getAddDerivDepth() const
{
    if (m_frameMode == NATIVE)
        return 2;
    return m_useFixedDirection ? 0 : 1;
}

bool QEL_ProfileSurface::intersectTargetCurve(QEL_3dPoint const& origin, QEL_3dVector const& normal, double& t) const
{
    // The plane through origin with the normal against the target curve, seeded with its samples.
    t = QEL_UNSET;
    const QEL_Plane plane(origin, normal);
    QEL_3dPoint hit;
    return QEL_DistUtils::intersectionPoint(plane, m_targetCurve, m_targetCurveSampleParameters,
                                            m_targetCurveSamplePoints, hit, &t);
}

// railData must hold the rail to order depth + getAddDerivDepth(), of which at most order 4 is
// read. derivatives may be null; otherwise it takes 9 * (depth + 1) doubles.
void QEL_ProfileSurface::evalFrame(double u, double const* railData, std::size_t depth,
                                   QEL_CoordinateSystem3d& frame, double* derivatives) const
{
    const bool blocks = derivatives != nullptr && m_frameMode >= PARALLEL_OR_VECTOR && m_frameMode <= CURVE;
    // Cleared before the first return, so a failure or a missing derivative leaves zeros and not
    // old content.
    if (blocks)
        std::fill(derivatives, derivatives + 9 * (depth + 1), 0.0);
    frame = notRegularFrame();
    if (railData == nullptr || !std::isfinite(u))
        return;

    const std::size_t railDepth = depth + getAddDerivDepth();
    // For example, depth 3 in NATIVE mode announces order 5, but reading stops at 4.
    const std::size_t readDepth = std::min(railDepth, MAX_RAIL_ORDER);
    QEL_3dVector rail[MAX_RAIL_ORDER + 1];
    for (std::size_t k = 0; k <= MAX_RAIL_ORDER; ++k)
        rail[k] = k <= readDepth ? QEL_3dVector(railData + 3 * k) : QEL_3dVector::Zero;
    for (std::size_t k = 0; k <= readDepth; ++k) {
        if (!isFinite(rail[k]))
            return;
    }
    const QEL_3dPoint origin(railData[0], railData[1], railData[2]);

    AxisJets jets;
    bool regular = true;
    const std::size_t order = std::min(depth, MAX_BLOCK_ORDER);

    if (isParallelMode()) {
        jets.axes[0] = VectorJet::constant(QEL_3dVector::XAxis);
        jets.axes[1] = VectorJet::constant(QEL_3dVector::YAxis);
        jets.axes[2] = VectorJet::constant(QEL_3dVector::ZAxis);
        jets.exact = true;
    } else if (m_frameMode >= ROTATE_CURVE && m_frameMode <= SLIDE_SURFACE) {
        QEL_3dVector z = m_useFixedDirection ? m_fixedDirection : rail[1];
        QEL_3dVector x;
        if (m_frameMode <= ROTATE_SURFACE) {
            // A reference vector parallel to z gives no x axis, so some perpendicular of z stands
            // in and the frame stays usable.
            x = CrossProduct(m_referenceVector, z);
            if (x.LengthSqr() < EPS)
                x = z.perpendicular();
        } else {
            QEL_Surface3dPoint base;
            if (!findSurfacePoint(u, origin, depth + 1, base)) {
                regular = false;
            } else {
                // Sliding frames take x from the surface normal under the rail point; without a
                // surface point or normal there is no frame of this kind.
                const QEL_3dVector m = base.getNormal();
                if (m == QEL_3dVector::Unset)
                    regular = false;
                else
                    x = CrossProduct(m, z);
            }
        }
        // Only the axes are set and exact stays false, since evaluateTouching gets its
        // u-derivative without frame derivatives.
        if (regular) {
            QEL_3dVector y = CrossProduct(z, x);
            jets.axes[0].d[0] = x.normalize();
            jets.axes[1].d[0] = y.normalize();
            jets.axes[2].d[0] = z.normalize();
        }
    } else {
        const QEL_Curve3dPoint point(std::min(railDepth, MAX_RAIL_ORDER), railData, QEL_LIMIT_FROM_BELOW);
        regular = railDepth == 0 || point.isRegular();
        // The velocity's k-th derivative is the rail's derivative k + 1; orders that were not read
        // count as zero.
        VectorJet velocity;
        for (std::size_t k = 0; k <= 2; ++k)
            velocity.d[k] = k + 1 <= readDepth ? rail[k + 1] : QEL_3dVector::Zero;
        VectorJet tangent;
        if (regular && railDepth >= 1 && !normalized(velocity, tangent))
            regular = false;
        const bool fixedZ = m_useFixedDirection && m_frameMode != PARALLEL_OR_VECTOR;
        const VectorJet z = fixedZ ? VectorJet::constant(m_fixedDirection) : tangent;

        // No fallback for a vanishing cross product: such a frame stays degenerate.
        if (!regular) {
        } else if (m_frameMode == PARALLEL_OR_VECTOR) {
            crossFrame(cross(VectorJet::constant(m_referenceVector), z), z, jets);
        } else if (m_frameMode == NATIVE) {
            VectorJet acceleration;
            for (std::size_t k = 0; k <= 2; ++k)
                acceleration.d[k] = k + 2 <= readDepth ? rail[k + 2] : QEL_3dVector::Zero;
            // Removing the part along the tangent leaves the direction in which the rail bends.
            // With tangent (0,0,1) and acceleration (0,3,2) it is (0,3,0), so x is (0,1,0) and y
            // is (-1,0,0). On a straight stretch nothing remains and the normal becomes zero.
            const VectorJet bend = acceleration - scale(dot(acceleration, tangent), tangent);
            VectorJet normal;
            const bool hasNormal = normalized(bend, normal);
            if (!hasNormal)
                normal.d[0] = QEL_3dVector::Zero;
            if (fixedZ) {
                crossFrame(cross(normal, z), z, jets);
                jets.exact = jets.exact && hasNormal;
            } else {
                VectorJet binormal;
                const bool hasBinormal = normalized(cross(tangent, normal), binormal);
                jets.axes[0] = normal;
                jets.axes[1].d[0] = CrossProduct(tangent.d[0], normal.d[0]).normalized();
                jets.axes[2] = z;
                jets.exact = hasNormal && hasBinormal && jets.axes[1].d[0].LengthSqr() >= EPS;
                if (jets.exact)
                    jets.axes[1] = binormal;
            }
            if (jets.exact && jets.axes[1].d[0].LengthSqr() < EPS)
                jets.exact = false;
        } else if (m_frameMode == NORMAL) {
            QEL_Surface3dPoint base;
            QEL_3dVector m = QEL_3dVector::Unset;
            if (findSurfacePoint(u, origin, depth + 1, base))
                m = base.getNormal();
            if (m == QEL_3dVector::Unset || !isFinite(m)) {
                regular = false;
            } else {
                VectorJet normal = VectorJet::constant(m);
                bool exactNormal = true;
                if (order >= 1) {
                    ListOfQEL_3dVector normals;
                    base.getNormalDerivatives(base.getImage(point), normals);
                    // Element 0 is the normal itself, so derivatives up to order need order + 1
                    // elements.
                    exactNormal = normals.size() > order;
                    for (std::size_t k = 1; exactNormal && k <= order; ++k)
                        normal.d[k] = normals[k];
                }
                crossFrame(cross(normal, z), z, jets);
                jets.exact = jets.exact && exactNormal;
            }
        } else {
            double t = QEL_UNSET;
            QEL_Curve3dPoint target;
            if (!m_targetCurve.IsValid() || !intersectTargetCurve(origin, z.d[0], t) ||
                !m_targetCurve->evalCurvePointAt(t, target, order, QEL_LIMIT_FROM_BELOW)) {
                regular = false;
            } else {
                // The target point lies in the plane through the rail point across z, so offset is
                // perpendicular to z and can serve as x.
                const QEL_3dVector offset = target.Position() - origin;
                VectorJet raw = VectorJet::constant(offset);
                const double along = order >= 1 ? target.Derivative(1) * z.d[0] : 0.0;
                // A target curve running within that plane has no defined speed of intersection,
                // and the divisions by along would fail.
                bool exact = order == 0 || std::fabs(along) > EPS;
                if (exact && order >= 1) {
                    const QEL_3dVector c1 = target.Derivative(1);
                    // Comes from differentiating offset * z = 0 once; t2 below comes from doing so
                    // twice. With constant z = (0,0,1), rail[1] = (0,0,2) and c1 = (1,0,4), t1 is
                    // 0.5 and raw.d[1] is (0.5,0,0).
                    const double t1 = (rail[1] * z.d[0] - offset * z.d[1]) / along;
                    raw.d[1] = t1 * c1 - rail[1];
                    if (order >= 2) {
                        const QEL_3dVector c2 = target.Derivative(2);
                        const double t2 =
                            (rail[2] * z.d[0] - (c2 * z.d[0]) * t1 * t1 - 2.0 * (raw.d[1] * z.d[1]) - offset * z.d[2]) /
                            along;
                        raw.d[2] = (t1 * t1) * c2 + t2 * c1 - rail[2];
                    }
                }
                // With scaling, x keeps the length of offset so the profile grows with the
                // distance. For a distance of 3 the lengths of x and y are 1 and 1 without
                // scaling, 3 and 1 with m_scalingDimension 1, and 3 and 3 otherwise.
                const bool unitX = !m_scalingFlag;
                const bool unitY = !m_scalingFlag || m_scalingDimension == 1;
                if (unitX || unitY)
                    exact = exact && offset.LengthSqr() >= EPS;
                VectorJet x = raw;
                if (unitX && !normalized(raw, x)) {
                    x.d[0] = offset.normalized();
                    exact = false;
                }
                VectorJet y = cross(z, x);
                if (unitY && !normalized(cross(z, x), y)) {
                    y.d[0] = CrossProduct(z.d[0], x.d[0]).normalized();
                    exact = false;
                }
                jets.axes[0] = x;
                jets.axes[1] = y;
                jets.axes[2] = z;
                jets.exact = exact;
            }
        }
    }

    // Where the mode yields no axes, the world axes are used at the rail point, without
    // derivatives.
    if (!regular) {
        jets.axes[0] = VectorJet::constant(QEL_3dVector::XAxis);
        jets.axes[1] = VectorJet::constant(QEL_3dVector::YAxis);
        jets.axes[2] = VectorJet::constant(QEL_3dVector::ZAxis);
        jets.exact = false;
    }
    for (int a = 0; a < 3; ++a) {
        if (!isFinite(jets.axes[a].d[0]))
            return;
    }
    frame = QEL_CoordinateSystem3d(origin, jets.axes[0].d[0], jets.axes[1].d[0], jets.axes[2].d[0]);
    if (!blocks)
        return;
    // Order 0 is written even when the derivatives are not exact, because the surface point needs
    // it.
    for (int a = 0; a < 3; ++a)
        storeVector(derivatives + 3 * a, jets.axes[a].d[0]);
    if (!jets.exact || depth == 0)
        return;
    // All orders are checked before any is written, so the higher blocks are either complete or
    // all zero.
    bool finite = true;
    for (std::size_t k = 1; k <= order; ++k) {
        for (int a = 0; a < 3; ++a)
            finite = finite && isFinite(jets.axes[a].d[k]);
    }
    if (!finite)
        return;
    for (std::size_t k = 1; k <= order; ++k) {
        for (int a = 0; a < 3; ++a)
            storeVector(derivatives + 9 * k + 3 * a, jets.axes[a].d[k]);
    }
}

QEL_CoordinateSystem3d QEL_ProfileSurface::getFrame(double u, QEL_LimitSide side) const
{
    if (!hasValidRail() || !std::isfinite(u))
        return notRegularFrame();
    const std::size_t depth = getAddDerivDepth();
    // Three vectors are enough because getAddDerivDepth never returns more than 2.
    double data[3 * 3];
    if (!m_railCurve->evaluate3d(u, data, depth, side))
        return notRegularFrame();
    QEL_CoordinateSystem3d frame;
    evalFrame(u, data, 0, frame, nullptr);
    if (!isFinite(frame.Origin()))
        return notRegularFrame();
    return frame;
}

void QEL_ProfileSurface::updateFrames() const
{
    // Filled once and then reused, so a change to the rail, the stations or the mode must empty
    // m_frames first.
    if (m_frames.size() > 0)
        return;
    // A failed frame is appended too, which keeps m_frames[i] paired with m_profileParameters[i].
    for (std::size_t i = 0; i < m_profileParameters.size(); ++i)
        m_frames.Append(getFrame(m_profileParameters[i], QEL_LIMIT_FROM_BELOW));
}
