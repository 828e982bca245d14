/*
 * Builds one common knot vector for several chains and prepares working curves on it before the
 * fit. The steps share the state in Run and depend on their order: each chain's knots are gathered
 * into K, coupled places are found in C, and couplings or a length-like measure bring the chains'
 * parameters into line. The knots are then merged, adapted to a leading chain, to split knots and
 * to segment counts, and the working curves in W are re-parameterised where the merge moved knots.
 * K, S and W describe the same chain, so a step that changes one parameter has to carry the others
 * along.
 */
#include "qel/operators/detail/ChainApproximationRun.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "qel/curves/CurveOnCurve3d.h"
#include "qel/curves/detail/AngleSweep.h"
#include "qel/math/BoundingBox.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/detail/ChainCoupling.h"
#include "qel/operators/detail/KnotVectorServices.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace qel_detail {

namespace {

// Tells whether a method spreads parameters by a quantity measured along the curve. For the other
// methods measureReparameterisation leaves the chains' parameters as they are.
bool measured(QEL_ApproxUtils::DiscretisationMethod m)
{
    return m == QEL_ApproxUtils::RelativeArcLength || m == QEL_ApproxUtils::RelativeFlexure ||
           m == QEL_ApproxUtils::ConstantULines || m == QEL_ApproxUtils::ConstantVLines ||
           m == QEL_ApproxUtils::ArcLengthFlexureMixture;
}

// Turns a relative share v of the measured quantity back into a parameter of c, undoing the step
// that measureReparameterisation takes for the knots. Methods without a case of their own are
// handled by arc length.
double paramOfRelative(QEL_ApproxUtils::DiscretisationMethod m, double weight, QEL_Curve3d_ptr const& c, double v)
{
    switch (m) {
    case QEL_ApproxUtils::RelativeFlexure:
        return QEL_MeasureUtils::getParamOfRelFlexure(c, v, nullptr, 0.0017453292519943296);
    case QEL_ApproxUtils::ArcLengthFlexureMixture:
        return QEL_MeasureUtils::getParamOfRelMixture(weight, c, v, nullptr, 0.001, 0.0017453292519943296);
    case QEL_ApproxUtils::ConstantULines:
        return QEL_MeasureUtils::getParamOfRelParGrowth(QEL_PARAM_U, c, v, nullptr);
    case QEL_ApproxUtils::ConstantVLines:
        return QEL_MeasureUtils::getParamOfRelParGrowth(QEL_PARAM_V, c, v, nullptr);
    default:
        return QEL_MeasureUtils::getParamOfRelArcLength(c, v, nullptr, 0.001);
    }
}

} // namespace

// Non-finite entries are tested first, and the negated comparison also rejects equal neighbours:
// 0, 0.5, 0.5 fails. Lists with fewer than two values fail too, so a true result guarantees at
// least one span.
bool strictlyIncreasing(QEL_ListOfDouble const& v)
{
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (!isFiniteValue(v[k]) || (k > 0 && !(v[k] > v[k - 1])))
            return false;
    }
    return v.size() >= 2;
}

namespace {

// A knot vector from distinct values, or false when they cannot make one.
bool knotVectorOf(std::size_t degree, QEL_ListOfDouble const& values, QEL_ListOfSizeType const& multiplicities,
                  QEL_KnotVector& out)
{
    // The lists are checked before a knot vector is built from them. On a false result out is
    // untouched, so callers can simply keep what they had.
    if (!strictlyIncreasing(values) || values.size() != multiplicities.size())
        return false;
    QEL_KnotVector k(degree, values, multiplicities);
    if (!k.isValid(false))
        return false;
    out = k;
    return true;
}

} // namespace

