// Profile surfaces configured from the fuzzer's bytes: rails, profiles at stations (NaN, unset
// and far stations among them), every frame mode with arbitrary vectors, target curves, touch
// profiles and base-surface lists holding empty and invalid surfaces, transitions, tolerances
// and copies. Setters given input they must ignore change nothing; the stations stay ascending
// inside the rail's domain with one profile and flag each; frames and their derivative blocks
// are finite or the frame is not regular; copies frame exactly like their source; lookups of
// base surfaces name a base surface or none; blending builds what it can without failing.
// Evaluation at arbitrary parameters and depths gives finite values or false, and an invalid
// surface or a failed evaluation leaves the output untouched; conversions and queries survive
// every state; refused domain, trim, extend and reversal edits change nothing.
#include "FuzzInput.h"
#include "qel/curves/Ellipse3d.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/surfaces/ProfileSurface.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/detail/DistUtilsAccess.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

namespace qel_detail {
// What the checks read of the surface's private state.
struct ProfileSurfaceAudit {
    // Stations, profiles and flags are parallel lists: entry i of each describes the same profile.
    // Snapshot and checkModel index all three with the station count.
    static QEL_ListOfDouble const& stations(QEL_ProfileSurface const& s) { return s.m_profileParameters; }
    static ListOfQEL_NurbsCurve3d_ptr const& profiles(QEL_ProfileSurface const& s) { return s.m_profiles; }
    static QEL_ListOfBool const& flags(QEL_ProfileSurface const& s) { return s.m_profileSpanFlags; }
    // Holds the index of a profile, or the value -2 cast to std::size_t when there are no
    // profiles; checkModel enforces both cases.
    static std::size_t reference(QEL_ProfileSurface const& s) { return s.m_referenceProfileIndex; }
    static QEL_3dVector const& referenceVector(QEL_ProfileSurface const& s) { return s.m_referenceVector; }
    static bool fixed(QEL_ProfileSurface const& s) { return s.m_useFixedDirection; }
    static std::size_t baseCount(QEL_ProfileSurface const& s) { return s.m_baseSurfaces.size(); }
    // Forces the lazily built frame surface to be brought up to date, then checks its members. A
    // blend surface may exist only with two or more profiles, and the frame profiles are either
    // absent or one per profile.
    static void blend(QEL_ProfileSurface const& s)
    {
        s.updateFrameSurface();
        if (s.m_frameSurface.IsValid()) {
            FUZZ_CHECK(s.m_profiles.size() >= 2);
            FUZZ_CHECK(s.m_frameSurface->isValid());
        }
        FUZZ_CHECK(s.m_frameProfiles.size() == 0 || s.m_frameProfiles.size() == s.m_profiles.size());
    }
    // Checks the base surface lookup for one rail parameter and the rail point there. The
    // getSurfacePoint result is dropped; the call is made only to run it.
    static void lookup(QEL_ProfileSurface const& s, double t, QEL_3dPoint const& p)
    {
        // Starting at 0 makes an unwritten result visible: with an empty base list 0 < 0 is false,
        // so the check passes only if the lookup stored the -2 marker.
        std::size_t index = 0;
        QEL_2dPoint uv;
        s.getBaseSurfaceInfo(t, p, index, uv);
        FUZZ_CHECK(index == static_cast<std::size_t>(-2) || index < s.m_baseSurfaces.size());
        s.getSurfacePoint(t, p, 1);
    }
};
} // namespace qel_detail

