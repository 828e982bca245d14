/*
 * Arithmetic on matrices of doubles, and their products with lists taken as column or row vectors.
 * The copying operators work on a copy through the in-place ones, and the product operators go
 * through the evalProduct functions, which test the shapes and cope with a result that is also an
 * operand. Operands that don't fit raise no error: evalProduct returns false and leaves its result
 * alone, += and -= change nothing, and the other operators end with an empty result.
 */
#include "qel/foundation/MatrixOfDouble.h"

QEL_IMPLEMENT_LIST(QEL_MatrixOfDouble)

namespace {

// Compares both counts, not size(): a 2 x 3 and a 3 x 2 matrix have six elements each, but adding
// them by index would mix up positions.
bool sameShape(const QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B)
{
    return A.rowCount() == B.rowCount() && A.columnCount() == B.columnCount();
}

// C = A B for fitting shapes, C distinct from A and B. Each sum stores its first product and adds
// the others in ascending order of the inner index; the loops run along the rows of B and C.
void multiply(const QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& C)
{
    const size_t rows = A.rowCount(), inner = A.columnCount(), columns = B.columnCount();
    C.resize(rows, columns);
    for (size_t i = 0; i < rows; ++i) {
        // With no inner index the sums are empty, yet C still has elements. They must be written,
        // because resize may show old spare slots within existing storage.
        if (inner == 0) {
            for (size_t j = 0; j < columns; ++j)
                C(i, j) = 0.0;
            continue;
        }
        // Storing instead of adding makes the former content of C irrelevant, and a product of
        // -0.0 keeps its sign.
        for (size_t j = 0; j < columns; ++j)
            C(i, j) = A(i, 0) * B(0, j);
        // For A = (1 2) and B with rows (3 4) and (5 6), the first pass leaves (3 4) and k = 1
        // adds 2 * (5 6), giving (13 16).
        for (size_t k = 1; k < inner; ++k) {
            const double a = A(i, k);
            for (size_t j = 0; j < columns; ++j)
                C(i, j) += a * B(k, j);
        }
    }
}

}  // namespace

QEL_MatrixOfDouble::QEL_MatrixOfDouble(size_t rows, size_t columns, double value)
    : MatrixOfdouble(rows, columns)
{
    SetAll(value);
}

QEL_MatrixOfDouble::QEL_MatrixOfDouble(const QEL_ListOfDouble& diagonal)
    : MatrixOfdouble(diagonal.size(), diagonal.size())
{
    SetAll(0.0);
    for (size_t i = 0; i < diagonal.size(); ++i)
        (*this)(i, i) = diagonal[i];
}

QEL_MatrixOfDouble QEL_MatrixOfDouble::operator+(const QEL_MatrixOfDouble& B) const
{
    // Needed before the copy: += ignores a misfit, so the result would otherwise be this matrix
    // unchanged.
    if (!sameShape(*this, B))
        return QEL_MatrixOfDouble();
    QEL_MatrixOfDouble result(*this);
    result += B;
    return result;
}

QEL_MatrixOfDouble QEL_MatrixOfDouble::operator-(const QEL_MatrixOfDouble& B) const
{
    if (!sameShape(*this, B))
        return QEL_MatrixOfDouble();
    QEL_MatrixOfDouble result(*this);
    result -= B;
    return result;
}

QEL_MatrixOfDouble QEL_MatrixOfDouble::operator-() const
{
    QEL_MatrixOfDouble result(*this);
    for (size_t k = 0; k < result.size(); ++k)
        result[k] = -result[k];
    return result;
}

QEL_MatrixOfDouble QEL_MatrixOfDouble::operator*(double s) const
{
    QEL_MatrixOfDouble result(*this);
    result *= s;
    return result;
}

QEL_MatrixOfDouble operator*(double s, const QEL_MatrixOfDouble& A) { return A * s; }

QEL_MatrixOfDouble QEL_MatrixOfDouble::operator/(double s) const
{
    QEL_MatrixOfDouble result(*this);
    result /= s;
    return result;
}

QEL_MatrixOfDouble QEL_MatrixOfDouble::operator*(const QEL_MatrixOfDouble& B) const
{
    // Stays 0 x 0 when evalProduct refuses the shapes.
    QEL_MatrixOfDouble result;
    evalProduct(*this, B, result);
    return result;
}

QEL_ListOfDouble QEL_MatrixOfDouble::operator*(const QEL_ListOfDouble& v) const
{
    QEL_ListOfDouble result;
    evalProduct(*this, v, result);
    return result;
}

