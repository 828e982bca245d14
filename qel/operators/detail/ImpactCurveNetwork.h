#pragma once

#include "qel/foundation/ListOfNumbers.h"
#include "qel/geometry/Curve3d.h"
#include "qel/math/3dPoint.h"

namespace qel_detail {

// Not built yet: the curve-network topology. Until it exists the impact operator keeps its curve
// objects here, glues nothing and so reports no free end and no junction of curves; replace this
// class by the topology (same calls) and add the curve overload of getNeighborhoodInfo then.
class ImpactCurveNetwork {
public:
    bool setCurves(const ListOfQEL_Curve3d_ptr& curves)
    {
        m_curves = curves;
        return false;
    }
    bool setTolerances(double t0, double t1, double t2, double t3, double t4)
    {
        const double t[5] = {t0, t1, t2, t3, t4};
        bool changed = false;
        for (int k = 0; k < 5; ++k) {
            // NaN against NaN counts as no change, so a repeated call reports none.
            const bool same = m_tolerances[k] == t[k] || (t[k] != t[k] && m_tolerances[k] != m_tolerances[k]);
            changed = changed || !same;
            m_tolerances[k] = t[k];
        }
        return changed;
    }
    void evaluateTopology() {}
    void evaluateAutoConti() {}
    void getBorderInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& codes, bool append) const
    {
        if (!append) {
            points.RemoveAll(false);
            codes.RemoveAll(false);
        }
    }
    void getNeighborhoodInfo(ListOfQEL_3dPoint& points, QEL_ListOfInt& codes, bool append) const
    {
        getBorderInfo(points, codes, append);
    }
    const ListOfQEL_Curve3d_ptr& getCurves() const { return m_curves; }

private:
    ListOfQEL_Curve3d_ptr m_curves;
    double m_tolerances[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
};

} // namespace qel_detail
