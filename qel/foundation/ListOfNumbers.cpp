/*
 * Supplies arithmetic, extremes, order tests, sorting and duplicate removal for the number lists.
 * Sum and difference copy the left list and hand the work to the compound assignment, and the
 * product of two lists goes through evalInnerProduct. A double result that cannot be formed, such
 * as the average of an empty list, comes back as QEL_UNSET. Sorting and duplicate removal are
 * templates that a macro turns into overloads for three list types, with NaNs kept out of the
 * standard sorts.
 */
#include "qel/foundation/ListOfNumbers.h"

#include "qel/math/Unset.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

// These are lists whose elements are themselves number lists.
QEL_IMPLEMENT_LIST(QEL_ListOfDouble)
QEL_IMPLEMENT_LIST(QEL_ListOfInt)
QEL_IMPLEMENT_LIST(QEL_ListOfSizeType)

QEL_ListOfDouble QEL_ListOfDouble::operator+(const QEL_ListOfDouble& b) const
{
    QEL_ListOfDouble result(*this);
    return result += b;
}

QEL_ListOfDouble QEL_ListOfDouble::operator-(const QEL_ListOfDouble& b) const
{
    QEL_ListOfDouble result(*this);
    return result -= b;
}

QEL_ListOfDouble QEL_ListOfDouble::operator-() const
{
    QEL_ListOfDouble result(*this);
    result.negate();
    return result;
}

QEL_ListOfDouble QEL_ListOfDouble::operator*(double s) const
{
    QEL_ListOfDouble result(*this);
    return result *= s;
}

QEL_ListOfDouble QEL_ListOfDouble::operator/(double s) const
{
    QEL_ListOfDouble result(*this);
    return result /= s;
}

QEL_ListOfDouble operator*(double s, const QEL_ListOfDouble& a)
{
    QEL_ListOfDouble result(a);
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = s * a[i];
    return result;
}

double QEL_ListOfDouble::operator*(const QEL_ListOfDouble& b) const
{
    double product;
    // Lists of different sizes have no product and give QEL_UNSET, while two empty lists give 0.
    return evalInnerProduct(*this, b, product) ? product : QEL_UNSET;
}

// The loop runs over this list's size, so b must be at least as long; surplus elements of b are
// ignored. {1, 2} += {10, 20, 30} gives {11, 22}.
QEL_ListOfDouble& QEL_ListOfDouble::operator+=(const QEL_ListOfDouble& b)
{
    for (size_t i = 0; i < size(); ++i)
        (*this)[i] += b[i];
    return *this;
}

QEL_ListOfDouble& QEL_ListOfDouble::operator-=(const QEL_ListOfDouble& b)
{
    for (size_t i = 0; i < size(); ++i)
        (*this)[i] -= b[i];
    return *this;
}

// The factor is taken by value, so it may come from the list itself: multiplying {2, 4} by its own
// first element gives {4, 8}. By reference, the factor would change after the first step.
QEL_ListOfDouble& QEL_ListOfDouble::operator*=(double s)
{
    for (double& v : Vector())
        v *= s;
    return *this;
}

QEL_ListOfDouble& QEL_ListOfDouble::operator/=(double s)
{
    for (double& v : Vector())
        v /= s;
    return *this;
}

double QEL_ListOfDouble::Average() const
{
    // Avoids dividing zero by zero for an empty list.
    if (size() == 0)
        return QEL_UNSET;
    double sum = 0.0;
    for (double v : Vector())
        sum += v;
    return sum / static_cast<double>(size());
}

namespace {

// The running extreme from the first element; only a strict `better` replaces it.
template <class Better>
double extreme(const QEL_ListOfDouble& list, Better better)
{
    if (list.size() == 0)
        return QEL_UNSET;
    // Comparisons with a NaN are false, so a NaN after the first element is passed over, but one
    // in first place stays the result.
    double result = list[0];
    for (size_t i = 1; i < list.size(); ++i)
        if (better(list[i], result))
            result = list[i];
    return result;
}

// Every neighbour pair satisfies inOrder(previous, next); the negated test lets a NaN fail.
template <class InOrder>
bool ordered(const QEL_ListOfDouble& list, InOrder inOrder)
{
    // Lists of fewer than two elements have no pair to test and count as ordered.
    for (size_t i = 1; i < list.size(); ++i)
        if (!inOrder(list[i - 1], list[i]))
            return false;
    return true;
}

} // namespace

double QEL_ListOfDouble::Minimum() const { return extreme(*this, std::less<double>()); }

double QEL_ListOfDouble::Maximum() const { return extreme(*this, std::greater<double>()); }

bool QEL_ListOfDouble::isAscending(double tol) const
{
    // The sign of tol is ignored. It is the least rise demanded between neighbours, not a slack:
    // {1, 1.5, 2} passes with 0.5 and fails with 0.6. With 0, equal neighbours pass.
    const double step = std::fabs(tol);
    return ordered(*this, [step](double previous, double next) { return next >= previous + step; });
}

bool QEL_ListOfDouble::isDescending(double tol) const
{
    // Mirrors isAscending: each element must lie at least this far below the one before it.
    const double step = std::fabs(tol);
    return ordered(*this, [step](double previous, double next) { return next <= previous - step; });
}

