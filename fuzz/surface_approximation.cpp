// The surface approximation and smoothing operators on surfaces and settings from the fuzzer's
// bytes: odd sides, unset and odd ranges, wrong-size weights, knot vectors with breaks. Nothing may
// crash; a held result is a valid NURBS surface with finite control points; run answers whether a
// result is held, and a run that keeps the earlier result object keeps its deviation; the input
// is never edited; smoothing keeps the initial surface's knot vectors, and blend(0) is the initial
// surface; the surface utility's smoothing keeps knot vectors and, when asked, boundary rows. A
// measured run follows: a fit linear in v (of an input linear in v or not) reports at least the
// largest distance of the result from the input that a brute-force search finds (closest points
// of a grid of result samples), less ten percent.
#include "FuzzInput.h"
#include "FuzzKnots.h"
#include "FuzzSurfaceNets.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/SurfaceApproxOperator.h"
#include "qel/operators/SurfaceSmoothOperator.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/SurfaceUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Only 0 and 1 are real directions; the draws around them send each setter values it has to cope
// with.
QEL_ParamDirection direction(FuzzInput& in) { return static_cast<QEL_ParamDirection>(in.smallInt(-2, 2)); }
QEL_SurfaceSide side(FuzzInput& in) { return static_cast<QEL_SurfaceSide>(in.smallInt(-2, 5)); }

// Knot vectors with breaks, kept small enough for the nets to stay cheap.
QEL_KnotVector smallKnots(FuzzInput& in, bool wild)
{
    // Vectors with more than 12 control points are replaced by a clamped one with 4, which is
    // enough for degrees up to 3. The cap bounds each net at 12 by 12.
    QEL_KnotVector kv = knotsWithBreaks(in, wild);
    return kv.getControlPointCount() <= 12 ? kv : QEL_KnotVector(1 + in.index(3), 4, QEL_Interval::Unit, true);
}

QEL_NurbsSurface3d_ptr surface(FuzzInput& in, bool wild, QEL_KnotVector const& ku, QEL_KnotVector const& kv)
{
    // Decided once per surface, because the constructor has to know it and weights are set below
    // only on a rational surface.
    const bool rational = in.byte() % 4 == 0;
    QEL_NurbsSurface3d_ptr s;
    s.Create(new QEL_NurbsSurface3d(ku, kv, rational));
    const size_t nu = ku.getControlPointCount(), nv = kv.getControlPointCount();
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            // Mostly a graph over the parameter grid, so that fits are meaningful.
            const QEL_3dPoint p(static_cast<double>(i) + (in.byte() % 4 == 0 ? draw(in, wild) : 0.0),
                                static_cast<double>(j) + (in.byte() % 4 == 0 ? draw(in, wild) : 0.0), draw(in, wild));
            s->setControlPoint(i, j, p);
            // Ordinary weights are positive quarters starting at 0.25. A raw weight, which may be
            // zero, negative or not finite, needs a wild run as well.
            if (rational)
                s->setControlWeight(i, j, wild && in.byte() % 8 == 0 ? in.number() : 0.25 + in.index(16) / 4.0);
        }
    // Now and then closed in u: the last row on the first.
    if (in.byte() % 4 == 0 && nu > 2)
        for (size_t j = 0; j < nv; ++j) {
            // This copies row 0 onto the last row. The test nu > 2 matters: with two rows the copy
            // would collapse the surface onto a single row.
            QEL_3dPoint first;
            s->getControlPoint(0, j, first);
            s->setControlPoint(nu - 1, j, first);
        }
    return s;
}

// The list may be empty, unsorted or hold duplicates, and its values are not tied to any knot
// domain.
QEL_ListOfDouble parameters(FuzzInput& in, bool wild)
{
    QEL_ListOfDouble p;
    for (size_t k = in.index(4); k > 0; --k)
        p.Append(draw(in, wild));
    return p;
}

// Half the draws switch smoothing off with three zeros. In the others the first weight is always
// drawn, while the second and third are usually 0. fabs removes negative values but lets NaN
// through.
QEL_ApproxUtils::Weight weight(FuzzInput& in, bool wild)
{
    if (in.byte() % 2)
        return QEL_ApproxUtils::Weight(0.0, 0.0, 0.0);
    return QEL_ApproxUtils::Weight(std::fabs(draw(in, wild)), in.byte() % 4 ? 0.0 : std::fabs(draw(in, wild)),
                                   in.byte() % 4 ? 0.0 : std::fabs(draw(in, wild)));
}

