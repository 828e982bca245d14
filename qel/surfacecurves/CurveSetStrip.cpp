/*
 * Holds a strip as a base curve in slot 0 plus optional rows in the higher slots, which
 * evalSurfacePointAt combines into derivatives across the strip. Questions about domain,
 * continuity and NURBS form go to slot 0 alone, so the rows have to share its parameterisation.
 * For that reason the edits pass through editCurves, which applies one operation to the whole set
 * or to none of it, and editWithBase adds the rollback of the base class state. append works on
 * joined copies and installs them last.
 */
#include "qel/surfacecurves/CurveSetStrip.h"

#include <cmath>
#include <new>

#include "qel/math/BoundingBox.h"
#include "qel/math/Transformation3d.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/surfacecurves/detail/StripRows.h"

QEL_IMPLEMENT_CLASS(QEL_CurveSetStrip)
QEL_IMPLEMENT_LIST(QEL_CurveSetStrip_ptr)

namespace {
// Largest difference at which smoothParameterization still takes the old and new breaks as equal.
constexpr double CLOSED_TOL = 1.490116119385e-08;
// A marker, not a real depth: evalSurfacePointAt replaces it with the strip's own maximum cross
// derivative depth.
constexpr std::size_t MAX_STRIP_DEPTH = static_cast<std::size_t>(-2);

// A null curve gives a null copy, so empty slots stay empty when a strip is copied.
QEL_Curve3d_ptr cloneOf(QEL_Curve3d_ptr const& curve)
{
    QEL_Curve3d_ptr copy;
    if (curve.IsValid())
        copy = QEL_Curve3d_ptr(curve->clone());
    return copy;
}

bool finite(QEL_3dVector const& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}
} // namespace

// The curve is shared with the caller, not cloned, so in-place edits such as transform also show
// in the caller's curve. A null curve leaves slot 0 empty and the strip invalid.
QEL_CurveSetStrip::QEL_CurveSetStrip(QEL_Curve3d_ptr const& curve) : QEL_Strip(-1, 4)
{
    if (curve.IsNull())
        return;
    m_curves[0] = curve;
    setMaxCrossDerivativeDepth(0);
    setCrossDerivativeDepth(0);
}

// Cloning the curves keeps the two strips independent: an in-place edit of one does not reach the
// other.
QEL_CurveSetStrip::QEL_CurveSetStrip(QEL_CurveSetStrip const& other) : QEL_Strip(other)
{
    for (std::size_t k = 0; k < CURVE_COUNT; ++k)
        m_curves[k] = cloneOf(other.m_curves[k]);
}

QEL_CurveSetStrip& QEL_CurveSetStrip::operator=(QEL_CurveSetStrip const& other)
{
    if (this == &other)
        return *this;
    QEL_Strip::operator=(other);
    for (std::size_t k = 0; k < CURVE_COUNT; ++k)
        m_curves[k] = cloneOf(other.m_curves[k]);
    return *this;
}

QEL_CurveSetStrip::~QEL_CurveSetStrip() = default;

// Only slot 0 is tested. The rows are optional, and a bad row shows up when it is evaluated or
// edited.
bool QEL_CurveSetStrip::isValid() const
{
    return QEL_Strip::isValid() && m_curves[0].IsValid() && m_curves[0]->isValid();
}

QEL_Geometry_ptr QEL_CurveSetStrip::clone() const
{
    QEL_Geometry_ptr p;
    p.Create(new (std::nothrow) QEL_CurveSetStrip(*this));
    return p;
}

bool QEL_CurveSetStrip::getBoundingBox(QEL_BoundingBox3d& box) const
{
    return isValid() && m_curves[0]->getBoundingBox(box);
}

bool QEL_CurveSetStrip::isSeamShiftable(double tol) const
{
    return isValid() && m_curves[0]->isSeamShiftable(tol);
}

int QEL_CurveSetStrip::getSeamContinuity(double tol) const
{
    return isValid() ? m_curves[0]->getSeamContinuity(tol) : -1;
}

