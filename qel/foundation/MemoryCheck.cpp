/*
 * Keeps a locked list of live objects and, on Evaluate, turns what is left of it into a leak
 * report. Evaluate runs in a fixed order: collect the singletons, release them, report the rest,
 * empty the registry. Objects that die during the release come back through UnRegisterObj on the
 * same thread, which changes the lists while they are being walked, so the loops go by index and
 * singleton entries are nulled instead of removed.
 */
#include "qel/foundation/MemoryCheck.h"

#include "qel/foundation/TraceFile.h"

namespace {

// Holds the registry's mutex for a scope.
class Hold {
public:
    explicit Hold(QEL_Mutex& mutex) : m_mutex(mutex) { m_mutex.Wait(); }
    ~Hold() { m_mutex.Release(); }
    // A copy would release the mutex a second time for a single Wait.
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    QEL_Mutex& m_mutex;
};

} // namespace

// The language runs the initialiser of a local static once, even when several threads make the
// first call together.
QEL_MemoryCheck& QEL_MemoryCheck::getInstance()
{
    // Never destroyed: objects may unregister from static destructors of the host.
    static QEL_MemoryCheck* const instance = new QEL_MemoryCheck;
    return *instance;
}

QEL_MemoryCheck::QEL_MemoryCheck()
    : m_registry(MAX_SIZE_FOR_MEMORY_CHECK), m_singletons(10), m_singletonReleased(10)
{
}

QEL_MemoryCheck::~QEL_MemoryCheck() = default;

void QEL_MemoryCheck::RegisterObj(QEL_BaseUnknown* obj)
{
    if (!obj)
        return;
    Hold hold(m_mutex);
    if (m_disabled || m_registry.contains(obj, true))
        return;
    m_registry.Append(obj);
    // The limit is tested after the append: 5000 entries still fit, and the 5001st empties all
    // three lists and turns the check off.
    if (m_registry.size() <= static_cast<size_t>(MAX_SIZE_FOR_MEMORY_CHECK))
        return;
    m_registry.RemoveAll(true);
    m_singletons.RemoveAll(true);
    m_singletonReleased.RemoveAll(true);
    m_disabled = true;
    QEL_TraceFile::write("Memory check turned off: more than 5000 objects registered", true);
}

void QEL_MemoryCheck::UnRegisterObj(QEL_BaseUnknown* obj)
{
    if (!obj)
        return;
    Hold hold(m_mutex);
    if (m_disabled)
        return;
    // Also once the registry is empty: an evaluated singleton that dies later must not leave
    // its pointer behind for the next Evaluate.
    if (m_evaluated) {
        // The entry is nulled, not removed, because its index pairs it with m_singletonReleased
        // and releaseSingletons may be in the middle of its loop.
        for (size_t i = 0; i < m_singletons.size(); ++i)
            if (m_singletons[i] == obj)
                m_singletons[i] = nullptr;
    }
    size_t index;
    if (m_registry.findLast(obj, index))
        m_registry.RemovePosition(index);
}

void QEL_MemoryCheck::Evaluate()
{
    Hold hold(m_mutex);
    if (m_disabled)
        return;
    collectSingletons();
    // Must be set before the release, so that singletons destroyed there have their entries nulled
    // by UnRegisterObj.
    m_evaluated = true;
    releaseSingletons();
    report();
    if (m_registry.size() > 0)
        m_registry.RemoveAll(false);
}

void QEL_MemoryCheck::collectSingletons()
{
    for (size_t i = 0; i < m_registry.size(); ++i) {
        QEL_BaseUnknown* obj = m_registry[i];
        // A singleton found by an earlier Evaluate keeps its old entry and flag, so it is not
        // released again.
        if (obj && obj->IsSingleton() && !m_singletons.contains(obj, false)) {
            m_singletons.Append(obj);
            m_singletonReleased.Append(0);
        }
    }
}

void QEL_MemoryCheck::releaseSingletons()
{
    // Entries are read afresh at every step: clearing or releasing one singleton may destroy
    // others, which then null their entries through UnRegisterObj on this thread.
    const size_t count = m_singletons.size();
    // All dependencies are cleared in a pass of their own, before the first Release of the second
    // pass.
    for (size_t i = 0; i < count; ++i) {
        QEL_BaseUnknown* obj = m_singletons[i];
        if (obj && !m_singletonReleased[i] && obj->IsSingleton())
            obj->ClearDependencies();
    }
    for (size_t i = 0; i < count; ++i) {
        QEL_BaseUnknown* obj = m_singletons[i];
        if (obj && !m_singletonReleased[i] && obj->IsSingleton()) {
            // Marked before the call, because Release may destroy the object and run further code
            // that comes back here.
            m_singletonReleased[i] = 1;
            obj->Release();
        }
    }
}

void QEL_MemoryCheck::report()
{
    size_t ignored = 0;
    for (size_t i = 0; i < m_registry.size(); ++i)
        if (m_registry[i] && m_registry[i]->IgnoreInMemoryCheck())
            ++ignored;
    if (m_registry.size() <= ignored)
        return;
    QEL_TraceFile::write(" memory leaks detected !! \n  Object ClassNames : \n", false);
    const size_t group = 8;
    // Writes a line break after each eight entries, ignored ones counted: ten entries give the
    // groups 0 to 7 and 8 to 9.
    for (size_t first = 0; first < m_registry.size(); first += group) {
        for (size_t i = first; i < first + group && i < m_registry.size(); ++i) {
            QEL_BaseUnknown* obj = m_registry[i];
            if (!obj || obj->IgnoreInMemoryCheck())
                continue;
            QEL_TraceFile::write(obj->IsA(), false);
            QEL_TraceFile::writePtr("\t Adress = ", obj, false);
            QEL_TraceFile::write("\t RefCount = ", obj->RefCount(), true);
            m_registry[i] = nullptr;
        }
        QEL_TraceFile::writeNL(1);
    }
}
