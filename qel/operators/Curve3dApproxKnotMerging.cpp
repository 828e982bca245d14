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
    // Points into the caller's reference lists, which must outlive this input; null when no
    // reference values are attached.
    const std::vector<double>* reference = nullptr;

    double relative(size_t j) const { return domain.getBarycentricCoordinateOf(values[j]); }
    // Length between two distinct values as a share of the domain: values 2 and 3 on a domain of
    // length 4 give 0.25.
    double span(size_t a, size_t b) const { return (values[b] - values[a]) / domain.getLength(); }
};

// Works on a copy, so the source keeps its degree and end knots. False means the input cannot be
// used, and the callers then give up the whole merge.
bool prepare(QEL_KnotVector const& source, size_t degree, Input& in)
{
    if (!source.isValid(true))
        return false;
    QEL_KnotVector k(source);
    if (!k.clampKnotVector(QEL_CURVE_BOTH_ENDS))
        return false;
    // True means failure: a lower degree is raised, a higher one reduced, and an equal one left as
    // it is.
    if (k.getDegree() < degree ? !k.raiseDegree(degree) : k.getDegree() > degree && !k.reduceDegree(degree, true))
        return false;
    in.domain = k.getDomain();
    QEL_ListOfDouble v;
    QEL_ListOfSizeType m;
    if (k.getDegree() != degree || !k.getCompressedKnotVector(v, m) || v.size() < 2 || m.size() != v.size())
        return false;
    // Relative positions divide by this length, so it has to be finite and positive.
    const double length = in.domain.getLength();
    if (!std::isfinite(length) || !(length > 0.0))
        return false;
    in.values = v.Vector();
    in.mult = m.Vector();
    return true;
}

// One merged (or lifted) knot: relative position, multiplicity, reference value and its
// parameter on every input.
struct Entry {
    double r = 0.0;
    size_t mult = 0;
    double rho = 0.0;
    std::vector<double> per;
};

// The merged (or lifted) list under construction.
struct Common {
    std::vector<Entry> entries;
    bool useReference = false;

    // The first input's knots open the list. Every entry gets a slot per input, of which only slot
    // 0 is filled now; the later passes fill the others.
    void start(Input const& first, size_t count)
    {
        entries.resize(first.values.size());
        for (size_t j = 0; j < entries.size(); ++j) {
            Entry& e = entries[j];
            e.r = first.relative(j);
            e.mult = first.mult[j];
            e.rho = useReference ? (*first.reference)[j] : 0.0;
            e.per.assign(count, 0.0);
            e.per[0] = first.values[j];
        }
    }

