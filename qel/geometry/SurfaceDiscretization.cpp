/*
 * Builds grids of parameter lines over a surface's domain and hands out their nodes and segments
 * by index. The equidistant grid stores only ends, counts and steps and computes each line value
 * on request. The adaptive grid keeps explicit sorted line values, starts from even spacing and
 * halves the gaps whose midpoint strays too far from the chord, first in u and then in v. Both do
 * their setup in the constructor, and the queries afterwards only read the result.
 */
#include "qel/geometry/SurfaceDiscretization.h"

#include <algorithm>
#include <cmath>

#include "qel/geometry/Surface3d.h"

namespace {

// Tested only after a whole pass, so it stops the refinement but does not bound the size: 150
// lines still get another pass, which can add 149 and end at 299.
constexpr std::size_t MAX_ADAPTIVE_LINES = 150;

// The points u0 + i (length / (n - 1)) for i = 0 .. n - 2, then the maximum.
void appendEvenLines(std::vector<double>& lines, int n, const QEL_Interval& range)
{
    const double min = range.getMin(), max = range.getMax();
    const double step = range.getLength() / (n - 1);
    for (int i = 0; i + 1 < n; ++i)
        lines.push_back(min + i * step);
    // Appended as given rather than computed, so the last line carries no rounding error. For n =
    // 5 on [0, 1] the loop gives 0, 0.25, 0.5 and 0.75, then comes 1. For n = 1 the loop does not
    // run and the maximum is the only line.
    lines.push_back(max);
}

bool hasFiniteEnds(const QEL_Interval& range)
{
    return range.isValid() && std::isfinite(range[0]) && std::isfinite(range[1]);
}

} // namespace

QEL_AbstractSurfaceDiscretization::~QEL_AbstractSurfaceDiscretization() = default;

// Equidistant grid.

QEL_EquidistantSurfaceDiscretization::QEL_EquidistantSurfaceDiscretization(const QEL_Surface3d& s, int n)
    : QEL_EquidistantSurfaceDiscretization(s, n, n)
{
}

QEL_EquidistantSurfaceDiscretization::QEL_EquidistantSurfaceDiscretization(const QEL_Surface3d& s, int nu, int nv)
{
    initialize(s, nu, nv, s.getDomain(QEL_PARAM_U), s.getDomain(QEL_PARAM_V));
}

QEL_EquidistantSurfaceDiscretization::QEL_EquidistantSurfaceDiscretization(const QEL_Surface3d& s, int nu, int nv,
                                                                           QEL_Interval iu, QEL_Interval iv)
{
    initialize(s, nu, nv, iu, iv);
}

QEL_EquidistantSurfaceDiscretization::~QEL_EquidistantSurfaceDiscretization() = default;

void QEL_EquidistantSurfaceDiscretization::initialize(const QEL_Surface3d& s, int nu, int nv, QEL_Interval iu,
                                                      QEL_Interval iv)
{
    if (nu < 0 || nv < 0)
        return;
    m_valid = s.isValid();
    if (!m_valid)
        return;
    // An interval outside the domain only clears m_valid. Counts and ends are stored regardless,
    // and the queries below test indices, not this flag.
    m_valid = s.getDomain(QEL_PARAM_U).contains(iu, false) && s.getDomain(QEL_PARAM_V).contains(iv, false);
    m_countU = nu;
    m_countV = nv;
    m_uMin = iu.getMin();
    m_vMin = iv.getMin();
    m_uMax = iu.getMax();
    m_vMax = iv.getMax();
    // A single line gives an infinite step, which is never read.
    m_stepU = iu.getLength() / static_cast<double>(nu - 1);
    m_stepV = iv.getLength() / static_cast<double>(nv - 1);
}

double QEL_EquidistantSurfaceDiscretization::getValue(int i, int dir) const
{
    // With 5 lines on [2, 4] the step is 0.5: i = 1 gives 2.5 and i = 4 returns the stored 4
    // without rounding. A single line lies at the maximum.
    if (dir == 0)
        return i == m_countU - 1 ? m_uMax : i * m_stepU + m_uMin;
    return i == m_countV - 1 ? m_vMax : i * m_stepV + m_vMin;
}

QEL_Interval QEL_EquidistantSurfaceDiscretization::getDomain(QEL_ParamDirection dir) const
{
    if (dir == QEL_PARAM_U)
        return QEL_Interval(m_uMin, m_uMax);
    if (dir == QEL_PARAM_V)
        return QEL_Interval(m_vMin, m_vMax);
    return QEL_Interval();
}

