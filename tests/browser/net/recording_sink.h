/*
 * Records each rebuild status code with the group's status text at that moment, and each master
 * error text, behind one mutex. Tests can then check in order what networking code reported.
 */
#pragma once
// An event sink that records what networking code reports.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "browser/model/cq_server_group.h"
#include "browser/net/event_sink.h"

struct RecordingSink : pellix::EventSink {
    void postRebuildStatus(pellix::CQServerGroup& group, int code) override
    {
        std::lock_guard lock(mutex);
        statuses.emplace_back(code, group.statusText());
    }
    void sendMasterError(const std::string& text) override
    {
        std::lock_guard lock(mutex);
        masterErrors.push_back(text);
    }
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> statuses;
    std::vector<std::string> masterErrors;
};
