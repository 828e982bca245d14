// Merged and lifted knot vectors of several inputs on the relative domain [0, 1].

#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/utils/MeasureUtils.h"

namespace {

constexpr double EQUAL_SHARE = 2.220446049250313e-16;
constexpr double MAX_SHARE = 0.499;

// One input brought to the common degree: its clamped distinct values and their multiplicities.
struct Input {
    QEL_Interval domain;
    std::vector<double> values;
    std::vector<size_t> mult;
    const std::vector<double>* reference = nullptr;

    double relative(size_t j) const { return domain.getBarycentricCoordinateOf(values[j]); }
    double span(size_t a, size_t b) const { return (values[b] - values[a]) / domain.getLength(); }
};

bool prepare(QEL_KnotVector const& source, size_t degree, Input& in)
{
    if (!source.isValid(true))
        return false;
    QEL_KnotVector k(source);
    if (!k.clampKnotVector(QEL_CURVE_BOTH_ENDS))
        return false;
    if (k.getDegree() < degree ? !k.raiseDegree(degree) : k.getDegree() > degree && !k.reduceDegree(degree, true))
        return false;
    in.domain = k.getDomain();
    QEL_ListOfDouble v;
    QEL_ListOfSizeType m;
    if (k.getDegree() != degree || !k.getCompressedKnotVector(v, m) || v.size() < 2 || m.size() != v.size())
        return false;
    const double length = in.domain.getLength();
    if (!std::isfinite(length) || !(length > 0.0))
        return false;
    in.values = v.Vector();
    in.mult = m.Vector();
    return true;
}

// The merged (or lifted) list under construction; all per-entry lists stay aligned.
struct Common {
    std::vector<double> r;
    std::vector<size_t> mult;
    std::vector<std::vector<double>> per;
    std::vector<double> rho;
    bool useReference = false;

    void start(Input const& first, size_t count)
    {
        per.assign(count, std::vector<double>());
        per[0] = first.values;
        mult = first.mult;
        r.resize(first.values.size());
        for (size_t j = 0; j < r.size(); ++j)
            r[j] = first.relative(j);
        if (useReference)
            rho = *first.reference;
    }

    // The images of the current relative knots in the domain of input k.
    void project(Input const& in, size_t k)
    {
        per[k].resize(r.size());
        for (size_t i = 0; i < r.size(); ++i)
            per[k][i] = in.domain.getValueAtBarycentricCoordinate(r[i]);
    }

    void insert(size_t i, double x, size_t mu, double v, size_t k, std::vector<Input> const& inputs)
    {
        if (useReference)
            rho.insert(rho.begin() + static_cast<long>(i), rho[i - 1] + (rho[i] - rho[i - 1]) * (x - r[i - 1]) /
                                                                             (r[i] - r[i - 1]));
        r.insert(r.begin() + static_cast<long>(i), x);
        mult.insert(mult.begin() + static_cast<long>(i), mu);
        per[k].insert(per[k].begin() + static_cast<long>(i), v);
        for (size_t e = 0; e < k; ++e)
            per[e].insert(per[e].begin() + static_cast<long>(i), inputs[e].domain.getValueAtBarycentricCoordinate(x));
    }

    void remove(size_t i, size_t k)
    {
        r.erase(r.begin() + static_cast<long>(i));
        mult.erase(mult.begin() + static_cast<long>(i));
        for (size_t e = 0; e <= k; ++e)
            per[e].erase(per[e].begin() + static_cast<long>(i));
    }

    // How far value j of the input (relative position x) may lie from entry i and still be its
    // partner: a share of the shorter of the two spans on x's side, the share widened by an
    // absolute tolerance over the reference spans.
    double distance(Input const& in, size_t j, double x, size_t i, double relTol, double absTol) const
    {
        double sm = 1.0, sk = 1.0, tm = EQUAL_SHARE, tk = EQUAL_SHARE;
        std::vector<double> const* R = in.reference;
        if (x > r[i]) {
            sm = r[i + 1] - r[i];
            sk = in.span(j - 1, j);
            if (useReference) {
                tm = absTol / (rho[i + 1] - rho[i]);
                tk = absTol / ((*R)[j] - (*R)[j - 1]);
            }
        } else if (x < r[i]) {
            sm = r[i] - r[i - 1];
            sk = in.span(j, j + 1);
            if (useReference) {
                tm = absTol / (rho[i] - rho[i - 1]);
                tk = absTol / ((*R)[j + 1] - (*R)[j]);
            }
        }
        double shareM = relTol, shareK = relTol;
        if (useReference) {
            shareM = std::max(shareM, tm);
            shareK = std::max(shareK, tk);
        }
        return sm <= sk ? std::min(shareM, MAX_SHARE) * sm : std::min(shareK, MAX_SHARE) * sk;
    }

