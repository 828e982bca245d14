/*
 * Aligns a face's surface to target strips given along parameter curves. run drives the stages
 * over one shared Run: prepare checks the input and trims a working surface to the face's box,
 * sampleCurve turns a curve and its strip into weighted displacement samples, and mergeCorners
 * joins samples where curve ends meet. Fill-in and fitting follow, and they rely on the sample
 * order left by these stages. NearestSampleSearch is a box tree over 2d points that finds the
 * closest sample for the fill-ins.
 */
#include "qel/operators/FaceAlignOperator.h"

#include <algorithm>
#include <cmath>

#include "qel/fitting/ApproxUtils.h"
#include "qel/math/BoundingBox.h"
#include "qel/math/Unset.h"
#include "qel/nurbs/NurbsCurve2d.h"
#include "qel/operators/detail/FaceAlignRun.h"
#include "qel/surfacecurves/CurveOnSurface3d.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"
#include "qel/utils/MeasureUtils.h"

namespace {

using Sample = QEL_FaceAlignOperator::Run::Sample;

constexpr size_t NONE = static_cast<size_t>(-1);

// Every value sorted ascending with its point.
void sortWithPoints(QEL_ListOfDouble& t, ListOfQEL_2dPoint& points)
{
    // perm gives, for a place in the sorted list, the old place of its value, so the points follow
    // the same reordering. If sorting fails, the points are left untouched.
    QEL_ListOfSizeType perm;
    if (!sortAscending(t, perm))
        return;
    ListOfQEL_2dPoint sorted(points.size());
    for (size_t k = 0; k < perm.size(); ++k)
        sorted.Append(points[perm[k]]);
    points = sorted;
}

// One pass that merges crowded neighbours and splits wide gaps, measured against the widest gap.
void spaceOut(QEL_Curve2d_ptr const& curve, QEL_ListOfDouble& t, ListOfQEL_2dPoint& points)
{
    // Measured once and not updated as gaps change. If all values coincide it is 0, and neither
    // test below applies.
    double widest = 0.0;
    for (size_t i = 0; i + 1 < t.size(); ++i)
        widest = std::max(widest, t[i + 1] - t[i]);
    size_t i = 0;
    while (i + 1 < t.size()) {
        const double gap = t[i + 1] - t[i];
        // The first and last values survive a merge, because they stand for the curve's ends; an
        // inner pair is replaced by its middle. For 0, 0.01, 1 the widest gap is 0.99: 0.01 is
        // removed, the gap of 1 is then split, and the result is 0, 0.5, 1.
        if (gap < 0.05 * widest) {
            if (i == 0) {
                t.RemovePosition(1);
                points.RemovePosition(1);
            } else if (i + 1 == t.size() - 1) {
                t.RemovePosition(i);
                points.RemovePosition(i);
                break;
            } else {
                // i stays put, so the merged value is next compared with its new right neighbour.
                t[i] += gap / 2.0;
                points[i] = curve->getPointAt(t[i]);
                t.RemovePosition(i + 1);
                points.RemovePosition(i + 1);
            }
        } else if (gap > 0.5 * widest) {
            const double middle = t[i] + gap / 2.0;
            t.InsertAt(i + 1, middle);
            points.InsertAt(i + 1, curve->getPointAt(middle));
            // Steps over both halves, so a gap is split at most once.
            i += 2;
        } else {
            ++i;
        }
    }
}

QEL_Interval intervalOf(QEL_BoundingBox2d const& box, int d)
{
    return QEL_Interval(box.getMinCorner()[d], box.getMaxCorner()[d]);
}

} // namespace