// Bit for bit, so that NaN control points compare equal to themselves.
bool sameNet(MatrixOfQEL_3dPoint const& a, MatrixOfQEL_3dPoint const& b)
{
    if (a.rowCount() != b.rowCount() || a.columnCount() != b.columnCount())
        return false;
    for (size_t i = 0; i < a.rowCount(); ++i)
        for (size_t j = 0; j < a.columnCount(); ++j)
            if (!sameBits(a(i, j), b(i, j)))
                return false;
    return true;
}

// Values are compared bit for bit, so even a rounding difference in one knot counts as a change.
bool sameKnots(QEL_KnotVector const& a, QEL_KnotVector const& b)
{
    QEL_ListOfDouble ka, kb;
    a.getKnotValues(ka);
    b.getKnotValues(kb);
    return a.getDegree() == b.getDegree() && a.getControlPointCount() == b.getControlPointCount() &&
           sameElementBits(ka, kb);
}

// A result of finite inputs is finite; the short cut hands back an input as it is.
void checkResult(QEL_Surface3d_ptr const& result, bool finiteInputs)
{
    // The result must convert to a NURBS surface and be valid in each case. Inputs that are not
    // finite waive only the last check.
    const QEL_NurbsSurface3d_ptr nurbs(result);
    FUZZ_CHECK(nurbs.IsValid());
    FUZZ_CHECK(nurbs->isValid());
    FUZZ_CHECK(!finiteInputs || finiteNet(*nurbs));
}

void configure(FuzzInput& in, bool wild, QEL_SurfaceApproxOperator& op, QEL_NurbsSurface3d_ptr const& input)
{
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        // Kind 0 asks for the input's own knot vector, so with both directions drawing it the
        // target has the input's knots. Kind 1 uses a random direction, which may be invalid or
        // the other one, and can leave dir without a new knot vector.
        const uint8_t kind = in.byte() % 4;
        if (kind == 0)
            op.setKnotVector(dir, input->getKnotVector(dir));
        else if (kind == 1)
            op.setKnotVector(direction(in), smallKnots(in, wild));
        else
            op.setKnotVector(dir, smallKnots(in, wild));
    }
    // The settings come in random order and may repeat, in which case the later one overwrites the
    // earlier. Whatever a pass does not touch carries over from the pass before.
    for (size_t k = in.index(6); k > 0; --k) {
        switch (in.byte() % 11) {
        case 0: op.setInputRange(direction(in), QEL_Interval(draw(in, wild), draw(in, wild))); break;
        case 1: op.setInputRange(direction(in), QEL_Interval()); break;
        case 2: op.setInterpolationParameters(direction(in), parameters(in, wild)); break;
        case 3: op.setCyclic(direction(in), in.byte() % 2 == 0); break;
        case 4: {
            // The size is drawn without looking at the knot vectors, so it seldom fits the
            // result's net and may be zero in either direction.
            QEL_MatrixOfDouble w(in.index(14), in.index(14));
            w.SetAll(wild && in.byte() % 4 == 0 ? in.number() : 0.5 + in.index(4) / 2.0);
            op.setControlPointWeights(w);
            break;
        }
        case 5:
            op.setDiscMethod(direction(in), static_cast<QEL_ApproxUtils::DiscretisationMethod>(in.smallInt(-1, 10)),
                             draw(in, wild));
            break;
        case 6: op.setDivisions(direction(in), in.index(3)); break;
        case 7: op.setSmoothingWeights(direction(in), weight(in, wild)); break;
        case 8: op.setPreserveBorder(side(in), in.byte() % 2 == 0); break;
        case 9: op.setPreserveBorderTangent(side(in), in.byte() % 2 == 0); break;
        default: op.setPreserveTangentParameters(direction(in), parameters(in, wild)); break;
        }
    }
    // These four are set on each call, so unlike the settings in the loop they never carry over
    // from an earlier pass.
    op.setForceApproximation(in.byte() % 2 == 0);
    op.setIterations(in.index(3));
    op.setCompensation(in.byte() % 4 == 0);
    op.setDeviationEvaluation(in.byte() % 2 == 0);
}