namespace {

using Audit = qel_detail::ProfileSurfaceAudit;
constexpr QEL_LimitSide BELOW = QEL_LIMIT_FROM_BELOW;

// Seven selector values in eight give a multiple of 1/32: byte 0 gives -4, 128 gives 0 and 255
// gives 3.96875. Such coarse steps make equal and zero values frequent. The eighth takes whatever
// number() produces.
double value(FuzzInput& in) { return in.byte() % 8 ? (static_cast<int>(in.byte()) - 128) / 32.0 : in.number(); }
QEL_3dPoint point(FuzzInput& in) { return QEL_3dPoint(value(in), value(in), value(in)); }
// Mixes degenerate directions with arbitrary ones. The 1e-5 vector is not zero, but its squared
// length of 1e-10 lies below the limit that step uses for setVectorMode, so it exercises the "too
// short" branch.
QEL_3dVector vector(FuzzInput& in)
{
    switch (in.byte() % 6) {
    case 0: return QEL_3dVector::Zero;
    case 1: return QEL_3dVector::ZAxis;
    case 2: return QEL_3dVector(1e-5, 0, 0);
    default: return QEL_3dVector(value(in), value(in), value(in));
    }
}

// QEL_UNSET is itself an ordinary double that isfinite may accept, so the strict magnitude test is
// what rejects it, along with its negative and anything larger.
bool finite(double v) { return std::isfinite(v) && std::fabs(v) < QEL_UNSET; }
bool finite(QEL_3dVector const& v) { return finite(v.x) && finite(v.y) && finite(v.z); }

// Builds a line or a clamped-size curve of low degree. Validity is not guaranteed: callers test
// isValid() themselves when the outcome depends on it.
QEL_NurbsCurve3d_ptr nurbs(FuzzInput& in)
{
    QEL_NurbsCurve3d_ptr c;
    if (in.byte() % 3 == 0) {
        // The two domain ends are drawn independently, so the line's interval can be reversed or
        // have zero length.
        c.Create(new QEL_NurbsCurve3d(point(in), point(in), QEL_Interval(value(in), value(in))));
        return c;
    }
    const std::size_t degree = 1 + in.index(3);
    // A curve of degree p needs at least p + 1 control points; the extra index only adds to that
    // minimum.
    const std::size_t count = degree + 1 + in.index(4);
    ListOfQEL_3dPoint points;
    for (std::size_t i = 0; i < count; ++i)
        points.Append(point(in));
    QEL_ListOfDouble weights;
    const bool rational = in.byte() % 4 == 0;
    // The rational test sits in the loop condition, so a non-rational curve draws no weight bytes.
    // Weights run from 0.25 to 2.0 and are therefore positive: a remainder of 3 gives 0.25 + 0.75
    // = 1.0.
    for (std::size_t i = 0; rational && i < count; ++i)
        weights.Append(0.25 + (in.byte() % 8) / 4.0);
    // One selector value in four takes an arbitrary length, which may be zero or negative and so
    // produce a bad knot domain.
    const double length = in.byte() % 4 ? 1.0 : value(in);
    c.Create(new QEL_NurbsCurve3d(QEL_KnotVector(degree, count, QEL_Interval(0.0, length), true), &points,
                                  rational ? &weights : nullptr));
    return c;
}

// Builds one polynomial patch over [0, 1] in both directions, with n control points and degree n -
// 1 each way. Only the heights are fuzzed, between -2 and 1.984375, while x and y stay on an
// integer grid, so the sheet cannot fold over itself.
QEL_Surface3d_ptr sheet(FuzzInput& in)
{
    const std::size_t n = 2 + in.index(3);
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(QEL_KnotVector(n - 1, n, QEL_Interval(0, 1), true),
                                    QEL_KnotVector(n - 1, n, QEL_Interval(0, 1), true), false));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            s->setControlPoint(i, j, QEL_3dPoint(double(i), double(j), (static_cast<int>(in.byte()) - 128) / 64.0));
    return QEL_Surface3d_ptr(s);
}

// Builds a base or target list that mixes usable sheets with entries the surface has to cope with.
// Passing the rail's surface lets the list contain the very surface the rail lies on.
ListOfQEL_Surface3d_ptr sheets(FuzzInput& in, QEL_Surface3d_ptr const& railSurface)
{
    ListOfQEL_Surface3d_ptr list;
    const std::size_t n = in.index(4);
    for (std::size_t k = 0; k < n; ++k) {
        switch (in.byte() % 5) {
        case 0: list.Append(QEL_Surface3d_ptr()); break;
        case 1: {
            // Unlike the null pointer of case 0, this is a valid pointer to a default-constructed
            // surface, so a pointer test alone does not filter it out.
            QEL_Surface3d_ptr empty;
            empty.Create(new QEL_NurbsSurface3d());
            list.Append(empty);
            break;
        }
        case 2:
            // Without a rail surface this case falls back to a new sheet, so the list still gets
            // its entry.
            if (railSurface.IsValid()) {
                list.Append(railSurface);
                break;
            }
            list.Append(sheet(in));
            break;
        default: list.Append(sheet(in)); break;
        }
    }
    return list;
}