int QEL_CurveSetStrip::getContinuityAt(double t) const
{
    // An invalid strip yields 2147483646 here but -1 from getSeamContinuity, so the two results
    // need different tests.
    return isValid() ? m_curves[0]->getContinuityAt(t) : 2147483646;
}

QEL_Interval QEL_CurveSetStrip::getDomain() const
{
    return isValid() ? m_curves[0]->getDomain() : QEL_Interval();
}

double QEL_CurveSetStrip::getParameterSnapTolerance() const
{
    // Needs just a non-null base curve, not a valid strip. The setter writes the same value to all
    // held curves, so slot 0 can speak for them.
    return m_curves[0].IsValid() ? m_curves[0]->getParameterSnapTolerance() : 0.0;
}

void QEL_CurveSetStrip::setParameterSnapTolerance(double tol)
{
    for (auto& c : m_curves)
        if (c.IsValid())
            c->setParameterSnapTolerance(tol);
}

QEL_3dPoint QEL_CurveSetStrip::getPointAt(double t, QEL_LimitSide side) const
{
    return isValid() ? m_curves[0]->getPointAt(t, side) : QEL_3dPoint();
}

// The curves' own evaluations refuse what they cannot evaluate, so the evaluators skip the full
// validity test, which costs as much as the evaluation.
bool QEL_CurveSetStrip::evaluable() const
{
    return QEL_Strip::isValid() && m_curves[0].IsValid();
}

bool QEL_CurveSetStrip::evaluate3d(double t, double* out, std::size_t nDeriv, QEL_LimitSide side) const
{
    // Evaluates the base curve alone; the rows play a part only in evalSurfacePointAt.
    return evaluable() && m_curves[0]->evaluate3d(t, out, nDeriv, side);
}

// Although const, this switches a setting on the held curves, which other holders may share. After
// the first refusal the remaining curves are not asked.
bool QEL_CurveSetStrip::enableOutsideEvaluation(bool enable) const
{
    if (!isValid())
        return false;
    bool ok = true;
    for (auto const& c : m_curves)
        if (ok && c.IsValid())
            ok = c->enableOutsideEvaluation(enable);
    return ok;
}

bool QEL_CurveSetStrip::isOutsideEvaluable() const
{
    if (!isValid())
        return false;
    for (auto const& c : m_curves)
        if (c.IsValid() && !c->isOutsideEvaluable())
            return false;
    return true;
}

bool QEL_CurveSetStrip::isNurbsLike() const
{
    return isValid() && m_curves[0]->isNurbsLike();
}

bool QEL_CurveSetStrip::isNurbsConvertible() const
{
    return isValid() && m_curves[0]->isNurbsConvertible();
}

bool QEL_CurveSetStrip::createNurbsCurve(QEL_NurbsCurve3d_ptr& result) const
{
    return isValid() && m_curves[0]->createNurbsCurve(result);
}

QEL_NurbsCurve3d_ptr QEL_CurveSetStrip::getNurbsCurve(bool copy) const
{
    // Only the base curve is handed out as NURBS; the rows are not represented in the result.
    return isValid() ? m_curves[0]->getNurbsCurve(copy) : QEL_NurbsCurve3d_ptr();
}

QEL_KnotVector QEL_CurveSetStrip::getFitKnotVector() const
{
    return isValid() ? m_curves[0]->getFitKnotVector() : QEL_KnotVector();
}

