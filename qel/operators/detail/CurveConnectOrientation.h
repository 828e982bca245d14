#pragma once

#include <algorithm>
#include <cstddef>

#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"
#include "qel/nurbs/KnotVector.h"
#include "qel/operators/detail/CurveConnectShell.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {
namespace connect {

/// The cosine above which two mean-plane normals count as one direction.
constexpr double NORMAL_COSINE = 0.9;
/// Within this angle the seam candidate nearest the predecessor's seam wins outright.
constexpr double SEAM_TANGENT_ANGLE = 0.03490658503988659;

/// Moves the seam of a closed curve to t and cleans up its parameterisation; whether the start of
/// its domain changed.
template <class T>
bool moveSeam(typename T::CurvePtr const& curve, double t, bool option, double value, bool unify, double angle)
{
    const double before = curve->getDomain().getMin();
    curve->shiftSeam(t, option, value, T::closeness());
    curve->smoothParameterization(false, nullptr, nullptr);
    curve->removeArtificialWeights();
    curve->removeArtificialDiscontinuities();
    if (unify && curve->IsAKindOf(T::nurbsName))
        typename T::NurbsPtr(curve)->setUnitDomains(angle, nullptr, nullptr);
    return curve->getDomain().getMin() != before;
}

/// The parameter of the point of the curve nearest to p.
template <class CurvePtr, class Point>
double closestParameter(Point const& p, CurvePtr const& curve, Point& foot)
{
    double t = QEL_UNSET;
    QEL_DistUtils::closestPoint(p, curve, foot, &t, nullptr, nullptr);
    return t;
}

/// Start, 0.2, 0.8 and end of an open curve.
template <class CurvePtr, class Point>
void openSamples(CurvePtr const& curve, Point (&samples)[4])
{
    const QEL_Interval domain = curve->getDomain();
    samples[0] = curve->getPointAtStart();
    samples[1] = curve->getPointAt(domain.getValueAtBarycentricCoordinate(0.2), QEL_LIMIT_FROM_BELOW);
    samples[2] = curve->getPointAt(domain.getValueAtBarycentricCoordinate(0.8), QEL_LIMIT_FROM_BELOW);
    samples[3] = curve->getPointAtEnd();
}

/// Seams of closed sections to their inner knot value nearest the reference point, when it is
/// nearer than the current start.
template <class T>
void seamsToReference(typename T::CurveList& curves, QEL_ListOfBool& seams, bool option, double value, bool unify,
                      double angle, typename T::Point const& reference)
{
    for (std::size_t i = 0; i < curves.size(); ++i) {
        typename T::CurvePtr const& curve = curves[i];
        if (curve.IsNull())
            continue;
        QEL_KnotVector knots = curve->getFitKnotVector();
        QEL_ListOfDouble values;
        QEL_ListOfSizeType multiplicities;
        if (!knots.isValid(false) || !knots.clampKnotVector(QEL_CURVE_BOTH_ENDS) ||
            !knots.getCompressedKnotVector(values, multiplicities))
            continue;
        double best = curve->getPointAtStart().DistSqr(reference);
        double chosen = QEL_UNSET;
        for (std::size_t j = 1; j + 1 < values.size(); ++j) {
            const double d = curve->getPointAt(values[j], QEL_LIMIT_FROM_BELOW).DistSqr(reference);
            if (d < best) {
                best = d;
                chosen = values[j];
            }
        }
        if (chosen != QEL_UNSET)
            seams[i] = moveSeam<T>(curve, chosen, option, value, unify, angle);
    }
}

/// Closed sections: each is turned to the predecessor's sense of rotation and its seam put where
/// the predecessor's seam, carried into its plane, meets it with the better matching tangent.
/// Sections without a mean plane keep orientation and seam; the sweep goes on from the last one
/// that had a plane.
template <class T>
void sweepClosed(typename T::CurveList& curves, QEL_ListOfBool& reversed, QEL_ListOfBool& seams, bool option,
                 double value, bool unify, double angle)
{
    using Point = typename T::Point;
    using Vector = typename T::Vector;
    bool started = false;
    Point prevCentre;
    Point prevStart;
    typename T::Normal prevNormal{};
    Vector prevTangent;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        typename T::CurvePtr const& curve = curves[i];
        Point centre;
        Point start;
        typename T::Normal normal{};
        if (curve.IsNull() || !T::meanPlane(curve, centre, start, normal))
            continue;
        if (started) {
            if (T::needsReversal(prevCentre, prevNormal, centre, normal)) {
                curve->revert();
                reversed[i] = true;
                T::flip(normal);
            }
            Vector prevU;
            Vector prevW;
            Vector u;
            Vector w;
            T::frames(prevCentre, prevStart, prevNormal, centre, normal, prevU, prevW, u, w);
            Vector d = prevStart - prevCentre;
            d.normalize();
            const double a = d * prevU;
            const double b = d * prevW;
            const Point predicted = centre + start.Dist(centre) * (a * u + b * w);
            const QEL_2dVector reference(prevTangent * prevU, prevTangent * prevW);
            Point foot;
            const double t1 = closestParameter(prevStart, curve, foot);
            const double t2 = closestParameter(predicted, curve, foot);
            const auto angleAt = [&](double t) {
                const Vector g = curve->getTangentAt(t, QEL_LIMIT_FROM_BELOW);
                return QEL_2dVector(g * u, g * w).Angle(reference);
            };
            const double a1 = angleAt(t1);
            const double t = a1 <= SEAM_TANGENT_ANGLE || a1 <= angleAt(t2) ? t1 : t2;
            if (moveSeam<T>(curve, t, option, value, unify, angle))
                seams[i] = true;
            curve->evalDeriv1At(curve->getDomain().getMin(), prevStart, prevTangent, QEL_LIMIT_FROM_ABOVE);
        } else {
            started = true;
            prevStart = start;
            prevTangent = curve->getTangentAt(curve->getDomain().getMin(), QEL_LIMIT_FROM_BELOW);
        }
        prevCentre = centre;
        prevNormal = normal;
    }
}

