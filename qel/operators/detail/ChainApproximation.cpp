#include "qel/operators/detail/ChainApproximation.h"

#include <algorithm>
#include <array>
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

constexpr double KNOT_TOL = 1.1920928955078125e-07;
constexpr double BIG = std::numeric_limits<double>::max();
// Beyond this many fits every chain is accepted as it stands; no true refinement gets near it.
constexpr std::size_t MAX_FITS = 4000;

bool measured(QEL_ApproxUtils::DiscretisationMethod m)
{
    return m == QEL_ApproxUtils::RelativeArcLength || m == QEL_ApproxUtils::RelativeFlexure ||
           m == QEL_ApproxUtils::ConstantULines || m == QEL_ApproxUtils::ConstantVLines ||
           m == QEL_ApproxUtils::ArcLengthFlexureMixture;
}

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

bool strictlyIncreasing(QEL_ListOfDouble const& v)
{
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (!isFiniteValue(v[k]) || (k > 0 && !(v[k] > v[k - 1])))
            return false;
    }
    return v.size() >= 2;
}

// A knot vector from distinct values, or false when they cannot make one.
bool knotVectorOf(std::size_t degree, QEL_ListOfDouble const& values, QEL_ListOfSizeType const& multiplicities,
                  QEL_KnotVector& out)
{
    if (!strictlyIncreasing(values) || values.size() != multiplicities.size())
        return false;
    QEL_KnotVector k(degree, values, multiplicities);
    if (!k.isValid(false))
        return false;
    out = k;
    return true;
}

QEL_NurbsCurve3d_ptr asNurbs(QEL_Curve3d_ptr const& c)
{
    if (c.IsNull() || !c->IsAKindOf(QEL_NurbsCurve3d::ClassName()))
        return QEL_NurbsCurve3d_ptr();
    return c->getNurbsCurve(false);
}

std::size_t segmentOf(QEL_ListOfDouble const& values, double x)
{
    const auto it = std::upper_bound(values.Vector().begin(), values.Vector().end(), x);
    const std::size_t k = static_cast<std::size_t>(it - values.Vector().begin());
    return k == 0 ? 0 : std::min(k - 1, values.size() >= 2 ? values.size() - 2 : 0);
}

// The state of one call.
struct Run {
    ChainFitInput const& in;
    ChainFitOutput& out;
    ChainApproxOptions const& o;
    std::size_t n;
    int s = -1;
    ListOfQEL_KnotVector K;
    ListOfQEL_ListOfDouble C;
    ListOfQEL_ListOfDouble S;
    ListOfQEL_Curve3d_ptr W;
    ListOfQEL_ListOfDouble Q;
    std::vector<bool> reparameterised;
    bool mergeReparameterised = false;
    QEL_KnotVector common;
    QEL_ListOfDouble values;
    QEL_ListOfSizeType multiplicities;
    ListOfQEL_ListOfDouble P;
    double shift = 0.0;
    double tm = 0.001;
    std::vector<double> L;
    std::vector<bool> splitKnot;

    Run(ChainFitInput const& input, ChainFitOutput& output)
        : in(input), out(output), o(*input.options), n(input.chains.size()), reparameterised(n, false)
    {
    }
    bool blend() const { return in.strips != nullptr; }

    void chainKnotVectors();
    void coupling();
    void couplingReparameterisation();
    void measureReparameterisation();
    bool merge();
    void leadingChain();
    void multiplicitiesAndSegments();
    void mergeReparameterisation();
};

void Run::chainKnotVectors()
{
    K.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        QEL_Curve3d_ptr const& c = in.chains[i];
        const QEL_KnotVector fit = c->getFitKnotVector();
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
        double g = 1.0;
        if (c->getBoundingBox(box) && !box.isEmpty() && isFiniteValue(box.getDiagonalLength()))
            g = 0.05 * box.getDiagonalLength();
        QEL_Curve3dApproxOperator::skipSegments(c, o.deviationTolerance, std::max(100.0 * o.deviationTolerance, g),
                                                o.keepLinkKnots, K[i]);
    }
}