// The rail in use together with what later steps need to know about it. The surface is set only
// when the rail is a curve on a surface, and is otherwise empty.
struct Rail {
    QEL_Curve3d_ptr curve;
    QEL_Surface3d_ptr surface;
    // A new rail keeps the stations of the old one, inside its domain or not.
    bool replaced = false;
};

Rail rail(FuzzInput& in)
{
    Rail r;
    switch (in.byte() % 5) {
    // Leaves the curve pointer null, so setRailCurve is also called without a rail.
    case 0: break;
    case 1:
        r.curve.Create(new QEL_Ellipse3d(QEL_Plane(point(in), QEL_3dVector::XAxis, QEL_3dVector::YAxis), value(in),
                                         value(in), value(in), value(in)));
        break;
    case 2: {
        r.surface = sheet(in);
        ListOfQEL_2dPoint points;
        // Remainders 0 to 64 map to 0.0 to 1.0 with both ends included. The trace is a
        // non-rational quadratic and stays within the hull of these points, hence inside the
        // sheet's unit domain.
        for (int k = 0; k < 3; ++k)
            points.Append(QEL_2dPoint((in.byte() % 65) / 64.0, (in.byte() % 65) / 64.0));
        QEL_Curve2d_ptr trace;
        trace.Create(new QEL_NurbsCurve2d(QEL_KnotVector(2, 3, QEL_Interval(0.0, 1.0), true), &points, nullptr));
        r.curve.Create(new QEL_CurveOnSurface3d(trace, r.surface, QEL_2dVector(0.0, 0.0), false));
        break;
    }
    default: r.curve = QEL_Curve3d_ptr(nurbs(in)); break;
    }
    return r;
}

// The state the setters may change.
struct Snapshot {
    // Rail and profiles are compared by address, so replacing one with an equal clone counts as a
    // change.
    const void* rail;
    int mode;
    int transition;
    bool fixed;
    QEL_3dVector reference;
    std::vector<double> stations;
    std::vector<const void*> profiles;
    std::vector<bool> flags;
    std::size_t referenceIndex;
    QEL_Interval uDomain;
    // An edit made in place keeps a profile's address, so its domain and first control point are
    // recorded as well to reveal it.
    std::vector<QEL_Interval> profileDomains;
    std::vector<QEL_3dPoint> profileStarts;

