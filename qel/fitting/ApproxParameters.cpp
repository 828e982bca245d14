#include "qel/fitting/ApproxUtils.h"
#include "qel/fitting/detail/FittingParameters.h"

namespace QEL_ApproxUtils {

void getRelativePar(const QEL_ListOfDouble& values, QEL_ListOfDouble& relative)
{
    const size_t n = values.size();
    if (n == 0) {
        relative.resize(0);
        return;
    }
    const QEL_Interval span(values.Start(), values.End());
    QEL_ListOfDouble result(n);
    result.resize(n);
    for (size_t i = 0; i < n; ++i)
        result[i] = qel_detail::fitting::relativePosition(span, values[i]);
    relative = result;
}

}  // namespace QEL_ApproxUtils
