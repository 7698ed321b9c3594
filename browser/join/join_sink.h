#pragma once
// How joins and agent flows reach the user: message boxes, the two small dialogs they
// need, the status line and redraw requests. The user interface implements it; tests
// replace it with a scripted double. Everything here may be called from the thread that
// runs the flow; only setStatus and hostChanged are also called from refresh workers.
#include <cstdint>
#include <string>

namespace pellix {

class CQServer;

enum class KickMode { ByName, ByNumber };

class JoinSink {
public:
    virtual ~JoinSink() = default;

    virtual void warning(const std::string& caption, const std::string& text) = 0;
    virtual void information(const std::string& caption, const std::string& text) = 0;
    virtual bool askYesNo(const std::string& caption, const std::string& text) = 0;
    // Opens the General Settings sheet, whose first page holds the game folders.
    virtual void openGeneralSettings() = 0;

    // The document's status text ("Ready" when empty). Thread-safe.
    virtual void setStatus(const std::string& text) = 0;
    // The agent state of this host (network-order address) changed: redraw its servers.
    // Thread-safe.
    virtual void hostChanged(std::uint32_t ip) = 0;

    // "Logon Required": user name prefilled; false on Cancel. The password never leaves
    // the flow that asked for it.
    virtual bool promptLogon(std::string& user, std::string& password) = 0;
    // "Confirm Player Kick": false on No. `mode` comes in as the preselected choice.
    virtual bool confirmKick(const std::string& text, bool byNameEnabled, KickMode& mode) = 0;
    // Queue a refresh of the server after delayMs (0: now).
    virtual void refreshServerLater(CQServer& server, int delayMs) = 0;
};

inline constexpr const char* kPellixCaption = "Pellix";

}  // namespace pellix
