/*
 * Holds one row of supported command-line options per engine family and answers lookups on it. The
 * table is built once on first use, and its columns follow the order of the FamilyOptions fields.
 * OptionsOf scans the rows, and the two folder choosers read gameFolderPath from the row found.
 */
#include "launcher/launching/engine_families.h"

#include "launcher/launching/engine_command.h"

namespace ost {

using platform::EngineFamily;

const std::vector<FamilyOptions>& FamilyOptionTable()
{
    // family          size  depth gamma window startW dinput nocd  iplog heap  zone  ip    path
    static const std::vector<FamilyOptions> table = {
        {EngineFamily::Classic, true, true, true, true, true, true, true, true, true, true, true, true},
        {EngineFamily::QuakeSpasm, true, true, false, true, false, false, false, false, true, true, true, false},
        {EngineFamily::VkQuake, true, false, false, true, false, false, false, false, true, true, true, false},
        {EngineFamily::Ironwail, true, false, false, true, false, false, false, false, true, false, true, false},
        {EngineFamily::DarkPlaces, true, true, false, true, false, false, true, false, false, false, true, false},
        {EngineFamily::FteQw, true, true, false, true, false, false, true, false, false, false, false, false},
        {EngineFamily::EzQuake, true, false, false, true, false, false, false, false, false, false, false, false},
    };
    return table;
}

const FamilyOptions& OptionsOf(EngineFamily family)
{
    for (const FamilyOptions& row : FamilyOptionTable())
        if (row.family == family)
            return row;
    // A family without a row gets the first row, Classic's, whose options are all set.
    return FamilyOptionTable().front();
}

std::string_view DemoPlayGameFolderFor(EngineFamily family)
{
    // Only Classic's row has gameFolderPath set, so every other family gets the flat folders.
    return OptionsOf(family).gameFolderPath ? kDemoPlayGameFolder : kFlatDemoPlayGameFolder;
}

std::string_view SinglePlayerGameFolderFor(EngineFamily family)
{
    return OptionsOf(family).gameFolderPath ? kSinglePlayerGameFolder : kFlatSinglePlayerGameFolder;
}

}  // namespace ost
