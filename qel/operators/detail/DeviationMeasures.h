#pragma once

// The distance measures between an approximated curve and its approximation, in one place for
// both dimensions: the largest deviation from sample lists and the local maxima along them,
// through the maximum distances of QEL_DistUtils (the second curve never runs the other way).

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/math/Unset.h"
#include "qel/utils/DistUtils.h"

namespace qel_detail {

template <class CurvePtr, class Point, class PointList>
class DeviationMeasures {
public:
    /// The largest distance between the curves: fast from samples at common parameters (a point
    /// list that does not match them is not measured), fast from each curve's own samples, or
    /// exact from them. A measure that finds no sample to count gives 0 with the outputs as they
    /// were; missing or invalid curves the unset value and unset outputs.
    ///@{
    static double maxDistFast(CurvePtr const& a, CurvePtr const& b, QEL_ListOfDouble const& params,
                              PointList const& pointsA, PointList const& pointsB, Point* onA, Point* onB,
                              double* parA, double* parB)
    {
        if (!usable(a, b))
            return fail(onA, onB, parA, parB);
        Outputs out;
        return keep(QEL_DistUtils::evalMaxDistFast(a, b, params, pointsA, pointsB, &out.onA, &out.onB, &out.parA,
                                                   &out.parB),
                    out, onA, onB, parA, parB);
    }
    static double maxDistFastSeparate(CurvePtr const& a, CurvePtr const& b, QEL_ListOfDouble const& paramsA,
                                      QEL_ListOfDouble const& paramsB, PointList const& pointsA,
                                      PointList const& pointsB, Point* onA, Point* onB, double* parA, double* parB)
    {
        if (!usable(a, b))
            return fail(onA, onB, parA, parB);
        Outputs out;
        return keep(QEL_DistUtils::evalMaxDistFast(a, b, false, paramsA, paramsB, pointsA, pointsB, &out.onA,
                                                   &out.onB, &out.parA, &out.parB),
                    out, onA, onB, parA, parB);
    }
    static double maxDist(CurvePtr const& a, CurvePtr const& b, QEL_ListOfDouble const& paramsA,
                          QEL_ListOfDouble const& paramsB, PointList const& pointsA, PointList const& pointsB,
                          Point* onA, Point* onB, double* parA, double* parB)
    {
        if (!usable(a, b))
            return fail(onA, onB, parA, parB);
        Outputs out;
        return keep(QEL_DistUtils::evalMaxDist(a, b, paramsA, paramsB, pointsA, pointsB, &out.onA, &out.onB,
                                               &out.parA, &out.parB),
                    out, onA, onB, parA, parB);
    }
    ///@}

    /// The refined local maxima of the distance between the curves' own samples; their count.
    static size_t localMaxima(CurvePtr const& a, CurvePtr const& b, QEL_ListOfDouble const& paramsA,
                              QEL_ListOfDouble const& paramsB, PointList const& pointsA, PointList const& pointsB,
                              QEL_ListOfDouble& dists, PointList* onA, PointList* onB, QEL_ListOfDouble* parA,
                              QEL_ListOfDouble* parB)
    {
        return QEL_DistUtils::evalMaxDistsFast(a, b, false, paramsA, paramsB, pointsA, pointsB, dists, onA, onB,
                                               parA, parB);
    }

private:
    struct Outputs {
        Point onA, onB;
        double parA = QEL_UNSET, parB = QEL_UNSET;
    };

    static bool usable(CurvePtr const& a, CurvePtr const& b)
    {
        return a.IsValid() && b.IsValid() && a->isValid() && b->isValid();
    }

    static double fail(Point* onA, Point* onB, double* parA, double* parB)
    {
        if (onA)
            unset(*onA);
        if (onB)
            unset(*onB);
        if (parA)
            unset(*parA);
        if (parB)
            unset(*parB);
        return QEL_UNSET;
    }

    /// A measured distance and its pair; nothing counted (a negative or unset result) reads as 0.
    static double keep(double d, Outputs const& out, Point* onA, Point* onB, double* parA, double* parB)
    {
        if (!(d >= 0.0) || isUnset(d))
            return 0.0;
        if (onA)
            *onA = out.onA;
        if (onB)
            *onB = out.onB;
        if (parA)
            *parA = out.parA;
        if (parB)
            *parB = out.parB;
        return d;
    }
};

} // namespace qel_detail