namespace qel_detail {

// Sorts indices and not the points, so results refer to places in the caller's list.
NearestSampleSearch::NearestSampleSearch(std::vector<QEL_2dPoint> const& samples) : m_samples(samples)
{
    m_order.resize(samples.size());
    for (size_t k = 0; k < m_order.size(); ++k)
        m_order[k] = k;
    if (!m_order.empty()) {
        // A range is split only above 8 samples, so halves hold at least 4. That allows at most a
        // quarter as many leaves as samples and fewer than twice as many nodes as leaves, which
        // this reserve covers.
        m_nodes.reserve(2 * m_order.size() / 4 + 1);
        build(0, m_order.size());
    }
}

// Builds the node for m_order[begin, end), which must not be empty, and returns its index. Parents
// are numbered before their children, so the root is node 0.
size_t NearestSampleSearch::build(size_t begin, size_t end)
{
    const size_t index = m_nodes.size();
    m_nodes.emplace_back();
    // Filled as a local copy and stored at the end, because the recursive calls append to m_nodes
    // and could invalidate a reference into it.
    Node node;
    node.begin = begin;
    node.end = end;
    node.low = node.high = m_samples[m_order[begin]];
    for (size_t m = begin; m < end; ++m)
        for (int d = 0; d < 2; ++d) {
            const double x = m_samples[m_order[m]][d];
            node.low[d] = std::min(node.low[d], x);
            node.high[d] = std::max(node.high[d], x);
        }
    if (end - begin > 8) {
        // Splits across the longer side of the box, which keeps boxes compact and lets the search
        // skip more of them. Equal sides choose direction 0.
        const int d = node.high[1] - node.low[1] > node.high[0] - node.low[0] ? 1 : 0;
        const auto middle = m_order.begin() + static_cast<std::ptrdiff_t>(begin + (end - begin) / 2);
        // A partial sort is enough: the halves need only lie on either side of the middle element.
        // Nine samples become 4 and 5.
        std::nth_element(m_order.begin() + static_cast<std::ptrdiff_t>(begin), middle,
                         m_order.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](size_t a, size_t b) { return m_samples[a][d] < m_samples[b][d]; });
        const size_t split = static_cast<size_t>(middle - m_order.begin());
        node.children[0] = build(begin, split);
        node.children[1] = build(split, end);
    }
    m_nodes[index] = node;
    return index;
}

void NearestSampleSearch::search(size_t index, QEL_2dPoint const& query, size_t& best, double& bestSqr) const
{
    Node const& node = m_nodes[index];
    // Node 0 is the root and never a child, so a child index of 0 can mark a leaf.
    if (node.children[0] == 0) {
        for (size_t m = node.begin; m < node.end; ++m) {
            const size_t k = m_order[m];
            const double sqr = m_samples[k].DistSqr(query);
            // At equal distance the lower sample index wins, so the answer does not depend on how
            // the tree was split.
            if (best == NONE || sqr < bestSqr || (sqr == bestSqr && k < best)) {
                best = k;
                bestSqr = sqr;
            }
        }
        return;
    }
    const auto boxSqr = [&](Node const& n) {
        double sqr = 0.0;
        for (int d = 0; d < 2; ++d) {
            // Zero when the query lies within the box in this direction, otherwise the gap to the
            // nearer side. The sum of squares is a lower bound for the samples in the box.
            const double out = std::max(0.0, std::max(n.low[d] - query[d], query[d] - n.high[d]));
            sqr += out * out;
        }
        return sqr;
    };
    const double near0 = boxSqr(m_nodes[node.children[0]]), near1 = boxSqr(m_nodes[node.children[1]]);
    // The nearer box is searched first, so the best distance shrinks early and the farther box can
    // often be skipped.
    const size_t order[2] = {near1 < near0 ? node.children[1] : node.children[0],
                             near1 < near0 ? node.children[0] : node.children[1]};
    const double bound[2] = {std::min(near0, near1), std::max(near0, near1)};
    for (int c = 0; c < 2; ++c)
        // Boxes as near as the best still count: they may hold an earlier sample at a tie.
        if (best == NONE || bound[c] <= bestSqr)
            search(order[c], query, best, bestSqr);
}

// Returns NONE and an unset distance when there are no samples, so callers must test the index
// before using the distance.
size_t NearestSampleSearch::nearest(QEL_2dPoint const& query, double& distanceSqr) const
{
    size_t best = NONE;
    double bestSqr = QEL_UNSET;
    if (!m_nodes.empty())
        search(0, query, best, bestSqr);
    distanceSqr = bestSqr;
    return best;
}

} // namespace qel_detail

QEL_FaceAlignOperator::QEL_FaceAlignOperator() = default;

QEL_FaceAlignOperator::~QEL_FaceAlignOperator() = default;

// The two face setters clear each other's input, so a face from an earlier call cannot take
// precedence over a later multi-face.
void QEL_FaceAlignOperator::setInputFace(QEL_Face_ptr const& face)
{
    m_face = face;
    m_faces = QEL_MultiFace_ptr();
}

void QEL_FaceAlignOperator::setInputMultiFace(QEL_MultiFace_ptr const& faces)
{
    m_face = QEL_Face_ptr();
    m_faces = faces;
}

// The lists are matched by index. prepare rejects different numbers of curves and strips, but the
// other two may be shorter: a missing entry counts as not shared, or as type 0.
void QEL_FaceAlignOperator::setInputStrips(ListOfQEL_Curve2d_ptr const& curves, ListOfQEL_Strip_ptr const& strips,
                                           QEL_ListOfBool const& sharedParameter, QEL_ListOfInt const& types)
{
    m_curves = curves;
    m_strips = strips;
    m_shared = sharedParameter;
    m_types = types;
}