    explicit Snapshot(QEL_ProfileSurface const& s)
        : rail(s.getRailCurve().DataPtr()),
          mode(s.getFrameMode()),
          transition(s.getTransition()),
          fixed(Audit::fixed(s)),
          reference(Audit::referenceVector(s)),
          referenceIndex(Audit::reference(s)),
          uDomain(s.getDomain(QEL_PARAM_U))
    {
        // Relies on the profile and flag lists being as long as the stations, which checkModel
        // verifies at the end of every step.
        for (std::size_t i = 0; i < Audit::stations(s).size(); ++i) {
            stations.push_back(Audit::stations(s)[i]);
            QEL_NurbsCurve3d_ptr const& p = Audit::profiles(s)[i];
            profiles.push_back(p.DataPtr());
            flags.push_back(Audit::flags(s)[i]);
            // Stays unset when the profile is missing or has no control points, so the entry still
            // exists and the vectors keep matching the stations.
            QEL_3dPoint start = QEL_3dPoint::Unset;
            if (p.IsValid() && p->getControlPointCount() > 0)
                p->getControlPoint(0, start);
            profileDomains.push_back(p.IsValid() ? p->getDomain() : QEL_Interval());
            profileStarts.push_back(start);
        }
    }
    // Compares bytes rather than values, so an end that is NaN equals itself. With == an untouched
    // NaN would look like a change. In return, 0.0 and -0.0 count as different.
    static bool same(QEL_Interval const& a, QEL_Interval const& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    bool operator==(Snapshot const& o) const
    {
        // The size comparisons must precede the std::equal calls: the three-iterator form reads as
        // many elements from the second range as the first one holds, and && stops before that if
        // the sizes differ.
        return rail == o.rail && mode == o.mode && transition == o.transition && fixed == o.fixed &&
               std::memcmp(&reference, &o.reference, sizeof reference) == 0 && stations == o.stations &&
               profiles == o.profiles && flags == o.flags && referenceIndex == o.referenceIndex &&
               same(uDomain, o.uDomain) && profileDomains.size() == o.profileDomains.size() &&
               std::equal(profileDomains.begin(), profileDomains.end(), o.profileDomains.begin(), same) &&
               profileStarts.size() == o.profileStarts.size() &&
               std::equal(profileStarts.begin(), profileStarts.end(), o.profileStarts.begin(),
                          [](QEL_3dPoint const& a, QEL_3dPoint const& b) {
                              return std::memcmp(&a, &b, sizeof a) == 0;
                          });
    }
};

bool frameIsFinite(QEL_CoordinateSystem3d const& f)
{
    // Subtracting the origin turns the point into a vector, the type the finite() overload
    // accepts.
    if (!finite(f.Origin() - QEL_3dPoint::Origin))
        return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (!finite(f.Axis(i)))
            return false;
    return true;
}

// Demands bit-identical origin and axes with no tolerance, because a copy is expected to repeat
// the source's arithmetic exactly.
bool sameFrame(QEL_CoordinateSystem3d const& a, QEL_CoordinateSystem3d const& b)
{
    const QEL_3dPoint oa = a.Origin();
    const QEL_3dPoint ob = b.Origin();
    if (std::memcmp(&oa, &ob, sizeof oa) != 0)
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        const QEL_3dVector va = a.Axis(i);
        const QEL_3dVector vb = b.Axis(i);
        if (std::memcmp(&va, &vb, sizeof va) != 0)
            return false;
    }
    return true;
}

// Checks the invariants that must hold after any step, whatever it did: equal list lengths, a
// reference index that matches them, a rail whenever there are stations, and ascending stations
// with valid profile pointers.
void checkModel(QEL_ProfileSurface const& s, bool railReplaced)
{
    QEL_ListOfDouble const& stations = Audit::stations(s);
    const std::size_t n = stations.size();
    FUZZ_CHECK(Audit::profiles(s).size() == n && Audit::flags(s).size() == n);
    FUZZ_CHECK(n == 0 ? Audit::reference(s) == static_cast<std::size_t>(-2) : Audit::reference(s) < n);
    // Without stations the rail may be null, so nothing below may dereference it.
    if (n == 0)
        return;
    FUZZ_CHECK(s.getRailCurve().IsValid());
    const QEL_Interval domain = s.getRailCurve()->getDomain();
    for (std::size_t i = 0; i < n; ++i) {
        // The domain rule is waived once a rail has been replaced, since old stations are kept
        // even where the new rail does not reach.
        FUZZ_CHECK(railReplaced || domain.contains(stations[i], false));
        FUZZ_CHECK(Audit::profiles(s)[i].IsValid());
        // The comparison is not strict: two neighbouring stations may coincide.
        if (i > 0)
            FUZZ_CHECK(stations[i - 1] <= stations[i]);
    }
}

