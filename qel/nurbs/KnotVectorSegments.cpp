/*
 * Compares, samples, cuts and joins knot vectors. For degree p the list holds m_count + p - 1
 * knots, and the domain runs from m_knots[p - 1] to m_knots[m_count - 1]. Greville abscissae are
 * means of p consecutive knots; insertGrevilleAbscissa inverts that mean to find a knot, shifts it
 * off its neighbours and passes it to insertKnot. splitIntoPieces cuts at repeated knots, and the
 * constructor from a list joins pieces again at a common degree. Output lists are emptied before
 * the first check, so a failing call leaves no old content in them.
 */
#include "qel/nurbs/KnotVector.h"

#include "qel/math/SimpleFunctions.h"
#include "qel/math/Unset.h"

#include <algorithm>
#include <cmath>

// Relations of a knot vector to others and to its control points: inclusion, Greville abscissae,
// pieces and merging.

bool QEL_KnotVector::includes(QEL_KnotVector const& other, QEL_ListOfDouble& extraKnots, double tol) const
{
    const double snap =
        QEL_SimpleFunctions::validateTolerance(tol, true, 1.1920928955078125e-7, 2.220446049250313e-16, 0.01);
    extraKnots.RemoveAll(true);
    if (!isValid(false) || !other.isValid(false) || m_degree != other.m_degree)
        return false;
    const size_t count = getKnotCount();
    const size_t otherCount = other.getKnotCount();
    if (count < otherCount || !getDomain().isEqual(other.getDomain(), snap))
        return false;
    const int seam = getSupportedSeamContinuity();
    if (seam != other.getSupportedSeamContinuity())
        return false;
    // Clamped or periodic outer knots follow from the domain and are not compared.
    const size_t offset = seam >= 0 ? m_degree : 0;
    // For degree 1, {0, 1, 2, 3} against {0, 2, 3} allows one extra knot: 1 is met while 2 is
    // awaited and gets appended, then 2 matches.
    const size_t allowed = count - otherCount;
    size_t j = offset;
    for (size_t i = offset; i + offset < count; ++i) {
        const double current = j + offset < otherCount ? other.m_knots[j] : QEL_UNSET;
        const double knot = m_knots[i];
        if (std::fabs(knot - current) <= snap) {
            ++j;
        } else if (knot > current || extraKnots.size() == allowed) {
            // Both lists ascend, so a knot beyond the awaited one means that other has a knot
            // without a partner here.
            extraKnots.RemoveAll(true);
            return false;
        } else {
            extraKnots.Append(knot);
        }
    }
    // No check of j is needed: of the count - 2 * offset steps at most allowed were appended, so
    // at least otherCount - 2 * offset knots found their match.
    return true;
}

double QEL_KnotVector::getGrevilleAbscissa(size_t i) const
{
    if (!isUsable() || i >= m_count)
        return QEL_UNSET;
    const size_t p = m_degree;
    // With p equal knots the mean is the knot itself; summing and dividing could round it to a
    // neighbouring double.
    if (!(m_knots[i + p - 1] > m_knots[i]))
        return m_knots[i];
    double sum = 0.0;
    for (size_t j = i; j < i + p; ++j)
        sum += m_knots[j];
    if (std::isfinite(sum))
        return sum / static_cast<double>(p);
    // Knots near the largest double overflow their sum, not their mean.
    double mean = 0.0;
    for (size_t j = i; j < i + p; ++j)
        mean += m_knots[j] / static_cast<double>(p);
    return mean;
}

bool QEL_KnotVector::getGrevilleAbscissae(QEL_ListOfDouble& abscissae) const
{
    abscissae.RemoveAll(true);
    if (!isUsable())
        return false;
    for (size_t i = 0; i < m_count; ++i)
        abscissae.Append(getGrevilleAbscissa(i));
    return true;
}

// Finds the knot whose insertion creates the abscissa g. The new mean covers x and the p - 1 knots
// shared by the two abscissae around g, hence x = p * g - inner. For degree 2 and {0, 0, 1, 1} the
// abscissae are 0, 0.5, 1; g = 0.25 gives x = 0.5 and a local parameter of 0.5. A g outside the
// range or equal to an abscissa yields QEL_UNSET and leaves localParameter untouched.
double QEL_KnotVector::getKnotOfGrevilleAbscissa(double g, double* localParameter) const
{
    if (!isValid(false))
        return QEL_UNSET;
    const size_t p = m_degree;
    double below = getGrevilleAbscissa(0);
    for (size_t i = 0; i + 1 < m_count; ++i) {
        const double above = getGrevilleAbscissa(i + 1);
        if (below < g && g < above) {
            if (localParameter)
                *localParameter = (g - below) / (above - below);
            double inner = 0.0;
            for (size_t j = i + 1; j < i + p; ++j)
                inner += m_knots[j];
            return static_cast<double>(p) * g - inner;
        }
        below = above;
    }
    return QEL_UNSET;
}

