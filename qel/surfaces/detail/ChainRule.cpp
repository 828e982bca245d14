#include "qel/surfaces/detail/ChainRule.h"

#include <algorithm>
#include <map>
#include <vector>

namespace qel_detail {

namespace {

// A factor p(a, b) (component 0) or q(a, b) (component 1), packed for sorting.
struct Factor {
    unsigned char component;
    unsigned char a;
    unsigned char b;
    bool operator<(Factor const& o) const
    {
        return component != o.component ? component < o.component : a != o.a ? a < o.a : b < o.b;
    }
    bool operator==(Factor const& o) const { return component == o.component && a == o.a && b == o.b; }
};

// count * F(nP, nQ) * product of the factors; nP and nQ are the factor counts per component.
struct Term {
    double count;
    std::size_t fTuple;
    std::size_t firstFactor;
    std::size_t factorCount;
};

struct Table {
    // Per tuple index of (j, i): the range of terms (those of one block, Fu p + Fv q, left out).
    std::vector<std::size_t> begin, end;
    std::vector<Term> terms;
    // Tuple indices into pq and the component, two entries per factor.
    std::vector<std::size_t> factorTuple;
    std::vector<unsigned char> factorComponent;
};

using Key = std::vector<Factor>;
using Expansion = std::map<Key, double>;

// The derivative of every term along u (dir 0) or v (dir 1): the outer function gains a p or q
// factor of first order, or one factor goes one order up.
Expansion differentiate(Expansion const& terms, int dir)
{
    Expansion out;
    for (auto const& [key, count] : terms) {
        for (unsigned char c = 0; c < 2; ++c) {
            Key k = key;
            k.push_back(Factor{c, static_cast<unsigned char>(dir == 0), static_cast<unsigned char>(dir == 1)});
            std::sort(k.begin(), k.end());
            out[k] += count;
        }
        for (std::size_t f = 0; f < key.size(); ++f) {
            Key k = key;
            (dir == 0 ? k[f].a : k[f].b) += 1;
            std::sort(k.begin(), k.end());
            out[k] += count;
        }
    }
    return out;
}

Table buildTable()
{
    const std::size_t n = tupleIndex(0, ChainRule::MAX_ORDER) + 1;
    std::vector<Expansion> all(n);
    all[0][Key()] = 1.0;
    Table table;
    table.begin.assign(n, 0);
    table.end.assign(n, 0);
    for (std::size_t k = 1; k <= ChainRule::MAX_ORDER; ++k)
        for (std::size_t i = 0; i <= k; ++i) {
            const std::size_t j = k - i;
            const std::size_t t = tupleIndex(j, i);
            all[t] = j > 0 ? differentiate(all[tupleIndex(j - 1, i)], 0) : differentiate(all[tupleIndex(0, i - 1)], 1);
            table.begin[t] = table.terms.size();
            for (auto const& [key, count] : all[t]) {
                if (key.size() < 2)
                    continue;
                std::size_t nP = 0, nQ = 0;
                Term term{count, 0, table.factorTuple.size(), key.size()};
                for (Factor const& f : key) {
                    (f.component == 0 ? nP : nQ) += 1;
                    table.factorTuple.push_back(tupleIndex(f.a, f.b));
                    table.factorComponent.push_back(f.component);
                }
                term.fTuple = tupleIndex(nP, nQ);
                table.terms.push_back(term);
            }
            table.end[t] = table.terms.size();
        }
    return table;
}

Table const& table()
{
    static const Table t = buildTable();
    return t;
}

} // namespace

bool ChainRule::knownPart(std::size_t dimension, std::size_t j, std::size_t i, double const* f, double const* pq,
                          double* result)
{
    const std::size_t k = j + i;
    if (k == 0 || k > MAX_ORDER || !f || !pq || !result)
        return false;
    Table const& tab = table();
    const std::size_t t = tupleIndex(j, i);
    for (std::size_t c = 0; c < dimension; ++c)
        result[c] = 0.0;
    for (std::size_t m = tab.begin[t]; m < tab.end[t]; ++m) {
        Term const& term = tab.terms[m];
        double w = term.count;
        for (std::size_t q = term.firstFactor; q < term.firstFactor + term.factorCount; ++q)
            w *= pq[2 * tab.factorTuple[q] + tab.factorComponent[q]];
        double const* fv = f + dimension * term.fTuple;
        for (std::size_t c = 0; c < dimension; ++c)
            result[c] += w * fv[c];
    }
    return true;
}

} // namespace qel_detail