// Compares frames of the surface with those of a copy, then evaluates the frame with derivatives
// from rail data computed here. It uses two arbitrary parameters and, given a rail, one inside its
// domain in steps of 1/16.
void checkFrames(FuzzInput& in, QEL_ProfileSurface const& s)
{
    QEL_Curve3d_ptr const& railCurve = s.getRailCurve();
    std::vector<double> us = {value(in), in.number()};
    if (railCurve.IsValid()) {
        const QEL_Interval d = railCurve->getDomain();
        us.push_back(d.getValueAtBarycentricCoordinate((in.byte() % 17) / 16.0));
    }
    const QEL_ProfileSurface copy(s);
    for (double u : us) {
        const QEL_CoordinateSystem3d f = s.getFrame(u, in.byte() % 2 ? BELOW : QEL_LIMIT_FROM_ABOVE);
        FUZZ_CHECK(frameIsFinite(f) || !f.isRegular());
        const QEL_CoordinateSystem3d g = copy.getFrame(u, BELOW);
        const QEL_CoordinateSystem3d h = s.getFrame(u, BELOW);
        // The copy and the source are both asked from the same side, so the side cannot explain a
        // difference. Frames that are not regular carry no meaningful axes and may differ in their
        // bits.
        FUZZ_CHECK(sameFrame(g, h) || (!g.isRegular() && !h.isRegular()));
        if (!railCurve.IsValid() || !railCurve->isValid())
            continue;
        const std::size_t depth = in.index(4);
        // evalFrame reads more rail derivatives than the frame depth it delivers. With depth 2 and
        // an additional depth of 1, the rail is evaluated to order 3, which takes 4 vectors or 12
        // doubles.
        const std::size_t railDepth = depth + s.getAddDerivDepth();
        std::vector<double> data(3 * (railDepth + 1));
        if (!railCurve->evaluate3d(u, data.data(), railDepth, BELOW))
            continue;
        // Nine doubles are reserved per derivative order, so depth 2 takes 27. The zero fill keeps
        // any entry that evalFrame does not write from failing the finite check.
        std::vector<double> blocks(9 * (depth + 1), 0.0);
        QEL_CoordinateSystem3d e;
        s.evalFrame(u, data.data(), depth, e, blocks.data());
        // A frame that is not finite must at least report itself as not regular; its derivative
        // blocks are then not checked.
        if (!frameIsFinite(e)) {
            FUZZ_CHECK(!e.isRegular());
            continue;
        }
        for (double b : blocks)
            FUZZ_CHECK(finite(b));
        // The first three doubles of the rail data are the point itself, which the base surface
        // lookup takes as its starting position.
        Audit::lookup(s, u, QEL_3dPoint(data[0], data[1], data[2]));
    }
}

QEL_ParamDirection direction(FuzzInput& in)
{
    switch (in.byte() % 4) {
    case 0: return QEL_PARAM_U;
    case 1: return QEL_PARAM_V;
    case 2: return QEL_PARAM_BOTH;
    // The cast integer may match no enumerator, which drives the callers into their handling of an
    // unknown direction.
    default: return static_cast<QEL_ParamDirection>(in.smallInt(-3, 5));
    }
}

// Three selector values in four give a point of a valid domain in steps of 1/32, both ends
// included: over [0, 2] a remainder of 16 gives 1.0. Otherwise the result is arbitrary, or unset
// one time in five.
double parameterIn(FuzzInput& in, QEL_Interval const& domain)
{
    if (domain.isValid() && in.byte() % 4)
        return domain.getValueAtBarycentricCoordinate((in.byte() % 33) / 32.0);
    return in.byte() % 5 ? value(in) : QEL_UNSET;
}

// The ends are independent, so the interval may be reversed, empty or partly unset.
QEL_Interval interval(FuzzInput& in, QEL_Interval const& domain)
{
    return QEL_Interval(parameterIn(in, domain), parameterIn(in, domain));
}

