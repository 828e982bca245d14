/*
 * Keeps a strip's cross directions, each a curve point stored with its curve parameter, together
 * with up to four cross functions and the cross derivative depth. Directions and parameters are
 * two parallel lists, edited in step and kept in ascending order of parameter, which the insertion
 * and the tests at the ends rely on. Adding, removing and clearing directions end in
 * resetCrossFunction. When the curve is joined or reparameterized, the matching methods here carry
 * the lists along. saveState and restoreState bracket an edit that may have to be undone.
 */
#include "qel/surfacecurves/Strip.h"

#include <cmath>

#include "qel/utils/ConstructionUtils.h"

QEL_IMPLEMENT_CLASS(QEL_Strip)
QEL_IMPLEMENT_LIST(QEL_Strip_ptr)

namespace {
// The cast turns negative values into huge ones, so they also end at 4: -1 and 7 give 4, while 3
// stays 3.
int clampMaxDepth(int maxDepth)
{
    return static_cast<unsigned>(maxDepth) <= 4u ? maxDepth : 4;
}

QEL_NurbsCurve2d_ptr cloneCurve(QEL_NurbsCurve2d_ptr const& c)
{
    QEL_NurbsCurve2d_ptr p;
    if (c.IsValid())
        p.Create(new QEL_NurbsCurve2d(*c));
    return p;
}
} // namespace

QEL_Strip::QEL_Strip(int maxDepth, int depth)
    : m_maxCrossDepth(clampMaxDepth(maxDepth)), m_crossDirections(10), m_crossParameters(10)
{
    m_crossDepth = depth < m_maxCrossDepth ? depth : m_maxCrossDepth;
}

QEL_Strip::QEL_Strip(const QEL_Strip& other)
    : QEL_Curve3d(other), m_maxCrossDepth(other.m_maxCrossDepth), m_crossDirections(other.m_crossDirections),
      m_crossParameters(other.m_crossParameters), m_crossDepth(other.m_crossDepth)
{
    // The cross functions are cloned, so that an edit in one strip does not reach the other; null
    // entries stay null.
    for (int k = 0; k < 4; ++k)
        m_crossFunction[k] = cloneCurve(other.m_crossFunction[k]);
}

QEL_Strip& QEL_Strip::operator=(const QEL_Strip& other)
{
    if (this == &other)
        return *this;
    QEL_Curve3d::operator=(other);
    m_maxCrossDepth = other.m_maxCrossDepth;
    m_crossDepth = other.m_crossDepth;
    m_crossDirections = other.m_crossDirections;
    m_crossParameters = other.m_crossParameters;
    for (int k = 0; k < 4; ++k)
        m_crossFunction[k] = cloneCurve(other.m_crossFunction[k]);
    return *this;
}

QEL_Strip::~QEL_Strip() = default;

bool QEL_Strip::isValid() const
{
    return m_maxCrossDepth >= 0;
}

void QEL_Strip::convertToNurbs() {}

bool QEL_Strip::setLimitWeights(double, double, double*)
{
    return false;
}

// k counts from 1: 1 to 4 select the entries 0 to 3, anything else gives a null pointer. The
// function returned is the strip's own object, not a clone.
QEL_NurbsCurve2d_ptr QEL_Strip::getCrossFunction(int k) const
{
    return k >= 1 && k <= 4 ? m_crossFunction[k - 1] : QEL_NurbsCurve2d_ptr();
}

// Limited from above only; a negative depth is stored as given.
void QEL_Strip::setCrossDerivativeDepth(int depth) const
{
    m_crossDepth = depth < m_maxCrossDepth ? depth : m_maxCrossDepth;
}

void QEL_Strip::setMaxCrossDerivativeDepth(int maxDepth)
{
    m_maxCrossDepth = clampMaxDepth(maxDepth);
    if (m_crossDepth > m_maxCrossDepth)
        m_crossDepth = m_maxCrossDepth;
}

