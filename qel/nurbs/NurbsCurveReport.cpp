/*
 * Writes a readable report of a curve: stored properties, properties derived from them, the knot
 * vector and the control points, in that order. It reads the curve without changing it and does
 * not stop at an invalid one, whose state is simply reported as a flag. Rational curves list their
 * points twice, first as stored and then divided by the weight.
 */
#include "qel/foundation/String.h"
#include "qel/nurbs/NurbsCurveBase.h"
#include "qel/nurbs/detail/NurbsReportFormat.h"

#include <limits>
#include <vector>

using qel_detail::appendCount;
using qel_detail::appendFlag;
using qel_detail::appendInterval;
using qel_detail::appendTuple;

void QEL_NurbsCurveBase::toString(QEL_String& text, bool append) const
{
    if (!append)
        text = "";
    const size_t dim = m_dimension;
    const size_t p = getDegree();
    const size_t n = getControlPointCount();
    // Used for both the closedness test and the seam continuity, so the two printed results refer
    // to the same tolerance.
    const double closeTol = 1.490116119385e-8;

    text += "\nGeneral Properties:\n-------------------\n";
    text += "                   Dimension: ";
    appendCount(text, dim);
    text += "\n                      Degree: ";
    appendCount(text, p);
    text += "\n    Number of Control Points: ";
    appendCount(text, n);
    text += "\n                 is Rational: ";
    appendFlag(text, m_rational);

    text += "\n\nDerived Properties:\n-------------------\n";
    text += "                 Valid Curve: ";
    appendFlag(text, isValid());
    text += "\n       Length of Knot Vector: ";
    appendCount(text, getKnotCount());
    text += "\n              Support Domain: ";
    appendInterval(text, getDomain());
    text += "\n                  is Clamped: ";
    appendFlag(text, isClamped(QEL_CURVE_BOTH_ENDS));
    text += "\n                   is Closed: ";
    if (isClosed(closeTol)) {
        text += "true (Seam Continuity = ";
        text += QEL_String(getSeamContinuity(closeTol));
        text += ")";
    } else {
        text += "false";
    }
    const size_t spans = getSpanCount();
    text += "\n  Number of Spans / Segments: ";
    appendCount(text, spans);
    text += "\n        Set of Support Spans: { ";
    // The first span is written ahead of the loop so that separators appear only between entries.
    appendInterval(text, getSpan(0));
    for (size_t j = 1; j < spans; ++j) {
        text += "; ";
        appendInterval(text, getSpan(j));
    }
    text += " }\n";

    text += "\nKnot Vector:\n------------\n    ( ";
    const size_t knots = getKnotCount();
    for (size_t i = 0; i < knots; ++i) {
        if (i > 0)
            text += ", ";
        text += QEL_String(getKnotValue(i));
    }
    text += " )\n";

    text += "\nControl points:\n---------------\n";
    // Only points the accessor hands out are read: a curve without storage lists none.
    auto block = [&](bool canonical) {
        text += "    {\n";
        // The stored form prints the full stride, the canonical form only the dim coordinates.
        const size_t width = canonical ? dim : m_stride;
        std::vector<double> out(width);
        for (size_t i = 0; i < n; ++i) {
            double const* cp = getCP(i);
            if (!cp)
                break;
            if (canonical && m_rational) {
                const double w = getControlWeight(i);
                // Stored coordinates are already multiplied by the weight: in two dimensions, a
                // stored (2, 4, 2) prints as (1, 2). A zero weight has no canonical point, so its
                // coordinates become NaN and the row is still printed.
                for (size_t k = 0; k < dim; ++k)
                    out[k] = w != 0.0 ? cp[k] / w : std::numeric_limits<double>::quiet_NaN();
            } else {
                for (size_t k = 0; k < width; ++k)
                    out[k] = cp[k];
            }
            text += "        ";
            appendTuple(text, out.data(), width);
            text += "\n";
        }
        text += "    }\n";
    };
    if (m_rational) {
        text += "    Homogeneous form:\n";
        block(false);
        text += "    Canonical form:\n";
        block(true);
    } else {
        // Without weights both forms would be identical, so one block is enough.
        block(false);
    }
}
