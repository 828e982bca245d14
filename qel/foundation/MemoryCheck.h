#pragma once

#include "qel/foundation/BaseUnknown.h"
#include "qel/foundation/List.h"
#include "qel/foundation/Mutex.h"

/// A process-wide registry of live reference-counted objects, a service for the host: the host
/// registers objects when they come to life and unregisters them when they die, and at the end
/// of a run Evaluate releases the registered singletons and writes every object still
/// registered into the trace file as a leak.
///
/// The registry keeps plain pointers and takes no references: a registered object must
/// unregister itself before it is destroyed. Any thread may call it; it guards itself with a
/// mutex that is re-entrant, so an object destroyed by Evaluate may unregister itself.
///
/// More than 5000 registered objects turn the check off for the rest of the process; a line in
/// the trace file says so.
class QEL_MemoryCheck {
public:
    /// The one registry of the process, made on first use and never destroyed, so that objects
    /// may unregister from static destructors.
    static QEL_MemoryCheck& getInstance();

    /// An object registered already keeps its one entry.
    void RegisterObj(QEL_BaseUnknown* obj);
    /// Removes the object from the registry and from the singletons that Evaluate found.
    void UnRegisterObj(QEL_BaseUnknown* obj);
    /// Clears the dependencies of the registered singletons and releases each of them once,
    /// then reports every remaining registered object that is not to be ignored, and empties
    /// the registry.
    void Evaluate();

    ~QEL_MemoryCheck();
    QEL_MemoryCheck(const QEL_MemoryCheck&) = delete;
    QEL_MemoryCheck& operator=(const QEL_MemoryCheck&) = delete;

private:
    QEL_MemoryCheck();

    void collectSingletons();
    void releaseSingletons();
    void report();

    static const int MAX_SIZE_FOR_MEMORY_CHECK = 5000;

    QEL_List<QEL_BaseUnknown*> m_registry;
    QEL_List<QEL_BaseUnknown*> m_singletons;
    /// Per singleton entry: 1 once Evaluate has released it, so it is never released twice.
    QEL_List<int> m_singletonReleased;
    /// Set by the first Evaluate: from then on unregistering also clears singleton entries.
    bool m_evaluated = false;
    /// Set when the registry overflowed: every call does nothing from then on.
    bool m_disabled = false;
    /// Re-entrant, so that an object Evaluate releases may unregister itself.
    QEL_Mutex m_mutex;
};