void Run::chainKnotVectors()
{
    K.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        QEL_Curve3d_ptr const& c = in.chains[i];
        const QEL_KnotVector fit = c->getFitKnotVector();
        // Only degree and domain are kept here, so this chain brings no inner knots of its own to
        // the merge.
        if (o.ignoreInputKnots) {
            K[i] = QEL_KnotVector(fit.getDegree(), fit.getDomain());
            continue;
        }
        K[i] = fit;
        K[i].clampKnotVector(QEL_CURVE_BOTH_ENDS);
        K[i].removeTinySpans(10.0 * c->getParameterSnapTolerance());
        if (!o.skipPettySegments)
            continue;
        QEL_BoundingBox3d box;
        // The length 1.0 stands in when the chain has no usable box. Otherwise the limit passed on
        // is the larger of 100 tolerances and a twentieth of the diagonal: tolerance 0.01 and
        // diagonal 200 give max(1, 10) = 10.
        double g = 1.0;
        if (c->getBoundingBox(box) && !box.isEmpty() && isFiniteValue(box.getDiagonalLength()))
            g = 0.05 * box.getDiagonalLength();
        QEL_Curve3dApproxOperator::skipSegments(c, o.deviationTolerance, std::max(100.0 * o.deviationTolerance, g),
                                                o.keepLinkKnots, K[i]);
    }
}

// Fills C with one list of coupled parameters per chain, where entry k of each list belongs to the
// same coupling. Given points come first, then auto coupling, then matching split positions. When
// a source is found the lists are framed by the domain ends, so a size above 2 means an inner
// coupling; otherwise they stay empty.
void Run::coupling()
{
    C.RemoveAll(true);
    S.RemoveAll(true);
    S.resize(n);
    // The callback gets K by non-const reference and may change the knots too, so it has to run
    // before K is read below. S is resized again afterwards in case the callback left another
    // number of lists.
    if (in.splitParameters)
        in.splitParameters(K, S);
    S.resize(n);
    const bool given = o.couplingPoints.size() > 0 && o.couplingPoints[0].size() > 0;
    bool found = false;
    if (given && in.couplingParameters) {
        in.couplingParameters(K, C);
        found = true;
    } else if (o.autoCoupling && in.autoCoupling) {
        in.autoCoupling(C);
        found = true;
    }
    if (found && C.size() != n)
        C.resize(n);
    if (found && !blend()) {
        std::size_t k = 0;
        // A coupling survives only if it lies strictly inside the domain of each chain. Otherwise
        // entry k goes from all the lists at once, which keeps the indices aligned, and k stays
        // put because the next coupling has moved into its place.
        while (k < C[0].size()) {
            bool inside = true;
            for (std::size_t i = 0; i < n && inside; ++i)
                inside = k < C[i].size() && strictlyInside(K[i].getDomain(), C[i][k]);
            if (inside) {
                ++k;
                continue;
            }
            for (std::size_t i = 0; i < n; ++i) {
                if (k < C[i].size())
                    C[i].RemovePosition(k);
            }
        }
    }
    // Without another source, split positions can serve as couplings, provided each chain has the
    // same non-zero number of them. Unless link coupling is forced, the pieces between them must
    // also have comparable lengths.
    if (!found && !blend() && in.splitPosCoupling && n > 0) {
        const std::size_t p = S[0].size();
        bool equal = p > 0;
        for (std::size_t i = 0; i < n && equal; ++i)
            equal = S[i].size() == p;
        if (equal && !o.forceLinkCoupling) {
            std::vector<std::vector<double>> pieces(n);
            for (std::size_t i = 0; i < n && equal; ++i) {
                QEL_ListOfDouble at;
                at.Append(K[i].getDomain().getMin());
                for (std::size_t j = 0; j < p; ++j)
                    at.Append(S[i][j]);
                at.Append(K[i].getDomain().getMax());
                QEL_ListOfDouble len;
                QEL_MeasureUtils::evalArcLength(in.chains[i], at, len);
                equal = len.size() == at.size();
                // The differences of the running lengths give the piece lengths: p splits make p +
                // 1 pieces. The size check above ensures that index p exists when the pieces are
                // compared.
                for (std::size_t j = 1; equal && j < len.size(); ++j)
                    pieces[i].push_back(len[j] - len[j - 1]);
            }
            // Lengths match within a factor of 1.2 either way: 10 and 12 are similar, 10 and 12.5
            // are not.
            auto similar = [](double a, double b) { return a <= 1.2 * b && b <= 1.2 * a; };
            for (std::size_t i = 1; i < n && equal; ++i) {
                // The comparison starts with the last piece as predecessor of the first, so it
                // runs round the chain. One dissimilar piece between similar ones is tolerated;
                // two dissimilar neighbours, including last and first, reject the coupling.
                bool previous = similar(pieces[i][p], pieces[0][p]);
                for (std::size_t j = 0; j <= p && equal; ++j) {
                    const bool current = similar(pieces[i][j], pieces[0][j]);
                    equal = current || previous;
                    previous = current;
                }
            }
        }
        if (equal) {
            C.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                C[i] = S[i];
            found = true;
        }
    }
    if (!found) {
        // Empty lists make the later size tests read as no coupling, which leaves the measured
        // re-parameterisation free to run.
        C.RemoveAll(true);
        C.resize(n);
        return;
    }
    // Frame every list with its domain.
    for (std::size_t i = 0; i < n; ++i) {
        const QEL_Interval d = blend() && given ? in.chains[i]->getDomain() : K[i].getDomain();
        C[i].Prepend(d.getMin());
        C[i].Append(d.getMax());
    }
}

