// Profile surfaces in the rotate and slide modes, configured from the fuzzer's bytes: rails,
// profiles and touch profiles, target curves and target-surface lists (empty, invalid and far
// ones among them), base surfaces, fixed and free touch points, scaling. The per-sample lists
// match the rail samples after every mode setter; the suitable rail range and the target ranges
// run between rail samples; touch points, target parameters, placed profiles and evaluations are
// finite or unset (false); replacing the rail afterwards leaves lists shorter or longer than the
// samples, and every query still answers without reading past them.
#include "FuzzInput.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfaces/ProfileSurface.h"

#include <cmath>
#include <vector>

namespace qel_detail {
struct ProfileSurfaceAudit {
    static void checkLists(QEL_ProfileSurface const& s)
    {
        const std::size_t n = s.m_railSampleParameters.size();
        FUZZ_CHECK(s.m_railSamplePoints.size() == n);
        const int mode = s.getFrameMode();
        if (mode == QEL_ProfileSurface::ROTATE_CURVE || mode == QEL_ProfileSurface::SLIDE_CURVE) {
            FUZZ_CHECK(s.m_targetCurveParameters.size() == n);
            FUZZ_CHECK(s.m_transformationData.size() == n);
        }
        if (mode == QEL_ProfileSurface::ROTATE_SURFACE || mode == QEL_ProfileSurface::SLIDE_SURFACE) {
            FUZZ_CHECK(s.m_targetSurfaceIndices.size() == n);
            FUZZ_CHECK(s.m_targetSurfaceParameters.size() == n);
            FUZZ_CHECK(s.m_transformationData.size() == n);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t index = s.m_targetSurfaceIndices[i];
                FUZZ_CHECK(index == static_cast<std::size_t>(-2) || index < s.m_targetSurfaces.size());
            }
        }
        if (mode == QEL_ProfileSurface::SLIDE_CURVE || mode == QEL_ProfileSurface::SLIDE_SURFACE)
            FUZZ_CHECK(s.m_baseSurfaceIndices.size() == n && s.m_baseSurfaceParameters.size() == n);
    }
    static bool isSample(QEL_ProfileSurface const& s, double t)
    {
        for (std::size_t i = 0; i < s.m_railSampleParameters.size(); ++i)
            if (s.m_railSampleParameters[i] == t)
                return true;
        return false;
    }
};
} // namespace qel_detail

namespace {

using Audit = qel_detail::ProfileSurfaceAudit;
constexpr QEL_LimitSide BELOW = QEL_LIMIT_FROM_BELOW;

// Mostly small, now and then far or NaN (huge coordinates would overflow finite geometry).
double coordinate(FuzzInput& in)
{
    const double small = (static_cast<int>(in.byte()) - 128) / 40.0;
    switch (in.byte() % 32) {
    case 0: return std::nan("");
    case 1: return 1e5 * small;
    default: return small;
    }
}
QEL_3dPoint point(FuzzInput& in) { return QEL_3dPoint(coordinate(in), coordinate(in), coordinate(in)); }

bool finite(double v) { return std::isfinite(v) && std::fabs(v) < QEL_UNSET; }
bool finite(QEL_3dPoint const& p) { return finite(p.x) && finite(p.y) && finite(p.z); }

// A line or a cubic through fuzzed points over [0, 1].
QEL_NurbsCurve3d_ptr curve(FuzzInput& in)
{
    QEL_NurbsCurve3d_ptr c;
    if (in.byte() % 2) {
        c.Create(new QEL_NurbsCurve3d(point(in), point(in), QEL_Interval(0.0, 1.0)));
        return c;
    }
    ListOfQEL_3dPoint points;
    for (int i = 0; i < 4; ++i)
        points.Append(point(in));
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(3, 4, QEL_Interval(0.0, 1.0), true), &points, nullptr));
    return c;
}

// Bilinear patches from fuzzed corners, with empty entries and unset surfaces.
ListOfQEL_Surface3d_ptr patches(FuzzInput& in)
{
    ListOfQEL_Surface3d_ptr list;
    const std::size_t n = in.index(3);
    for (std::size_t k = 0; k < n; ++k) {
        QEL_NurbsSurface3d_ptr s;
        switch (in.byte() % 6) {
        case 0: list.Append(QEL_Surface3d_ptr()); continue;
        case 1: s.Create(new QEL_NurbsSurface3d()); break;
        default:
            s.Create(new QEL_NurbsSurface3d(point(in), point(in), point(in), point(in), QEL_Interval(0.0, 1.0),
                                            QEL_Interval(0.0, 1.0)));
            break;
        }
        list.Append(QEL_Surface3d_ptr(s));
    }
    return list;
}

