/*
 * Fits a NURBS surface again on its own knot vectors under smoothing weights, as a whole or by
 * single control rows, then puts the kept border rows back and may mix in a surface completed from
 * them. run collects its decisions in a Run record, hands it to smoothWhole or smoothRows, and
 * afterwards undoes any seam move before it restores and merges. A run that builds nothing leaves
 * the held result in place. blend works on that held result, so it needs a successful run first.
 * Both share measure, whose samples of the initial surface are cached until that surface is
 * replaced.
 */
#include "qel/operators/SurfaceSmoothOperator.h"

#include <cmath>

#include "qel/nurbs/NurbsCurve3d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/SurfaceApproxOperator.h"
#include "qel/operators/detail/SurfaceApproxRun.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/DistUtils.h"

using qel_detail::SURFACE_APPROX_CLOSE_TOL;
using qel_detail::surfaceApproxSide;

namespace {

// Relative tolerance of the seam moves.
constexpr double SURFACE_SMOOTH_SEAM_SHARE = 0.1;

// The pointers share their surface, so anything about to be edited in place is copied first;
// otherwise the caller's own surface would change.
QEL_NurbsSurface3d_ptr copyOf(QEL_NurbsSurface3d const& s)
{
    QEL_NurbsSurface3d_ptr c;
    c.Create(new QEL_NurbsSurface3d(s));
    return c;
}

} // namespace

// State of one run call. run fills it step by step and the two smoothing methods only read it.
// initial stays the reference for borders, domain and knots, while fitted is what gets smoothed:
// the initial surface, a compatible input surface, or a copy of either with its seam moved.
struct QEL_SurfaceSmoothOperator::Run {
    QEL_NurbsSurface3d_ptr initial;
    QEL_NurbsSurface3d_ptr fitted;
    // Seam continuity per direction: negative means open, 0 closed with a corner at the seam,
    // above 0 closed and smooth there.
    int seam[2] = {-1, -1};
    bool closed[2] = {false, false};
    // Border rows kept per side, and as (start, end) per direction.
    size_t counts[4] = {0, 0, 0, 0};
    // With two rows kept at the start and one at the end of a direction, its pair is {2, 1}.
    size_t directionCounts[2][2] = {{0, 0}, {0, 0}};
    bool restore[2] = {false, false};
    bool shifted[2] = {false, false};
    // Control row that became the first and last row when the seam moved; meaningful only where
    // shifted is true.
    size_t shiftedRow[2] = {0, 0};
    // Whether the index list of this direction selects single rows.
    bool rows[2] = {false, false};
    QEL_ApproxUtils::Weight weights[2];
};

QEL_SurfaceSmoothOperator::QEL_SurfaceSmoothOperator()
    : m_indices{QEL_ListOfSizeType(10), QEL_ListOfSizeType(10)},
      m_smoothing{QEL_ApproxUtils::Weight(0.0, 0.0, 0.0), QEL_ApproxUtils::Weight(0.0, 0.0, 0.0)},
      m_sampleParameters{QEL_ListOfDouble(10), QEL_ListOfDouble(10)}
{
}

QEL_SurfaceSmoothOperator::~QEL_SurfaceSmoothOperator() = default;

void QEL_SurfaceSmoothOperator::setInitialSurface(QEL_Surface3d_ptr const& surface)
{
    m_initial = surface;
    // measure refills the samples only when they are empty, so samples of the former surface would
    // otherwise be compared with the new one. The held result is not cleared here.
    m_sampleParameters[0].RemoveAll(true);
    m_sampleParameters[1].RemoveAll(true);
    m_initialSamples.RemoveAll(true);
    m_input = QEL_Surface3d_ptr();
}

void QEL_SurfaceSmoothOperator::setIndices(QEL_ParamDirection dir, QEL_ListOfSizeType const& indices)
{
    // dir is used directly as an array index, so it has to be 0 or 1.
    if (qel_detail::isDirection(dir))
        m_indices[dir] = indices;
}

void QEL_SurfaceSmoothOperator::setSmoothingWeights(QEL_ParamDirection dir, QEL_ApproxUtils::Weight const& weights)
{
    qel_detail::setPerDirection(m_smoothing, dir, weights);
}

void QEL_SurfaceSmoothOperator::setPreserveBorder(QEL_SurfaceSide side, bool preserve)
{
    qel_detail::setPerSide(m_preserveBorder, side, preserve);
}

