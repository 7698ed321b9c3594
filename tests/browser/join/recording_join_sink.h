/*
 * A JoinSink for tests. It records each warning, information and question box, each status text
 * and each changed host, counts settings opens, and notes refresh requests. It answers askYesNo,
 * promptLogon and confirmKick from public fields the test sets beforehand. Boxes, statuses and
 * hosts are appended under lock; the logon, kick, settings and refresh records are written without
 * it.
 */
#pragma once
// A scripted JoinSink: records every box, status text and redraw, and answers the
// questions and dialogs as the test says.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "browser/join/join_sink.h"

namespace pellix::test {

class RecordingJoinSink : public JoinSink {
public:
    struct Box {
        std::string kind;  // "warning", "information", "question"
        std::string caption;
        std::string text;
    };

    // Scripted answers.
    bool answerYes = false;
    bool logonAccepted = true;
    std::string logonUser;  // replaces the prefilled name when not empty
    std::string logonPassword;
    bool kickConfirmed = true;
    bool kickByNumber = false;  // the choice made in the kick box

    // What the flows did.
    std::vector<Box> boxes;
    std::vector<std::string> statuses;
    std::vector<std::uint32_t> changedHosts;
    int settingsOpened = 0;
    std::string prefilledUser;
    std::string kickText;
    bool kickByNameEnabled = true;
    KickMode kickPreselected = KickMode::ByName;
    // One entry per refreshServerLater call: the address of the caller's server and the delay
    // asked for.
    std::vector<std::pair<CQServer*, int>> refreshes;

    void warning(const std::string& caption, const std::string& text) override
    {
        std::lock_guard g(lock);
        boxes.push_back({"warning", caption, text});
    }
    void information(const std::string& caption, const std::string& text) override
    {
        std::lock_guard g(lock);
        boxes.push_back({"information", caption, text});
    }
    bool askYesNo(const std::string& caption, const std::string& text) override
    {
        std::lock_guard g(lock);
        boxes.push_back({"question", caption, text});
        return answerYes;
    }
    void openGeneralSettings() override { ++settingsOpened; }
    void setStatus(const std::string& text) override
    {
        std::lock_guard g(lock);
        statuses.push_back(text);
    }
    void hostChanged(std::uint32_t ip) override
    {
        std::lock_guard g(lock);
        changedHosts.push_back(ip);
    }
    // Records the name the flow prefilled and replaces it only when logonUser is set. It always
    // overwrites the password and returns logonAccepted. By default, the logon is accepted with
    // the prefilled name and an empty password.
    bool promptLogon(std::string& user, std::string& password) override
    {
        prefilledUser = user;
        if (!logonUser.empty())
            user = logonUser;
        password = logonPassword;
        return logonAccepted;
    }
    // Records the text, whether kicking by name was offered and the mode the flow preselected. It
    // then overwrites the mode from kickByNumber.
    bool confirmKick(const std::string& text, bool byNameEnabled, KickMode& mode) override
    {
        kickText = text;
        kickByNameEnabled = byNameEnabled;
        kickPreselected = mode;
        mode = kickByNumber ? KickMode::ByNumber : KickMode::ByName;
        return kickConfirmed;
    }
    void refreshServerLater(CQServer& server, int delayMs) override { refreshes.emplace_back(&server, delayMs); }

    // Returns an empty string when no box has been shown.
    std::string lastBoxText() const { return boxes.empty() ? std::string() : boxes.back().text; }

    std::mutex lock;
};

}  // namespace pellix::test
