#pragma once
// One entry per parser of outside bytes, shared by the libFuzzer targets and the
// replay test that runs in every build.
#include <cstddef>
#include <cstdint>

namespace pellix::fuzz {

using Entry = void (*)(const std::uint8_t* data, std::size_t size);

struct NamedEntry {
    const char* name;
    Entry entry;
};

void serverInfo(const std::uint8_t* data, std::size_t size);
void ruleReply(const std::uint8_t* data, std::size_t size);
void playerReply(const std::uint8_t* data, std::size_t size);
void quakeWorldStatus(const std::uint8_t* data, std::size_t size);
void quake2Status(const std::uint8_t* data, std::size_t size);
void quake2Info(const std::uint8_t* data, std::size_t size);
void masterReply(const std::uint8_t* data, std::size_t size);
void addressScan(const std::uint8_t* data, std::size_t size);

inline constexpr NamedEntry kEntries[] = {
    {"server_info", serverInfo},     {"rule_reply", ruleReply},     {"player_reply", playerReply},
    {"qw_status", quakeWorldStatus}, {"q2_status", quake2Status},   {"q2_info", quake2Info},
    {"master_reply", masterReply},   {"address_scan", addressScan},
};

}  // namespace pellix::fuzz