void QEL_SurfaceSmoothOperator::setPreserveBorderTangent(QEL_SurfaceSide side, bool preserve)
{
    // At an open, clamped side this alone keeps the border row too: run counts at least one row
    // for it even when the border flag is off.
    qel_detail::setPerSide(m_borderTangent, side, preserve);
}

// The values come from the last successful measurement; a run or blend without evaluation leaves
// them as they were.
double QEL_SurfaceSmoothOperator::getResultDeviation(QEL_3dPoint* onResult, QEL_3dPoint* onInput,
                                                     QEL_2dPoint* parResult, QEL_2dPoint* parInput) const
{
    if (onResult)
        *onResult = m_pointOnResult;
    if (onInput)
        *onInput = m_pointOnInput;
    if (parResult)
        *parResult = m_parOnResult;
    if (parInput)
        *parInput = m_parOnInput;
    return m_deviation;
}

// The whole surface approximated on its own knot vectors; a copy of the result, so that the
// steps after it never edit the fitted surface, or an empty pointer.
QEL_NurbsSurface3d_ptr QEL_SurfaceSmoothOperator::smoothWhole(Run const& run) const
{
    QEL_SurfaceApproxOperator op;
    op.setInputSurface(QEL_Surface3d_ptr(run.fitted));
    op.setForceApproximation(true);
    // No measurement here, because measure compares the finished result with the initial surface,
    // after seam and borders are back in place.
    op.setDeviationEvaluation(false);
    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        // Keeping the knot vectors keeps the size of the control net, which restoring border rows
        // and merging point by point depend on.
        op.setKnotVector(dir, run.fitted->getKnotVector(dir));
        op.setCyclic(dir, run.closed[d]);
        op.setSmoothingWeights(dir, run.weights[d]);
    }
    for (int s = 0; s < 4; ++s) {
        const QEL_SurfaceSide side = static_cast<QEL_SurfaceSide>(s);
        // A closed direction has no border to hold, so the flags of its two sides are passed as
        // false whatever the caller set.
        const bool open = !run.closed[QEL_getSideDirection(side)];
        op.setPreserveBorder(side, open && m_preserveBorder[s]);
        op.setPreserveBorderTangent(side, open && m_borderTangent[s]);
    }
    if (run.initial->isRational()) {
        QEL_MatrixOfDouble weights;
        run.fitted->getControlWeights(weights);
        op.setControlPointWeights(weights);
    }
    // An empty pointer makes run fall back on the completed surface, or else on the earlier
    // result.
    if (!op.run())
        return QEL_NurbsSurface3d_ptr();
    const QEL_NurbsSurface3d_ptr result(op.getResult());
    if (result.IsNull() || !result->isValid())
        return QEL_NurbsSurface3d_ptr();
    return copyOf(*result);
}

