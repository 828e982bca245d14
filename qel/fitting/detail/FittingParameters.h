#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Interval.h"
#include "qel/math/Line.h"

#include <cmath>
#include <cstddef>
#include <vector>

/// The data parameterisation of the fits as one algorithm over the curve type. The services of
/// the curve kinds (measures, chord lengths, parameter-plane traces) come in through Services,
/// which the public overloads bind to the 2D and 3D curve interfaces and the tests to doubles:
///
///   static bool isValid(const CurvePtr&);
///   static QEL_Interval getDomain(const CurvePtr&);
///   static void getParamsOfRelArcLength(const CurvePtr&, const QEL_ListOfDouble& relative,
///       QEL_ListOfDouble& out, const QEL_Interval* range, double tol);       (and RelFlexure)
///   static void getParamsOfRelMixture(double weight, const CurvePtr&, relative, out, range,
///       double arcLengthTol, double flexureTol);
///   static void getParamsOfChordLength(const CurvePtr&, const QEL_ListOfDouble&, QEL_ListOfDouble&);
///                                                                                (and AngleChange)
///   static bool getTracePieces(const CurvePtr&, const QEL_Interval& range, std::vector<Piece>&);
///   static size_t getPieceIndex(const CurvePtr&, double t);
///
/// A Piece is one stretch of a parameter-plane trace: `QEL_Interval domain`, `bool point(double,
/// QEL_2dPoint&) const` and `bool intersect(const QEL_Line2d&, double start, QEL_Interval& range,
/// QEL_2dPoint& point, double* parameter) const`.
namespace qel_detail {
namespace fitting {

constexpr double ARC_LENGTH_TOL = 0.001;
constexpr double FLEXURE_TOL = 0.0017453292519943296;
constexpr double HALF_PI = 1.5707963267948966;

/// Relative position of t in I; 0 for a degenerate I, whose barycentric coordinate is no fraction.
inline double relativePosition(const QEL_Interval& I, double t)
{
    if (I.isValid() && I[0] == I[1] && t != QEL_UNSET)
        return 0.0;
    return I.getBarycentricCoordinateOf(t);
}

/// Curve parameters where lines of constant u (k = 0) or v (k = 1) through the parameter plane
/// meet the trace; false at the first piece or intersection that is missing.
template <class Piece, class Locate>
bool traceLineParameters(size_t k, const std::vector<Piece>& pieces, Locate locate, const QEL_Interval& range,
                         const QEL_ListOfDouble& targets, QEL_ListOfDouble& out)
{
    const size_t n = targets.size();
    const QEL_2dVector direction = k == 0 ? QEL_2dVector::YAxis : QEL_2dVector::XAxis;
    struct Frame {
        QEL_2dPoint start, end, mid;
    };
    std::vector<Frame> frames(pieces.size());
    for (size_t s = 0; s < pieces.size(); ++s) {
        Frame& f = frames[s];
        if (!pieces[s].point(pieces[s].domain[0], f.start) || !pieces[s].point(pieces[s].domain[1], f.end))
            return false;
        f.mid = QEL_2dPoint((f.start[0] + f.end[0]) * 0.5, (f.start[1] + f.end[1]) * 0.5);
    }
    out.resize(n);
    out[0] = range[0];
    out[n - 1] = range[1];
    QEL_2dPoint scratch;
    for (size_t i = 1; i + 1 < n; ++i) {
        const size_t s = locate(targets[i]);
        if (s >= pieces.size())
            return false;
        const Frame& f = frames[s];
        const double c = pieces[s].domain.getBarycentricCoordinateOf(targets[i]);
        QEL_2dPoint origin = f.mid;
        origin[k] = (1.0 - c) * f.start[k] + c * f.end[k];
        const QEL_Line2d line(origin, direction);
        QEL_Interval search = pieces[s].domain;
        // The previous answer may lie on the previous piece: start from the near end of this one.
        double start = out[i - 1];
        search.ropeValue(start);
        if (!pieces[s].intersect(line, start, search, scratch, &out[i]))
            return false;
    }
    return true;
}

template <class CurvePtr, class Services>
void getFittingParameters(int method, double methodParameter, const CurvePtr& curve, const QEL_Interval& range,
                          const QEL_ListOfDouble& targets, const QEL_Interval& targetDomain, QEL_ListOfDouble& out)
{
    const size_t n = targets.size();
    // Every failure ends in the kept parameters, never in a partial list; working on a copy
    // also lets the output be the target list itself.
    QEL_ListOfDouble result(targets);
    if (n == 0 || method < 1 || method > 9) {
        out = result;
        return;
    }

    if (method == 8 || method == 9) {
        const double m = range.getMid();
        const double h = range.getLength() / 2.0;
        const double divisor = method == 8 ? 2.0 : 4.0;
        // The map keeps the range ends only while h / divisor stays below a right angle.
        if (range.isValid() && h > 0.0 && h / divisor < HALF_PI) {
            const double f = std::tan(h / divisor) / h;
            for (size_t i = 1; i + 1 < n; ++i)
                result[i] = divisor * std::atan((targets[i] - m) * f) + m;
            out = result;
            return;
        }
        method = 3;
    }

    if (!Services::isValid(curve)) {
        out = result;
        return;
    }

    switch (method) {
    case 1:
    case 2:
    case 7: {
        const QEL_Interval domain = Services::getDomain(curve);
        const QEL_Interval* measured = range != domain ? &range : nullptr;
        QEL_ListOfDouble relative(n);
        relative.resize(n);
        for (size_t i = 0; i < n; ++i)
            relative[i] = relativePosition(targetDomain, targets[i]);
        if (method == 1)
            Services::getParamsOfRelArcLength(curve, relative, result, measured, ARC_LENGTH_TOL);
        else if (method == 2)
            Services::getParamsOfRelFlexure(curve, relative, result, measured, FLEXURE_TOL);
        else
            Services::getParamsOfRelMixture(methodParameter, curve, relative, result, measured, ARC_LENGTH_TOL,
                                            FLEXURE_TOL);
        if (result.size() != n)
            result = targets;
        break;
    }
    case 3:
        Services::getParamsOfChordLength(curve, targets, result);
        break;
    case 4:
        Services::getParamsOfAngleChange(curve, targets, result);
        break;
    case 5:
    case 6: {
        using Piece = typename Services::Piece;
        std::vector<Piece> pieces;
        if (!Services::getTracePieces(curve, range, pieces) || pieces.empty())
            break;
        QEL_ListOfDouble lines;
        auto locate = [&](double t) { return Services::getPieceIndex(curve, t); };
        if (traceLineParameters(method == 5 ? 0 : 1, pieces, locate, range, targets, lines))
            result = lines;
        break;
    }
    default:
        break;
    }
    if (result.size() != n)
        result = targets;
    out = result;
}

}  // namespace fitting
}  // namespace qel_detail