void fuzzApproximation(FuzzInput& in)
{
    const bool wild = in.byte() % 4 == 0;
    const QEL_NurbsSurface3d_ptr input = surface(in, wild, smallKnots(in, wild), smallKnots(in, wild));
    MatrixOfQEL_3dPoint before;
    input->getControlPoints(before);
    QEL_SurfaceApproxOperator op;
    // One run in eight leaves the operator without an input. It can then hold no result, so run
    // has to answer false in both passes.
    if (in.byte() % 8 != 0)
        op.setInputSurface(QEL_Surface3d_ptr(input));
    for (int pass = 0; pass < 2; ++pass) {
        // The result and its deviation are read before configure, so the comparison below also
        // notices a setter that disturbs them, not just a run that does.
        const QEL_Surface3d_ptr earlier = op.getResult();
        QEL_3dPoint p0;
        const double d0 = op.getResultDeviation(&p0, nullptr, nullptr, nullptr);
        configure(in, wild, op, input);
        const bool ran = op.run();
        // Together with the next check this means that once a result is held, run has to keep
        // answering true. If pass 0 succeeds and pass 1 answers false, the handle in earlier is
        // not null and the check fails.
        FUZZ_CHECK(ran == op.getResult().IsValid());
        if (!ran)
            FUZZ_CHECK(earlier.IsNull());
        if (ran)
            checkResult(op.getResult(), finiteNet(*input));
        QEL_3dPoint p1;
        const double d1 = op.getResultDeviation(&p1, nullptr, nullptr, nullptr);
        // The earlier result object kept: its deviation too (a short cut that hands back the input
        // again is a new result).
        if (earlier.IsValid() && op.getResult().DataPtr() == earlier.DataPtr() && earlier.DataPtr() != input.DataPtr())
            FUZZ_CHECK(sameBits(d0, d1) && sameBits(p0, p1));
        // Written as a negation so that NaN passes; d1 >= 0.0 would reject it.
        FUZZ_CHECK(!(d1 < 0.0));
    }
    MatrixOfQEL_3dPoint after;
    input->getControlPoints(after);
    FUZZ_CHECK(sameNet(after, before));
}

void fuzzSpans(FuzzInput& in)
{
    const bool wild = in.byte() % 4 == 0;
    const QEL_NurbsSurface3d_ptr s = surface(in, wild, smallKnots(in, wild), smallKnots(in, wild));
    // addSegments edits the surface behind s, so the reference for the comparison has to be a
    // separate object made before the call.
    const QEL_NurbsSurface3d copy(*s);
    const QEL_ParamDirection dir = direction(in);
    const size_t count = in.index(12);
    const bool valid = s->isValid();
    // The span count is asked only of a valid surface in a real direction; dir may be -2, -1 or 2
    // here.
    const size_t spans = valid && (dir == 0 || dir == 1) ? s->getSpanCount(dir) : 0;
    const bool ok = QEL_SurfaceApproxOperator::addSegments(count, dir, s);
    // A refusal must leave control points and both knot vectors untouched. A success must add
    // exactly the number asked for: 2 spans and a count of 3 give 5.
    if (!ok) {
        MatrixOfQEL_3dPoint a, b;
        s->getControlPoints(a);
        copy.getControlPoints(b);
        FUZZ_CHECK(sameNet(a, b) && sameKnots(s->getKnotVector(QEL_PARAM_U), copy.getKnotVector(QEL_PARAM_U)) &&
                   sameKnots(s->getKnotVector(QEL_PARAM_V), copy.getKnotVector(QEL_PARAM_V)));
    } else if (count > 0) {
        FUZZ_CHECK(s->getSpanCount(dir) == spans + count);
    }
}