// The chosen control rows smoothed one by one, each completed from the border rows and mixed
// with that completion by the border influence; a row that cannot be made stays.
QEL_NurbsSurface3d_ptr QEL_SurfaceSmoothOperator::smoothRows(Run const& run) const
{
    // Rows are read from run.fitted and written to this copy, so no row is smoothed from already
    // smoothed neighbours. Where chosen rows of both directions cross, the second pass wins: with
    // row 3 of the first direction and row 5 of the second replaced, point (3, 5) comes from the
    // latter.
    QEL_NurbsSurface3d_ptr smoothed = copyOf(*run.fitted);
    QEL_Curve3dApproxOperator op;
    op.setForceApproximation(true);
    op.setDeviationEvaluation(false);
    for (int di = 0; di < 2; ++di) {
        if (!run.rows[di])
            continue;
        // A row at a fixed index of di runs along the other direction, so knots, closedness,
        // weights and border flags are all taken from d.
        const int d = 1 - di;
        const QEL_ParamDirection indexDir = static_cast<QEL_ParamDirection>(di);
        const QEL_ParamDirection rowDir = static_cast<QEL_ParamDirection>(d);
        op.setKnotVector(run.fitted->getKnotVector(rowDir));
        op.setCyclic(run.closed[d]);
        op.setSmoothingWeights(run.weights[d]);
        for (int end = 0; end < 2; ++end) {
            const QEL_CurveSide side = static_cast<QEL_CurveSide>(end);
            op.setPreserveBorder(side, !run.closed[d] && m_preserveBorder[surfaceApproxSide(d, end)]);
            op.setPreserveBorderTangent(side, !run.closed[d] && m_borderTangent[surfaceApproxSide(d, end)]);
        }
        // Indices of the initial surface, moved with a shifted seam.
        const size_t n = run.fitted->getControlPointCount(indexDir);
        // Out-of-range indices and duplicates are dropped.
        QEL_ListOfSizeType indices(m_indices[di].size() + 1);
        for (size_t q = 0; q < m_indices[di].size(); ++q) {
            const size_t i = m_indices[di][q];
            if (i >= n)
                continue;
            if (!run.shifted[di]) {
                if (!indices.contains(i, false))
                    indices.Append(i);
                continue;
            }
            // Renumbers a row for the moved seam. With n = 10 and k = 3, row 3 becomes the new
            // seam and maps to both 0 and 9, row 5 maps to 2 and row 1 to 7. Rows 0 and 9, the two
            // copies of the old seam, both map to 6, which is one reason for the duplicate test.
            const size_t k = run.shiftedRow[di];
            QEL_ListOfSizeType moved(2);
            if (i == k) {
                moved.Append(0);
                moved.Append(n - 1);
            } else {
                moved.Append(i > k ? i - k : i + n - k - 1);
            }
            // The range test also catches a subtraction that wrapped around in size_t, as i = 0, n
            // = 10, k = 10 would.
            for (size_t m = 0; m < moved.size(); ++m)
                if (moved[m] < n && !indices.contains(moved[m], false))
                    indices.Append(moved[m]);
        }
        for (size_t q = 0; q < indices.size(); ++q) {
            QEL_NurbsCurve3d_ptr row;
            if (!run.fitted->createNurbsRowCurve(indexDir, indices[q], row) || row.IsNull() || !row->isValid())
                continue;
            QEL_NurbsCurve3d_ptr completed;
            // completeCurve edits its argument, so it gets a copy of the row, and a failed
            // completion is thrown away. Without a kept end along the row there is nothing to
            // complete from.
            if (run.restore[d] && m_influence > 0.0) {
                completed.Create(new QEL_NurbsCurve3d(*row));
                if (!QEL_ConstructionUtils::completeCurve(completed, run.directionCounts[d], true))
                    completed = QEL_NurbsCurve3d_ptr();
            }
            QEL_NurbsCurve3d_ptr fitted;
            // From an influence of 1 on, no fit is made; if the completion is missing as well, the
            // row stays unchanged.
            if (m_influence < 1.0) {
                op.setInputCurve(QEL_Curve3d_ptr(row));
                QEL_ListOfDouble weights;
                if (run.initial->isRational())
                    row->getControlWeights(weights);
                // The operator is reused for all rows, so the list is set each time, even when
                // empty, to replace the weights of the row before.
                op.setControlPointWeights(weights);
                if (op.run())
                    fitted = QEL_NurbsCurve3d_ptr(op.getResult());
            }
            // With just one of the two curves, that one is used. With both they are merged, and a
            // failed merge leaves the row as it was rather than taking either curve alone.
            QEL_NurbsCurve3d_ptr replacement = fitted.IsNull() ? completed : fitted;
            if (fitted.IsValid() && completed.IsValid()) {
                QEL_NurbsCurve3d_ptr merged;
                merged.Create(new QEL_NurbsCurve3d(*row));
                replacement = QEL_ConstructionUtils::mergeCurve(m_influence, fitted, completed, merged)
                                  ? merged
                                  : QEL_NurbsCurve3d_ptr();
            }
            ListOfQEL_3dPoint points;
            if (replacement.IsValid() && replacement->getControlPoints(points))
                smoothed->setControlPointRow(indexDir, indices[q], points);
        }
    }
    return smoothed;
}