// A direction of -1 sets both factors; other values outside 0 and 1 change nothing.
void QEL_FaceAlignOperator::setSmoothFactor(QEL_ParamDirection dir, double factor)
{
    for (int d = 0; d < 2; ++d)
        if (dir == -1 || dir == d)
            m_smooth[d] = factor;
}

double QEL_FaceAlignOperator::getSmoothFactor(QEL_ParamDirection dir) const
{
    return dir == 0 || dir == 1 ? m_smooth[dir] : QEL_UNSET;
}

// The stages depend on this order. Corners can be merged only once all curves are sampled, and
// fill-ins must come after merging, since it erases samples and then fixes the number of curve
// samples.
bool QEL_FaceAlignOperator::run()
{
    Run run;
    m_sampleParameters.RemoveAll(false);
    m_sampleWeights.RemoveAll(false);
    if (!prepare(run))
        return false;
    for (size_t i = 0; i < m_strips.size(); ++i)
        sampleCurve(run, i);
    mergeCorners(run);
    addFillIn(run);
    return fit(run);
}

// Fills the Run from the inputs and returns false if they cannot be used. run.surface stays the
// full surface throughout, while run.working is what the fit works on.
bool QEL_FaceAlignOperator::prepare(Run& run) const
{
    QEL_Surface3d_ptr surface;
    QEL_BoundingBox2d box;
    if (m_face.IsValid() && m_face->isValid()) {
        surface = m_face->getSurface();
        if (!m_face->getBoundingBox(box))
            return false;
    } else if (m_faces.IsValid() && m_faces->isValid()) {
        surface = m_faces->getSurface();
        if (!m_faces->getBoundingBox(box))
            return false;
    } else {
        return false;
    }
    if (m_curves.size() != m_strips.size())
        return false;
    for (size_t i = 0; i < m_strips.size(); ++i)
        if (!m_curves[i].IsValid() || !m_curves[i]->isValid() || !m_strips[i].IsValid() || !m_strips[i]->isValid())
            return false;
    run.surface = QEL_NurbsSurface3d_ptr(surface);
    if (!run.surface.IsValid() || !run.surface->isValid())
        return false;

    run.working = run.surface;
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        const QEL_Interval domain = run.surface->getDomain(dir);
        QEL_Interval inside = intervalOf(box, d);
        // The face's box may reach past the surface, so it is cut to the domain; nothing left, or
        // no width, means there is nothing to fit.
        if (!inside.intersect(domain) || inside.isCollapsed())
            return false;
        run.box[d] = inside;
        run.trimmed[d] = !inside.isEqual(domain, run.surface->getParameterSnapTolerance(dir));
    }
    if (run.trimmed[0] || run.trimmed[1]) {
        // Until here working and surface are the same object. Trimming needs its own copy, or it
        // would cut the input surface.
        run.working.Create(new QEL_NurbsSurface3d(*run.surface));
        for (int d = 0; d < 2; ++d)
            if (run.trimmed[d] && !run.working->trim(static_cast<QEL_ParamDirection>(d), run.box[d]))
                return false;
    }
    // Must follow the trimming, because knots, domain and seam are those of the trimmed surface.
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        run.knots[d] = run.working->getKnotVector(dir);
        run.domain[d] = run.knots[d].getDomain();
        run.seam[d] = run.working->getSeamContinuity(dir, Run::closedTolerance);
        QEL_ApproxUtils::getDiscretePar(run.knots[d], run.par[d], run.seam[d], 2);
        QEL_ListOfDouble kinks;
        run.knots[d].getInnerDiscontinuities(kinks, 1);
        for (size_t k = 0; k < kinks.size(); ++k) {
            size_t index = 0;
            // Kinks are kept as places in run.par. One that is no grid parameter is stored as -2,
            // which matches no grid index.
            run.kinks[d].Append(run.par[d].findFirst(kinks[k], index) ? index : static_cast<size_t>(-2));
        }
    }
    if (run.par[0].size() == 0 || run.par[1].size() == 0)
        return false;
    run.rational = run.working->isRational();
    if (run.rational)
        run.working->getControlWeights(run.weights);
    // The closeness at which a curve counts as crossing a grid line. With snap tolerances of 0.001
    // in both directions it is 0.01.
    run.tolerance = 5.0 * (run.surface->getParameterSnapTolerance(QEL_PARAM_U) +
                           run.surface->getParameterSnapTolerance(QEL_PARAM_V));
    return true;
}