// In InPlace mode edit runs twice per curve, first on the clone and then on the held curve, so it
// must give the same outcome both times. Slots are visited in ascending order in both passes,
// which lets an edit compute something at slot 0 and use it for the rows. With no curve held, the
// call succeeds and does nothing.
template <class Edit>
bool QEL_CurveSetStrip::editCurves(Edit&& edit, EditMode mode)
{
    // Tried on clones first, so that a refusal part way changes no curve.
    QEL_Curve3d_ptr trial[CURVE_COUNT];
    for (std::size_t k = 0; k < CURVE_COUNT; ++k) {
        if (m_curves[k].IsNull())
            continue;
        trial[k] = cloneOf(m_curves[k]);
        if (trial[k].IsNull() || !edit(k, trial[k]))
            return false;
    }
    for (std::size_t k = 0; k < CURVE_COUNT; ++k) {
        // Replace leaves the old curve objects untouched for their other holders. An empty slot
        // has a null trial, so it stays empty.
        if (mode == EditMode::Replace || m_curves[k].IsNull()) {
            m_curves[k] = trial[k];
            continue;
        }
        // The held curves change in place for every holder; one that unexpectedly refuses what
        // its clone took is replaced by the clone, so that the strip stays in step.
        QEL_Curve3d_ptr held = m_curves[k];
        // edit receives held by reference and may point it at another object, hence the assignment
        // back into the slot.
        m_curves[k] = edit(k, held) ? held : trial[k];
    }
    return true;
}

// The base edit runs first and the curves second. Because a refused editCurves has changed no
// curve, restoring the saved state is enough to undo the whole step.
template <class BaseEdit, class Edit>
bool QEL_CurveSetStrip::editWithBase(BaseEdit&& baseEdit, Edit&& edit, EditMode mode)
{
    const State before = saveState();
    if (!baseEdit() || !editCurves(edit, mode)) {
        restoreState(before);
        return false;
    }
    return true;
}

bool QEL_CurveSetStrip::transform(QEL_Transformation3d const& trafo)
{
    if (!isValid())
        return false;
    return editWithBase([&] { return QEL_Strip::transform(trafo); },
                        [&](std::size_t, QEL_Curve3d_ptr& c) { return c->transform(trafo); }, EditMode::InPlace);
}

bool QEL_CurveSetStrip::setDomain(QEL_Interval const& domain)
{
    if (!isValid())
        return false;
    return editWithBase([&] { return QEL_Strip::setDomain(domain); },
                        [&](std::size_t, QEL_Curve3d_ptr& c) { return c->setDomain(domain); }, EditMode::InPlace);
}

bool QEL_CurveSetStrip::revert()
{
    if (!isValid())
        return false;
    return editWithBase([&] { return QEL_Strip::revert(); },
                        [&](std::size_t, QEL_Curve3d_ptr& c) { return c->revert(); }, EditMode::InPlace);
}

// Uses Replace, unlike transform, setDomain and revert, so anyone else holding these curves keeps
// them at full length.
bool QEL_CurveSetStrip::trim(QEL_Interval const& range)
{
    if (!isValid())
        return false;
    if (!editWithBase([&] { return QEL_Strip::trim(range); },
                      [&](std::size_t, QEL_Curve3d_ptr& c) { return c->trim(range); }, EditMode::Replace))
        return false;
    // Runs only once both the base class and the curves have accepted the range.
    followCurveDomain(range);
    return true;
}

bool QEL_CurveSetStrip::extend(QEL_Interval const& range)
{
    if (!isValid())
        return false;
    if (!editWithBase([&] { return QEL_Strip::extend(range); },
                      [&](std::size_t, QEL_Curve3d_ptr& c) { return c->extend(range); }, EditMode::Replace))
        return false;
    followCurveDomain(range);
    return true;
}

bool QEL_CurveSetStrip::removeArtificialDiscontinuities()
{
    return editWithBase([&] { return QEL_Strip::removeArtificialDiscontinuities(); },
                        [&](std::size_t, QEL_Curve3d_ptr& c) { return c->removeArtificialDiscontinuities(); },
                        EditMode::InPlace);
}

// The base class is not involved, so there is no state to save and editCurves alone gives the
// all-or-nothing result.
bool QEL_CurveSetStrip::removeArtificialWeights()
{
    return editCurves([&](std::size_t, QEL_Curve3d_ptr& c) { return c->removeArtificialWeights(); },
                      EditMode::InPlace);
}

