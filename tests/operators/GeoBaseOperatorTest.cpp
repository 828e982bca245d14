/*
 * Checks the progress list that operators inherit from their base class, and their deletion
 * through a base pointer. A small derived operator fills the list on demand, while the curve
 * approximation operator serves as one that leaves it empty.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ApproxTestCurves.h"
#include "qel/operators/Curve3dApproxOperator.h"
#include "qel/operators/GeoBaseOperator.h"

namespace {

// Reports its runs: code 7 for a failed run, none for a successful one.
class ReportingOperator : public QEL_GeoBaseOperator {
public:
    // The flag belongs to the caller and must outlive the operator, because the destructor writes
    // through this pointer.
    explicit ReportingOperator(bool* destroyed) : m_destroyed(destroyed) {}
    ~ReportingOperator() override { *m_destroyed = true; }
    bool succeed = false;
    bool run() override
    {
        // Clearing first limits the list to the latest run, so two failed runs in a row leave one
        // entry and not two.
        m_progress.RemoveAll(true);
        if (!succeed)
            m_progress.Append(7);
        return succeed;
    }

private:
    bool* m_destroyed;
};

} // namespace

TEST(GeoBaseOperator, ProgressListOfReportingAndSilentOperators)
{
    bool destroyed = false;
    ReportingOperator reporting(&destroyed);
    EXPECT_EQ(reporting.getProgressInfo().size(), 0u);
    // Room for ten entries is reserved while the list is still empty.
    EXPECT_GE(reporting.getProgressInfo().Vector().capacity(), 10u);
    EXPECT_FALSE(reporting.run());
    EXPECT_FALSE(reporting.run());
    ASSERT_EQ(reporting.getProgressInfo().size(), 1u);
    EXPECT_EQ(reporting.getProgressInfo()[0], 7);
    reporting.succeed = true;
    EXPECT_TRUE(reporting.run());
    EXPECT_EQ(reporting.getProgressInfo().size(), 0u);

    // The approximation operator never reports, whether its runs fail or succeed.
    QEL_Curve3dApproxOperator approx;
    EXPECT_EQ(approx.getProgressInfo().size(), 0u);
    EXPECT_FALSE(approx.run());
    approx.setInputCurve(approx_test::arc(1.0, 1.0));
    approx.setKnotVector(QEL_KnotVector(3, 6, QEL_Interval(0, 1), true));
    EXPECT_TRUE(approx.run());
    // A default-constructed knot vector is no error once a curve is set.
    approx.setKnotVector(QEL_KnotVector());
    EXPECT_TRUE(approx.run());
    EXPECT_EQ(approx.getProgressInfo().size(), 0u);
}

TEST(GeoBaseOperator, DeletingThroughTheBaseRunsTheDerivedDestructor)
{
    bool destroyed = false;
    // The pointer's static type is the base, so the flag is set only if the base destructor is
    // virtual.
    std::unique_ptr<QEL_GeoBaseOperator> op(new ReportingOperator(&destroyed));
    op.reset();
    EXPECT_TRUE(destroyed);
}