// Works in three steps: choose parameters t on the curve, find the matching parameters s on the
// strip, then store a sample for each usable pair.
void QEL_FaceAlignOperator::sampleCurve(Run& run, size_t i) const
{
    QEL_Curve2d_ptr const& curve = m_curves[i];
    QEL_Strip_ptr const& strip = m_strips[i];
    const int depth = std::max(0, strip->getCrossDerivativeDepth());
    run.maxDepth = std::max(run.maxDepth, depth);
    QEL_ListOfDouble params;
    ListOfQEL_2dPoint points;
    QEL_ConstructionUtils::getDiscretization(curve, params, points, nullptr, 30, 0, 0);
    if (params.size() < 2 || points.size() != params.size())
        return;
    const bool closed = curve->isClosed(Run::closedTolerance);

    // Where the curve crosses the iso-parameter lines through the control-point parameters.
    QEL_ListOfDouble t;
    ListOfQEL_2dPoint at;
    for (int d = 0; d < 2; ++d) {
        const int o = 1 - d;
        for (size_t k = 0; k < run.par[d].size(); ++k) {
            QEL_2dPoint a, b;
            // The line holds direction d at the grid parameter and spans the domain in the other
            // direction.
            a[d] = b[d] = run.par[d][k];
            a[o] = run.domain[o][0];
            b[o] = run.domain[o][1];
            QEL_NurbsCurve2d_ptr line;
            line.Create(new QEL_NurbsCurve2d(a, b, QEL_Interval::Unit));
            QEL_ListOfDouble lineParams;
            ListOfQEL_2dPoint linePoints;
            QEL_ConstructionUtils::getDiscretization(QEL_Curve2d_ptr(line), lineParams, linePoints, nullptr, 30, 0, 0);
            QEL_ListOfDouble dists, onCurve;
            ListOfQEL_2dPoint feet;
            QEL_DistUtils::evalMinDists(QEL_Curve2d_ptr(line), curve, lineParams, params, linePoints, points, dists,
                                        nullptr, &feet, nullptr, &onCurve);
            for (size_t m = 0; m < dists.size() && m < onCurve.size() && m < feet.size(); ++m)
                if (dists[m] < run.tolerance) {
                    t.Append(onCurve[m]);
                    at.Append(feet[m]);
                }
        }
    }
    // Crossings arrive grouped by grid line, so they are sorted along the curve before the ends
    // are added and gaps compared.
    sortWithPoints(t, at);
    // The start is added first, so t has a last value to compare with below even when no line was
    // crossed.
    if (t.size() == 0 || params[0] < t[0]) {
        t.Prepend(params[0]);
        at.Prepend(points[0]);
    }
    if (params.End() > t.End()) {
        t.Append(params.End());
        at.Append(points.End());
    }
    spaceOut(curve, t, at);

    const size_t n = t.size();
    // With a shared parameter, the curve's values are used on the strip unchanged.
    QEL_ListOfDouble s(t);
    if (i >= m_shared.size() || !m_shared[i]) {
        const int type = i < m_types.size() ? m_types[i] : 0;
        const QEL_Interval range = strip->getDomain();
        // Types 1 and 2 ask for measured matching, so they skip the projection and go straight to
        // the fallback branch.
        bool bad = type == 1 || type == 2;
        for (size_t k = 0; k < n && !bad; ++k) {
            QEL_Interval r(range);
            QEL_3dPoint foot;
            double dist = QEL_UNSET;
            s[k] = QEL_UNSET;
            QEL_DistUtils::closestPoint(run.surface->getPointAt(at[k].X(), at[k].Y()), QEL_Curve3d_ptr(strip), t[k],
                                        r, foot, &s[k], &dist, nullptr);
            // Written as a negated test so that a NaN distance also counts as failed. One failed
            // point discards the projection of the whole curve.
            bad = s[k] == QEL_UNSET || !(dist <= m_projectionLimit);
        }
        if (!bad) {
            // The curve's ends are tied to the strip's ends, even if the closest points lay
            // slightly inside.
            s[0] = range[0];
            s[n - 1] = range[1];
        } else {
            // A failed projection falls back to relative arc length, whatever type asked for it.
            QEL_CurveOnSurface3d_ptr onSurface;
            // Measured on the curve lifted to the surface, so lengths and bending are those in
            // space and not in the parameter plane.
            onSurface.Create(new QEL_CurveOnSurface3d(curve, QEL_Surface3d_ptr(run.surface), false, false));
            QEL_ListOfDouble q, rel, out;
            if (type == 2)
                QEL_MeasureUtils::evalFlexure(QEL_Curve3d_ptr(onSurface), t, q);
            else
                QEL_MeasureUtils::evalArcLength(QEL_Curve3d_ptr(onSurface), t, q);
            // Failure travels through the list sizes: a wrong count at one step leaves the next
            // list empty, and the last check then falls back to relative parameters.
            if (q.size() == n)
                QEL_MeasureUtils::getRelQuantity(q, rel, false);
            if (rel.size() == n) {
                if (type == 2)
                    QEL_MeasureUtils::getParamsOfRelFlexure(strip, rel, out, &range, 0.0017453292519943296);
                else
                    QEL_MeasureUtils::getParamsOfRelArcLength(strip, rel, out, &range, 0.001);
            }
            if (out.size() != n) {
                // Unmeasurable: the curve's relative parameter.
                QEL_ApproxUtils::getRelativePar(t, rel);
                out.RemoveAll(false);
                for (size_t k = 0; k < n; ++k)
                    out.Append(range.getValueAtBarycentricCoordinate(rel[k]));
            }
            s = out;
        }
    }

    // On a closed curve the last point repeats the first, so it is left out.
    const size_t count = closed && n > 1 ? n - 1 : n;
    const size_t before = run.samples.size();
    for (size_t k = 0; k < count; ++k) {
        Sample sample;
        if (!strip->evalSurfacePointAt(s[k], sample.strip, static_cast<size_t>(depth), QEL_LIMIT_FROM_BELOW))
            continue;
        sample.uv = at[k];
        sample.position = sample.strip.Position();
        // The ends of an open curve weigh five times as much, which holds the corners more firmly.
        // A closed curve has no ends, so its samples all get 1.
        sample.weight = !closed && (k == 0 || k + 1 == n) ? 5.0 : 1.0;
        sample.displacement = sample.position - run.surface->getPointAt(at[k].X(), at[k].Y());
        if (!qel_detail::isUsable(sample.uv, 2) || !qel_detail::isUsable(sample.position, 3) ||
            !qel_detail::isUsable(sample.displacement, 3))
            continue;
        run.samples.push_back(sample);
    }
    // Places of this curve's first and last stored samples, or NONE if it gave none. Both lists
    // grow together; a curve that returned early adds no entry, so their index need not be that of
    // m_curves.
    run.first.push_back(run.samples.size() > before ? before : NONE);
    run.last.push_back(run.samples.size() > before ? run.samples.size() - 1 : NONE);
}