// Replaces the direction stored within the snap tolerance of t, or inserts a new entry in order. A
// replaced entry keeps its old parameter.
void QEL_Strip::addCrossDirection(QEL_Curve3dPoint const& direction, double t)
{
    const size_t n = m_crossParameters.size();
    bool done = false;
    if (n > 0) {
        const QEL_Interval domain = getDomain();
        const double tol = getParameterSnapTolerance();
        for (size_t i = 0; i < n && !done; ++i)
            if (std::fabs(m_crossParameters[i] - t) <= tol) {
                m_crossDirections[i] = direction;
                done = true;
            }
        // On a closed strip both domain ends are the same point and share one entry. With the
        // domain 0 to 10 and an entry at 10, adding at 0 replaces that entry's direction and
        // leaves its parameter at 10.
        if (!done && isClosed(0.001)) {
            const double a = domain.getMin();
            const double b = domain.getMax();
            if (std::fabs(t - a) <= tol && std::fabs(m_crossParameters.End() - b) <= tol) {
                m_crossDirections.End() = direction;
                done = true;
            } else if (std::fabs(t - b) <= tol && std::fabs(m_crossParameters.Start() - a) <= tol) {
                m_crossDirections.Start() = direction;
                done = true;
            }
        }
    }
    if (!done) {
        size_t at = 0;
        // Stops at the first parameter greater than t, or at the end of the list, which keeps the
        // order ascending.
        while (at < n && !(m_crossParameters[at] > t))
            ++at;
        m_crossDirections.InsertAt(at, direction);
        m_crossParameters.InsertAt(at, t);
    }
    resetCrossFunction();
}

// Unsuitable input is dropped without a report: no first derivative, t not finite or outside the
// domain, or a direction that fails the test below.
void QEL_Strip::setCrossDirection(QEL_Curve3dPoint const& direction, double t)
{
    if (direction.getDerivativeDepth() < 1 || !std::isfinite(t) || !getDomain().contains(t, false))
        return;
    QEL_Surface3dPoint base;
    if (!evalBaseSurfacePointAt(t, base, 1, QEL_LIMIT_FROM_ABOVE))
        return;
    const QEL_2dVector ab = base.getImage(direction.Derivative(1));
    const double len = ab.Length();
    // The direction needs a real share in the base surface's first parameter: (0.2, 1) passes with
    // 0.2 against 0.102, (0.05, 1) fails, and so does a zero vector.
    if (std::isfinite(len) && std::fabs(ab[0]) > 0.1 * len)
        addCrossDirection(direction, t);
}

// Maps the parameter-plane direction into space on the strip's surface, then hands it to the
// overload above, whose tests apply as well.
void QEL_Strip::setCrossDirection(QEL_Curve2dPoint const& direction, double t)
{
    if (direction.getDerivativeDepth() < 1 || !std::isfinite(t) || !getDomain().contains(t, false))
        return;
    QEL_Surface3dPoint surface;
    if (!evalSurfacePointAt(t, surface, static_cast<std::size_t>(direction.getDerivativeDepth()),
                            QEL_LIMIT_FROM_ABOVE))
        return;
    setCrossDirection(surface.getCurvePoint(direction), t);
}

// Removes the first entry within the tolerance and stops there, since the later indices have
// shifted; false leaves everything as it was.
bool QEL_Strip::removeCrossDirection(double t)
{
    const double tol = getParameterSnapTolerance();
    for (size_t i = 0; i < m_crossParameters.size(); ++i)
        if (std::fabs(m_crossParameters[i] - t) <= tol) {
            m_crossParameters.RemovePosition(i);
            m_crossDirections.RemovePosition(i);
            resetCrossFunction();
            return true;
        }
    return false;
}

void QEL_Strip::resetCrossDirection()
{
    m_crossDirections.RemoveAll(true);
    m_crossParameters.RemoveAll(true);
    resetCrossFunction();
}

// Expects the curve to be joined already: the seam test compares the other strip's last parameter
// with the end of this strip's domain.
void QEL_Strip::appendCrossDirections(QEL_Strip const& other)
{
    const double tol = getParameterSnapTolerance();
    const QEL_Interval domain = getDomain();
    size_t first = 0;
    size_t last = other.m_crossParameters.size();
    // Where both strips hold a direction at the joint, neither is kept: 0, 5 joined with 5, 8
    // gives 0, 8.
    if (m_crossParameters.size() > 0 && last > 0 &&
        std::fabs(m_crossParameters.End() - other.m_crossParameters.Start()) <= tol) {
        m_crossParameters.RemoveEnd();
        m_crossDirections.RemoveEnd();
        first = 1;
    }
    // The same for the seam of a strip closed by the joining. last > first makes sure the other
    // strip still has an entry to compare.
    if (m_crossParameters.size() > 0 && last > first && isClosed(0.001) &&
        std::fabs(m_crossParameters.Start() - domain.getMin()) <= tol &&
        std::fabs(other.m_crossParameters[last - 1] - domain.getMax()) <= tol) {
        m_crossParameters.RemoveStart();
        m_crossDirections.RemoveStart();
        --last;
    }
    for (size_t i = first; i < last; ++i) {
        m_crossParameters.Append(other.m_crossParameters[i]);
        m_crossDirections.Append(other.m_crossDirections[i]);
    }
}

