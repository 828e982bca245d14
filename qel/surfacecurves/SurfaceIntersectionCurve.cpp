/*
 * Keeps the traced polygon of an intersection curve and answers the questions that need little
 * more than its nodes: validity, domain, boxes, continuity and direction of flow. Parameters,
 * points and the two (u, v) lists are parallel, with one index naming the same node in each, and
 * isValid refuses lists of unequal length. The flow results are a cache for both surfaces under
 * one flag; the getters fill it on demand through evalFlowInfo and pick the entry of the current
 * surface index.
 */
#include "qel/surfacecurves/SurfaceIntersectionCurve.h"

#include <cmath>

#include "qel/math/BoundingBox.h"
#include "qel/math/SimpleFunctions.h"
#include "qel/math/Transformation3d.h"
#include "qel/math/Unset.h"
#include "qel/surfacecurves/detail/DirectionSamples.h"

QEL_IMPLEMENT_CLASS(QEL_SurfaceIntersectionCurve)
QEL_IMPLEMENT_LIST(QEL_SurfaceIntersectionCurve_ptr)

namespace {

constexpr int NO_CONTINUITY = 2147483646;
// Must stay the largest value, because getContinuityAt starts from it and takes minima.
constexpr int ANY_CONTINUITY = 2147483647;
constexpr double MOVING = 1e-12;
// An absolute tolerance of 2^-52. From 2 upwards neighbouring doubles lie further apart than this,
// so there the iso test in evalFlowInfo asks for equality with the computed mean.
constexpr double SAME = 2.220446049250313e-16;

QEL_Surface3d_ptr cloneOf(QEL_Surface3d_ptr const& s)
{
    return s.IsNull() ? QEL_Surface3d_ptr() : QEL_Surface3d_ptr(s->clone());
}

} // namespace

QEL_SurfaceIntersectionCurve::QEL_SurfaceIntersectionCurve() = default;

QEL_SurfaceIntersectionCurve::~QEL_SurfaceIntersectionCurve() = default;

QEL_SurfaceIntersectionCurve::QEL_SurfaceIntersectionCurve(QEL_Surface3d_ptr const& s0, QEL_Surface3d_ptr const& s1,
                                                           QEL_2dPoint const* const points0,
                                                           QEL_2dPoint const* const points1, int index)
{
    m_surfaces[0] = s0;
    m_surfaces[1] = s1;
    setSurfaceIndex(index);
    // Without a trace the node lists stay empty, so the curve exists but isValid() is false.
    if (s0.IsValid() && s0->isValid() && s1.IsValid() && s1->isValid())
        prepareCurve(points0, points1);
}

QEL_SurfaceIntersectionCurve::QEL_SurfaceIntersectionCurve(QEL_SurfaceIntersectionCurve const& source, bool deep)
    : QEL_SurfaceCurve(source)
{
    copyFrom(source, deep);
}

QEL_SurfaceIntersectionCurve& QEL_SurfaceIntersectionCurve::operator=(QEL_SurfaceIntersectionCurve const& source)
{
    if (this != &source) {
        // Through a deep copy, so that a source sharing a surface with this curve stays intact.
        const QEL_SurfaceIntersectionCurve copy(source, true);
        QEL_SurfaceCurve::operator=(source);
        // Not deep, because the surfaces in copy are already clones made for this curve; they
        // outlive copy through the pointers taken here.
        copyFrom(copy, false);
    }
    return *this;
}

// A new field has to be added here as well. Left out, it would keep its default value in a copied
// curve and its old value in an assigned one.
void QEL_SurfaceIntersectionCurve::copyFrom(QEL_SurfaceIntersectionCurve const& source, bool deep)
{
    for (int k = 0; k < 2; ++k) {
        m_surfaces[k] = deep ? cloneOf(source.m_surfaces[k]) : source.m_surfaces[k];
        m_monotonic[k][0] = source.m_monotonic[k][0];
        m_monotonic[k][1] = source.m_monotonic[k][1];
        m_match[k] = source.m_match[k];
        m_cross[k] = source.m_cross[k];
        m_paramReverse[k] = source.m_paramReverse[k];
        m_mode[k] = source.m_mode[k];
        m_requested[k] = source.m_requested[k];
        m_uv[k] = source.m_uv[k];
    }
    m_reversed = source.m_reversed;
    m_surfaceIndex = source.m_surfaceIndex;
    m_flowValid = source.m_flowValid;
    m_parameters = source.m_parameters;
    m_points = source.m_points;
    m_snapTolerance = source.m_snapTolerance;
}

QEL_Geometry_ptr QEL_SurfaceIntersectionCurve::clone() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new QEL_SurfaceIntersectionCurve(*this, true));
    return copy;
}

