#pragma once

#include <cstddef>

#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/MatrixOfNumbers.h"

/// The double matrix that the library's interfaces pass around: coefficient matrices, weight nets,
/// outer products. Adds filled constructors, element-wise arithmetic and the matrix product.
/// Element-wise operations with a second matrix of another shape give the empty matrix, or, in
/// place, leave this matrix as it was. Moves copy and leave the source as it was.
class QEL_MatrixOfDouble : public MatrixOfdouble {
public:
    QEL_MatrixOfDouble() = default;
    /// A rows x columns matrix of zeros, or of value.
    ///@{
    QEL_MatrixOfDouble(size_t rows, size_t columns) : MatrixOfdouble(rows, columns) {}
    QEL_MatrixOfDouble(size_t rows, size_t columns, double value);
    ///@}
    /// The n x n diagonal matrix with the list on its diagonal.
    explicit QEL_MatrixOfDouble(const QEL_ListOfDouble& diagonal);
    /// Deep copies.
    ///@{
    QEL_MatrixOfDouble(const QEL_MatrixOfDouble& other) = default;
    QEL_MatrixOfDouble& operator=(const QEL_MatrixOfDouble& other) = default;
    ///@}

    /// Element-wise sum, difference, negation and scaling (see above for shapes that differ).
    ///@{
    QEL_MatrixOfDouble operator+(const QEL_MatrixOfDouble& B) const;
    QEL_MatrixOfDouble operator-(const QEL_MatrixOfDouble& B) const;
    QEL_MatrixOfDouble operator-() const;
    QEL_MatrixOfDouble operator*(double s) const;
    ///@}
    /// Division follows IEEE arithmetic: by zero it gives infinities and NaN.
    QEL_MatrixOfDouble operator/(double s) const;
    /// The matrix product; the empty matrix when the inner dimensions differ.
    QEL_MatrixOfDouble operator*(const QEL_MatrixOfDouble& B) const;
    /// The product with a column vector; the empty list when the sizes differ.
    QEL_ListOfDouble operator*(const QEL_ListOfDouble& v) const;

    /// The same in place.
    ///@{
    QEL_MatrixOfDouble& operator+=(const QEL_MatrixOfDouble& B);
    QEL_MatrixOfDouble& operator-=(const QEL_MatrixOfDouble& B);
    QEL_MatrixOfDouble& operator*=(double s);
    QEL_MatrixOfDouble& operator/=(double s);
    ///@}
    /// This matrix becomes the product; the empty matrix (storage kept) when the shapes do not fit.
    QEL_MatrixOfDouble& operator*=(const QEL_MatrixOfDouble& B);
};

QEL_MatrixOfDouble operator*(double s, const QEL_MatrixOfDouble& A);

/// Products: false, with the result untouched, when the shapes do not fit. Every sum runs over
/// the inner index in ascending order in plain double arithmetic; an empty inner dimension gives
/// zeros. The result may be one of the operands.
///@{
bool evalProduct(const QEL_MatrixOfDouble& A, const QEL_MatrixOfDouble& B, QEL_MatrixOfDouble& C);
bool evalProduct(const QEL_MatrixOfDouble& A, const QEL_ListOfDouble& v, QEL_ListOfDouble& r);
bool evalProduct(const QEL_ListOfDouble& v, const QEL_MatrixOfDouble& A, QEL_ListOfDouble& r);
///@}

/// m(i, j) = a[i] b[j].
void evalOuterProduct(const QEL_ListOfDouble& a, const QEL_ListOfDouble& b, QEL_MatrixOfDouble& m);

QEL_DECLARE_LIST(QEL_MatrixOfDouble)