void QEL_CurveSetStrip::convertToNurbs()
{
    if (!isValid())
        return;
    // Replace is required because a curve object cannot change its type in place; the edit points
    // the slot at a new NURBS curve. If one curve cannot be converted, none is, and since nothing
    // is returned the caller has to inspect the strip to find out.
    editCurves(
        [&](std::size_t, QEL_Curve3d_ptr& c) {
            QEL_NurbsCurve3d_ptr nurbs;
            if (!c->createNurbsCurve(nurbs) || nurbs.IsNull() || !nurbs->isValid())
                return false;
            c = QEL_Curve3d_ptr(nurbs);
            return true;
        },
        EditMode::Replace);
}

bool QEL_CurveSetStrip::setLimitWeights(double w0, double w1, double* ratio)
{
    // Set before the first test, so the caller reads 1.0 whenever the call fails.
    if (ratio)
        *ratio = 1.0;
    // The class test is what makes the static_cast below permissible; a curve may be NURBS-like
    // without being a QEL_NurbsCurve3d.
    if (!isNurbsLike() || !m_curves[0]->IsAKindOf("QEL_NurbsCurve3d"))
        return false;
    auto const* c0 = static_cast<QEL_NurbsCurve3d const*>(m_curves[0].DataPtr());
    const std::size_t n = c0->getControlPointCount();
    // Read before the edit, because the rows are scaled by new over old base weight. A curve
    // without control points gives 0.0 and is refused below.
    const double W0 = n > 0 ? c0->getControlWeight(0) : 0.0;
    const double W1 = n > 0 ? c0->getControlWeight(n - 1) : 0.0;
    // The negated comparison also refuses NaN, and it keeps zero out of the divisions by W0 and
    // W1.
    if (!(W0 > 0.0) || !(W1 > 0.0))
        return false;
    double factor = 1.0;
    const bool ok = editCurves(
        [&](std::size_t k, QEL_Curve3d_ptr& c) {
            QEL_NurbsCurve3d_ptr nurbs(c);
            if (nurbs.IsNull())
                return false;
            const std::size_t m = nurbs->getControlPointCount();
            if (m == 0)
                return false;
            // The same scaling of the end weights gives every row the same change of parameter.
            const double a = k == 0 ? w0 : nurbs->getControlWeight(0) * (w0 / W0);
            const double b = k == 0 ? w1 : nurbs->getControlWeight(m - 1) * (w1 / W1);
            double f = 1.0;
            if (!nurbs->setLimitWeights(a, b, &f))
                return false;
            // The ratio reported to the caller is that of the base curve.
            if (k == 0)
                factor = f;
            return true;
        },
        EditMode::Replace);
    if (ok) {
        resetCrossFunction();
        if (ratio)
            *ratio = factor;
    }
    return ok;
}

bool QEL_CurveSetStrip::reduceSeamContinuity(int continuity)
{
    if (!isValid())
        return false;
    // Without a NURBS-like base curve the decision is left to the base class. Otherwise each held
    // curve must be a NURBS curve, or the whole edit is refused.
    if (!isNurbsLike())
        return QEL_Strip::reduceSeamContinuity(continuity);
    return editCurves(
        [&](std::size_t, QEL_Curve3d_ptr& c) {
            QEL_NurbsCurve3d_ptr nurbs(c);
            return nurbs.IsValid() && nurbs->reduceSeamContinuity(continuity);
        },
        EditMode::InPlace);
}

bool QEL_CurveSetStrip::shiftSeam(double t, bool noInsertion, double relativeTolerance, double tolerance)
{
    if (!isValid() || !isClosed(tolerance))
        return false;
    for (auto const& c : m_curves)
        if (c.IsNull())
            return false;
    // The shift must land where it was asked to (unless told not to check) before any curve moves.
    QEL_Curve3d_ptr trial = cloneOf(m_curves[0]);
    if (trial.IsNull() || !trial->shiftSeam(t, noInsertion, relativeTolerance, tolerance))
        return false;
    const QEL_Interval domain = trial->getDomain();
    const double L = domain.getLength();
    // The seam must lie within a fraction of the domain length from t, at either end. For a
    // shifted domain [4, 14] and relativeTolerance 0.01 the margin is 0.1, so t = 4 passes, while
    // t = 4.2 is refused.
    if (!noInsertion && !(std::fabs(domain.getMin() - t) <= L * relativeTolerance) &&
        !(std::fabs(domain.getMax() - t) <= L * relativeTolerance))
        return false;
    if (!editCurves([&](std::size_t, QEL_Curve3d_ptr& c) { return c->shiftSeam(t, noInsertion, relativeTolerance, tolerance); },
                    EditMode::InPlace))
        return false;
    return shiftSeamPost(t, noInsertion, relativeTolerance);
}