QEL_Geometry_ptr QEL_SurfaceIntersectionCurve::cloneSmart() const
{
    QEL_Geometry_ptr copy;
    copy.Create(new QEL_SurfaceIntersectionCurve(*this, false));
    return copy;
}

bool QEL_SurfaceIntersectionCurve::isValid() const
{
    // The test n >= 2 stands before End() and Start(), so these are not called on an empty list.
    // With the default snap tolerance of about 1.19e-7, nodes from 0 to 1e-7 make an invalid
    // curve.
    const std::size_t n = m_parameters.size();
    return m_surfaces[0].IsValid() && m_surfaces[0]->isValid() && m_surfaces[1].IsValid() &&
           m_surfaces[1]->isValid() && n >= 2 && m_points.size() == n && m_uv[0].size() == n &&
           m_uv[1].size() == n && m_parameters.End() - m_parameters.Start() > m_snapTolerance;
}

QEL_Surface3d_ptr const& QEL_SurfaceIntersectionCurve::getSurface(int i) const
{
    // The function returns a reference, so the empty pointer needs static storage; a temporary
    // would dangle.
    static const QEL_Surface3d_ptr none;
    return i == 0 || i == 1 ? m_surfaces[i] : none;
}

// Comparing with 0 instead of 1 handles negative indices: -3 % 2 is -1 in C++, which still selects
// surface 1. The flow cache covers both surfaces and stays usable after the switch.
void QEL_SurfaceIntersectionCurve::setSurfaceIndex(int index) { m_surfaceIndex = index % 2 != 0 ? 1 : 0; }

void QEL_SurfaceIntersectionCurve::setParameterSnapTolerance(double tol)
{
    // NaN is no tolerance: the default.
    m_snapTolerance = std::isnan(tol) ? 1.1920928955078125e-7
                                      : QEL_SimpleFunctions::validateTolerance(tol, true, 1.1920928955078125e-7,
                                                                               2.220446049250313e-16, 0.001);
}

QEL_Interval QEL_SurfaceIntersectionCurve::getDomain() const
{
    return isValid() ? QEL_Interval(m_parameters.Start(), m_parameters.End()) : QEL_Interval();
}

void QEL_SurfaceIntersectionCurve::clearNodes()
{
    m_parameters.RemoveAll(true);
    m_points.RemoveAll(true);
    m_uv[0].RemoveAll(true);
    m_uv[1].RemoveAll(true);
}

void QEL_SurfaceIntersectionCurve::markFlowStale()
{
    // One flag serves both surfaces, so a single surface without a match direction makes both be
    // evaluated again. If both have one, the cached result is kept.
    if (m_match[0] == QEL_PARAM_BOTH || m_match[1] == QEL_PARAM_BOTH)
        m_flowValid = false;
}

bool QEL_SurfaceIntersectionCurve::getBoundingBox(QEL_BoundingBox3d& box) const
{
    box.reset();
    if (!isValid())
        return false;
    for (std::size_t i = 0; i < m_points.size(); ++i)
        box.expandBy(m_points[i]);
    return true;
}

bool QEL_SurfaceIntersectionCurve::getBoundingBox(QEL_BoundingBox2d& box) const
{
    box.reset();
    if (!isValid())
        return false;
    ListOfQEL_2dPoint const& uv = m_uv[m_surfaceIndex];
    for (std::size_t i = 0; i < uv.size(); ++i)
        box.expandBy(uv[i]);
    return true;
}

int QEL_SurfaceIntersectionCurve::getContinuityAt(double t) const
{
    QEL_3dPoint p;
    QEL_2dPoint uv[2];
    QEL_2dVector chord[2];
    if (!evalSurfaceParameters(t, p, uv, chord, nullptr))
        return NO_CONTINUITY;
    QEL_Surface3d_ptr const& s = getSurface();
    QEL_2dVector const& c = chord[m_surfaceIndex];
    int continuity = ANY_CONTINUITY;
    // A break in a direction matters only if the curve moves through it. A chord of (0.3, 0) asks
    // for the continuity in u and ignores v; a chord that moves in both takes the smaller one, and
    // a chord that moves in neither leaves ANY_CONTINUITY.
    if (std::fabs(c.x) > MOVING)
        continuity = s->getContinuityAt(QEL_PARAM_U, uv[m_surfaceIndex].x);
    if (std::fabs(c.y) > MOVING) {
        const int cv = s->getContinuityAt(QEL_PARAM_V, uv[m_surfaceIndex].y);
        continuity = cv < continuity ? cv : continuity;
    }
    return continuity;
}

