#include "launcher/core/folders.h"

#include "launcher/core/fileops.h"
#include "launcher/core/paths.h"

namespace ost {

namespace {

std::string& StoredGameFolder()
{
    static std::string folder;
    return folder;
}

std::string Under(const std::string& parentPath, std::string_view suffix)
{
    return PathWithSlash(parentPath).append(suffix);
}

}  // namespace

void SetGameFolder(std::string_view path) { StoredGameFolder() = PathWithSlash(path); }

std::string LauncherExeName() { return "ostrand.exe"; }

std::string GameFolder(std::string_view suffix) { return StoredGameFolder() + std::string(suffix); }

std::string Id1Folder(std::string_view suffix) { return Under(GameFolder("id1"), suffix); }
std::string MapsFolder(std::string_view suffix) { return Under(Id1Folder("maps"), suffix); }
std::string LocsFolder(std::string_view suffix) { return Under(Id1Folder("locs"), suffix); }
std::string DzDemosFolder(std::string_view suffix) { return Under(Id1Folder("dzdemos"), suffix); }
std::string AcquiredFolder(std::string_view suffix) { return Under(DzDemosFolder("acquired"), suffix); }
std::string JpgShotsFolder(std::string_view suffix) { return Under(Id1Folder("jpgshots"), suffix); }
std::string LauncherFolder(std::string_view suffix) { return Under(GameFolder("ostrand"), suffix); }
std::string SinglePlayerFolder(std::string_view suffix) { return Under(LauncherFolder("sp"), suffix); }
std::string DemoPlayFolder(std::string_view suffix) { return Under(LauncherFolder("demplay"), suffix); }
std::string StampsFolder(std::string_view suffix) { return Under(LauncherFolder("stamps"), suffix); }
std::string DzToolFolder(std::string_view suffix) { return Under(StampsFolder("dz"), suffix); }

void CreateFolderTree()
{
    const std::string folders[] = {
        LauncherFolder(""), StampsFolder(""),       DzToolFolder(""),   Id1Folder(""),
        MapsFolder(""),     DzDemosFolder(""),      AcquiredFolder(""), LocsFolder(""),
        JpgShotsFolder(""), SinglePlayerFolder(""), DemoPlayFolder(""),
    };
    for (const auto& folder : folders)
        MakeDirIfDoesNotExistReturnErrorCodeAbs(folder);
}

}  // namespace ost