    // The result on [0, 1]; empty when the entries do not make a valid knot vector.
    QEL_KnotVector build(size_t degree, int seamContinuity) const
    {
        QEL_ListOfDouble values(entries.size());
        QEL_ListOfSizeType m(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            // Averaging positions can make neighbours meet or cross, which is refused here instead
            // of being passed on as a knot vector.
            if (i > 0 && !(entries[i - 1].r < entries[i].r))
                return QEL_KnotVector();
            values.Append(entries[i].r);
            m.Append(entries[i].mult);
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

    // Turns the per-entry parameters into one list per input, with entry i of each list belonging
    // to relative knot i. Previous contents of the outputs are discarded.
    void emit(size_t count, QEL_ListOfDouble& relativeKnots, QEL_ListOfSizeType& multiplicities,
              ListOfQEL_ListOfDouble& knotsPerInput) const
    {
        relativeKnots.RemoveAll(true);
        multiplicities.RemoveAll(true);
        knotsPerInput.RemoveAll(true);
        for (Entry const& e : entries) {
            relativeKnots.Append(e.r);
            multiplicities.Append(e.mult);
        }
        for (size_t k = 0; k < count; ++k) {
            QEL_ListOfDouble l(entries.size());
            for (Entry const& e : entries)
                l.Append(e.per[k]);
            knotsPerInput.Append(l);
        }
    }
};

// One input's pass over the list, as a sweep: the entries before the search index are final for
// the pass and move to out; entry i of the current list is out[i] or, from out's end on, the
// next untouched entry. Insertions and removals thus cost no shifting.
struct Pass {
    std::vector<Entry> out;
    std::vector<Entry> old;
    size_t o = 0;
    Input const& in;
    size_t k;
    bool useReference;

    // Takes the entries out of the common list, which stays empty until finish() puts the result
    // back.
    Pass(Common& c, Input const& input, size_t index) : in(input), k(index), useReference(c.useReference)
    {
        old.swap(c.entries);
        out.reserve(old.size() + in.values.size());
    }

    size_t size() const { return out.size() + old.size() - o; }
    // With three entries in out and o = 2, index 3 reads old[2], the next untouched entry.
    Entry const& at(size_t i) const { return i < out.size() ? out[i] : old[o + i - out.size()]; }

    // Moves the entries before index i to out; an untouched one gets its image on this input.
    void flushTo(size_t i)
    {
        while (out.size() < i && o < old.size()) {
            Entry& e = old[o++];
            // If the input has a partner knot for this entry, the caller replaces this image by
            // the knot's exact value.
            e.per[k] = in.domain.getValueAtBarycentricCoordinate(e.r);
            out.push_back(std::move(e));
        }
    }

    // A new entry at out's end, before the next untouched one.
    void insert(double x, size_t mu, double v, std::vector<Input> const& inputs)
    {
        Entry e;
        // The reference value is interpolated between the two neighbours. Both exist because the
        // callers move the first entry to out before inserting and keep the last one untouched
        // until finish().
        if (useReference) {
            Entry const& a = out.back();
            Entry const& b = old[o];
            e.rho = a.rho + (b.rho - a.rho) * (x - a.r) / (b.r - a.r);
        }
        e.r = x;
        e.mult = mu;
        e.per.assign(inputs.size(), 0.0);
        // Earlier inputs have no knot here and get the image of x; slots of later inputs are
        // filled in their own passes.
        for (size_t p = 0; p < k; ++p)
            e.per[p] = inputs[p].domain.getValueAtBarycentricCoordinate(x);
        e.per[k] = v;
        out.push_back(std::move(e));
    }

    void finish(Common& c)
    {
        flushTo(size());
        c.entries.swap(out);
    }

    // How far value j (relative position x) may lie from entry i and still be its partner: a
    // share of the shorter of the two spans on x's side, the share widened by an absolute
    // tolerance over the reference spans.
    double distance(size_t j, double x, size_t i, double relTol, double absTol) const
    {
        // These defaults stay in force when x equals the entry, where no side can be chosen.
        double sm = 1.0, sk = 1.0, tm = EQUAL_SHARE, tk = EQUAL_SHARE;
        std::vector<double> const* R = in.reference;
        const double ri = at(i).r;
        if (x > ri) {
            sm = at(i + 1).r - ri;
            sk = in.span(j - 1, j);
            if (useReference) {
                // The absolute tolerance becomes a share of the reference span: 0.01 over a span
                // of 0.5 gives 0.02.
                tm = absTol / (at(i + 1).rho - at(i).rho);
                tk = absTol / ((*R)[j] - (*R)[j - 1]);
            }
        } else if (x < ri) {
            sm = ri - at(i - 1).r;
            sk = in.span(j, j + 1);
            if (useReference) {
                tm = absTol / (at(i).rho - at(i - 1).rho);
                tk = absTol / ((*R)[j + 1] - (*R)[j]);
            }
        }
        double shareM = relTol, shareK = relTol;
        if (useReference) {
            shareM = std::max(shareM, tm);
            shareK = std::max(shareK, tk);
        }
        // The shorter span decides, together with its own share. With spans 0.2 and 0.1 and a
        // share of 0.1 for both, the distance is 0.01.
        return sm <= sk ? std::min(shareM, MAX_SHARE) * sm : std::min(shareK, MAX_SHARE) * sk;
    }
};

// The common degree and every input at it; false for an invalid input.
bool prepareAll(ListOfQEL_KnotVector const& knotVectors, size_t degree, bool highest, std::vector<Input>& inputs,
                size_t& common)
{
    common = degree;
    // Runs only for degree 0, which asks for the highest or lowest degree among the inputs; any
    // other degree is taken as given.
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
    // Attached only after every list has passed, so a refusal leaves no input with a reference.
    for (size_t k = 0; k < inputs.size(); ++k)
        inputs[k].reference = &referenceValues[k].Vector();
    return true;
}

// A negative, infinite or NaN tolerance counts as zero.
double share(double tolerance)
{
    return std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : 0.0;
}

} // namespace

// Builds the union of the inputs' knots, one input per pass. A knot close enough to an entry is
// merged with it, and any other becomes a new entry. For {0, 0.5, 1} and {0, 0.52, 1} with
// relTolerance 0.1 the reach is 0.05, so both inner knots become 0.51 with a shift of 0.02; with
// 0.01 the reach is 0.005 and both stay. On failure the result is empty and the list outputs are
// untouched.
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
    // Unusable reference values do not fail the merge; it then goes by the relative tolerance
    // alone.
    c.useReference = absTol > 0.0 && attachReference(referenceValues, inputs);
    c.start(inputs[0], inputs.size());
    double shift = 0.0;
    for (size_t k = 1; k < inputs.size(); ++k) {
        Input const& in = inputs[k];
        Pass pass(c, in, k);
        // The first and last entries stand for the domain ends, so only inner knots are matched.
        pass.flushTo(1);
        for (size_t j = 1; j + 1 < in.values.size(); ++j) {
            const double x = in.relative(j);
            bool placed = false;
            // The search starts behind the entries already final, so one entry never takes two
            // knots of the same input.
            for (size_t i = pass.out.size(); i + 1 < pass.size() && !placed; ++i) {
                const double d = pass.distance(j, x, i, relTol, absTol);
                const double r = pass.at(i).r;
                if (std::fabs(x - r) <= d) {
                    pass.flushTo(i + 1);
                    Entry& e = pass.out.back();
                    shift = std::max(shift, std::fabs(x - r));
                    // The midpoint is taken anew with each input, so later inputs weigh more: 0.5
                    // and 0.52 give 0.51, and a third knot at 0.55 gives 0.53.
                    e.r = 0.5 * (x + r);
                    e.mult = std::max(e.mult, in.mult[j]);
                    e.per[k] = in.values[j];
                    placed = true;
                } else if (x < r) {
                    // Entries ascend, so once x lies before an entry out of reach, its place is
                    // directly in front of it.
                    pass.flushTo(i);
                    pass.insert(x, in.mult[j], in.values[j], inputs);
                    placed = true;
                }
            }
            if (!placed) {
                // The knot lies behind all inner entries and goes in just before the last one.
                pass.flushTo(pass.size() - 1);
                pass.insert(x, in.mult[j], in.values[j], inputs);
            }
        }
        pass.finish(c);
    }
    QEL_KnotVector result = c.build(common, seamContinuity);
    if (result.getControlPointCount() == 0)
        return result;
    if (maxShift)
        *maxShift = shift;
    c.emit(inputs.size(), relativeKnots, multiplicities, knotsPerInput);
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
        // Arc lengths at the distinct knots serve as reference values, which makes absTolerance a
        // length along the curve. They are evaluated only when that tolerance is in effect.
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

// Keeps only knots that every input shares within tolerance, with the lowest multiplicity and, for
// degree 0, the lowest degree. Entries and knots are walked together in ascending order. With
// inner entries 0.3 and 0.6, an inner knot 0.58 and relTolerance 0.1, the entry 0.3 is dropped and
// the other two meet at 0.59.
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
        Pass pass(c, in, k);
        pass.flushTo(1);
        size_t j = 1;
        // Ends when only the last entry is left untouched. Each round either moves an entry to out
        // or drops it, so the loop terminates.
        while (pass.out.size() + 1 < pass.size()) {
            const size_t i = pass.out.size();
            bool partner = false;
            while (j + 1 < in.values.size()) {
                const double x = in.relative(j);
                const double d = pass.distance(j, x, i, relTol, 0.0);
                const double r = pass.at(i).r;
                if (std::fabs(x - r) < d) {
                    pass.flushTo(i + 1);
                    Entry& e = pass.out.back();
                    e.r = 0.5 * (x + r);
                    e.mult = std::min(e.mult, in.mult[j]);
                    e.per[k] = in.values[j];
                    ++j;
                    partner = true;
                    break;
                }
                // The knot lies beyond this entry, so j is kept for the next one.
                if (x > r)
                    break;
                // Later entries lie still farther from this knot, so it is passed over for good.
                ++j;
            }
            // An entry without partner is dropped.
            if (!partner)
                ++pass.o;
        }
        pass.finish(c);
    }
    QEL_KnotVector result = c.build(common, seamContinuity);
    // The output lists are written only for a usable result.
    if (result.getControlPointCount() > 0)
        c.emit(inputs.size(), relativeKnots, multiplicities, knotsPerInput);
    return result;
}