QEL_ParamDirection QEL_SurfaceIntersectionCurve::getMatchParamDirection() const
{
    // If the node lists are unusable, evalFlowInfo returns without setting the flag. The entry
    // then keeps its present value, and the next query tries again.
    if (!m_flowValid)
        evalFlowInfo();
    return m_match[m_surfaceIndex];
}

QEL_ParamDirection QEL_SurfaceIntersectionCurve::getCrossParamDirection() const
{
    if (!m_flowValid)
        evalFlowInfo();
    return m_cross[m_surfaceIndex];
}

bool QEL_SurfaceIntersectionCurve::getParamDirectionReverse() const
{
    if (!m_flowValid)
        evalFlowInfo();
    return m_paramReverse[m_surfaceIndex];
}

void QEL_SurfaceIntersectionCurve::setParamDirection(DirectionCheckMode mode, QEL_ParamDirection requested)
{
    m_mode[m_surfaceIndex] = mode;
    m_requested[m_surfaceIndex] = requested;
    // A match direction already found is kept in spite of the new mode. The new settings take
    // effect at the next evaluation, which is forced here just for a surface still at
    // QEL_PARAM_BOTH.
    if (m_match[m_surfaceIndex] == QEL_PARAM_BOTH)
        m_flowValid = false;
}

void QEL_SurfaceIntersectionCurve::evalFlowInfo() const
{
    const std::size_t n = m_parameters.size();
    if (n < 2 || m_points.size() != n || m_uv[0].size() != n || m_uv[1].size() != n)
        return;
    m_flowValid = true;
    for (int k = 0; k < 2; ++k) {
        m_monotonic[k][0] = m_monotonic[k][1] = false;
        m_match[k] = m_cross[k] = QEL_PARAM_BOTH;
        m_paramReverse[k] = false;
        QEL_Surface3d_ptr const& s = m_surfaces[k];
        if (s.IsNull())
            continue;
        ListOfQEL_2dPoint const& uv = m_uv[k];
        double mean[2] = {0.0, 0.0};
        for (std::size_t i = 0; i < n; ++i) {
            mean[0] += uv[i].x;
            mean[1] += uv[i].y;
        }
        mean[0] /= static_cast<double>(n);
        mean[1] /= static_cast<double>(n);
        bool iso = false;
        // Looks for an exact iso-parameter curve first. Nodes (0.5, 1), (0.5, 0.7), (0.5, 0) have
        // the mean u 0.5, so fixed = 0 succeeds: the curve runs along v, and it is reversed
        // because 0 < 1.
        for (int fixed = 0; fixed < 2 && !iso; ++fixed) {
            iso = true;
            for (std::size_t i = 0; i < n && iso; ++i)
                iso = std::fabs(uv[i][fixed] - mean[fixed]) <= SAME;
            if (iso) {
                // A fixed u runs along v and the other way round.
                const int along = 1 - fixed;
                // m_cross stays at QEL_PARAM_BOTH for an exact iso curve.
                // QEL_SurfaceCurveStrip::evalBaseSurfacePointAt then keeps T x N as the across
                // direction when the orthogonal base is forced.
                m_match[k] = along == 0 ? QEL_PARAM_U : QEL_PARAM_V;
                m_paramReverse[k] = uv[n - 1][along] < uv[0][along];
                m_monotonic[k][along] = true;
            }
        }
        if (iso)
            continue;
        qel_detail::DirectionSamples samples;
        // Stops as soon as the samples are decided, so samples.range covers the nodes visited and
        // not necessarily the whole curve.
        for (std::size_t i = 0; i < n && samples.undecided(); ++i) {
            // Done before the evaluation, so a node whose surface point fails still counts for the
            // range although it adds no step.
            samples.expand(uv[i]);
            QEL_Surface3dPoint sp;
            if (!s->evalSurfacePointAt(uv[i].x, uv[i].y, sp, 1, QEL_LIMIT_FROM_BELOW, QEL_LIMIT_FROM_BELOW))
                continue;
            // The chord to the next node at the first node, from the previous one elsewhere.
            const QEL_2dVector chord = i == 0 ? QEL_2dVector(uv[1] - uv[0]) : QEL_2dVector(uv[i] - uv[i - 1]);
            samples.step(chord, chord, i == 0, sp);
        }
        // Mode and request belong to surface k, not to the current surface index, because both
        // surfaces are evaluated in the same pass.
        evalDirInfo(samples.increasing, samples.decreasing, samples.minAngle, samples.maxAngle, s, samples.range,
                    m_mode[k], m_requested[k], m_monotonic[k], m_match[k], m_cross[k], m_paramReverse[k]);
    }
}
