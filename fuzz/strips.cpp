// Cylinder strips on open cubics and closed polylines with random vectors, cross directions and
// edits. The cross directions stay ascending inside the domain; an evaluation either succeeds
// with finite numbers (when the input was tame) or fails with its record reset; an edit that is
// refused leaves the directions and the domain exactly as they were.
#include "FuzzInput.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/CylinderStrip.h"

#include <cmath>
#include <vector>

namespace {
// Shared by the whole run: value() clears it, and checkEvaluation() asks for finite results only
// while it is still set.
bool tame = true;

// One number that is not finite, beyond 1e6 or closer to zero than 1e-6 marks the rest of the run
// as not tame. Zero itself is fine. The number is returned unchanged in either case.
double value(FuzzInput& in)
{
    const double v = in.number();
    if (!std::isfinite(v) || std::fabs(v) > 1e6 || (v != 0.0 && std::fabs(v) < 1e-6))
        tame = false;
    return v;
}

// Grid values only, for the curve, so that it stays valid.
double grid(FuzzInput& in)
{
    // Gives multiples of 1/16 from -8 (byte 0) to 7.9375 (byte 255), which a double holds exactly.
    return (static_cast<int>(in.byte()) - 128) / 16.0;
}

QEL_Curve3d_ptr makeCurve(FuzzInput& in, bool closed)
{
    QEL_ListOfDouble values;
    QEL_ListOfSizeType mult;
    const size_t spans = 1 + in.index(4);
    const size_t degree = closed ? 1 : 3;
    for (size_t i = 0; i <= spans; ++i) {
        values.Append(static_cast<double>(i) / static_cast<double>(spans));
        // End knots get the full multiplicity and inner knots 1. A cubic with 2 spans has
        // multiplicities 3, 1, 3 and so 2 + 3 = 5 control points.
        mult.Append(i == 0 || i == spans ? degree : 1);
    }
    const QEL_KnotVector kv(degree, values, mult);
    ListOfQEL_3dPoint q(kv.getControlPointCount());
    // The x coordinate is the index plus an offset from -1 to just under 1, so the points advance
    // along x on the whole, though neighbours may meet or swap.
    for (size_t i = 0; i < kv.getControlPointCount(); ++i)
        q.Append(QEL_3dPoint(static_cast<double>(i) + grid(in) / 8, grid(in), grid(in)));
    // Copying the first point closes the polyline exactly, with no rounding gap at the seam.
    if (closed)
        q.End() = q.Start();
    QEL_Curve3d_ptr curve;
    curve.Create(new QEL_NurbsCurve3d(kv, &q, nullptr));
    return curve;
}

// Holds its own copies of the strip's state, so it still shows the old values after an edit.
struct Snapshot {
    std::vector<double> parameters;
    std::vector<QEL_3dVector> firsts;
    QEL_Interval domain;
};

Snapshot snapshot(QEL_Strip const& s)
{
    Snapshot r;
    r.parameters = s.getCrossDirectionParameters().Vector();
    // A direction without a first derivative is recorded as Unset, which keeps firsts in step with
    // the directions.
    for (size_t i = 0; i < s.getCrossDirections().size(); ++i)
        r.firsts.push_back(s.getCrossDirections()[i].getDerivativeDepth() >= 1 ? s.getCrossDirections()[i].Derivative(1)
                                                                               : QEL_3dVector::Unset);
    r.domain = s.getDomain();
    return r;
}

// Compares bits instead of values: a NaN that was kept counts as unchanged, and 0.0 turned into
// -0.0 counts as a change.
bool same(Snapshot const& a, Snapshot const& b)
{
    if (a.parameters.size() != b.parameters.size() || !sameBits(a.domain, b.domain))
        return false;
    for (size_t i = 0; i < a.parameters.size(); ++i)
        if (!sameBits(a.parameters[i], b.parameters[i]) || !sameBits(a.firsts[i], b.firsts[i]))
            return false;
    return true;
}

void checkDirections(QEL_Strip const& s)
{
    QEL_ListOfDouble const& p = s.getCrossDirectionParameters();
    FUZZ_CHECK(p.size() == s.getCrossDirections().size());
    const QEL_Interval d = s.getDomain();
    for (size_t i = 0; i < p.size(); ++i) {
        FUZZ_CHECK(std::isfinite(p[i]));
        // The tolerance grows with the size of the domain ends: on [0, 1000] it is 1e-9 * 1001,
        // about 1e-6. Equal neighbours are allowed below, so two directions may share a parameter.
        FUZZ_CHECK(d.contains(p[i], 1e-9 * (1.0 + std::fabs(d.getMax()) + std::fabs(d.getMin()))));
        if (i > 0)
            FUZZ_CHECK(p[i - 1] <= p[i]);
    }
}

bool finiteVector(QEL_3dVector const& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void checkEvaluation(QEL_Strip const& s, double t, size_t depth, QEL_LimitSide side)
{
    QEL_Surface3dPoint p;
    if (s.evalStripSurfacePointAt(t, p, depth, side)) {
        // Outside the domain, or after an extreme number, success alone is enough and the values
        // may be anything.
        if (tame && s.getDomain().contains(t, false)) {
            FUZZ_CHECK(finiteVector(p.Position() - QEL_3dPoint(0, 0, 0)));
            // Order k has k + 1 partial derivatives; for k = 2 the inner loop visits (0, 2), (1,
            // 1) and (2, 0).
            for (size_t k = 1; k <= static_cast<size_t>(p.getDerivativeDepth()); ++k)
                for (size_t i = 0; i <= k; ++i)
                    FUZZ_CHECK(finiteVector(p.Derivative(i, k - i)));
        }
    } else {
        // The reset to -1 is required just for a valid strip and a parameter inside its domain.
        // The cross curve check below has no such exception.
        FUZZ_CHECK(p.getDerivativeDepth() == -1 || !s.isValid() || !s.getDomain().contains(t, false));
    }
    QEL_Curve3dPoint c(2);
    if (!s.evalCrossCurvePointAt(t, c, depth, side))
        FUZZ_CHECK(c.getDerivativeDepth() == -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The fuzzer calls this function many times in one process, so a flag cleared by an earlier
    // input must be set again.
    tame = true;
    const bool closed = in.byte() % 4 == 0;
    QEL_CylinderStrip strip(makeCurve(in, closed), QEL_3dVector(value(in), value(in), value(in)));
    strip.setForceOrthogonalBase(in.byte() % 2 == 0);
    for (int step = 0; step < 24 && !in.empty(); ++step) {
        const Snapshot before = snapshot(strip);
        const QEL_Interval d = strip.getDomain();
        // The coordinate runs from -0.5 to about 1.49, so t can fall up to half a domain length
        // outside. Byte 64 gives the start, 128 the middle and 192 the end.
        const double t = d.isValid() ? d.getValueAtBarycentricCoordinate(grid(in) / 8 + 0.5) : 0.0;
        // Stays false for edits whose refusal is not compared with the snapshot.
        bool refusable = false;
        bool ok = true;
        switch (in.byte() % 10) {
        case 0:
        case 1: {
            QEL_Curve3dPoint dir(QEL_3dPoint(0, 0, 0), QEL_3dVector(value(in), value(in), value(in)),
                                 QEL_3dVector(grid(in), grid(in), grid(in)));
            strip.setCrossDirection(dir, in.byte() % 3 == 0 ? value(in) : t);
            break;
        }
        case 2:
            strip.setCrossDirection(QEL_Curve2dPoint(QEL_2dPoint(0, 0), QEL_2dVector(value(in), value(in))), t);
            break;
        case 3:
            refusable = true;
            ok = strip.removeCrossDirection(in.byte() % 2 ? t : value(in));
            break;
        case 4: {
            refusable = true;
            // The two ends are drawn in no particular order, so trim may get a decreasing
            // interval.
            const double a = in.byte() % 2 ? t : value(in);
            const double b = d.isValid() ? d.getValueAtBarycentricCoordinate(grid(in) / 8 + 0.5) : value(in);
            ok = strip.trim(QEL_Interval(a, b));
            break;
        }
        case 5:
            refusable = true;
            // The absolute values move each end outwards or leave it in place, by at most 8.
            ok = strip.extend(QEL_Interval(d.getMin() - std::fabs(grid(in)), d.getMax() + std::fabs(grid(in))));
            break;
        case 6:
            refusable = true;
            ok = strip.revert();
            break;
        case 7: {
            refusable = true;
            const double a = value(in);
            // The second draw is a length that may be zero or negative, so empty and decreasing
            // domains are offered too.
            ok = strip.setDomain(QEL_Interval(a, a + value(in)));
            break;
        }
        case 8:
            if (closed) {
                // A seam that lands elsewhere is reported after the curve moved: not a refusal.
                strip.shiftSeam(t, in.byte() % 2 == 0, 1e-9, 1e-9);
            } else {
                strip.resetCrossDirection();
            }
            break;
        default:
            checkEvaluation(strip, in.byte() % 4 == 0 ? value(in) : t, in.index(6),
                            in.byte() % 2 ? QEL_LIMIT_FROM_ABOVE : QEL_LIMIT_FROM_BELOW);
            break;
        }
        if (refusable && !ok)
            FUZZ_CHECK(same(before, snapshot(strip)));
        // An invalid strip is exempt from the direction checks, but the loop goes on editing it.
        if (strip.isValid())
            checkDirections(strip);
    }
    // Evaluates the final state once more at mid-domain, so that the result of the last edits is
    // used even if no evaluation step followed them.
    if (strip.isValid())
        checkEvaluation(strip, strip.getDomain().getMid(), 4, QEL_LIMIT_FROM_BELOW);
    return 0;
}