double parameter(FuzzInput& in)
{
    switch (in.byte() % 8) {
    case 0: return in.number();
    case 1: return QEL_UNSET;
    default: return in.byte() / 255.0;
    }
}

// Slide modes build a sliding surface per rail sample and per evaluation: one slide setter per
// input keeps an input within the time limit.
void setMode(FuzzInput& in, QEL_ProfileSurface& s, bool& slid)
{
    const QEL_NurbsCurve3d_ptr touch = in.byte() % 8 ? curve(in) : QEL_NurbsCurve3d_ptr();
    const double t = parameter(in);
    const bool fixedPoint = in.byte() % 3 != 0;
    const QEL_3dVector direction = in.byte() % 4 ? QEL_3dVector::Zero : QEL_3dVector(point(in) - QEL_3dPoint::Origin);
    int kind = in.byte() % 4;
    if (kind >= 2 && slid)
        kind -= 2;
    slid = slid || kind >= 2;
    switch (kind) {
    case 0:
        s.setRotateCurveMode(QEL_Curve3d_ptr(curve(in)), touch, t, fixedPoint, QEL_3dVector::XAxis, direction);
        break;
    case 1: s.setRotateSurfaceMode(patches(in), touch, t, fixedPoint, QEL_3dVector::XAxis, direction); break;
    case 2: s.setSlideCurveMode(QEL_Curve3d_ptr(curve(in)), patches(in), touch, t, fixedPoint, direction); break;
    default: s.setSlideSurfaceMode(patches(in), patches(in), touch, t, fixedPoint, direction); break;
    }
}

void query(FuzzInput& in, QEL_ProfileSurface const& s)
{
    const QEL_Interval range = s.getSuitableRailRange();
    const int mode = s.getFrameMode();
    if (mode >= QEL_ProfileSurface::ROTATE_CURVE && range.getMin() != QEL_UNSET) {
        FUZZ_CHECK(Audit::isSample(s, range.getMin()) && Audit::isSample(s, range.getMax()));
        FUZZ_CHECK(range.getMin() <= range.getMax());
    }
    QEL_Interval used;
    s.getUsedTargetCurveRange(used);
    ListOfQEL_Interval ranges;
    const std::size_t target = in.index(4);
    s.getTargetRanges(target, ranges);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        FUZZ_CHECK(ranges[i].isIncreasing());
        FUZZ_CHECK(Audit::isSample(s, ranges[i].getMin()) && Audit::isSample(s, ranges[i].getMax()));
    }
    for (int k = 0; k < 3; ++k) {
        const double u = parameter(in);
        double v = -7.0;
        const QEL_3dPoint p = s.getTouchPoint(u, BELOW, &v);
        FUZZ_CHECK(p == QEL_3dPoint::Unset || finite(p));
        if (p == QEL_3dPoint::Unset)
            FUZZ_CHECK(v == -7.0);
        const QEL_2dPoint uv = s.getTargetTouchPoint(target, u, BELOW);
        FUZZ_CHECK(uv == QEL_2dPoint::Unset || (finite(uv.x) && finite(uv.y)));
        s.getProfile(u, BELOW);
        double out[3 * 6];
        for (double& x : out)
            x = -3.0;
        if (s.evaluate3d(u, parameter(in), out, in.index(3), BELOW, BELOW)) {
            for (double x : out)
                FUZZ_CHECK(std::isfinite(x));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_ProfileSurface s;
    s.setRailCurve(QEL_Curve3d_ptr(curve(in)));
    const QEL_NurbsCurve3d_ptr profile = curve(in);
    s.setProfile(profile, in.byte() % 2 ? 0.0 : parameter(in), false);
    if (in.byte() % 4 == 0)
        s.setProfile(curve(in), parameter(in), false);
    s.setScalingFlag(in.byte() % 2);
    s.setScalingDimension(in.smallInt(0, 3));
    bool slid = false;
    for (int k = 0; k < 3 && !in.empty(); ++k) {
        setMode(in, s, slid);
        Audit::checkLists(s);
        query(in, s);
        if (in.byte() % 3 == 0) {
            // A new rail leaves the per-sample lists out of step with its samples.
            s.setRailCurve(QEL_Curve3d_ptr(curve(in)));
            query(in, s);
        }
        if (in.byte() % 4 == 0) {
            QEL_ProfileSurface copy(s);
            query(in, copy);
        }
    }
    return 0;
}