// Runs the read-only side of the surface in its current state. Where a return value and an output
// must agree, they are checked against each other; other results are dropped and the calls serve
// only to run the code.
void evaluateAndConvert(FuzzInput& in, QEL_ProfileSurface const& s)
{
    const double u = parameterIn(in, s.getDomain(QEL_PARAM_U));
    const double v = parameterIn(in, s.getDomain(QEL_PARAM_V));
    const std::size_t depth = in.index(5);
    const QEL_LimitSide side = in.byte() % 2 ? BELOW : QEL_LIMIT_FROM_ABOVE;
    // Derivatives up to depth d number (d + 1)(d + 2) / 2, with three doubles each: depth 2 gives
    // 6 vectors, or 18 doubles. The fill value 7.25 marks entries that were never written.
    std::vector<double> out(3 * (depth + 1) * (depth + 2) / 2, 7.25);
    const bool valid = s.isValid();
    const bool evaluated = s.evaluate3d(u, v, out.data(), depth, side, BELOW);
    FUZZ_CHECK(valid || !evaluated);
    // All or nothing: after success every entry must be finite, and after failure every entry must
    // still hold the fill value, so partial output is an error.
    for (double x : out)
        FUZZ_CHECK(evaluated ? finite(x) : x == 7.25);

    const QEL_NurbsCurve3d_ptr profile = s.getProfile(in.byte() % 4 ? u : QEL_UNSET, side);
    if (profile.IsValid())
        FUZZ_CHECK(profile->getControlPointCount() > 0);
    ListOfQEL_NurbsCurve3d_ptr curves;
    QEL_ListOfDouble stations;
    s.getProfiles(curves, stations);
    FUZZ_CHECK(curves.size() == stations.size());

    QEL_NurbsSurface3d_ptr nurbsForm;
    if (s.createNurbsSurface(nurbsForm)) {
        // Conversion may succeed only for a valid surface in parallel mode. Failure is accepted in
        // any state.
        FUZZ_CHECK(valid && s.isParallelMode());
        FUZZ_CHECK(nurbsForm.IsValid() && nurbsForm->isValid());
    }
    QEL_Curve3d_ptr iso;
    const QEL_ParamDirection dir = direction(in);
    // The return value must match whether a curve was delivered, also for directions that are not
    // U or V; these receive v as the parameter.
    FUZZ_CHECK(s.createIsoCurve(dir, dir == QEL_PARAM_U ? u : v, iso) == iso.IsValid());
    s.getFitKnotVector(direction(in));
    QEL_ListOfDouble weights;
    s.getControlWeights(direction(in), weights);
    s.isRational(direction(in));
    QEL_BoundingBox3d box;
    const bool boxed = s.getBoundingBox(box);
    FUZZ_CHECK(s.getRailCurve().IsValid() || !boxed);
    s.isClosed(direction(in), value(in));
    s.getSeamContinuity(direction(in), value(in));
    s.getContinuityAt(direction(in), u);
    QEL_ListOfDouble breaks;
    s.getInnerDiscontinuities(direction(in), breaks, in.smallInt(-1, 3), in.byte() % 2, in.byte() % 2);
    s.getParameterSnapTolerance(direction(in));

    // Batch nets and G1 ranges read the surface through its profiles.
    QEL_ProfileSurface_ptr held;
    // The utilities below take an owning pointer, while s belongs to the caller as a plain object.
    // A heap copy gives the pointer something it may delete.
    held.Create(new QEL_ProfileSurface(s));
    QEL_ListOfDouble us;
    QEL_ListOfDouble vs;
    // The count is drawn once, in the loop's initialiser. The parameters are neither sorted nor
    // unique and may be unset, and the list may be empty.
    for (std::size_t k = in.index(4); k > 0; --k)
        us.Append(parameterIn(in, s.getDomain(QEL_PARAM_U)));
    for (std::size_t k = in.index(4); k > 0; --k)
        vs.Append(parameterIn(in, s.getDomain(QEL_PARAM_V)));
    MatrixOfQEL_3dPoint net;
    QEL_ConstructionUtils::evalNet(QEL_Surface3d_ptr(held), us, vs, net);
    // The net's dimensions are only checked when both lists have entries; for an empty list no
    // particular shape is demanded.
    if (us.size() > 0 && vs.size() > 0)
        FUZZ_CHECK(net.rowCount() == us.size() && net.columnCount() == vs.size());
    QEL_Interval uRange, vRange;
    qel_detail::DistUtilsAccess::g1Range(QEL_Surface3d_ptr(held), QEL_2dPoint(u, v), uRange, vRange);
}