// Gives the chains a shared parameter on [0, 1] in which coupling k lies at R[k] for each of them.
// If the couplings of any chain are not strictly increasing, nothing is changed. A chain whose
// mapping fails later keeps its own parameter.
void Run::couplingReparameterisation()
{
    const std::size_t m = C[0].size();
    if (m <= 2)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        if (!strictlyIncreasing(C[i]))
            return;
    }
    QEL_ListOfDouble R;
    R.resize(m);
    R[0] = 0.0;
    R[m - 1] = 1.0;
    for (std::size_t k = 1; k + 1 < m; ++k) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const QEL_Interval d = W[i]->getDomain();
            // R[k] is the mean of the relative positions: 4 on [0, 10] and 1 on [0, 2] give (0.4 +
            // 0.5) / 2 = 0.45.
            sum += (C[i][k] - d.getMin()) / (d.getMax() - d.getMin());
        }
        R[k] = sum / static_cast<double>(n);
    }
    if (!strictlyIncreasing(R))
        return;
    QEL_ListOfSizeType M;
    M.resize(m);
    bool allDouble = m > 2;
    for (std::size_t k = 0; k < m; ++k) {
        M[k] = 1;
        if (blend() || k == 0 || k + 1 == m)
            continue;
        for (std::size_t i = 0; i < n && M[k] == 1; ++i) {
            // An inner coupling that falls exactly on a split of any chain gets the value 2. The
            // knot there is then raised to multiplicity p in each chain, where a curve of degree p
            // can have a corner.
            if (std::find(S[i].Vector().begin(), S[i].Vector().end(), C[i][k]) != S[i].Vector().end())
                M[k] = 2;
        }
        allDouble = allDouble && M[k] == 2;
        if (M[k] != 2)
            continue;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t p = K[i].getDegree();
            if (!K[i].setKnotValueMultiplicity(C[i][k], p))
                K[i].insertKnot(C[i][k], p);
        }
    }
    if (!blend() && allDouble) {
        // allDouble says that the inner couplings all sit on splits; this loop checks the
        // converse, that no split lies off a coupling. Only then can the chains be
        // re-parameterised piecewise between couplings.
        bool onCouplings = true;
        for (std::size_t i = 0; i < n && onCouplings; ++i) {
            for (std::size_t j = 0; j < S[i].size() && onCouplings; ++j)
                onCouplings = std::find(C[i].Vector().begin() + 1, C[i].Vector().end() - 1, S[i][j]) !=
                              C[i].Vector().end() - 1;
        }
        if (onCouplings) {
            for (std::size_t i = 0; i < n; ++i) {
                // This changes the curve object behind in.chains itself, not a copy. Without
                // strips W holds that same object, so the working curve follows and no mapping
                // curve is needed.
                if (!in.chains[i]->reparameterize(C[i], R))
                    continue;
                K[i] = in.chains[i]->getFitKnotVector();
                K[i].clampKnotVector(QEL_CURVE_BOTH_ENDS);
                for (std::size_t j = 0; j < S[i].size(); ++j) {
                    for (std::size_t k = 0; k < m; ++k) {
                        if (S[i][j] == C[i][k])
                            S[i][j] = R[k];
                    }
                }
            }
            return;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        QEL_Curve1d_ptr f;
        if (!QEL_ConstructionUtils::constructC1ParameterMapping(R, M, 2, C[i], s > 0, o.forceCubicCouplingMapping, f) ||
            f.IsNull())
            continue;
        // f leads from the shared parameter to the chain's old one, and back inverts it. Couplings
        // are looked up first so that they return R[k] exactly; a numeric foot point could differ
        // slightly between chains, and their knots would no longer coincide.
        auto back = [&](double u) {
            for (std::size_t k = 0; k < m; ++k) {
                if (u == C[i][k])
                    return R[k];
            }
            double foot = 0.0;
            double t = QEL_UNSET;
            QEL_DistUtils::closestPoint(u, f, foot, &t, nullptr, nullptr);
            return t;
        };
        QEL_ListOfDouble u;
        QEL_ListOfSizeType mult;
        K[i].getCompressedKnotVector(u, mult);
        for (std::size_t j = 0; j < u.size(); ++j)
            u[j] = back(u[j]);
        if (in.forceKnotAtCoupling && blend()) {
            const std::size_t p = K[i].getDegree();
            // The inserted knot gets multiplicity p - 1, at least 1, or just 1 when multiple knots
            // are to be avoided: degree 3 gives 2. At multiplicity p - 1 a spline still has a
            // continuous first derivative.
            const std::size_t level = o.avoidMultipleKnots ? 1 : std::max<std::size_t>(1, p > 0 ? p - 1 : 1);
            std::size_t from = 0;
            for (std::size_t k = 1; k + 1 < m; ++k) {
                if (std::find(u.Vector().begin(), u.Vector().end(), R[k]) != u.Vector().end())
                    continue;
                for (std::size_t j = from; j + 1 < u.size(); ++j) {
                    if (u[j] < R[k] && R[k] < u[j + 1]) {
                        u.InsertAt(j + 1, R[k]);
                        mult.InsertAt(j + 1, level);
                        // R ascends, so the search for the next coupling can resume at the knot
                        // just inserted. With u = 0, 0.3, 1 and R[k] = 0.45 the knot goes to index
                        // 2.
                        from = j + 1;
                        break;
                    }
                }
            }
        }
        QEL_KnotVector mapped;
        // Failing before any assignment leaves W, K and S together in the old parameter. Once the
        // mapped knots are accepted, all three are moved to the new one.
        if (!knotVectorOf(K[i].getDegree(), u, mult, mapped))
            continue;
        QEL_CurveOnCurve3d_ptr w;
        w.Create(new QEL_CurveOnCurve3d(f, W[i]));
        W[i] = QEL_Curve3d_ptr(w);
        K[i] = mapped;
        for (std::size_t j = 0; j < S[i].size(); ++j)
            S[i][j] = back(S[i][j]);
    }
}