void QEL_FaceAlignOperator::mergeCorners(Run& run)
{
    std::vector<size_t> dropped;
    const auto meet = [&](size_t a, size_t b) {
        // Squared distance, so ends meet within 0.001 in parameter units.
        return a != NONE && b != NONE && run.samples[a].uv.DistSqr(run.samples[b].uv) <= 1e-6;
    };
    const auto merge = [&](size_t into, size_t from) {
        run.samples[into].weight += run.samples[from].weight;
        // Only noted here: erasing at once would shift the places stored in run.first and
        // run.last.
        dropped.push_back(from);
    };
    for (size_t i = 0; i < run.first.size(); ++i)
        for (size_t j = i + 1; j < run.first.size(); ++j) {
            // The earlier curve's sample is kept and takes over the weight. Three open curves
            // meeting at one corner leave a single sample of weight 5 + 5 + 5 = 15.
            if (meet(run.first[i], run.last[j]))
                merge(run.first[i], run.last[j]);
            else if (meet(run.last[i], run.first[j]))
                merge(run.last[i], run.first[j]);
            else if (meet(run.first[i], run.first[j]))
                merge(run.first[i], run.first[j]);
            else if (meet(run.last[i], run.last[j]))
                merge(run.last[i], run.last[j]);
        }
    std::sort(dropped.begin(), dropped.end());
    // At such a corner the third curve's sample is noted twice, and erasing its place twice would
    // remove a neighbour too.
    dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
    // Erasing from the back keeps the smaller places valid.
    for (auto k = dropped.rbegin(); k != dropped.rend(); ++k)
        run.samples.erase(run.samples.begin() + static_cast<std::ptrdiff_t>(*k));
    // Fixed here, before fill-ins are appended, so the recorded parameters and weights cover curve
    // samples alone.
    run.curveSamples = run.samples.size();
    for (Sample const& s : run.samples) {
        m_sampleParameters.Append(s.uv);
        m_sampleWeights.Append(s.weight);
    }
}
