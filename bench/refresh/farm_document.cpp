#include "bench/refresh/farm_document.h"

#include "browser/model/document_format.h"
#include "platform/fs.h"

namespace farmbench {

namespace {

int kindOf(peers::FakeGame game)
{
    switch (game) {
    case peers::FakeGame::Quake:
        return pellix::kQuake;
    case peers::FakeGame::Hexen2:
        return pellix::kHexen2;
    case peers::FakeGame::Quake2:
        return pellix::kQuake2;
    default:
        return pellix::kQuakeWorld;
    }
}

const char* quakestatType(peers::FakeGame game)
{
    switch (game) {
    case peers::FakeGame::Quake:
        return "QS";
    case peers::FakeGame::Hexen2:
        return "H2S";
    case peers::FakeGame::Quake2:
        return "Q2S";
    default:
        return "QWS";
    }
}

}  // namespace

std::string writeFarmDocument(const std::string& path, const std::vector<platform::Ipv4Endpoint>& servers,
                              peers::FakeGame game)
{
    pellix::DocumentModel document;
    auto group = std::make_unique<pellix::CQServerGroup>();
    group->name = "Farm";
    for (const auto& ep : servers)
        group->addAddress(ep.address, ep.port, false, kindOf(game));
    document.groups.push_back(std::move(group));
    if (pellix::saveDocumentFile(path, document) != platform::kSuccess)
        return "cannot write " + path;
    return {};
}

std::string writeQuakestatList(const std::string& path, const std::vector<platform::Ipv4Endpoint>& servers,
                               peers::FakeGame game)
{
    std::string text;
    for (const auto& ep : servers)
        text += std::string(quakestatType(game)) + " " + platform::formatIpv4(ep.address) + ":" +
                std::to_string(ep.port) + "\n";
    if (platform::writeFile(path, text) != platform::kSuccess)
        return "cannot write " + path;
    return {};
}

}  // namespace farmbench