bool QEL_ListOfDouble::isEqual(const QEL_ListOfDouble& b, double tol) const
{
    // A list equals itself without any element being compared, even when it holds a NaN.
    if (this == &b)
        return true;
    if (size() != b.size())
        return false;
    const double limit = std::fabs(tol);
    for (size_t i = 0; i < size(); ++i)
        if (!(std::fabs((*this)[i] - b[i]) < limit))
            return false;
    return true;
}

void QEL_ListOfDouble::negate()
{
    for (double& v : Vector())
        v = -v;
}

bool evalInnerProduct(const QEL_ListOfDouble& a, const QEL_ListOfDouble& b, double& out)
{
    if (a.size() != b.size())
        return false;
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += a[i] * b[i];
    // Written only after the loop, so out stays untouched on a size mismatch and may even refer to
    // an element of a or b.
    out = sum;
    return true;
}

namespace {

// Only a NaN differs from itself, so this is false for every integer and the integer lists pass
// through the same templates unchanged.
template <class V>
bool isNaN(V value)
{
    return value != value;
}

// std::sort needs a strict weak order, which < is not once a NaN takes part: sort the numbers
// and leave the NaNs behind them.
template <class V, class Before>
void sortInPlace(std::vector<V>& values, Before before)
{
    // NaNs end up last in both directions: {2, NaN, 1} becomes {1, 2, NaN} ascending and {2, 1,
    // NaN} descending.
    const auto numbers = std::partition(values.begin(), values.end(), [](V v) { return !isNaN(v); });
    std::sort(values.begin(), numbers, before);
}

// The result of a stable neighbour-exchange sort, in O(n log n): an exchange needs
// before(next, previous), never true next to a NaN, so each NaN-free run is sorted on its own.
template <class V, class Before>
bool sortWithPermutation(QEL_List<V>& list, QEL_ListOfSizeType& perm, Before before)
{
    // perm may be the list itself: it is set first, as the exchange sort does.
    const size_t n = list.size();
    // Done before any early return, so perm is a valid identity permutation even when nothing is
    // sorted.
    perm.resize(n);
    std::iota(perm.Vector().begin(), perm.Vector().end(), size_t(0));
    if (n < 2)
        return false;

    std::vector<V>& values = list.Vector();
    // One neighbour pair out of order is enough to need sorting. Equal neighbours do not count,
    // since before is strict.
    bool moves = false;
    for (size_t i = 1; i < n && !moves; ++i)
        moves = before(values[i], values[i - 1]);
    // False tells the caller that the list was already in order and has not been changed.
    if (!moves)
        return false;

    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    // Each pass handles one run between NaNs, and the NaNs keep their places. Ascending, {3, 1,
    // NaN, 2, 0} becomes {1, 3, NaN, 0, 2} with the permutation {1, 0, 2, 4, 3}.
    for (size_t start = 0; start < n;) {
        if (isNaN(values[start])) {
            ++start;
            continue;
        }
        size_t end = start;
        while (end < n && !isNaN(values[end]))
            ++end;
        // Sorts indices, not values, so the values stay readable for the comparison. Stability
        // keeps equal elements in their original sequence.
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(start),
                         order.begin() + static_cast<std::ptrdiff_t>(end),
                         [&values, before](size_t a, size_t b) { return before(values[a], values[b]); });
        start = end;
    }

    // The copy is needed because writing values[k] in place would destroy elements that later
    // steps still read.
    const std::vector<V> original(values);
    for (size_t k = 0; k < n; ++k) {
        values[k] = original[order[k]];
        // perm[k] is the former index of the element now at k: sorting {3, 1, 2} ascending gives
        // {1, 2, 0}.
        perm[k] = order[k];
    }
    return true;
}

template <class V>
void removeDuplicates(QEL_List<V>& list)
{
    std::vector<V>& values = list.Vector();
    // Keeps element i unless it equals element i - 1 of the original; the write position never
    // passes the read position, so values[i - 1] is still the original there.
    size_t kept = 0;
    // Only neighbours are compared, so {1, 1, 2, 1} becomes {1, 2, 1}; a sorted list loses every
    // repeat. NaNs are all kept, as none equals another.
    for (size_t i = 0; i < values.size(); ++i)
        if (i == 0 || !(values[i] == values[i - 1]))
            values[kept++] = values[i];
    // kept never exceeds the old size, so this only cuts off the leftover tail.
    list.resize(kept);
}

} // namespace

// The overloads treat NaNs differently: without perm they move to the end, with perm they stay
// where they are. The transparent std::less<> and std::greater<> adapt to the element type, so one
// body serves each list.
#define QEL_NUMBER_LIST_FUNCTIONS(L)                                                                 \
    void sortAscending(L& list) { sortInPlace(list.Vector(), std::less<>()); }                     \
    void sortDescending(L& list) { sortInPlace(list.Vector(), std::greater<>()); }                 \
    bool sortAscending(L& list, QEL_ListOfSizeType& perm)                                          \
    {                                                                                              \
        return sortWithPermutation(list, perm, std::less<>());                                     \
    }                                                                                              \
    bool sortDescending(L& list, QEL_ListOfSizeType& perm)                                         \
    {                                                                                              \
        return sortWithPermutation(list, perm, std::greater<>());                                  \
    }                                                                                              \
    void removeAdjacentDuplicates(L& list) { removeDuplicates(list); }

QEL_NUMBER_LIST_FUNCTIONS(QEL_ListOfDouble)
QEL_NUMBER_LIST_FUNCTIONS(QEL_ListOfInt)
QEL_NUMBER_LIST_FUNCTIONS(QEL_ListOfSizeType)