// Applies one editing operation. Where a refusal is reported by false, the snapshot proves that
// nothing was half changed; the remaining operations are covered by checkModel when step ends.
void edit(FuzzInput& in, QEL_ProfileSurface& s)
{
    const Snapshot before(s);
    const QEL_ParamDirection dir = direction(in);
    switch (in.byte() % 9) {
    case 0: {
        // Any direction other than V takes its interval from the U domain, so directions that may
        // be refused still come with plausible ends.
        const QEL_Interval d = interval(in, s.getDomain(dir == QEL_PARAM_V ? QEL_PARAM_V : QEL_PARAM_U));
        if (!s.setDomain(dir, d))
            FUZZ_CHECK(Snapshot(s) == before);
        break;
    }
    case 1:
    case 2: {
        const QEL_Interval d = interval(in, s.getRailCurve().IsValid() ? s.getRailCurve()->getDomain() : QEL_Interval());
        const bool done = in.byte() % 2 ? s.trim(dir, d) : s.extend(dir, d);
        // Success is only allowed along U, and the resulting domain must equal the requested
        // interval exactly, not just within a tolerance.
        if (!done)
            FUZZ_CHECK(Snapshot(s) == before);
        else
            FUZZ_CHECK(dir == QEL_PARAM_U && s.getDomain(QEL_PARAM_U) == d);
        break;
    }
    case 3:
        if (!s.revert(dir))
            FUZZ_CHECK(Snapshot(s) == before);
        break;
    case 4: {
        const QEL_3dVector shift = vector(in);
        if (in.byte() % 2)
            s.transform(QEL_Transformation3d(shift));
        else
            s.transform(QEL_Transformation3d(point(in), value(in)));
        break;
    }
    case 5: {
        QEL_ListOfDouble from, to;
        // Each list pointer is null or not independently of the other, so a caller asking for only
        // one of them is covered too.
        s.smoothParameterization(dir, in.byte() % 2, in.byte() % 2 ? &from : nullptr, in.byte() % 2 ? &to : nullptr);
        break;
    }
    case 6: s.setParameterSnapTolerance(dir, value(in)); break;
    case 7:
        if (in.byte() % 2)
            s.removeArtificialWeights();
        else
            s.removeArtificialDiscontinuities(dir);
        break;
    default:
        // Rail and profile directions are not interchangeable here, so a swap must always be
        // refused.
        FUZZ_CHECK(!s.swapUV());
        FUZZ_CHECK(Snapshot(s) == before);
        break;
    }
}

