/*
 * Pins down the text that a curve writes about itself. One test compares a complete report, so any
 * change of label, spacing or order fails there, while the others search for single fragments.
 * Most tests go through a helper that replaces the target text and hands back a standard string;
 * appending is tested directly on the library string.
 */
#include "NurbsCurveTestHelpers.h"

#include "qel/foundation/String.h"

#include <gtest/gtest.h>

#include <string>

using curve_test::makeCurve;

namespace {

std::string reportOf(QEL_NurbsCurveBase const& curve)
{
    QEL_String text;
    curve.toString(text, false);
    // Array() may be null for a string without text, and building a std::string from null is
    // undefined, so that case becomes an empty string.
    return text.Array() ? std::string(text.Array()) : std::string();
}

} // namespace

TEST(NurbsCurveReport, PlanarCubicBezierMatchesTheFormatExactly)
{
    // Four points at degree 3 give 4 + 3 - 1 = 6 knots. The ends (0, 0) and (4, 0) lie apart, so
    // the seam line is a plain false without a continuity.
    const QEL_NurbsCurveBase curve = makeCurve(2, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 2, 3, 2, 4, 0});
    const std::string expected = "\n"
                                 "General Properties:\n"
                                 "-------------------\n"
                                 "                   Dimension: 2\n"
                                 "                      Degree: 3\n"
                                 "    Number of Control Points: 4\n"
                                 "                 is Rational: false\n"
                                 "\n"
                                 "Derived Properties:\n"
                                 "-------------------\n"
                                 "                 Valid Curve: true\n"
                                 "       Length of Knot Vector: 6\n"
                                 "              Support Domain: [ 0.000000, 1.000000 ]\n"
                                 "                  is Clamped: true\n"
                                 "                   is Closed: false\n"
                                 "  Number of Spans / Segments: 1\n"
                                 "        Set of Support Spans: { [ 0.000000, 1.000000 ] }\n"
                                 "\n"
                                 "Knot Vector:\n"
                                 "------------\n"
                                 "    ( 0.000000, 0.000000, 0.000000, 1.000000, 1.000000, 1.000000 )\n"
                                 "\n"
                                 "Control points:\n"
                                 "---------------\n"
                                 "    {\n"
                                 "        ( 0.000000, 0.000000 )\n"
                                 "        ( 1.000000, 2.000000 )\n"
                                 "        ( 3.000000, 2.000000 )\n"
                                 "        ( 4.000000, 0.000000 )\n"
                                 "    }\n";
    EXPECT_EQ(reportOf(curve), expected);
}

TEST(NurbsCurveReport, AppendKeepsEarlierTextAndReplaceDropsIt)
{
    const QEL_NurbsCurveBase curve = makeCurve(1, 1, {0, 1}, {0, 1});
    const std::string alone = reportOf(curve);
    QEL_String text("head");
    curve.toString(text, true);
    // The report opens with its own line break, so nothing is inserted between the old text and
    // the new.
    EXPECT_EQ(std::string(text.Array()), "head" + alone);
    curve.toString(text, false);
    EXPECT_EQ(std::string(text.Array()), alone);
}

TEST(NurbsCurveReport, NumberFormatsSpansAndClosedSeam)
{
    // Tiny, huge and negative coordinates; two spans on an unclamped quadratic.
    const QEL_NurbsCurveBase curve = makeCurve(1, 2, {0, 1, 2, 3}, {1e-11, 2e12, -3.5});
    const std::string text = reportOf(curve);
    // Six decimals turn 1e-11 into 0.000000, while 2e12 switches to exponent form instead of a
    // long row of digits.
    EXPECT_NE(text.find("        ( 0.000000 )\n        ( 2e+12 )\n        ( -3.500000 )\n"), std::string::npos);
    // With degree 2 and three points the domain runs from knot 1 to knot 2, which leaves the one
    // span [1, 2]. The outer knots 0 and 3 belong to no support span.
    EXPECT_NE(text.find("Set of Support Spans: { [ 1.000000, 2.000000 ] }\n"), std::string::npos);
    EXPECT_NE(text.find("is Clamped: false\n"), std::string::npos);

    // A periodic cubic whose last three points repeat its first three.
    std::vector<double> stored;
    for (int i = 0; i < 9; ++i)
        stored.push_back(i);
    // Nine knots fit 7 points at degree 3. The domain is [2, 6], hence four spans, and three
    // repeated points give seam continuity 2.
    const QEL_NurbsCurveBase closed =
        makeCurve(2, 3, stored, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1});
    const std::string closedText = reportOf(closed);
    EXPECT_NE(closedText.find("                   is Closed: true (Seam Continuity = 2)\n"), std::string::npos);
    EXPECT_NE(closedText.find("Set of Support Spans: { [ 2.000000, 3.000000 ]; [ 3.000000, 4.000000 ]; "
                              "[ 4.000000, 5.000000 ]; [ 5.000000, 6.000000 ] }\n"),
              std::string::npos);
}

TEST(NurbsCurveReport, RationalCurveShowsBothForms)
{
    const QEL_NurbsCurveBase curve = makeCurve(2, 1, {0, 1}, {1, 2, 3, 4}, {2, 2});
    const std::string text = reportOf(curve);
    // This line tells how the curve is stored: two equal weights still report true.
    EXPECT_NE(text.find("                 is Rational: true\n"), std::string::npos);
    // The homogeneous form multiplies the coordinates by the weight and appends it: (1, 2) with
    // weight 2 becomes (2, 4, 2). The canonical form divides again and leaves the weight out.
    EXPECT_NE(text.find("    Homogeneous form:\n    {\n        ( 2.000000, 4.000000, 2.000000 )\n"
                        "        ( 6.000000, 8.000000, 2.000000 )\n    }\n"
                        "    Canonical form:\n    {\n        ( 1.000000, 2.000000 )\n"
                        "        ( 3.000000, 4.000000 )\n    }\n"),
              std::string::npos);
}

TEST(NurbsCurveReport, InvalidAndUnsetCurvesReportWithoutReadingBeyondStorage)
{
    // A curve with only a dimension has no knots or points; its report still carries the headings,
    // with an empty pair of braces for the points.
    const QEL_NurbsCurveBase empty(3);
    const std::string text = reportOf(empty);
    EXPECT_NE(text.find("Valid Curve: false\n"), std::string::npos);
    EXPECT_NE(text.find("Length of Knot Vector: 0\n"), std::string::npos);
    EXPECT_NE(text.find("Control points:\n---------------\n    {\n    }\n"), std::string::npos);

    // Free slots of a sized curve hold the unset value, printed as the number it is.
    const QEL_NurbsCurveBase unsetPoints(2, 2, 3, false);
    const std::string unsetText = reportOf(unsetPoints);
    // Only the exponent is checked, so the test doesn't depend on the digits of the unset value.
    EXPECT_NE(unsetText.find("e+"), std::string::npos);
}