// Replaces a chain's knots by their relative measure along the curve, so that places at equal
// shares meet in the merge. Q keeps the measures for the merge and stays empty lists when neither
// the measure nor a short edge tolerance asks for them.
void Run::measureReparameterisation()
{
    Q.RemoveAll(true);
    Q.resize(n);
    const QEL_ApproxUtils::DiscretisationMethod method = o.correlationType;
    // Inner couplings already settle how the chains correspond, so the measure runs only without
    // them. It is also skipped when the knot vectors are equal or the chains flow alike, unless it
    // is forced.
    const bool runs = measured(method) && C[0].size() <= 2 &&
                      (o.forceReparameterization ||
                       !(QEL_Curve3dApproxOperator::equalKnotVectors(K, CHAIN_KNOT_TOL) ||
                         QEL_Curve3dApproxOperator::sameParameterFlow(W, method, o.correlationParameter, 0.02)));
    if (!runs && !(o.shortEdgeTolerance > 0.0))
        return;
    for (std::size_t i = 0; i < n; ++i) {
        if (blend())
            K[i].clampKnotVector(QEL_CURVE_BOTH_ENDS);
        QEL_ListOfDouble u;
        QEL_ListOfSizeType mult;
        K[i].getCompressedKnotVector(u, mult);
        if (!runs) {
            QEL_MeasureUtils::evalArcLength(W[i], u, Q[i]);
            continue;
        }
        evalMethodMeasure(W[i], method, o.correlationParameter, u, Q[i]);
        QEL_ListOfDouble q;
        QEL_ListOfDouble r;
        if (Q[i].size() != u.size())
            continue;
        QEL_MeasureUtils::getRelQuantity(Q[i], q, false);
        QEL_ApproxUtils::getRelativePar(u, r);
        QEL_KnotVector relative;
        // Knots whose relative parameters already agree with their shares to 0.01 are left alone.
        // Knots 0, 5, 10 with lengths 0, 8, 10 compare 0.5 with 0.8, so K becomes 0, 0.8, 1.
        if (r.isEqual(q, 0.01) || !knotVectorOf(K[i].getDegree(), q, mult, relative))
            continue;
        // From here K and S of this chain hold shares while W still runs in its own parameter. The
        // flag records that difference for mergeReparameterisation.
        reparameterised[i] = true;
        K[i] = relative;
        for (std::size_t j = 0; j < S[i].size(); ++j) {
            for (std::size_t k = 0; k < u.size(); ++k) {
                if (S[i][j] == u[k])
                    S[i][j] = q[k];
            }
        }
    }
}

