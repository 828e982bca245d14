/*
 * Text reports of surfaces are compared here with expected output, once in full for a small
 * bilinear patch and then by searching for fragments. Surfaces come from makeSurface and are
 * turned into text by a small local wrapper around toString. The fragment checks cover what the
 * full text leaves out: weighted nets, very small and very large numbers, one-dimensional points
 * and a surface without control points.
 */
#include "NurbsSurfaceTestHelpers.h"

#include "qel/foundation/String.h"

#include <gtest/gtest.h>

#include <string>

using namespace surface_test;

namespace {

// Copies the characters into a std::string before the local QEL_String goes out of scope, so the
// caller keeps a valid text and can use find on it.
std::string report(QEL_NurbsSurfaceBase const& s)
{
    QEL_String text;
    s.toString(text, false);
    return text.Array();
}

// The comparison is exact, so spacing, the leading blank line and the double space before a
// closing brace all count. The knot vector length is control points plus degree minus one, here 2
// + 1 - 1 = 2.
const char* const BILINEAR_REPORT = "\n"
                                    "General Properties:\n"
                                    "-------------------\n"
                                    "                   Dimension: 3\n"
                                    "                 is Rational: false\n"
                                    "U parameter direction:\n"
                                    "                      Degree: 1\n"
                                    "    Number of Control Points: 2\n"
                                    "V parameter direction:\n"
                                    "                      Degree: 1\n"
                                    "    Number of Control Points: 2\n"
                                    "\n"
                                    "Derived Properties:\n"
                                    "-------------------\n"
                                    "               Valid Surface: true\n"
                                    "U parameter direction:\n"
                                    "       Length of Knot Vector: 2\n"
                                    "              Support Domain: [ 0.000000, 1.000000 ]\n"
                                    "  Number of Spans / Segments: 1\n"
                                    "        Set of Support Spans: { [ 0.000000, 1.000000 ] }\n"
                                    "                 Knot Vector: ( 0.000000, 1.000000 )\n"
                                    "V parameter direction:\n"
                                    "       Length of Knot Vector: 2\n"
                                    "              Support Domain: [ 0.000000, 1.000000 ]\n"
                                    "  Number of Spans / Segments: 1\n"
                                    "        Set of Support Spans: { [ 0.000000, 1.000000 ] }\n"
                                    "                 Knot Vector: ( 0.000000, 1.000000 )\n"
                                    "\n"
                                    "Control points:\n"
                                    "---------------\n"
                                    "  {\n"
                                    "    u = 0: { ( 0.000000, 0.000000, 0.000000 ) ( 0.000000, 1.000000, 0.000000 )  }\n"
                                    "    u = 1: { ( 1.000000, 0.000000, 0.000000 ) ( 1.000000, 1.000000, 1.000000 )  }\n"
                                    "  }\n";

} // namespace

TEST(NurbsSurfaceReport, BilinearPatchReadsAsDocumented)
{
    // Points are listed with v running fastest: the first two form the row u = 0 and the last two
    // the row u = 1 of the expected text.
    const QEL_NurbsSurfaceBase s = makeSurface({3, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1}, {}});
    EXPECT_EQ(report(s), BILINEAR_REPORT);
    QEL_String text("before");
    // With true the report is appended to what the string already holds; with false, below, it
    // replaces the content.
    s.toString(text, true);
    EXPECT_EQ(std::string(text.Array()), std::string("before") + BILINEAR_REPORT);
    s.toString(text, false);
    EXPECT_EQ(std::string(text.Array()), BILINEAR_REPORT);
}

TEST(NurbsSurfaceReport, RationalNetsTinyAndHugeValuesAndOneDimension)
{
    // The weights of 2 make the two printed forms differ. The first point is stored as 2e-11,
    // 4e12, 2 with weight 2: the tiny value prints as zero and the huge one in exponent form.
    const QEL_NurbsSurfaceBase s =
        makeSurface({3, 1, 1, {0, 1}, {0, 2}, {1e-11, 2e12, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1}, {2, 2, 2, 2}});
    const std::string text = report(s);
    EXPECT_NE(text.find("                 is Rational: true\n"), std::string::npos);
    EXPECT_NE(text.find("              Support Domain: [ 0.000000, 2.000000 ]\n"), std::string::npos);
    EXPECT_NE(text.find("  Homogeneous form:\n  {\n    u = 0: { ( 0.000000, 4e+12, 2.000000, 2.000000 ) "
                        "( 0.000000, 2.000000, 0.000000, 2.000000 )  }\n"),
              std::string::npos)
        << text;
    // The canonical form shows the coordinates divided by the weight again, so 4e+12 returns to
    // 2e+12 and the weight column is gone.
    EXPECT_NE(text.find("  Canonical form:\n  {\n    u = 0: { ( 0.000000, 2e+12, 1.000000 ) "
                        "( 0.000000, 1.000000, 0.000000 )  }\n"),
              std::string::npos)
        << text;

    const QEL_NurbsSurfaceBase scalar = makeSurface({1, 1, 1, {0, 1}, {0, 1}, {1, 2, 3, 4}, {}});
    EXPECT_NE(report(scalar).find("    u = 1: { ( 3.000000 ) ( 4.000000 )  }\n"), std::string::npos);

    // An empty core reports what it holds and no rows.
    const std::string empty = report(QEL_NurbsSurfaceBase(2));
    EXPECT_NE(empty.find("               Valid Surface: false\n"), std::string::npos);
    EXPECT_NE(empty.find("Control points:\n---------------\n  {\n  }\n"), std::string::npos);
}