    // The result on [0, 1]; empty when the lists do not make a valid knot vector.
    QEL_KnotVector build(size_t degree, int seamContinuity) const
    {
        for (size_t i = 0; i + 1 < r.size(); ++i)
            if (!(r[i] < r[i + 1]))
                return QEL_KnotVector();
        QEL_ListOfDouble values(r.size());
        QEL_ListOfSizeType m(r.size());
        for (size_t i = 0; i < r.size(); ++i) {
            values.Append(r[i]);
            m.Append(mult[i]);
        }
        QEL_KnotVector result(degree, values, m);
        if (!result.isValid(true))
            return QEL_KnotVector();
        if (seamContinuity > 0) {
            // A knot vector that cannot carry the seam stays open.
            QEL_KnotVector cyclic(result);
            if (cyclic.cycleKnotVector(seamContinuity) && cyclic.isValid(true))
                result = cyclic;
        }
        return result;
    }

    void emit(QEL_ListOfDouble& relativeKnots, QEL_ListOfSizeType& multiplicities,
              ListOfQEL_ListOfDouble& knotsPerInput) const
    {
        relativeKnots.RemoveAll(true);
        multiplicities.RemoveAll(true);
        knotsPerInput.RemoveAll(true);
        for (size_t i = 0; i < r.size(); ++i) {
            relativeKnots.Append(r[i]);
            multiplicities.Append(mult[i]);
        }
        for (auto const& list : per) {
            QEL_ListOfDouble l(list.size());
            for (double v : list)
                l.Append(v);
            knotsPerInput.Append(l);
        }
    }
};

// The common degree and every input at it; false for an invalid input.
bool prepareAll(ListOfQEL_KnotVector const& knotVectors, size_t degree, bool highest, std::vector<Input>& inputs,
                size_t& common)
{
    common = degree;
    for (size_t k = 0; degree == 0 && k < knotVectors.size(); ++k) {
        const size_t p = knotVectors[k].getDegree();
        if (k == 0 || (highest ? p > common : p < common))
            common = p;
    }
    if (common == 0 || common > QEL_KnotVector::MAX_DEGREE)
        return false;
    inputs.resize(knotVectors.size());
    for (size_t k = 0; k < knotVectors.size(); ++k)
        if (!prepare(knotVectors[k], common, inputs[k]))
            return false;
    return true;
}

// Reference values usable as stated: one finite value per distinct knot of every input.
bool attachReference(ListOfQEL_ListOfDouble const& referenceValues, std::vector<Input>& inputs)
{
    if (referenceValues.size() != inputs.size())
        return false;
    for (size_t k = 0; k < inputs.size(); ++k) {
        std::vector<double> const& R = referenceValues[k].Vector();
        if (R.size() != inputs[k].values.size())
            return false;
        for (double v : R)
            if (!std::isfinite(v))
                return false;
    }
    for (size_t k = 0; k < inputs.size(); ++k)
        inputs[k].reference = &referenceValues[k].Vector();
    return true;
}

double share(double tolerance)
{
    return std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : 0.0;
}

} // namespace