size_t QEL_KnotVector::insertGrevilleAbscissa(double g, double tol, double ratio)
{
    m_validKept = false;
    // A NaN ratio would pass through both std::max and std::min below, so it is refused here.
    if (!isValid(false) || std::isnan(ratio))
        return NO_INDEX;
    const double gap = QEL_SimpleFunctions::validateTolerance(tol, true, 1e-4, 1e-6, 0.1);
    const double r = std::min(std::max(ratio, 0.001), 0.25);
    double x = getKnotOfGrevilleAbscissa(g, nullptr);
    // With unclamped ends the solved knot can fall outside the domain even though g lies between
    // two abscissae.
    if (x == QEL_UNSET || !(x > m_knots[m_degree - 1] && x < m_knots[m_count - 1]))
        return NO_INDEX;
    const size_t prev = getPrevKnotIndex(x, false);
    const size_t next = getNextKnotIndex(x, false);
    if (prev == NO_INDEX || next == NO_INDEX)
        return NO_INDEX;
    const double a = m_knots[prev];
    const double b = m_knots[next];
    // Adjacent indices mean that x lies inside a span. With a = 0, b = 1, gap 0.01 and ratio 0.1,
    // x = 0.005 moves to 0.1. After such a shift the abscissa created is no longer exactly g.
    if (prev + 1 == next) {
        // Keep the new knot away from both neighbours.
        if (b - a < 2.0 * gap)
            return NO_INDEX;
        if (x - a < gap)
            x = a + r * (b - a);
        else if (b - x < gap)
            x = b - r * (b - a);
    } else if (x - a <= b - x) {
        // x is a knot already: move it towards the farther neighbour.
        x = x + r * (b - x);
    } else {
        x = x - r * (x - a);
    }
    if (!insertKnot(x, 1))
        return NO_INDEX;
    return getKnotIndex(x);
}

// Cuts wherever an interior knot reaches splitMultiplicity copies. For degree 2 and multiplicity
// 2, {0, 0, 1, 1, 2, 2} becomes {0, 0, 1, 1} and {1, 1, 2, 2}. The outer p knots at both ends are
// taken over as stored, so unclamped ends stay unclamped.
bool QEL_KnotVector::splitIntoPieces(ListOfQEL_KnotVector& pieces, size_t splitMultiplicity) const
{
    pieces.RemoveAll(true);
    if (!isUsable())
        return false;
    if (getSpanCount() < 2) {
        pieces.Append(*this);
        return true;
    }
    const size_t p = m_degree;
    std::vector<double> piece(m_knots, m_knots + p);
    size_t run = 0;
    for (size_t i = p; i + 1 < m_count; ++i) {
        run = (i == p || m_knots[i] > m_knots[i - 1]) ? 1 : run + 1;
        // Copies beyond p are dropped, because a piece ends with at most p equal knots.
        if (run <= p)
            piece.push_back(m_knots[i]);
        if (run == splitMultiplicity) {
            QEL_KnotVector knots;
            knots.initFromKnots(p, piece);
            pieces.Append(knots);
            // The next piece opens with p copies of the cut knot, however many the source holds.
            piece.assign(p, m_knots[i]);
        }
    }
    piece.insert(piece.end(), m_knots + m_count - 1, m_knots + getKnotCount());
    QEL_KnotVector knots;
    knots.initFromKnots(p, piece);
    pieces.Append(knots);
    return true;
}

// At p equal knots the curve passes through a control point, which both neighbouring pieces share.
bool QEL_KnotVector::getLinkedKnotVectors(ListOfQEL_KnotVector& pieces) const
{
    return splitIntoPieces(pieces, m_degree);
}

// It takes p + 1 equal knots for neighbouring pieces to share no control point, so the curve may
// jump there.
bool QEL_KnotVector::getDisjunctKnotVectors(ListOfQEL_KnotVector& pieces) const
{
    return splitIntoPieces(pieces, m_degree + 1);
}

// Joins pieces given in ascending order. Values are neither shifted nor compared across a
// junction, so each domain must begin where the previous one ends. A single piece is copied as it
// is; an empty list or an invalid piece among several leaves the default state.
QEL_KnotVector::QEL_KnotVector(ListOfQEL_KnotVector const& pieces) : QEL_KnotVector()
{
    const size_t count = pieces.size();
    if (count == 0)
        return;
    if (count == 1) {
        *this = pieces[0];
        return;
    }
    size_t degree = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!pieces[i].isValid(false))
            return;
        degree = std::max(degree, pieces[i].m_degree);
    }
    std::vector<double> values;
    std::vector<size_t> multiplicities;
    std::vector<double> pieceValues;
    std::vector<size_t> pieceMultiplicities;
    for (size_t i = 0; i < count; ++i) {
        const QEL_KnotVector& piece = pieces[i];
        const size_t p = piece.m_degree;
        piece.compress(pieceValues, pieceMultiplicities);
        // Clamp the piece: outer values fold into their inner neighbours.
        while (pieceValues.size() >= 2 && pieceMultiplicities.front() < p) {
            // Degree 2 knots {0, 1, 2, 3} have the domain 1 .. 2: the 0 folds into 1 and the 3
            // into 2, giving {1, 1, 2, 2}.
            pieceMultiplicities[1] += pieceMultiplicities[0];
            pieceValues.erase(pieceValues.begin());
            pieceMultiplicities.erase(pieceMultiplicities.begin());
        }
        while (pieceValues.size() >= 2 && pieceMultiplicities.back() < p) {
            pieceMultiplicities[pieceMultiplicities.size() - 2] += pieceMultiplicities.back();
            pieceValues.pop_back();
            pieceMultiplicities.pop_back();
        }
        // A later piece starts where the previous one ended; the junction keeps that end.
        for (size_t v = i == 0 ? 0 : 1; v < pieceValues.size(); ++v) {
            values.push_back(pieceValues[v]);
            // Raising the degree adds the same number of copies to every distinct knot, which
            // preserves the continuity there: {0, 1} of degree 1 becomes {0, 0, 1, 1} at degree 2.
            // Adding before subtracting keeps the unsigned arithmetic from wrapping.
            multiplicities.push_back(pieceMultiplicities[v] + degree - p);
        }
    }
    std::vector<double> knots;
    for (size_t v = 0; v < values.size(); ++v)
        knots.insert(knots.end(), multiplicities[v], values[v]);
    initFromKnots(degree, knots);
}