// Steps build on each other: closedness decides which borders can be kept, the kept rows decide
// whether a completion exists and whether smoothing is needed, and the smoothed net must be back
// on the initial seam before rows are restored or surfaces merged.
bool QEL_SurfaceSmoothOperator::run()
{
    Run run;
    run.initial = QEL_NurbsSurface3d_ptr(m_initial);
    if (run.initial.IsNull() || !run.initial->isValid())
        return m_result.IsValid();
    QEL_NurbsSurface3d const& initial = *run.initial;

    for (int d = 0; d < 2; ++d) {
        const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
        run.seam[d] = initial.getSeamContinuity(dir, SURFACE_APPROX_CLOSE_TOL);
        run.closed[d] = run.seam[d] >= 0;
    }
    bool anyKept = false, allKept = true;
    for (int s = 0; s < 4; ++s) {
        const QEL_SurfaceSide side = static_cast<QEL_SurfaceSide>(s);
        const int d = QEL_getSideDirection(side);
        const int end = QEL_getSideBound(side);
        size_t count = 0;
        // At a clamped end the first control row is the border itself, so keeping that row keeps
        // the border. At an unclamped end several rows shape it, so none is counted. The second
        // row fixes the tangent across the border; without m_keepControlPoints one row is kept and
        // the tangent is left to the condition set on the fit.
        if (!run.closed[d] && initial.isClamped(static_cast<QEL_ParamDirection>(d), static_cast<QEL_CurveSide>(end))) {
            if (m_borderTangent[s])
                count = m_keepControlPoints ? 2 : 1;
            else if (m_preserveBorder[s])
                count = 1;
        }
        run.counts[s] = count;
        run.directionCounts[d][end] = count;
        anyKept = anyKept || count > 0;
        allKept = allKept && count > 0;
    }
    for (int d = 0; d < 2; ++d) {
        run.restore[d] = run.directionCounts[d][0] > 0 || run.directionCounts[d][1] > 0;
        const size_t n = initial.getControlPointCount(static_cast<QEL_ParamDirection>(d));
        // With 10 control rows, a list of 1 to 9 entries selects rows, while an empty one or one
        // of 10 does not. Entries are counted before bad or repeated indices are dropped. A list
        // in either direction puts the whole run in rows mode.
        run.rows[d] = m_indices[d].size() > 0 && m_indices[d].size() < n;
    }
    const bool rowsMode = run.rows[0] || run.rows[1];

    QEL_NurbsSurface3d_ptr completed;
    // In rows mode smoothRows completes each row by itself, so no completed surface is built.
    if (!rowsMode && anyKept && m_influence > 0.0) {
        completed = copyOf(initial);
        if (!QEL_ConstructionUtils::completeSurface(completed, run.directionCounts[0], run.directionCounts[1], true,
                                                    true))
            completed = QEL_NurbsSurface3d_ptr();
    }

    QEL_NurbsSurface3d_ptr smoothed;
    // Smoothing is skipped only when the completed surface is to stand alone. A closed direction
    // keeps no rows, so allKept is then false and smoothing runs.
    if (rowsMode || !allKept || !(m_influence >= 1.0)) {
        run.fitted = run.initial;
        const QEL_NurbsSurface3d_ptr input(m_input);
        // An input surface that is invalid or does not fit the initial one is passed over
        // silently, and the initial surface is smoothed.
        if (input.IsValid() && input->isValid() && input->isCompatible(initial, true))
            run.fitted = input;
        // A seam smooth in its direction is fitted at the first corner, if there is one.
        bool cloned = false;
        for (int d = 0; d < 2; ++d) {
            // An open direction has no seam to move, and at continuity 0 the corner already lies
            // on the seam.
            if (run.seam[d] <= 0)
                continue;
            const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
            QEL_ListOfDouble corners;
            if (!run.fitted->getInnerDiscontinuities(dir, corners, 1, true, true) || corners.size() == 0)
                continue;
            const double t = corners[0];
            // Looked up before the move, because shiftSeam changes the knot vector. If the index
            // is 2, row 3 becomes the first row of the moved net.
            const size_t prev = run.fitted->getKnotVector(dir).getPrevKnotIndex(t, false);
            // One copy serves both directions; a second one is not needed once fitted is private
            // to this run.
            if (!cloned) {
                run.fitted = copyOf(*run.fitted);
                cloned = true;
            }
            run.shifted[d] = run.fitted->shiftSeam(dir, t, true, SURFACE_SMOOTH_SEAM_SHARE, SURFACE_APPROX_CLOSE_TOL);
            run.shiftedRow[d] = prev == QEL_KnotVector::NO_INDEX ? 0 : prev + 1;
        }
        for (int d = 0; d < 2; ++d) {
            run.weights[d] = m_smoothing[d];
            // Either w1 and w2 act or w3 does, never both groups: w3 only in a direction that is
            // smooth at its seam and whose seam was not moved, w1 and w2 in all others.
            if (run.seam[d] > 0 && !run.shifted[d]) {
                run.weights[d].w1 = 0.0;
                run.weights[d].w2 = 0.0;
            } else {
                run.weights[d].w3 = 0.0;
            }
        }
        smoothed = rowsMode ? smoothRows(run) : smoothWhole(run);
        if (smoothed.IsValid()) {
            // Has to precede restoreSurface: border rows kept in one direction run along the
            // other, so their points line up with the initial net only after the seam is back. The
            // knot values are then copied from the initial surface, because the shifted domain
            // need not start where the initial one does.
            for (int d = 0; d < 2; ++d) {
                if (!run.shifted[d])
                    continue;
                const QEL_ParamDirection dir = static_cast<QEL_ParamDirection>(d);
                QEL_ListOfDouble knots;
                if (smoothed->shiftSeam(dir, initial.getDomain(dir)[1], true, SURFACE_SMOOTH_SEAM_SHARE,
                                        SURFACE_APPROX_CLOSE_TOL) &&
                    initial.getKnotValues(dir, knots))
                    smoothed->setKnotValues(dir, knots);
            }
            // If the borders cannot be restored the smoothed surface is discarded, as it would
            // break the requested conditions.
            if (!QEL_ConstructionUtils::restoreSurface(run.initial, smoothed, run.directionCounts[0],
                                                       run.directionCounts[1]))
                smoothed = QEL_NurbsSurface3d_ptr();
        }
    }

    // When neither surface exists, or merging them fails, m_result is left alone and the earlier
    // result survives.
    if (completed.IsNull()) {
        if (smoothed.IsValid())
            m_result = QEL_Surface3d_ptr(smoothed);
    } else if (smoothed.IsNull()) {
        m_result = QEL_Surface3d_ptr(completed);
    } else {
        QEL_NurbsSurface3d_ptr merged = copyOf(initial);
        // An influence of 0.25 takes 0.75 of the smoothed and 0.25 of the completed surface at
        // each control point. As the influence is not clamped, 1.5 extrapolates with -0.5 and 1.5.
        if (QEL_ConstructionUtils::mergeSurface(m_influence, smoothed, completed, merged))
            m_result = QEL_Surface3d_ptr(merged);
    }
    // This also measures an earlier result that was kept because the run built none.
    if (m_deviationEvaluation && m_result.IsValid() && m_result->isValid())
        measure(m_result);
    return m_result.IsValid();
}