QEL_KnotVector QEL_Curve3dApproxOperator::getMergedKnotVector(
    ListOfQEL_KnotVector const& knotVectors, ListOfQEL_ListOfDouble const& referenceValues, int seamContinuity,
    QEL_ListOfDouble& relativeKnots, QEL_ListOfSizeType& multiplicities, ListOfQEL_ListOfDouble& knotsPerInput,
    double* maxShift, double relTolerance, double absTolerance, size_t degree)
{
    if (maxShift)
        *maxShift = 0.0;
    std::vector<Input> inputs;
    size_t common = 0;
    if (knotVectors.size() == 0 || !prepareAll(knotVectors, degree, true, inputs, common))
        return QEL_KnotVector();
    const double relTol = share(relTolerance);
    const double absTol = share(absTolerance);
    Common c;
    c.useReference = absTol > 0.0 && attachReference(referenceValues, inputs);
    c.start(inputs[0], inputs.size());
    double shift = 0.0;
    for (size_t k = 1; k < inputs.size(); ++k) {
        Input const& in = inputs[k];
        c.project(in, k);
        size_t from = 1;
        for (size_t j = 1; j + 1 < in.values.size(); ++j) {
            const double x = in.relative(j);
            bool placed = false;
            size_t i = from;
            for (; i + 1 < c.r.size() && !placed; ++i) {
                const double d = c.distance(in, j, x, i, relTol, absTol);
                if (std::fabs(x - c.r[i]) <= d) {
                    shift = std::max(shift, std::fabs(x - c.r[i]));
                    c.r[i] = 0.5 * (x + c.r[i]);
                    c.mult[i] = std::max(c.mult[i], in.mult[j]);
                    c.per[k][i] = in.values[j];
                    placed = true;
                } else if (x < c.r[i]) {
                    c.insert(i, x, in.mult[j], in.values[j], k, inputs);
                    placed = true;
                }
            }
            if (!placed) {
                i = c.r.size() - 1;
                c.insert(i, x, in.mult[j], in.values[j], k, inputs);
                ++i;
            }
            from = i;
        }
    }
    QEL_KnotVector result = c.build(common, seamContinuity);
    if (result.getControlPointCount() == 0)
        return result;
    if (maxShift)
        *maxShift = shift;
    c.emit(relativeKnots, multiplicities, knotsPerInput);
    return result;
}

QEL_KnotVector QEL_Curve3dApproxOperator::getMergedKnotVector(
    ListOfQEL_NurbsCurve3d_ptr const& curves, int seamContinuity, QEL_ListOfDouble& relativeKnots,
    QEL_ListOfSizeType& multiplicities, ListOfQEL_ListOfDouble& knotsPerInput, double* maxShift, double relTolerance,
    double absTolerance, size_t degree)
{
    if (maxShift)
        *maxShift = 0.0;
    ListOfQEL_KnotVector knots(curves.size());
    ListOfQEL_ListOfDouble lengths(curves.size());
    for (size_t k = 0; k < curves.size(); ++k) {
        if (!curves[k].IsValid() || !curves[k]->isValid())
            return QEL_KnotVector();
        QEL_KnotVector kv = curves[k]->getKnotVector();
        if (!kv.clampKnotVector(QEL_CURVE_BOTH_ENDS))
            return QEL_KnotVector();
        knots.Append(kv);
        if (share(absTolerance) > 0.0) {
            QEL_ListOfDouble values, s;
            QEL_ListOfSizeType m;
            kv.getCompressedKnotVector(values, m);
            QEL_MeasureUtils::evalArcLength(curves[k], values, s);
            lengths.Append(s);
        }
    }
    return getMergedKnotVector(knots, lengths, seamContinuity, relativeKnots, multiplicities, knotsPerInput,
                               maxShift, relTolerance, absTolerance, degree);
}

QEL_KnotVector QEL_Curve3dApproxOperator::getLiftedKnotVector(ListOfQEL_KnotVector const& knotVectors,
                                                              int seamContinuity, QEL_ListOfDouble& relativeKnots,
                                                              QEL_ListOfSizeType& multiplicities,
                                                              ListOfQEL_ListOfDouble& knotsPerInput,
                                                              double relTolerance, size_t degree)
{
    std::vector<Input> inputs;
    size_t common = 0;
    if (knotVectors.size() == 0 || !prepareAll(knotVectors, degree, false, inputs, common))
        return QEL_KnotVector();
    const double relTol = share(relTolerance);
    Common c;
    c.start(inputs[0], inputs.size());
    for (size_t k = 1; k < inputs.size(); ++k) {
        Input const& in = inputs[k];
        c.project(in, k);
        size_t j = 1;
        for (size_t i = 1; i + 1 < c.r.size();) {
            bool partner = false;
            while (j + 1 < in.values.size()) {
                const double x = in.relative(j);
                const double d = c.distance(in, j, x, i, relTol, 0.0);
                if (std::fabs(x - c.r[i]) < d) {
                    c.r[i] = 0.5 * (x + c.r[i]);
                    c.mult[i] = std::min(c.mult[i], in.mult[j]);
                    c.per[k][i] = in.values[j];
                    ++j;
                    partner = true;
                    break;
                }
                if (x > c.r[i])
                    break;
                ++j;
            }
            if (partner)
                ++i;
            else
                c.remove(i, k);
        }
    }
    QEL_KnotVector result = c.build(common, seamContinuity);
    if (result.getControlPointCount() > 0)
        c.emit(relativeKnots, multiplicities, knotsPerInput);
    return result;
}