void fuzzSmoothing(FuzzInput& in)
{
    const bool wild = in.byte() % 4 == 0;
    const QEL_KnotVector ku = smallKnots(in, wild), kv = smallKnots(in, wild);
    const QEL_NurbsSurface3d_ptr initial = surface(in, wild, ku, kv);
    MatrixOfQEL_3dPoint before;
    initial->getControlPoints(before);
    QEL_SurfaceSmoothOperator op;
    // One run in sixteen passes no initial surface. The local handle stays valid, so the checks
    // further down still have something to compare with.
    op.setInitialSurface(in.byte() % 16 == 0 ? QEL_Surface3d_ptr() : QEL_Surface3d_ptr(initial));
    // Becomes false as soon as either surface has a control point that is not finite, since both
    // feed the result that checkResult judges.
    bool finite = finiteNet(*initial);
    if (in.byte() % 3 == 0) {
        // The edited surface shares the knot vector in v but only half the time the one in u, so a
        // mismatch between edited and initial surface occurs as well.
        const QEL_NurbsSurface3d_ptr edited = surface(in, wild, in.byte() % 2 ? ku : smallKnots(in, wild), kv);
        finite = finite && finiteNet(*edited);
        op.setInputSurface(QEL_Surface3d_ptr(edited));
    }
    for (size_t k = in.index(6); k > 0; --k) {
        switch (in.byte() % 6) {
        case 0: {
            QEL_ListOfSizeType rows;
            // Row indices are drawn up to 15 while no net has more than 12 rows, so some lie
            // outside; the same row may also be listed twice.
            for (size_t r = in.index(4); r > 0; --r)
                rows.Append(in.index(16));
            op.setIndices(direction(in), rows);
            break;
        }
        case 1: op.setSmoothingWeights(direction(in), weight(in, wild)); break;
        case 2: op.setPreserveBorder(side(in), in.byte() % 2 == 0); break;
        case 3: op.setPreserveBorderTangent(side(in), in.byte() % 2 == 0); break;
        case 4: op.setKeepControlPoints(in.byte() % 2 == 0); break;
        default: op.setBorderInfluence(in.byte() % 2 ? 1.0 : draw(in, wild)); break;
        }
    }
    op.setDeviationEvaluation(in.byte() % 2 == 0);
    const bool ran = op.run();
    FUZZ_CHECK(ran == op.getResult().IsValid());
    if (ran) {
        checkResult(op.getResult(), finite);
        const QEL_NurbsSurface3d_ptr result(op.getResult());
        // The counts are compared with the initial surface even if an edited one with another knot
        // vector was set.
        FUZZ_CHECK(result->getControlPointCount(QEL_PARAM_U) == ku.getControlPointCount());
        FUZZ_CHECK(result->getControlPointCount(QEL_PARAM_V) == kv.getControlPointCount());
    }
    MatrixOfQEL_3dPoint after;
    initial->getControlPoints(after);
    FUZZ_CHECK(sameNet(after, before));

    // The surface utility's smoothing: knot vectors kept, the boundary rows too when asked.
    QEL_NurbsSurface3d_ptr smoothed = initial;
    const bool border = in.byte() % 2 == 0;
    if (QEL_SurfaceUtils::smoothSurface(smoothed, border, draw(in, wild))) {
        FUZZ_CHECK(smoothed.IsValid() && smoothed->isValid());
        FUZZ_CHECK(sameKnots(smoothed->getKnotVector(QEL_PARAM_U), ku) &&
                   sameKnots(smoothed->getKnotVector(QEL_PARAM_V), kv));
        MatrixOfQEL_3dPoint s;
        smoothed->getControlPoints(s);
        FUZZ_CHECK(s.rowCount() == before.rowCount() && s.columnCount() == before.columnCount());
        // Boundary points are compared bit for bit only if the surface is still rational, or still
        // not, as before. A change between the two forms waives this check.
        const bool restored = border && smoothed->isRational() == initial->isRational();
        for (size_t i = 0; restored && i < s.rowCount(); ++i)
            for (size_t j = 0; j < s.columnCount(); ++j)
                if (i == 0 || j == 0 || i + 1 == s.rowCount() || j + 1 == s.columnCount())
                    FUZZ_CHECK(sameBits(s(i, j), before(i, j)));
    }
    // smoothed started as a second handle on the initial surface. This second comparison shows
    // that smoothSurface put a new surface behind its handle instead of editing the shared one.
    initial->getControlPoints(after);
    FUZZ_CHECK(sameNet(after, before));

    // Half the draws use exactly 0, the one factor whose outcome is known in advance and can be
    // checked point by point.
    const double factor = in.byte() % 2 ? 0.0 : draw(in, wild);
    const bool blended = op.blend(factor);
    FUZZ_CHECK(blended == op.getBlendResult().IsValid());
    if (blended) {
        // A blend may succeed only if the smoothing run did, as there is otherwise no result to
        // blend towards.
        FUZZ_CHECK(ran);
        checkResult(op.getBlendResult(), finite);
        // At factor 0 the blend has to give back the initial net up to rounding. The tolerance
        // grows with the distance from the origin: a point 9 away may be off by 1e-11. Rational
        // surfaces are left out of this comparison.
        if (factor == 0.0 && !initial->isRational()) {
            MatrixOfQEL_3dPoint b;
            QEL_NurbsSurface3d_ptr(op.getBlendResult())->getControlPoints(b);
            FUZZ_CHECK(b.rowCount() == before.rowCount() && b.columnCount() == before.columnCount());
            for (size_t i = 0; i < b.rowCount(); ++i)
                for (size_t j = 0; j < b.columnCount(); ++j)
                    FUZZ_CHECK((b(i, j) - before(i, j)).Length() <=
                               1e-12 * (1.0 + (before(i, j) - QEL_3dPoint::Origin).Length()));
        }
    }
}

} // namespace