bool QEL_CurveSetStrip::smoothParameterization(bool keepWeights, QEL_ListOfDouble* oldBreaks,
                                               QEL_ListOfDouble* newBreaks)
{
    if (!isValid())
        return false;
    QEL_ListOfDouble before(10), after(10);
    bool moved = false;
    // C0 is smoothed, and the rows take its mapping so that they keep its parameterisation.
    const bool ok = editCurves(
        [&](std::size_t k, QEL_Curve3d_ptr& c) {
            if (k == 0) {
                if (!c->smoothParameterization(keepWeights, &before, &after))
                    return false;
                // Filled in at slot 0, which editCurves visits first, and read by the rows. If the
                // breaks did not move, the rows are left as they are.
                moved = !before.isEqual(after, CLOSED_TOL);
                return true;
            }
            return !moved || c->reparameterize(before, after);
        },
        EditMode::InPlace);
    if (ok) {
        resetCrossFunction();
        // The cross directions take the same mapping as the curves, so they stay at the matching
        // places along the strip.
        changeCrossDirectionParameters(before, after);
    }
    // Both lists are written even when the edit was refused, so the return value has to be checked
    // before they are used.
    if (oldBreaks)
        *oldBreaks = before;
    if (newBreaks)
        *newBreaks = after;
    return ok;
}

// Returns the point with derivatives up to the given total order. In Derivative(i, j), i counts
// the order across the strip and j the order along it. On failure the point is reset, so no partly
// filled result gets out.
bool QEL_CurveSetStrip::evalSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                           QEL_LimitSide side) const
{
    using namespace qel_detail::strip_rows;
    if (!evaluable()) {
        point.reset();
        return false;
    }
    if (depth == MAX_STRIP_DEPTH)
        depth = static_cast<std::size_t>(getMaxCrossDerivativeDepth());
    // A larger request is cut to 4 without an error, and the returned point then has depth 4.
    if (depth > 4)
        depth = 4;
    const std::size_t maxDepth = static_cast<std::size_t>(getMaxCrossDerivativeDepth());
    // R[k][j]: the j-th derivative of row k (j = 0 the position).
    QEL_3dVector R[ROW_COUNT][ROW_COUNT];
    std::size_t rows = 0;
    // Stops at the first empty slot, so a row behind a gap is not used.
    for (std::size_t k = 0; k <= depth && k <= maxDepth && m_curves[k].IsValid(); ++k) {
        QEL_Curve3dPoint c;
        // Total order is bounded by depth, so row k is needed only up to order depth - k. For
        // depth 2, row 0 gives orders 0 to 2, row 1 gives 0 and 1, and row 2 its position alone.
        const std::size_t d = depth - k;
        if (!m_curves[k]->evalCurvePointAt(t, c, d, side) || c.getDerivativeDepth() < static_cast<int>(d)) {
            point.reset();
            return false;
        }
        R[k][0] = QEL_3dVector(c.Position());
        for (std::size_t j = 1; j <= d; ++j)
            R[k][j] = c.Derivative(j);
        rows = k + 1;
    }
    point = QEL_Surface3dPoint(depth);
    point.Position() = QEL_3dPoint(R[0][0]);
    for (std::size_t n = 1; n <= depth; ++n) {
        point.Derivative(0, n) = R[0][n];
        for (std::size_t i = 1; i <= n; ++i) {
            QEL_3dVector& D = point.Derivative(i, n - i);
            // No row exists for this cross order, so the derivative is zero. With only the base
            // curve, rows is 1 and this covers each derivative that goes across.
            if (i >= rows) {
                D = QEL_3dVector::Zero;
                continue;
            }
            QEL_3dVector along[ROW_COUNT];
            // Collects the same along-order from rows 0 to i. For i = 1 and n = 2 these are
            // R[0][1] and R[1][1], both filled because m + (n - i) does not exceed depth.
            for (std::size_t m = 0; m <= i; ++m)
                along[m] = R[m][n - i];
            D = crossDerivative(i, along);
            if (!finite(D)) {
                point.reset();
                return false;
            }
        }
    }
    return true;
}