void QEL_Strip::prependCrossDirections(QEL_Strip const& other)
{
    const double tol = getParameterSnapTolerance();
    const QEL_Interval domain = getDomain();
    size_t first = 0;
    size_t last = other.m_crossParameters.size();
    if (m_crossParameters.size() > 0 && last > 0 &&
        std::fabs(m_crossParameters.Start() - other.m_crossParameters.End()) <= tol) {
        m_crossParameters.RemoveStart();
        m_crossDirections.RemoveStart();
        --last;
    }
    if (m_crossParameters.size() > 0 && last > first && isClosed(0.001) &&
        std::fabs(other.m_crossParameters.Start() - domain.getMin()) <= tol &&
        std::fabs(m_crossParameters.End() - domain.getMax()) <= tol) {
        m_crossParameters.RemoveEnd();
        m_crossDirections.RemoveEnd();
        first = 1;
    }
    // Runs backwards because each entry goes to the front; the decrement inside the test lets the
    // unsigned index reach 0 without wrapping.
    for (size_t i = last; i-- > first;) {
        m_crossParameters.Prepend(other.m_crossParameters[i]);
        m_crossDirections.Prepend(other.m_crossDirections[i]);
    }
}

void QEL_Strip::changeCrossDirectionDomain(QEL_Interval const& from, QEL_Interval const& to)
{
    // Both taken increasing, as the curves take a domain: a decreasing target must not reverse
    // the order of the parameters.
    const QEL_Interval f(from.getMin(), from.getMax());
    const QEL_Interval g(to.getMin(), to.getMax());
    if (!f.isValid() || !g.isValid())
        return;
    // Parameters outside the old domain stay as they are; inside, the map is linear: from 0..2 to
    // 10..20, 0.5 becomes 12.5.
    for (size_t i = 0; i < m_crossParameters.size(); ++i)
        if (f.contains(m_crossParameters[i], false))
            m_crossParameters[i] = g.getValueAtBarycentricCoordinate(f.getBarycentricCoordinateOf(m_crossParameters[i]));
    keepCrossParametersAscending();
}

// Raises an entry that fell below its predecessor to that value, so neighbours may become equal
// but never descend.
void QEL_Strip::keepCrossParametersAscending()
{
    // The maps are monotone but their rounding is not: neighbours may swap by an ulp.
    for (size_t i = 1; i < m_crossParameters.size(); ++i)
        if (m_crossParameters[i] < m_crossParameters[i - 1])
            m_crossParameters[i] = m_crossParameters[i - 1];
}

void QEL_Strip::changeCrossDirectionParameters(QEL_ListOfDouble const& oldParameters,
                                               QEL_ListOfDouble const& newParameters)
{
    if (m_crossParameters.size() == 0)
        return;
    QEL_ListOfDouble mapped;
    // Mapped into a separate list and taken over only when complete; otherwise the old parameters
    // stay, still matching the directions one to one.
    if (QEL_ConstructionUtils::applyC0ParameterMapping(oldParameters, newParameters, m_crossParameters, mapped) &&
        mapped.size() == m_crossParameters.size()) {
        m_crossParameters = mapped;
        keepCrossParametersAscending();
    }
}

// Holds clones of the cross functions, so later edits of the strip do not alter the saved state.
// The cross depths are not part of it.
QEL_Strip::State QEL_Strip::saveState() const
{
    State s;
    s.directions = m_crossDirections;
    s.parameters = m_crossParameters;
    for (int k = 0; k < 4; ++k)
        s.crossFunction[k] = cloneCurve(m_crossFunction[k]);
    return s;
}

// Clones once more, so one state can be restored repeatedly.
void QEL_Strip::restoreState(State const& state)
{
    m_crossDirections = state.directions;
    m_crossParameters = state.parameters;
    for (int k = 0; k < 4; ++k)
        m_crossFunction[k] = cloneCurve(state.crossFunction[k]);
}