/// Sections of which one at least is open: each is compared with its predecessor by four samples
/// (projected onto closed ones, whose seam moves out of the matched part when that part crosses
/// it) or by the distances of its ends from the reference point; the flags chain the decisions.
template <class T>
void orientOpen(typename T::CurveList& curves, QEL_ListOfBool const& shiftable, QEL_ListOfBool& reversed,
                QEL_ListOfBool& seams, bool option, double value, bool unify, double angle,
                typename T::Point const& reference, bool hasReference)
{
    using Point = typename T::Point;
    std::size_t prev = 0;
    while (prev < curves.size() && curves[prev].IsNull())
        ++prev;
    if (prev >= curves.size())
        return;
    Point prevSamples[4];
    openSamples(curves[prev], prevSamples);
    double prevStartDist = 0.0;
    double prevEndDist = 0.0;
    const auto endDistances = [&](typename T::CurvePtr const& curve, double& startDist, double& endDist) {
        if (hasReference) {
            startDist = curve->getPointAtStart().Dist(reference);
            endDist = curve->getPointAtEnd().Dist(reference);
        }
    };
    endDistances(curves[prev], prevStartDist, prevEndDist);
    for (std::size_t i = prev + 1; i < curves.size(); ++i) {
        typename T::CurvePtr const& curve = curves[i];
        if (curve.IsNull())
            continue;
        Point samples[4];
        double startDist = 0.0;
        double endDist = 0.0;
        if (shiftable[i]) {
            double p[4];
            for (int k = 0; k < 4; ++k)
                p[k] = closestParameter(prevSamples[k], curve, samples[k]);
            const QEL_Interval domain = curve->getDomain();
            if (p[0] == domain.getMin() && p[3] == domain.getMin())
                (p[2] > p[1] ? p[3] : p[0]) = domain.getMax();
            else if (p[0] == domain.getMax() && p[3] == domain.getMax())
                (p[2] > p[1] ? p[0] : p[3]) = domain.getMin();
            const QEL_Interval matched(p[0], p[3]);
            if (matched.contains(p[1]) && matched.contains(p[2])) {
                reversed[i] = p[3] > p[0] ? reversed[prev] : !reversed[prev];
            } else {
                // The matched part crosses the seam: the seam goes to the unmatched part.
                seams[i] = moveSeam<T>(curve, (p[0] + p[3]) * 0.5, option, value, unify, angle);
                reversed[i] = p[0] > p[3] ? reversed[prev] : !reversed[prev];
            }
            endDistances(curve, startDist, endDist);
        } else {
            openSamples(curve, samples);
            endDistances(curve, startDist, endDist);
            double same = 0.0;
            double cross = 0.0;
            if (hasReference) {
                same = std::min(prevStartDist + startDist, prevEndDist + endDist);
                cross = std::min(prevStartDist + endDist, prevEndDist + startDist);
            } else {
                for (int k = 0; k < 4; ++k) {
                    same += prevSamples[k].Dist(samples[k]);
                    cross += prevSamples[k].Dist(samples[3 - k]);
                }
            }
            reversed[i] = cross < same ? !reversed[prev] : reversed[prev];
        }
        for (int k = 0; k < 4; ++k)
            prevSamples[k] = samples[k];
        prevStartDist = startDist;
        prevEndDist = endDist;
        prev = i;
    }
    for (std::size_t i = 0; i < curves.size(); ++i)
        if (reversed[i])
            curves[i]->revert();
}

} // namespace connect

