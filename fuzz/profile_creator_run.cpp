// Profile surface creator runs from the fuzzer's bytes: sweeps of joined rails and profiles in
// the travel types without targets and with a target curve, with random approximation settings
// (tolerances, degrees, segment counts and limits, split and force flags, short edges, equal
// spacing, input parameterisation, knot merging). A false run leaves no results; a true one
// files valid NURBS surfaces with finite control points; only the creator's codes 2 to 15 appear
// and the result deviation is finite and not negative.
#include "FuzzGeometry.h"
#include "FuzzInput.h"
#include "FuzzProfileInputs.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/ProfileSurfaceCreator.h"

#include <cmath>

namespace {

using Creator = QEL_ProfileSurfaceCreator;

double approxTolerance(FuzzInput& in)
{
    switch (in.byte() % 6) {
    case 0:
        return 0.0;
    case 1:
        return in.number();
    default:
        return std::pow(10.0, -1.0 - in.index(5));
    }
}

void configure(Creator& c, FuzzInput& in)
{
    c.setDeviationTolerance(approxTolerance(in));
    c.setProfileDeviationTolerance(in.byte() % 3 == 0 ? approxTolerance(in) : 0.0);
    c.setTargetDeviationTolerance(in.byte() % 3 == 0 ? approxTolerance(in) : 0.0);
    if (in.byte() % 3 == 0)
        c.setParameterization(in.index(7), in.index(5), in.index(6), in.index(4));
    if (in.byte() % 4 == 0)
        c.setMaxNSegments(in.index(10), in.index(4));
    c.setLimitNSegments(1 + in.index(14), in.index(4));
    c.setSplitAtLinks(in.byte() % 2 == 0, in.byte() % 2 == 0);
    c.setForceSplitting(in.byte() % 2 == 0, in.byte() % 2 == 0);
    if (in.byte() % 3 == 0)
        c.setShortEdgeTolerance(in.byte() % 4 == 0 ? in.number() : 0.01 * (1 + in.index(50)));
    c.setAddEquallySpacedKnots(in.byte() % 3 == 0);
    c.setIgnoreInputKnots(in.byte() % 4 == 0);
    c.setForceC1Approximation(in.byte() % 3 == 0);
    c.setG1Linkage(in.byte() % 3 == 0);
    c.setAvoidMultipleKnots(in.byte() % 2 == 0, in.byte() % 2 == 0);
    if (in.byte() % 3 == 0)
        c.setKnotMerging(true, in.byte() % 4 == 0 ? in.number() : 0.05 * in.index(8));
    c.setTouchCurveCreation(in.byte() % 2 == 0);
    c.setTargetTouchCurveCreation(in.byte() % 2 == 0);
}

bool finiteNet(QEL_NurbsSurface3d const& s)
{
    const std::size_t nu = s.getControlPointCount(QEL_PARAM_U);
    const std::size_t nv = s.getControlPointCount(QEL_PARAM_V);
    for (std::size_t i = 0; i < nu; ++i) {
        for (std::size_t j = 0; j < nv; ++j) {
            QEL_3dPoint p;
            if (!s.getControlPoint(i, j, p) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
        }
    }
    return true;
}

void checkRun(Creator& c)
{
    const bool ok = c.run();
    ListOfQEL_Surface3d_ptr const results = c.getResult();
    QEL_ListOfInt const& codes = c.getProgressInfo();
    for (std::size_t i = 0; i < codes.size(); ++i)
        FUZZ_CHECK(codes[i] >= 2 && codes[i] <= 15);
    const double deviation = c.getResultDeviation(nullptr, nullptr);
    FUZZ_CHECK(std::isfinite(deviation) && deviation >= 0.0);
    if (!ok) {
        FUZZ_CHECK(results.size() == 0);
        FUZZ_CHECK(c.getResultTouchCurves().size() == 0);
        FUZZ_CHECK(c.getResultTargetTouchCurves().size() == 0);
        return;
    }
    FUZZ_CHECK(results.size() > 0);
    for (std::size_t k = 0; k < results.size(); ++k) {
        FUZZ_CHECK(results[k].IsValid() && results[k]->isValid());
        const QEL_NurbsSurface3d_ptr s(results[k]);
        FUZZ_CHECK(s.IsValid() && finiteNet(*s));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    Creator creator;
    if (in.byte() % 4 == 0)
        creator.setRailCurveTolerances(tolerance(in, 0.01), tolerance(in, 0.008726646259971648));
    if (in.byte() % 4 == 0)
        creator.setOriginalParameterization(in.byte() % 2 == 0, in.byte() % 2 == 0);
    creator.setRailCurve(chain(in, 4));
    for (std::size_t i = 1 + in.index(2); i > 0; --i)
        creator.setProfileCurve(chain(in, 3), in.byte() % 2 == 0, maybePoint(in));
    const int travel = static_cast<int>(in.index(8));
    if (travel == Creator::Curve || travel == Creator::CurveAxis)
        creator.setTargetCurve(chain(in, 3));
    creator.setProfileTravel(static_cast<Creator::ProfileTravelType>(travel));
    creator.setProfileTransition(static_cast<Creator::ProfileTransitionType>(in.index(4)));
    creator.setBaseVector(vector(in));
    creator.setRotationAxis(vector(in));
    if (in.byte() % 3 == 0) {
        const QEL_3dPoint limits[2] = {maybePoint(in), maybePoint(in)};
        creator.setLimits(limits);
    }
    configure(creator, in);
    checkRun(creator);
    if (in.byte() % 3 == 0) {
        // A second run starts again from the inputs.
        configure(creator, in);
        checkRun(creator);
    }
    return 0;
}