// On false p is left as it was.
bool QEL_EquidistantSurfaceDiscretization::getPoint(int i, int j, QEL_2dPoint& p) const
{
    if (i < 0 || i >= m_countU || j < 0 || j >= m_countV)
        return false;
    p = QEL_2dPoint(getValue(i, 0), getValue(j, 1));
    return true;
}

bool QEL_EquidistantSurfaceDiscretization::getSegment(int i, int j, QEL_ParamDirection dir, QEL_2dPoint& p0,
                                                      QEL_2dPoint& p1) const
{
    if (dir == QEL_PARAM_BOTH || !getPoint(i, j, p0))
        return false;
    p1 = p0;
    if (dir == QEL_PARAM_U) {
        // Written before the range test: from the last line this lies one step beyond the maximum,
        // so p1 may be used only when the result is true.
        p1[0] = getValue(i + 1, 0);
        return i + 1 < m_countU;
    }
    if (dir == QEL_PARAM_V) {
        p1[1] = getValue(j + 1, 1);
        return j + 1 < m_countV;
    }
    return true;
}

bool QEL_EquidistantSurfaceDiscretization::getSegments(int k, QEL_ParamDirection dir, ListOfQEL_2dPoint& out) const
{
    if (dir != QEL_PARAM_U && dir != QEL_PARAM_V)
        return false;
    // The direction doubles as coordinate index, which needs QEL_PARAM_U to be 0 and QEL_PARAM_V
    // to be 1.
    const int along = dir, other = 1 - along;
    const int count = along == 0 ? m_countU : m_countV;
    // The index k counts the lines of the other direction: with 3 u lines and 5 v lines, direction
    // u takes k from 0 to 4 and yields 3 points. A rejected k leaves out unchanged.
    if (k < 0 || k >= (other == 0 ? m_countU : m_countV))
        return false;
    out.resize(static_cast<size_t>(count));
    const double fixed = getValue(k, other);
    for (int i = 0; i < count; ++i) {
        out[static_cast<size_t>(i)][along] = getValue(i, along);
        out[static_cast<size_t>(i)][other] = fixed;
    }
    return true;
}

// Adaptive grid.

QEL_SimpleAdaptiveSurfaceDiscretization::QEL_SimpleAdaptiveSurfaceDiscretization(const QEL_Surface3d& s,
                                                                                 double tolerance, int n)
    : QEL_SimpleAdaptiveSurfaceDiscretization(s, tolerance, n, n)
{
}

QEL_SimpleAdaptiveSurfaceDiscretization::QEL_SimpleAdaptiveSurfaceDiscretization(const QEL_Surface3d& s,
                                                                                 double tolerance, int nu, int nv)
    : m_tolerance(tolerance)
{
    // The tolerance has to be set by now, because the refinement inside build reads it.
    build(s, nu, nv, s.getDomain(QEL_PARAM_U), s.getDomain(QEL_PARAM_V));
}

QEL_SimpleAdaptiveSurfaceDiscretization::QEL_SimpleAdaptiveSurfaceDiscretization(const QEL_Surface3d& s,
                                                                                 double tolerance, int nu, int nv,
                                                                                 QEL_Interval iu, QEL_Interval iv)
    : m_tolerance(tolerance)
{
    build(s, nu, nv, iu, iv);
}

QEL_SimpleAdaptiveSurfaceDiscretization::~QEL_SimpleAdaptiveSurfaceDiscretization() = default;

void QEL_SimpleAdaptiveSurfaceDiscretization::build(const QEL_Surface3d& s, int nu, int nv, QEL_Interval iu,
                                                    QEL_Interval iv)
{
    m_uMin = iu.getMin();
    m_uMax = iu.getMax();
    m_vMin = iv.getMin();
    m_vMax = iv.getMax();
    // The sort of the refinement needs ordered, finite line values.
    if (nu < 0 || nv < 0 || !hasFiniteEnds(iu) || !hasFiniteEnds(iv))
        return;
    // Returning before this point leaves both line lists empty, so getDomain gives a default
    // interval and getPoint fails for every index.
    appendEvenLines(m_u, nu, iu);
    appendEvenLines(m_v, nv, iv);
    // The u lines are settled against the starting v lines, then v against the refined u lines.
    // Lines added in v do not cause u to be looked at again, so swapping the loops can change the
    // grid.
    while (!refine(s, 0)) {
    }
    while (!refine(s, 1)) {
    }
}

