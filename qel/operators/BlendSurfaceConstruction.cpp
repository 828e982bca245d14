/*
 * Builds the blend surface between two strips as one NURBS net and appends it to m_result.
 * createSurface spans a ruled net between the two boundary curves, raises its degree across, and
 * writes the end curves into the first and last columns. Where scalings or angles must vary along
 * a strip and shaping is on, buildCrossSections replaces the inner rows with blend curves, column
 * by column. The net may then be aligned to the strips. The strips and m_runState.realisedEndAngle
 * are read as createEndBlends leaves them, so that method has to run first.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "qel/fitting/ApproxUtils.h"
#include "qel/geometry/Curve3dPoint.h"
#include "qel/geometry/Surface3dPoint.h"
#include "qel/nurbs/NurbsCurve1d.h"
#include "qel/nurbs/NurbsSurface3d.h"
#include "qel/operators/BlendSurfaceCreator.h"
#include "qel/operators/SurfaceAlignOperator.h"
#include "qel/operators/detail/BlendConditions.h"
#include "qel/utils/ConstructionUtils.h"
#include "qel/utils/CreationUtils.h"
#include "qel/utils/DistUtils.h"

namespace {

using Station = qel_detail::ScalingStation;

constexpr int COMPLETION_SCALING = 3;
constexpr int FULL_FORMULA_DEPTH = 4;
constexpr double DEFAULT_SMOOTH_FACTOR = 0.01;

// The stations of one side projected onto its strip, inside the domain, sorted, with close
// neighbours merged into their mean.
std::vector<Station> keptStations(QEL_BlendSurfaceCreator::Side const& side, QEL_Strip_ptr const& strip)
{
    std::vector<Station> stations;
    const QEL_Interval domain = strip->getDomain();
    const double snap = strip->getParameterSnapTolerance();
    // The three lists are read only as far as the shortest one reaches, so a station without its
    // value or flag is dropped.
    const std::size_t n = std::min({side.innerScalingPoints.size(), side.innerScalingValues.size(),
                                    side.innerScalingFlags.size()});
    for (std::size_t k = 0; k < n; ++k) {
        const double value = side.innerScalingValues[k];
        if (isUnset(value) || !std::isfinite(value) || side.innerScalingPoints[k] == QEL_3dPoint::Unset)
            continue;
        QEL_3dPoint foot;
        double t = QEL_UNSET;
        QEL_DistUtils::closestPoint(side.innerScalingPoints[k], QEL_Curve3d_ptr(strip), foot, &t, nullptr, nullptr);
        // Feet within snap of a domain end are left out, as the end scalings give the values
        // there. The finite test also keeps NaN from the sort below, whose comparison needs
        // ordered numbers.
        if (std::isfinite(t) && t >= domain.getMin() + snap && t <= domain.getMax() - snap)
            stations.push_back({t, value, side.innerScalingFlags[k]});
    }
    std::stable_sort(stations.begin(), stations.end(), [](Station const& a, Station const& b) { return a.t < b.t; });
    std::vector<Station> merged;
    for (Station const& s : stations) {
        // The mean is taken step by step: with snap 0.02, the parameters 0.10, 0.11 and 0.12 merge
        // to 0.105 and then to 0.1125. The flag of the first station is kept. Only the last merged
        // entry is compared, which is why the stations must be sorted.
        if (!merged.empty() && s.t - merged.back().t <= snap) {
            merged.back().t = 0.5 * (merged.back().t + s.t);
            merged.back().value = 0.5 * (merged.back().value + s.value);
        } else {
            merged.push_back(s);
        }
    }
    return merged;
}

QEL_NurbsCurve1d_ptr linearLaw(double a, double b, QEL_Interval const& domain)
{
    QEL_NurbsCurve1d_ptr law;
    law.Create(new QEL_NurbsCurve1d(a, b, domain));
    return law;
}

// Column i of the net from the curve's control points firstRow..lastRow; in a rational net the
// weights come from the boundary row of the side whose conditions the row carries.
void writeColumn(QEL_NurbsSurface3d& net, std::size_t i, QEL_NurbsCurve3d const& curve, std::size_t firstRow,
                 std::size_t lastRow, int continuity0)
{
    const std::size_t nV = net.getControlPointCount(QEL_PARAM_V);
    // Curve and column must agree point for point. A section with another count, such as one of
    // higher degree, leaves the column as it was.
    if (curve.getControlPointCount() != nV)
        return;
    for (std::size_t j = firstRow; j <= lastRow && j < nV; ++j) {
        QEL_3dPoint p;
        if (!curve.getControlPoint(j, p))
            continue;
        // The curve's own weights are not used. With nV = 6 and continuity0 = 2, rows 0 to 2 take
        // the weight of row 0 and rows 3 to 5 that of row 5. For the two boundary rows this writes
        // back the weight they already have.
        if (net.isRational())
            net.setControlWeight(i, j, net.getControlWeight(i, static_cast<int>(j) <= continuity0 ? 0 : nV - 1));
        net.setControlPoint(i, j, p);
    }
}

// The curve raised to the degree when it is lower; empty when it is not NURBS.
QEL_NurbsCurve3d_ptr atDegree(QEL_Curve3d_ptr const& curve, std::size_t degree)
{
    QEL_NurbsCurve3d_ptr n;
    if (curve.IsNull() || !curve->IsAKindOf(QEL_NurbsCurve3d::ClassName()))
        return n;
    // A new curve is made because raising the degree in place would change the caller's. A curve
    // already above the degree comes back unraised, and writeColumn then sorts it out by its point
    // count.
    n.Create(new QEL_NurbsCurve3d(*QEL_NurbsCurve3d_ptr(curve)));
    if (n->getDegree() < degree && !n->raiseDegree(degree))
        return QEL_NurbsCurve3d_ptr();
    return n;
}

// Bad settings (NaN angles or scalings) must not leave points that no host can use.
bool finiteNet(QEL_NurbsSurface3d const& net)
{
    for (std::size_t i = 0; i < net.getControlPointCount(QEL_PARAM_U); ++i) {
        for (std::size_t j = 0; j < net.getControlPointCount(QEL_PARAM_V); ++j) {
            QEL_3dPoint p;
            if (!net.getControlPoint(i, j, p) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
                p == QEL_3dPoint::Unset || (net.isRational() && !std::isfinite(net.getControlWeight(i, j))))
                return false;
        }
    }
    return true;
}

} // namespace

// endCurves must point to two entries, though each may be null, in which case the write of that
// column is skipped. Input that cannot be used ends the method with nothing appended, so failure
// shows as a missing result.
void QEL_BlendSurfaceCreator::createSurface(QEL_KnotVector const& knotVector, ListOfQEL_Curve3d_ptr const& curves,
                                            QEL_NurbsCurve3d_ptr const* endCurves)
{
    if (curves.size() != 2 || m_assembledStrips.size() != 2)
        return;
    QEL_NurbsCurve3d_ptr rows[2];
    for (int s = 0; s < 2; ++s) {
        if (curves[s].IsNull() || !curves[s]->IsAKindOf(QEL_NurbsCurve3d::ClassName()))
            return;
        rows[s] = QEL_NurbsCurve3d_ptr(curves[s]);
        // Each boundary curve supplies one control point per column, so both must have exactly the
        // count of the common knot vector.
        if (rows[s]->getControlPointCount() != knotVector.getControlPointCount())
            return;
    }
    const bool rational = rows[0]->isRational() || rows[1]->isRational();
    QEL_NurbsSurface3d_ptr net;
    net.Create(new QEL_NurbsSurface3d(knotVector, QEL_KnotVector(1, QEL_Interval(0.0, 1.0)), rational));
    for (std::size_t i = 0; i < knotVector.getControlPointCount(); ++i) {
        for (std::size_t j = 0; j < 2; ++j) {
            QEL_3dPoint p;
            rows[j]->getControlPoint(i, p);
            // If only one curve is rational, the other one's row gets weight 1.0 throughout, which
            // leaves its shape unchanged.
            if (rational)
                net->setControlWeight(i, j, rows[j]->isRational() ? rows[j]->getControlWeight(i) : 1.0);
            net->setControlPoint(i, j, p);
        }
    }
    if (!net->isValid())
        return;

    if (m_settings.degreeU != 0)
        net->raiseDegree(QEL_PARAM_U, m_settings.degreeU);
    if (m_settings.segmentsU != 0)
        raiseSegments(QEL_PARAM_U, m_settings.segmentsU, m_shared.avoidMultipleKnots, net);
    const std::size_t d = m_runState.crossDegree;
    const int* c = m_runState.continuity;
    // Raising the single span across to degree d gives d + 1 rows, 6 for degree 5. The counts
    // below are read only now because the raising of degrees and segments above changes them.
    net->raiseDegree(QEL_PARAM_V, d);
    const std::size_t nU = net->getControlPointCount(QEL_PARAM_U);
    const std::size_t nV = net->getControlPointCount(QEL_PARAM_V);

    // End columns.
    const int q = net->getSeamContinuity(QEL_PARAM_U, m_settings.stripDistanceTolerance);
    const int eStar = !endCurves[0].IsNull() ? 0 : 1;
    // From q = 1 on the net runs smoothly over its seam and has no end columns to set.
    if (q < 1) {
        for (int e = 0; e < 2; ++e) {
            // At q == 0 the first and last columns are the same seam, and two different curves
            // would tear it open. Both therefore take end curve 0, or end curve 1 when 0 is null.
            // An open net takes each end's own curve.
            QEL_NurbsCurve3d_ptr const& source = endCurves[q == 0 ? eStar : e];
            QEL_NurbsCurve3d_ptr raised = atDegree(QEL_Curve3d_ptr(source), d);
            if (!raised.IsNull())
                writeColumn(*net, e == 0 ? 0 : nU - 1, *raised, 0, nV - 1, c[0]);
        }
    }

    // Which sides need laws.
    const int type = static_cast<int>(m_shared.correlationType);
    const bool reparameterised = m_runState.couplingReparameterised || m_runState.couplingPresent || type == 1 ||
                                 type == 2 || type == 5 || type == 6 || type == 7 || m_settings.degreeU != 0 ||
                                 m_settings.segmentsU != 0 || m_settings.maxSegmentsU != 0;
    std::vector<Station> stations[2];
    bool plain[2];
    bool law[2];
    bool anglesGiven[2];
    for (int s = 0; s < 2; ++s) {
        Side const& side = m_sides[s];
        stations[s] = keptStations(side, m_assembledStrips[s]);
        // Plain means that a straight law between the end scalings will do. On an open net,
        // scalings 1 and 2 with a flag at either end do not qualify, while 2 and 2 do, since a
        // constant is flat anyway. On a closed net both ends share one value, so the flags make no
        // difference.
        plain[s] = stations[s].empty() && (q >= 0 || (!side.endScalingFlag[0] && !side.endScalingFlag[1]) ||
                                           side.endScaling[0] == side.endScaling[1]);
        law[s] = reparameterised || !m_assembledStrips[s]->isNurbsLike() || !plain[s];
        // An angle law needs a value at both ends, so a single unset angle turns it off for the
        // side.
        anglesGiven[s] = !isUnset(m_runState.realisedEndAngle[s][0]) && !isUnset(m_runState.realisedEndAngle[s][1]);
    }
    const bool anyLaw = law[0] || law[1];

    // Three routes lead to the alignment. Without laws the net goes on as it is; with laws but no
    // shaping its interior is left to completeSurface, unless the seam is already smooth; with
    // shaping buildCrossSections fills it.
    bool align = true;
    if (anyLaw && !m_settings.shaping) {
        if (q < 1)
            align = QEL_ConstructionUtils::completeSurface(QEL_PARAM_U, QEL_CURVE_BOTH_ENDS, net, COMPLETION_SCALING,
                                                          false, m_settings.orthogonal);
    } else if (anyLaw) {
        align = buildCrossSections(net, q, stations, plain, anglesGiven);
    }

    if (align && m_settings.matching) {
        QEL_SurfaceAlignOperator aligner;
        aligner.setInputSurface(QEL_Surface3d_ptr(net));
        const std::size_t spansU = net->getSpanCount(QEL_PARAM_U);
        const std::size_t degreeU = net->getDegree(QEL_PARAM_U);
        for (int s = 0; s < 2; ++s) {
            Side const& side = m_sides[s];
            const QEL_SurfaceSide surfaceSide = s == 0 ? QEL_SIDE_V_MIN : QEL_SIDE_V_MAX;
            aligner.setInputStrip(surfaceSide, m_assembledStrips[s]);
            aligner.setContinuity(surfaceSide, side.continuity);
            aligner.setRaiseDegree(surfaceSide, side.raiseDegree);
            int ends[2] = {side.endContinuity[0], side.endContinuity[1]};
            // What the aligner must keep at the ends starts from the side's own setting. With
            // crossDirection the full continuity of the side applies there too, and this case
            // takes precedence. Where laws have already shaped or completed the net, 0 asks for
            // position only.
            if (m_settings.crossDirection)
                ends[0] = ends[1] = side.continuity;
            else if ((anyLaw && m_settings.shaping && anglesGiven[s]) || (law[s] && !m_settings.shaping && q <= 0))
                ends[0] = ends[1] = 0;
            aligner.setEndContinuity(surfaceSide, ends);
            const double scale = law[s] ? 0.0 : 1.0;
            const double factors[2] = {scale, scale};
            aligner.setFormulaDepth(surfaceSide, law[s] ? 0 : FULL_FORMULA_DEPTH);
            aligner.setScaleFactorG1(surfaceSide, factors);
            aligner.setScaleFactorG2(surfaceSide, factors);
            aligner.setScaleFactorG3(surfaceSide, factors);
            aligner.setScaleFactorG4(surfaceSide, factors);
            double smooth = side.smoothFactor;
            // An unset factor follows from the degree and spans in U: degree 6 with one span gives
            // 0.0, while degree 6 with two spans, or degree 8 with one, gives
            // DEFAULT_SMOOTH_FACTOR.
            if (isUnset(smooth))
                smooth = degreeU > 5 && (degreeU > 7 || spansU > 1) ? DEFAULT_SMOOTH_FACTOR : 0.0;
            aligner.setSmoothFactor(surfaceSide, smooth);
            aligner.setParameterAdoption(surfaceSide, false);
            aligner.setAdapt(surfaceSide, false);
            aligner.setCorrelationType(surfaceSide, QEL_ApproxUtils::DiscretisationMethod(0), QEL_UNSET);
        }
        aligner.setBlendFactor(1.0);
        aligner.setPositionAlignment(false);
        // The aligned surface is taken only if it is a valid NURBS surface with a finite net.
        // Otherwise control falls through to the unaligned net, so a call appends one surface at
        // most.
        if (aligner.run()) {
            QEL_Surface3d_ptr aligned = aligner.getResult();
            if (!aligned.IsNull() && aligned->IsAKindOf(QEL_NurbsSurface3d::ClassName()) && aligned->isValid() &&
                finiteNet(*QEL_NurbsSurface3d_ptr(aligned))) {
                m_result.Append(aligned);
                return;
            }
        }
    }
    if (finiteNet(*net))
        m_result.Append(QEL_Surface3d_ptr(net));
}

// Works in two parts: first a scaling law and, where both end angles are known, an angle law for
// each strip; then a blend curve per column, whose inner control points go into the net. Rows 0
// and nV - 1 are not written, because later columns still read the boundary from them.
bool QEL_BlendSurfaceCreator::buildCrossSections(QEL_NurbsSurface3d_ptr const& net, int q,
                                                 std::vector<qel_detail::ScalingStation> const* stations,
                                                 bool const* plain, bool const* anglesGiven) const
{
    const int* c = m_runState.continuity;
    const int eStar = 0;
    QEL_NurbsCurve1d_ptr scaling[2];
    QEL_NurbsCurve1d_ptr angle[2];
    for (int s = 0; s < 2; ++s) {
        // A side with continuity 0 has no derivative to scale or turn. Its laws stay null, and the
        // magnitude below falls back to 1.0.
        if (c[s] < 1)
            continue;
        Side const& side = m_sides[s];
        const QEL_Interval domain = m_assembledStrips[s]->getDomain();
        // A closed blend takes its end values from one end only.
        const int e1 = q >= 0 ? eStar : 1;
        const int e0 = q >= 0 ? eStar : 0;
        if (anglesGiven[s])
            angle[s] = linearLaw(m_runState.realisedEndAngle[s][e0], m_runState.realisedEndAngle[s][e1], domain);
        // This straight law is also the fallback for the fit below, which replaces it only when it
        // yields a valid curve.
        scaling[s] = linearLaw(side.endScaling[e0], side.endScaling[e1], domain);
        if (plain[s])
            continue;
        QEL_ListOfDouble params;
        QEL_ListOfDouble values;
        QEL_ListOfDouble flat;
        QEL_ListOfDouble flatValues;
        params.Append(domain.getMin());
        values.Append(side.endScaling[e0]);
        if (side.endScalingFlag[0])
            flat.Append(domain.getMin());
        for (Station const& station : stations[s]) {
            params.Append(station.t);
            values.Append(station.value);
            if (station.flag)
                flat.Append(station.t);
        }
        // Up to q = 0 the domain maximum gets an entry of its own, which at q = 0 repeats the
        // value of the start. For a smoother seam the entry at the minimum stands for both.
        if (q < 1) {
            params.Append(domain.getMax());
            values.Append(side.endScaling[e1]);
            if (side.endScalingFlag[1])
                flat.Append(domain.getMax());
        }
        // Each parameter in flat needs its partner 0.0 here, so the two lists must stay equally
        // long.
        for (std::size_t k = 0; k < flat.size(); ++k)
            flatValues.Append(0.0);
        int closure = q;
        const QEL_KnotVector knots = QEL_ApproxUtils::getSpanKnotVector(domain, params, flat, closure);
        QEL_ListOfDouble control;
        const QEL_ListOfSizeType none;
        const QEL_ListOfDouble noSecond;
        if (knots.getControlPointCount() > 0 &&
            QEL_ApproxUtils::evalDeBoorPolygon(values, params, none, flatValues, flat, noSecond, noSecond, knots, q,
                                               nullptr, control, QEL_ApproxUtils::Weight(0.0, 0.0, 0.0)) &&
            control.size() == knots.getControlPointCount()) {
            QEL_NurbsCurve1d_ptr fitted;
            fitted.Create(new QEL_NurbsCurve1d(knots, &control, nullptr));
            if (fitted->isValid())
                scaling[s] = fitted;
        }
    }

    QEL_ListOfDouble params;
    const std::size_t dropped = QEL_ApproxUtils::getDiscretePar(net->getKnotVector(QEL_PARAM_U), params, q, 0);
    const std::size_t nU = net->getControlPointCount(QEL_PARAM_U);
    const std::size_t nV = net->getControlPointCount(QEL_PARAM_V);
    const std::size_t d = m_runState.crossDegree;
    // On a closed net the last q + 1 columns repeat the first ones: with nU = 10 and q = 1 the
    // period is 8, and columns 8 and 9 belong to 0 and 1. Testing q >= 0 first keeps a negative q
    // out of the unsigned cast.
    const std::size_t period = q >= 0 && nU > static_cast<std::size_t>(q) + 1 ? nU - static_cast<std::size_t>(q + 1) : nU;
    const QEL_Interval uDomain = net->getDomain(QEL_PARAM_U);
    const QEL_Interval vDomain = net->getDomain(QEL_PARAM_V);
    double previous[2] = {m_assembledStrips[0]->getDomain().getMin(), m_assembledStrips[1]->getDomain().getMin()};
    bool built = true;
    for (std::size_t k = 0; k < params.size(); ++k) {
        // k counts parameters and i columns. They differ by dropped and wrap at the period: with
        // dropped = 1 and a period of 8, k = 7 leads to column 0.
        const std::size_t i = (k + dropped) % period;
        // Up to q = 0 the outer columns are reserved for the end curves written by createSurface,
        // and a section built here would overwrite them.
        if (q <= 0 && (i == 0 || i == nU - 1))
            continue;
        const double u = params[k];
        const double b = uDomain.getLength() > 0.0 ? (u - uDomain.getMin()) / uDomain.getLength() : 0.0;
        QEL_Curve3dPoint condition[2];
        QEL_ListOfDouble magnitudes[2];
        bool evaluated = true;
        for (int s = 0; s < 2 && evaluated; ++s) {
            Side const& side = m_sides[s];
            QEL_Strip_ptr const& strip = m_assembledStrips[s];
            QEL_Interval domain = strip->getDomain();
            // tStar lies at the same fraction of the strip's domain as u does of the net's: b =
            // 0.25 on a strip from 2 to 6 gives 3. The laws are read at tStar, but the strip's
            // geometry at t, the foot of the net's boundary point.
            const double tStar = domain.getMin() + b * domain.getLength();
            const QEL_3dPoint x = net->getPointAt(u, vDomain[s]);
            QEL_3dPoint foot;
            double t = previous[s];
            // previous[s] carries the foot of the column before into the search and stands in for
            // t when the search gives no usable value. The result of a column can thus depend on
            // the one before it.
            QEL_DistUtils::closestPoint(x, QEL_Curve3d_ptr(strip), previous[s], domain, foot, &t, nullptr, nullptr);
            if (!std::isfinite(t) || isUnset(t))
                t = previous[s];
            previous[s] = t;
            magnitudes[s].Append(c[s] >= 1 && !scaling[s].IsNull() ? scaling[s]->getPointAt(tStar) : 1.0);
            for (int r = 0; r < 3; ++r)
                magnitudes[s].Append(side.lengthRatio);
            const std::size_t depth = static_cast<std::size_t>(c[s]);
            evaluated = strip->evalCrossCurvePointAt(t, condition[s], depth, QEL_LIMIT_FROM_BELOW);
            if (evaluated && !angle[s].IsNull()) {
                QEL_Surface3dPoint point;
                evaluated = strip->evalStripSurfacePointAt(t, point, depth, QEL_LIMIT_FROM_BELOW);
                // Both ends pass false here, unlike in createEndBlends, because the realised angle
                // at end 1 is already stored in the sense of end 0.
                condition[s] = qel_detail::blendConditionAtAngle(point, angle[s]->getPointAt(tStar), false,
                                                                 side.crossOrientation);
            } else if (evaluated && side.crossOrientation) {
                condition[s].revert();
            }
            QEL_3dPoint corner;
            net->getControlPoint(i, s == 0 ? 0 : nV - 1, corner);
            // The position comes from the net's control point and not from the strip, because the
            // section supplies a column of control points, and these generally lie off the
            // surface. Its ends then fit the boundary rows, which stay as they are.
            condition[s].Position() = corner;
        }
        QEL_Curve3d_ptr curve;
        built = evaluated && QEL_CreationUtils::createBlendCurve(condition[0], condition[1], magnitudes[0],
                                                                 magnitudes[1], curve, m_settings.orthogonal,
                                                                 QEL_3dVector::Unset);
        QEL_NurbsCurve3d_ptr section = built ? atDegree(curve, d) : QEL_NurbsCurve3d_ptr();
        // A column without a section keeps the points it had. With fewer than 3 rows there is
        // nothing between the boundaries to write.
        if (section.IsNull() || nV < 3)
            continue;
        // Columns that stand for the same place on a closed net must get the same section, or the
        // seam would break: with nU = 10 and a period of 8, i = 1 writes columns 1 and 9.
        for (std::size_t j = i; j < nU; j += period)
            writeColumn(*net, j, *section, 1, nV - 2, c[0]);
    }
    return built;
}
