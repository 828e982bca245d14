#pragma once

#include "qel/math/TransformationUtils.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace qel_detail {

/// The homogeneous (N + 1) x (N + 1) matrix behind QEL_Transformation1d, 2d and 3d (D): rows 0 to
/// N - 1 hold the linear part L and, in column N, the translation t; the last row is (0, ..., 0, 1)
/// except for raw matrices and products of them. Points and vectors read only the rows above the
/// last one; the homogeneous product and the product constructors use the full matrix.
template <class D, size_t N>
class AffineMap {
public:
    /// The matrix size, and the determinant size below which the map counts as singular.
    ///@{
    static constexpr size_t M = N + 1;
    static constexpr double kSingular = 1.490116119385e-8;
    ///@}

    /// Exact comparison of all matrix entries.
    ///@{
    bool operator==(const D& other) const
    {
        if (this == &other)
            return true;
        for (size_t i = 0; i < M; ++i)
            for (size_t j = 0; j < M; ++j)
                if (!(m_matrix[i][j] == other.m_matrix[i][j]))
                    return false;
        return true;
    }
    bool operator!=(const D& other) const { return !(*this == other); }
    ///@}

    /// n = N: a point (with translation); n = N + 1: homogeneous coordinates, the full matrix
    /// times them (no division by the last one); any other n changes nothing. in and out may be
    /// the same array.
    void applyTrafo(size_t n, const double* in, double* out) const
    {
        if (n == N)
            applyPoint(in, out);
        else if (n == M)
            QEL_TransformationUtils::evalProduct(m_matrix, in, out);
    }

    /// This becomes b applied after this (b * this).
    void appendTrafo(const D& b) { keepLastRow(multiply(b.m_matrix, m_matrix)); }
    /// This becomes b applied before this (this * b).
    void prependTrafo(const D& b) { keepLastRow(multiply(m_matrix, b.m_matrix)); }

    /// The inverse map; false and the identity when the linear part is singular.
    bool getReverseTrafo(D& inverse) const
    {
        double linear[N][N];
        for (size_t i = 0; i < N; ++i)
            for (size_t j = 0; j < N; ++j)
                linear[i][j] = m_matrix[i][j];
        double inv[N][N];
        bool regular;
        if constexpr (N == 1) {
            regular = std::fabs(linear[0][0]) > kSingular;
            if (regular)
                inv[0][0] = 1.0 / linear[0][0];
        } else {
            regular = QEL_TransformationUtils::evalInverse(linear, inv);
        }
        D result;
        if (regular) {
            for (size_t i = 0; i < N; ++i) {
                double t = 0.0;
                for (size_t j = 0; j < N; ++j) {
                    result.m_matrix[i][j] = inv[i][j];
                    t -= inv[i][j] * m_matrix[j][N];
                }
                result.m_matrix[i][N] = t;
            }
        }
        inverse = result;
        return regular;
    }

    /// Copies the M x M matrix into m; a null m is ignored.
    void fetchMatrixForm(double (*m)[M]) const
    {
        if (m)
            std::memcpy(m, m_matrix, sizeof m_matrix);
    }

    /// Whether the matrix is exactly the identity.
    bool isIdentity() const
    {
        for (size_t i = 0; i < M; ++i)
            for (size_t j = 0; j < M; ++j)
                if (!(m_matrix[i][j] == (i == j ? 1.0 : 0.0)))
                    return false;
        return true;
    }
    /// Whether the linear part is regular (determinant above kSingular in size).
    bool isReversable() const { return std::fabs(evalDeterminant()) > kSingular; }
    /// Determinant one: a shear of determinant one passes.
    bool isEuclidian() const { return std::fabs(evalDeterminant() - 1.0) < kSingular; }
    /// Whether the map reverses orientation (a negative determinant), as a mirror does.
    bool isInflection() const { return evalDeterminant() < 0.0; }

protected:
    AffineMap() { setIdentity(); }
    explicit AffineMap(const double (*m)[M])
    {
        if (m)
            std::memcpy(m_matrix, m, sizeof m_matrix);
        else
            setIdentity();
    }
    /// first, then second: the full product second * first.
    AffineMap(const D& first, const D& second) { setMatrix(multiply(second.m_matrix, first.m_matrix)); }

    void setIdentity()
    {
        for (size_t i = 0; i < M; ++i)
            for (size_t j = 0; j < M; ++j)
                m_matrix[i][j] = i == j ? 1.0 : 0.0;
    }

    /// Local coordinates in frame from (F: a coordinate system) into local coordinates in frame
    /// to: L = B^-1 A and t = B^-1 (origin of from - origin of to), with A and B the axes of the
    /// frames as columns. Left as it is when to is not regular.
    template <class F>
    void setFrameMap(const F& from, const F& to)
    {
        if (!to.isRegular())
            return;
        double a[N][N], b[N][N], bInverse[N][N];
        for (size_t i = 0; i < N; ++i)
            for (size_t j = 0; j < N; ++j) {
                a[i][j] = from.Axis(j)[i];
                b[i][j] = to.Axis(j)[i];
            }
        if (!QEL_TransformationUtils::evalInverse(b, bInverse))
            return;
        const auto fromOrigin = from.Origin();
        const auto toOrigin = to.Origin();
        for (size_t i = 0; i < N; ++i) {
            double t = 0.0;
            for (size_t j = 0; j < N; ++j) {
                double s = 0.0;
                for (size_t k = 0; k < N; ++k)
                    s += bInverse[i][k] * a[k][j];
                m_matrix[i][j] = s;
                t += bInverse[i][j] * (fromOrigin[j] - toOrigin[j]);
            }
            m_matrix[i][N] = t;
        }
    }

    /// det L.
    double evalDeterminant() const
    {
        if constexpr (N == 1) {
            return m_matrix[0][0];
        } else {
            double linear[N][N];
            for (size_t i = 0; i < N; ++i)
                for (size_t j = 0; j < N; ++j)
                    linear[i][j] = m_matrix[i][j];
            return QEL_TransformationUtils::evalDeterminant(linear);
        }
    }

    /// L p + t; in and out may be the same array.
    void applyPoint(const double* in, double* out) const { map(in, out, true); }
    /// L v; in and out may be the same array.
    void applyLinear(const double* in, double* out) const { map(in, out, false); }

    double m_matrix[M][M];

private:
    void map(const double* in, double* out, bool translate) const
    {
        double r[N];
        for (size_t i = 0; i < N; ++i) {
            double s = translate ? m_matrix[i][N] : 0.0;
            for (size_t j = 0; j < N; ++j)
                s += m_matrix[i][j] * in[j];
            r[i] = s;
        }
        std::memcpy(out, r, sizeof r);
    }

    struct Matrix {
        double a[M][M];
    };
    static Matrix multiply(const double (*left)[M], const double (*right)[M])
    {
        Matrix r;
        for (size_t i = 0; i < M; ++i)
            for (size_t j = 0; j < M; ++j) {
                double s = 0.0;
                for (size_t k = 0; k < M; ++k)
                    s += left[i][k] * right[k][j];
                r.a[i][j] = s;
            }
        return r;
    }
    void setMatrix(const Matrix& r) { std::memcpy(m_matrix, r.a, sizeof m_matrix); }
    void keepLastRow(const Matrix& r) { std::memcpy(m_matrix, r.a, N * sizeof m_matrix[0]); }
};

}  // namespace qel_detail
