#pragma once
// This machine's processor identification (vendor, family, model, stepping, MMX) and the
// processor description the browser's About box shows for it.
#include <optional>
#include <string>

namespace platform {

struct CpuIdentity {
    std::string vendor;  // the 12-character vendor text
    int family = 0;      // the signature's family field (bits 8..11)
    int model = 0;       // bits 4..7
    int stepping = 0;    // bits 0..3
    bool mmx = false;    // feature flag bit 23
};

// The identification of the processor running this code; nullopt where the processor
// has no identification instruction (or is not of that family of processors).
std::optional<CpuIdentity> cpuIdentity();

// The description by vendor, family and model.
std::string processorDescription(const CpuIdentity& id);
// Without an identification: by the family alone (3, 4), else "Unknown processor".
std::string processorDescriptionWithoutId(int family);

}  // namespace platform