bool QEL_CurveSetStrip::evalBaseSurfacePointAt(double t, QEL_Surface3dPoint& point, std::size_t depth,
                                               QEL_LimitSide side) const
{
    // The qualified name bypasses virtual dispatch, so a derived class's own evalSurfacePointAt is
    // not used here.
    return QEL_CurveSetStrip::evalSurfacePointAt(t, point, depth, side);
}

// Joins other to this strip and also changes other: on success its domain is the part it occupies
// in the joined strip. Appending a strip to itself is refused.
bool QEL_CurveSetStrip::append(QEL_CurveSetStrip_ptr const& other, bool atFront, double tolerance)
{
    if (!isValid() || other.IsNull() || other.DataPtr() == this || !other->isValid())
        return false;
    const QEL_Interval oldDomain = getDomain();
    QEL_Curve3d_ptr joined[CURVE_COUNT];
    for (std::size_t k = 0; k < CURVE_COUNT; ++k) {
        QEL_Curve3d_ptr const& mine = m_curves[k];
        QEL_Curve3d_ptr const& theirs = other->m_curves[k];
        // A row is joined only where both strips have one; otherwise the joined slot stays empty.
        // Slot 0 is present in both, since both strips are valid.
        if (mine.IsNull() || theirs.IsNull())
            continue;
        if (!mine->isNurbsConvertible() || !theirs->isNurbsConvertible())
            return false;
        QEL_NurbsCurve3d_ptr a, b;
        // The two results must be distinct objects, or the append would join a curve to itself.
        if (!mine->createNurbsCurve(a) || !theirs->createNurbsCurve(b) || a.IsNull() || b.IsNull() ||
            a.DataPtr() == b.DataPtr() || !a->append(b, atFront, tolerance))
            return false;
        joined[k] = QEL_Curve3d_ptr(a);
    }
    // The argument takes the part of the joined domain it occupies; tried first, so that a
    // refusal changes neither strip.
    const QEL_Interval newDomain = joined[0]->getDomain();
    // If this strip covers [0, 1] and the joined curve [0, 3], other gets [1, 3]. At the front, a
    // joined domain of [-2, 1] gives it [-2, 0].
    const QEL_Interval part = atFront ? QEL_Interval(newDomain[0], oldDomain[0])
                                      : QEL_Interval(oldDomain[1], newDomain[1]);
    QEL_CurveSetStrip_ptr trial;
    trial.Create(new (std::nothrow) QEL_CurveSetStrip(*other));
    if (trial.IsNull() || !trial->setDomain(part))
        return false;
    if (!other->setDomain(part))
        return false;
    // Nothing in this strip changes before this point, so each refusal above leaves it as it was.
    for (std::size_t k = 0; k < CURVE_COUNT; ++k)
        m_curves[k] = joined[k];
    resetCrossFunction();
    const int depth = other->getMaxCrossDerivativeDepth();
    // The joined strip can go no deeper across than the shallower of the two.
    if (depth < getMaxCrossDerivativeDepth())
        setMaxCrossDerivativeDepth(depth);
    // Drops rows beyond the common depth: with depth 1, slots 0 and 1 remain and those from 2 up
    // are cleared.
    for (std::size_t k = static_cast<std::size_t>(getMaxCrossDerivativeDepth()) + 1; k < CURVE_COUNT; ++k)
        m_curves[k].Clear();
    // Comes after other's setDomain, so its cross directions are taken over with other already on
    // its part of the joined domain.
    if (atFront)
        prependCrossDirections(*other);
    else
        appendCrossDirections(*other);
    return true;
}