// Performs one operation chosen by the input and compares the state with a snapshot taken
// beforehand wherever the operation must have no effect. The tests for ignored input run before or
// apart from the setter, so they do not depend on its result.
void step(FuzzInput& in, QEL_ProfileSurface& s, Rail& r)
{
    const Snapshot before(s);
    switch (in.byte() % 16) {
    case 0: {
        Rail next = rail(in);
        const bool ignored = !next.curve.IsValid() || !next.curve->isValid();
        s.setRailCurve(next.curve);
        if (ignored) {
            FUZZ_CHECK(Snapshot(s) == before);
        } else {
            // The mark is sticky. With a station at 0.8 on a rail over [0, 1], a new rail over [0,
            // 0.5] leaves that station outside, and later rails do not restore the guarantee.
            next.replaced = r.replaced || Audit::stations(s).size() > 0;
            // Only an accepted rail replaces the record, so a refused one does not change which
            // surface the later sheet lists may share.
            r = next;
        }
        break;
    }
    case 1:
    case 2:
    case 3: {
        const QEL_NurbsCurve3d_ptr profile = in.byte() % 8 ? nurbs(in) : QEL_NurbsCurve3d_ptr();
        double station = value(in);
        // Half the time a station on one of nine evenly spaced places replaces the arbitrary one,
        // so repeated stations and both domain ends come up often.
        if (s.getRailCurve().IsValid() && in.byte() % 2)
            station = s.getRailCurve()->getDomain().getValueAtBarycentricCoordinate((in.byte() % 9) / 8.0);
        QEL_Curve3d_ptr const& railCurve = s.getRailCurve();
        bool ignored = !railCurve.IsValid() || !railCurve->isValid() || !profile.IsValid() || !profile->isValid();
        // Evaluated only when the rail is known to be valid, since it dereferences it. A station
        // slightly outside the domain still counts as accepted if it is within the rail's snap
        // tolerance.
        if (!ignored)
            ignored = !std::isfinite(station) ||
                      !railCurve->getDomain().contains(station, railCurve->getParameterSnapTolerance());
        s.setProfile(profile, station, in.byte() % 2);
        if (ignored)
            FUZZ_CHECK(Snapshot(s) == before);
        break;
    }
    case 4: s.setParallelMode(); break;
    case 5: {
        const QEL_3dVector v = vector(in);
        const double l = v.LengthSqr();
        s.setVectorMode(v);
        // Written as a negated comparison so that a NaN length also counts as ignored; infinity
        // needs the second test. The vector (1e-5, 0, 0) has a squared length of 1e-10 and must
        // leave the state unchanged.
        if (!(l > 1.490116119385e-8) || !std::isfinite(l))
            FUZZ_CHECK(Snapshot(s) == before);
        break;
    }
    case 6: s.setNativeMode(vector(in)); break;
    case 7: {
        s.setNormalMode(sheets(in, r.surface), vector(in));
        break;
    }
    case 8: s.setCurveMode(in.byte() % 4 ? QEL_Curve3d_ptr(nurbs(in)) : QEL_Curve3d_ptr(), vector(in)); break;
    case 9: {
        const QEL_NurbsCurve3d_ptr touch = in.byte() % 4 ? nurbs(in) : QEL_NurbsCurve3d_ptr();
        const double t = value(in);
        const bool fixedPoint = in.byte() % 2;
        const QEL_3dVector ref = vector(in);
        if (in.byte() % 2)
            s.setRotateCurveMode(QEL_Curve3d_ptr(nurbs(in)), touch, t, fixedPoint, ref, vector(in));
        else
            s.setRotateSurfaceMode(sheets(in, r.surface), touch, t, fixedPoint, ref, vector(in));
        break;
    }
    case 10: {
        // Slide modes build a sliding surface per rail sample and per evaluation, seconds per
        // setter on curved base sheets under the sanitizers: bases here are empty or invalid
        // (profile_surface_targets slides on real ones).
        const QEL_NurbsCurve3d_ptr touch = in.byte() % 4 ? nurbs(in) : QEL_NurbsCurve3d_ptr();
        const double t = value(in);
        const bool fixedPoint = in.byte() % 2;
        // Holds one empty surface, sometimes preceded by a null entry, so indices into the list
        // still have to count entries that cannot be used.
        ListOfQEL_Surface3d_ptr bases;
        if (in.byte() % 2)
            bases.Append(QEL_Surface3d_ptr());
        QEL_Surface3d_ptr empty;
        empty.Create(new QEL_NurbsSurface3d());
        bases.Append(empty);
        if (in.byte() % 2)
            s.setSlideCurveMode(QEL_Curve3d_ptr(nurbs(in)), bases, touch, t, fixedPoint, vector(in));
        else
            s.setSlideSurfaceMode(sheets(in, r.surface), bases, touch, t, fixedPoint, vector(in));
        break;
    }
    case 11:
        switch (in.byte() % 4) {
        case 0: s.setLinearTransition(); break;
        case 1: s.setLocalTransition(); break;
        case 2: s.setSpanTransition(in.byte() % 2, in.byte() % 2); break;
        default: s.setGlobalTransition(); break;
        }
        break;
    case 12:
        s.setTolerances(value(in), value(in), value(in));
        s.setUniAngle(value(in));
        s.setKnotMerging(in.byte() % 2, value(in));
        s.setShortEdgeTolerance(value(in));
        s.setScalingFlag(in.byte() % 2);
        s.setScalingDimension(in.smallInt(-1, 3));
        // Tolerances, knot merging and scaling are not part of the snapshot. Setting them, even to
        // negative values, must not disturb the rail, mode, stations or profiles.
        FUZZ_CHECK(Snapshot(s) == before);
        break;
    case 14:
        edit(in, s);
        break;
    case 15:
        evaluateAndConvert(in, s);
        break;
    default: {
        QEL_ProfileSurface copy;
        copy = s;
        // Since the snapshot compares addresses, assignment has to share the rail and the profiles
        // rather than clone them. Assigning back then runs the same path onto an object that
        // already has content.
        FUZZ_CHECK(Snapshot(copy) == before);
        s = copy;
        break;
    }
    }
    // Runs after every case, so operations without a check of their own are still held to the
    // model's invariants.
    checkModel(s, r.replaced);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_ProfileSurface s;
    Rail r = rail(in);
    s.setRailCurve(r.curve);
    // Up to 16 steps act on the same surface, so each one starts from the state the earlier ones
    // left. The checks after a step are chosen independently, and running out of input ends the
    // loop early.
    for (int k = 0; k < 16 && !in.empty(); ++k) {
        step(in, s, r);
        if (in.byte() % 3 == 0)
            checkFrames(in, s);
        if (in.byte() % 4 == 0)
            Audit::blend(s);
        if (in.byte() % 2 == 0)
            evaluateAndConvert(in, s);
    }
    return 0;
}
