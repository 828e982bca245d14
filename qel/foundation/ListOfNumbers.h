#pragma once

#include "qel/foundation/List.h"

class QEL_MatrixOfDouble;

// The named number lists: parameters and values (QEL_ListOfDouble), codes (QEL_ListOfInt) and
// indices and permutations (QEL_ListOfSizeType), with their arithmetic and sorting functions.
// Element-wise arithmetic of two lists trusts its caller: the right operand has at least the
// left one's size, further elements are ignored.

/// The list of parameters and values, with element-wise arithmetic, products with matrices and
/// statistics. It is also made and assigned from a QEL_List<double>; its moves copy.
class QEL_ListOfDouble : public QEL_List<double> {
public:
    QEL_LIST_MEMBERS(QEL_ListOfDouble, double)
    /// n copies of value, with room for exactly n.
    QEL_ListOfDouble(size_t n, double value) : QEL_List<double>(n) { resize(n, value); }

    /// The element-wise sum and difference; b has at least this list's size (not checked), its
    /// further elements are ignored.
    ///@{
    QEL_ListOfDouble operator+(const QEL_ListOfDouble& b) const;
    QEL_ListOfDouble operator-(const QEL_ListOfDouble& b) const;
    ///@}
    /// Flips every sign: 0.0 becomes -0.0.
    QEL_ListOfDouble operator-() const;
    /// Every element times s.
    QEL_ListOfDouble operator*(double s) const;
    /// Every element divided by s. No test for a zero divisor.
    QEL_ListOfDouble operator/(double s) const;
    /// The dot product; the unset value when the sizes differ.
    double operator*(const QEL_ListOfDouble& b) const;

    /// The same in place: b has at least this list's size (not checked); no test for a zero
    /// divisor.
    ///@{
    QEL_ListOfDouble& operator+=(const QEL_ListOfDouble& b);
    QEL_ListOfDouble& operator-=(const QEL_ListOfDouble& b);
    QEL_ListOfDouble& operator*=(double s);
    QEL_ListOfDouble& operator/=(double s);
    ///@}

    /// With QEL_MatrixOfDouble (defined with it): the row vector this x m, empty when this list's
    /// size differs from m's row count.
    QEL_ListOfDouble operator*(const QEL_MatrixOfDouble& m) const;
    /// This list becomes the row vector this x m; empty when its size differs from m's row count.
    QEL_ListOfDouble& operator*=(const QEL_MatrixOfDouble& m);
    /// The outer product of this list and b: element (i, j) is this[i] b[j].
    QEL_MatrixOfDouble operator%(const QEL_ListOfDouble& b) const;

    /// The mean of the elements; the unset value for an empty list.
    double Average() const;
    /// The smallest (largest) element; the unset value for an empty list. Only a strictly smaller
    /// (greater) element replaces the running value, so a NaN never replaces one and a leading NaN
    /// stays.
    ///@{
    double Minimum() const;
    double Maximum() const;
    ///@}

    /// Every element at least (at most) the one before plus (minus) abs(tol); a NaN fails.
    ///@{
    bool isAscending(double tol) const;
    bool isDescending(double tol) const;
    ///@}
    /// Every pair strictly closer than abs(tol): with tol 0 only the list itself is equal to it.
    bool isEqual(const QEL_ListOfDouble& b, double tol) const;

    /// Flips every sign in place: 0.0 becomes -0.0.
    void negate();
};

/// s times every element of a.
QEL_ListOfDouble operator*(double s, const QEL_ListOfDouble& a);

/// The list of integer codes. It is also made and assigned from a QEL_List<int>; its moves copy.
class QEL_ListOfInt : public QEL_List<int> {
public:
    QEL_LIST_MEMBERS(QEL_ListOfInt, int)
    /// n copies of value, with room for exactly n.
    QEL_ListOfInt(size_t n, int value) : QEL_List<int>(n) { resize(n, value); }
};

/// The list of indices, counts and permutations. It is also made and assigned from a
/// QEL_List<size_t>; its moves copy.
class QEL_ListOfSizeType : public QEL_List<size_t> {
public:
    QEL_LIST_MEMBERS(QEL_ListOfSizeType, size_t)
    /// n copies of value, with room for exactly n.
    QEL_ListOfSizeType(size_t n, size_t value) : QEL_List<size_t>(n) { resize(n, value); }
};

QEL_DECLARE_LIST(QEL_ListOfDouble)
QEL_DECLARE_LIST(QEL_ListOfInt)
QEL_DECLARE_LIST(QEL_ListOfSizeType)

/// false (out untouched) when the sizes differ; otherwise the sum of a[i] * b[i] from i = 0 up.
bool evalInnerProduct(const QEL_ListOfDouble& a, const QEL_ListOfDouble& b, double& out);

/// In-place sorts by < (by > for descending); the order of equal values is not kept. NaNs, which
/// have no place in that order, are gathered at the end.
///@{
void sortAscending(QEL_ListOfDouble& list);
void sortAscending(QEL_ListOfInt& list);
void sortAscending(QEL_ListOfSizeType& list);
void sortDescending(QEL_ListOfDouble& list);
void sortDescending(QEL_ListOfInt& list);
void sortDescending(QEL_ListOfSizeType& list);
///@}

/// Stable sorts that report in perm the former index of each element (perm[k] is where the
/// element now at k came from) and return whether any element moved. The order is that of
/// neighbour exchanges: a NaN is never exchanged, so NaNs keep their places and the runs
/// between them are sorted each on its own.
///@{
bool sortAscending(QEL_ListOfDouble& list, QEL_ListOfSizeType& perm);
bool sortAscending(QEL_ListOfInt& list, QEL_ListOfSizeType& perm);
bool sortAscending(QEL_ListOfSizeType& list, QEL_ListOfSizeType& perm);
bool sortDescending(QEL_ListOfDouble& list, QEL_ListOfSizeType& perm);
bool sortDescending(QEL_ListOfInt& list, QEL_ListOfSizeType& perm);
bool sortDescending(QEL_ListOfSizeType& list, QEL_ListOfSizeType& perm);
///@}

/// Removes every element exactly equal to its predecessor; NaNs are never removed.
///@{
void removeAdjacentDuplicates(QEL_ListOfDouble& list);
void removeAdjacentDuplicates(QEL_ListOfInt& list);
void removeAdjacentDuplicates(QEL_ListOfSizeType& list);
///@}
