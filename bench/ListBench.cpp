/*
 * Times the list class at work: indexed reading, appending, searching and sorting. The integer
 * searches share searchInts(), which takes the operation as a callable, and both sorts take their
 * input from shuffledDoubles(). Inputs are prepared before the timed loop, except where building
 * the list is itself what is measured.
 */
#include "qel/qel.h"
#include "support/TestClasses.h"

#include <benchmark/benchmark.h>

#include <cstdint>

static void BM_ListIndexSum(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    QEL_List<double> list(n);
    // The constructor only reserves room; this creates the n elements that are read below.
    list.resize(n, 1.0);
    for (auto _ : state) {
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i)
            sum += list[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_ListIndexSum)->Arg(1000);

static void BM_ListAppendDouble(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        // No room is reserved, so the timing includes the growth of the storage, and the list's
        // destruction at the end of each iteration as well.
        QEL_List<double> list;
        for (size_t i = 0; i < n; ++i)
            list.Append(static_cast<double>(i));
        benchmark::DoNotOptimize(list.Vector().data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_ListAppendDouble)->Arg(1000);

static void BM_ListAppendSmartPointer(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    QEL_BaseUnknown_ptr p;
    // All entries refer to this one object, so the loop measures copying smart pointers and not
    // creating objects.
    p.Create(new QEL_TestCurve);
    for (auto _ : state) {
        ListOfQEL_BaseUnknown_ptr list;
        for (size_t i = 0; i < n; ++i)
            list.Append(p);
        benchmark::DoNotOptimize(list.Vector().data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_ListAppendSmartPointer)->Arg(1000);

// Searches for a value that is missing, so every element is compared.
template <class Search>
static void searchInts(benchmark::State& state, Search search)
{
    const size_t n = static_cast<size_t>(state.range(0));
    QEL_List<size_t> list(n);
    // The list holds 0 to n - 1 and the loop looks for n, which is therefore the missing value.
    for (size_t i = 0; i < n; ++i)
        list.Append(i);
    for (auto _ : state) {
        size_t index = 0;
        benchmark::DoNotOptimize(search(list, n, index));
        benchmark::DoNotOptimize(index);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

static void BM_ListFindFirstSizeType(benchmark::State& state)
{
    // The callable's type is a template parameter, so the compiler can inline the call and add no
    // indirection to the search.
    searchInts(state, [](const QEL_List<size_t>& l, size_t v, size_t& i) { return l.findFirst(v, i); });
}
BENCHMARK(BM_ListFindFirstSizeType)->Arg(1000);

static void BM_ListFindLastSizeType(benchmark::State& state)
{
    searchInts(state, [](const QEL_List<size_t>& l, size_t v, size_t& i) { return l.findLast(v, i); });
}
BENCHMARK(BM_ListFindLastSizeType)->Arg(1000);

static void BM_ListContainsFromEndSizeType(benchmark::State& state)
{
    // contains() reports no position; the unnamed third parameter is there only to fit the call in
    // searchInts().
    searchInts(state, [](const QEL_List<size_t>& l, size_t v, size_t&) { return l.contains(v, true); });
}
BENCHMARK(BM_ListContainsFromEndSizeType)->Arg(1000);

static void BM_ListFindFirstSmartPointer(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(state.range(0));
    ListOfQEL_BaseUnknown_ptr list(n);
    for (size_t i = 0; i < n; ++i) {
        QEL_BaseUnknown_ptr p;
        // Each entry gets an object of its own. The missing one is alive at the same time, so its
        // address differs from all of theirs.
        p.Create(new QEL_TestCurve);
        list.Append(p);
    }
    QEL_BaseUnknown_ptr missing;
    missing.Create(new QEL_TestCurve);
    for (auto _ : state) {
        size_t index = 0;
        benchmark::DoNotOptimize(list.findFirst(missing, index));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_ListFindFirstSmartPointer)->Arg(1000);

static QEL_ListOfDouble shuffledDoubles(size_t n)
{
    QEL_ListOfDouble list(n);
    uint64_t state = 12345;
    for (size_t i = 0; i < n; ++i) {
        // A linear congruential step that relies on unsigned arithmetic wrapping at 2^64. The
        // fixed start value makes the sequence the same in every run, so both sorts work on equal
        // data.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Dropping 11 bits leaves 53, which a double holds exactly; scaling by 2^-53 puts the
        // value in [0, 1). A shifted value of 2^52 becomes 0.5.
        list.Append(static_cast<double>(state >> 11) * 0x1.0p-53);
    }
    return list;
}

static void BM_SortAscendingDouble(benchmark::State& state)
{
    const QEL_ListOfDouble source = shuffledDoubles(static_cast<size_t>(state.range(0)));
    QEL_ListOfDouble list(source.size());
    for (auto _ : state) {
        // Restores the shuffled order, since from the second iteration on the sort would otherwise
        // get sorted input. This copy is part of the measured time.
        list = source;
        sortAscending(list);
        benchmark::DoNotOptimize(list.Vector().data());
    }
}
BENCHMARK(BM_SortAscendingDouble)->Arg(10000);

static void BM_SortAscendingWithPermutation(benchmark::State& state)
{
    const QEL_ListOfDouble source = shuffledDoubles(static_cast<size_t>(state.range(0)));
    QEL_ListOfDouble list(source.size());
    QEL_ListOfSizeType perm(source.size());
    for (auto _ : state) {
        // The copy is timed here too, so the two sort benchmarks carry the same extra cost and can
        // be compared.
        list = source;
        benchmark::DoNotOptimize(sortAscending(list, perm));
    }
}
BENCHMARK(BM_SortAscendingWithPermutation)->Arg(10000);
