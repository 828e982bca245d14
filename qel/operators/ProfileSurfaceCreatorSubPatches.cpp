/*
 * Covers one piece with a grid of nu by nv surface patches, running the shared approximator for
 * each pair of U and V knot vectors. U data comes from the run and V data from the piece's input,
 * but a direction whose input data is not in use falls back on the piece's own knots and weights.
 * All patches are computed first, then neighbours are connected in U, then in V, and then each
 * cell goes to post_process. The largest deviation met on the way is kept with its two points.
 */
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/ProfileSurfaceCreator.h"
#include "qel/operators/detail/ProfileSurfaceRun.h"
#include "qel/utils/NurbsSurfaceUtils.h"

namespace {
QEL_ParamDirection dirOf(int d) { return static_cast<QEL_ParamDirection>(d); }
} // namespace

// One sub-patch per pair of input curves (rail by profile), each on its input curve's knot
// vector, approximated once, made to meet its neighbours and filed.
void QEL_ProfileSurfaceCreator::approximateOnInputs(RunState& rs, PieceState& ps)
{
    QEL_SurfaceApproxOperator& op = rs.approx;
    InputKnots data[2] = {rs.inputU, ps.inputV};
    bool split[2] = {false, false};
    bool cyclic[2] = {false, false};
    for (int d = 0; d < 2; ++d) {
        const bool own = !data[d].inUse;
        // Smoothing applies only to the piece's own knots when they differ from the fit knots and
        // have a degree above 5: degree 6 gives 0.02, degree 5 gives 0.
        const double smoothing =
            own && ps.knots[d] != ps.fit[d] && ps.knots[d].getDegree() > 5 ? 0.02 : 0.0;
        op.setSmoothingWeights(dirOf(d), QEL_ApproxUtils::Weight(smoothing, 0.0, 0.0));
        split[d] = own && m_splitAtLinks[d];
        if (own) {
            data[d].knots.RemoveAll(false);
            data[d].rational.RemoveAll(false);
            data[d].weights.RemoveAll(false);
            QEL_ListOfDouble w;
            // For a polynomial direction w stays empty but is still appended, which keeps the
            // three lists equally long.
            if (ps.rational[d])
                ps.piece->getControlWeights(dirOf(d), w);
            data[d].knots.Append(ps.knots[d]);
            data[d].rational.Append(ps.rational[d]);
            data[d].weights.Append(w);
        }
        // With several knot vectors no single patch runs round the closed direction, so none can
        // be cyclic.
        cyclic[d] = ps.closed[d] && data[d].knots.size() == 1 && data[d].knots[0].getSupportedSeamContinuity() > 0;
    }
    const std::size_t nu = data[0].knots.size();
    const std::size_t nv = data[1].knots.size();
    if (nu == 0 || nv == 0)
        return;
    MatrixOfQEL_NurbsSurface3d_ptr patches(nu, nv);
    for (std::size_t i = 0; i < nu; ++i) {
        QEL_KnotVector const& ku = data[0].knots[i];
        for (std::size_t j = 0; j < nv; ++j) {
            QEL_KnotVector const& kv = data[1].knots[j];
            // The size test comes first, as the flag list may be shorter than the knot list; a
            // missing flag means polynomial.
            const bool ru = i < data[0].rational.size() && data[0].rational[i];
            const bool rv = j < data[1].rational.size() && data[1].rational[j];
            QEL_MatrixOfDouble weights;
            // One rational direction is enough to need a weight net; the other is then passed as
            // null.
            if (ru || rv) {
                weights = qel_detail::netWeights(ku.getControlPointCount(), kv.getControlPointCount(),
                                                 ru ? &data[0].weights[i] : nullptr, rv ? &data[1].weights[j] : nullptr);
            }
            op.setInputRange(QEL_PARAM_U, ku.getDomain());
            op.setInputRange(QEL_PARAM_V, kv.getDomain());
            op.setCyclic(QEL_PARAM_U, cyclic[0]);
            op.setCyclic(QEL_PARAM_V, cyclic[1]);
            // The outermost U sides follow g1Closed, the sides between patches m_g1Linkage. For nu
            // = 3, patch 0 has g1Closed at its minimum and linkage at its maximum, patch 1 linkage
            // at both; for nu = 1 both sides take g1Closed.
            op.setPreserveBorderTangent(QEL_SIDE_U_MIN, i == 0 ? ps.g1Closed : m_g1Linkage);
            op.setPreserveBorderTangent(QEL_SIDE_U_MAX, i + 1 == nu ? ps.g1Closed : m_g1Linkage);
            op.setPreserveBorderTangent(QEL_SIDE_V_MIN, false);
            op.setPreserveBorderTangent(QEL_SIDE_V_MAX, false);
            op.setPreserveTangentParameters(QEL_PARAM_U, QEL_ListOfDouble());
            op.setKnotVector(QEL_PARAM_U, ku);
            op.setKnotVector(QEL_PARAM_V, kv);
            op.setControlPointWeights(weights);
            if (!qel_detail::runApproximator(op))
                continue;
            patches(i, j) = QEL_NurbsSurface3d_ptr(op.getResult());
            QEL_3dPoint onResult, onInput;
            const double deviation = op.getResultDeviation(&onResult, &onInput, nullptr, nullptr);
            // The maximum is not reset here, so it accumulates over successive calls.
            if (deviation > m_resultDeviation) {
                m_resultDeviation = deviation;
                m_deviationPointOnResult = onResult;
                m_deviationPointOnInput = onInput;
            }
        }
    }
    // A pair with a failed sub-patch is not connected.
    for (std::size_t j = 0; j < nv; ++j) {
        for (std::size_t i = 1; i < nu; ++i) {
            if (patches(i - 1, j).IsValid() && patches(i, j).IsValid())
                QEL_NurbsSurfaceUtils::connectSurfaces(QEL_PARAM_U, patches(i - 1, j), patches(i, j), 0);
        }
    }
    for (std::size_t i = 0; i < nu; ++i) {
        for (std::size_t j = 1; j < nv; ++j) {
            if (patches(i, j - 1).IsValid() && patches(i, j).IsValid())
                QEL_NurbsSurfaceUtils::connectSurfaces(QEL_PARAM_V, patches(i, j - 1), patches(i, j), 0);
        }
    }
    for (std::size_t i = 0; i < nu; ++i) {
        for (std::size_t j = 0; j < nv; ++j) {
            QEL_Surface3d_ptr patch(patches(i, j));
            post_process(patch, split, ps.tangents);
        }
    }
}
