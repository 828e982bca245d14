// Profile surface creators from the fuzzer's bytes: rails and profiles joined from grid lines,
// arcs and arbitrary NURBS (null and empty entries among them), profiles with and without rail
// points, limits, every travel and transition type and some outside them, arbitrary vectors,
// tolerances, target curves and surfaces, base surfaces. A false init ends with a code from 2
// to 10 and no pieces; a true one built pieces and raised only the codes that go on (7, 11, 12,
// 13). A false query leaves its frame and limits as they were and empties its profile list;
// the host's curves never change.
#include "FuzzGeometry.h"
#include "FuzzInput.h"
#include "FuzzProfileInputs.h"
#include "qel/math/Plane.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/ProfileSurfaceCreator.h"

#include <cmath>
#include <vector>

namespace {

// Sets up one surface creator with fuzzed inputs, then takes it through init, queries, run and
// sometimes reset, checking return values against the state left behind. Queries come after an
// optional first init, after a second one and after a reset, so they meet a creator with and
// without pieces. The host's curves stay in a list of their own, and their fingerprints from
// before the first init and after the last call must agree. A fingerprint holds the domain and one
// inner point of each curve, not its full definition.
std::vector<double> fingerprint(std::vector<ListOfQEL_Curve3d_ptr> const& chains)
{
    std::vector<double> out;
    for (ListOfQEL_Curve3d_ptr const& curves : chains)
        for (std::size_t k = 0; k < curves.size(); ++k) {
            // Null entries are legal input here and add nothing to the fingerprint.
            if (curves[k].IsNull())
                continue;
            const QEL_Interval d = curves[k]->getDomain();
            out.insert(out.end(), {d[0], d[1]});
            // Evaluates only where a point can be expected. A curve that turns invalid in between
            // adds two numbers instead of five, which the size comparison at the end reports.
            if (curves[k]->isValid() && d.isIncreasing()) {
                const QEL_3dPoint p = curves[k]->getPointAt(d.getValueAtBarycentricCoordinate(0.3));
                out.insert(out.end(), {p[0], p[1], p[2]});
            }
        }
    return out;
}

// Domains of invalid curves and fuzzed results may hold NaN, which plain equality would report as
// a change.
bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool sameFrame(QEL_CoordinateSystem3d const& a, QEL_CoordinateSystem3d const& b)
{
    for (std::size_t c = 0; c < 3; ++c) {
        if (!same(a.Origin()[c], b.Origin()[c]))
            return false;
        for (std::size_t i = 0; i < 3; ++i)
            if (!same(a.Axis(i)[c], b.Axis(i)[c]))
                return false;
    }
    return true;
}

// After a failure only the last code is tested, so 7 then 3 passes while 3 then 7 does not. After
// a success every code is tested, and having none is fine. Needs no fresh creator: it is called
// again after an earlier init.
void checkInit(QEL_ProfileSurfaceCreator& creator)
{
    const bool built = creator.init();
    QEL_ListOfInt const& codes = creator.getProgressInfo();
    if (!built) {
        FUZZ_CHECK(codes.size() > 0);
        const int last = codes[codes.size() - 1];
        FUZZ_CHECK(last >= 2 && last <= 10 && last != 7);
        FUZZ_CHECK(creator.getPieces().size() == 0);
        return;
    }
    FUZZ_CHECK(creator.getPieces().size() > 0);
    for (std::size_t i = 0; i < codes.size(); ++i)
        FUZZ_CHECK(codes[i] == 7 || codes[i] == 11 || codes[i] == 12 || codes[i] == 13);
    for (std::size_t k = 0; k < creator.getPieces().size(); ++k)
        FUZZ_CHECK(creator.getPieces()[k].IsValid());
}

void checkQueries(QEL_ProfileSurfaceCreator& creator, FuzzInput& in)
{
    const QEL_3dPoint point = in.byte() % 4 == 0 ? decodePoint<QEL_3dPoint>(in) : gridPoint(in);
    // A marker frame whose axes are linearly dependent, so no proper coordinate system equals it
    // and a write by a failing query shows up.
    const QEL_CoordinateSystem3d before(QEL_3dPoint(7, 7, 7), QEL_3dVector(1, 2, 3), QEL_3dVector(4, 5, 6),
                                        QEL_3dVector(7, 8, 9));
    QEL_CoordinateSystem3d frame = before;
    if (!creator.getFrame(point, frame))
        FUZZ_CHECK(sameFrame(frame, before));
    QEL_3dPoint limits[2] = {QEL_3dPoint(7, 7, 7), QEL_3dPoint(7, 7, 7)};
    if (!creator.getLimits(limits))
        FUZZ_CHECK(limits[0] == QEL_3dPoint(7, 7, 7) && limits[1] == QEL_3dPoint(7, 7, 7));
    ListOfQEL_Curve3d_ptr profiles;
    // The null entry makes the list non-empty, so a failing query has to clear it actively to
    // pass.
    profiles.Append(QEL_Curve3d_ptr());
    if (!creator.getProfile(point, profiles))
        FUZZ_CHECK(profiles.size() == 0);
    else
        FUZZ_CHECK(profiles.size() == creator.getPieces().size());
    // The getFrame call above may have filled the frame, so the marker is put back before the next
    // comparison.
    frame = before;
    if (!creator.getProfile(point, profiles, frame, in.byte() % 2 == 0)) {
        FUZZ_CHECK(profiles.size() == 0);
        // The frame must be untouched only when there are no pieces; with pieces, a failing call
        // may already have written it.
        FUZZ_CHECK(creator.getPieces().size() > 0 || sameFrame(frame, before));
    }
    for (std::size_t k = 0; k < profiles.size(); ++k)
        FUZZ_CHECK(profiles[k].IsValid());
    // The result is dropped; the call only has to return.
    creator.getProfile();
    if (in.byte() % 3 == 0) {
        frame = before;
        if (!creator.getOriginalProfile(point, profiles, frame, in.byte() % 2 == 0)) {
            FUZZ_CHECK(profiles.size() == 0);
            FUZZ_CHECK(creator.getPieces().size() > 0 || sameFrame(frame, before));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    QEL_ProfileSurfaceCreator creator;
    if (in.byte() % 4 == 0)
        creator.setRailCurveTolerances(tolerance(in, 0.01), tolerance(in, 0.008726646259971648));
    if (in.byte() % 4 == 0)
        creator.setProfileCurveTolerances(tolerance(in, 0.01), tolerance(in, 0.8));
    if (in.byte() % 4 == 0)
        creator.setOriginalParameterization(in.byte() % 2 == 0, in.byte() % 2 == 0);
    // Keeps every curve list given to the creator reachable for the second fingerprint. The rail
    // chain is kept even when it is not set.
    std::vector<ListOfQEL_Curve3d_ptr> hostCurves;
    hostCurves.push_back(chain(in, 5));
    // One time in eight the creator gets no rail, which init and the queries have to cope with.
    if (in.byte() % 8 != 0)
        creator.setRailCurve(hostCurves.back());
    for (std::size_t i = in.index(4); i > 0; --i) {
        hostCurves.push_back(chain(in, 4));
        creator.setProfileCurve(hostCurves.back(), in.byte() % 2 == 0, maybePoint(in));
    }
    switch (in.byte() % 4) {
    case 0:
        hostCurves.push_back(chain(in, 3));
        creator.setTargetCurve(hostCurves.back());
        break;
    case 1: {
        // Target and base surfaces are not part of the fingerprint, which covers curves only.
        ListOfQEL_Surface3d_ptr targets;
        for (std::size_t k = in.index(3); k > 0; --k)
            targets.Append(decodeSurface(in));
        creator.setTargetSurface(targets);
        break;
    }
    default:
        break;
    }
    if (in.byte() % 2 == 0) {
        ListOfQEL_Surface3d_ptr bases;
        for (std::size_t k = in.index(3); k > 0; --k)
            bases.Append(decodeSurface(in));
        creator.setBaseSurface(bases);
    }
    creator.setProfileTravel(static_cast<QEL_ProfileSurfaceCreator::ProfileTravelType>(in.index(26)));
    creator.setProfileTransition(static_cast<QEL_ProfileSurfaceCreator::ProfileTransitionType>(in.index(5)));
    creator.setBaseVector(vector(in));
    creator.setRotationAxis(vector(in));
    creator.setProfilePoint(maybePoint(in));
    creator.setProfileScalingFlag(in.byte() % 2 == 0);
    creator.setProfileScalingDimension(in.smallInt(-1, 3));
    creator.setEndLimits(in.byte() % 2 == 0, in.byte() % 2 == 0);
    if (in.byte() % 2 == 0) {
        const QEL_3dPoint limits[2] = {maybePoint(in), maybePoint(in)};
        creator.setLimits(limits);
    }
    // Taken after all the setters, so the comparison spans init, the queries, run and reset.
    const std::vector<double> before = fingerprint(hostCurves);
    // Skipped half the time, so that the queries below also run on a creator that was never
    // initialised.
    if (in.byte() % 2 == 0)
        checkInit(creator);
    checkQueries(creator, in);
    checkInit(creator);
    checkQueries(creator, in);
    // Few spans keep a run of the approximation short.
    creator.setLimitNSegments(1 + in.index(16), 0);
    creator.run();
    // With the pieces gone, the queries that follow must leave the marker frame alone whenever
    // they fail.
    if (in.byte() % 4 == 0) {
        creator.reset();
        FUZZ_CHECK(creator.getPieces().size() == 0 && creator.getProfileCurves().size() == 0);
        checkQueries(creator, in);
    }
    const std::vector<double> after = fingerprint(hostCurves);
    // Tested first, because the loop indexes both lists with the same counter.
    FUZZ_CHECK(after.size() == before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        FUZZ_CHECK(same(after[i], before[i]));
    return 0;
}