// Runs one pass over the gaps of a direction and returns true when refinement is finished, either
// because no gap was split or because the line limit is passed.
bool QEL_SimpleAdaptiveSurfaceDiscretization::refine(const QEL_Surface3d& s, int dir)
{
    std::vector<double>& lines = dir == 0 ? m_u : m_v;
    const std::vector<double>& others = dir == 0 ? m_v : m_u;
    // Fixed before the loop so that midpoints appended during this pass are not taken for gap
    // ends; they get their turn in the next pass.
    const size_t n = lines.size();
    if (n <= 1)
        return true;
    bool inserted = false;
    for (size_t k = 0; k + 1 < n; ++k) {
        const double t0 = lines[k], t1 = lines[k + 1];
        // With a single line across, no gap is tested and this direction keeps its starting lines.
        if (others.size() <= 1)
            continue;
        // The last line of the other direction is not tested.
        for (size_t j = 0; j + 1 < others.size(); ++j) {
            QEL_2dPoint p0, p1;
            p0[dir] = t0;
            p1[dir] = t1;
            p0[1 - dir] = p1[1 - dir] = others[j];
            if (!isFlat(s, p0, p1)) {
                lines.push_back((t0 + t1) * 0.5);
                inserted = true;
                // One failing line is enough. Going on could append the same midpoint again and
                // leave duplicate lines.
                break;
            }
        }
    }
    if (!inserted)
        return true;
    // Midpoints were appended at the end: splitting the second gap of 0, 0.5, 1 gives 0, 0.5, 1,
    // 0.75. The next pass needs neighbours side by side, and getDomain takes the first and last
    // value as the ends.
    std::sort(lines.begin(), lines.end());
    return lines.size() > MAX_ADAPTIVE_LINES;
}

// Compares the surface at the middle parameter with the middle of the chord, so uneven parameter
// speed along a straight line counts as deviation too. For ends (0, 0, 0) and (2, 0, 0) and a
// middle point (1, 0, 0.5) the distance is 0.5, flat from tolerance 0.5 upwards. A NaN distance
// compares false and splits the gap, leaving the line limit to end the passes.
bool QEL_SimpleAdaptiveSurfaceDiscretization::isFlat(const QEL_Surface3d& s, const QEL_2dPoint& p0,
                                                     const QEL_2dPoint& p1) const
{
    const QEL_2dPoint mid = (p0 + p1) / 2.0;
    const QEL_3dPoint a = s.getPointAt(p0[0], p0[1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    const QEL_3dPoint b = s.getPointAt(p1[0], p1[1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    const QEL_3dPoint m = s.getPointAt(mid[0], mid[1], QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW);
    return m_tolerance >= Dist(m, (a + b) / 2.0);
}

QEL_Interval QEL_SimpleAdaptiveSurfaceDiscretization::getDomain(QEL_ParamDirection dir) const
{
    // Any direction other than u or v selects no list and gives the default interval.
    const std::vector<double>* lines = dir == QEL_PARAM_U ? &m_u : dir == QEL_PARAM_V ? &m_v : nullptr;
    if (!lines || lines->empty())
        return QEL_Interval();
    return QEL_Interval(lines->front(), lines->back());
}

bool QEL_SimpleAdaptiveSurfaceDiscretization::getPoint(int i, int j, QEL_2dPoint& p) const
{
    // A negative index becomes a huge unsigned value in the cast, so the one comparison rejects it
    // as well.
    if (static_cast<size_t>(i) >= m_u.size() || static_cast<size_t>(j) >= m_v.size())
        return false;
    p = QEL_2dPoint(m_u[static_cast<size_t>(i)], m_v[static_cast<size_t>(j)]);
    return true;
}

bool QEL_SimpleAdaptiveSurfaceDiscretization::getSegment(int i, int j, QEL_ParamDirection dir, QEL_2dPoint& p0,
                                                         QEL_2dPoint& p1) const
{
    bool ok = dir != QEL_PARAM_BOTH && getPoint(i, j, p0);
    if (!ok)
        return false;
    const size_t ui = static_cast<size_t>(i), vj = static_cast<size_t>(j);
    if (dir == QEL_PARAM_U)
        ok = ui + 1 < m_u.size();
    else
        ok = vj + 1 < m_v.size();
    // Here p1 is written only when the next line exists, whereas p0 is already set even if the
    // result is false.
    if (ok)
        p1 = dir == QEL_PARAM_U ? QEL_2dPoint(m_u[ui + 1], m_v[vj]) : QEL_2dPoint(m_u[ui], m_v[vj + 1]);
    return ok;
}