QEL_MatrixOfDouble& QEL_MatrixOfDouble::operator+=(const QEL_MatrixOfDouble& B)
{
    if (sameShape(*this, B))
        for (size_t k = 0; k < size(); ++k)
            (*this)[k] += B[k];
    return *this;
}

QEL_MatrixOfDouble& QEL_MatrixOfDouble::operator-=(const QEL_MatrixOfDouble& B)
{
    if (sameShape(*this, B))
        for (size_t k = 0; k < size(); ++k)
            (*this)[k] -= B[k];
    return *this;
}

QEL_MatrixOfDouble& QEL_MatrixOfDouble::operator*=(double s)
{
    // s is a copy, so a factor taken from this very matrix keeps its value while the elements
    // change.
    for (size_t k = 0; k < size(); ++k)
        (*this)[k] *= s;
    return *this;
}

QEL_MatrixOfDouble& QEL_MatrixOfDouble::operator/=(double s)
{
    for (size_t k = 0; k < size(); ++k)
        (*this)[k] /= s;
    return *this;
}

QEL_MatrixOfDouble& QEL_MatrixOfDouble::operator*=(const QEL_MatrixOfDouble& B)
{
    // Starts empty and is assigned even after a refused product, so a misfit turns this matrix
    // into 0 x 0.
    QEL_MatrixOfDouble product;
    evalProduct(*this, B, product);
    MatrixOfdouble::operator=(product);
    return *this;
}

bool evalProduct(const QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& C)
{
    if (A.columnCount() != B.rowCount())
        return false;
    // The result is resized before the operands are read: an aliased result works on a copy.
    if (&C == &A || &C == &B) {
        QEL_MatrixOfDouble product;
        multiply(A, B, product);
        C = product;
    } else {
        multiply(A, B, C);
    }
    return true;
}

bool evalProduct(const QEL_MatrixOfDouble& A, const QEL_ListOfDouble& v, QEL_ListOfDouble& r)
{
    const size_t rows = A.rowCount(), inner = A.columnCount();
    if (inner != v.size())
        return false;
    QEL_ListOfDouble product;
    // Writing r[0] into v itself would spoil v[0] for the rows still to come.
    QEL_ListOfDouble& target = &r == &v ? product : r;
    target.resize(rows);
    for (size_t i = 0; i < rows; ++i) {
        // Column 0 exists only if inner is not zero; a 2 x 0 matrix times an empty list gives two
        // zeros.
        double sum = inner ? A(i, 0) * v[0] : 0.0;
        for (size_t k = 1; k < inner; ++k)
            sum += A(i, k) * v[k];
        target[i] = sum;
    }
    if (&target != &r)
        r = product;
    return true;
}

bool evalProduct(const QEL_ListOfDouble& v, const QEL_MatrixOfDouble& A, QEL_ListOfDouble& r)
{
    const size_t inner = A.rowCount(), columns = A.columnCount();
    if (v.size() != inner)
        return false;
    QEL_ListOfDouble product;
    QEL_ListOfDouble& target = &r == &v ? product : r;
    target.resize(columns);
    // For v = (1 2) and rows (3 4) and (5 6), the sums are 1 * 3 + 2 * 5 = 13 and 1 * 4 + 2 * 6 =
    // 16.
    for (size_t j = 0; j < columns; ++j) {
        double sum = inner ? v[0] * A(0, j) : 0.0;
        for (size_t i = 1; i < inner; ++i)
            sum += v[i] * A(i, j);
        target[j] = sum;
    }
    if (&target != &r)
        r = product;
    return true;
}

void evalOuterProduct(const QEL_ListOfDouble& a, const QEL_ListOfDouble& b, QEL_MatrixOfDouble& m)
{
    // Lists of 2 and 3 elements give a 2 x 3 matrix; every element is overwritten below, so
    // leftovers in reused storage don't matter.
    m.resize(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            m(i, j) = a[i] * b[j];
}

QEL_ListOfDouble QEL_ListOfDouble::operator*(const QEL_MatrixOfDouble& m) const
{
    QEL_ListOfDouble result;
    evalProduct(*this, m, result);
    return result;
}

QEL_ListOfDouble& QEL_ListOfDouble::operator*=(const QEL_MatrixOfDouble& m)
{
    // A separate list, though evalProduct allows aliasing: with this list as the result, a misfit
    // would keep the old values instead of emptying it.
    QEL_ListOfDouble product;
    evalProduct(*this, m, product);
    return *this = product;
}

QEL_MatrixOfDouble QEL_ListOfDouble::operator%(const QEL_ListOfDouble& b) const
{
    QEL_MatrixOfDouble result;
    evalOuterProduct(*this, b, result);
    return result;
}