template <class T>
void CurveConnectShell<T>::orientCurves(CurveList& curves, QEL_ListOfBool& reversed, QEL_ListOfBool& seams,
                                        bool seamOption, double seamValue, bool unify, double unifyAngle,
                                        Point const& reference)
{
    const std::size_t n = curves.size();
    reversed.resize(n);
    seams.resize(n);
    reversed.SetAll(false);
    seams.SetAll(false);
    if (n < 2)
        return;
    QEL_ListOfBool shiftable(n, false);
    bool allClosed = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (curves[i].IsNull())
            continue;
        shiftable[i] = curves[i]->isSeamShiftable(T::closeness());
        allClosed = allClosed && shiftable[i];
    }
    const bool hasReference = !(reference == Point::Unset);
    if (allClosed) {
        if (hasReference)
            connect::seamsToReference<T>(curves, seams, seamOption, seamValue, unify, unifyAngle, reference);
        connect::sweepClosed<T>(curves, reversed, seams, seamOption, seamValue, unify, unifyAngle);
    } else {
        connect::orientOpen<T>(curves, shiftable, reversed, seams, seamOption, seamValue, unify, unifyAngle,
                               reference, hasReference);
    }
}

template <class T>
void CurveConnectShell<T>::splitCurves(CurveList& curves)
{
    for (std::size_t i = 0; i < curves.size();) {
        const CurvePtr curve = curves[i];
        ++i;
        if (curve.IsNull())
            continue;
        const QEL_KnotVector knots = curve->getFitKnotVector();
        QEL_ListOfDouble candidates;
        if (!knots.isValid(false) || !knots.getInnerDiscontinuities(candidates, 1))
            continue;
        QEL_ListOfDouble kinks(candidates.size());
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const double t = candidates[k];
            if (curve->getTangentAt(t, QEL_LIMIT_FROM_BELOW).Angle(curve->getTangentAt(t, QEL_LIMIT_FROM_ABOVE)) >
                m_maxAngle)
                kinks.Append(t);
        }
        if (kinks.size() == 0)
            continue;
        // Every piece is trimmed before the list changes, so a refused trim splits nothing.
        const QEL_Interval domain = knots.getDomain();
        CurveList pieces(kinks.size());
        bool trimmed = true;
        for (std::size_t k = 0; k < kinks.size() && trimmed; ++k) {
            const CurvePtr piece(curve->clone());
            const double upper = k + 1 < kinks.size() ? kinks[k + 1] : domain.getMax();
            trimmed = piece.IsValid() && piece->trim(QEL_Interval(kinks[k], upper));
            pieces.Append(piece);
        }
        if (!trimmed || !curve->trim(QEL_Interval(domain.getMin(), kinks[0])))
            continue;
        for (std::size_t k = 0; k < pieces.size(); ++k)
            curves.InsertAt(i + k, pieces[k]);
        i += pieces.size();
    }
    if (curves.size() < 2 || curves.Start().IsNull() || curves.End().IsNull())
        return;
    CurvePtr const& first = curves.Start();
    CurvePtr const& last = curves.End();
    if (!(last->getPointAtEnd().DistSqr(first->getPointAtStart()) <= gapSquared()) ||
        !(last->getTangentAt(last->getDomain().getMax(), QEL_LIMIT_FROM_BELOW)
              .Angle(first->getTangentAt(first->getDomain().getMin(), QEL_LIMIT_FROM_ABOVE)) <= m_maxAngle))
        return;
    // The loop is tangent-continuous at its closure: its last and first curves become one; an
    // entry leaves the list only once its join succeeded.
    CurvePtr joined;
    if (first->IsAKindOf(T::nurbsName) && last->IsAKindOf(T::nurbsName)) {
        if (typename T::NurbsPtr(last)->append(typename T::NurbsPtr(first), false, m_maxDist)) {
            joined = last;
            curves.RemoveStart();
        }
    } else {
        joined = T::joinClosure(curves, m_maxDist);
    }
    if (joined.IsValid()) {
        joined->smoothParameterization(m_linearPT, nullptr, nullptr);
        joined->removeArtificialWeights();
        joined->removeArtificialDiscontinuities();
    }
}

} // namespace qel_detail