void Run::coupling()
{
    C.RemoveAll(true);
    S.RemoveAll(true);
    S.resize(n);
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
                for (std::size_t j = 1; equal && j < len.size(); ++j)
                    pieces[i].push_back(len[j] - len[j - 1]);
            }
            auto similar = [](double a, double b) { return a <= 1.2 * b && b <= 1.2 * a; };
            for (std::size_t i = 1; i < n && equal; ++i) {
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
        bool onCouplings = true;
        for (std::size_t i = 0; i < n && onCouplings; ++i) {
            for (std::size_t j = 0; j < S[i].size() && onCouplings; ++j)
                onCouplings = std::find(C[i].Vector().begin() + 1, C[i].Vector().end() - 1, S[i][j]) !=
                              C[i].Vector().end() - 1;
        }
        if (onCouplings) {
            for (std::size_t i = 0; i < n; ++i) {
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
            const std::size_t level = o.avoidMultipleKnots ? 1 : std::max<std::size_t>(1, p > 0 ? p - 1 : 1);
            std::size_t from = 0;
            for (std::size_t k = 1; k + 1 < m; ++k) {
                if (std::find(u.Vector().begin(), u.Vector().end(), R[k]) != u.Vector().end())
                    continue;
                for (std::size_t j = from; j + 1 < u.size(); ++j) {
                    if (u[j] < R[k] && R[k] < u[j + 1]) {
                        u.InsertAt(j + 1, R[k]);
                        mult.InsertAt(j + 1, level);
                        from = j + 1;
                        break;
                    }
                }
            }
        }
        QEL_KnotVector mapped;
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

void Run::measureReparameterisation()
{
    Q.RemoveAll(true);
    Q.resize(n);
    const QEL_ApproxUtils::DiscretisationMethod method = o.correlationType;
    const bool runs = measured(method) && C[0].size() <= 2 &&
                      (o.forceReparameterization ||
                       !(QEL_Curve3dApproxOperator::equalKnotVectors(K, KNOT_TOL) ||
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
        if (r.isEqual(q, 0.01) || !knotVectorOf(K[i].getDegree(), q, mult, relative))
            continue;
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

bool Run::merge()
{
    tm = mergeTolerance(o.knotMerging, o.knotMergingTolerance);
    common = QEL_Curve3dApproxOperator::getMergedKnotVector(K, Q, s, values, multiplicities, P, &shift, tm,
                                                             o.shortEdgeTolerance, in.degree);
    return common.isValid(false) && values.size() >= 2 && P.size() == n;
}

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
    common.getCompressedKnotVector(values, multiplicities);
    if (s > 0)
        common.cycleKnotVector(s);
}

void Run::multiplicitiesAndSegments()
{
    const std::size_t last = values.size() - 1;
    splitKnot.assign(values.size(), false);
    if (!blend()) {
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t from = 0;
            for (std::size_t j = 0; j < S[i].size(); ++j) {
                for (std::size_t k = from; k < P[i].size() && k < values.size(); ++k) {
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
    s = std::min(s, common.getSupportedSeamContinuity());
}

void Run::mergeReparameterisation()
{
    const bool shifted = shift > 0.001 && values.size() > 2;
    if (blend())
        out.couplingReparameterised = shifted;
    if (shifted) {
        for (std::size_t i = 0; i < n; ++i) {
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
    L.assign(values.size() - 1, BIG);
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


// The fit of every chain on the common knot vector and its refinement.
class FitLoop {
public:
    FitLoop(Run& run, ListOfQEL_Curve3d_ptr& curves) : r(run), o(run.o), n(run.n), B(curves) {}
    void start(bool& closed);
    void loop();

private:
    enum class Refined { Stopped, Changed };
    void controlPointWeights();
    void closedFewControlPoints();
    void symmetry();
    bool relax(std::size_t i);
    Refined refineEqually();
    Refined refineAtDeviation(std::size_t i);
    bool insert(double x, bool mirrored, double c, std::size_t k);
    void splitSegment(std::size_t k, double x);
    void accept(std::size_t i);
    void resetFields();
    std::size_t spansAround(double x) const;

    Run& r;
    ChainApproxOptions const& o;
    std::size_t n;
    ListOfQEL_Curve3d_ptr& B;
    QEL_Curve3dApproxOperator op;
    QEL_Interval D;
    double tau = 0.0;
    std::vector<QEL_ApproxUtils::Weight> weights;
    QEL_ListOfDouble cpWeights;
    std::size_t T = 0;
    std::size_t mu = 1;
    bool symmetric = false;
    double middle = 0.0;
    double lastMove = 0.0;
    ListOfQEL_KnotVector F;
    std::vector<double> d, b, parResult;
    std::vector<QEL_3dPoint> bestOnInput, bestOnResult, lastOnInput, lastOnResult;
    std::vector<QEL_Curve3d_ptr> last;
    std::vector<std::array<double, 3>> H;
    std::vector<bool> knotChanged;
};

void FitLoop::start(bool& closed)
{
    closed = r.s >= 0;
    op.setCyclic(closed);
    op.setDeviationEvaluation(true);
    op.setDivisions(o.divisions);
    op.setIterations(o.iterations);
    op.setCompensation(o.compensation);
    D = r.common.getDomain();
    tau = r.W[0]->getParameterSnapTolerance();
    if (!isFiniteValue(tau) || tau < 0.0)
        tau = 0.0;
    lastMove = tau;
    QEL_ApproxUtils::Weight w = o.smoothingWeightsU;
    w.w3 = 0.0;
    weights.assign(n, w);
    controlPointWeights();
    T = r.in.segments != 0 ? r.in.segments : r.in.maxSegments != 0 ? r.in.maxSegments : o.limitNSegments;
    const std::size_t degree = r.common.getDegree();
    mu = o.avoidMultipleKnots ? 1 : o.forceC1Approximation ? std::max<std::size_t>(1, degree - 1) : degree;
    if (closed)
        closedFewControlPoints();
    symmetry();
    resetFields();
    F.RemoveAll(true);
    F.resize(n);
    d.assign(n, BIG);
    b.assign(n, BIG);
    parResult.assign(n, QEL_UNSET);
    bestOnInput.assign(n, QEL_3dPoint::Origin);
    bestOnResult.assign(n, QEL_3dPoint::Origin);
    lastOnInput.assign(n, QEL_3dPoint::Origin);
    lastOnResult.assign(n, QEL_3dPoint::Origin);
    last.assign(n, QEL_Curve3d_ptr());
    H.assign(n, {BIG, BIG, BIG});
    knotChanged.assign(n, false);
}

void FitLoop::controlPointWeights()
{
    for (std::size_t i = 0; i < n; ++i) {
        const QEL_NurbsCurve3d_ptr w = asNurbs(r.W[i]);
        if (w.IsNull() || !w->isRational())
            continue;
        // A copy brought onto the common knot vector stands in for the chain: same shape.
        QEL_NurbsCurve3d_ptr copy;
        copy.Create(new QEL_NurbsCurve3d(*w));
        copy->setDomain(D);
        const QEL_KnotVector& common = r.common;
        if (!copy->getKnotVector().isEqual(common, tau)) {
            if (copy->getDegree() < common.getDegree())
                copy->raiseDegree(common.getDegree());
            if (common.isClampedKnotVector(QEL_CURVE_START) && !copy->getKnotVector().isClampedKnotVector(QEL_CURVE_START))
                copy->convertToClamped(QEL_CURVE_START);
            if (common.isClampedKnotVector(QEL_CURVE_END) && !copy->getKnotVector().isClampedKnotVector(QEL_CURVE_END))
                copy->convertToClamped(QEL_CURVE_END);
            const double seamTol = r.blend() ? r.in.distanceTolerance : 1.490116119385e-8;
            if (copy->getSeamContinuity(seamTol) > r.s)
                copy->reduceSeamContinuity(r.s);
            QEL_ListOfDouble missing;
            if (!common.includes(copy->getKnotVector(), missing, tau))
                continue;
            copy->insertKnots(missing, tau, false);
            if (!copy->getKnotVector().isEqual(common, tau))
                continue;
        }
        copy->getControlWeights(cpWeights);
        r.W[i] = QEL_Curve3d_ptr(copy);
        return;
    }
}

void FitLoop::closedFewControlPoints()
{
    QEL_KnotVector& k = r.common;
    if (k.getControlPointCount() >= 4)
        return;
    const double a = D.getMin();
    const double len = D.getMax() - D.getMin();
    std::vector<std::pair<double, std::size_t>> knots;
    if (k.getDegree() == 2)
        knots.push_back({a + 0.5 * len, 0});
    else if (k.getControlPointCount() == 2)
        knots = {{a + 2.0 * len / 3.0, 0}, {a + len / 3.0, 0}};
    else if (k.getKnotValue(1) < a + 0.5 * len)
        knots.push_back({0.5 * (k.getKnotValue(1) + k.getKnotValue(2)), 1});
    else
        knots.push_back({0.5 * (k.getKnotValue(0) + k.getKnotValue(1)), 0});
    for (auto const& x : knots) {
        if (k.insertKnot(x.first, 1))
            splitSegment(segmentOf(r.values, x.first), x.first);
    }
    cpWeights.RemoveAll(true);
}

void FitLoop::symmetry()
{
    symmetric = !r.mergeReparameterised && !r.out.couplingReparameterised && r.common.isSymmetric(KNOT_TOL);
    for (std::size_t i = 0; i < n && symmetric; ++i) {
        const QEL_NurbsCurve3d_ptr w = asNurbs(r.W[i]);
        symmetric = w.IsValid() && w->isSymmetric(r.in.distanceTolerance, nullptr);
    }
    middle = 0.5 * (D.getMin() + D.getMax());
}

void FitLoop::resetFields()
{
    for (int k = 0; k < 2; ++k) {
        r.out.maxDeviation[k] = 0.0;
        r.out.onInput[k] = QEL_3dPoint::Origin;
        r.out.onResult[k] = QEL_3dPoint::Origin;
    }
}

void FitLoop::splitSegment(std::size_t k, double x)
{
    if (!(o.shortEdgeTolerance > 0.0) || k + 1 >= r.values.size() || k >= r.L.size())
        return;
    const double a = r.values[k];
    const double c = r.values[k + 1];
    if (!(a < x && x < c))
        return;
    const double ratio = (x - a) / (c - a);
    r.values.InsertAt(k + 1, x);
    r.multiplicities.InsertAt(k + 1, 1);
    const double old = r.L[k];
    r.L[k] = ratio * old;
    r.L.insert(r.L.begin() + static_cast<std::ptrdiff_t>(k + 1), (1.0 - ratio) * old);
}

bool FitLoop::relax(std::size_t i)
{
    QEL_ApproxUtils::Weight& w = weights[i];
    const std::size_t cp = r.common.getControlPointCount();
    const std::size_t degree = r.common.getDegree();
    const bool w2ok = r.blend() || (cp >= 4 && degree >= 3);
    const bool w1ok = r.blend() || (cp >= 3 && degree >= 2);
    if (w2ok && w.w2 > 0.01)
        w.w2 /= 2;
    else if (w1ok && w.w1 > 0.01)
        w.w1 /= 2;
    else if (w2ok && w.w2 > 0.0)
        w.w2 = 0.0;
    else if (w1ok && w.w1 > 0.0)
        w.w1 = 0.0;
    else
        return false;
    return true;
}

FitLoop::Refined FitLoop::refineEqually()
{
    QEL_KnotVector& k = r.common;
    if (k.getSpanCount() >= T)
        return Refined::Stopped;
    std::size_t count = 0;
    std::size_t first = 0;
    std::size_t lastIndex = 0;
    const std::size_t seg = QEL_ApproxUtils::getLessDenseSpan(r.values, k, count, first, lastIndex);
    if (seg == QEL_KnotVector::NO_INDEX)
        return Refined::Stopped;
    ++count;
    if (o.shortEdgeTolerance > 0.0 && seg < r.L.size() && r.L[seg] / static_cast<double>(count) < o.shortEdgeTolerance)
        return Refined::Stopped;
    const std::size_t spansBefore = k.getSpanCount();
    if (symmetric && 2 * seg + 2 != r.values.size()) {
        if (k.getSpanCount() + 1 >= T)
            return Refined::Stopped;
        // The mirror of knot index j is knot index (knot count - 1 - j); the higher range first,
        // so that the lower one keeps its indices.
        const std::size_t top = k.getKnotCount() - 1;
        if (lastIndex > top)
            return Refined::Stopped;
        const std::size_t mFirst = top - lastIndex;
        const std::size_t mLast = top - first;
        if (mFirst > first) {
            QEL_ApproxUtils::refillSpan(k, count, mFirst, mLast);
            QEL_ApproxUtils::refillSpan(k, count, first, lastIndex);
        } else {
            QEL_ApproxUtils::refillSpan(k, count, first, lastIndex);
            QEL_ApproxUtils::refillSpan(k, count, mFirst, mLast);
        }
    } else {
        QEL_ApproxUtils::refillSpan(k, count, first, lastIndex);
    }
    return k.getSpanCount() > spansBefore ? Refined::Changed : Refined::Stopped;
}

std::size_t FitLoop::spansAround(double x) const
{
    QEL_ListOfDouble const* split = r.out.splitParametersU;
    if (r.blend() || split == nullptr || split->size() == 0)
        return r.common.getSpanCount();
    double lo = D.getMin();
    double hi = D.getMax();
    for (std::size_t j = 0; j < split->size(); ++j) {
        const double t = (*split)[j];
        if (t <= x && t > lo)
            lo = t;
        if (t > x && t < hi)
            hi = t;
    }
    QEL_KnotVector piece = r.common;
    if (!piece.trimDomain(QEL_Interval(lo, hi), KNOT_TOL))
        return r.common.getSpanCount();
    return piece.getSpanCount();
}

bool FitLoop::insert(double x, bool mirrored, double c, std::size_t k)
{
    QEL_KnotVector& kv = r.common;
    if (spansAround(x) + (mirrored ? 1 : 0) >= T)
        return false;
    if (!kv.insertKnot(x, 1))
        return false;
    splitSegment(k, x);
    if (!mirrored)
        return true;
    const double y = 2.0 * c - x;
    if (kv.insertKnot(y, 1))
        splitSegment(segmentOf(r.values, y), y);
    return true;
}

FitLoop::Refined FitLoop::refineAtDeviation(std::size_t i)
{
    QEL_KnotVector& kv = r.common;
    if (B[i].IsNull() || !isFiniteValue(parResult[i]))
        return Refined::Stopped;
    const QEL_Interval bd = B[i]->getDomain();
    const double g = bd.getMax() > bd.getMin() ? (parResult[i] - bd.getMin()) / (bd.getMax() - bd.getMin()) : 0.5;
    // The relative place, in the common domain (a leading rail keeps its own).
    const double gD = D.getMin() + g * (D.getMax() - D.getMin());
    double ratio = QEL_UNSET;
    double x = kv.getKnotOfGrevilleAbscissa(gD, &ratio);
    if (!isFiniteValue(x) || x < D.getMin() || x > D.getMax() || !(ratio >= 0.02 && ratio <= 0.98))
        x = gD;
    if (!isFiniteValue(x))
        return Refined::Stopped;
    x = std::max(D.getMin(), std::min(D.getMax(), x));
    QEL_ListOfDouble vals;
    QEL_ListOfSizeType mults;
    kv.getCompressedKnotVector(vals, mults);
    std::vector<double> v;
    std::vector<std::size_t> m;
    for (std::size_t j = 0; j < vals.size(); ++j) {
        if (vals[j] >= D.getMin() && vals[j] <= D.getMax()) {
            v.push_back(vals[j]);
            m.push_back(mults[j]);
        }
    }
    if (v.size() < 2)
        return Refined::Stopped;
    const double f0 = r.tm;
    auto shortShare = [&](std::size_t k) {
        return o.shortEdgeTolerance > 0.0 && k < r.L.size() && r.L[k] > 0.0 ? o.shortEdgeTolerance / r.L[k] : 0.0;
    };
    auto multOf = [&](double t) -> std::size_t {
        for (std::size_t j = 0; j < v.size(); ++j) {
            if (v[j] == t)
                return m[j];
        }
        return 0;
    };
    bool raise = false;
    std::size_t mult = 0;
    double move = lastMove;
    std::size_t k = segmentOf(r.values, x);
    const std::size_t at = static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), x) - v.begin());
    const bool isKnot = at < v.size() && v[at] == x;
    if (x <= v.front()) {
        const double rs = shortShare(0);
        if (rs > 0.5)
            return Refined::Stopped;
        const double f = std::max(rs, f0);
        move = (v[1] - x) * f;
        x += move;
        k = 0;
    } else if (x >= v.back()) {
        const double rs = shortShare(r.L.empty() ? 0 : r.L.size() - 1);
        if (rs > 0.5)
            return Refined::Stopped;
        const double f = std::max(rs, f0);
        move = (x - v[v.size() - 2]) * f;
        x -= move;
    } else if (!isKnot) {
        const double a = v[at - 1];
        const double bb = v[at];
        const double rs = shortShare(k);
        if (rs > 0.5) {
            x = bb - x > x - a ? a : bb;
            mult = multOf(x) + 1;
            if (mult > mu)
                return Refined::Stopped;
            raise = true;
        } else {
            const double dd = (bb - a) * std::max(rs, f0);
            move = dd;
            if (dd / 2 > x - a) {
                mult = multOf(a) + 1;
                if (a == D.getMin() || mult > mu)
                    x = a + dd;
                else {
                    x = a;
                    raise = true;
                }
            } else if (dd / 2 > bb - x) {
                mult = multOf(bb) + 1;
                if (bb == D.getMax() || mult > mu)
                    x = bb - dd;
                else {
                    x = bb;
                    raise = true;
                }
            } else if (dd > x - a) {
                x = a + dd;
            } else if (dd > bb - x) {
                x = bb - dd;
            }
        }
    } else {
        const double a = v[at - 1];
        const double bb = v[at + 1];
        mult = m[at] + 1;
        const bool towardsB = bb - x < x - a;
        const double rs = shortShare(towardsB && k > 0 ? k - 1 : k);
        if (mult <= mu)
            raise = true;
        else if (rs > 0.5)
            return Refined::Stopped;
        else {
            const double f = std::max(rs, f0);
            move = towardsB ? (x - a) * f : (bb - x) * f;
            x = towardsB ? x - move : x + move;
        }
    }
    lastMove = move;
    bool mirrored = false;
    if (symmetric) {
        if (std::fabs(x - middle) < move / 2)
            x = middle;
        mirrored = x != middle;
    }
    if (raise) {
        if (!kv.setKnotValueMultiplicity(x, mult))
            return Refined::Stopped;
        if (mirrored)
            kv.setKnotValueMultiplicity(2.0 * middle - x, mult);
        return Refined::Changed;
    }
    return insert(x, mirrored, middle, k) ? Refined::Changed : Refined::Stopped;
}

void FitLoop::accept(std::size_t i)
{
    const QEL_NurbsCurve3d_ptr best = asNurbs(B[i]);
    if (best.IsValid() && r.common.getKnotCount() > best->getKnotVector().getKnotCount()) {
        if (!o.addEquallySpacedKnots) {
            QEL_KnotVector onBest = r.common;
            QEL_ListOfDouble missing;
            if (onBest.setDomain(best->getDomain()) && onBest.includes(best->getKnotVector(), missing, tau))
                best->insertKnots(missing, tau, false);
        } else if (last[i].IsValid()) {
            B[i] = last[i];
            b[i] = d[i];
            bestOnInput[i] = lastOnInput[i];
            bestOnResult[i] = lastOnResult[i];
        }
    }
    F[i] = r.common;
    const std::size_t field = r.blend() ? std::min<std::size_t>(i, 1) : 0;
    if (B[i].IsValid() && b[i] != BIG && b[i] > r.out.maxDeviation[field]) {
        r.out.maxDeviation[field] = b[i];
        r.out.onInput[field] = bestOnInput[i];
        r.out.onResult[field] = bestOnResult[i];
    }
}

void FitLoop::loop()
{
    const double tol = o.deviationTolerance;
    const double margin = 0.01 * tol;
    std::size_t i = 0;
    for (;;) {
        if (i == n) {
            bool done = true;
            for (std::size_t j = 0; j < n && done; ++j)
                done = F[j] == r.common;
            if (done)
                return;
            i = 0;
        }
        if (F[i] == r.common) {
            ++i;
            continue;
        }
        if (r.out.fits >= MAX_FITS) {
            accept(i);
            ++i;
            continue;
        }
        op.setKnotVector(r.common);
        op.setControlPointWeights(cpWeights);
        op.setSmoothingWeights(weights[i]);
        op.setInputCurve(r.W[i]);
        if (r.reparameterised[i])
            op.setDiscMethod(o.correlationType, o.correlationParameter);
        else
            op.setDiscMethod(QEL_ApproxUtils::KeepParameters, QEL_UNSET);
        ++r.out.fits;
        if (!op.run() || op.getResult().IsNull()) {
            F[i] = r.common;
            ++i;
            continue;
        }
        if (knotChanged[i]) {
            H[i][0] = H[i][1];
            H[i][1] = H[i][2];
            H[i][2] = d[i] - margin;
            knotChanged[i] = false;
        }
        last[i] = op.getResult();
        double parInput = QEL_UNSET;
        d[i] = op.getResultDeviation(&lastOnResult[i], &lastOnInput[i], &parResult[i], &parInput);
        if (!isFiniteValue(d[i]))
            d[i] = BIG;
        if (d[i] < b[i] || B[i].IsNull()) {
            B[i] = last[i];
            b[i] = d[i];
            bestOnInput[i] = lastOnInput[i];
            bestOnResult[i] = lastOnResult[i];
        }
        const bool follower = r.in.leading < n && i != r.in.leading;
        if (!(tol > 0.0) || follower || d[i] <= tol || (d[i] > H[i][0] && d[i] > H[i][1] && d[i] > H[i][2])) {
            accept(i);
            ++i;
            continue;
        }
        if (relax(i))
            continue;
        const Refined refined = o.addEquallySpacedKnots ? refineEqually() : refineAtDeviation(i);
        if (refined == Refined::Stopped) {
            accept(i);
            ++i;
            continue;
        }
        resetFields();
        cpWeights.RemoveAll(true);
        knotChanged[i] = true;
    }
}

} // namespace

double mergeTolerance(bool merging, double tolerance)
{
    if (!merging || !(tolerance > 0.001))
        return 0.001;
    return std::min(tolerance, 0.25);
}

void approxChainsSimultaneously(ChainFitInput const& in, ChainFitOutput& out, QEL_KnotVector& knotVector,
                                bool& closed, ListOfQEL_Curve3d_ptr& curves)
{
    const std::size_t n = in.chains.size();
    knotVector = QEL_KnotVector();
    closed = false;
    curves.RemoveAll(true);
    curves.resize(n);
    out.maxDeviation[0] = out.maxDeviation[1] = 0.0;
    if (in.options == nullptr || n == 0)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        if (in.chains[i].IsNull() || !hasProperDomain(*in.chains[i]))
            return;
    }
    Run run(in, out);
    run.s = in.strips != nullptr ? QEL_Curve3dApproxOperator::getMinSeamContinuity(*in.strips)
                                 : QEL_Curve3dApproxOperator::getMinSeamContinuity(in.chains);
    run.chainKnotVectors();
    run.coupling();
    if (run.blend())
        out.couplingPresent = run.C[0].size() > 2;
    run.W.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        QEL_Curve3d_ptr const& c = in.chains[i];
        const QEL_NurbsCurve3d_ptr nurbs = run.blend() && c->isNurbsLike() ? c->getNurbsCurve(false) : QEL_NurbsCurve3d_ptr();
        run.W[i] = nurbs.IsValid() ? QEL_Curve3d_ptr(nurbs) : c;
    }
    run.couplingReparameterisation();
    run.measureReparameterisation();
    if (!run.merge())
        return;
    run.leadingChain();
    if (run.values.size() < 2)
        return;
    run.multiplicitiesAndSegments();
    run.mergeReparameterisation();
    for (std::size_t i = 0; i < 2 && i < n; ++i)
        out.reparameterised[i] = run.reparameterised[i];
    FitLoop fit(run, curves);
    fit.start(closed);
    fit.loop();
    knotVector = run.common;
}

} // namespace qel_detail
