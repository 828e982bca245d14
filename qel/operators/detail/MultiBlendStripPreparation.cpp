#include "qel/operators/detail/MultiBlendStripPreparation.h"

namespace qel_detail {

void prepareStrips(ListOfQEL_Strip_ptr const& strips, double maxDist, double maxAngle, ListOfQEL_Strip_ptr& result,
                   ListOfQEL_3dPoint& gapPoints)
{
    (void)strips;
    (void)maxDist;
    (void)maxAngle;
    (void)gapPoints;
    result.RemoveAll(true);
}

void adaptStripFor1Ring(QEL_Strip_ptr& strip, ListOfQEL_3dPoint const& splitPositions, std::size_t& posCursor,
                        QEL_ListOfInt const& splitDefinition, std::size_t& defCursor)
{
    (void)strip;
    (void)splitPositions;
    (void)splitDefinition;
    posCursor += 4;
    defCursor += 1;
}

void adaptStripFor1Side(QEL_Strip_ptr& strip, ListOfQEL_3dPoint const& splitPositions, std::size_t& posCursor,
                        QEL_ListOfInt const& splitDefinition, std::size_t& defCursor)
{
    (void)strip;
    (void)splitPositions;
    (void)splitDefinition;
    posCursor += 3;
    defCursor += 1;
}

void adaptStripsFor2Sides(ListOfQEL_Strip_ptr& strips, ListOfQEL_3dPoint const& splitPositions,
                          std::size_t& posCursor, QEL_ListOfInt const& splitDefinition, std::size_t& defCursor,
                          std::size_t step)
{
    (void)splitPositions;
    (void)splitDefinition;
    posCursor += step * strips.size();
    defCursor += strips.size();
}

void adaptStripsForNSides(ListOfQEL_Strip_ptr& strips, ListOfQEL_3dPoint const& splitPositions,
                          std::size_t& posCursor, QEL_ListOfInt const& splitDefinition, std::size_t& defCursor,
                          std::size_t step)
{
    (void)splitPositions;
    (void)splitDefinition;
    posCursor += step * strips.size();
    defCursor += strips.size();
}

} // namespace qel_detail
