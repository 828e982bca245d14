/*
 * Builds fit weights from three smoothing factors given by the caller and fixed defaults for the
 * rest.
 */
#include "qel/fitting/ApproxUtils.h"

namespace QEL_ApproxUtils {

Weight::Weight(double smoothing1, double smoothing2, double smoothing3)
    : w1(smoothing1), w2(smoothing2), w3(smoothing3), endPointWeight(10.0), innerPointWeight(1.0),
      fixedPointWeight(10.0), endDeriv1Weight(1.0), innerDeriv1Weight(0.1), endDeriv2Weight(1.0),
      innerDeriv2Weight(0.1)
{
}

Weight::~Weight() = default;

// Compares exactly with zero, so a negative or NaN factor also counts as smoothing.
bool Weight::anySmoothing() const { return w1 != 0.0 || w2 != 0.0 || w3 != 0.0; }

}  // namespace QEL_ApproxUtils
