/*
 * Computes determinants, inverses and matrix-vector products for square matrices of size 2 to 4.
 * The inverse and product overloads forward to one template each, while the determinants are
 * written out per size. Inversion divides the adjugate by the determinant, and its cofactors call
 * the determinant overload one size smaller. No state is kept between calls.
 */
#include "qel/math/TransformationUtils.h"

#include <cmath>
#include <cstddef>

namespace {
// An absolute bound on the determinant, independent of the size of the entries: a 3 x 3 uniform
// scaling by 0.002 has determinant 8e-9 and counts as singular.
const double kSingular = 1.490116119385e-8;

// The matrix without row r and column c.
template <size_t N>
void minorOf(const double (*m)[N], size_t r, size_t c, double (*out)[N - 1])
{
    // oi and oj advance only past kept rows and columns, which packs the result: without row 1,
    // row 2 of m lands in row 1 of out.
    for (size_t i = 0, oi = 0; i < N; ++i) {
        if (i == r)
            continue;
        for (size_t j = 0, oj = 0; j < N; ++j) {
            if (j != c)
                out[oi][oj++] = m[i][j];
        }
        ++oi;
    }
}

template <size_t N>
double cofactor(const double (*m)[N], size_t r, size_t c)
{
    double sub[N - 1][N - 1];
    minorOf<N>(m, r, c, sub);
    const double d = QEL_TransformationUtils::evalDeterminant(sub);
    // Checkerboard sign: negative where r + c is odd.
    return (r + c) % 2 ? -d : d;
}

template <size_t N>
bool invert(const double (*m)[N], double (*inverse)[N])
{
    const double det = QEL_TransformationUtils::evalDeterminant(m);
    // Also true for a NaN determinant. The inverse is left untouched on failure.
    if (!(std::fabs(det) > kSingular))
        return false;
    // Collected in a local array so that inverse may be the same array as m; writing directly
    // would overwrite entries that later cofactors still read.
    double adjugate[N][N];
    // Size 2 is written out because its minors would be 1 x 1, for which there is no determinant
    // overload.
    if constexpr (N == 2) {
        adjugate[0][0] = m[1][1];
        adjugate[0][1] = -m[0][1];
        adjugate[1][0] = -m[1][0];
        adjugate[1][1] = m[0][0];
    } else {
        // The indices are swapped on storing, since the adjugate is the transpose of the cofactor
        // matrix.
        for (size_t i = 0; i < N; ++i)
            for (size_t j = 0; j < N; ++j)
                adjugate[j][i] = cofactor<N>(m, i, j);
    }
    for (size_t i = 0; i < N; ++i)
        for (size_t j = 0; j < N; ++j)
            inverse[i][j] = adjugate[i][j] / det;
    return true;
}

template <size_t N>
void product(const double (*m)[N], const double* v, double* out)
{
    // The result is buffered so that out may be v itself: each row needs all the original
    // components.
    double r[N];
    for (size_t i = 0; i < N; ++i) {
        double s = 0.0;
        for (size_t j = 0; j < N; ++j)
            s += m[i][j] * v[j];
        r[i] = s;
    }
    for (size_t i = 0; i < N; ++i)
        out[i] = r[i];
}
}  // namespace

double QEL_TransformationUtils::evalDeterminant(const double (*m)[2]) { return m[0][0] * m[1][1] - m[0][1] * m[1][0]; }

double QEL_TransformationUtils::evalDeterminant(const double (*m)[3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Laplace expansion by the 2 x 2 minors of the first two rows and their complements.
double QEL_TransformationUtils::evalDeterminant(const double (*m)[4])
{
    // s0 to s5 take the column pairs 01, 02, 03, 12, 13, 23 from the upper two rows. Each c with
    // index 5 - i takes the two remaining columns from the lower rows, so s1 (columns 0, 2) pairs
    // with c4 (columns 1, 3).
    const double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    const double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    // The sign is negative where the upper pair's column numbers have an even sum: 02 and 13.
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

bool QEL_TransformationUtils::evalInverse(const double (*m)[2], double (*inverse)[2]) { return invert<2>(m, inverse); }
bool QEL_TransformationUtils::evalInverse(const double (*m)[3], double (*inverse)[3]) { return invert<3>(m, inverse); }
bool QEL_TransformationUtils::evalInverse(const double (*m)[4], double (*inverse)[4]) { return invert<4>(m, inverse); }

void QEL_TransformationUtils::evalProduct(const double (*m)[2], const double* v, double* out) { product<2>(m, v, out); }
void QEL_TransformationUtils::evalProduct(const double (*m)[3], const double* v, double* out) { product<3>(m, v, out); }
void QEL_TransformationUtils::evalProduct(const double (*m)[4], const double* v, double* out) { product<4>(m, v, out); }
