#pragma once

#include <cstddef>

#include "qel/foundation/BaseUnknown.h"
#include "qel/foundation/List.h"
#include "qel/foundation/ListOfNumbers.h"
#include "qel/foundation/SmartPointer.h"
#include "qel/math/2dPoint.h"
#include "qel/math/Unset.h"

/// One crossing of a cutting curve with a loop of a face. The trim parameter is that of the
/// trim's real trim curve in the curve's own direction.
class QEL_LoopIntersectionEvent : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_LoopIntersectionEvent, QEL_BaseUnknown)

    static constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-2);

    QEL_LoopIntersectionEvent() = default;
    ~QEL_LoopIntersectionEvent() override;

    double m_parameter = QEL_UNSET;
    QEL_2dPoint m_point = QEL_2dPoint::Unset;
    /// The loop number the face had when the crossing was found; registries map it to the loop's
    /// current index.
    std::size_t m_loopIndex = NO_INDEX;
    /// The crossing's position on the loop: the trim and the parameter on its trim curve.
    ///@{
    std::size_t m_trimIndex = NO_INDEX;
    double m_trimParameter = QEL_UNSET;
    ///@}
    /// Where the cutting curve sits in the face once it is a loop: its loop and trim.
    ///@{
    std::size_t m_cutLoopIndex = NO_INDEX;
    std::size_t m_cutTrimIndex = NO_INDEX;
    ///@}
    /// 1 the cutting curve enters the face's material, 2 it leaves it, 0 tangential.
    int m_type = 0;
};
QEL_DECLARE_SMART_POINTER(QEL_LoopIntersectionEvent)
QEL_DECLARE_LIST(QEL_LoopIntersectionEvent_ptr)

/// The crossings of one cut, strictly ascending along the cutting curve, with one counter per
/// loop of the face it was made for. Copies share the event records. Each counter carries the
/// loop number its events name, so that loops deleted from the face (and their counters) leave
/// the other events found under their own loop.
class QEL_LoopIntersectionRegistry : public QEL_BaseUnknown {
    QEL_DECLARE_CLASS(QEL_LoopIntersectionRegistry, QEL_BaseUnknown)

    static constexpr std::size_t NO_INDEX = static_cast<std::size_t>(-2);

    explicit QEL_LoopIntersectionRegistry(int loopCount);
    QEL_LoopIntersectionRegistry(QEL_LoopIntersectionRegistry const& other);
    QEL_LoopIntersectionRegistry& operator=(QEL_LoopIntersectionRegistry const& other);
    ~QEL_LoopIntersectionRegistry() override;

    /// False, nothing inserted, for an empty handle, a parameter that is not a number, one equal
    /// to a recorded one, or a loop that has no counter.
    bool addEvent(QEL_LoopIntersectionEvent_ptr const& event);
    /// Whether the total and every loop's count are even and the counts add up to the total.
    bool isBalanced() const;
    /// Keeps the events from first to last (an index out of range or NO_INDEX meaning the start or
    /// the end; last before first removes all); how many went.
    std::size_t keepRange(std::size_t first, std::size_t last);
    /// Removes the event at the position; false for a position out of range.
    bool removeEvent(std::size_t position);
    /// Removes the events of a loop (the counter's position, the face's current loop index) and
    /// zeroes its counter; how many went, 0 for a loop out of range.
    std::size_t removeLoopEvents(std::size_t loop);
    /// Drops the counter at the position when it holds no events (after removing them with purge);
    /// false for a loop out of range.
    bool removeLoop(std::size_t loop, bool purge);
    /// Runs the events the other way: order, parameter signs and enter/leave types flipped.
    void reverse();
    /// Records the cutting curve's loop and trim in every event.
    void setCutPosition(std::size_t loop, std::size_t trim);

    /// The current loop index (counter position) of the events recorded under loopNumber;
    /// NO_INDEX when its counter is gone.
    std::size_t positionOf(std::size_t loopNumber) const;
    /// The loop an event lies on now, NO_INDEX when it is gone.
    std::size_t currentLoopOf(QEL_LoopIntersectionEvent const& event) const { return positionOf(event.m_loopIndex); }

    ListOfQEL_LoopIntersectionEvent_ptr m_events;
    int m_eventCount;
    QEL_ListOfInt m_loopEventCounts;
    /// The loop number of each counter, in counter order.
    QEL_ListOfSizeType m_loopNumbers;

private:
    void dropAt(std::size_t position);
};
QEL_DECLARE_SMART_POINTER(QEL_LoopIntersectionRegistry)
QEL_DECLARE_LIST(QEL_LoopIntersectionRegistry_ptr)