bool QEL_SurfaceSmoothOperator::blend(double factor)
{
    // Cleared first, so a failed blend leaves no old one behind, unlike run with its result.
    m_blendResult = QEL_Surface3d_ptr();
    const QEL_NurbsSurface3d_ptr initial(m_initial);
    const QEL_NurbsSurface3d_ptr result(m_result);
    // Factors outside 0 to 1 are accepted and extrapolate; 0 gives the initial surface, 1 the
    // result, 0.5 the midpoint of each pair of control points.
    if (!std::isfinite(factor) || initial.IsNull() || result.IsNull() || !initial->isValid() || !result->isValid())
        return false;
    QEL_NurbsSurface3d_ptr merged = copyOf(*initial);
    // A failed merge gives no blend result (not an unchanged copy of the initial surface).
    if (!QEL_ConstructionUtils::mergeSurface(factor, initial, result, merged) || !merged->isValid())
        return false;
    m_blendResult = QEL_Surface3d_ptr(merged);
    if (m_deviationEvaluation)
        measure(m_blendResult);
    return true;
}

void QEL_SurfaceSmoothOperator::measure(QEL_Surface3d_ptr const& surface)
{
    // The parameters come from the initial surface and are used for both surfaces, so equal grid
    // positions give matching points. They are computed at the first measurement and kept for
    // later ones.
    for (int d = 0; d < 2; ++d)
        if (m_sampleParameters[d].size() == 0)
            QEL_ConstructionUtils::getDiscretePar(static_cast<QEL_ParamDirection>(d), m_initial,
                                                  m_sampleParameters[d], nullptr, QEL_ConstructionUtils::MinSize, 0,
                                                  0);
    if (m_initialSamples.rowCount() == 0)
        QEL_ConstructionUtils::evalNet(m_initial, m_sampleParameters[0], m_sampleParameters[1], m_initialSamples);
    // The other surface differs from call to call, so its samples are always taken anew.
    m_resultSamples.RemoveAll(true);
    QEL_ConstructionUtils::evalNet(surface, m_sampleParameters[0], m_sampleParameters[1], m_resultSamples);
    QEL_3dPoint onInitial, onResult;
    QEL_2dPoint parInitial, parResult;
    const double dev =
        QEL_DistUtils::evalMaxDistFast(m_initial, surface, m_sampleParameters[0], m_sampleParameters[1],
                                       m_initialSamples, m_resultSamples, &onInitial, &onResult, &parInitial, &parResult);
    // A value that is not a usable distance leaves the previous measurement untouched; otherwise
    // deviation, points and parameters change together.
    if (!std::isfinite(dev) || isUnset(dev) || dev < 0.0)
        return;
    m_deviation = dev;
    m_pointOnInput = onInitial;
    m_pointOnResult = onResult;
    m_parOnInput = parInitial;
    m_parOnResult = parResult;
}
