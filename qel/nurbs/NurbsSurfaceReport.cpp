/*
 * Writes a surface as text in three sections: stored properties, properties derived from the knot
 * vectors, and the control points. The text is built purely by appending to one string, so the
 * order of the statements is the order of the output. An invalid surface is still reported, with
 * its validity as one of the entries. Rational nets are printed twice, first as stored and then
 * with the weights divided out.
 */
#include "qel/foundation/String.h"
#include "qel/nurbs/NurbsSurfaceBase.h"
#include "qel/nurbs/detail/NurbsReportFormat.h"

#include <limits>
#include <vector>

// The readable report of a surface: general and derived properties per direction and the net
// row by row. An external format: every literal stays as it is.

using qel_detail::appendCount;
using qel_detail::appendFlag;
using qel_detail::appendInterval;
using qel_detail::appendTuple;

void QEL_NurbsSurfaceBase::toString(QEL_String& text, bool append) const
{
    if (!append)
        text = "";
    // Shared by the general and the derived section, so both carry the same headings.
    static const char* const DIRECTION[2] = {"U parameter direction:\n", "V parameter direction:\n"};

    text += "\nGeneral Properties:\n-------------------\n";
    text += "                   Dimension: ";
    appendCount(text, m_dimension);
    text += "\n                 is Rational: ";
    appendFlag(text, m_rational);
    text += "\n";
    for (size_t d = 0; d < 2; ++d) {
        text += DIRECTION[d];
        text += "                      Degree: ";
        appendCount(text, m_knots[d].getDegree());
        text += "\n    Number of Control Points: ";
        appendCount(text, m_knots[d].getControlPointCount());
        text += "\n";
    }

    text += "\nDerived Properties:\n-------------------\n";
    text += "               Valid Surface: ";
    appendFlag(text, isValid());
    text += "\n";
    for (size_t d = 0; d < 2; ++d) {
        QEL_KnotVector const& kv = m_knots[d];
        text += DIRECTION[d];
        text += "       Length of Knot Vector: ";
        appendCount(text, kv.getKnotCount());
        const QEL_Interval domain = kv.getDomain();
        text += "\n              Support Domain: ";
        appendInterval(text, QEL_Interval(domain.getMin(), domain.getMax()));
        const size_t spans = kv.getSpanCount();
        text += "\n  Number of Spans / Segments: ";
        appendCount(text, spans);
        text += "\n        Set of Support Spans: { ";
        // The first span is written ahead of the loop so that the separator only falls between
        // entries; the knot list below does the same.
        appendInterval(text, kv.getSpan(0));
        for (size_t j = 1; j < spans; ++j) {
            text += "; ";
            appendInterval(text, kv.getSpan(j));
        }
        text += " }\n                 Knot Vector: ( ";
        text += QEL_String(kv.getKnotValue(0));
        for (size_t i = 1; i < kv.getKnotCount(); ++i) {
            text += ", ";
            text += QEL_String(kv.getKnotValue(i));
        }
        text += " )\n";
    }

    text += "\nControl points:\n---------------\n";
    // Only points the accessor hands out are read: a surface without storage lists none.
    const size_t countU = m_knots[0].getControlPointCount();
    const size_t countV = m_knots[1].getControlPointCount();
    const bool stored = hasNetStorage();
    // Prints the whole net once. canonical drops the weight column, so a rational point in 3D has
    // 3 values there and 4 in the homogeneous form.
    auto block = [&](bool canonical) {
        text += "  {\n";
        const size_t width = canonical ? m_dimension : m_stride;
        std::vector<double> out(width);
        // Without storage the loop body never runs and the braces stay empty, which keeps getCP
        // from being read through.
        for (size_t i = 0; i < countU && stored; ++i) {
            text += "    u = ";
            appendCount(text, i);
            text += ": { ";
            for (size_t j = 0; j < countV; ++j) {
                double const* cp = getCP(i, j);
                if (canonical && m_rational) {
                    const double w = getControlWeight(i, j);
                    // Stored coordinates are already multiplied by the weight: (2, 4, 6) with
                    // weight 2 prints as (1, 2, 3). A zero weight has no such point and gives NaN
                    // in every coordinate.
                    for (size_t k = 0; k < m_dimension; ++k)
                        out[k] = w != 0.0 ? cp[k] / w : std::numeric_limits<double>::quiet_NaN();
                } else {
                    for (size_t k = 0; k < width; ++k)
                        out[k] = cp[k];
                }
                appendTuple(text, out.data(), width);
                text += " ";
            }
            text += " }\n";
        }
        text += "  }\n";
    };
    if (m_rational) {
        text += "  Homogeneous form:\n";
        block(false);
        text += "  Canonical form:\n";
        block(true);
    } else {
        // Without weights the stored values are the coordinates, so one block without a form
        // heading is enough.
        block(false);
    }
}