void fuzzLinearDeviation(FuzzInput& in)
{
    // The input has degree 1 or 2 in v, while the target below always has degree 1 there. So both
    // an input that is linear in v and one that has to be flattened occur.
    const size_t pu = 1 + in.index(3), pv = in.byte() % 2 == 0 ? 1 : 2;
    const QEL_NurbsSurface3d_ptr input =
        surface(in, false, QEL_KnotVector(pu, pu + 1 + in.index(4), QEL_Interval::Unit, true),
                QEL_KnotVector(pv, pv + 1 + in.index(4), QEL_Interval::Unit, true));
    QEL_SurfaceApproxOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(input));
    op.setDeviationEvaluation(true);
    const size_t qu = 1 + in.index(3);
    op.setKnotVector(QEL_PARAM_U, QEL_KnotVector(qu, qu + 1 + in.index(5), QEL_Interval::Unit, true));
    op.setKnotVector(QEL_PARAM_V, QEL_KnotVector(1, 2 + in.index(5), QEL_Interval::Unit, true));
    // A refused fit has no deviation to compare, so it ends the test without counting as a
    // failure.
    if (!op.run())
        return;
    const QEL_Surface3d_ptr result = op.getResult();
    const double reported = op.getResultDeviation(nullptr, nullptr, nullptr, nullptr);
    double brute = 0;
    // Dividing by 20 covers [0, 1] with both ends, which is the full domain because the knot
    // vectors above are built on the unit interval. That makes 441 samples.
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            QEL_3dPoint foot;
            QEL_2dPoint uv;
            double dist = 0;
            // The distance goes from a result sample to its closest point on the input, not to the
            // input at the same parameters, so a mere shift of the parameterisation does not count
            // as deviation.
            QEL_DistUtils::closestPoint(result->getPointAt(i / 20.0, j / 20.0), QEL_Surface3d_ptr(input), foot, &uv,
                                        &dist, nullptr);
            // Distances that are not finite are dropped, so that one failed search cannot decide
            // the maximum.
            if (std::isfinite(dist))
                brute = std::max(brute, dist);
        }
    // A finite set of samples can miss the worst spot, so brute is a lower bound and only this
    // direction can be checked. A reported 0.5 allows up to 0.55; the 1e-9 leaves room for
    // rounding when the reported value is 0.
    FUZZ_CHECK(brute <= 1.1 * reported + 1e-9);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // Approximation takes two of the four remainders, and so half of the inputs.
    switch (in.byte() % 4) {
    case 0:
    case 1: fuzzApproximation(in); break;
    case 2: fuzzSpans(in); break;
    default: fuzzSmoothing(in); break;
    }
    // Runs after each of the tests above, on the bytes that they left over.
    fuzzLinearDeviation(in);
    return 0;
}
