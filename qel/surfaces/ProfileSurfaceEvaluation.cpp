/*
 * Evaluates points and partial derivatives of the surface swept by one or more profiles along a
 * rail, and extracts single profile curves from it. evaluate3d brings the cached frames and frame
 * profiles up to date, picks one of three evaluators by frame mode and copies the result out only
 * when it succeeded. Each evaluator first evaluates the rail at u, then combines it with profile
 * data: by pure translation, through a moving frame and its derivative blocks, or through a
 * placement that keeps contact with a target. Derivatives travel as flat triples in triangular
 * order. getProfile builds curves from the same cached data, so it must follow the same placement
 * rules as the evaluators.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/math/SimpleFunctions.h"
#include "qel/math/Transformation3d.h"
#include "qel/surfaces/ProfileSurface.h"

namespace {
// Tested against plain denominators and against squared lengths; as a length the latter cuts off
// at about 1.22e-4.
constexpr double EPS = 1.490116119385e-8;
// Deeper requests are refused: the Leibniz sums would outgrow the binomial table's use here.
constexpr std::size_t MAX_DEPTH = 16;
// Scratch that lives on the stack for the usual depths.
constexpr std::size_t LOCAL_DOUBLES = 96;

// Do not copy or move an instance: m_data may point into the object's own m_local, and a copied
// pointer would still refer to the source. With 96 local doubles, a full derivative triangle fits
// up to depth 6 (28 entries, 84 doubles); depth 7 needs 108 and goes to the heap.
class Scratch {
public:
    explicit Scratch(std::size_t n)
    {
        if (n > LOCAL_DOUBLES) {
            m_heap.resize(n);
            m_data = m_heap.data();
        }
    }
    double* data() { return m_data; }

private:
    // Left uninitialised, so whoever takes the buffer must write an element before reading it.
    double m_local[LOCAL_DOUBLES];
    std::vector<double> m_heap;
    // The initialiser runs before the constructor body, which redirects the pointer only for large
    // requests.
    double* m_data = m_local;
};

// Entries are grouped by total order, then by rising v-order. Depth 2 gives 3 * 4 / 2 = 6 entries:
// S, Su, Sv, Suu, Suv, Svv at indices 0 to 5; for example Suv is entry(1, 1) = 2 * 3 / 2 + 1 = 4.
std::size_t entryCount(std::size_t depth) { return (depth + 1) * (depth + 2) / 2; }
// The entry of u-order j and v-order i.
std::size_t entry(std::size_t j, std::size_t i) { return (j + i) * (j + i + 1) / 2 + i; }

// Besides NaN and infinity this rejects magnitudes from QEL_UNSET upwards, so the unset marker
// can't leave as a coordinate.
bool finiteValues(double const* values, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k) {
        if (!std::isfinite(values[k]) || std::fabs(values[k]) >= QEL_UNSET)
            return false;
    }
    return true;
}

QEL_3dVector vectorAt(double const* data, std::size_t k) { return QEL_3dVector(data + 3 * k); }

void store(double* out, std::size_t index, QEL_3dVector const& v)
{
    out[3 * index] = v[0];
    out[3 * index + 1] = v[1];
    out[3 * index + 2] = v[2];
}

// The profile translated with the rail: S = C(u) + P(v) - origin.
void combineSingleResult(double* out, std::size_t depth, double const* rail, double const* profile,
                         QEL_3dPoint const& origin)
{
    // u and v sit in separate summands, so the mixed derivatives are zero; the fill supplies them
    // and the loops write only the pure ones.
    std::fill(out, out + 3 * entryCount(depth), 0.0);
    for (std::size_t j = 1; j <= depth; ++j)
        store(out, entry(j, 0), vectorAt(rail, j));
    for (std::size_t i = 1; i <= depth; ++i)
        store(out, entry(0, i), vectorAt(profile, i));
    // Both rail and profile carry absolute positions, so one origin has to come off. With rail
    // (1,0,5), profile (3,2,0) and origin (1,0,0) the point is (3,2,5).
    for (int c = 0; c < 3; ++c)
        out[c] = rail[c] + profile[c] - origin[c];
}

// M_m applied to the local vector p: x_m p_x + y_m p_y + z_m p_z.
QEL_3dVector applyBlock(double const* blocks, std::size_t m, double const* p)
{
    // Each order takes nine doubles, the x, y and z axis derivatives one after another, hence the
    // stride of three between factors of one coordinate. evalFrame writes this same layout.
    double const* b = blocks + 9 * m;
    return QEL_3dVector(b[0] * p[0] + b[3] * p[1] + b[6] * p[2], b[1] * p[0] + b[4] * p[1] + b[7] * p[2],
                        b[2] * p[0] + b[5] * p[1] + b[8] * p[2]);
}

// S = C(u) + F(u) P(v) with one local profile.
void combineSingleResult(double* out, std::size_t depth, double const* rail, double const* profile,
                         double const* blocks)
{
    // P does not depend on u, so the Leibniz sum shrinks to one term: the j-th frame block applied
    // to the i-th profile derivative. The rail depends on u alone and joins only where i is 0.
    for (std::size_t k = 0; k <= depth; ++k) {
        for (std::size_t i = 0; i <= k; ++i) {
            const std::size_t j = k - i;
            QEL_3dVector value = applyBlock(blocks, j, profile + 3 * i);
            if (i == 0)
                value += vectorAt(rail, j);
            store(out, entry(j, i), value);
        }
    }
}

// S = C(u) + F(u) Q(u, v) with the frame surface Q: the Leibniz rule in u.
void combineMultiResult(double* out, std::size_t depth, double const* rail, double const* surface,
                        double const* blocks)
{
    for (std::size_t k = 0; k <= depth; ++k) {
        for (std::size_t i = 0; i <= k; ++i) {
            const std::size_t j = k - i;
            QEL_3dVector value = i == 0 ? vectorAt(rail, j) : QEL_3dVector::Zero;
            // Here the local point moves with u as well, so all splits of the j u-derivatives
            // between frame and surface count. For j = 2, i = 0 the sum is C'' + M0 Quu + 2 M1 Qu
            // + M2 Q.
            for (std::size_t m = 0; m <= j; ++m) {
                const double c = static_cast<double>(QEL_SimpleFunctions::getBinomialCoefficient(j, m));
                value += c * applyBlock(blocks, m, surface + 3 * entry(j - m, i));
            }
            store(out, entry(j, i), value);
        }
    }
}

// S = F(Q) for a frame that only translates with the rail.
void combineMultiResult(double* out, std::size_t depth, double const* rail, double const* surface,
                        QEL_CoordinateSystem3d const& frame)
{
    for (std::size_t k = 0; k <= depth; ++k) {
        for (std::size_t i = 0; i <= k; ++i) {
            const std::size_t j = k - i;
            const std::size_t e = entry(j, i);
            // The point goes through getPoint, which brings in the frame origin, so the rail
            // position must not be added again. The other entries are directions and get the rail
            // derivative separately.
            if (e == 0) {
                const QEL_3dPoint p = frame.getPoint(QEL_3dPoint(surface[0], surface[1], surface[2]));
                out[0] = p[0];
                out[1] = p[1];
                out[2] = p[2];
                continue;
            }
            QEL_3dVector value = frame.getVector(vectorAt(surface, e));
            if (i == 0)
                value += vectorAt(rail, j);
            store(out, e, value);
        }
    }
}

// a / b, 0 where |b| is at most EPS.
double ratio(double a, double b) { return std::fabs(b) <= EPS ? 0.0 : a / b; }
} // namespace

// out must hold 3 * (depth + 1) * (depth + 2) / 2 doubles and stays untouched when false is
// returned.
bool QEL_ProfileSurface::evaluate3d(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                                    QEL_LimitSide sideV) const
{
    if (out == nullptr || depth > MAX_DEPTH || !std::isfinite(u) || !std::isfinite(v) || !isValid())
        return false;
    updateFrames();
    if (!isParallelMode())
        updateFrameProfiles();
    // The evaluators dereference m_frameSurface without a test of their own, so it must be built
    // and checked here. A single profile never needs it.
    if (m_profiles.size() >= 2) {
        updateFrameSurface();
        if (!m_frameSurface.IsValid())
            return false;
    }
    const std::size_t n = 3 * entryCount(depth);
    Scratch result(n);
    bool done;
    // The range test relies on the touching modes being contiguous in the enumeration, from
    // ROTATE_CURVE to SLIDE_SURFACE. Parallel mode is asked first and therefore wins.
    if (isParallelMode())
        done = evaluateParallel(u, v, result.data(), depth, sideU, sideV);
    else if (m_frameMode >= ROTATE_CURVE && m_frameMode <= SLIDE_SURFACE)
        done = evaluateTouching(u, v, result.data(), depth, sideU, sideV);
    else
        done = evaluateFramed(u, v, result.data(), depth, sideU, sideV);
    // An overflowed sum is no surface point.
    if (!done || !finiteValues(result.data(), n))
        return false;
    std::copy(result.data(), result.data() + n, out);
    return true;
}

bool QEL_ProfileSurface::evaluateParallel(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                                          QEL_LimitSide sideV) const
{
    // The axes are constant here, so no rail derivatives beyond depth are needed, unlike in the
    // other two evaluators.
    Scratch rail(3 * (depth + 1));
    if (!m_railCurve->evaluate3d(u, rail.data(), depth, sideU))
        return false;
    if (m_profiles.size() == 1) {
        Scratch profile(3 * (depth + 1));
        if (m_frames.size() != 1 || !m_profiles[0]->evaluate3d(v, profile.data(), depth, sideV))
            return false;
        // The origin of the only frame is the rail point at the profile's station, so there the
        // profile reappears unmoved.
        combineSingleResult(out, depth, rail.data(), profile.data(), m_frames[0].Origin());
        return true;
    }
    Scratch surface(3 * entryCount(depth));
    if (!m_frameSurface->evaluate3d(u, v, surface.data(), depth, sideU, sideV))
        return false;
    const QEL_CoordinateSystem3d frame(QEL_3dPoint(rail.data()[0], rail.data()[1], rail.data()[2]),
                                       QEL_3dVector::XAxis, QEL_3dVector::YAxis, QEL_3dVector::ZAxis);
    combineMultiResult(out, depth, rail.data(), surface.data(), frame);
    return true;
}

bool QEL_ProfileSurface::evaluateFramed(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                                        QEL_LimitSide sideV) const
{
    // Differentiating the frame consumes extra rail derivatives. A depth 2 request reads the rail
    // to order 4 in NATIVE mode and to order 3 in a mode that follows the tangent.
    const std::size_t railDepth = depth + getAddDerivDepth();
    Scratch rail(3 * (railDepth + 1));
    if (!m_railCurve->evaluate3d(u, rail.data(), railDepth, sideU))
        return false;
    Scratch blocks(9 * (depth + 1));
    QEL_CoordinateSystem3d frame;
    evalFrame(u, rail.data(), depth, frame, blocks.data());
    // Tested after the blocks are filled but before they are used: a degenerate frame would
    // flatten the profile instead of placing it.
    if (!frame.isRegular())
        return false;
    if (m_profiles.size() == 1) {
        Scratch profile(3 * (depth + 1));
        if (m_frameProfiles.size() != 1 || !m_frameProfiles[0].IsValid() ||
            !m_frameProfiles[0]->evaluate3d(v, profile.data(), depth, sideV))
            return false;
        combineSingleResult(out, depth, rail.data(), profile.data(), blocks.data());
        return true;
    }
    Scratch surface(3 * entryCount(depth));
    if (!m_frameSurface->evaluate3d(u, v, surface.data(), depth, sideU, sideV))
        return false;
    combineMultiResult(out, depth, rail.data(), surface.data(), blocks.data());
    return true;
}

bool QEL_ProfileSurface::getTouchPlacement(double u, QEL_CoordinateSystem3d const& frame,
                                           QEL_Transformation3d& trafo) const
{
    trafo = QEL_Transformation3d();
    if (m_frameMode == ROTATE_CURVE || m_frameMode == SLIDE_CURVE) {
        // The contact parameters are dropped here because a caller of this method wants only the
        // placement. evaluateTouching makes the same calls but keeps them for its u-derivative, so
        // the arguments of both must stay in step.
        double t = QEL_UNSET;
        QEL_2dPoint w = QEL_2dPoint::Unset;
        return evalTransformationCurve(u, frame, trafo, &t, &w, false);
    }
    if (m_frameMode == ROTATE_SURFACE || m_frameMode == SLIDE_SURFACE) {
        std::size_t index = static_cast<std::size_t>(-2);
        QEL_2dPoint q = QEL_2dPoint::Unset;
        QEL_2dPoint w = QEL_2dPoint::Unset;
        return evalTransformationSurface(u, frame, trafo, &index, &q, &w, false, false);
    }
    return false;
}

bool QEL_ProfileSurface::evaluateTouching(double u, double v, double* out, std::size_t depth, QEL_LimitSide sideU,
                                          QEL_LimitSide sideV) const
{
    const std::size_t railDepth = depth + getAddDerivDepth();
    Scratch rail(3 * (railDepth + 1));
    Scratch profile(3 * (depth + 1));
    if (!m_railCurve->evaluate3d(u, rail.data(), railDepth, sideU) || m_frameProfiles.size() == 0 ||
        !m_frameProfiles[0].IsValid() || !m_frameProfiles[0]->evaluate3d(v, profile.data(), depth, sideV))
        return false;
    QEL_CoordinateSystem3d frame;
    // Depth 0 and no blocks are enough, since the u-derivative comes from the contact condition
    // below and not from differentiating the axes.
    evalFrame(u, rail.data(), 0, frame, nullptr);
    if (!frame.isRegular())
        return false;

    QEL_Transformation3d trafo;
    double t = QEL_UNSET;
    // Larger than any real list size, so if no surface index is delivered the bounds check further
    // down refuses it.
    std::size_t index = static_cast<std::size_t>(-2);
    QEL_2dPoint q = QEL_2dPoint::Unset;
    QEL_2dPoint w = QEL_2dPoint::Unset;
    const bool curveTarget = m_frameMode == ROTATE_CURVE || m_frameMode == SLIDE_CURVE;
    const bool placed = curveTarget ? evalTransformationCurve(u, frame, trafo, &t, &w, false)
                                    : evalTransformationSurface(u, frame, trafo, &index, &q, &w, false, false);
    if (!placed)
        return false;

    // Entries that nothing below writes, the mixed and the higher u-derivatives, leave as zeros.
    std::fill(out, out + 3 * entryCount(depth), 0.0);
    QEL_3dPoint p0(profile.data()[0], profile.data()[1], profile.data()[2]);
    trafo.applyTrafo(p0);
    out[0] = p0[0];
    out[1] = p0[1];
    out[2] = p0[2];
    for (std::size_t i = 1; i <= depth; ++i) {
        QEL_3dVector d = vectorAt(profile.data(), i);
        trafo.applyTrafo(d);
        store(out, entry(0, i), d);
    }
    // Everything below reads first derivatives and writes entry(1, 0), none of which exists at
    // depth 0.
    if (depth == 0)
        return true;

    // The target and, where the motion needs it, the touch profile's tangent.
    QEL_3dPoint target;
    // c1 is filled only for curve targets and normal only for surface targets; each branch of the
    // switch reads the one that fits its mode.
    QEL_3dVector c1 = QEL_3dVector::Zero;
    QEL_3dVector normal = QEL_3dVector::Zero;
    if (curveTarget) {
        Scratch data(3 * (depth + 1));
        if (!m_targetCurve.IsValid() || !m_targetCurve->evaluate3d(t, data.data(), depth, QEL_LIMIT_FROM_BELOW))
            return false;
        target = QEL_3dPoint(data.data()[0], data.data()[1], data.data()[2]);
        c1 = vectorAt(data.data(), 1);
    } else {
        Scratch data(3 * entryCount(depth));
        if (index >= m_targetSurfaces.size() || !m_targetSurfaces[index].IsValid() ||
            !m_targetSurfaces[index]->evaluate3d(q[0], q[1], data.data(), depth, QEL_LIMIT_FROM_BELOW,
                                                  QEL_LIMIT_FROM_BELOW))
            return false;
        target = QEL_3dPoint(data.data()[0], data.data()[1], data.data()[2]);
        // Left unnormalised: a factor on the normal cancels in mu or in mu * m. The EPS tests
        // still see the raw size.
        normal = CrossProduct(vectorAt(data.data(), entry(1, 0)), vectorAt(data.data(), entry(0, 1)));
    }
    // The tangent is needed where it takes part in the contact condition: with a curve target if
    // the touch point may wander, and with a sliding surface target if it is fixed.
    const bool needsTouch = ((m_frameMode == ROTATE_CURVE || m_frameMode == SLIDE_CURVE) && !m_fixedTouchPoint) ||
                            (m_frameMode == SLIDE_SURFACE && m_fixedTouchPoint);
    QEL_3dVector p = QEL_3dVector::Zero;
    if (needsTouch) {
        double touch[6];
        if (!m_frameTouchProfile.IsValid() ||
            !m_frameTouchProfile->evaluate3d(w[1], touch, 1, QEL_LIMIT_FROM_BELOW))
            return false;
        p = vectorAt(touch, 1);
        // The touch profile is stored in frame coordinates, so its tangent must be placed before
        // it meets the target's global vectors.
        trafo.applyTrafo(p);
    }

    const QEL_3dPoint origin = frame.Origin();
    const QEL_3dVector z = frame.Axis(2);
    // The motion is first described per unit of advance along z: a surface point moves by z + mu *
    // m, where a and b are the placed point and the contact point seen from the rail. rho is the
    // advance per unit of u and is multiplied in at the end.
    const QEL_3dVector a = p0 - origin;
    const QEL_3dVector b = target - origin;
    const double rho = z * vectorAt(rail.data(), 1);
    const QEL_3dVector zb = CrossProduct(z, b);
    QEL_3dVector m = QEL_3dVector::Zero;
    double mu = 0.0;
    QEL_3dVector extra = QEL_3dVector::Zero;
    switch (m_frameMode) {
    case ROTATE_CURVE:
        m = CrossProduct(z, a);
        if (!m_fixedTouchPoint) {
            // The contact moves by z + mu * zb and may also glide along p, and must stay on the
            // target along c1. The product with g = c1 x p removes both unknown speeds and leaves
            // z * g + mu * (zb * g) = 0.
            const QEL_3dVector g = CrossProduct(c1, p);
            mu = ratio(z * g, -(zb * g));
        } else {
            // The contact itself follows c1 / (c1 * z). For z = (0,0,1), b = (2,0,0) and c1 =
            // (0,1,1), zb is (0,2,0), d is 4 and mu is 0.5: half a radian at radius 2 gives the 1
            // in y.
            const double d = (c1 * z) * zb.LengthSqr();
            mu = ratio(c1 * zb, d);
            // With scaling, the part of c1 along the radius stretches the profile. The first
            // factor is the relative growth of the contact radius, the second the part of a
            // perpendicular to z, which grows at the same rate.
            if (m_scalingFlag)
                extra = ratio(c1 * CrossProduct(zb, z), d) * CrossProduct(CrossProduct(z, a), z);
        }
        break;
    case ROTATE_SURFACE:
        m = CrossProduct(z, a);
        // The contact's velocity z + mu * zb must be tangent to the target surface, so its product
        // with the normal is zero.
        mu = ratio(z * normal, -(zb * normal));
        break;
    default: {
        if (m_frameMode == SLIDE_CURVE && m_fixedTouchPoint) {
            // z + mu * m becomes c1 / (c1 * z), so the profile simply follows the target curve.
            // For z = (0,0,1) and c1 = (2,0,4), m is (2,0,0), mu is 0.25 and the velocity is
            // (0.5,0,1).
            m = c1 - (c1 * z) * z;
            mu = m.LengthSqr() <= EPS ? 0.0 : ratio(1.0, c1 * z);
            break;
        }
        // g is the direction the sliding velocity must be perpendicular to. For a fixed touch
        // point on a surface it is the normal without its part along p, multiplied by p * p to
        // avoid a division.
        QEL_3dVector g;
        if (m_frameMode == SLIDE_CURVE)
            g = CrossProduct(c1, p);
        else if (!m_fixedTouchPoint)
            g = normal;
        else
            g = (p * p) * normal - (normal * p) * p;
        // Sliding happens across z only, so m is the part of g perpendicular to z; mu then solves
        // (z + mu * m) * g = 0. If g is nearly parallel to z, mu is 0 and the point just advances
        // with the rail.
        m = g - (g * z) * z;
        mu = m.LengthSqr() <= EPS ? 0.0 : ratio(-(z * g), m * g);
        break;
    }
    }
    store(out, entry(1, 0), rho * (z + mu * m) + rho * extra);
    // The higher entries with a u-derivative are not followed.
    return true;
}

// QEL_UNSET asks for the only profile at its own station; with several profiles it yields an empty
// pointer, as failures do.
QEL_NurbsCurve3d_ptr QEL_ProfileSurface::getProfile(double t, QEL_LimitSide side) const
{
    QEL_NurbsCurve3d_ptr result;
    if (!m_railCurve.IsValid() || m_profiles.size() == 0)
        return result;
    const double snap = getParameterSnapTolerance(QEL_PARAM_U);
    if (t != QEL_UNSET && !m_railDomain.contains(t, snap))
        return result;
    if (t != QEL_UNSET && !std::isfinite(t))
        return result;
    const bool touchMode = m_frameMode >= ROTATE_CURVE && m_frameMode <= SLIDE_SURFACE;
    // The later transforms change a curve in place, so they must work on a clone or the stored
    // profiles would move.
    auto cloneOf = [](QEL_NurbsCurve3d_ptr const& c) {
        QEL_NurbsCurve3d_ptr copy;
        if (c.IsValid())
            copy = QEL_NurbsCurve3d_ptr(c->clone());
        return copy;
    };
    // The first local profile placed for the rail parameter with the frame there.
    auto placed = [&](double at, QEL_CoordinateSystem3d const& frame) {
        QEL_NurbsCurve3d_ptr copy;
        updateFrameProfiles();
        QEL_Transformation3d trafo;
        if (m_frameProfiles.size() == 0 || !frame.isRegular() || !getTouchPlacement(at, frame, trafo))
            return copy;
        copy = cloneOf(m_frameProfiles[0]);
        if (copy.IsValid() && !copy->transform(trafo))
            copy.Clear();
        return copy;
    };
    // The curve behind the pointer is altered, so only a fresh clone or a newly made iso curve may
    // be passed in.
    auto toGlobal = [&](QEL_NurbsCurve3d_ptr copy, QEL_CoordinateSystem3d const& frame) {
        if (!copy.IsValid() || !frame.isRegular() ||
            !copy->transform(QEL_Transformation3d(frame, QEL_ProfileSurface::m_Model)))
            copy.Clear();
        return copy;
    };

    if (m_profiles.size() == 1) {
        const double station = m_profileParameters[0];
        // Near the station the stored curve is returned directly, sparing it the trip into frame
        // coordinates and back. Touching modes have no such shortcut, because contact with the
        // target shifts the profile even there.
        if (t == QEL_UNSET || std::fabs(t - station) <= snap) {
            if (!touchMode)
                return cloneOf(m_profiles[0]);
            updateFrames();
            return m_frames.size() == 1 ? placed(station, m_frames[0]) : result;
        }
        // Matches C(u) + P(v) - origin in evaluateParallel: the curve moves by the rail's
        // displacement from the station, (0,0,5) when the rail goes from (1,0,0) to (1,0,5).
        if (isParallelMode()) {
            updateFrames();
            QEL_3dPoint c;
            if (m_frames.size() != 1 || !m_railCurve->evalPointAt(t, c, side) || c == QEL_3dPoint::Unset)
                return result;
            result = cloneOf(m_profiles[0]);
            if (result.IsValid() && !result->transform(QEL_Transformation3d(c - m_frames[0].Origin())))
                result.Clear();
            return result;
        }
        const QEL_CoordinateSystem3d frame = getFrame(t, side);
        if (touchMode)
            return placed(t, frame);
        updateFrameProfiles();
        if (m_frameProfiles.size() != 1)
            return result;
        return toGlobal(cloneOf(m_frameProfiles[0]), frame);
    }
    if (t == QEL_UNSET)
        return result;
    // An iso curve at fixed u is still in frame coordinates, so the frame at t has to bring it
    // into place.
    updateFrameSurface();
    if (!m_frameSurface.IsValid() || !m_frameSurface->createNurbsIsoCurve(QEL_PARAM_U, t, result) ||
        !result.IsValid()) {
        // The failed call may have left something in result, and callers should see an empty
        // pointer.
        result.Clear();
        return result;
    }
    return toGlobal(result, getFrame(t, side));
}

void QEL_ProfileSurface::getProfiles(ListOfQEL_NurbsCurve3d_ptr& curves, QEL_ListOfDouble& stations) const
{
    // Both lists are emptied first, so a mode outside the two ranges returns them empty.
    curves.RemoveAll(false);
    stations.RemoveAll(false);
    if (m_frameMode >= PARALLEL_OR_VECTOR && m_frameMode <= CURVE) {
        curves = m_profiles;
        stations = m_profileParameters;
    } else if (m_frameMode >= ROTATE_CURVE && m_frameMode <= SLIDE_SURFACE && m_profileParameters.size() > 0) {
        // Only the first profile takes part in touching modes. A failed placement still appends an
        // empty pointer, which keeps curves and stations equally long.
        curves.Append(getProfile(m_profileParameters[0], QEL_LIMIT_FROM_BELOW));
        stations.Append(m_profileParameters[0]);
    }
}