// P receives for each chain its own parameters at the common knots, and shift how far the merge
// moved knots. On false the caller stops before fitting, with an empty knot vector and empty
// curves.
bool Run::merge()
{
    tm = mergeTolerance(o.knotMerging, o.knotMergingTolerance);
    common = QEL_Curve3dApproxOperator::getMergedKnotVector(K, Q, s, values, multiplicities, P, &shift, tm,
                                                             o.shortEdgeTolerance, in.degree);
    return common.isValid(false) && values.size() >= 2 && P.size() == n;
}

// Makes the common knot vector that of the leading chain, brought to the requested degree. The
// other chains' extra knots are dropped, and P has to lose the same entries to stay parallel to
// values.
void Run::leadingChain()
{
    const std::size_t lead = in.leading;
    if (lead >= n)
        return;
    QEL_KnotVector k = K[lead];
    if (in.degree != 0 && in.degree > k.getDegree())
        k.raiseDegree(in.degree);
    else if (in.degree != 0 && in.degree < k.getDegree())
        k.reduceDegree(in.degree, true);
    QEL_ListOfDouble v;
    QEL_ListOfSizeType mult;
    if (!k.isValid(false) || !k.getCompressedKnotVector(v, mult))
        return;
    for (std::size_t j = 0; j < v.size(); ++j) {
        // The leading chain's entries are compared exactly with its knots. With knots 0, 0.5, 1
        // and entries 0, 0.3, 0.5, 1, the 0.3 at index 1 is removed from each chain's list.
        while (j < P[lead].size() && P[lead][j] != v[j]) {
            for (std::size_t i = 0; i < n; ++i)
                P[i].RemovePosition(j);
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        P[i].resize(std::min(P[i].size(), v.size()));
    common = k;
    if (blend())
        common.setDomain(0.0, 1.0);
    // Values and multiplicities are read after the domain change and before the cycling, so they
    // list the knots in the final domain without the seam treatment.
    common.getCompressedKnotVector(values, multiplicities);
    if (s > 0)
        common.cycleKnotVector(s);
}

// Marks the common knots that lie on splits, then settles multiplicities and segment counts. The
// caller has made sure of at least two values, which keeps last from wrapping below zero.
void Run::multiplicitiesAndSegments()
{
    const std::size_t last = values.size() - 1;
    splitKnot.assign(values.size(), false);
    if (!blend()) {
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t from = 0;
            for (std::size_t j = 0; j < S[i].size(); ++j) {
                for (std::size_t k = from; k < P[i].size() && k < values.size(); ++k) {
                    // The match is exact, so it relies on splits having been carried along with
                    // each change of K. Searching on from the last hit expects ascending splits.
                    if (P[i][k] == S[i][j]) {
                        splitKnot[k] = true;
                        from = k + 1;
                        break;
                    }
                }
            }
        }
    }
    const std::size_t degree = common.getDegree();
    for (std::size_t k = 1; k < last; ++k) {
        if (!splitKnot[k]) {
            // The list entry changes only if the knot vector accepted the new multiplicity, which
            // keeps the two in step. The same holds for the raise at split knots below.
            if (o.avoidMultipleKnots && multiplicities[k] > 1 && common.setKnotValueMultiplicity(values[k], 1))
                multiplicities[k] = 1;
            continue;
        }
        if (out.splitParametersU)
            out.splitParametersU->Append(values[k]);
        if (in.splitApproximation && multiplicities[k] < degree && common.setKnotValueMultiplicity(values[k], degree))
            multiplicities[k] = degree;
    }
    if (in.segments != 0 || in.maxSegments != 0 || o.limitNSegments != 0) {
        // Returns the wanted span count for a section of c spans, or 0 to leave it alone. A fixed
        // count goes before the two upper limits: with only maxSegments = 8, 12 spans become 8 and
        // 5 stay.
        auto target = [&](std::size_t c) -> std::size_t {
            if (in.segments != 0 && in.segments != c)
                return in.segments;
            if (in.maxSegments != 0 && in.maxSegments < c)
                return in.maxSegments;
            if (o.limitNSegments != 0 && o.limitNSegments < c)
                return o.limitNSegments;
            return 0;
        };
        std::vector<std::size_t> bounds{0};
        for (std::size_t k = 1; k < last; ++k) {
            if (splitKnot[k])
                bounds.push_back(k);
        }
        bounds.push_back(last);
        bool changed = false;
        // Split knots bound the sections and so are kept, and each section gets its own target.
        // Working from the back keeps the earlier bounds valid, since changing a section shifts
        // only the indices behind it.
        for (std::size_t r = bounds.size() - 1; r > 0; --r) {
            std::size_t hi = bounds[r];
            const std::size_t t = target(hi - bounds[r - 1]);
            if (t == 0)
                continue;
            QEL_Curve3dApproxOperator::setSegments(t, bounds[r - 1], hi, values, multiplicities, P);
            changed = true;
        }
        QEL_KnotVector rebuilt;
        if (changed && knotVectorOf(degree, values, multiplicities, rebuilt)) {
            common = rebuilt;
            if (s > 0)
                common.cycleKnotVector(s);
        }
    }
    if (o.forceC1Approximation)
        common.setInnerContinuity(1);
    // The knot changes above can lower the continuity possible at the seam, so s is limited last,
    // before the fit uses it.
    s = std::min(s, common.getSupportedSeamContinuity());
}

void Run::mergeReparameterisation()
{
    const bool shifted = shift > 0.001 && values.size() > 2;
    if (blend())
        out.couplingReparameterised = shifted;
    if (shifted) {
        for (std::size_t i = 0; i < n; ++i) {
            // For flagged chains P holds shares. They must become parameters of W before the
            // mapping below is built, because that mapping feeds its results into W.
            if (!reparameterised[i])
                continue;
            for (std::size_t k = 0; k < P[i].size(); ++k)
                P[i][k] = paramOfRelative(o.correlationType, o.correlationParameter, W[i], P[i][k]);
        }
        for (std::size_t i = 0; i < n; ++i) {
            QEL_Curve1d_ptr f;
            if (P[i].size() != values.size() || !strictlyIncreasing(P[i]) ||
                !QEL_ConstructionUtils::constructC1ParameterMapping(values, multiplicities, common.getDegree(), P[i],
                                                                    s > 0, false, f) ||
                f.IsNull())
                continue;
            // The new working curve takes common knot values[k] to the chain's P[i][k]. It now
            // runs in the common parameter, so the flag for a relative one is cleared.
            QEL_CurveOnCurve3d_ptr w;
            w.Create(new QEL_CurveOnCurve3d(f, W[i]));
            W[i] = QEL_Curve3d_ptr(w);
            reparameterised[i] = false;
            mergeReparameterised = true;
        }
    }
    L.clear();
    if (!(o.shortEdgeTolerance > 0.0))
        return;
    // Starting from the largest double lets the first finite piece win the minimum. A span without
    // any finite length keeps that value.
    L.assign(values.size() - 1, CHAIN_BIG);
    for (std::size_t i = 0; i < n; ++i) {
        QEL_ListOfDouble len;
        QEL_MeasureUtils::evalArcLength(W[i], P[i], len);
        for (std::size_t k = 0; k + 1 < len.size() && k < L.size(); ++k) {
            const double piece = len[k + 1] - len[k];
            if (isFiniteValue(piece))
                L[k] = std::min(L[k], piece);
        }
    }
}


double mergeTolerance(bool merging, double tolerance)
{
    // The negated test also catches a NaN tolerance. With merging on, 0.0005 gives 0.001, 0.1
    // stays and 0.4 is cut to 0.25.
    if (!merging || !(tolerance > 0.001))
        return 0.001;
    return std::min(tolerance, 0.25);
}

void approxChainsSimultaneously(ChainFitInput const& in, ChainFitOutput& out, QEL_KnotVector& knotVector,
                                bool& closed, ListOfQEL_Curve3d_ptr& curves)
{
    const std::size_t n = in.chains.size();
    // The results are reset before the first early return, so a call that stops early still leaves
    // an empty knot vector, closed false and one empty curve per chain.
    knotVector = QEL_KnotVector();
    closed = false;
    curves.RemoveAll(true);
    curves.resize(n);
    out.maxDeviation[0] = out.maxDeviation[1] = 0.0;
    // Run binds a reference to the options when constructed, so the null test has to come first.
    // Steps such as coupling also read entry 0 of the lists and need n above zero.
    if (in.options == nullptr || n == 0)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        if (in.chains[i].IsNull() || !hasProperDomain(*in.chains[i]))
            return;
    }
    Run run(in, out);
    // The weakest seam continuity among the chains decides for all of them. It is set before the
    // first step because later ones choose seam handling by s > 0.
    run.s = in.strips != nullptr ? QEL_Curve3dApproxOperator::getMinSeamContinuity(*in.strips)
                                 : QEL_Curve3dApproxOperator::getMinSeamContinuity(in.chains);
    run.chainKnotVectors();
    run.coupling();
    if (run.blend())
        out.couplingPresent = run.C[0].size() > 2;
    run.W.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        QEL_Curve3d_ptr const& c = in.chains[i];
        // With strips, a NURBS-like chain works on its NURBS form; if none comes back, the chain
        // itself is used.
        const QEL_NurbsCurve3d_ptr nurbs = run.blend() && c->isNurbsLike() ? c->getNurbsCurve(false) : QEL_NurbsCurve3d_ptr();
        run.W[i] = nurbs.IsValid() ? QEL_Curve3d_ptr(nurbs) : c;
    }
    run.couplingReparameterisation();
    run.measureReparameterisation();
    if (!run.merge())
        return;
    run.leadingChain();
    // The leading chain may have replaced the values, so their number is tested again before the
    // next step computes the last index.
    if (run.values.size() < 2)
        return;
    run.multiplicitiesAndSegments();
    run.mergeReparameterisation();
    // Read after the merge step, so a chain that was mapped onto the common parameter no longer
    // counts here. Only the first two chains have an entry.
    for (std::size_t i = 0; i < 2 && i < n; ++i)
        out.reparameterised[i] = run.reparameterised[i];
    fitChains(run, closed, curves);
    // Copied after the fit, since the refinement there still adds to or moves the common knots.
    knotVector = run.common;
}

} // namespace qel_detail
